// The convert options: which rows show for which settings, the pickers' options, and the form
// editing its value only through its callback.
#include "app/settings/ConvertOptionsForm.h"
#include "app/settings/ConvertOptionsRules.h"
#include "app/settings/SettingsControls.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using RowKind = ConvertOptionsRules::RowKind;

namespace {

// Sets the three fields that decide rows and notes, and leaves the rest at the defaults of
// ConvertSettings. Without further arguments it means CBR with the original kept.
ConvertSettings settingsOf(ConvertFormat format, MP3Mode mode = MP3Mode::cbr, bool deleteOriginal = false)
{
    ConvertSettings settings;
    settings.format = format;
    settings.mp3Mode = mode;
    settings.deleteOriginal = deleteOriginal;
    return settings;
}

// Keeps the rows' order, so comparing the result checks the order on screen as well as the
// wording.
std::vector<QString> labelsOf(const std::vector<ConvertOptionsRules::Row> &rows)
{
    std::vector<QString> labels;
    for (const ConvertOptionsRules::Row &row : rows)
        labels.push_back(row.label);
    return labels;
}

// A template because the pickers' options pair their titles with different value types: enums for
// format, depth, rate and mode, and qint64 for bitrate and quality.
template<typename T>
std::vector<QString> titlesOf(const std::vector<std::pair<T, QString>> &options)
{
    std::vector<QString> titles;
    for (const auto &option : options)
        titles.push_back(option.second);
    return titles;
}

// Clicks a segment by its index from zero, in the order the options are listed. A null picker is
// recorded as a failure and ends this helper before the dereference, but the calling test goes on.
void click(SegmentedPickerBase *picker, int segment)
{
    ASSERT_NE(picker, nullptr);
    QTest::mouseClick(picker->segments().at(size_t(segment)), Qt::LeftButton);
}

} // namespace

TEST(ConvertOptionsRules, rowsFollowTheFormatAndTheMP3Mode)
{
    const QString original = "Original file";
    struct Case {
        ConvertSettings settings;
        std::vector<RowKind> kinds;
        std::vector<QString> labels;
    };
    // The WAV case carries VBR on purpose: the MP3 mode adds no row while the format is something
    // else. In the MP3 cases the mode swaps one row, bitrate for CBR and quality for VBR, and the
    // others stay in place.
    const std::vector<Case> cases = {
        {settingsOf(ConvertFormat::aiff), {RowKind::format, RowKind::bitDepth, RowKind::sampleRate, RowKind::originalFile},
         {"Format", "Bit depth", "Sample rate", original}},
        {settingsOf(ConvertFormat::wav, MP3Mode::vbr), {RowKind::format, RowKind::bitDepth, RowKind::sampleRate, RowKind::originalFile},
         {"Format", "Bit depth", "Sample rate", original}},
        {settingsOf(ConvertFormat::flac), {RowKind::format, RowKind::bitDepth, RowKind::sampleRate, RowKind::originalFile},
         {"Format", "Bit depth", "Sample rate", original}},
        {settingsOf(ConvertFormat::mp3, MP3Mode::cbr),
         {RowKind::format, RowKind::mp3Mode, RowKind::bitrate, RowKind::autoSampleRate, RowKind::originalFile},
         {"Format", "MP3 mode", "Bitrate", "Sample rate", original}},
        {settingsOf(ConvertFormat::mp3, MP3Mode::vbr),
         {RowKind::format, RowKind::mp3Mode, RowKind::vbrQuality, RowKind::autoSampleRate, RowKind::originalFile},
         {"Format", "MP3 mode", "VBR quality", "Sample rate", original}},
    };
    for (const Case &c : cases) {
        const std::vector<ConvertOptionsRules::Row> rows = ConvertOptionsRules::rows(c.settings);
        std::vector<RowKind> kinds;
        for (const ConvertOptionsRules::Row &row : rows)
            kinds.push_back(row.kind);
        // The summary in the message tells which case failed, since the loop shares one line for
        // all of them.
        EXPECT_EQ(kinds, c.kinds) << c.settings.summary().toStdString();
        EXPECT_EQ(labelsOf(rows), c.labels) << c.settings.summary().toStdString();
    }
}

