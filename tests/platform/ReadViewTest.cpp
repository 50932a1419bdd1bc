#include "platform/ReadView.h"
#include "platform/ReadViewStream.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <sys/stat.h>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

QByteArray bigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

QByteArray synchsafe(quint32 value)
{
    QByteArray out;
    for (int shift = 21; shift >= 0; shift -= 7)
        out.append(char((value >> shift) & 0x7f));
    return out;
}

// One frame of an ID3v2 tag of that major version, its data `data`.
QByteArray frame(int major, const QByteArray &id, const QByteArray &data)
{
    if (major == 2)
        return id + bigEndian(quint32(data.size()), 3) + data;
    return id + (major == 3 ? bigEndian(quint32(data.size()), 4) : synchsafe(quint32(data.size()))) + QByteArray(2, '\0') + data;
}

QByteArray tag(int major, const QByteArray &frames, int flags = 0, const QByteArray &padding = {})
{
    return "ID3" + QByteArray(1, char(major)) + QByteArray(1, '\0') + QByteArray(1, char(flags))
        + synchsafe(quint32(frames.size() + padding.size())) + frames + padding;
}

QByteArray viewOf(const QString &path, bool *leavesOut = nullptr)
{
    const auto view = ReadView::open(QFile::encodeName(path));
    if (!view)
        return "<no view>";
    if (leavesOut)
        *leavesOut = view->leavesOut();
    QByteArray bytes(view->size(), '\0');
    // In odd pieces, across the seam between the rebuilt tag and the rest.
    for (qint64 at = 0; at < bytes.size();) {
        const qint64 n = view->read(bytes.data() + at, std::min<qint64>(7777, bytes.size() - at), at);
        if (n <= 0)
            return "<short read>";
        at += n;
    }
    return bytes;
}

const QByteArray longText = "\x03" + QByteArray(tagTextLimit + 1, 't'); // UTF-8, one byte over
const QByteArray picture = "\x00image/jpeg\x00\x03\x00" + QByteArray(tagTextLimit + 100, 'p');
const QByteArray audio = QByteArray::fromHex("FFFB9064") + QByteArray(5000, 'a');

} // namespace

// Of a leading ID3v2 tag, exactly the text frames too long to read are left out; every other
// frame (a big picture too) and everything after the tag come through byte for byte.
TEST(ReadView, leavesOutTextFramesTooLongToReadAndNothingElse)
{
    for (const int major : {2, 3, 4}) {
        SCOPED_TRACE(major);
        const bool v2 = major == 2;
        const QByteArray title = frame(major, v2 ? "TT2" : "TIT2", "\x03Title");
        const QByteArray artist = frame(major, v2 ? "TP1" : "TPE1", "\x03" "Artist");
        const QByteArray art = frame(major, v2 ? "PIC" : "APIC", picture);
        const QByteArray comment = frame(major, v2 ? "COM" : "COMM", "\x03" "eng\x00" + longText);
        const QByteArray user = frame(major, v2 ? "TXX" : "TXXX", longText);
        TempFolder folder;
        const QString path = folder.write("track.mp3", tag(major, title + comment + art + user + artist, 0, QByteArray(100, '\0')) + audio);

        bool leavesOut = false;
        EXPECT_EQ(viewOf(path, &leavesOut), tag(major, title + art + artist) + audio);
        EXPECT_TRUE(leavesOut);
    }
}

