// The analyze sheet: what it plans to write for the modes, notations and confidences, what its
// rows and footer say, the order of reading, measuring and writing, stopping when it closes,
// and real files measured, written and put back through the session.
#include "app/bindings/AnalyzeSheetWiring.h"
#include "app/look/PrimaryButton.h"
#include "app/look/SettingsButton.h"
#include "app/look/ThemedLabel.h"
#include "app/settings/SettingsControls.h"
#include "app/sheets/AnalyzeSheet.h"
#include "app/sheets/AnalyzeSheetRules.h"
#include "core/commands/Command.h"
#include "core/tags/TagFile.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"
#include "tests/app/ControlTestSupport.h"
#include "tests/app/TrackTableTestSupport.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;
using Mode = MusicTagOptions::Mode;

namespace {

// Takes the key as text and parses it, so a case can say "8A". Passing nullopt with confidence 0
// describes a measurement that ran and found nothing, which the rules treat differently from a
// track whose facts are missing altogether.
MusicFacts measuredFacts(std::optional<double> bpm, double bpmConfidence, std::optional<QString> key, double keyConfidence)
{
    MusicFacts f;
    f.bpm = bpm;
    f.bpmConfidence = bpmConfidence;
    f.key = key ? CamelotKey::parse(*key) : std::nullopt;
    f.keyConfidence = keyConfidence;
    return f;
}

// The name serves as both URL and title, so trackUrl with the same name finds this track again in
// a set, a hash or a recorded call. Leaving out the facts gives a track that has not been measured
// yet.
Track measuredTrack(const QString &name, std::optional<MusicFacts> measured = std::nullopt)
{
    Track track;
    track.url = trackUrl(name);
    track.title = name;
    track.measured = std::move(measured);
    return track;
}

// A missing value leaves its field out of the map instead of storing an empty text, which gives
// the fill-empty cases a readable file with no tempo or key.
EditableTags musicTagsOf(std::optional<QString> bpm, std::optional<QString> key)
{
    EditableTags tags;
    if (bpm)
        tags.values[TagField::bpm] = *bpm;
    if (key)
        tags.values[TagField::key] = *key;
    return tags;
}

// The state of a sheet with one track, its file's tags read and its measuring over.
AnalyzeSheetRules::State oneTrack(const Track &track, const std::optional<EditableTags> &tags, MusicTagOptions options)
{
    AnalyzeSheetRules::State state;
    state.tracks = {track};
    // Without tags the URL gets no entry although isTagsLoaded is true below. That combination is
    // how a state says the file was tried and could not be read.
    if (tags)
        state.tags.insert(track.url, *tags);
    state.isTagsLoaded = true;
    state.isMeasuring = false;
    state.options = options;
    return state;
}

// The defaults are musical notation with low confidence skipped, so a case names only the options
// it depends on.
MusicTagOptions optionsOf(Mode mode, KeyNotation notation = KeyNotation::musical, bool skips = true)
{
    MusicTagOptions options;
    options.mode = mode;
    options.notation = notation;
    options.skipsLowConfidence = skips;
    return options;
}

// Runs the whole planning step and returns the text for the first planned track, which is enough
// for states with a single track. A plan without entries gives an empty text, so "" in the table
// below means that nothing would be written.
QString writes(const AnalyzeSheetRules::State &state)
{
    const auto planned = AnalyzeSheetRules::plannedChanges(state);
    return planned.empty() ? QString() : AnalyzeSheetRules::writesText(planned.front().second);
}

} // namespace