TEST(ConvertOptionsRules, notesSayWhatTheRowsDo)
{
    // Finds the note of one row. The return type is spelled out because the two returns have
    // different types.
    const auto noteOf = [](const ConvertSettings &settings, RowKind kind) -> std::optional<QString> {
        for (const ConvertOptionsRules::Row &row : ConvertOptionsRules::rows(settings))
            if (row.kind == kind)
                return row.note;
        // No note is a valid answer, so a missing row has to fail here; otherwise the checks for
        // nullopt would pass for a row that isn't shown at all.
        ADD_FAILURE() << "no such row";
        return std::nullopt;
    };
    // Needs VBR, as the quality row is absent under CBR.
    EXPECT_EQ(noteOf(settingsOf(ConvertFormat::mp3, MP3Mode::vbr), RowKind::vbrQuality),
              "Lower is better. V0 is the highest quality.");
    EXPECT_EQ(noteOf(settingsOf(ConvertFormat::mp3), RowKind::autoSampleRate),
              "Follows the source. Above 48 kHz becomes 48 kHz; 44.1 stays 44.1 only when the source is.");
    EXPECT_EQ(noteOf(settingsOf(ConvertFormat::mp3), RowKind::bitrate), std::nullopt);
    EXPECT_EQ(noteOf(settingsOf(ConvertFormat::flac), RowKind::bitDepth), std::nullopt);
    EXPECT_EQ(noteOf(settingsOf(ConvertFormat::flac), RowKind::sampleRate), std::nullopt);
    // This note and the next depend on deleteOriginal: false promises that the original stays,
    // true that it goes to Trash.
    EXPECT_EQ(noteOf(settingsOf(ConvertFormat::flac, MP3Mode::cbr, false), RowKind::originalFile),
              "The original stays. The new file goes beside it; a name that’s taken gets “ (2)”.");
    EXPECT_EQ(noteOf(settingsOf(ConvertFormat::mp3, MP3Mode::cbr, true), RowKind::originalFile),
              "After a successful convert the original goes to Trash. Ctrl+Z brings it back and removes the new file.");
}

TEST(ConvertOptionsRules, pickersOfferTheirOptionsInOrder)
{
    using Titles = std::vector<QString>;
    // The form tests click by position in these lists, for example 3 for MP3 and 2 for FLAC, so a
    // new order here changes what those clicks choose.
    EXPECT_EQ(titlesOf(ConvertOptionsRules::formatOptions()), (Titles{"AIFF", "WAV", "FLAC", "MP3"}));
    EXPECT_EQ(titlesOf(ConvertOptionsRules::bitDepthOptions()), (Titles{"Same as source", "16 bit", "24 bit"}));
    EXPECT_EQ(titlesOf(ConvertOptionsRules::sampleRateOptions()), (Titles{"Same as source", "44.1 kHz", "48 kHz"}));
    EXPECT_EQ(titlesOf(ConvertOptionsRules::mp3ModeOptions()), (Titles{"CBR", "VBR"}));
    EXPECT_EQ(titlesOf(ConvertOptionsRules::cbrBitrateOptions()), (Titles{"320", "256", "192", "160", "128"}));
    EXPECT_EQ(titlesOf(ConvertOptionsRules::vbrQualityOptions()), (Titles{"V0", "V1", "V2", "V3", "V4", "V5", "V6"}));
    // The titles are just text. The values behind them are what gets stored, so they are checked
    // on their own.
    std::vector<qint64> rates;
    for (const auto &option : ConvertOptionsRules::cbrBitrateOptions())
        rates.push_back(option.first);
    EXPECT_EQ(rates, (std::vector<qint64>{320, 256, 192, 160, 128}));
    std::vector<qint64> qualities;
    for (const auto &option : ConvertOptionsRules::vbrQualityOptions())
        qualities.push_back(option.first);
    // Each value is the digit in its title: V2 stores 2.
    EXPECT_EQ(qualities, (std::vector<qint64>{0, 1, 2, 3, 4, 5, 6}));
    // Spot checks that a title and its enum value belong together: the last format is titled MP3,
    // the last depth 24 bit, and the rate at index 1 is 44.1 kHz.
    EXPECT_EQ(ConvertOptionsRules::formatOptions().back().first, ConvertFormat::mp3);
    EXPECT_EQ(ConvertOptionsRules::bitDepthOptions().back().first, ConvertBitDepth::twentyFour);
    EXPECT_EQ(ConvertOptionsRules::sampleRateOptions()[1].first, ConvertSampleRate::rate44100);
}

