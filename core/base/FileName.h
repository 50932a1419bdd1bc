#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

namespace moravel {

// The program's one set of path rules: the standard form of a path, and a path's name, stem,
// extension, parent and children. Pure text: nothing here touches the disk, so symbolic links
// are not followed ("/a/link/.." is "/a").
namespace FileName {

// The standard form every path is compared and stored in: "." segments and repeated
// separators removed, ".." taking away the segment before it (at the root it stays at the root:
// "/../a" is "/a"), no trailing separator but for "/" itself. A relative path keeps its
// leading ".." segments and is "." when nothing is left; "" stays "".
QString standardizedPath(const QString &path);
// The local file URL of the standardized path; other URLs are returned unchanged.
QUrl standardizedFileUrl(const QUrl &url);

// The path of a URL: a local file's own path (its bytes kept where they are not UTF-8, see
// LocalPath), else the URL's decoded path.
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
// The last path component (trailing separators left out) and that component's extension:
// the text after its last dot, when the dot neither starts nor ends the name.
NameParts nameParts(QStringView path);
// The folder holding the item at `path`, trailing separators left out as lastComponent does;
// "/" for an item at the top.
QString parentPath(QString path);
// `name` inside the folder at `folder`, with one separator between them.
QString childPath(const QString &folder, const QString &name);
} // namespace FileName

} // namespace moravel