TEST(AnalyzeSheetRules, plansWhatTheModeNotationAndConfidenceAsk)
{
    // This track was measured without any result, yet it has a tempo from its file name. The plan
    // has to fall back on that tempo.
    Track fromName = measuredTrack("126 intro.mp3", measuredFacts(std::nullopt, 0, std::nullopt, 0));
    fromName.bpm = 126;
    fromName.bpmSource = MusicInfoSource::fileName;
    // Never measured at all: the only value to write is the key found in the comment, "Am", which
    // the Camelot case expects as "8A".
    Track fromComment = measuredTrack("b.mp3");
    fromComment.key = "Am";
    fromComment.keySource = MusicInfoSource::comment;
    struct Case {
        const char *what;
        Track track;
        EditableTags tags;
        MusicTagOptions options;
        QString writes;
    };
    // Tempos are compared as numbers: 128.02 against "128,0" differs by 0.02 and stays, 128.4
    // differs by 0.4 and is rewritten. Keys are compared by meaning: 8A is Am, so a tag "Am" stays
    // even when Camelot is chosen, while "Bm" is replaced. The confidence limits are inclusive,
    // 0.25 for the tempo and 0.6 for the key, and matter only when the skip option is on.
    const std::vector<Case> cases = {
        {"a comma reads as a point, under 0.05 apart", measuredTrack("a", measuredFacts(128.02, 0.9, std::nullopt, 0)),
         musicTagsOf("128,0", std::nullopt), optionsOf(Mode::replace), ""},
        {"0.4 apart is rewritten", measuredTrack("a", measuredFacts(128.4, 0.9, std::nullopt, 0)), musicTagsOf("128,0", std::nullopt),
         optionsOf(Mode::replace), "128.4"},
        {"the same key in another notation stays", measuredTrack("a", measuredFacts(std::nullopt, 0, "8A", 0.9)),
         musicTagsOf(std::nullopt, "Am"), optionsOf(Mode::replace, KeyNotation::camelot), ""},
        {"another key is rewritten", measuredTrack("a", measuredFacts(std::nullopt, 0, "8A", 0.9)), musicTagsOf(std::nullopt, "Bm"),
         optionsOf(Mode::replace, KeyNotation::camelot), "8A"},
        {"open key", measuredTrack("a", measuredFacts(std::nullopt, 0, "8A", 0.9)), musicTagsOf(std::nullopt, std::nullopt),
         optionsOf(Mode::fillEmpty, KeyNotation::openKey), "1m"},
        {"musical, both", measuredTrack("a", measuredFacts(124, 0.5, "8B", 0.9)), musicTagsOf(std::nullopt, std::nullopt),
         optionsOf(Mode::fillEmpty), "124 · C"},
        {"fill empty leaves what is there", measuredTrack("a", measuredFacts(124, 0.5, "8B", 0.9)), musicTagsOf("90", "Dm"),
         optionsOf(Mode::fillEmpty), ""},
        {"a failed measurement still writes the name's tempo", fromName, musicTagsOf(std::nullopt, std::nullopt),
         optionsOf(Mode::fillEmpty), "126"},
        {"the comment's key in the chosen notation", fromComment, musicTagsOf(std::nullopt, std::nullopt),
         optionsOf(Mode::fillEmpty, KeyNotation::camelot), "8A"},
        {"0.25 and 0.6 are sure", measuredTrack("a", measuredFacts(120, 0.25, "8A", 0.6)), musicTagsOf(std::nullopt, std::nullopt),
         optionsOf(Mode::fillEmpty, KeyNotation::camelot, true), "120 · 8A"},
        {"0.24 and 0.59 are left out when skipping", measuredTrack("a", measuredFacts(120, 0.24, "8A", 0.59)),
         musicTagsOf(std::nullopt, std::nullopt), optionsOf(Mode::fillEmpty, KeyNotation::camelot, true), ""},
        {"and used when not", measuredTrack("a", measuredFacts(120, 0.24, "8A", 0.59)), musicTagsOf(std::nullopt, std::nullopt),
         optionsOf(Mode::fillEmpty, KeyNotation::camelot, false), "120 · 8A"},
    };
    // Each case gets a state of its own, so the order of the rows does not matter, and the printed
    // description tells which row failed.
    for (const Case &c : cases)
        EXPECT_EQ(writes(oneTrack(c.track, c.tags, c.options)), c.writes) << c.what;

    // A file that could not be read gets nothing, whatever there is to write.
    const Track unreadable = measuredTrack("a", measuredFacts(120, 0.9, "8A", 0.9));
    // Replace mode and confident values would otherwise plan both fields here. The missing tags
    // entry alone keeps the track out of the plan.
    EXPECT_TRUE(AnalyzeSheetRules::plannedChanges(oneTrack(unreadable, std::nullopt, optionsOf(Mode::replace))).empty());
    // Any stored notation but the three names writes musical keys.
    EXPECT_EQ(AnalyzeSheetRules::notation("camelot"), KeyNotation::camelot);
    EXPECT_EQ(AnalyzeSheetRules::notation("openKey"), KeyNotation::openKey);
    // The stored name is matched with its exact case, so "Camelot" is as unknown as an empty text
    // and both fall back to musical keys.
    EXPECT_EQ(AnalyzeSheetRules::notation("Camelot"), KeyNotation::musical);
    EXPECT_EQ(AnalyzeSheetRules::notation(""), KeyNotation::musical);
}

