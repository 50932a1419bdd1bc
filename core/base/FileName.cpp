#include "core/base/FileName.h"

namespace moravel {

namespace FileName {

QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
}

NameParts nameParts(QStringView path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QStringView name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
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
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace FileName

} // namespace moravel
