#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace moravel {

// The folder that holds the program's own small files: "Moravel" in the user's data folder
// (~/.local/share/Moravel). It is not made here; whatever writes into it first makes it.
QUrl applicationSupportFolder();

// A tiny store of named blobs of data.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The data stored under the name; none when there is none or it cannot be read.
    virtual std::optional<QByteArray> read(const QString &name) const = 0;
    // Replaces what is stored under the name. Throws SystemError.
    virtual void write(const QByteArray &data, const QString &name) = 0;
    // Afterwards nothing is stored under the name; nothing stored is no error. Throws
    // SystemError.
    virtual void remove(const QString &name) = 0;
    // What is stored under the name could not be used: keep it somewhere before the next
    // write replaces it. A store that keeps nothing of its own has nothing to keep.
    virtual void keepBeforeNextWrite(const QString &name) { (void)name; }
    // Whether something is stored under the name, readable or not.
    virtual bool holds(const QString &name) const { return read(name).has_value(); }
    // The name under which what cannot be used is kept (keepBeforeNextWrite), for telling the
    // user; empty for a store that keeps nothing.
    virtual QString keptAsName(const QString &name) const
    {
        (void)name;
        return {};
    }
};

// Keeps each blob as the file "<name>.json" in one folder, replaced atomically on every
// write. Holds nothing but its folder, so any thread may use it. Reads only regular files of
// a sane size, without ever blocking; what cannot be read or used is kept beside the file as
// "<name>.json.unreadable" before a write replaces it.
class FileStore : public SecretStore {
public:
    explicit FileStore(QUrl folder) : m_folder(std::move(folder)) {}

    const QUrl &folder() const { return m_folder; }
    QString filePath(const QString &name) const;

    std::optional<QByteArray> read(const QString &name) const override;
    void write(const QByteArray &data, const QString &name) override;
    void remove(const QString &name) override;
    void keepBeforeNextWrite(const QString &name) override;
    bool holds(const QString &name) const override;
    // "<name>.json.unreadable", or the first free numbered one.
    QString keptAsName(const QString &name) const override;

    // Makes the folder and every missing folder above it; an existing folder is fine.
    // Throws SystemError (ENOTDIR when a file is in the way).
    static void makeFolder(const QString &path);
    // The whole file; none when it is missing or cannot be read (StateFile::read: only a
    // regular file of at most StateFile::sizeLimit bytes, opened without waiting).
    static std::optional<QByteArray> readWhole(const QString &filePath);
    // Writes the whole file through a temporary one that then takes its place, so that a
    // reader sees the old content or the new, never part of it (StateFile::write). Throws
    // SystemError; the old file is left as it was.
    static void writeAtomically(const QString &filePath, const QByteArray &data);

    friend bool operator==(const FileStore &a, const FileStore &b) { return a.m_folder == b.m_folder; }

private:
    QUrl m_folder;
};

} // namespace moravel