// The number of planned tracks is passed in by hand, so the footer's wording is checked without
// building a plan. The same state is used first while measuring and then after it.
TEST(AnalyzeSheetRules, theFooterCountsFinishedAndPlannedTracks)
{
    AnalyzeSheetRules::State state;
    state.tracks = {measuredTrack("a", measuredFacts(120, 0.9, "8A", 0.9)), measuredTrack("b"), measuredTrack("c")};
    // A failed measurement counts as finished. With a measured, c failed and b still waiting, the
    // footer says 2 of 3, and a file that can't be read does not hold the count back.
    state.failedMeasures = {trackUrl("c")};
    EXPECT_EQ(AnalyzeSheetRules::statusText(state, 0), "Analyzing 2 of 3…");
    // Writing needs two things at once: the measuring is over and at least one track is planned.
    // Here the count is 2 but the measuring still runs; further down the measuring is over but the
    // count is 0.
    EXPECT_FALSE(AnalyzeSheetRules::canWrite(state, 2)) << "never while measuring";
    state.isMeasuring = false;
    EXPECT_EQ(AnalyzeSheetRules::statusText(state, 0), "Nothing to write");
    EXPECT_EQ(AnalyzeSheetRules::statusText(state, 2), "Writes to 2 of 3 tracks");
    EXPECT_TRUE(AnalyzeSheetRules::canWrite(state, 2));
    EXPECT_FALSE(AnalyzeSheetRules::canWrite(state, 0));
    // A default state already counts as measuring. A sheet that has just opened therefore says it
    // is analyzing, and does not claim that there is nothing to write.
    EXPECT_EQ(AnalyzeSheetRules::statusText(AnalyzeSheetRules::State{}, 0), "Analyzing 0 of 0…");

    // The number appears in the title from two tracks on. Zero and one share the plain "Write".
    const std::vector<std::pair<size_t, QString>> titles = {{0, "Write"}, {1, "Write"}, {2, "Write to 2 tracks"},
                                                            {12, "Write to 12 tracks"}};
    for (const auto &[count, title] : titles)
        EXPECT_EQ(AnalyzeSheetRules::writeTitle(count), title);
}

