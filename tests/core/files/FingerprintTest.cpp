/*
 * Checks that a file's fingerprint is a SHA-256 text that depends on its size and sampled bytes,
 * and on neither name nor folder. Each test writes files into its own temporary folder, asks for
 * the fingerprint through a URL and compares it with a fixed digest or an earlier result. The last
 * test turns to paths that cannot be fingerprinted: it expects a SystemError with the matching
 * errno and path, and compares open descriptor counts from before and after the failures.
 */
#include "core/files/Fingerprint.h"
#include "platform/SystemError.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

// Bytes that differ from their neighbours, so that a window read from a wrong offset shows.
QByteArray pattern(qint64 size)
{
    // The values repeat every 251 bytes, a prime length, so a window shifted by 65,536 bytes
    // starts at another point of the cycle. The first bytes are 3, 10, 17.
    QByteArray bytes(size, '\0');
    char *out = bytes.data(); // once: indexing checks for sharing byte by byte
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((i * 7 + 3) % 251);
    return bytes;
}

int openDescriptors()
{
    // Linux only. The entries are links, some to pipes or sockets, which QDir leaves out without
    // the System flag. The listing needs a descriptor of its own, so only the difference between
    // two calls means anything.
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

} // namespace

// The expected texts are SHA-256 digests computed apart from this code: 8 size bytes,
// least significant first, then the whole file up to 196,608 bytes, or the windows at 0,
// size / 2 − 32,768 and size − 65,536 beyond that.
TEST(Fingerprint, matchesDigestsWorkedOutByHand)
{
    TempFolder folder;
    const struct {
        // 196,608 is three windows of 65,536 bytes, the largest size hashed whole. At 196,609 the
        // last window starts one byte later than the middle one ends, so byte 131,072 goes unread.
        qint64 size;
        const char *fingerprint;
    } cases[] = {
        // An empty file hashes its eight zero size bytes alone.
        {0, "af5570f5a1810b7af78caf4bc70a660f0df51e42baf91d4de5b2328de0e83dfc"},
        {1, "b4fd3368acff1684eb0d827d6717a342f730cd3692198f2a340401d376c32f65"},
        // Hashed whole.
        {196'608, "2d470d52f71ea53d22f28e918d3305b508a53bf1a5005818d49a061ae613776e"},
        // Three windows at 0, 65,536 and 131,073.
        {196'609, "875a5ae5693d2a6d5af5f9512c5cb3e1c89e615d33f01ef7cb08b982027dfc36"},
        {1'000'000, "ce2b418e39e0950ab1616a03095c4b5cac0ff9f60e75a41212c203ddde86ad61"},
    };
    for (const auto &c : cases) {
        const QString name = QString("f%1.bin").arg(c.size);
        folder.write(name, pattern(c.size));
        EXPECT_EQ(Fingerprint::of(folder.url(name)), QString::fromLatin1(c.fingerprint)) << c.size;
    }
}

TEST(Fingerprint, followsTheSampledBytesAndTheSizeOnly)
{
    TempFolder folder;
    const qint64 size = 1'000'000;
    const QByteArray original = pattern(size);
    folder.write("original.bin", original);
    const QString reference = Fingerprint::of(folder.url("original.bin"));

    // Windows: [0, 65,536), [467,232, 532,768), [934,464, 1,000,000).
    const struct {
        // The offsets sit on both sides of each window edge: 65,535 is the last byte of the first
        // window and 65,536 the first one skipped. A window that is off by a single byte fails
        // here.
        qint64 offset;
        bool changes;
    } cases[] = {
        {0, true},         {65'535, true},  {65'536, false},  {300'000, false}, {467'231, false},
        {467'232, true},   {532'767, true}, {532'768, false}, {934'463, false}, {934'464, true},
        {999'999, true},
    };
    for (const auto &c : cases) {
        // Each round starts from a fresh copy, so exactly one byte differs from the reference.
        QByteArray changed = original;
        // XOR with a nonzero value changes any byte, so a case can't pass or fail because the new
        // byte equals the old one.
        changed[c.offset] = char(changed[c.offset] ^ 0x5a);
        folder.write("changed.bin", changed);
        EXPECT_EQ(Fingerprint::of(folder.url("changed.bin")) != reference, c.changes) << c.offset;
    }
    // One more byte changes the hashed size and also moves the last window from 934,464 to
    // 934,465.
    folder.write("longer.bin", original + 'x');
    EXPECT_NE(Fingerprint::of(folder.url("longer.bin")), reference);
}

TEST(Fingerprint, staysWithTheBytesWhereverTheFileGoes)
{
    TempFolder folder;
    // 300,000 bytes is above the whole-file limit, so this covers the sampled form.
    folder.write("a/Track.mp3", pattern(300'000));
    const QString before = Fingerprint::of(folder.url("a/Track.mp3"));
    ASSERT_TRUE(QFile::copy(folder.path("a/Track.mp3"), folder.path("Copy.mp3")));
    // The target folder has to exist first, because QFile::rename does not create it.
    folder.makeFolder("b");
    ASSERT_TRUE(QFile::rename(folder.path("a/Track.mp3"), folder.path("b/Renamed.flac")));
    EXPECT_EQ(Fingerprint::of(folder.url("Copy.mp3")), before);
    EXPECT_EQ(Fingerprint::of(folder.url("b/Renamed.flac")), before);
    // A SHA-256 digest has 32 bytes, which makes 64 hex digits.
    EXPECT_EQ(before.size(), 64);
    EXPECT_EQ(before, before.toLower());
}

TEST(Fingerprint, throwsTheSystemErrorAndLeavesNothingOpen)
{
    TempFolder folder;
    folder.makeFolder("folder.mp3");
    // A FIFO is not waited on: only a regular file has a fingerprint.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.path("fifo.mp3")).constData(), 0600), 0);
    // Reading /dev/zero never reaches an end, so the file type has to be found out before any
    // hashing.
    folder.link("/dev/zero", "device.mp3");
    // Counted after the setup, so that only the failing calls below can make a difference.
    const int open = openDescriptors();
    const struct {
        const char *name;
        int error;
    } cases[] = {{"gone.mp3", ENOENT}, {"folder.mp3", EISDIR}, {"fifo.mp3", EINVAL}, {"device.mp3", EINVAL}};
    for (const auto &c : cases) {
        try {
            Fingerprint::of(folder.url(c.name));
            // Reached only when nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.name;
        } catch (const SystemError &error) {
            EXPECT_EQ(error.code(), c.error) << c.name;
            EXPECT_EQ(error.path(), folder.path(c.name));
        }
    }
    EXPECT_EQ(openDescriptors(), open);

    folder.write("locked.mp3", pattern(10));
    test::shareWithOthers(folder.path());
    // Takes away every permission bit, which has to come after the content is written.
    QFile::setPermissions(folder.path("locked.mp3"), QFileDevice::Permissions());
    // Both branches return a QByteArray, either the fingerprint or the error number in decimal. A
    // read that wrongly succeeds therefore shows up as a text that differs from EACCES.
    const auto result = test::whereFilePermissionsHold([&] {
        try {
            return Fingerprint::of(folder.url("locked.mp3")).toLatin1();
        } catch (const SystemError &error) {
            return QByteArray::number(error.code());
        }
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, QByteArray::number(EACCES));
}
