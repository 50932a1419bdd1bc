#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

namespace moravel {

// The last path component of a URL, and that component's extension (text after its last
// dot, when the dot is not the name's first character).
namespace FileName {
// The path of a URL: a local file's own path, else the URL's decoded path.
QString pathOf(const QUrl &url);
QString lastComponent(const QString &path);
QString extension(const QString &path);
QString stem(const QString &path);
// The same three as views into `path`, for loops over long lists that should not copy.
struct NameParts {
    QStringView name;
    QStringView stem;
    QStringView extension;
};
NameParts nameParts(QStringView path);
// The folder holding the item at `path`, trailing separators left out as lastComponent does;
// "/" for an item at the top.
QString parentPath(QString path);
// `name` inside the folder at `folder`, with one separator between them.
QString childPath(const QString &folder, const QString &name);
} // namespace FileName

} // namespace moravel
