#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace moravel {

// What the file system says about one path, in one call.
struct FileStatus {
    enum class Type { regular, directory, symlink, other };

    Type type = Type::other;
    qint64 size = 0;
    dev_t device = 0;
    ino_t inode = 0;
    QDateTime modified;
    std::optional<QDateTime> born; // not every file system keeps it

    bool isRegular() const { return type == Type::regular; }
    bool isDirectory() const { return type == Type::directory; }

    // The birth time when known, else the modification time: the nearest Linux has to
    // "when the file was added to its folder".
    QDateTime dateAdded() const { return born ? *born : modified; }

    // Follows a final symlink unless told not to; none when the path cannot be read.
    static std::optional<FileStatus> of(const QByteArray &path, bool followLinks = true);
    static std::optional<FileStatus> of(const QString &path, bool followLinks = true);
    // The same for a name inside an open folder.
    static std::optional<FileStatus> at(int folderFd, const char *name, bool followLinks = true);
};

} // namespace moravel
