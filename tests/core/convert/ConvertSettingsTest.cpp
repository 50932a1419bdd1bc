/*
 * Covers the conversion settings from the texts of their enumerations to their place in the user
 * defaults. Settings are built in two ways, and the tests depend on the difference: make() and
 * reading from storage correct the MP3 numbers, while fields set directly stay as given until
 * normalized() is called. The middle tests derive a summary, a file name, a bit depth and a sample
 * rate from the settings. The last ones write the JSON form, read it back, and check that unusable
 * data falls back to the standard.
 */
#include "core/convert/ConvertSettings.h"
#include "platform/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

// The exact bytes of the standard settings. It serves both as the expected output and as the text
// that a later test edits with replace(), which does nothing when its search text is absent, so
// spacing and spelling here must match those calls.
const QByteArray standardText = R"({"format":"flac","bitDepth":"matchSource","sampleRate":"matchSource","mp3Mode":"cbr",)"
                                R"("mp3CBRBitrate":320,"mp3VBRQuality":0,"deleteOriginal":false})";

// Sets the fields directly, so the numbers are not corrected, and leaves the bit depth and sample
// rate at their defaults.
ConvertSettings mp3(MP3Mode mode, qint64 bitrate, qint64 quality)
{
    ConvertSettings settings;
    settings.format = ConvertFormat::mp3;
    settings.mp3Mode = mode;
    settings.mp3CBRBitrate = bitrate;
    settings.mp3VBRQuality = quality;
    return settings;
}

} // namespace

TEST(ConvertSettings, enumerationsHaveTheirStoredTextsLabelsAndOrder)
{
    const auto formatTexts = [](ConvertFormat f) { return std::pair(ConvertFormats::rawValue(f), ConvertFormats::label(f)); };
    EXPECT_EQ(formatTexts(ConvertFormat::aiff), std::pair(QString("aiff"), QString("AIFF")));
    EXPECT_EQ(formatTexts(ConvertFormat::wav), std::pair(QString("wav"), QString("WAV")));
    EXPECT_EQ(formatTexts(ConvertFormat::flac), std::pair(QString("flac"), QString("FLAC")));
    EXPECT_EQ(formatTexts(ConvertFormat::mp3), std::pair(QString("mp3"), QString("MP3")));
    EXPECT_EQ(ConvertFormats::allCases, (std::array{ConvertFormat::aiff, ConvertFormat::wav, ConvertFormat::flac, ConvertFormat::mp3}));
    // The round trip guards stored settings: a raw value that changed on one side only would make
    // saved data unreadable.
    for (ConvertFormat format : ConvertFormats::allCases) {
        EXPECT_EQ(ConvertFormats::fromRawValue(ConvertFormats::rawValue(format)), format);
        EXPECT_EQ(ConvertFormats::isLossless(format), format != ConvertFormat::mp3);
    }

    EXPECT_EQ(ConvertBitDepths::allCases,
              (std::array{ConvertBitDepth::matchSource, ConvertBitDepth::sixteen, ConvertBitDepth::twentyFour}));
    // Pairs of stored text and label, in the order of allCases, because the loop matches them by
    // index. Reading back uses the stored text, so a label can be reworded without touching saved
    // settings, but the first text of a pair cannot.
    const QStringList depthTexts[] = {{"matchSource", "Same as source"}, {"sixteen", "16 bit"}, {"twentyFour", "24 bit"}};
    for (size_t i = 0; i < 3; ++i) {
        const ConvertBitDepth depth = ConvertBitDepths::allCases[i];
        EXPECT_EQ((QStringList{ConvertBitDepths::rawValue(depth), ConvertBitDepths::label(depth)}), depthTexts[i]);
        EXPECT_EQ(ConvertBitDepths::fromRawValue(depthTexts[i][0]), depth);
    }

    EXPECT_EQ(ConvertSampleRates::allCases,
              (std::array{ConvertSampleRate::matchSource, ConvertSampleRate::rate44100, ConvertSampleRate::rate48000}));
    const QStringList rateTexts[] = {{"matchSource", "Same as source"}, {"rate44100", "44.1 kHz"}, {"rate48000", "48 kHz"}};
    // Matching the source has no rate of its own, hence no value rather than zero.
    const std::optional<double> hertz[] = {std::nullopt, 44100.0, 48000.0};
    for (size_t i = 0; i < 3; ++i) {
        const ConvertSampleRate rate = ConvertSampleRates::allCases[i];
        EXPECT_EQ((QStringList{ConvertSampleRates::rawValue(rate), ConvertSampleRates::label(rate)}), rateTexts[i]);
        EXPECT_EQ(ConvertSampleRates::fromRawValue(rateTexts[i][0]), rate);
        EXPECT_EQ(ConvertSampleRates::hertz(rate), hertz[i]);
    }

    EXPECT_EQ(MP3Modes::allCases, (std::array{MP3Mode::cbr, MP3Mode::vbr}));
    EXPECT_EQ(MP3Modes::rawValue(MP3Mode::cbr), "cbr");
    EXPECT_EQ(MP3Modes::label(MP3Mode::vbr), "VBR");
    EXPECT_EQ(MP3Modes::fromRawValue("vbr"), MP3Mode::vbr);

    // Only the exact raw value names a case.
    EXPECT_EQ(ConvertFormats::fromRawValue("FLAC"), std::nullopt);
    EXPECT_EQ(ConvertFormats::fromRawValue("ogg"), std::nullopt);
    EXPECT_EQ(ConvertBitDepths::fromRawValue("16 bit"), std::nullopt);
    EXPECT_EQ(ConvertSampleRates::fromRawValue("44100"), std::nullopt);
    EXPECT_EQ(MP3Modes::fromRawValue("CBR"), std::nullopt);
}

