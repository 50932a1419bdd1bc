/*
 * Writes files and folders for tests and reads them back as maps that can be compared. Writing
 * makes the missing parent folders first, then puts the whole content through one descriptor.
 * Reading walks down from a root, and both treeOf and filesIn use the same walk, differing only in
 * whether folders get entries of their own. File content passes through contents, so an unreadable
 * file shows up in a tree as a marker.
 */
#include "tests/support/FileTree.h"

#include "core/base/FileName.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderListing.h"
#include "platform/LocalPath.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// Through the system's calls and LocalPath rather than QFile and QDir, so that names which are
// not UTF-8 are written and read under their own bytes.
namespace moravel::test {

namespace {

void makeFolders(const QByteArray &path)
{
    if (path.isEmpty() || path == "/")
        return;
    struct stat st {};
    // Ends the recursion at the nearest ancestor that exists: for "/a/b/c" with only "/a" there,
    // "/a/b" is made first, then "/a/b/c".
    if (::stat(path.constData(), &st) == 0)
        return;
    const qsizetype slash = path.lastIndexOf('/');
    // A slash at 0 or none at all means there is no parent left to make.
    if (slash > 0)
        makeFolders(path.left(slash));
    ::mkdir(path.constData(), 0777);
}

void collect(const QString &root, const QString &relative, bool folders, Tree &tree)
{
    const QString folder = relative.isEmpty() ? root : root + u'/' + relative;
    int error = 0;
    for (const QByteArray &name : FolderListing::names(LocalPath::encode(folder), error)) {
        const QString child = relative.isEmpty() ? LocalPath::decode(name) : relative + u'/' + LocalPath::decode(name);
        // lstat describes a link itself, so links are told apart from real folders and the walk
        // cannot loop through them.
        struct stat st {};
        if (::lstat(LocalPath::encode(root + u'/' + child).constData(), &st) != 0)
            continue;
        struct stat followed {};
        if (S_ISDIR(st.st_mode)) {
            if (folders)
                tree[child] = "<folder>";
            collect(root, child, folders, tree);
        } else if (S_ISLNK(st.st_mode) && ::stat(LocalPath::encode(root + u'/' + child).constData(), &followed) == 0
                   && S_ISDIR(followed.st_mode)) {
            // A link to a folder is listed, not entered.
            if (folders)
                tree[child] = "<folder>";
        } else {
            // Links to files land here too and give their target's bytes; a dangling link gives
            // "<unreadable>".
            tree[child] = contents(root + u'/' + child);
        }
    }
}

} // namespace

QByteArray contents(const QString &path)
{
    const FileDescriptor file(::open(LocalPath::encode(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen())
        return "<unreadable>";
    QByteArray bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return "<unreadable>";
        // Zero is the end of the file; a short read just goes round again.
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

QString makeFolders(const QString &path)
{
    // Cleaning drops a trailing slash, which would otherwise make the last component look empty.
    // The encoded bytes select the QByteArray overload above.
    makeFolders(LocalPath::encode(QDir::cleanPath(path)));
    return path;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    makeFolders(LocalPath::encode(FileName::parentPath(QDir::cleanPath(path))));
    const FileDescriptor file(::open(LocalPath::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    // write may take only part of the bytes, so each round continues from `done`.
    qsizetype done = 0;
    while (file.isOpen() && done < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // Empty content skips the loop and still leaves an empty file, since 0 equals its size.
    if (!file.isOpen() || done != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

QStringList entries(const QString &folder)
{
    int error = 0;
    QStringList names;
    for (const QByteArray &name : FolderListing::names(LocalPath::encode(folder), error))
        names << LocalPath::decode(name);
    names.sort(Qt::CaseSensitive);
    return names;
}

Tree treeOf(const QString &root)
{
    Tree tree;
    collect(root, {}, true, tree);
    return tree;
}

Tree filesIn(const QString &root)
{
    Tree tree;
    collect(root, {}, false, tree);
    return tree;
}

} // namespace moravel::test
