/*
 * Checks what the track list shows for a track, as data and without drawing a table. The earlier
 * tests ask for a column's text, tip, colour or font one at a time; the later ones build whole
 * cells, in which those parts meet the row's state and the key chip style. Two helpers, `keyCell`
 * and `cellOf`, supply default fonts and fixed text metrics, so expected widths do not depend on
 * the fonts installed. Tests build their own tracks; what outlives a test is the helpers' static
 * metrics and chip widths.
 */
#include "app/tracklist/TrackCells.h"
#include "app/look/Theme.h"
#include "app/tracklist/TrackColumn.h"
#include "tests/app/Contrast.h"
#include "tests/app/TrackTableTestSupport.h"

#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::FixedMetrics;
using moravel::test::track;

namespace {

// `std::nullopt` stands for a value that was not measured. The confidences matter to the tips: a
// tempo counts as sure from 0.25 and a key from 0.6, as the tooltips test shows.
MusicFacts measuredFacts(std::optional<double> bpm, double bpmConfidence, std::optional<CamelotKey> key,
                         double keyConfidence)
{
    MusicFacts facts;
    facts.bpm = bpm;
    facts.bpmConfidence = bpmConfidence;
    facts.key = key;
    facts.keyConfidence = keyConfidence;
    return facts;
}

const CamelotKey key5B{5, CamelotKey::Mode::b};

// A track with a value in every column.
Track fullTrack()
{
    // The second argument is the track's place counted from 0, so the index column shows 5.
    // Several values below are untidy on purpose, to make the formatting visible: spaces round the
    // title, a fraction in the duration, markup in the album.
    Track t = track(QStringLiteral("Ann - Song.flac"), 4);
    t.artist = QStringLiteral("Ann");
    t.title = QStringLiteral("  Song (Extended Mix) ");
    t.album = QStringLiteral("First <b>Album</b>");
    t.genre = QStringLiteral("House");
    t.year = QStringLiteral("2021");
    // 187.9 seconds is 3 minutes and 7.9 seconds; the fraction is dropped, not rounded, so the
    // cell reads 3:07.
    t.duration = 187.9;
    t.bpm = 128;
    t.key = QStringLiteral("Am");
    t.bitrate = 1411;
    t.sampleRate = 44'100;
    t.size = 5'300'000;
    t.dateAdded = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
    // The literal is split before "four" because a hex escape takes in all hex digits that follow:
    // unsplit, the f would become part of `\x0c`.
    t.comment = QStringLiteral("one\r\n\r\ntwo\u2028three\x0b\x0c" "four");
    t.loudness = -14.24;
    t.cutoff = 16'000;
    t.rating = 3;
    return t;
}

} // namespace

TEST(TrackCells, textsOfEveryColumn)
{
    const Track t = fullTrack();
    // The C locale is passed in so that the expected decimal points do not depend on the machine's
    // settings.
    const QLocale c(QLocale::C);
    const std::pair<TrackColumn, QString> rows[] = {
        {TrackColumn::cover, ""},
        {TrackColumn::index, "5"}, // its place in folder order, from 1
        {TrackColumn::artist, "Ann"},
        {TrackColumn::title, "Song (Extended Mix)"},
        {TrackColumn::time, "3:07"},
        {TrackColumn::bpm, "128"},
        {TrackColumn::key, "8A"},
        {TrackColumn::format, "FLAC"},
        {TrackColumn::bitrate, "1411"},
        {TrackColumn::sampleRate, "44.1"},
        {TrackColumn::size, "5.3 MB"},
        {TrackColumn::genre, "House"},
        {TrackColumn::album, "First <b>Album</b>"}, // as tagged: never read as markup
        {TrackColumn::year, "2021"},
        {TrackColumn::fileName, "Ann - Song.flac"},
        {TrackColumn::dateAdded, "2024-03-05"},
        {TrackColumn::comment, "one two three four"},
        {TrackColumn::loudness, QStringLiteral("\u221214.2")},
        {TrackColumn::cutoff, "16.0 kHz"},
        {TrackColumn::rating, "3 stars"},
        {TrackColumn::rowCover, ""},
    };
    // Ties the table to the column count: a column added without a row here stops the test.
    ASSERT_EQ(std::size(rows), size_t(TrackColumns::count));
    for (const auto &[column, text] : rows)
        EXPECT_EQ(TrackCells::text(column, t, c), text) << TrackColumns::rawValue(column).toStdString();
}

