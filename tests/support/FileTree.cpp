#include "tests/support/FileTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace moravel::test {

namespace {

Tree treeMatching(const QString &root, QDir::Filters filters)
{
    Tree tree;
    QDirIterator it(root, filters, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[path.mid(root.size() + 1)] = it.fileInfo().isDir() ? QByteArray("<folder>") : contents(path);
    }
    return tree;
}

} // namespace

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort(Qt::CaseSensitive);
    return names;
}

Tree treeOf(const QString &root)
{
    return treeMatching(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

Tree filesIn(const QString &root)
{
    return treeMatching(root, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace moravel::test
