/*
 * Runs real conversions in temporary folders and judges them by the files they leave. A typical
 * test makes a source, calls TrackConverter::convert, then looks at the folder listing, the
 * source's bytes and the decoded result. The order inside a conversion matters and is checked
 * through the progress and stop arguments: chunks are reported below one, the result gets its name
 * late, the original goes to the trash after that, and the report of 1.0 comes last. Whatever goes
 * wrong, the folder must end up as it began. Results are read back both with the project's own
 * reader and with libsndfile, so that a mistake shared by writer and reader can show.
 */
#include "core/tags/TagFile.h"
#include "core/convert/TrackConverter.h"
#include "core/tracks/FolderScanner.h"
#include "platform/FileSystem.h"
#include "platform/AudioFileReader.h"
#include "platform/SystemError.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Thrown.h"
#include "tests/support/Unprivileged.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

using namespace moravel;
using namespace moravel::test;

namespace {

QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// The other fields keep their defaults, so the depth and rate follow the source and the original
// stays in place.
ConvertSettings settingsFor(ConvertFormat format)
{
    ConvertSettings settings;
    settings.format = format;
    return settings;
}

// The quality matters in VBR mode alone; CBR uses the default bitrate.
ConvertSettings mp3(MP3Mode mode)
{
    ConvertSettings settings = settingsFor(ConvertFormat::mp3);
    settings.mp3Mode = mode;
    settings.mp3VBRQuality = 2;
    return settings;
}

// What the project's own reader reports about a file. Frames count one sample per channel, so the
// length in seconds does not depend on the number of channels.
struct Facts {
    double rate = 0;
    int channels = 0;
    std::int64_t frames = 0;
    QString container;
};

Facts factsOf(const QString &path)
{
    const auto reader = AudioFileReader::open(path);
    return {reader->fileFormat().sampleRate, reader->channelCount(), reader->length(), reader->fileFormat().containerName};
}

double seconds(const Facts &facts)
{
    return double(facts.frames) / facts.rate;
}

// libsndfile's own view of a PCM or FLAC file: container and sample type.
int sndfileFormat(const QString &path)
{
    // libsndfile wants the format field to be zero when it opens a file for reading, so the struct
    // is cleared first.
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return 0;
    sf_close(file);
    // The mask drops the byte order bits, so the value compares equal to a plain pair such as
    // SF_FORMAT_WAV | SF_FORMAT_PCM_16. A file that cannot be opened gave 0 above, which matches
    // none of those pairs.
    return info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK);
}

