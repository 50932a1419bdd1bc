// The rename sheet as the user meets it: the chips, the pattern stored as it is typed, the
// button, Cancel and Rename, reading the tags of real files, and the whole way through the
// session to renamed files and back.
#include "app/bindings/RenameSheetWiring.h"
#include "app/look/PrimaryButton.h"
#include "app/look/SettingsButton.h"
#include "app/sheets/FlowTokens.h"
#include "app/sheets/RenameSheet.h"
#include "app/sheets/RenameTagReading.h"
#include "session/SettingsDefaults.h"
#include "tests/app/ControlTestSupport.h"
#include "tests/app/TrackTableTestSupport.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TagFixtures.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

EditableTags artistAndTitle(const QString &artist, const QString &title)
{
    EditableTags tags;
    tags.values = {{TagField::artist, artist}, {TagField::title, title}};
    return tags;
}

// Keeps what the sheet asks for, so a test can look at it afterwards. The callbacks hold a pointer
// to this object, so it has to outlive the sheet and stay where it is; the tests declare it first.
struct RenameCalls {
    std::vector<QString> stored;
    std::vector<std::tuple<std::vector<QUrl>, QString, QHash<QUrl, EditableTags>>> renames;
    std::vector<std::vector<QUrl>> reads;

    RenameSheet::Callbacks callbacks()
    {
        RenameSheet::Callbacks c;
        c.storePattern = [this](const QString &p) { stored.push_back(p); };
        c.rename = [this](const std::vector<QUrl> &ids, const QString &p, const QHash<QUrl, EditableTags> &t) {
            renames.emplace_back(ids, p, t);
        };
        // The request is noted and not answered, so the sheet goes on reading until the test
        // itself calls tagsRead.
        c.readTags = [this](const std::vector<QUrl> &urls, RenameSheet *, std::stop_token) { reads.push_back(urls); };
        return c;
    }
};

} // namespace

TEST(TokenChip, eachTokenItsChipInOrderWithItsTooltip)
{
    const std::vector<std::pair<QString, QString>> expected = {
        {"{artist}", "Add artist"}, {"{title}", "Add title"}, {"{album}", "Add album"},
        {"{albumartist}", "Add album artist"}, {"{year}", "Add year"}, {"{track}", "Add track"},
        {"{bpm}", "Add bpm"}, {"{key}", "Add key"}, {"{genre}", "Add genre"},
    };
    std::vector<QString> inserted;
    FlowTokens tokens([&](const QString &t) { inserted.push_back(t); });
    tokens.resize(520, tokens.layout()->heightForWidth(520));
    tokens.show();
    const QList<TokenChip *> chips = tokens.findChildren<TokenChip *>();
    ASSERT_EQ(chips.size(), 9);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(chips[int(i)]->text(), expected[i].first);
        EXPECT_EQ(chips[int(i)]->toolTip(), expected[i].second);
        EXPECT_EQ(chips[int(i)]->height(), TokenChip::chipHeight);
        // A chip that takes no focus leaves it in the pattern field, so typing can go on after a
        // click.
        EXPECT_EQ(chips[int(i)]->focusPolicy(), Qt::NoFocus);
    }
    QTest::mouseClick(tokens.chip("{albumartist}"), Qt::LeftButton);
    EXPECT_EQ(inserted, std::vector<QString>{"{albumartist}"});
}

