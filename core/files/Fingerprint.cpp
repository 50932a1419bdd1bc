#include "core/files/Fingerprint.h"

#include "platform/FileDescriptor.h"
#include "platform/LocalPath.h"
#include "platform/ReadAt.h"
#include "platform/SystemError.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace moravel::Fingerprint {

namespace {

constexpr qint64 window = 65'536;
constexpr qint64 smallFileLimit = 3 * window;

// Reads up to `length` bytes from `offset`, looping over short reads so that the same bytes
// always give the same fingerprint; fewer only where the file ends.
qint64 readWindow(int fd, qint64 offset, qint64 length, char *into, const QString &path)
{
    const qint64 done = readAt(fd, into, length, offset);
    if (done < 0)
        throw SystemError(errno, path);
    return done;
}

// SHA-256 through libcrypto, which takes the processor's SHA instructions where it has them.
// The algorithm is looked up once; each fingerprint gets its own context, so threads share
// nothing but the constant lookup.
class Sha256 {
public:
    Sha256() : m_context(EVP_MD_CTX_new())
    {
        if (!m_context || EVP_DigestInit_ex2(m_context.get(), algorithm(), nullptr) != 1)
            throw std::bad_alloc();
    }

    void add(const char *bytes, qint64 length)
    {
        if (EVP_DigestUpdate(m_context.get(), bytes, size_t(length)) != 1)
            throw std::bad_alloc();
    }

    QByteArray result()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(m_context.get(), digest, &length) != 1)
            throw std::bad_alloc();
        return QByteArray(reinterpret_cast<const char *>(digest), int(length));
    }

private:
    static const EVP_MD *algorithm()
    {
        static const EVP_MD *const sha256 = [] {
            const EVP_MD *fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
            return fetched ? fetched : EVP_sha256();
        }();
        return sha256;
    }

    struct Free {
        void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> m_context;
};

} // namespace

QString of(const QUrl &url)
{
    const QString path = url.toLocalFile();
    // Nothing is written: a failing close changes nothing read. Opened without waiting, so
    // that a FIFO under the name cannot hang the open; only a regular file has a fingerprint.
    const FileDescriptor file(::open(LocalPath::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        throw SystemError(errno, path);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        throw SystemError(errno, path);
    if (!S_ISREG(st.st_mode))
        throw SystemError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, path);
    const off_t end = ::lseek(file.get(), 0, SEEK_END);
    if (end < 0)
        throw SystemError(errno, path);
    const quint64 size = quint64(end);

    Sha256 hash;
    std::array<char, 8> sizeBytes {};
    for (int i = 0; i < 8; ++i)
        sizeBytes[size_t(i)] = char((size >> (8 * i)) & 0xff);
    hash.add(sizeBytes.data(), qsizetype(sizeBytes.size()));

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
        hash.add(buffer, n);
        if (n < piece.length && qint64(size) <= smallFileLimit)
            break; // the file was cut while being read: nothing more follows
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace moravel::Fingerprint
