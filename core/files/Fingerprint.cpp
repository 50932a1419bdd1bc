#include "core/files/Fingerprint.h"

#include "platform/FileDescriptor.h"
#include "platform/SystemError.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace moravel::Fingerprint {

namespace {

constexpr qint64 window = 65'536;
constexpr qint64 smallFileLimit = 3 * window;

// Reads up to `length` bytes from `offset`, looping over short reads so that the same bytes
// always give the same fingerprint; fewer only where the file ends.
qint64 readWindow(int fd, qint64 offset, qint64 length, char *into, const QString &path)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, into + done, size_t(length - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw SystemError(errno, path);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

QString of(const QUrl &url)
{
    const QString path = url.toLocalFile();
    // Nothing is written: a failing close changes nothing read.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        throw SystemError(errno, path);
    const off_t end = ::lseek(file.get(), 0, SEEK_END);
    if (end < 0)
        throw SystemError(errno, path);
    const quint64 size = quint64(end);

    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::array<char, 8> sizeBytes {};
    for (int i = 0; i < 8; ++i)
        sizeBytes[size_t(i)] = char((size >> (8 * i)) & 0xff);
    hash.addData(QByteArrayView(sizeBytes.data(), qsizetype(sizeBytes.size())));

    // A small file is hashed whole, a large one by its three windows; either way the bytes go
    // to the hash one window-sized piece at a time.
    struct Piece {
        qint64 offset;
        qint64 length;
    };
    std::array<Piece, 3> pieces {};
    if (qint64(size) <= smallFileLimit) {
        for (qint64 i = 0; i < 3; ++i)
            pieces[size_t(i)] = {i * window, std::clamp(qint64(size) - i * window, qint64(0), window)};
    } else {
        pieces = {Piece {0, window}, Piece {qint64(size / 2) - window / 2, window}, Piece {qint64(size) - window, window}};
    }
    char buffer[window];
    for (const Piece &piece : pieces) {
        if (piece.length == 0)
            break;
        const qint64 n = readWindow(file.get(), piece.offset, piece.length, buffer, path);
        hash.addData(QByteArrayView(buffer, n));
        if (n < piece.length && qint64(size) <= smallFileLimit)
            break; // the file was cut while being read: nothing more follows
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace moravel::Fingerprint
