#pragma once

#include <QByteArray>
#include <QString>

namespace moravel {

// The program's own small files of state (settings, the saved playlist, folder grants): read
// whole, never blocking and never without bound, and replaced whole, never losing what the
// user had there.
namespace StateFile {

// A state file larger than this is not read: it counts as unreadable.
constexpr qint64 sizeLimit = qint64(64) << 20;

struct Contents {
    enum class Status {
        missing,    // nothing under the name (or a link to nothing)
        read,       // `data` holds the whole file
        unreadable, // something is there that could not be read as a state file
    };
    Status status = Status::missing;
    QByteArray data;
};

// Reads the file whole. Only a regular file (or a link to one) of at most sizeLimit bytes is
// read; it is opened without waiting, so that a FIFO under the name never blocks. What is
// there but unreadable (a FIFO, a device, a folder, a file too big, a read that fails) is
// marked to be kept aside before the next write replaces it (keepBeforeNextWrite).
Contents read(const QString &path);

// Marks what is under the name as something the program could not use (undecodable content):
// before the next write replaces it, it is moved aside to "<name>.unreadable" (or the first
// free "<name> (2).unreadable" …) so that nothing the user had is lost. For this run only.
void keepBeforeNextWrite(const QString &path);

// The path that what is under the name now would be kept aside under: "<name>.unreadable" in
// the same folder, or the first free "<name> (2).unreadable" …, as keepBeforeNextWrite and
// keepAsideNow choose it.
QString keptAsidePath(const QString &path);

// Moves what is under the name aside at once, to keptAsidePath; returns where it went, empty
// when nothing was there. For a store that cannot start afresh beside a damaged file (a
// database). Throws SystemError.
QString keepAsideNow(const QString &path);

// Replaces the file with `data` in one rename, so that a reader sees the old content or the
// new, never part of it; the new file is flushed to the disk first and keeps the old one's
// permissions. A link to a regular file is written through (the link stays); anything else
// under the name is replaced, after being kept aside when it was marked. Throws SystemError;
// the old file is then as it was.
void write(const QString &path, const QByteArray &data);

} // namespace StateFile
} // namespace moravel