TEST(ConvertSettings, theStandardAndThePickerValues)
{
    const ConvertSettings standard = ConvertSettings::standard();
    EXPECT_EQ(standard.format, ConvertFormat::flac);
    EXPECT_EQ(standard.bitDepth, ConvertBitDepth::matchSource);
    EXPECT_EQ(standard.sampleRate, ConvertSampleRate::matchSource);
    EXPECT_EQ(standard.mp3Mode, MP3Mode::cbr);
    EXPECT_EQ(standard.mp3CBRBitrate, 320);
    EXPECT_EQ(standard.mp3VBRQuality, 0);
    EXPECT_FALSE(standard.deleteOriginal);
    // This list also decides which bitrates are valid: the next test shows numbers outside it
    // being replaced by 320.
    EXPECT_EQ(ConvertSettings::cbrBitrates, (std::array<qint64, 5>{320, 256, 192, 160, 128}));
    EXPECT_EQ(ConvertSettings::vbrQualities, (std::array<qint64, 7>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(ConvertSettings, makingOneNormalisesOnlyTheMp3Numbers)
{
    // The two numbers are corrected in different ways. A bitrate outside the list becomes 320, not
    // the nearest entry: 100 gives 320 although 128 is closer. A quality is clamped to the range 0
    // to 6, so -3 gives 0 and 9 gives 6.
    const struct {
        qint64 bitrate, quality, expectedBitrate, expectedQuality;
    } cases[] = {
        {128, 3, 128, 3}, {256, 6, 256, 6}, {224, 0, 320, 0}, {0, 0, 320, 0},
        {-64, 0, 320, 0}, {320, -3, 320, 0}, {320, 9, 320, 6}, {100, 2, 320, 2},
    };
    for (const auto &c : cases) {
        // The format is WAV on purpose: the MP3 numbers are corrected even when the format does
        // not use them, so switching to MP3 later starts from valid values. The other arguments
        // must come through unchanged.
        const ConvertSettings made = ConvertSettings::make(ConvertFormat::wav, ConvertBitDepth::twentyFour,
                                                           ConvertSampleRate::rate48000, MP3Mode::vbr, c.bitrate, c.quality, true);
        EXPECT_EQ(made.mp3CBRBitrate, c.expectedBitrate) << c.bitrate;
        EXPECT_EQ(made.mp3VBRQuality, c.expectedQuality) << c.quality;
        EXPECT_EQ(made.format, ConvertFormat::wav);
        EXPECT_EQ(made.bitDepth, ConvertBitDepth::twentyFour);
        EXPECT_EQ(made.sampleRate, ConvertSampleRate::rate48000);
        EXPECT_EQ(made.mp3Mode, MP3Mode::vbr);
        EXPECT_TRUE(made.deleteOriginal);
    }
    // Fields set one by one stay as set until normalised.
    ConvertSettings free;
    free.mp3CBRBitrate = 0;
    EXPECT_EQ(free.mp3CBRBitrate, 0);
    EXPECT_EQ(free.normalized().mp3CBRBitrate, 320);
}

TEST(ConvertSettings, summaryNamesOnlyWhatTheFormatUses)
{
    // Starts from unusual MP3 values, so that a summary which let them through for AIFF or WAV
    // would show it.
    ConvertSettings aiff = mp3(MP3Mode::vbr, 128, 5);
    aiff.format = ConvertFormat::aiff;
    ConvertSettings wav = aiff;
    wav.format = ConvertFormat::wav;
    EXPECT_EQ(aiff.summary(), "AIFF");
    EXPECT_EQ(wav.summary(), "WAV");
    EXPECT_EQ(ConvertSettings::standard().summary(), "FLAC");
    EXPECT_EQ(mp3(MP3Mode::cbr, 320, 4).summary(), "MP3 320");
    EXPECT_EQ(mp3(MP3Mode::cbr, 128, 4).summary(), "MP3 128");
    // The mode decides which number is named: here the bitrate of 320 is left out and the quality
    // of 2 is shown.
    EXPECT_EQ(mp3(MP3Mode::vbr, 320, 2).summary(), "MP3 VBR 2");
    EXPECT_EQ(mp3(MP3Mode::vbr, 128, 0).summary(), "MP3 VBR 0");
}

TEST(ConvertSettings, outputNameReplacesTheLastExtension)
{
    // Just the part after the last dot is replaced, so "a.b.wav" keeps its "a.b", and a name
    // without a dot gets the extension added. Converting FLAC to FLAC gives the source's own name;
    // this method does not look at the folder, so finding a free name is left to the conversion.
    const struct {
        const char *source;
        ConvertFormat format;
        const char *expected;
    } cases[] = {
        {"/m/Track 01.flac", ConvertFormat::mp3, "Track 01.mp3"},
        {"/m/a.b.wav", ConvertFormat::flac, "a.b.flac"},
        {"/m/Intro", ConvertFormat::wav, "Intro.wav"},
        {"/m/a.flac", ConvertFormat::flac, "a.flac"},
        {"/m/Björk – Jóga.m4a", ConvertFormat::aiff, "Björk – Jóga.aiff"},
    };
    for (const auto &c : cases) {
        ConvertSettings settings;
        settings.format = c.format;
        EXPECT_EQ(settings.outputName(QUrl::fromLocalFile(QString::fromUtf8(c.source))), QString::fromUtf8(c.expected));
    }
}

TEST(ConvertSettings, bitDepthAndRatesOfTheResult)
{
    // With the depth matched to the source, the result is 16 or 24 bit and nothing else. In these
    // cases a lossless source above 16 bits gives 24, so 20 goes up and 32 comes down, while 8
    // goes up to 16. The second argument says whether the source is lossless; when it is not, a
    // reported 32 still gives 16.
    ConvertSettings match;
    EXPECT_EQ(match.outputBitDepth(24, true), 24);
    EXPECT_EQ(match.outputBitDepth(16, true), 16);
    EXPECT_EQ(match.outputBitDepth(20, true), 24);
    EXPECT_EQ(match.outputBitDepth(32, true), 24);
    EXPECT_EQ(match.outputBitDepth(8, true), 16);
    EXPECT_EQ(match.outputBitDepth(32, false), 16) << "a lossy source";
    EXPECT_EQ(match.outputBitDepth(std::nullopt, true), 16) << "an unknown depth";
    // A fixed depth wins over whatever is known of the source, even when its depth is unknown and
    // it is lossy.
    ConvertSettings fixed;
    fixed.bitDepth = ConvertBitDepth::sixteen;
    EXPECT_EQ(fixed.outputBitDepth(24, true), 16);
    fixed.bitDepth = ConvertBitDepth::twentyFour;
    EXPECT_EQ(fixed.outputBitDepth(std::nullopt, false), 24);

    EXPECT_EQ(match.outputSampleRate(96000.0), 96000.0);
    fixed.sampleRate = ConvertSampleRate::rate44100;
    EXPECT_EQ(fixed.outputSampleRate(96000.0), 44100.0);
    fixed.sampleRate = ConvertSampleRate::rate48000;
    // A fixed rate is used even when it is higher than the source's: 22050 becomes 48000.
    EXPECT_EQ(fixed.outputSampleRate(22050.0), 48000.0);

    // MPEG audio goes no higher than 48 kHz, so 96000 is brought down to it. The lower rates tried
    // here pass unchanged.
    EXPECT_EQ(ConvertSettings::mp3SampleRate(96000.0), 48000.0);
    EXPECT_EQ(ConvertSettings::mp3SampleRate(48000.0), 48000.0);
    EXPECT_EQ(ConvertSettings::mp3SampleRate(44100.0), 44100.0);
    EXPECT_EQ(ConvertSettings::mp3SampleRate(22050.0), 22050.0);
}

TEST(ConvertSettings, storedFormIsCompactJsonInFieldOrder)
{
    // A comparison of bytes, so the order of the keys is part of what is checked. QJsonObject
    // keeps its keys sorted, so writing one out directly would put "bitDepth" first and fail here.
    EXPECT_EQ(ConvertSettings::standard().storedForm(), standardText);
    EXPECT_EQ(ConvertSettings::fromStoredForm(standardText), ConvertSettings::standard());

    const ConvertSettings other = ConvertSettings::make(ConvertFormat::mp3, ConvertBitDepth::twentyFour,
                                                        ConvertSampleRate::rate44100, MP3Mode::vbr, 192, 4, true);
    EXPECT_EQ(other.storedForm(),
              R"({"format":"mp3","bitDepth":"twentyFour","sampleRate":"rate44100","mp3Mode":"vbr",)"
              R"("mp3CBRBitrate":192,"mp3VBRQuality":4,"deleteOriginal":true})");
    EXPECT_EQ(ConvertSettings::fromStoredForm(other.storedForm()), other);

    // Key order and extra keys do not matter.
    EXPECT_EQ(ConvertSettings::fromStoredForm(R"({"deleteOriginal":true,"mp3VBRQuality":4,"mp3CBRBitrate":192,"extra":[1],)"
                                              R"("mp3Mode":"vbr","sampleRate":"rate44100","bitDepth":"twentyFour","format":"mp3"})"),
              other);
}

TEST(ConvertSettings, aStoredFormWithAMissingOrWrongValueFailsToRead)
{
    // Most entries are the standard text with a single fault: a missing key, an unknown or wrongly
    // cased name, a number given as a string or with a fraction, 0 in place of false, a number or
    // null in place of a name. The others are not an object or not JSON at all. One fault rejects
    // the whole text; the remaining fields are not kept with defaults filled in around them.
    const QByteArray bad[] = {
        R"({"format":"flac","bitDepth":"matchSource","sampleRate":"matchSource","mp3Mode":"cbr","mp3CBRBitrate":320,"mp3VBRQuality":0})",
        R"({"format":"ogg","bitDepth":"matchSource","sampleRate":"matchSource","mp3Mode":"cbr","mp3CBRBitrate":320,"mp3VBRQuality":0,"deleteOriginal":false})",
        R"({"format":"FLAC","bitDepth":"matchSource","sampleRate":"matchSource","mp3Mode":"cbr","mp3CBRBitrate":320,"mp3VBRQuality":0,"deleteOriginal":false})",
        R"({"format":"flac","bitDepth":"matchSource","sampleRate":"matchSource","mp3Mode":"cbr","mp3CBRBitrate":"320","mp3VBRQuality":0,"deleteOriginal":false})",
        R"({"format":"flac","bitDepth":"matchSource","sampleRate":"matchSource","mp3Mode":"cbr","mp3CBRBitrate":320.5,"mp3VBRQuality":0,"deleteOriginal":false})",
        R"({"format":"flac","bitDepth":"matchSource","sampleRate":"matchSource","mp3Mode":"cbr","mp3CBRBitrate":320,"mp3VBRQuality":0,"deleteOriginal":0})",
        R"({"format":"flac","bitDepth":16,"sampleRate":"matchSource","mp3Mode":"cbr","mp3CBRBitrate":320,"mp3VBRQuality":0,"deleteOriginal":false})",
        R"({"format":"flac","bitDepth":"matchSource","sampleRate":"matchSource","mp3Mode":null,"mp3CBRBitrate":320,"mp3VBRQuality":0,"deleteOriginal":false})",
        R"(["flac"])",
        "not json",
        "",
    };
    for (const QByteArray &text : bad)
        EXPECT_EQ(ConvertSettings::fromStoredForm(text), std::nullopt) << text.constData();
}

TEST(ConvertSettings, numbersReadFromStorageAreNormalised)
{
    QByteArray text = standardText;
    // Unlike a value of the wrong type, a whole number out of range does not reject the text; it
    // is corrected as in make(). A quality of 40 is clamped to 6, and a bitrate of 0 becomes 320.
    text.replace("\"mp3CBRBitrate\":320", "\"mp3CBRBitrate\":0").replace("\"mp3VBRQuality\":0", "\"mp3VBRQuality\":40");
    const auto read = ConvertSettings::fromStoredForm(text);
    // Must stop the test when nothing was read, because the next lines look inside the optional.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mp3CBRBitrate, 320);
    EXPECT_EQ(read->mp3VBRQuality, 6);

    text = standardText;
    // The other side of both rules: a positive bitrate that is not in the list gives 320, and a
    // quality below the range gives 0.
    text.replace("\"mp3CBRBitrate\":320", "\"mp3CBRBitrate\":100").replace("\"mp3VBRQuality\":0", "\"mp3VBRQuality\":-2");
    EXPECT_EQ(ConvertSettings::fromStoredForm(text)->mp3CBRBitrate, 320);
    EXPECT_EQ(ConvertSettings::fromStoredForm(text)->mp3VBRQuality, 0);
}

TEST(ConvertSettings, keptInTheUserDefaults)
{
    // Declared before the defaults, so it is destroyed after them and the folder still exists
    // while they are in use.
    TempFolder dir;
    UserDefaults defaults(dir.path("settings.json"));
    EXPECT_EQ(ConvertSettings::load(defaults), ConvertSettings::standard()) << "nothing stored yet";

    const ConvertSettings chosen = ConvertSettings::make(ConvertFormat::aiff, ConvertBitDepth::sixteen,
                                                         ConvertSampleRate::rate48000, MP3Mode::vbr, 256, 3, true);
    chosen.save(defaults);
    // The value under this key is the stored form byte for byte, so renaming the key or changing
    // the format would lose the settings already saved.
    EXPECT_EQ(defaults.dataValue("convertSettings"), chosen.storedForm());
    EXPECT_EQ(ConvertSettings::load(defaults), chosen);
    // The next check opens a second UserDefaults on the same file, which can see the choice only
    // once it has been written out.
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(ConvertSettings::load(UserDefaults(dir.path("settings.json"))), chosen) << "kept on disk";

    // Unreadable data reads as the standard and stays until the next save.
    const QByteArray broken = R"({"format":"flac"})";
    // Well-formed JSON, but with fields missing. Loading answers with the standard and does not
    // write it back, so the bytes are still there afterwards.
    defaults.setData("convertSettings", broken);
    EXPECT_EQ(ConvertSettings::load(defaults), ConvertSettings::standard());
    EXPECT_EQ(defaults.dataValue("convertSettings"), broken);
    // A number under the key instead of data is treated the same way as unreadable data.
    defaults.set("convertSettings", 12);
    EXPECT_EQ(ConvertSettings::load(defaults), ConvertSettings::standard());
}