TEST(TrackCells, aTrackWithoutValuesShowsEmptyTextsButItsNameAndPlace)
{
    const Track t = track(QStringLiteral("Untitled.mp3"), 0);
    for (const TrackColumn column : TrackColumns::allCases()) {
        const QString text = TrackCells::text(column, t);
        // The four named columns have something to show from the file's name and place alone. The
        // rest fall to the default branch, so a new column is expected to be empty for such a
        // track until it gets its own case.
        switch (column) {
        case TrackColumn::index:
            EXPECT_EQ(text, "1");
            break;
        case TrackColumn::title:
            EXPECT_EQ(text, "Untitled");
            break;
        case TrackColumn::format:
            EXPECT_EQ(text, "MP3");
            break;
        case TrackColumn::fileName:
            EXPECT_EQ(text, "Untitled.mp3");
            break;
        default:
            // Also the time: a missing duration is not 0:00.
            EXPECT_EQ(text, "") << TrackColumns::rawValue(column).toStdString();
        }
    }
}

TEST(TrackCells, measuredAndOddValues)
{
    Track t = track(QStringLiteral("a.mp3"));
    // 127.46 is rounded to one decimal, while a whole tempo such as 128 shows none. The key's
    // confidence of 0.4 counts as low, yet its text is shown like any other; low confidence is
    // told in the tip.
    t.measured = measuredFacts(127.46, 0.9, key5B, 0.4);
    EXPECT_EQ(TrackCells::text(TrackColumn::bpm, t), "127.5");
    EXPECT_EQ(TrackCells::text(TrackColumn::key, t), "5B");
    t.key = QStringLiteral("weird"); // a tag that is not a key hides the measured one
    EXPECT_EQ(TrackCells::text(TrackColumn::key, t), "weird");
    t.key = QStringLiteral("F#m");
    EXPECT_EQ(TrackCells::text(TrackColumn::key, t), "11A");
    t.rating = 1;
    EXPECT_EQ(TrackCells::text(TrackColumn::rating, t), "1 star");
    // Rounds to zero at one decimal and is shown without a sign.
    t.loudness = 0.01;
    EXPECT_EQ(TrackCells::text(TrackColumn::loudness, t), "0.0");
    // 3725 = 3600 + 2 × 60 + 5. From an hour on, the minutes are padded to two digits.
    t.duration = 3725;
    EXPECT_EQ(TrackCells::text(TrackColumn::time, t), "1:02:05");
}

TEST(TrackCells, commentLinesAreJoinedWithSingleSpaces)
{
    // A run of line breaks gives one space, and breaks at either end give none. The Unicode
    // next-line, line and paragraph separators count as breaks too. Spaces within a line are left
    // as they are, doubled ones included.
    const std::pair<QString, QString> rows[] = {
        {"one\n\ntwo", "one two"},
        {"one\r\ntwo\rthree", "one two three"},
        {QStringLiteral("a\u0085b\u2028c\u2029d"), "a b c d"},
        {"\n\nonly\n", "only"},
        {"keeps  inner  spaces", "keeps  inner  spaces"},
        {"", ""},
    };
    for (const auto &[comment, joined] : rows)
        EXPECT_EQ(TrackCells::joinedLines(comment), joined) << comment.toStdString();
}