// Every sample of a PCM or FLAC file as libsndfile reads it, interleaved; none when it cannot.
std::vector<float> samplesOf(const QString &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    // Room for frames times channels, because the read below counts in frames: 0.2 seconds of
    // stereo at 44100 is 8820 frames but 17640 floats.
    std::vector<float> samples(size_t(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

// A short fixed start and 300 filler bytes. The tag test needs the same bytes back, not a picture
// that can be shown.
const QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A464946") + QByteArray(300, 'j');

} // namespace

TEST(TrackConverter, writerSettingsFollowTheFormat)
{
    using ID = TrackConverter::WriterSettings::FormatID;
    // AIFF and WAV differ in the first of the three flags, and FLAC leaves all three without a
    // value. Comparing whole structs means that a flag wrongly set for FLAC fails as well.
    const TrackConverter::WriterSettings aiff{ID::linearPCM, 44100.0, 2, 24, true, false, false};
    const TrackConverter::WriterSettings wav{ID::linearPCM, 48000.0, 1, 16, false, false, false};
    const TrackConverter::WriterSettings flac{ID::flac, 96000.0, 6, 24, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(TrackConverter::outputSettings(ConvertFormat::aiff, 2, 24, 44100.0), aiff);
    EXPECT_EQ(TrackConverter::outputSettings(ConvertFormat::wav, 1, 16, 48000.0), wav);
    EXPECT_EQ(TrackConverter::outputSettings(ConvertFormat::flac, 6, 32, 96000.0), flac) << "24 or more is 24";
    // Here 20 bits give 16, while ConvertSettings::outputBitDepth gives 24 for a lossless source
    // of 20 bits. The two rounding rules are not interchangeable.
    EXPECT_EQ(TrackConverter::outputSettings(ConvertFormat::wav, 1, 20, 48000.0).bitDepth, 16) << "less is 16";
    // MP3 does not go through these settings, so the answer is an empty default value.
    EXPECT_EQ(TrackConverter::outputSettings(ConvertFormat::mp3, 2, 16, 44100.0), TrackConverter::WriterSettings{});
}

TEST(TrackConverter, losslessByExtensionElseByCodec)
{
    // Stands for a codec reported as lossy. The listed extensions are lossless in spite of it, and
    // "a.AIFF" shows that case does not matter. For .m4a the extension settles nothing, as it may
    // hold AAC or ALAC, so there the codec decides.
    AudioFileReader::FileFormat lossy;
    AudioFileReader::FileFormat lossless;
    lossless.isLossless = true;
    for (const char *name : {"a.flac", "a.AIFF", "a.aif", "a.wav", "a.caf", "a.alac"})
        EXPECT_TRUE(TrackConverter::isLossless(url(QString("/m/") + name), lossy)) << name;
    EXPECT_FALSE(TrackConverter::isLossless(url("/m/a.mp3"), lossy));
    EXPECT_FALSE(TrackConverter::isLossless(url("/m/a.m4a"), lossy));
    EXPECT_TRUE(TrackConverter::isLossless(url("/m/a.m4a"), lossless)) << "ALAC in an MP4 file";
}

TEST(TrackConverter, convertsIntoEachFormatBesideTheSource)
{
    // The FLAC case gets "a (2).flac" because the source already has the name "a.flac"; the others
    // find their name free.
    const struct {
        ConvertSettings settings;
        const char *outputName;
        int sndfileFormat; // 0 for MP3
    } cases[] = {
        {settingsFor(ConvertFormat::aiff), "a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {settingsFor(ConvertFormat::wav), "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {settingsFor(ConvertFormat::flac), "a (2).flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {mp3(MP3Mode::cbr), "a.mp3", 0},
        {mp3(MP3Mode::vbr), "a.mp3", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.outputName);
        // A new folder for each case; in a shared one the second MP3 would find "a.mp3" taken and
        // be numbered.
        TempFolder dir;
        const QString source = dir.path("a.flac");
        makeAudioFile(source, AudioFormat::flac, 0.5, 44100, 2);
        const QByteArray original = contents(source);

        const ConvertResult result = TrackConverter::convert(url(source), c.settings, FileActions{});
        // The last two arguments say that nothing went to the trash and that the original was not
        // deleted. The file action built from the result must carry the same facts.
        EXPECT_EQ(result, ConvertResult(url(source), url(dir.path(c.outputName)), std::nullopt, false));
        EXPECT_EQ(result.fileAction(), FileAction::converted(url(source), url(dir.path(c.outputName)), std::nullopt, false));
        QStringList expectedNames{"a.flac", c.outputName};
        // Sorted to match the listing: "a (2).flac" comes before "a.flac", since a space sorts
        // before a dot, but "a.aiff" and "a.flac" are already in order.
        expectedNames.sort();
        EXPECT_EQ(entries(dir.path()), expectedNames)
            << "no temporary file is left";
        EXPECT_EQ(contents(source), original);

        const QString output = dir.path(c.outputName);
        const Facts in = factsOf(source);
        const Facts out = factsOf(output);
        EXPECT_EQ(out.rate, 44100);
        EXPECT_EQ(out.channels, 2);
        // The struct's 0 marks MP3, which is checked by its container name. For the others
        // libsndfile confirms both the container and the sample type.
        if (c.sndfileFormat) {
            EXPECT_EQ(sndfileFormat(output), c.sndfileFormat);
            EXPECT_EQ(out.frames, in.frames);
        } else {
            EXPECT_EQ(out.container, "mp3");
            // The information frame gives the encoder's delay and padding: the length is exact.
            EXPECT_EQ(out.frames, in.frames);
        }
    }
}

TEST(TrackConverter, pcmResultsAreIntegerWithTheirContainersByteOrder)
{
    TempFolder dir;
    // A floating-point source, so that both results need a real change of sample type.
    const QString source = writeSoundFile(dir.path("float.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, 0.2);
    TrackConverter::convert(url(source), settingsFor(ConvertFormat::aiff), FileActions{});
    TrackConverter::convert(url(source), settingsFor(ConvertFormat::wav), FileActions{});
    const QByteArray aiff = contents(dir.path("float.aiff"));
    // The source itself is "float.wav", so the WAV result is numbered while the AIFF result is
    // not.
    const QByteArray wav = contents(dir.path("float (2).wav"));
    // AIFF (not AIFF-C, which could be little-endian or float) is big-endian integer PCM.
    EXPECT_TRUE(aiff.startsWith("FORM") && aiff.mid(8, 4) == "AIFF");
    // A float source converted with the depth matched to it becomes 24 bit.
    EXPECT_EQ(sndfileFormat(dir.path("float.aiff")), SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    // RIFF (not RIFX) is little-endian.
    EXPECT_TRUE(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE");
    EXPECT_EQ(sndfileFormat(dir.path("float (2).wav")), SF_FORMAT_WAV | SF_FORMAT_PCM_24);

    // Samples are the source's, within the 24-bit step, and in order.
    const std::vector<float> samples = samplesOf(dir.path("float.aiff"));
    // Without this, an unreadable result would give no samples and the loop below would pass
    // without checking any.
    ASSERT_FALSE(samples.empty());
    // Steps over interleaved stereo two at a time, so it looks at the first channel and i / 2 is
    // the frame number. The expected value is a 440 Hz sine of amplitude 0.5. One 24-bit step is
    // about 1.2e-7, so the tolerance of 1e-6 leaves room for about eight steps.
    for (size_t i = 0; i < samples.size(); i += 2)
        ASSERT_NEAR(samples[i], 0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(i / 2) / 44100), 1e-6) << i;
}

TEST(TrackConverter, samplesBeyondFullScaleAreClippedNotWrapped)
{
    TempFolder dir;
    // The last argument is the amplitude: the peaks reach 1.5, which a float file can hold but an
    // integer file cannot.
    const QString source = writeSoundFile(dir.path("loud.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, 0.1, 1.5);
    ConvertSettings settings = settingsFor(ConvertFormat::wav);
    // Set explicitly, since a float source would otherwise give 24 bits.
    settings.bitDepth = ConvertBitDepth::sixteen;
    const ConvertResult result = TrackConverter::convert(url(source), settings, FileActions{});
    const std::vector<float> samples = samplesOf(result.output.toLocalFile());
    ASSERT_FALSE(samples.empty());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Peaks are expected flat at 1 and -1. Had the integers wrapped round instead, 1.5 would
        // come back as about -0.5, far outside the tolerance.
        const double expected = std::clamp(1.5 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 44100), -1.0, 1.0);
        ASSERT_NEAR(samples[i], expected, 1e-3) << i;
    }
}

TEST(TrackConverter, matchingTheSourceDepthGives16Or24Bit)
{
    // A FLAC or WAV source decides by its own sample type: 8 bits go up to 16, and float gives 24.
    // The AAC source gives 16, because decoded lossy audio has no depth of its own to keep.
    const struct {
        const char *name;
        int format; // 0: an AAC file
        int expected;
    } cases[] = {
        {"deep.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, SF_FORMAT_PCM_24},
        {"plain.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_PCM_16},
        {"coarse.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_PCM_24},
        {"lossy.m4a", 0, SF_FORMAT_PCM_16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const QString source = dir.path(c.name);
        if (c.format)
            writeSoundFile(source, c.format, 44100, 2, 0.2);
        else
            makeAudioFile(source, AudioFormat::m4a, 0.3, 44100, 2);
        const ConvertResult result = TrackConverter::convert(url(source), settingsFor(ConvertFormat::flac), FileActions{});
        // The path comes from the result, because "deep.flac" is converted to the same format and
        // its output is numbered.
        EXPECT_EQ(sndfileFormat(result.output.toLocalFile()), SF_FORMAT_FLAC | c.expected);
    }
}

TEST(TrackConverter, sampleRatesAndChannelsOfTheResult)
{
    // MP3 brings 96000 Hz down to 48000 and six channels down to two, the most that a plain MP3
    // stream holds. WAV keeps all six, and low rates are not raised.
    const struct {
        int sourceRate, sourceChannels;
        ConvertSettings settings;
        double expectedRate;
        int expectedChannels;
    } cases[] = {
        {96000, 2, mp3(MP3Mode::cbr), 48000, 2},
        {44100, 2, mp3(MP3Mode::cbr), 44100, 2},
        {22050, 2, mp3(MP3Mode::vbr), 22050, 2},
        {48000, 1, mp3(MP3Mode::cbr), 48000, 1},
        {48000, 6, mp3(MP3Mode::vbr), 48000, 2},
        {48000, 6, settingsFor(ConvertFormat::wav), 48000, 6},
        {22050, 1, settingsFor(ConvertFormat::aiff), 22050, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceRate << " Hz, " << c.sourceChannels << " ch → "
                                        << ConvertFormats::rawValue(c.settings.format).toStdString());
        TempFolder dir;
        const QString source = writeSoundFile(dir.path("s.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.sourceRate, c.sourceChannels, 0.4);
        ConvertSettings settings = c.settings;
        // Set for MP3 so that a converter which obeyed it would fail: the 48000 Hz sources would
        // come out at 44100. The PCM cases must keep the source's rate, so they are set back to
        // matching.
        settings.sampleRate = ConvertSampleRate::rate44100; // plays no part in MP3
        if (settings.format != ConvertFormat::mp3)
            settings.sampleRate = ConvertSampleRate::matchSource;
        const ConvertResult result = TrackConverter::convert(url(source), settings, FileActions{});
        const Facts out = factsOf(result.output.toLocalFile());
        EXPECT_EQ(out.rate, c.expectedRate);
        EXPECT_EQ(out.channels, c.expectedChannels);
        // Two milliseconds is far less than one MP3 frame, which at 48000 Hz lasts 24, so encoder
        // padding left in the length would be noticed.
        EXPECT_NEAR(seconds(out), 0.4, 0.002);
    }
}

TEST(TrackConverter, aNewSampleRateKeepsEveryFrame)
{
    TempFolder dir;
    const QString source = writeSoundFile(dir.path("s.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 0.5);
    // Half a second at 48000 Hz is 24000 frames. Resampled to 44100 it must be 22050, give or take
    // one; the second rate equals the source's and serves as the plain case.
    for (auto [rate, hertz] : {std::pair(ConvertSampleRate::rate44100, 44100), std::pair(ConvertSampleRate::rate48000, 48000)}) {
        ConvertSettings settings = settingsFor(ConvertFormat::flac);
        settings.sampleRate = rate;
        const Facts out = factsOf(TrackConverter::convert(url(source), settings, FileActions{}).output.toLocalFile());
        EXPECT_EQ(out.rate, hertz);
        // The resampler's last frames come out at the end of the input.
        EXPECT_NEAR(double(out.frames), hertz / 2.0, 1);
    }
}

TEST(TrackConverter, mp3ResultsCarryTheirInformationFrame)
{
    for (MP3Mode mode : MP3Modes::allCases) {
        TempFolder dir;
        const QString source = dir.path("a.wav");
        makeAudioFile(source, AudioFormat::wav, 0.5, 44100, 2);
        const QByteArray bytes = contents(TrackConverter::convert(url(source), mp3(mode), FileActions{}).output.toLocalFile());
        // In the first frame, after the side information: "Xing" for VBR, "Info" for CBR, then
        // the flags and the frame count, which the placeholder left at zero.
        const QByteArray marker = mode == MP3Mode::vbr ? "Xing" : "Info";
        // The source has no tags, so the audio starts at the top of the file. In an MPEG-1 stereo
        // frame the marker follows a 4-byte header and 32 bytes of side information, at about byte
        // 36. The limit of 64 therefore keeps the match inside the first frame and rules out a
        // chance match later on.
        const qsizetype at = bytes.indexOf(marker);
        ASSERT_GT(at, 0) << MP3Modes::rawValue(mode).toStdString();
        ASSERT_LT(at, 64);
        // Goes through an unsigned byte first: a plain char may be negative, and its sign bits
        // would spill over the others when the count is put together.
        const auto byte = [&](qsizetype i) { return std::uint32_t(std::uint8_t(bytes[i])); };
        // The flags are four bytes, big-endian, straight after the four-letter marker, so the low
        // bits are in the byte at offset 7. The frame count takes the next four bytes.
        const std::uint32_t flags = byte(at + 7);
        const std::uint32_t frameCount = byte(at + 8) << 24 | byte(at + 9) << 16 | byte(at + 10) << 8 | byte(at + 11);
        EXPECT_TRUE(flags & 1) << "frame count present";
        // Half a second is 22050 samples, or about 19.1 frames of 1152. The encoder's delay and
        // padding add a little, hence the allowance of 3, and a count left at zero would still
        // fail.
        EXPECT_NEAR(frameCount, 0.5 * 44100 / 1152, 3);
    }
}

TEST(TrackConverter, theSourcesTagsAndCoverGoWithIt)
{
    TempFolder dir;
    const QString source = dir.path("tagged.flac");
    makeAudioFile(source, AudioFormat::flac, 0.3, 44100, 2);
    TagChanges changes;
    changes.fields = {{TagField::title, "Jóga"}, {TagField::artist, "Björk"}, {TagField::album, "Homogenic"},
                      {TagField::year, "1997"}, {TagField::trackNumber, "3"}, {TagField::bpm, "84"},
                      {TagField::key, "8A"}, {TagField::rating, "4"}, {TagField::comment, "’quoted’"}};
    changes.artwork = ArtworkChange::replace(jpeg);
    TagFile::write(changes, url(source));
    // What was read back from the source is the reference for the results, so the comparison does
    // not depend on how the tag library stores a particular value.
    const EditableTags tags = TagFile::read(url(source), true);
    // Makes sure that the source really took all nine fields; a value lost here would be missing
    // on both sides of the later comparison and go unnoticed.
    ASSERT_EQ(tags.values.size(), changes.fields.size());

    // The results pile up beside one source, which is why the listing below has just one numbered
    // name, the FLAC one.
    for (ConvertFormat format : ConvertFormats::allCases) {
        SCOPED_TRACE(ConvertFormats::rawValue(format).toStdString());
        const ConvertResult result = TrackConverter::convert(url(source), settingsFor(format), FileActions{});
        EXPECT_EQ(TagFile::read(result.output, true), tags);
    }
    EXPECT_EQ(entries(dir.path()), QStringList({"tagged (2).flac", "tagged.aiff", "tagged.flac", "tagged.mp3", "tagged.wav"}))
        << "the tag write leaves nothing behind";
}

TEST(TrackConverter, aSourceWithoutTagsWritesNoTags)
{
    TempFolder dir;
    const QString source = dir.path("bare.wav");
    makeAudioFile(source, AudioFormat::wav, 0.2, 44100, 2);
    const QString target = dir.path("target.aiff");
    makeAudioFile(target, AudioFormat::aiff, 0.2, 44100, 2);
    const QByteArray before = contents(target);
    // Called directly on a finished file, whose bytes must stay identical: with nothing to copy,
    // not even an empty tag block may be written.
    TrackConverter::copyTags(url(source), url(target));
    EXPECT_EQ(contents(target), before);

    const ConvertResult result = TrackConverter::convert(url(source), settingsFor(ConvertFormat::flac), FileActions{});
    EXPECT_EQ(TagFile::read(result.output, true), EditableTags{});
}

TEST(TrackConverter, tagsThatCannotBeCopiedDoNotStopTheConversion)
{
    TempFolder dir;
    // The tag library reads no CAF file; the decoder does.
    const QString source = dir.path("a.caf");
    ASSERT_TRUE(runFfmpeg({"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=44100:duration=0.2", "-c:a", "pcm_s16be", source}));
    // Confirms the premise. If the tag library could read the file, the conversion below would no
    // longer show that a failed copy is tolerated.
    ASSERT_TRUE(thrown<TagFileError>([&] { TagFile::read(url(source), true); }));

    const ConvertResult result = TrackConverter::convert(url(source), settingsFor(ConvertFormat::flac), FileActions{});
    // The source ends in .caf, so the name "a.flac" is free and gets no number.
    EXPECT_EQ(result.output, url(dir.path("a.flac")));
    EXPECT_EQ(entries(dir.path()), QStringList({"a.caf", "a.flac"}));
    EXPECT_NEAR(seconds(factsOf(result.output.toLocalFile())), 0.2, 0.001);
}

TEST(TrackConverter, progressRisesStaysBelowOneAndEndsWithOneOnce)
{
    for (ConvertFormat format : {ConvertFormat::wav, ConvertFormat::mp3}) {
        TempFolder dir;
        const QString source = dir.path("long.flac");
        // 96000 frames, enough for at least two chunk reports before the final one.
        makeAudioFile(source, AudioFormat::flac, 1.0, 96000, 1);
        std::vector<double> seen;
        TrackConverter::convert(url(source), settingsFor(format), FileActions{}, [&](double f) { seen.push_back(f); });
        ASSERT_GE(seen.size(), 3u) << "more than one chunk";
        EXPECT_EQ(seen.back(), 1.0);
        // Looks at every report but the last. They may repeat a value but not go back, and they
        // stay at or below 0.99, so a caller can take 1.0 to mean that the conversion has
        // finished.
        for (size_t i = 0; i + 1 < seen.size(); ++i) {
            EXPECT_LE(seen[i], 0.99);
            EXPECT_GT(seen[i], 0.0);
            if (i > 0) {
                EXPECT_GE(seen[i], seen[i - 1]);
            }
        }
    }
}

TEST(TrackConverter, theOriginalGoesToTheTrashLast)
{
    TempFolder dir;
    const QString trash = dir.makeFolder("Trash");
    FileActions files;
    // Sends the original to a folder inside the temporary one, so the test can look at what
    // arrived there and leaves the user's trash alone.
    files.testTrash = url(trash);
    const QString source = dir.path("Music/a.flac");
    makeAudioFile(source, AudioFormat::flac, 0.3, 44100, 2);
    const QByteArray original = contents(source);
    // The same format as the source, so that the names collide: the result must stay "a (2).flac"
    // even though "a.flac" becomes free once the original has gone.
    ConvertSettings settings = settingsFor(ConvertFormat::flac);
    settings.deleteOriginal = true;
    std::vector<double> seen;

    const ConvertResult result = TrackConverter::convert(url(source), settings, files, [&](double f) {
        seen.push_back(f);
        // By the time of this report the move to the trash must be done, so a caller that reacts
        // to 1.0 by reading the folder sees its final state.
        if (f == 1.0) {
            EXPECT_FALSE(QFile::exists(source)) << "the last report comes after the original went";
        }
    });
    EXPECT_EQ(result, ConvertResult(url(source), url(dir.path("Music/a (2).flac")), url(dir.path("Trash/a.flac")), true));
    EXPECT_EQ(entries(dir.path("Music")), QStringList{"a (2).flac"});
    // The original is moved, not rewritten, so it could be put back as it was.
    EXPECT_EQ(contents(dir.path("Trash/a.flac")), original);
    EXPECT_EQ(seen.back(), 1.0);
}

TEST(TrackConverter, aResultWithATrashLocationSaysTheOriginalWent)
{
    // A trash location implies that the original went, even when the flag passed in says false.
    // Without a location the flag is taken as given.
    EXPECT_TRUE(ConvertResult(url("/a.flac"), url("/a.mp3"), url("/t/a.flac"), false).deletesOriginal);
    EXPECT_FALSE(ConvertResult(url("/a.flac"), url("/a.mp3"), std::nullopt, false).deletesOriginal);
    EXPECT_TRUE(ConvertResult(url("/a.flac"), url("/a.mp3"), std::nullopt, true).deletesOriginal);
}

TEST(TrackConverter, whenTheOriginalCannotGoToTheTrashNothingChanges)
{
    TempFolder dir;
    FileActions files;
    // This folder does not exist, so the move to the trash fails after the audio has been
    // converted.
    files.testTrash = url(dir.path("no such trash"));
    const QString source = dir.path("Music/a.wav");
    makeAudioFile(source, AudioFormat::wav, 0.3, 44100, 2);
    const QByteArray original = contents(source);
    ConvertSettings settings = mp3(MP3Mode::cbr);
    settings.deleteOriginal = true;
    std::vector<double> seen;
    // The failure of the file system comes through as SystemError and is not turned into a
    // ConvertError, so callers have to expect both types.
    EXPECT_THROW(TrackConverter::convert(url(source), settings, files, [&](double f) { seen.push_back(f); }), SystemError);
    // The finished MP3 is gone again: keeping it beside an original that was meant to be replaced
    // would leave two copies of the track.
    EXPECT_EQ(entries(dir.path("Music")), QStringList{"a.wav"});
    EXPECT_EQ(contents(source), original);
    // The conversion may have reported its chunks, but not 1.0, since it did not complete. The
    // test for empty comes first because back() needs an element.
    EXPECT_TRUE(seen.empty() || seen.back() < 1.0);
}

TEST(TrackConverter, aNameTakenMeanwhileIsNeverReplaced)
{
    TempFolder dir;
    const QString source = dir.path("a.wav");
    makeAudioFile(source, AudioFormat::wav, 0.3, 44100, 2);
    bool taken = false;
    // The first progress report arrives while the audio is being written, so the wanted name is
    // taken after the conversion started but before the result gets its name. A name picked at the
    // start and used blindly would overwrite the other file. The flag makes the callback write
    // just once.
    const ConvertResult result = TrackConverter::convert(url(source), settingsFor(ConvertFormat::flac), FileActions{}, [&](double) {
        if (!taken)
            dir.write("a.flac", "someone else's");
        taken = true;
    });
    EXPECT_EQ(result.output, url(dir.path("a (2).flac")));
    EXPECT_EQ(contents(dir.path("a.flac")), "someone else's");
}

TEST(TrackConverter, conversionsRunningAtOnceEachTakeTheirOwnName)
{
    TempFolder dir;
    const QString source = dir.path("a.wav");
    makeAudioFile(source, AudioFormat::wav, 0.3, 44100, 2);
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes its own element, so no lock is needed
    // and nothing moves in memory. The optional tells a missing result from an empty URL.
    std::vector<std::optional<QUrl>> outputs(4);
    for (size_t i = 0; i < outputs.size(); ++i)
        threads.emplace_back([&, i] { outputs[i] = TrackConverter::convert(url(source), mp3(MP3Mode::cbr), FileActions{}).output; });
    // The outputs may be read only after the joins, which also make the threads' writes visible
    // here.
    for (auto &thread : threads)
        thread.join();
    QStringList names;
    for (const auto &output : outputs) {
        ASSERT_TRUE(output);
        names << output->fileName();
        EXPECT_NEAR(seconds(factsOf(output->toLocalFile())), 0.3, 0.001);
    }
    // Which thread gets which name depends on timing, so the names are compared as a sorted set.
    // Four different names mean that no thread took over another's file, and the listing shows
    // that no unfinished file remained.
    names.sort();
    EXPECT_EQ(names, QStringList({"a (2).mp3", "a (3).mp3", "a (4).mp3", "a.mp3"}));
    EXPECT_EQ(entries(dir.path()), QStringList({"a (2).mp3", "a (3).mp3", "a (4).mp3", "a.mp3", "a.wav"}));
}

TEST(TrackConverter, failuresLeaveTheFolderAsItWas)
{
    TempFolder dir;
    dir.write("notes.wav", "not audio at all");
    // A proper WAV header with no audio after it, so the file opens normally but has no frames to
    // convert.
    writeSoundFile(dir.path("empty.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0.0);
    const QStringList before = entries(dir.path());
    // The empty file gets another error kind than the other two: it can be opened, and the
    // conversion fails on checking the result instead of on reading the source.
    const struct {
        const char *name;
        ConvertError::Kind expected;
    } cases[] = {
        {"missing.flac", ConvertError::Kind::unreadable},
        {"notes.wav", ConvertError::Kind::unreadable},
        {"empty.wav", ConvertError::Kind::verifyFailed},
    };
    for (const auto &c : cases) {
        // One PCM or FLAC result and one MP3, because the failure must be cleaned up whichever
        // encoder is in use.
        for (ConvertFormat format : {ConvertFormat::flac, ConvertFormat::mp3}) {
            SCOPED_TRACE(testing::Message() << c.name << " → " << ConvertFormats::rawValue(format).toStdString());
            const QUrl source = url(dir.path(c.name));
            const auto error = thrown<ConvertError>([&] { TrackConverter::convert(source, settingsFor(format), FileActions{}); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), c.expected);
            EXPECT_EQ(error->url(), source) << "always the source's URL";
            EXPECT_EQ(entries(dir.path()), before);
        }
    }
}

TEST(TrackConverter, aCancelledConversionLeavesNothingBehind)
{
    TempFolder dir;
    const QString source = dir.path("a.flac");
    makeAudioFile(source, AudioFormat::flac, 1.0, 96000, 1);
    const QByteArray original = contents(source);

    // Stopped before the conversion begins. It must still end in an error of the cancelled kind,
    // not in a quick success.
    std::stop_source stopped;
    stopped.request_stop();
    auto error = thrown<ConvertError>([&] { TrackConverter::convert(url(source), mp3(MP3Mode::cbr), FileActions{}, {}, stopped.get_token()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ConvertError::Kind::cancelled);

    for (ConvertFormat format : {ConvertFormat::wav, ConvertFormat::mp3}) {
        // Made anew for each format, since a stop source cannot be reset once a stop was
        // requested.
        std::stop_source stop;
        int reports = 0;
        error = thrown<ConvertError>([&] {
            TrackConverter::convert(url(source), settingsFor(format), FileActions{}, [&](double) {
                ++reports;
                // Requested from inside the first report. The source is long enough for further
                // chunks, so a single report shows that the token is looked at between chunks and
                // not just at the end.
                stop.request_stop();
            }, stop.get_token());
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ConvertError::Kind::cancelled);
        EXPECT_EQ(reports, 1) << "stopped at the next chunk";
        EXPECT_EQ(entries(dir.path()), QStringList{"a.flac"});
        EXPECT_EQ(contents(source), original);
    }
}

TEST(TrackConverter, aStopAfterTheLastChunkStillCancels)
{
    TempFolder dir;
    const QString source = dir.path("a.wav");
    makeAudioFile(source, AudioFormat::wav, 0.2, 44100, 2); // one chunk for either writer
    for (ConvertFormat format : {ConvertFormat::flac, ConvertFormat::mp3}) {
        SCOPED_TRACE(ConvertFormats::rawValue(format).toStdString());
        std::stop_source stop;
        const auto error = thrown<ConvertError>([&] {
            // The stop comes during the report on the only chunk, so no later chunk is there to
            // notice it. The token has to be checked once more after the loop, or the conversion
            // would finish and the file would appear despite the stop.
            TrackConverter::convert(url(source), settingsFor(format), FileActions{}, [&](double) { stop.request_stop(); },
                                    stop.get_token());
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ConvertError::Kind::cancelled);
        EXPECT_EQ(entries(dir.path()), QStringList{"a.wav"});
    }
}

TEST(TrackConverter, aFolderThatMayNotBeWrittenGivesNotWritten)
{
    TempFolder dir;
    const QString source = dir.path("Locked/a.wav");
    makeAudioFile(source, AudioFormat::wav, 0.2, 44100, 2);
    shareWithOthers(dir.path());
    // Reading and entering the folder stay allowed, for others as well as the owner, so the source
    // opens normally and creating the result is the step that fails.
    QFile::setPermissions(dir.path("Locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::ExeOther);
    // Root is not held back by permission bits, so the conversions run through this helper. They
    // hand back their outcomes as text, and the assertions are made on that text outside.
    const auto result = whereFilePermissionsHold([&] {
        QByteArray answer;
        for (ConvertFormat format : {ConvertFormat::aiff, ConvertFormat::mp3}) {
            const auto error = thrown<ConvertError>([&] { TrackConverter::convert(url(source), settingsFor(format), FileActions{}); });
            answer += error ? QByteArray::number(int(error->kind())) : QByteArray("converted");
            answer += ' ';
        }
        return answer;
    });
    // Restored before the first assertion, which may end the test early; a folder that cannot be
    // written would keep the temporary folder from being removed.
    QFile::setPermissions(dir.path("Locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(result);
    const QByteArray notWritten = QByteArray::number(int(ConvertError::Kind::notWritten));
    // One number and a space for each of the two formats; a conversion that succeeded would show
    // as "converted" in its place.
    EXPECT_EQ(*result, notWritten + ' ' + notWritten + ' ');
    EXPECT_EQ(entries(dir.path("Locked")), QStringList{"a.wav"});
}

// While a conversion runs (and after one is killed) its unfinished file never shows: it has no
// name where the file system has unnamed files, else a hidden name that a folder scan never
// lists as a track.
TEST(TrackConverter, theUnfinishedFileIsHiddenFromTheFolderScan)
{
    for (const bool unnamed : {true, false}) {
        // A setting for the whole process, so it is put back to true after the loop; other tests
        // would otherwise go on with named files.
        FileSystem::setUnnamedTemporaryFilesAllowed(unnamed);
        for (const ConvertFormat format : {ConvertFormat::mp3, ConvertFormat::wav}) {
            SCOPED_TRACE(ConvertFormats::rawValue(format).toStdString() + (unnamed ? ", unnamed" : ", named"));
            TempFolder dir;
            const QString source = dir.path("a.flac");
            // Three seconds of audio, so that there are reports between 0 and 1 during which the
            // folder can be looked at.
            makeAudioFile(source, AudioFormat::flac, 3.0, 44100, 2);
            std::vector<QString> scanned;
            QStringList named;
            const auto look = [&](double fraction) {
                // Takes one look, at the first report that falls inside the conversion. The report
                // of 1.0 is left out because the finished result has its real name by then and
                // would be listed.
                if (fraction > 0 && fraction < 1 && named.isEmpty()) {
                    named = entries(dir.path());
                    for (const Track &track : FolderScanner::scan({dir.url()}, true))
                        scanned.push_back(track.url.toLocalFile());
                }
            };
            TrackConverter::convert(url(source), settingsFor(format), FileActions{}, look);
            // The scan must find the source and nothing else, in both modes.
            EXPECT_EQ(scanned, std::vector<QString>({source}));
            if (unnamed) {
                // An unnamed file has no directory entry, so even a plain listing shows just the
                // source.
                EXPECT_EQ(named, QStringList({"a.flac"}));
                continue;
            }
            // The named variant does show in a plain listing, and its leading dot sorts before
            // "a.flac". It must have the expected prefix, and isTemporaryName must recognise it
            // too, so the two have to be changed together.
            ASSERT_EQ(named.size(), 2);
            EXPECT_EQ(named[1], "a.flac");
            EXPECT_TRUE(named[0].startsWith(".moravel-convert-")) << named[0].toStdString();
            EXPECT_TRUE(FileSystem::isTemporaryName(named[0])) << named[0].toStdString();
        }
    }
    FileSystem::setUnnamedTemporaryFilesAllowed(true);
}

// A FLAC stream header whose total of samples is wrong: the conversion takes every frame the
// file holds and checks its result against them, whatever the header said.
TEST(TrackConverter, aFlacHeaderThatMisstatesTheLengthConvertsWhole)
{
    TempFolder dir;
    const QString original = writeSoundFile(dir.path("true.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 2.0);
    const QByteArray bytes = contents(original);
    ASSERT_TRUE(bytes.startsWith("fLaC"));
    // The marker and the block header take 4 bytes each, hence 8. The total of 36 bits begins in
    // the low half of byte 13 of the block and fills the 4 bytes after it.
    constexpr int at = 8 + 13; // the 36-bit total in the stream information
    const std::int64_t truth = 2 * 44100;
    // The true total is 88200 frames; the headers claim 44100 and 176400. Trusting the first would
    // cut the result to one second, and checking against the second would reject a complete one.
    for (const std::int64_t stated : {truth / 2, truth * 2}) {
        SCOPED_TRACE(stated);
        QByteArray edited = bytes;
        // Puts the top four bits of the total into the low half of the byte and keeps the high
        // half, which belongs to the sample size.
        edited[at] = char((std::uint8_t(edited[at]) & 0xF0) | ((stated >> 32) & 0x0F));
        // The remaining 32 bits, highest byte first: 176400 is 0x0002B110 and is written as 00 02
        // B1 10.
        for (int i = 0; i < 4; ++i)
            edited[at + 1 + i] = char((stated >> (24 - 8 * i)) & 0xFF);
        const QString source = dir.write(QString("stated %1.flac").arg(stated), edited);
        for (ConvertFormat format : {ConvertFormat::wav, ConvertFormat::mp3}) {
            SCOPED_TRACE(ConvertFormats::rawValue(format).toStdString());
            const ConvertResult result = TrackConverter::convert(url(source), settingsFor(format), FileActions{});
            EXPECT_NEAR(seconds(factsOf(result.output.toLocalFile())), 2.0, 0.01);
            QFile::remove(result.output.toLocalFile());
        }
    }
}

// Two MP3s joined end to end, stereo then mono: the result is stereo throughout and as long as
// both.
TEST(TrackConverter, aSourceWhoseChannelsChangeConvertsWhole)
{
    TempFolder dir;
    QByteArray joined;
    // Stereo first, so a converter that settles on the first channel count then meets mono frames
    // halfway. MP3 frames carry their own headers, which is why simply joining the bytes gives a
    // stream that can be played.
    for (const char *channels : {"2", "1"}) {
        const QString part = dir.path(QString("part%1.mp3").arg(channels));
        ASSERT_TRUE(runFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                               "-ac", channels, "-c:a", "libmp3lame", part}));
        joined += contents(part);
    }
    const QString source = dir.write("joined.mp3", joined);
    const ConvertResult result = TrackConverter::convert(url(source), settingsFor(ConvertFormat::wav), FileActions{});
    const Facts out = factsOf(result.output.toLocalFile());
    EXPECT_EQ(out.channels, 2);
    // Stopping where the channels change would give about 2 seconds. The allowance of 0.1 covers
    // the delay and padding that the two encodings add.
    EXPECT_NEAR(seconds(out), 4.0, 0.1);
}

// A minute of Ogg Vorbis whose packets vary in size, converted to WAV: every sample of the
// stream is in the result, as libvorbis (through libsndfile) decodes it, to the last one.
TEST(TrackConverter, anOggVorbisSourceConvertsToItsLastSample)
{
    TempFolder dir;
    const QString source = dir.path("varied.ogg");
    // Two expressions, separated by the bar, make the two channels. Sweeps, swelling loudness and
    // bursts of noise keep the encoder's packets from settling on one size.
    ASSERT_TRUE(runFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i",
                           "aevalsrc=0.5*sin(2*PI*(200+300*t)*t)*(1+sin(3*t))/2+0.2*random(0)*gt(sin(t)\\,0)"
                           "|0.4*sin(2*PI*(900-10*t)*t):s=44100:d=60",
                           "-c:a", "libvorbis", "-q:a", "5", source}));
    const std::vector<float> decoded = samplesOf(source);
    // Sixty seconds of stereo is 5292000 samples. This confirms that the reference is complete
    // before the result is measured against it.
    ASSERT_EQ(decoded.size(), size_t(60 * 44100 * 2));

    const ConvertResult result = TrackConverter::convert(url(source), settingsFor(ConvertFormat::wav), FileActions{});
    const std::vector<float> converted = samplesOf(result.output.toLocalFile());
    // The sizes must be equal before the loop, which reads both lists by one index. It also
    // catches a last packet that was dropped.
    ASSERT_EQ(converted.size(), decoded.size());
    // Two decoders of the same stream, and 16 bits of it: the same sound to within a step of
    // the result.
    double worst = 0;
    // Keeps the largest difference and checks it once at the end, so a shift in time or swapped
    // channels gives one failure and not millions.
    for (size_t i = 0; i < decoded.size(); ++i)
        worst = std::max(worst, double(std::fabs(converted[i] - decoded[i])));
    EXPECT_LT(worst, 1e-3);
}