TEST(AnalyzeSheetRules, cellsShowTheTracksOwnValuesWhatWasMeasuredAndWhereValuesCameFrom)
{
    Track own = measuredTrack("a");
    own.bpm = 126;
    own.key = "Am";
    // A key that can be parsed is shown in Camelot form, so "Am" reads 8A. Text that is no key is
    // shown unchanged, and the separator goes away when the tempo is missing.
    EXPECT_EQ(AnalyzeSheetRules::nowText(own), "126 · 8A");
    own.key = "something";
    EXPECT_EQ(AnalyzeSheetRules::nowText(own), "126 · something");
    own.bpm.reset();
    EXPECT_EQ(AnalyzeSheetRules::nowText(own), "something");
    EXPECT_EQ(AnalyzeSheetRules::nowText(measuredTrack("b", measuredFacts(120, 1, "8A", 1))), "") << "never the measured values";

    // The two faint flags are compared only for rows of kind values; in the other rows they are
    // just placeholders to fill the struct.
    struct Case {
        std::optional<MusicFacts> measured;
        bool failed;
        AnalyzeSheetRules::MeasuredCell::Kind kind;
        QString bpm, key, text, tooltip;
        bool bpmFaint, keyFaint;
    };
    using K = AnalyzeSheetRules::MeasuredCell::Kind;
    // 127.46 is shown with one decimal as 127.5, and its confidence of 0.1 makes it faint. A key
    // at 0.59 is faint as well, just under the 0.6 limit. Facts with neither value give "Not
    // measured". With no facts at all, the failed set decides between "Can’t read" and an empty
    // pending cell.
    const std::vector<Case> cases = {
        {measuredFacts(128, 0.9, "8A", 0.9), false, K::values, "128", "8A", "", "Measured by Moravel", false, false},
        {measuredFacts(127.46, 0.1, "3B", 0.9), false, K::values, "127.5", "3B", "", "The faint value is low confidence", true, false},
        {measuredFacts(std::nullopt, 0, "3B", 0.59), false, K::values, "", "3B", "", "The faint value is low confidence", true, true},
        {measuredFacts(std::nullopt, 0, std::nullopt, 0), false, K::notMeasured, "", "", "Not measured",
         "Too long or too quiet to measure", true, true},
        {std::nullopt, true, K::cantRead, "", "", "Can’t read", "", false, false},
        {std::nullopt, false, K::pending, "", "", "", "", false, false},
    };
    for (const Case &c : cases) {
        const Track track = measuredTrack("t", c.measured);
        // Failure is known only from the set of URLs, not from the track, so the last two cases
        // differ in nothing but this argument.
        const AnalyzeSheetRules::MeasuredCell cell = AnalyzeSheetRules::measuredCell(track, c.failed ? QSet<QUrl>{track.url} : QSet<QUrl>{});
        SCOPED_TRACE(c.text.toStdString() + c.bpm.toStdString() + c.key.toStdString());
        EXPECT_EQ(cell.kind, c.kind);
        EXPECT_EQ(cell.bpm, c.bpm);
        EXPECT_EQ(cell.key, c.key);
        EXPECT_EQ(cell.text, c.text);
        EXPECT_EQ(cell.tooltip, c.tooltip);
        // Faintness and the separator concern a cell that shows values. The separator is expected
        // only when tempo and key are both there, so the row with a lone 3B has none.
        if (c.kind == K::values) {
            EXPECT_EQ(cell.isBPMFaint, c.bpmFaint);
            EXPECT_EQ(cell.isKeyFaint, c.keyFaint);
            EXPECT_EQ(cell.hasSeparator(), !c.bpm.isEmpty() && !c.key.isEmpty());
        }
    }

    Track sourced = measuredTrack("s");
    sourced.bpmSource = MusicInfoSource::fileName;
    sourced.keySource = MusicInfoSource::comment;
    AnalyzeSheetRules::State state;
    state.tracks = {sourced};
    // The help text depends on how far the reading has come: empty until the tags are loaded, then
    // a notice if the file has no entry, and the sources only once an entry exists, even an empty
    // one.
    EXPECT_EQ(AnalyzeSheetRules::sourceHelp(sourced, state), "") << "before the tags are read";
    state.isTagsLoaded = true;
    EXPECT_EQ(AnalyzeSheetRules::sourceHelp(sourced, state), "Moravel can’t tag this file");
    state.tags.insert(sourced.url, EditableTags{});
    EXPECT_EQ(AnalyzeSheetRules::sourceHelp(sourced, state), "BPM from the file name, Key from the comment");
    // Only the track passed as the argument changes here; the copy inside the state keeps its old
    // sources, so the text has to come from the argument. A value that came from the tag itself is
    // not mentioned, which leaves the key's source alone.
    sourced.bpmSource = MusicInfoSource::tag;
    sourced.keySource = MusicInfoSource::title;
    EXPECT_EQ(AnalyzeSheetRules::sourceHelp(sourced, state), "Key from the title");
    sourced.keySource.reset();
    EXPECT_EQ(AnalyzeSheetRules::sourceHelp(sourced, state), "");
}

namespace {

// Records what the sheet asks for and carries none of it out, so a test decides when reading and
// measuring end. The callbacks capture this object's address, so it has to be declared before the
// sheet and outlive it.
struct AnalyzeCalls {
    std::vector<QString> notations;
    std::vector<bool> skips;
    std::vector<std::vector<QUrl>> reads;
    std::vector<std::vector<QUrl>> measures;
    // Copies of the tokens share their stop state with the sheet's source, so a test can see a
    // stop requested later. An empty optional means that the step was never started.
    std::optional<std::stop_token> readStop, measureStop;
    // Kept so that a test can end the measuring itself. It is empty until the sheet calls measure,
    // and calling it before that would throw.
    std::function<void()> measureDone;
    std::vector<AnalyzeSheet::Planned> writes;

    AnalyzeSheet::Callbacks callbacks()
    {
        AnalyzeSheet::Callbacks c;
        c.storeNotation = [this](const QString &n) { notations.push_back(n); };
        c.storeSkipsLowConfidence = [this](bool on) { skips.push_back(on); };
        // Only notes the request. The answer comes when the test calls tagsRead on the sheet,
        // which leaves room to check what happens in between.
        c.readTags = [this](const std::vector<QUrl> &urls, AnalyzeSheet *, std::stop_token stop) {
            reads.push_back(urls);
            readStop = stop;
        };
        c.measure = [this](const std::vector<QUrl> &urls, std::stop_token stop, std::function<void()> done) {
            measures.push_back(urls);
            measureStop = stop;
            measureDone = std::move(done);
        };
        c.write = [this](const AnalyzeSheet::Planned &planned, const QHash<QUrl, EditableTags> &) {
            writes.push_back(planned);
        };
        return c;
    }
};

} // namespace

