/*
 * Normalises paths and cuts them into name, stem, extension and parent by looking for slashes and
 * dots. A path already in standard form is returned as it is; any other is split into a stack of
 * segments and joined again. The QString getters copy out of the views that nameParts makes.
 */
#include "core/base/FileName.h"

#include "platform/LocalPath.h"

#include <vector>

namespace moravel {

namespace FileName {

namespace {

// Whether the path is in standard form already: most are, and they are kept as they are.
bool isStandard(QStringView path)
{
    if (path.size() > 1 && path.endsWith(u'/'))
        return false;
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf(u'/', start);
        if (end < 0)
            end = path.size();
        const QStringView part = path.mid(start, end - start);
        // An empty segment may stand only before a leading slash or at the end of "/" itself. In
        // "/a//b" the one at index 3 has more text after it, so the path is not standard.
        if ((part.isEmpty() && start > 0 && end < path.size()) || part == u"." || part == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

QString standardizedPath(const QString &path)
{
    if (path.isEmpty() || isStandard(path))
        return path;
    const bool absolute = path.startsWith(u'/');
    // Views into path, which must stay unchanged until they are joined.
    std::vector<QStringView> parts;
    for (const QStringView part : QStringView(path).tokenize(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // Only a real segment can be taken away. In "a/../../b" the first ".." removes "a",
            // the second finds nothing and is kept, giving "../b".
            if (!parts.empty() && parts.back() != u"..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            // The root's parent is the root itself.
            continue;
        }
        parts.push_back(part);
    }
    QString result;
    result.reserve(path.size());
    for (const QStringView part : parts) {
        if (absolute || !result.isEmpty())
            result += u'/';
        result += part;
    }
    if (result.isEmpty())
        return absolute ? QStringLiteral("/") : QStringLiteral(".");
    return result;
}

QUrl standardizedFileUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return url;
    return QUrl::fromLocalFile(standardizedPath(LocalPath::ofUrl(url)));
}

QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? LocalPath::ofUrl(url) : url.path(QUrl::FullyDecoded);
}

NameParts nameParts(QStringView path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QStringView name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers no dot (-1), a leading one (".hidden") and a trailing one ("a."): the whole name is
    // then the stem. "a.tar.gz" splits into "a.tar" and "gz".
    if (dot <= 0 || dot == name.size() - 1)
        return {name, name, {}};
    return {name, name.left(dot), name.mid(dot + 1)};
}

QString lastComponent(const QString &path)
{
    return nameParts(path).name.toString();
}

QString extension(const QString &path)
{
    return nameParts(path).extension.toString();
}

QString stem(const QString &path)
{
    return nameParts(path).stem.toString();
}

QString parentPath(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    // Both "/a" (slash at 0) and a bare "a" (-1) give "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace FileName

} // namespace moravel
