// Fingerprint cost per file for a 10 KB, a 10 MB and a 2 GB (sparse) file, warm cache, next to
// what the same files cost to hash whole and to merely read the sampled bytes, in the same run.
// The fingerprint reads at most 192 KiB, so its cost should stay flat from 10 MB to 2 GB.
// Last, SHA-256 throughput through libcrypto (which the fingerprint uses) against Qt's own.
#include "bench/BenchSupport.h"
#include "core/files/Fingerprint.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace moravel;

namespace {

// Microseconds per call of `f`, warm: the median of 5 rounds of `calls` calls.
template<typename F>
double microsecondsPerCall(int calls, F &&f)
{
    f();
    return 1e6 * Bench::medianSeconds(5, [&] {
        for (int i = 0; i < calls; ++i)
            f();
    }) / calls;
}

// The bytes the fingerprint samples, read without hashing: the floor for any such key.
void readSamples(const QByteArray &path)
{
    static char buffer[196'608];
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 196'608) {
        (void)!::pread(fd, buffer, size_t(size), 0);
    } else {
        (void)!::pread(fd, buffer, 65'536, 0);
        (void)!::pread(fd, buffer, 65'536, size / 2 - 32'768);
        (void)!::pread(fd, buffer, 65'536, size - 65'536);
    }
    ::close(fd);
}

QByteArray wholeFileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    struct Case {
        const char *label;
        qint64 size;
        bool sparse;
        int calls;
    } cases[] = {{"10 KB", 10'000, false, 5000}, {"10 MB", 10'000'000, false, 2000}, {"2 GB sparse", 2'000'000'000, true, 2000}};

    std::printf("%-12s %14s %16s %18s\n", "file", "fingerprint", "read samples", "SHA-256 whole file");
    for (const Case &c : cases) {
        const QString path = dir.path() + "/" + QString::number(c.size) + ".bin";
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        if (c.sparse) {
            file.resize(c.size);
        } else {
            QByteArray bytes(c.size, '\0');
            for (qint64 i = 0; i < c.size; ++i)
                bytes[i] = char(i * 31 % 251);
            file.write(bytes);
        }
        file.close();
        const QUrl url = QUrl::fromLocalFile(path);
        const QByteArray encoded = QFile::encodeName(path);

        const double fingerprint = microsecondsPerCall(c.calls, [&] { Fingerprint::of(url); });
        const double samples = microsecondsPerCall(c.calls, [&] { readSamples(encoded); });
        const double whole = c.sparse ? -1 : microsecondsPerCall(c.size > 1'000'000 ? 20 : c.calls, [&] { wholeFileHash(path); });
        if (whole < 0)
            std::printf("%-12s %11.1f µs %13.1f µs %18s\n", c.label, fingerprint, samples, "(not run)");
        else
            std::printf("%-12s %11.1f µs %13.1f µs %15.1f µs\n", c.label, fingerprint, samples, whole);
    }

    // The hash alone, over 192 KiB (what one fingerprint hashes) in memory.
    QByteArray block(196'608, '\0');
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(i * 31 % 251);
    const double libcrypto = microsecondsPerCall(2000, [&] {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(block.constData(), size_t(block.size()), digest, &length, EVP_sha256(), nullptr);
    });
    const double qt = microsecondsPerCall(2000, [&] { (void)QCryptographicHash::hash(block, QCryptographicHash::Sha256); });
    std::printf("\nSHA-256 of 192 KiB: libcrypto %.1f µs (%.0f MB/s), Qt %.1f µs (%.0f MB/s)\n", libcrypto,
                double(block.size()) / libcrypto, qt, double(block.size()) / qt);
    return 0;
}