// Walks one sheet through its whole life with the test answering each request: show, read,
// measure, change options, write. Each stage checks that the next one has not started early.
TEST(AnalyzeSheet, readsThenMeasuresWhatIsNotMeasuredThenWritesWhatIsPlanned)
{
    AnalyzeCalls calls;
    QWidget window;
    window.show();
    // "gone" is part of the job but never arrives through setTracks, so it must be missing from
    // the reads and from the totals, which say 2 and not 3.
    const std::vector<QUrl> ids = {trackUrl("a"), trackUrl("b"), trackUrl("gone")};
    AnalyzeSheet sheet(ids, "camelot", true, calls.callbacks(), &window);
    Track measured = measuredTrack("a", measuredFacts(124, 0.9, "8A", 0.9));
    Track named = measuredTrack("b");
    named.bpm = 126;
    named.bpmSource = MusicInfoSource::fileName;
    sheet.setTracks({measured, named}, {});
    EXPECT_TRUE(calls.reads.empty()) << "nothing before the sheet shows";
    sheet.open();
    EXPECT_EQ(sheet.width(), AnalyzeSheet::sheetWidth) << "the options wrap rather than widen the sheet";
    ASSERT_EQ(calls.reads.size(), 1u);
    EXPECT_EQ(calls.reads[0], (std::vector<QUrl>{trackUrl("a"), trackUrl("b")}));
    EXPECT_TRUE(calls.measures.empty()) << "the tags first";
    EXPECT_EQ(sheet.statusLabel()->text(), "Analyzing 1 of 2…");

    // Answering the read is what starts the measuring. Empty tags mean both files are readable and
    // have no tempo or key, so fill-empty has room for both values.
    sheet.tagsRead({{trackUrl("a"), EditableTags{}}, {trackUrl("b"), EditableTags{}}});
    ASSERT_EQ(calls.measures.size(), 1u);
    EXPECT_EQ(calls.measures[0], std::vector<QUrl>{trackUrl("b")}) << "what was measured before is not measured again";
    // Fill-empty already plans both, but Write waits for the measuring.
    EXPECT_EQ(sheet.planned().size(), 2u);
    EXPECT_FALSE(sheet.writeButton()->isEnabled());
    // The button's disabled state is also visible as half opacity, which returns to full once
    // writing is possible.
    EXPECT_DOUBLE_EQ(opacityOf(sheet.writeButton()), 0.5);
    EXPECT_EQ(sheet.trackList()->rows()[1].nowHelp, "BPM from the file name");
    {
        // The tooltips of the row under the pointer: the Now cell's, the measured cell's, none
        // over the title.
        const AnalyzeTrackList &list = *sheet.trackList();
        using L = AnalyzeTrackList;
        // Middle of the second row: the top margin, one whole row with its spacing, then half a
        // row.
        const int rowMiddle = L::margin + (L::rowHeight() + L::rowSpacing) + L::rowHeight() / 2;
        // The value columns are laid out from the right edge: Writes, then Measured, then Now. Two
        // neighbouring middles are one column width plus one spacing apart.
        const int writesLeft = list.width() - L::margin - L::valueWidth;
        const int measuredMiddle = writesLeft - L::cellSpacing - L::valueWidth / 2;
        const int nowMiddle = measuredMiddle - L::cellSpacing - L::valueWidth;
        EXPECT_EQ(list.toolTipAt(QPoint(nowMiddle, rowMiddle)), "BPM from the file name");
        EXPECT_EQ(list.toolTipAt(QPoint(L::margin + 4, rowMiddle)), "");
        // Moves up one row to track a, because b has no measurement yet and its measured cell has
        // no tooltip to check.
        EXPECT_EQ(list.toolTipAt(QPoint(measuredMiddle, rowMiddle - L::rowHeight() - L::rowSpacing)), "Measured by Moravel");
    }

    // A result arrives, then the measuring ends.
    named.measured = measuredFacts(std::nullopt, 0, "5B", 0.9);
    sheet.setTracks({measured, named}, {});
    // All results are in, yet the sheet still says it is analyzing. Only the done callback ends
    // that state, not the arrival of the last result.
    EXPECT_EQ(sheet.statusLabel()->text(), "Analyzing 2 of 2…");
    calls.measureDone();
    EXPECT_EQ(sheet.statusLabel()->text(), "Writes to 2 of 2 tracks");
    EXPECT_EQ(sheet.writeButton()->text(), "Write to 2 tracks");
    EXPECT_TRUE(sheet.writeButton()->isEnabled());
    EXPECT_DOUBLE_EQ(opacityOf(sheet.writeButton()), 1.0);
    EXPECT_EQ(sheet.trackList()->rows()[0].writes, "124 · 8A");
    EXPECT_EQ(sheet.trackList()->rows()[1].writes, "126 · 5B");

    // The notation and the toggle are stored and take effect at once; the mode is not stored.
    QTest::mouseClick(sheet.notationPicker()->segments()[0], Qt::LeftButton); // Musical
    EXPECT_EQ(calls.notations, std::vector<QString>{"musical"});
    // The plan is worked out again from the facts already held: 8A becomes Am without another read
    // or measurement.
    EXPECT_EQ(sheet.trackList()->rows()[0].writes, "124 · Am");
    QTest::mouseClick(sheet.modePicker()->segments()[1], Qt::LeftButton); // Replace
    // 5B is Eb in musical notation. Replace takes only what was measured, so the 126 that
    // fill-empty planned for this row drops out.
    EXPECT_EQ(sheet.trackList()->rows()[1].writes, "Eb") << "the name's tempo is not a measurement";
    // The sheet was opened with skipping on, so one click stores false. The measured values of
    // both tracks are confident, so the plan stays the same.
    QTest::mouseClick(sheet.skipToggle(), Qt::LeftButton);
    EXPECT_EQ(calls.skips, std::vector<bool>{false});

    // Return acts like the Write button once it is enabled.
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_EQ(calls.writes.size(), 1u);
    ASSERT_EQ(calls.writes[0].size(), 2u);
    EXPECT_EQ(calls.writes[0][0].first, trackUrl("a"));
    // The plan holds the final text in the notation picked last, so whoever writes it has nothing
    // left to convert.
    EXPECT_EQ(calls.writes[0][0].second.fields.at(TagField::key), "Am");
    EXPECT_FALSE(sheet.isVisible());
}