TEST(RenameSheet, readsOnceShownThenPreviewsAsThePatternChanges)
{
    RenameCalls calls;
    // The job has three URLs, but gone.mp3 is not among the tracks set below, so it is neither
    // read nor given a row.
    const std::vector<QUrl> ids = {trackUrl("a.mp3"), trackUrl("gone.mp3"), trackUrl("b.mp3")};
    RenameSheet sheet(ids, "{artist}", calls.callbacks());
    sheet.setTracks({trackUrl("a.mp3"), trackUrl("b.mp3")});
    EXPECT_TRUE(calls.reads.empty()) << "nothing is read before the sheet shows";
    sheet.show();
    // show() itself sets off the reading, with no turn of the event loop in between. There is one
    // request for both files, not one per file.
    ASSERT_EQ(calls.reads.size(), 1u);
    EXPECT_EQ(calls.reads[0], (std::vector<QUrl>{trackUrl("a.mp3"), trackUrl("b.mp3")}));

    // While reading: rows with empty second lines, no summary, a disabled "Rename".
    EXPECT_TRUE(sheet.previewList()->preview().isReading);
    EXPECT_EQ(sheet.previewList()->preview().rows.size(), 2u);
    EXPECT_TRUE(sheet.summaryLabel()->text().isEmpty());
    EXPECT_EQ(sheet.renameButton()->text(), "Rename");
    EXPECT_FALSE(sheet.renameButton()->isEnabled());
    EXPECT_EQ(opacityOf(sheet.renameButton()), 0.5);

    // Plays the reader's answer. The keys have to be the same URLs as the rows, or the files would
    // count as unreadable.
    sheet.tagsRead({{trackUrl("a.mp3"), artistAndTitle("Ann", "One")}, {trackUrl("b.mp3"), artistAndTitle("Bo", "Two")}});
    EXPECT_FALSE(sheet.previewList()->preview().isReading);
    EXPECT_EQ(sheet.summaryLabel()->text(), "2 of 2 renamed");
    EXPECT_EQ(sheet.renameButton()->text(), "Rename 2 files");
    EXPECT_TRUE(sheet.renameButton()->isEnabled());
    EXPECT_EQ(opacityOf(sheet.renameButton()), 1.0);

    // Typing follows keystroke by keystroke and stores each edit.
    sheet.patternField()->setFocus();
    // Moves the cursor to the end and drops any selection; keys typed over a selection would
    // replace the pattern.
    sheet.patternField()->end(false);
    QTest::keyClicks(sheet.patternField(), " x");
    // Two keys make two entries. The whole list is compared, so it also shows that opening the
    // sheet stored nothing.
    EXPECT_EQ(calls.stored, (std::vector<QString>{"{artist} ", "{artist} x"}));
    EXPECT_EQ(sheet.previewList()->preview().rows[0].name, "Ann x.mp3");

    // A chip goes at the end, after the space, wherever the cursor is.
    sheet.patternField()->setCursorPosition(0);
    QTest::keyClick(sheet.patternField(), Qt::Key_Backspace); // nothing before the cursor
    QTest::mouseClick(sheet.tokens()->chip("{title}"), Qt::LeftButton);
    EXPECT_EQ(sheet.pattern(), "{artist} x{title}");
    EXPECT_EQ(calls.stored.back(), "{artist} x{title}");
    EXPECT_EQ(sheet.previewList()->preview().rows[1].name, "Bo xTwo.mp3");

    // A file that leaves the playlist leaves the preview.
    sheet.setTracks({trackUrl("b.mp3")});
    // The tags of a.mp3 were read, but the counts go by the tracks set now. With one file left the
    // button drops its number.
    EXPECT_EQ(sheet.summaryLabel()->text(), "1 of 1 renamed");
    EXPECT_EQ(sheet.renameButton()->text(), "Rename");

    // Nothing to rename: the button does nothing, Return included.
    QTest::mouseClick(sheet.tokens()->chip("{genre}"), Qt::LeftButton);
    EXPECT_EQ(sheet.summaryLabel()->text(), "0 of 1 renamed, 1 keep their names");
    EXPECT_FALSE(sheet.renameButton()->isEnabled());
    // Return goes to the field and not to the button, so it needs its own check that nothing is
    // handed over and the sheet stays open.
    QTest::keyClick(sheet.patternField(), Qt::Key_Return);
    EXPECT_TRUE(calls.renames.empty());
    EXPECT_TRUE(sheet.isVisible());
}

TEST(RenameSheet, renameHandsOverTheJobAndCloses)
{
    RenameCalls calls;
    const std::vector<QUrl> ids = {trackUrl("a.mp3"), trackUrl("gone.mp3")};
    RenameSheet sheet(ids, "{artist} - {title}", calls.callbacks());
    sheet.setTracks({trackUrl("a.mp3")});
    sheet.show();
    const QHash<QUrl, EditableTags> tags = {{trackUrl("a.mp3"), artistAndTitle("Ann", "One")}};
    sheet.tagsRead(tags);
    sheet.patternField()->setFocus();
    QTest::keyClick(sheet.patternField(), Qt::Key_Return);
    // Return in a line edit can reach a dialog's default button as well, so exactly one call is
    // expected.
    ASSERT_EQ(calls.renames.size(), 1u);
    EXPECT_EQ(std::get<0>(calls.renames[0]), ids) << "the job's URLs as they came";
    EXPECT_EQ(std::get<1>(calls.renames[0]), "{artist} - {title}");
    EXPECT_EQ(std::get<2>(calls.renames[0]), tags);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);

    // This sheet has its tags and could rename, so it is Cancel that keeps the rename from being
    // called, not a disabled button.
    RenameCalls cancelled;
    RenameSheet other(ids, "{artist}", cancelled.callbacks());
    other.setTracks({trackUrl("a.mp3")});
    other.show();
    other.tagsRead(tags);
    QTest::mouseClick(other.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(cancelled.renames.empty());
}

