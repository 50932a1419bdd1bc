/*
 * Writes float frames through AudioFileWriter to descriptors the tests open themselves, then reads
 * the result back by path with AudioFileReader. The writer gets a bare descriptor while
 * FileDescriptor keeps it, so the descriptor has to outlive the writer. Frames may arrive in
 * several writes, and finish() must come before the file is read and ends the writing.
 */
#include "platform/AudioFileReader.h"
#include "platform/AudioFileWriter.h"
#include "platform/FileDescriptor.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <vector>

using namespace moravel;
using moravel::test::TempFolder;
using Container = AudioFileWriter::Container;

namespace {

FileDescriptor create(const QString &path)
{
    // O_EXCL makes the open fail if the path already exists, so each case needs a name of its own
    // within the folder.
    return FileDescriptor(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
}

} // namespace

// What is written reads back frame for frame in its container and depth; peaks beyond full scale
// are clipped to full scale, not wrapped round to the other sign.
TEST(AudioFileWriter, writesEachContainerAndClipsOverloads)
{
    TempFolder dir;
    // The last two columns are what the reader must report, which need not be the depth asked for:
    // AIFF at 32 bits comes back as 24-bit pcm_s24be.
    const struct {
        Container container;
        int depth;
        const char *name;
        const char *codec;
        int bits;
    } cases[] = {
        {Container::wav, 16, "a.wav", "pcm_s16le", 16},
        {Container::wav, 24, "b.wav", "pcm_s24le", 24},
        {Container::aiff, 16, "c.aiff", "pcm_s16be", 16},
        {Container::aiff, 32, "d.aiff", "pcm_s24be", 24},
        {Container::flac, 24, "e.flac", "flac", 24},
    };
    // Stereo: a ramp on the left, its negative on the right, then two overloads.
    std::vector<float> frames;
    for (int i = 0; i < 1000; ++i) {
        frames.push_back(float(i) / 2000.0f);
        frames.push_back(-float(i) / 2000.0f);
    }
    frames.insert(frames.end(), {1.5f, -1.5f});
    // Frames, not samples: 2000 ramp samples and 2 overloads make 2002 floats, so 1001 stereo
    // frames.
    const std::int64_t count = std::int64_t(frames.size() / 2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path(c.name);
        FileDescriptor fd = create(path);
        ASSERT_TRUE(fd.isOpen());
        AudioFileWriter writer(fd.get(), {c.container, 44100, 2, c.depth});
        writer.write(frames.data(), 600);
        // The count is in frames but the pointer moves in floats: 600 frames of two channels are
        // 1200 floats, leaving 401 frames.
        writer.write(frames.data() + 1200, count - 600);
        writer.finish();
        EXPECT_THROW(writer.write(frames.data(), 1), AudioFileWriterError);

        const auto reader = AudioFileReader::open(path);
        EXPECT_EQ(reader->fileFormat().codecName, c.codec);
        EXPECT_EQ(reader->fileFormat().bitsPerSample, c.bits);
        EXPECT_EQ(reader->fileFormat().sampleRate, 44100);
        ASSERT_EQ(reader->length(), count);
        std::vector<std::vector<float>> read(2);
        ASSERT_EQ(reader->read(read, count), count);
        // One quantisation step at the stored depth. The largest 16-bit value is 32767/32768,
        // exactly one step below 1.0, so a clipped positive peak still passes.
        const float step = c.bits == 16 ? 1.0f / 32768 : 1.0f / 8388608;
        // Stops before the last frame, whose 1.5 and -1.5 can't come back unchanged and are
        // checked against full scale below.
        for (std::int64_t i = 0; i + 1 < count; ++i) {
            ASSERT_NEAR(read[0][size_t(i)], frames[size_t(2 * i)], step) << i;
            ASSERT_NEAR(read[1][size_t(i)], frames[size_t(2 * i + 1)], step) << i;
        }
        EXPECT_NEAR(read[0].back(), 1.0f, step) << "clipped at full scale";
        EXPECT_NEAR(read[1].back(), -1.0f, step);
    }
}

TEST(AudioFileWriter, refusesWhatItCannotWrite)
{
    TempFolder dir;
    FileDescriptor fd = create(dir.path("x.wav"));
    EXPECT_THROW(AudioFileWriter(fd.get(), {Container::wav, 44100, 0, 16}), AudioFileWriterError);
    FileDescriptor readOnly(::open(QFile::encodeName(dir.write("y.wav")).constData(), O_RDONLY | O_CLOEXEC));
    // Construction, write and finish share one expectation, so the error may surface at whichever
    // step first touches the read-only descriptor.
    EXPECT_THROW(
        {
            AudioFileWriter writer(readOnly.get(), {Container::flac, 44100, 2, 16});
            const float silence[2] = {};
            writer.write(silence, 1);
            writer.finish();
        },
        AudioFileWriterError);
}