// The first round closes the sheet while the tags are being read, the second after the reading has
// led on to measuring.
TEST(AnalyzeSheet, closingStopsReadingAndMeasuringAndWritesNothing)
{
    for (const bool afterReading : {false, true}) {
        AnalyzeCalls calls;
        QWidget window;
        window.show();
        AnalyzeSheet sheet({trackUrl("a")}, "musical", true, calls.callbacks(), &window);
        sheet.setTracks({measuredTrack("a")}, {});
        sheet.open();
        if (afterReading)
            sheet.tagsRead({{trackUrl("a"), EditableTags{}}});
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_FALSE(sheet.isVisible());
        ASSERT_TRUE(calls.readStop);
        // Closing requests the stop in both rounds, also in the second, where the reading has
        // already been answered.
        EXPECT_TRUE(calls.readStop->stop_requested());
        // In the first round measuring never began, so there is no token to look at.
        if (afterReading) {
            ASSERT_TRUE(calls.measureStop);
            EXPECT_TRUE(calls.measureStop->stop_requested());
        }
        EXPECT_TRUE(calls.writes.empty());
    }
}

TEST(AnalyzeSheet, anEmptyJobHasNothingToWrite)
{
    AnalyzeCalls calls;
    QWidget window;
    window.show();
    AnalyzeSheet sheet({trackUrl("gone")}, "openKey", false, calls.callbacks(), &window);
    sheet.setTracks({}, {});
    sheet.open();
    EXPECT_EQ(sheet.statusLabel()->text(), "Analyzing 0 of 0…");
    // An empty answer still leads on to measuring, with an empty list. Without that step
    // measureDone would not be set and the next line would throw.
    sheet.tagsRead({});
    calls.measureDone();
    EXPECT_EQ(sheet.statusLabel()->text(), "Nothing to write");
    EXPECT_EQ(sheet.writeButton()->text(), "Write");
    EXPECT_FALSE(sheet.writeButton()->isEnabled());
    // With Write disabled, Return neither writes nor closes the sheet.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(calls.writes.empty());
    EXPECT_TRUE(sheet.isVisible());
}

