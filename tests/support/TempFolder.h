#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace moravel::test {

// A folder that lives as long as the test, with helpers to fill it.
class TempFolder {
public:
    TempFolder();
    // Takes the folder away whatever it holds, names that are not UTF-8 included (which Qt
    // cannot name).
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const QString &path() const { return m_path; }
    QString path(const QString &relative) const { return m_path + '/' + relative; }
    QUrl url(const QString &relative = {}) const;

    // Writes a file (making its folders); returns its path.
    QString write(const QString &relative, const QByteArray &bytes = QByteArray("x"));
    QString makeFolder(const QString &relative);
    // A symbolic link at `relative` pointing to `target` (as given, relative or absolute).
    QString link(const QString &target, const QString &relative);

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace moravel::test