TEST(RenameTagReading, readsRealFilesInOrderLeavingOutWhatItCannotRead)
{
    TempFolder dir;
    const QString a = taggableFile(dir, AudioFormat::mp3, "a");
    const QString b = taggableFile(dir, AudioFormat::flac, "b");
    setPropertyValues(a, "ARTIST", {"Ann"});
    // The spaces around "One" are there to show that reading trims them.
    setPropertyValues(a, "TITLE", {"  One "});
    setPropertyValues(b, "TITLE", {"Two"});
    QFile junk(dir.path("junk.mp3"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio at all");
    junk.close();
    // The file that is no audio sits before a good one, so the check on the second title shows
    // that a failure does not end the reading.
    const std::vector<QUrl> urls = {QUrl::fromLocalFile(a), dir.url("junk.mp3"), QUrl::fromLocalFile(b), dir.url("missing.mp3")};

    const QHash<QUrl, EditableTags> tags = RenameTagReading::read(urls, {});
    // A file that can't be read gets no entry instead of an empty one. The preview tells the two
    // apart: no entry means unreadable, an empty one means missing tags.
    EXPECT_EQ(tags.size(), 2);
    EXPECT_EQ(tags.value(QUrl::fromLocalFile(a)).value(TagField::title), "One");
    EXPECT_EQ(tags.value(QUrl::fromLocalFile(b)).value(TagField::title), "Two");
    EXPECT_FALSE(tags.value(QUrl::fromLocalFile(a)).artwork) << "no covers";

    // The stop is asked for before the call, so the result lacks even the first file.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(RenameTagReading::read(urls, stop.get_token()).isEmpty()) << "a closed sheet reads no further";

    // Started in the background, the result comes back on the main thread, unless stopped.
    QObject receiver;
    std::optional<QHash<QUrl, EditableTags>> got;
    RenameTagReading::start(urls, &receiver, [&](QHash<QUrl, EditableTags> t) { got = std::move(t); }, {});
    // The wait runs the event loop, which the result needs to get back to this thread; a plain
    // sleep would hold it up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000));
    EXPECT_EQ(got->size(), 2);
}

namespace {

// Runs the sheet against a real session and real files in the rig's folder. The session pointer is
// null until start() sets it, so a test calls start() before anything else.
struct RenameSheetOverSession : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = nullptr;

    QString inboxPath(const QString &name) const { return rig.dir.path("Inbox/" + name); }
    QStringList inbox() const { return QDir(rig.dir.path("Inbox")).entryList(QDir::Files, QDir::Name); }

    // Tagged MP3 files in Inbox, loaded in the given order.
    void start(const std::vector<std::tuple<QString, QString, QString>> &files)
    {
        QDir().mkpath(rig.dir.path("Inbox"));
        // Analysis plans are dropped. This is set before rig.start() so that it holds from the
        // session's first moment.
        rig.deliverPlan = [](const AnalysisPlan &) {};
        session = &rig.start();
        std::vector<Track> tracks;
        for (const auto &[name, artist, title] : files) {
            const QString made = taggableFile(rig.dir, AudioFormat::mp3, "Inbox/" + name);
            setPropertyValues(made, "ARTIST", {artist});
            setPropertyValues(made, "TITLE", {title});
            tracks.push_back(fileTrack(made, int(tracks.size())));
        }
        loadTracks(*session, std::move(tracks));
    }
};

} // namespace

TEST_F(RenameSheetOverSession, renamesRealFilesAndUndoTakesThemBack)
{
    // The first two files share artist and title on purpose, so both want the name "Ann -
    // One.mp3".
    start({{"01", "Ann", "One"}, {"02", "Ann", "One"}, {"03", "Bo", "Two"}});
    rig.defaults->set(SettingKey::renamePattern, "{title}");
    std::vector<QUrl> ids;
    for (const QString name : {"01.mp3", "02.mp3", "03.mp3"})
        ids.push_back(QUrl::fromLocalFile(inboxPath(name)));

    QWidget window;
    window.show();
    RenameSheet *sheet = openRenameSheet(&window, *session, *rig.defaults, ids);
    // The sheet deletes itself once closed. This pointer turns null then, while the plain one
    // would dangle, so nothing may use sheet once the rename has closed it.
    QPointer<RenameSheet> alive(sheet);
    EXPECT_EQ(sheet->pattern(), "{title}") << "the stored pattern";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isLoaded(); }, 20000));
    sheet->patternField()->clear();
    QTest::mouseClick(sheet->tokens()->chip("{artist}"), Qt::LeftButton);
    // Chips add at the end but keys go to the cursor, so this works because the chip click leaves
    // the cursor after its token.
    QTest::keyClicks(sheet->patternField(), " - ");
    QTest::mouseClick(sheet->tokens()->chip("{title}"), Qt::LeftButton);
    EXPECT_EQ(rig.defaults->string(SettingKey::renamePattern), "{artist} - {title}");
    EXPECT_EQ(sheet->previewList()->preview().rows[1].name, "Ann - One.mp3") << "the clash is the rename's to settle";
    EXPECT_EQ(sheet->renameButton()->text(), "Rename 3 files");

    // A track that leaves the playlist leaves the sheet.
    QTest::mouseClick(sheet->renameButton(), Qt::LeftButton);
    // The sheet hands the job over and closes; the renaming itself is file work that goes on in
    // the session, so the folder is looked at after that ends.
    ASSERT_TRUE(waitForFileWork(*session));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000)) << "the sheet closed and went";
    // A space sorts before a dot, so the "(2)" file is listed first. Which of the two tracks got
    // the number is not checked.
    EXPECT_EQ(inbox(), QStringList({"Ann - One (2).mp3", "Ann - One.mp3", "Bo - Two.mp3"}));

    // One undo takes back all three names, the numbered one included.
    session->perform(Command::undo());
    ASSERT_TRUE(waitForFileWork(*session));
    EXPECT_EQ(inbox(), QStringList({"01.mp3", "02.mp3", "03.mp3"}));
}