namespace {

// Runs the sheet against a real session and real MP3 files, so reading, measuring, writing and
// undo go through the same wiring as in the app.
struct AnalyzeSheetOverSession : ::testing::Test {
    SessionRig rig;
    // Borrowed from the rig and null until start is called, so a test calls start first.
    PlayerSession *session = nullptr;

    std::vector<QUrl> start(int count)
    {
        QDir().mkpath(rig.dir.path("Inbox"));
        // Analysis plans that reach this hook are dropped. It is set before the session starts so
        // that none slips past it.
        rig.deliverPlan = [](const AnalysisPlan &) {};
        session = &rig.start();
        std::vector<Track> tracks;
        for (int i = 0; i < count; ++i) {
            const QString made = taggableFile(rig.dir, AudioFormat::mp3, "Inbox/" + QString::number(i + 1));
            Track track = fileTrack(made, i);
            // What the list found in the file's name and comment.
            track.bpm = 120 + i;
            track.bpmSource = MusicInfoSource::fileName;
            // The keys repeat after three tracks. With count 3 they are Am, C and F#m, which
            // become 8A, 8B and 11A in Camelot.
            track.key = QStringList{"Am", "C", "F#m"}.at(i % 3);
            track.keySource = MusicInfoSource::comment;
            tracks.push_back(track);
        }
        // The URLs are collected before the tracks are moved into the session, since the vector
        // can't be relied on afterwards. They keep the order of the list, which the index checks
        // in the test need.
        std::vector<QUrl> urls;
        for (const Track &t : tracks)
            urls.push_back(t.url);
        loadTracks(*session, std::move(tracks));
        return urls;
    }
};

} // namespace

TEST_F(AnalyzeSheetOverSession, measuresWritesInTheChosenNotationAndUndoPutsTheTagsBack)
{
    const std::vector<QUrl> ids = start(3);
    // Stored before the sheet opens, so that its first plan is already in Camelot.
    rig.defaults->set(SettingKey::keyNotation, "camelot");
    QWidget window;
    window.show();
    AnalyzeSheet *sheet = openAnalyzeSheet(&window, *session, *rig.defaults, ids);
    // The sheet deletes itself after closing, which leaves the plain pointer dangling. This one
    // turns null and can still be asked.
    QPointer<AnalyzeSheet> alive(sheet);
    // A new state starts out as measuring, so this can't pass before the work has begun. It ends
    // once the tags are read and the measuring is over.
    ASSERT_TRUE(waitFor([&] { return !sheet->state().isMeasuring; }));
    for (const QUrl &url : ids) {
        SCOPED_TRACE(url.fileName().toStdString());
        // Either outcome will do: a result on the track, or its URL among the failures.
        EXPECT_TRUE(session->track(url)->measured || session->failedMeasures().contains(url)) << "each was measured";
    }
    EXPECT_EQ(sheet->statusLabel()->text(), "Writes to 3 of 3 tracks");
    EXPECT_EQ(sheet->trackList()->rows()[2].writes, "122 · 11A");

    QTest::mouseClick(sheet->writeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForFileWork(*session));
    EXPECT_TRUE(waitFor([&] { return alive.isNull(); })) << "the sheet closed and went";
    // The expected pairs follow from start: 120 plus the index, and the three keys in Camelot.
    const std::vector<std::pair<QString, QString>> written = {{"120", "8A"}, {"121", "8B"}, {"122", "11A"}};
    for (size_t i = 0; i < ids.size(); ++i) {
        // Reads the files themselves again, so the check does not depend on what the session
        // believes it wrote.
        const EditableTags tags = TagFile::read(ids[i], false);
        EXPECT_EQ(tags.value(TagField::bpm), written[i].first);
        EXPECT_EQ(tags.value(TagField::key), written[i].second);
    }

    // One undo has to cover all three files, as they were written as a single job. It also works
    // on the files, hence the second wait.
    session->perform(Command::undo());
    ASSERT_TRUE(waitForFileWork(*session));
    for (const QUrl &url : ids) {
        const EditableTags tags = TagFile::read(url, false);
        // The files had no tempo or key before the write, so putting them back means removing the
        // fields, not leaving them with empty text.
        EXPECT_EQ(tags.value(TagField::bpm), std::nullopt);
        EXPECT_EQ(tags.value(TagField::key), std::nullopt);
    }
}
