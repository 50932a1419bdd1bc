#include "platform/FileBlocks.h"
#include "platform/FileDescriptor.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>

#include <random>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

// Bytes that differ from block to block and within each, so that a piece from the wrong place
// shows.
QByteArray numbered(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 4096) & 0xff);
    return bytes;
}

} // namespace

// Whatever order pieces are asked for in, across blocks, within kept ones, past the end and
// longer than the blocks kept, each comes back as the file holds it.
TEST(FileBlocks, givesTheFilesBytesWhereverTheyAreAskedFor)
{
    TempFolder folder;
    const qint64 size = 20 * FileBlocks::blockSize + 123;
    const QByteArray content = numbered(size);
    const QString path = folder.write("file.bin", content);
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.isOpen());
    const FileBlocks file(fd.get(), size);

    struct Piece {
        qint64 offset;
        qint64 length;
    };
    std::vector<Piece> pieces = {
        {0, 10},      {0, 3},        {4090, 12},        {4096, 4096}, {8000, 9000},
        {size - 5, 5}, {size - 5, 50}, {size, 10},       {size + 9000, 4}, {100, 70000},
        {3 * 4096 - 1, 2 * 4096 + 2},  {0, size},        {size - 123, 123},
    };
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        const qint64 offset = std::uniform_int_distribution<qint64>(0, size + 100)(random);
        const qint64 length = std::uniform_int_distribution<qint64>(1, i % 10 == 0 ? 40000 : 600)(random);
        pieces.push_back({offset, length});
    }
    for (const Piece &piece : pieces) {
        const QByteArray expected = content.mid(qsizetype(std::min(piece.offset, size)), qsizetype(piece.length));
        QByteArray read(qsizetype(piece.length), '\0');
        const qint64 n = file.read(read.data(), piece.length, piece.offset);
        ASSERT_EQ(n, expected.size()) << piece.offset << " " << piece.length;
        read.truncate(qsizetype(n));
        ASSERT_EQ(read, expected) << piece.offset << " " << piece.length;
        ASSERT_EQ(file.bytes(piece.offset, qsizetype(piece.length)), expected);
    }
    EXPECT_EQ(file.read(nullptr, 0, 5), 0);
    EXPECT_EQ(file.bytes(-1, 4), std::nullopt);
}

// A file of no blocks at all, and a descriptor that cannot be read.
TEST(FileBlocks, anEmptyOrUnreadableFile)
{
    TempFolder folder;
    const QString path = folder.write("empty.bin", QByteArray());
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    const FileBlocks empty(fd.get(), 0);
    char byte = 0;
    EXPECT_EQ(empty.read(&byte, 1, 0), 0);
    EXPECT_EQ(empty.bytes(0, 10), QByteArray());

    const FileDescriptor writeOnly(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC));
    const FileBlocks unreadable(writeOnly.get(), 0);
    EXPECT_EQ(unreadable.read(&byte, 1, 0), -1);
    EXPECT_EQ(unreadable.bytes(0, 10), std::nullopt);
}