TEST(ReadView, givesTheWholeFileWhenNothingIsTooLongOrTheTagCannotBeWalked)
{
    TempFolder folder;
    const QByteArray small = tag(3, frame(3, "TIT2", "\x03Title") + frame(3, "COMM", "\x03" "eng\x00" "short")) + audio;
    const QByteArray bigPictureOnly = tag(4, frame(4, "APIC", picture)) + audio;
    QByteArray overrun = tag(3, frame(3, "TIT2", "\x03Title") + frame(3, "COMM", longText)) + audio;
    overrun[10 + 4] = char(0x7f); // the title claims more than the tag holds
    QByteArray unsynchronised = tag(3, frame(3, "COMM", longText), 0x80) + audio;
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"no tag", audio},
        {"short texts", small},
        {"a big picture", bigPictureOnly},
        {"a frame that overruns its tag", overrun},
        {"an unsynchronised 2.3 tag", unsynchronised},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        const QString path = folder.write(QString("%1.mp3").arg(c.name), c.bytes);
        bool leavesOut = true;
        EXPECT_EQ(viewOf(path, &leavesOut), c.bytes) << c.name;
        EXPECT_FALSE(leavesOut) << c.name;
    }
    // Only regular files, opened without waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.path("fifo.mp3")).constData(), 0600), 0);
    EXPECT_EQ(ReadView::open(QFile::encodeName(folder.path("fifo.mp3"))), nullptr);
    EXPECT_EQ(ReadView::open(QFile::encodeName(folder.path())), nullptr);
}

// A tag of more frames than are read (a million of them would take the tag library
// gigabytes) is given with its first frames only; the frames left out are never read.
TEST(ReadView, givesTheFirstFramesOfATagOfTooManyFrames)
{
    for (const int major : {2, 3, 4}) {
        SCOPED_TRACE(major);
        const bool v2 = major == 2;
        QByteArray first = frame(major, v2 ? "TT2" : "TIT2", "\x03Title");
        for (int i = 1; i < mostTagFrames; ++i)
            first += frame(major, v2 ? "TXX" : "TXXX", "\x03k" + QByteArray::number(i) + '\0' + "v");
        QByteArray rest;
        for (int i = 0; i < 3 * mostTagFrames; ++i)
            rest += frame(major, v2 ? "TXX" : "TXXX", "\x03x" + QByteArray::number(i) + '\0' + "w");
        TempFolder folder;
        const QString path = folder.write("track.mp3", tag(major, first + rest) + audio);

        bool leavesOut = false;
        EXPECT_EQ(viewOf(path, &leavesOut), tag(major, first) + audio);
        EXPECT_TRUE(leavesOut);
        // As many frames and no more give the whole file.
        const QString whole = folder.write("whole.mp3", tag(major, first) + audio);
        EXPECT_EQ(viewOf(whole, &leavesOut), tag(major, first) + audio);
        EXPECT_FALSE(leavesOut);
    }
}

// The tag library looks for the first MPEG frame, an ID3v2 tag, "fLaC" or the last Ogg page
// block by block through the whole file when it is not where expected: in a file of zeros
// (a download that was never written) it reads no more than the searches may, and still reads
// what lies where it looks directly (an ID3v1 tag at the end).
TEST(ReadViewStream, searchesOfTheTagLibraryReadABoundedPart)
{
    TempFolder folder;
    for (const char *name : {"zeros.mp3", "zeros.flac", "zeros.ogg", "zeros.m4a"}) {
        SCOPED_TRACE(name);
        const QString path = folder.write(name, QByteArray());
        QFile file(path);
        ASSERT_TRUE(file.resize(qint64(300) << 20));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray id3v1 = "TAG" + QByteArray("A title").leftJustified(30, '\0') + QByteArray(95, '\0');
        ASSERT_TRUE(file.seek(file.size() - 128));
        ASSERT_EQ(file.write(id3v1), 128);
        file.close();

        ReadViewStream stream(ReadView::open(QFile::encodeName(path)), QFile::encodeName(path).toStdString());
        const TagLib::FileRef parse(&stream, false);
        EXPECT_LT(stream.bytesRead(), ReadViewStream::searchBytes + (qint64(1) << 20));
        if (QByteArray(name).endsWith(".mp3")) {
            ASSERT_NE(parse.tag(), nullptr);
            EXPECT_EQ(parse.tag()->title(), "A title");
        }
        QFile::remove(path);
    }
}