TEST(ConvertOptionsForm, editsReachTheCallbackAndTheRowsFollowAtOnce)
{
    // Declared before the form, whose callback refers to it, so it outlives the form.
    std::vector<ConvertSettings> changes;
    ConvertSettings start;
    // Depth and rate start away from "Same as source", so the end of the test can tell kept values
    // from a reset.
    start.bitDepth = ConvertBitDepth::twentyFour;
    start.sampleRate = ConvertSampleRate::rate48000;
    ConvertOptionsForm form(start, [&](const ConvertSettings &s) { changes.push_back(s); });
    form.show();
    EXPECT_EQ(form.shownRows(), (std::vector<RowKind>{RowKind::format, RowKind::bitDepth, RowKind::sampleRate, RowKind::originalFile}));
    EXPECT_EQ(form.picker(RowKind::bitDepth)->selectedFlags(), (std::vector<bool>{false, false, true}));

    // FLAC to MP3: the MP3 rows in place of bit depth and sample rate.
    click(form.picker(RowKind::format), 3);
    // ASSERT, because back() on an empty vector is undefined. One click is to give exactly one
    // callback.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.back().format, ConvertFormat::mp3);
    EXPECT_EQ(form.shownRows(),
              (std::vector<RowKind>{RowKind::format, RowKind::mp3Mode, RowKind::bitrate, RowKind::autoSampleRate, RowKind::originalFile}));

    // CBR to VBR: the quality row right under the mode.
    click(form.picker(RowKind::mp3Mode), 1);
    // The picker is looked up after the mode click, since the quality row exists only once the
    // mode is VBR. Index 2 is V2, stored as 2.
    click(form.picker(RowKind::vbrQuality), 2);
    EXPECT_EQ(form.shownRows(),
              (std::vector<RowKind>{RowKind::format, RowKind::mp3Mode, RowKind::vbrQuality, RowKind::autoSampleRate, RowKind::originalFile}));
    EXPECT_EQ(changes.back().mp3VBRQuality, 2);
    EXPECT_EQ(changes.back().summary(), "MP3 VBR 2");

    // Back to FLAC: the earlier depth and rate again, and the MP3 choices kept for later.
    click(form.picker(RowKind::format), 2);
    EXPECT_EQ(form.shownRows(), (std::vector<RowKind>{RowKind::format, RowKind::bitDepth, RowKind::sampleRate, RowKind::originalFile}));
    // This reference points into the vector, and another callback could move its elements, so no
    // click may follow while it is in use.
    const ConvertSettings &last = changes.back();
    EXPECT_EQ(last.format, ConvertFormat::flac);
    // Depth and rate had no rows while the format was MP3. Their values stayed in the settings all
    // along, and so do the MP3 choices now that their rows are gone.
    EXPECT_EQ(last.bitDepth, ConvertBitDepth::twentyFour);
    EXPECT_EQ(last.sampleRate, ConvertSampleRate::rate48000);
    EXPECT_EQ(last.mp3Mode, MP3Mode::vbr);
    EXPECT_EQ(last.mp3VBRQuality, 2);
    EXPECT_EQ(form.picker(RowKind::sampleRate)->selectedFlags(), (std::vector<bool>{false, false, true}));
    // The form's own value and the last one handed to the callback must not drift apart.
    EXPECT_EQ(form.settings(), last);
}

TEST(ConvertOptionsForm, theDeleteToggleChangesTheOriginalFileNote)
{
    std::vector<ConvertSettings> changes;
    ConvertOptionsForm form(ConvertSettings::standard(), [&](const ConvertSettings &s) { changes.push_back(s); });
    form.show();
    // Compared with the rule's text, not a copy of it, so this test covers the link between toggle
    // and note while the wording is pinned in the rules test.
    EXPECT_EQ(form.originalNote()->text(), ConvertOptionsRules::originalFileNote(false));
    EXPECT_EQ(form.deleteToggle()->text(), "Delete original after a successful convert");

    QTest::mouseClick(form.deleteToggle(), Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes.back().deleteOriginal);
    EXPECT_EQ(form.originalNote()->text(), ConvertOptionsRules::originalFileNote(true));

    // A second click stores the opposite again, and the note follows back without the form being
    // rebuilt by the caller.
    QTest::mouseClick(form.deleteToggle(), Qt::LeftButton);
    EXPECT_FALSE(changes.back().deleteOriginal);
    EXPECT_EQ(form.originalNote()->text(), ConvertOptionsRules::originalFileNote(false));
    // Plain text keeps QLabel from guessing at markup in the note.
    EXPECT_EQ(form.originalNote()->textFormat(), Qt::PlainText);
}

TEST(ConvertOptionsForm, aValueSetFromOutsideShowsWithoutCallingBack)
{
    int calls = 0;
    ConvertOptionsForm form(ConvertSettings::standard(), [&](const ConvertSettings &) { ++calls; });
    form.show();
    ConvertSettings mp3 = settingsOf(ConvertFormat::mp3, MP3Mode::cbr, true);
    // 192 is third among 320, 256, 192, 160 and 128, hence the third flag below.
    mp3.mp3CBRBitrate = 192;
    form.setSettings(mp3);
    // The caller already knows the value it set. Calling back would hand it its own change and
    // could start a loop between the two.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(form.shownRows(),
              (std::vector<RowKind>{RowKind::format, RowKind::mp3Mode, RowKind::bitrate, RowKind::autoSampleRate, RowKind::originalFile}));
    EXPECT_EQ(form.picker(RowKind::bitrate)->selectedFlags(), (std::vector<bool>{false, false, true, false, false}));
    EXPECT_TRUE(form.deleteToggle()->isOn());
    EXPECT_EQ(form.originalNote()->text(), ConvertOptionsRules::originalFileNote(true));
}