TEST(TrackCells, tooltips)
{
    Track tagged = track(QStringLiteral("a.mp3"));
    tagged.key = QStringLiteral("8A");
    tagged.bpm = 124;

    Track measured = track(QStringLiteral("b.mp3"));
    measured.measured = measuredFacts(124, 0.25, CamelotKey{8, CamelotKey::Mode::a}, 0.6);
    Track measuredLow = measured;
    // Both values lie just under their limits (0.24 under 0.25, 0.59 under 0.6), while `measured`
    // sits exactly on them. Together they show that the limit itself still counts as sure.
    measuredLow.measured = measuredFacts(124, 0.24, key5B, 0.59);

    // Key and tempo get different sources, so a tip that read the wrong one of the two would show
    // up in the table.
    Track fromComment = tagged;
    fromComment.keySource = MusicInfoSource::comment;
    fromComment.bpmSource = MusicInfoSource::title;
    Track fromName = tagged;
    fromName.keySource = MusicInfoSource::fileName;
    fromName.bpmSource = MusicInfoSource::tag;

    // A lossless file whose highs stop at 16 kHz although its sample rate of 44.1 kHz could carry
    // about 22 kHz. The hint belongs to the format column; the title of the same track has no tip.
    Track cutShort = track(QStringLiteral("c.flac"));
    cutShort.isLossless = true;
    cutShort.sampleRate = 44'100;
    cutShort.cutoff = 16'000;

    // Has cut highs and a measured key as well, each of which would give a tip of its own. "Can't
    // play" takes the place of both.
    Track unplayable = cutShort;
    unplayable.isUnplayable = true;
    unplayable.measured = measured.measured;

    const QString sure = QStringLiteral("Measured by Moravel, not in the file’s tags");
    const QString low = QStringLiteral("Measured by Moravel, low confidence. Not in the file’s tags");
    const QString highs = QStringLiteral("Highs stop at 16.0 kHz, like a 128 kbps MP3. It may be the master.");
    struct Row {
        const char *what;
        // A reference, so the tracks above have to outlive the table. `tip` is `std::nullopt`
        // where there is to be no tip at all, which differs from an empty one.
        const Track &track;
        TrackColumn column;
        std::optional<QString> tip;
    };
    const Row rows[] = {
        {"tagged key", tagged, TrackColumn::key, std::nullopt},
        {"tagged tempo", tagged, TrackColumn::bpm, std::nullopt},
        {"measured key at 0.6", measured, TrackColumn::key, sure},
        {"measured tempo at 0.25", measured, TrackColumn::bpm, sure},
        {"measured key at 0.59", measuredLow, TrackColumn::key, low},
        {"measured tempo at 0.24", measuredLow, TrackColumn::bpm, low},
        {"key from the comment", fromComment, TrackColumn::key, QStringLiteral("From the comment")},
        {"tempo from the title", fromComment, TrackColumn::bpm, QStringLiteral("From the title")},
        {"key from the file name", fromName, TrackColumn::key, QStringLiteral("From the file name")},
        {"tempo from the tag", fromName, TrackColumn::bpm, std::nullopt},
        {"cut highs", cutShort, TrackColumn::format, highs},
        {"cut highs elsewhere", cutShort, TrackColumn::title, std::nullopt},
        {"fine format", tagged, TrackColumn::format, std::nullopt},
        {"unplayable format", unplayable, TrackColumn::format, QStringLiteral("Can't play")},
        {"unplayable key", unplayable, TrackColumn::key, QStringLiteral("Can't play")},
        {"unplayable artist", unplayable, TrackColumn::artist, QStringLiteral("Can't play")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(TrackCells::toolTip(row.column, row.track), row.tip) << row.what;
}

TEST(TrackCells, textColourRules)
{
    Track plain = track(QStringLiteral("a.mp3"));
    plain.key = QStringLiteral("8A");
    plain.bpm = 120;
    Track measured = track(QStringLiteral("b.mp3"));
    measured.measured = measuredFacts(120, 1, key5B, 1);
    Track unplayable = measured;
    unplayable.isUnplayable = true;

    using C = ThemeColour;
    struct Row {
        const char *what;
        const Track &track;
        TrackColumn column;
        bool heard, playing;
        ThemeColour colour;
    };
    // The rows fix which rule wins. An unplayable track is muted even while playing or with a
    // measured key. The measured colour applies to the key and tempo cells and leaves the same
    // track's title in ink. A heard title is muted, but playing brings it back to ink.
    const Row rows[] = {
        {"artist", plain, TrackColumn::artist, false, false, C::ink},
        {"title", plain, TrackColumn::title, false, false, C::ink},
        {"heard artist", plain, TrackColumn::artist, true, false, C::inkMuted},
        {"heard title", plain, TrackColumn::title, true, false, C::inkMuted},
        {"heard playing title", plain, TrackColumn::title, true, true, C::ink},
        {"other columns", plain, TrackColumn::genre, false, false, C::inkMuted},
        {"tagged key", plain, TrackColumn::key, false, false, C::inkMuted},
        {"measured key", measured, TrackColumn::key, false, false, C::inkMeasured},
        {"measured tempo", measured, TrackColumn::bpm, false, true, C::inkMeasured},
        {"measured track's title", measured, TrackColumn::title, false, false, C::ink},
        {"unplayable title", unplayable, TrackColumn::title, false, true, C::inkMuted},
        {"unplayable measured key", unplayable, TrackColumn::key, false, false, C::inkMuted},
    };
    for (const Row &row : rows)
        EXPECT_EQ(TrackCells::textColour(row.column, row.track, row.heard, row.playing), row.colour) << row.what;
}

// Every cell text carries a value, measured ones included: each reads at 4.5:1 or more on the
// list's surface in both schemes.
TEST(TrackCells, everyCellTextReadsOnTheListInBothSchemes)
{
    Track tagged = fullTrack();
    Track measured = fullTrack();
    // A tagged value hides the measured one, so both tags have to go before the measured colours
    // come into play.
    measured.bpm.reset();
    measured.key.reset();
    measured.measured = measuredFacts(120, 0.1, key5B, 0.1);
    Track unplayable = measured;
    unplayable.isUnplayable = true;
    for (ColourScheme scheme : {ColourScheme::light, ColourScheme::dark}) {
        const QColor &surface = Theme::colour(ThemeColour::surface, scheme);
        // The three tracks lead to the tagged, measured and unplayable colours. They are crossed
        // with all columns and both row flags, so a colour rule added later is checked here
        // without a new row.
        for (const Track *t : {&tagged, &measured, &unplayable}) {
            for (TrackColumn column : TrackColumns::allCases()) {
                for (bool heard : {false, true}) {
                    for (bool playing : {false, true}) {
                        const ThemeColour ink = TrackCells::textColour(column, *t, heard, playing);
                        EXPECT_GE(test::contrastRatio(Theme::colour(ink, scheme), surface), 4.5)
                            << Theme::name(ink).toStdString() << " in " << TrackColumns::rawValue(column).toStdString()
                            << (scheme == ColourScheme::light ? ", light" : ", dark");
                    }
                }
            }
        }
    }
}

TEST(TrackCells, fontsByColumnAndPlayingRow)
{
    // Sizes follow from the list's one size: text keeps 14, numbers and secondary text are 1
    // smaller, the badge 2 smaller. A playing row changes the weight to DemiBold and leaves the
    // size alone.
    const ListFonts fonts{14};
    using F = ListFont::Face;
    EXPECT_EQ(fonts.forColumn(TrackColumn::title, false), (ListFont{F::system, 14, QFont::Normal}));
    EXPECT_EQ(fonts.forColumn(TrackColumn::title, true), (ListFont{F::system, 14, QFont::DemiBold}));
    EXPECT_EQ(fonts.forColumn(TrackColumn::cutoff, false), (ListFont{F::monospaced, 13, QFont::Medium}));
    EXPECT_EQ(fonts.forColumn(TrackColumn::index, true), (ListFont{F::monospaced, 13, QFont::DemiBold}));
    EXPECT_EQ(fonts.badge(), (ListFont{F::monospaced, 12, QFont::DemiBold}));
    EXPECT_EQ(fonts.secondary(), (ListFont{F::system, 13, QFont::Normal}));
    EXPECT_EQ(fonts.cantPlay(), (ListFont{F::system, 13, QFont::Normal}));
}

TEST(TrackCells, keyChipWidthIsMeasuredOncePerPointSize)
{
    // Counts the measurements, to tell a remembered width from one worked out again. `calls` is
    // mutable because `width` is const.
    struct Counting final : TextMetrics {
        mutable int calls = 0;
        double width(QStringView text, const ListFont &font) const override
        {
            ++calls;
            // The extra quarter keeps the result off a whole number, so that rounding up can be
            // seen.
            return double(text.size()) * font.size / 2 + 0.25;
        }
        double lineHeight(const ListFont &font) const override { return font.size; }
    } metrics;
    const KeyChipWidths widths(metrics);
    const ListFonts fonts{12};
    // "12B" at 11 points: 3 × 5.5 + 0.25 = 16.75, rounded up, plus 10.
    EXPECT_EQ(widths.width(fonts.numeric(false)), 27);
    // The playing row's font is bolder but has the same size, so the width is looked up and not
    // measured again. Were the weight part of the lookup, `calls` would be 2 here.
    EXPECT_EQ(widths.width(fonts.numeric(true)), 27); // a playing row's chips are as wide
    EXPECT_EQ(metrics.calls, 1);
    // Numbers in a list of size 20 are set at 19, hence 9.5 a letter: 28.75 rounds up to 29, and
    // the chip is 39 wide. A new size costs one more measurement.
    EXPECT_EQ(widths.width(ListFonts{20}.numeric(false)), std::ceil(3 * 9.5 + 0.25) + 10);
    EXPECT_EQ(metrics.calls, 2);
}

namespace {

// The statics are made on the first call, metrics before the widths that need them, and are kept
// for later tests. That is harmless because the metrics give the same answer for the same font.
TrackCell keyCell(const Track &t, const KeyChipStyle &style, bool playing = false)
{
    static const FixedMetrics metrics;
    static const KeyChipWidths widths(metrics);
    return TrackCells::cell(TrackColumn::key, t, TrackRowState{playing, false, false}, style, ListFonts{}, widths);
}

// Sets the tag and no measured facts, so a cell made from this track shows what becomes of the tag
// alone.
Track keyed(const QString &key)
{
    Track t = track(QStringLiteral("k.mp3"));
    t.key = key;
    return t;
}

} // namespace

TEST(TrackCells, keyChips)
{
    // The default style has colours on and no playing key to narrow them down.
    const KeyChipStyle colours;
    const TrackCell camelot = keyCell(keyed(QStringLiteral("8A")), colours);
    EXPECT_EQ(camelot.text, "8A");
    EXPECT_EQ(camelot.key, (CamelotKey{8, CamelotKey::Mode::a}));
    EXPECT_EQ(camelot.chip, ThemeColour::key8a);
    EXPECT_EQ(camelot.colour, ThemeColour::keyInk);
    EXPECT_EQ(camelot.alignment, CellAlignment::centred);
    EXPECT_EQ(camelot.chipWidth, 27); // "12B" at 11 points is 16.5 wide in the fixed metrics

    const TrackCell musical = keyCell(keyed(QStringLiteral("Db")), colours);
    EXPECT_EQ(musical.text, "3B");
    EXPECT_EQ(musical.chip, ThemeColour::key3b);

    // A tag that cannot be read as a key is shown as it stands, as plain text at the right, with
    // neither a key nor a chip.
    const TrackCell odd = keyCell(keyed(QStringLiteral("weird")), colours);
    EXPECT_EQ(odd.text, "weird");
    EXPECT_FALSE(odd.key);
    EXPECT_FALSE(odd.chip);
    EXPECT_EQ(odd.alignment, CellAlignment::right);

    Track measured = track(QStringLiteral("m.mp3"));
    measured.measured = measuredFacts(std::nullopt, 0, key5B, 0.4);
    // With colours off the chip goes, but the cell still carries its key. The text then takes the
    // measured colour in place of `keyInk`, which is meant for text on a chip.
    const TrackCell faint = keyCell(measured, KeyChipStyle{false, std::nullopt, false});
    EXPECT_EQ(faint.text, "5B");
    EXPECT_EQ(faint.key, key5B);
    EXPECT_FALSE(faint.chip);
    EXPECT_EQ(faint.colour, ThemeColour::inkMeasured);
    EXPECT_EQ(faint.toolTip, QStringLiteral("Measured by Moravel, low confidence. Not in the file’s tags"));
}

TEST(TrackCells, whileAKeyPlaysOnlyItsMixingPartnersKeepTheirColours)
{
    const CamelotKey playing8A{8, CamelotKey::Mode::a};
    struct Row {
        const char *key;
        bool plain, boosted;
    };
    // Partners of 8A are its own number in either letter and one number up or down in the same
    // letter. The boost adds two numbers up or down. 11A is three steps away, and 9B changes
    // number and letter at once, so neither ever keeps its colour here.
    const Row rows[] = {
        {"8A", true, true}, {"7A", true, true},  {"9A", true, true},  {"8B", true, true},
        {"10A", false, true}, {"6A", false, true}, {"11A", false, false}, {"9B", false, false},
    };
    for (const Row &row : rows) {
        const Track t = keyed(QString::fromLatin1(row.key));
        EXPECT_EQ(keyCell(t, KeyChipStyle{true, playing8A, false}).chip.has_value(), row.plain) << row.key;
        EXPECT_EQ(keyCell(t, KeyChipStyle{true, playing8A, true}).chip.has_value(), row.boosted) << row.key;
    }
    // The playing row keeps its colour whatever its key; with colours off no chip has one.
    EXPECT_TRUE(keyCell(keyed(QStringLiteral("2B")), KeyChipStyle{true, playing8A, false}, true).chip);
    // Colours switched off win even over the playing row.
    EXPECT_FALSE(keyCell(keyed(QStringLiteral("8A")), KeyChipStyle{false, std::nullopt, false}, true).chip);
}

TEST(TrackCells, keyChipStylesAreEqualFieldByField)
{
    EXPECT_EQ((KeyChipStyle{true, std::nullopt, false}), (KeyChipStyle{true, std::nullopt, false}));
    // Differs in the letter of the playing key alone, so comparing just the numbers, or just
    // whether a key is set, would not do. The pair after it differs in the boost alone.
    EXPECT_NE((KeyChipStyle{true, CamelotKey{8, CamelotKey::Mode::a}, false}),
              (KeyChipStyle{true, CamelotKey{8, CamelotKey::Mode::b}, false}));
    EXPECT_NE((KeyChipStyle{true, std::nullopt, false}), (KeyChipStyle{true, std::nullopt, true}));
}

namespace {

// By default the row has no special state. This helper has its own metrics and widths, separate
// from those of `keyCell`.
TrackCell cellOf(TrackColumn column, const Track &t, TrackRowState row = {})
{
    static const FixedMetrics metrics;
    static const KeyChipWidths widths(metrics);
    return TrackCells::cell(column, t, row, KeyChipStyle{}, ListFonts{}, widths);
}

} // namespace

TEST(TrackCells, theIndexColumnShowsMarksInPlaceOfItsNumber)
{
    Track t = track(QStringLiteral("a.mp3"), 6);
    const TrackCell number = cellOf(TrackColumn::index, t);
    EXPECT_EQ(number.text, "7");
    EXPECT_EQ(number.mark, TrackCell::Mark::none);
    EXPECT_EQ(number.alignment, CellAlignment::right);

    // The row is playing and being analysed at once: the playing mark wins over the spinner. The
    // number gives way to the symbol, and the accessible value is empty too, leaving
    // `symbolDescription` to say what the mark means.
    const TrackCell playing = cellOf(TrackColumn::index, t, {true, true, false});
    EXPECT_EQ(playing.mark, TrackCell::Mark::playing);
    EXPECT_EQ(playing.symbol, "play.fill");
    EXPECT_EQ(playing.symbolColour, ThemeColour::accentInk);
    EXPECT_EQ(playing.symbolDescription, "Playing");
    EXPECT_EQ(playing.text, "");
    EXPECT_EQ(playing.accessibleValue, "");

    const TrackCell analysing = cellOf(TrackColumn::index, t, {false, true, false});
    EXPECT_EQ(analysing.mark, TrackCell::Mark::spinner);
    EXPECT_EQ(analysing.text, "");

    t.isUnplayable = true;
    // The same row state gave a spinner before; once the track is unplayable, the warning takes
    // its place.
    const TrackCell warning = cellOf(TrackColumn::index, t, {false, true, false});
    EXPECT_EQ(warning.mark, TrackCell::Mark::unplayable);
    EXPECT_EQ(warning.symbol, "exclamationmark.triangle");
    EXPECT_EQ(warning.symbolColour, ThemeColour::danger);
    EXPECT_EQ(warning.symbolDescription, "Can't play");
}

TEST(TrackCells, aTitlesVersionPartIsSetApart)
{
    Track t = track(QStringLiteral("a.mp3"));
    t.title = QStringLiteral("Song [Club Mix]");
    const TrackCell playing = cellOf(TrackColumn::title, t, {true, false, false});
    // The space stays with the first part, so the two parts put side by side give the full title
    // again, as the accessible value does.
    EXPECT_EQ(playing.text, "Song ");
    EXPECT_EQ(playing.version, "[Club Mix]");
    EXPECT_EQ(playing.font.weight, QFont::DemiBold); // the version part is drawn at regular weight
    EXPECT_EQ(playing.accessibleValue, "Song [Club Mix]");

    t.title = QStringLiteral("<i>Plain</i> title");
    const TrackCell plain = cellOf(TrackColumn::title, t);
    EXPECT_EQ(plain.text, "<i>Plain</i> title");
    EXPECT_FALSE(plain.version);

    t.title = QStringLiteral("Song (Remix)");
    t.isUnplayable = true;
    // An unplayable track's title is not split, although it ends in a version part like the ones
    // above.
    EXPECT_FALSE(cellOf(TrackColumn::title, t).version);
}

TEST(TrackCells, formatBadgeOrCantPlay)
{
    Track t = track(QStringLiteral("a.flac"));
    t.isLossless = true;
    t.bitDepth = 24;
    t.sampleRate = 96'000;
    const TrackCell badge = cellOf(TrackColumn::format, t);
    // ASSERT, since the next line reads through the optional.
    ASSERT_TRUE(badge.badge);
    EXPECT_EQ(badge.badge->text, "FLAC 24/96");
    EXPECT_EQ(badge.badgeFont, ListFonts{}.badge());
    // The badge stands in for the cell's text, so its words go to the accessible value instead.
    // For an unplayable track it is the other way round: no badge, and the notice is ordinary
    // text.
    EXPECT_EQ(badge.text, "");
    EXPECT_EQ(badge.accessibleValue, "FLAC 24/96");

    t.isUnplayable = true;
    const TrackCell cant = cellOf(TrackColumn::format, t);
    EXPECT_FALSE(cant.badge);
    EXPECT_EQ(cant.text, "Can't play");
    EXPECT_EQ(cant.colour, ThemeColour::danger);
    EXPECT_EQ(cant.font, ListFonts{}.cantPlay());
    EXPECT_EQ(cant.toolTip, "Can't play");
}

TEST(TrackCells, badgeTextWidthCountsTheLetterSpacing)
{
    const FixedMetrics metrics;
    // Seven letters of 5 each plus 0.2 after each of them, the last included: 35 + 1.4 = 36.4.
    EXPECT_DOUBLE_EQ(TrackCells::badgeTextWidth(metrics, u"MP3 320", ListFonts{}.badge()), 7 * 5 + 7 * 0.2);
}

TEST(TrackCells, ratingStarsAndTheirAccessibleValue)
{
    Track t = track(QStringLiteral("a.mp3"));
    const TrackCell none = cellOf(TrackColumn::rating, t);
    // Without a rating the cell has no stars and no text, so the accessible value is what tells
    // that the track is unrated.
    EXPECT_EQ(none.stars, 0);
    EXPECT_EQ(none.text, "");
    EXPECT_EQ(none.accessibleValue, "Not rated");
    t.rating = 1;
    EXPECT_EQ(cellOf(TrackColumn::rating, t).accessibleValue, "1 star");
    t.rating = 4;
    EXPECT_EQ(cellOf(TrackColumn::rating, t).stars, 4);
    EXPECT_EQ(cellOf(TrackColumn::rating, t).accessibleValue, "4 stars");
}

TEST(TrackCells, albumHeaderLabel)
{
    const ListFonts fonts{12};
    // The flag beside the name says whether it is a real album title: true gives the strong font
    // and ink, false the regular font and muted ink.
    const AlbumHeaderText album = TrackCells::albumHeader({QStringLiteral("Blue"), true}, QStringLiteral("Ann"), fonts);
    EXPECT_EQ(album.plainText(), "Blue   Ann");
    EXPECT_EQ(album.titleFont, fonts.text(true));
    EXPECT_EQ(album.titleColour, ThemeColour::ink);
    EXPECT_EQ(album.artistFont, fonts.secondary());

    const AlbumHeaderText none = TrackCells::albumHeader({QStringLiteral("No album"), false}, std::nullopt, fonts);
    // Without an artist the text ends at the title; the three spaces that set the artist apart are
    // left out as well.
    EXPECT_EQ(none.plainText(), "No album");
    EXPECT_EQ(none.titleFont, fonts.text(false));
    EXPECT_EQ(none.titleColour, ThemeColour::inkMuted);
}

TEST(TrackCells, rowHighlightsPaintPlayingOverSelectedOverHovered)
{
    using C = ThemeColour;
    struct Row {
        bool playing, selected, hovered, isTrack;
        std::vector<ThemeColour> fills;
    };
    // The fills are listed in painting order. Selection replaces the hover fill, and playing
    // replaces both. A row that is playing and selected gets the playing fill twice, which sets it
    // apart from one that is just playing.
    const Row rows[] = {
        {false, false, false, true, {}},
        {false, false, true, true, {C::rowHover}},
        {false, false, true, false, {}}, // header and filler rows never hover
        {false, true, true, true, {C::rowSelected}},
        {false, true, false, false, {C::rowSelected}},
        {true, false, true, true, {C::rowPlaying}},
        {true, true, false, true, {C::rowPlaying, C::rowPlaying}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(TrackCells::rowHighlights(row.playing, row.selected, row.hovered, row.isTrack), row.fills);
}

TEST(TrackCells, clickingTheCurrentRatingClearsIt)
{
    // The first argument is the current rating, the second the star clicked. A click on another
    // star replaces the rating, and an unrated track has nothing to match, so its first click sets
    // one.
    EXPECT_EQ(TrackCells::ratingAfterStarClick(3, 3), 0);
    EXPECT_EQ(TrackCells::ratingAfterStarClick(3, 4), 4);
    EXPECT_EQ(TrackCells::ratingAfterStarClick(std::nullopt, 1), 1);
}