TEST_F(RenameSheetOverSession, followsThePlaylistAndClosingLeavesTheFilesAlone)
{
    start({{"01", "Ann", "One"}, {"02", "Bo", "Two"}});
    const std::vector<QUrl> ids = {QUrl::fromLocalFile(inboxPath("01.mp3")), QUrl::fromLocalFile(inboxPath("02.mp3")),
                                   QUrl::fromLocalFile(inboxPath("elsewhere.mp3"))};
    QWidget window;
    window.show();
    RenameSheet *sheet = openRenameSheet(&window, *session, *rig.defaults, ids);
    EXPECT_EQ(sheet->pattern(), "{artist} - {title}") << "the registered default";
    EXPECT_EQ(sheet->previewList()->preview().rows.size(), 2u) << "a URL outside the playlist has no row";
    // The change comes to the sheet from the session, not from a setTracks call in the test, so it
    // is waited for.
    session->removeFromPlaylist({ids[0]});
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->previewList()->preview().rows.size() == 1u; }, 5000));
    // Escape while reading.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Lets the event loop run, so a rename set off by mistake would have time to show in the
    // folder.
    QTest::qWait(50);
    // 01.mp3 is still there: taking a track off the playlist leaves its file.
    EXPECT_EQ(inbox(), QStringList({"01.mp3", "02.mp3"}));
}

TEST_F(RenameSheetOverSession, thePatternARenameUsedIsWhatTheSheetOpensWithAfterARestart)
{
    start({{"01", "Ann", "One"}});
    const std::vector<QUrl> ids = {QUrl::fromLocalFile(inboxPath("01.mp3"))};
    QWidget window;
    window.show();
    RenameSheet *sheet = openRenameSheet(&window, *session, *rig.defaults, ids);
    QPointer<RenameSheet> alive(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isLoaded(); }, 20000));
    sheet->patternField()->clear();
    QTest::mouseClick(sheet->tokens()->chip("{title}"), Qt::LeftButton);
    QTest::keyClicks(sheet->patternField(), " (");
    QTest::mouseClick(sheet->tokens()->chip("{artist}"), Qt::LeftButton);
    QTest::keyClicks(sheet->patternField(), ")");
    const QString pattern = "{title} ({artist})";
    ASSERT_EQ(sheet->pattern(), pattern);
    QTest::mouseClick(sheet->renameButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForFileWork(*session));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000)) << "the sheet closed and went";
    EXPECT_EQ(inbox(), QStringList({"One (Ann).mp3"})) << "the rename used the pattern";
    // Asked of the settings and not of rig.defaults, so it shows that the pattern got further than
    // the running store.
    EXPECT_EQ(rig.settingsObject().value(SettingKey::renamePattern).toString(), pattern) << "in the settings file";

    // A new run (a new store reads the same settings file) with another file.
    start({{"02", "Bo", "Two"}});
    // session now points to what the second start() returned, so what this sheet shares with the
    // first run is the stored pattern.
    RenameSheet *again = openRenameSheet(&window, *session, *rig.defaults, {QUrl::fromLocalFile(inboxPath("02.mp3"))});
    EXPECT_EQ(again->pattern(), pattern);
    EXPECT_EQ(again->patternField()->text(), pattern);
    ASSERT_TRUE(QTest::qWaitFor([&] { return again->isLoaded(); }, 20000));
    ASSERT_EQ(again->previewList()->preview().rows.size(), 1u);
    EXPECT_EQ(again->previewList()->preview().rows[0].name, "Two (Bo).mp3") << "the preview uses it too";
    again->close();
}
