/*
 * Starts a PlayerSession against settings, stores and devices arranged beforehand, and checks what
 * it reads, which defaults it falls back to, what it writes and what it tells the user. Apart from
 * the last test, which calls static functions, the cases make a SessionRig, set up its files,
 * places or hooks, and then call rig.start(), so whatever the start should see must be in place
 * before that call. Settings are compared as raw text where a start must leave them alone, and as
 * a parsed object where something is written. A second rig.start() on the same rig stands for the
 * next run of the program.
 */
#include "core/access/FolderAccess.h"
#include "core/analysis/WaveformCache.h"
#include "core/base/FileStore.h"
#include "core/tracks/HeardTracks.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"
#include "tests/session/SessionRig.h"
#include "tests/support/FileTree.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::SessionRig;

namespace {

// Stores the values and the structured data as the program would have, and gives the file's
// text.
QByteArray seed(const SessionRig &rig, const QJsonObject &values, const std::vector<std::pair<QString, QByteArray>> &data = {})
{
    {
        UserDefaults stored(rig.settingsPath); // written out when it goes
        for (auto it = values.begin(); it != values.end(); ++it)
            stored.set(it.key(), it.value());
        // Structured entries such as the slot list go in as JSON bytes through setData, apart from
        // the plain values above, so that the session finds them in the form it reads them in.
        for (const auto &[key, json] : data)
            stored.setData(key, json);
    }
    // Read after the block has closed, because the values reach the file when the UserDefaults
    // object goes. Tests hold this text against the file after a start to show that not a byte has
    // changed.
    return rig.settingsText();
}

} // namespace

TEST(PlayerSessionStart, aFirstStartGivesTheDefaultsAndWritesOnlyTheLayoutVersion)
{
    SessionRig rig;
    // These are the standard places instead of the rig's own, so files from an earlier run may
    // still be there. Both are removed first; otherwise the exists checks below could pass without
    // this start having made anything.
    rig.places = SessionPlaces::standard();
    QFile::remove(rig.places.heardStore.toLocalFile());
    QFile::remove(rig.places.waveformCache.toLocalFile());
    PlayerSession &s = rig.start();

    EXPECT_TRUE(s.isGrouping());
    EXPECT_FALSE(s.isShuffling());
    EXPECT_EQ(s.repeatMode(), RepeatMode::off);
    EXPECT_EQ(s.volume(), 0.8f);
    EXPECT_FLOAT_EQ(s.player().volume(), 0.8f);
    EXPECT_FALSE(s.isMuted());
    EXPECT_TRUE(s.showsDestinations());
    EXPECT_TRUE(s.isKeyGuideShown());
    EXPECT_TRUE(s.measuresMusic());
    EXPECT_TRUE(s.waveforms().measuresMusic());
    EXPECT_FALSE(s.sortsInsideAlbums());
    EXPECT_FALSE(s.startedSessionOnly());
    EXPECT_TRUE(s.player().fades());
    EXPECT_EQ(s.sort(), (TrackSort{TrackSortKey::folderOrder, SortDirection::ascending}));
    EXPECT_EQ(s.keyBindings(), KeyBindings::defaults());
    EXPECT_EQ(s.commands().bindings, KeyBindings::defaults().commandMap().bindings);
    EXPECT_EQ(s.destinations(), Destinations());
    // Nine slots, and an empty optional in each: with no destination set there is nothing to
    // resolve, which is different from a slot resolved as missing.
    EXPECT_EQ(s.slotStates(), std::vector<std::optional<DestinationSlot::Resolution>>(9));
    EXPECT_TRUE(s.recentOpened().empty());
    EXPECT_FALSE(s.outputDevice());
    EXPECT_TRUE(s.tracks().empty() && s.order().empty() && s.groups().empty());
    EXPECT_TRUE(s.toasts().toasts().empty());
    EXPECT_EQ(rig.nowPlayingUpdates, 0) << "the start-up runs no property effect";

    // The whole object is compared, so a default written out for any other setting would fail
    // here. Defaults that stay out of the file can't be mistaken later for a choice of the user's.
    EXPECT_EQ(rig.settingsObject(), QJsonObject({{"keyBindingsVersion", 3}}));

    // The heard store in the application folder, the cache in the caches folder.
    EXPECT_TRUE(rig.places.heardStore.toLocalFile().endsWith("/Moravel/heard.sqlite"));
    EXPECT_TRUE(rig.places.waveformCache.toLocalFile().endsWith("/Moravel/waveforms.sqlite"));
    EXPECT_TRUE(QFile::exists(rig.places.heardStore.toLocalFile()));
    EXPECT_TRUE(QFile::exists(rig.places.waveformCache.toLocalFile()));
    ASSERT_NE(s.heardStore(), nullptr);
    ASSERT_NE(s.waveformCache(), nullptr);
    // Stored through the session and looked up through a second cache opened on the same path, so
    // a session that had quietly fallen back to memory would fail.
    s.waveformCache()->store(Waveform(1), "ab", QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(WaveformCache(rig.places.waveformCache).contains("ab")) << "the session's cache is the one on disk";
}

TEST(PlayerSessionStart, storedValuesAreReadAndNothingIsWrittenBack)
{
    SessionRig rig;
    // The first slot is null and the second is set, which puts the destination at index 1. Its
    // folder doesn't exist and its bookmark is empty, so resolving it gives missing.
    const QByteArray slotList = R"({"slots":[null,{"bookmark":"","path":"/nowhere/Sorted","label":"Sorted","hasCustomLabel":true,"mode":"copy"}]})";
    // The values differ from the defaults wherever the checks below look, so a setting that was
    // ignored would show. The layout version is already 3, which leaves the start nothing to
    // upgrade and so no reason to write.
    const QByteArray stored = seed(rig,
                                   {
                                       {"keyBindingsVersion", 3},
                                       {"groupByAlbum", false},
                                       {"shuffle", true},
                                       {"repeatMode", "one"},
                                       {"volume", 0.25},
                                       {"showsDestinations", false},
                                       {"hasSeenKeyGuide", true},
                                       {"sortInsideAlbums", true},
                                       {"measureMusic", false},
                                       {"fades", false},
                                   },
                                   {{"recentOpened", R"([{"path":"/music/Promos","trackCount":12}])"},
                                    {"destinations", slotList}});
    PlayerSession &s = rig.start();

    EXPECT_FALSE(s.isGrouping());
    EXPECT_TRUE(s.isShuffling());
    EXPECT_TRUE(s.shuffledIDs().empty()) << "no shuffle order is built at start";
    EXPECT_EQ(s.repeatMode(), RepeatMode::one);
    EXPECT_EQ(s.volume(), 0.25f);
    EXPECT_FLOAT_EQ(s.player().volume(), 0.25f);
    EXPECT_FALSE(s.showsDestinations());
    EXPECT_FALSE(s.isKeyGuideShown());
    EXPECT_TRUE(s.sortsInsideAlbums());
    EXPECT_FALSE(s.measuresMusic());
    EXPECT_FALSE(s.waveforms().measuresMusic());
    EXPECT_FALSE(s.player().fades());
    EXPECT_EQ(s.recentOpened(), (std::vector<RecentFolder>{{"/music/Promos", 12}}));
    // Asserted, not expected, because the next line dereferences the slot.
    ASSERT_TRUE(s.destinations().slot(1));
    EXPECT_EQ(s.destinations().slot(1)->mode, TransferMode::copy);
    EXPECT_EQ(s.slotStates()[1], DestinationSlot::Resolution::missing()) << "the slots are resolved once";
    EXPECT_EQ(rig.settingsText(), stored) << "the file is left exactly as it was";
}

// Values of the wrong type, or texts that name nothing, start with the defaults; nothing is
// written back, so the file stays as it is until the user changes a setting.
TEST(PlayerSessionStart, wrongStoredTypesFallBackToTheDefaultsAndAreNotWrittenBack)
{
    SessionRig rig;
    // The wrong values are picked so that a loose conversion would show: a groupByAlbum of 0 taken
    // as a boolean would turn grouping off, while the default is on. The version is the text "3",
    // not the number, and even that is left as it stands, although a start without any version
    // writes one.
    const QByteArray stored = seed(rig,
                                   {
                                       {"volume", "loud"},
                                       {"repeatMode", "sometimes"},
                                       {"shuffle", "yes"},
                                       {"groupByAlbum", 0},
                                       {"showsDestinations", "no"},
                                       {"cacheLimitMB", "big"},
                                       {"keyBindingsVersion", "3"},
                                       {"keyBindings", 42},
                                       {"destinations", "nine"},
                                       {"outputDevice", 7},
                                   },
                                   {{"recentOpened", R"([{"path":"/music/Promos"}])"}});
    // Set if the session looks for a device at all. The stored outputDevice is a number and can't
    // be an identifier, so the lookup must not be reached.
    bool askedForADevice = false;
    rig.findOutputDevice = [&](const QString &) {
        askedForADevice = true;
        return std::optional<OutputDevice>();
    };
    PlayerSession &s = rig.start();

    EXPECT_EQ(s.volume(), 0.8f);
    EXPECT_EQ(s.repeatMode(), RepeatMode::off);
    EXPECT_FALSE(s.isShuffling());
    EXPECT_TRUE(s.isGrouping());
    EXPECT_TRUE(s.showsDestinations());
    EXPECT_EQ(s.keyBindings(), KeyBindings::defaults());
    EXPECT_EQ(s.destinations(), Destinations());
    EXPECT_TRUE(s.recentOpened().empty()) << "one entry without a track count spoils the list";
    EXPECT_FALSE(askedForADevice);
    EXPECT_EQ(rig.settingsText(), stored);
}

TEST(PlayerSessionStart, aSettingsFileThatIsNotJsonStaysUntilTheUserChangesASetting)
{
    // The text breaks off inside the value, so no part of it can be used, not even the shuffle key
    // that seems readable. The start leaves the file alone, without adding the layout version.
    SessionRig rig;
    rig.writeSettings("{\"shuffle\": tru");
    PlayerSession &s = rig.start();
    EXPECT_FALSE(s.isShuffling());
    EXPECT_TRUE(s.isGrouping());
    EXPECT_EQ(s.volume(), 0.8f);
    EXPECT_EQ(s.keyBindings(), KeyBindings::defaults());
    EXPECT_EQ(rig.settingsText(), "{\"shuffle\": tru");

    // The first change is what replaces the file. The new one holds the repeat mode alone, since
    // nothing could be carried over, and the old text moves to the .unreadable name beside it.
    s.setRepeatMode(RepeatMode::all);
    EXPECT_EQ(rig.settingsObject(), QJsonObject({{"repeatMode", "all"}}));
    QFile kept(rig.settingsPath + ".unreadable");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "what the user had is kept beside";
    EXPECT_EQ(kept.readAll(), "{\"shuffle\": tru");
}

TEST(PlayerSessionStart, bindingsOfAnOlderLayoutAreUpgradedAndWrittenBeforeTheirVersion)
{
    SessionRig rig;
    // Layout 1: the Trash on Ctrl+Backspace; the upgrade moves it to Ctrl+Alt+Backspace and gives Ctrl+Backspace to remove.
    const QByteArray old = R"({"keys":{"trash":[{"key":"delete","modifiers":4}]}})";
    seed(rig, {{"keyBindingsVersion", 1}}, {{"keyBindings", old}});
    PlayerSession &s = rig.start();

    // The expected bindings come from the same decode and upgrade steps the start should take. The
    // check that they differ from the plain decoded ones proves that the upgrade changed
    // something, so the comparison before it means more than that the file was read.
    KeyBindings expected = KeyBindings::decode(old);
    expected.upgrade(1);
    EXPECT_EQ(s.keyBindings(), expected);
    EXPECT_NE(s.keyBindings(), KeyBindings::decode(old));
    EXPECT_EQ(s.commands().bindings, expected.commandMap().bindings);
    // The version and the bindings have to agree on disk. Old bindings stored beside version 3
    // would pass for current ones, and the next start would not upgrade them.
    EXPECT_EQ(rig.settingsObject().value("keyBindingsVersion"), 3);
    EXPECT_EQ(KeyBindings::readStored(*rig.defaults), expected) << "written back upgraded";

    const QByteArray afterFirst = rig.settingsText();
    // The checks after this go through rig.session, since s was bound to the session of the first
    // start.
    rig.start();
    EXPECT_EQ(rig.session->keyBindings(), expected) << "the next start migrates nothing";
    EXPECT_EQ(rig.settingsText(), afterFirst);
}

TEST(PlayerSessionStart, aSessionOnlyCacheLivesInMemory)
{
    SessionRig rig;
    seed(rig, {{"sessionOnlyCache", true}});
    PlayerSession &s = rig.start();
    // The session remembers how it started, apart from the setting itself. The cache must still
    // exist as an object, and the missing file shows that it isn't on disk.
    EXPECT_TRUE(s.startedSessionOnly());
    ASSERT_NE(s.waveformCache(), nullptr);
    EXPECT_FALSE(QFile::exists(rig.places.waveformCache.toLocalFile()));
}

TEST(PlayerSessionStart, storesThatCannotOpenLeaveTheRunWithoutThemOrInMemory)
{
    SessionRig rig;
    // A file where the folders of both stores should be.
    rig.dir.write("blocked");
    rig.places.heardStore = rig.dir.url("blocked/heard.sqlite");
    rig.places.waveformCache = rig.dir.url("blocked/waveforms.sqlite");
    PlayerSession &s = rig.start();
    // The two stores fail differently: without its file the heard store is absent and the key set
    // is empty, while the cache is replaced by one in memory. Code that uses heardStore() must
    // therefore expect null.
    EXPECT_EQ(s.heardStore(), nullptr);
    EXPECT_TRUE(s.heardKeys().empty());
    ASSERT_NE(s.waveformCache(), nullptr) << "the cache falls back to memory";
    // A round trip shows that the fallback can be used, not merely that the pointer is set.
    s.waveformCache()->store(Waveform(1), "ab", QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(s.waveformCache()->contains("ab"));
}

// Each of the program's own files that is there but cannot be read is told of once, as a
// warning naming where the old file is kept; the run goes on without it, and the next start,
// with the file kept aside, tells nothing.
TEST(PlayerSessionStart, ownFilesThatCannotBeReadAreToldOfOnceNamingWhereTheyAreKept)
{
    struct Case {
        const char *what;
        QString file;        // under the rig's folder
        QByteArray contents; // what lies there
        QString title;
        QString keptAs;
        bool enforcesAccess = false; // grants are read only where they are enforced, as in a sandbox
    };
    // SQLite knows a database by the text at the start of its header. This opens with other words
    // and, at 4022 bytes, is well past the 100-byte header, so it is taken for a file that isn't a
    // database, not for an empty one.
    const QByteArray junk = QByteArray("not what it should be ") + QByteArray(4000, '\x7f');
    // Damage takes more than one form here. The settings and the playlist are JSON that breaks
    // off, but the grants are valid JSON of the wrong shape: "{}" parses and still counts as
    // unreadable.
    const Case cases[] = {
        {"settings", "config/settings.json", "{\"volume\": 0.5,", "Couldn’t read your settings, so Moravel started with the defaults",
         "settings.json.unreadable"},
        {"saved playlist", "data/playlist.json", "[\"/a.mp3\"", "Couldn’t read the saved playlist", "playlist.json.unreadable"},
        {"heard tracks", "data/heard.sqlite", junk, "Couldn’t read which tracks you’ve heard, so every track counts as new",
         "heard.sqlite.unreadable"},
        {"folder grants", "grants/folder-access.json", "{}", "Couldn’t read which folders Moravel may open, so it will ask again",
         "folder-access.json.unreadable", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case keeps one damaged file from adding its toast to the next case,
        // where exactly one is expected.
        SessionRig rig;
        rig.dir.write(c.file, c.contents);
        // A registry that reads its grants as it is made.
        FolderAccess access(c.enforcesAccess, std::make_shared<FileStore>(rig.dir.url("grants")),
                            std::make_shared<SecurityScopedBookmarks>());
        // Handed over before the start, so that the session uses this registry, which has already
        // met the damaged grants.
        rig.otherFolderAccess = &access;
        PlayerSession &s = rig.start();
        EXPECT_TRUE(s.toasts().toasts().empty()) << "nothing before the window is there";
        s.tellOfDamagedFiles(); // as the window does once it has appeared
        // The toast need not be there when the call returns, so this polls for up to 10 seconds.
        // The short wait after it gives a second toast time to appear before they are counted.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.toasts().toasts().empty(); }, 10000));
        QTest::qWait(50); // nothing more comes
        ASSERT_EQ(s.toasts().toasts().size(), 1u);
        const Toast &told = s.toasts().toasts().front();
        EXPECT_EQ(told.title, c.title);
        EXPECT_EQ(told.detail, "The old file is kept as " + c.keptAs);
        EXPECT_TRUE(told.isWarning);

        // Whatever replaces the file first keeps the old one under that name.
        const QUrl track = QUrl::fromLocalFile(rig.dir.write("Music/a.wav"));
        // The same steps serve all the cases: a grant for the grants file, a volume for the
        // settings and an opened track for the playlist.
        access.grant({rig.dir.url("Music")});
        s.setVolume(0.3f);
        s.open({track}, OpenMode::replace);
        ASSERT_TRUE(rig.settle());
        s.shutDown();
        // The session goes before the defaults it works with, and the defaults write out what they
        // hold as they go. After both, the folder is as a finished run leaves it.
        rig.session.reset();
        rig.defaults.reset();
        // section drops the last part of the path, so a file at config/settings.json is looked for
        // as config/settings.json.unreadable. The full contents are compared, since a shortened
        // copy would lose what the user had.
        EXPECT_EQ(test::contents(rig.dir.path(c.file).section('/', 0, -2) + '/' + c.keptAs), c.contents);

        // A new registry reads the grants from disk again, as the next run would; the first one
        // would still carry its own findings.
        FolderAccess again(c.enforcesAccess, std::make_shared<FileStore>(rig.dir.url("grants")),
                           std::make_shared<SecurityScopedBookmarks>());
        rig.otherFolderAccess = &again;
        PlayerSession &next = rig.start();
        next.tellOfDamagedFiles();
        // That nothing comes can't be polled for, so a fixed time is allowed to pass first.
        QTest::qWait(100);
        EXPECT_TRUE(next.toasts().toasts().empty()) << "said once";
    }
}

// A name taken already: the old file is kept under the next free one, and the toast says which.
TEST(PlayerSessionStart, aDamagedFileIsKeptUnderTheNextFreeName)
{
    SessionRig rig;
    rig.dir.write("config/settings.json.unreadable", "kept last time");
    // An empty array is valid JSON but not an object with keys, so it is treated as unreadable
    // just like broken text.
    rig.writeSettings("[]");
    PlayerSession &s = rig.start();
    s.tellOfDamagedFiles();
    ASSERT_EQ(s.toasts().toasts().size(), 1u);
    // The number goes before the last suffix: settings.json.unreadable is taken, so the next name
    // is settings.json (2).unreadable.
    EXPECT_EQ(s.toasts().toasts().front().detail, "The old file is kept as settings.json (2).unreadable");
}

// A heard-tracks store that cannot be opened at all leaves the run without one, and says so.
TEST(PlayerSessionStart, aHeardStoreThatCannotOpenIsToldOf)
{
    SessionRig rig;
    rig.dir.write("blocked");
    // Only the heard store is blocked and the cache keeps the rig's place, so the single toast
    // must be about the heard tracks. Its title differs from the one for a damaged store.
    rig.places.heardStore = rig.dir.url("blocked/heard.sqlite");
    PlayerSession &s = rig.start();
    EXPECT_EQ(s.heardStore(), nullptr);
    s.tellOfDamagedFiles();
    ASSERT_EQ(s.toasts().toasts().size(), 1u);
    EXPECT_EQ(s.toasts().toasts().front().title, "Couldn’t open the list of heard tracks");
}

TEST(PlayerSessionStart, heardMarksOfTheStoreAreReadAtStart)
{
    SessionRig rig;
    // The temporary store is closed at the end of this statement, before the session opens the
    // same file.
    HeardTracks(rig.places.heardStore).mark({"a.mp3|1000"}, QDateTime::currentDateTimeUtc());
    PlayerSession &s = rig.start();
    EXPECT_EQ(s.heardKeys(), QSet<QString>{"a.mp3|1000"});
    EXPECT_TRUE(s.heardIDs().empty()) << "the playlist is still empty";
}

TEST(PlayerSessionStart, theRememberedOutputDeviceIsChosenWhenItIsConnected)
{
    SessionRig rig;
    seed(rig, {{"keyBindingsVersion", 3}, {"outputDevice", "USB DAC"}});
    const OutputDevice dac{7, "USB DAC", "USB DAC"};
    // The device is looked up by the stored identifier, and an empty optional means that it isn't
    // connected. The hook is read at a start, so replacing it below changes what the second start
    // finds.
    rig.findOutputDevice = [&](const QString &uid) { return uid == dac.uid ? std::optional(dac) : std::nullopt; };
    EXPECT_EQ(rig.start().outputDevice(), dac);

    rig.findOutputDevice = [](const QString &) { return std::optional<OutputDevice>(); };
    EXPECT_FALSE(rig.start().outputDevice()) << "unplugged: the system default";
    EXPECT_EQ(rig.settingsObject().value("outputDevice"), "USB DAC") << "kept for the next run";
}

TEST(PlayerSessionStart, theCacheIsPrunedInTheBackground)
{
    SessionRig rig;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    {
        // The block closes this cache before the session opens the file. The two ages lie a day on
        // either side of the 180-day limit, so a limit off by more than a day would drop or keep
        // the wrong entry.
        WaveformCache cache(rig.places.waveformCache);
        cache.store(Waveform(1), "old", now.addDays(-181));
        cache.store(Waveform(1), "recent", now.addDays(-179));
    }
    PlayerSession &s = rig.start();
    EXPECT_TRUE(s.waveformCache()->contains("old")) << "pruning does not hold up the start";
    // The rig holds background work until this call, which is why the old entry can be checked
    // reliably both before and after pruning.
    rig.runDetached();
    EXPECT_FALSE(s.waveformCache()->contains("old")) << "played more than 180 days ago";
    EXPECT_TRUE(s.waveformCache()->contains("recent"));
}

TEST(PlayerSessionStart, thePrunerCountsMegabytesOfAMillionBytesAndDaysOfADay)
{
    using T = PlayerSession::CacheTrim;
    // Traced: 2048 × 1,000,000 is 2,048,000,000 bytes and 180 × 86,400 is 15,552,000 seconds. Zero
    // is a real limit and stays zero, while negative values give the defaults of 2048 and 180. The
    // largest megabyte count stops at the 64-bit maximum instead of overflowing, and 36,500 days
    // come to 3,153,600,000 seconds, more than a signed 32-bit number holds.
    const struct {
        qint64 megabytes;
        qint64 days;
        T trim;
    } cases[] = {
        {2048, 180, {2'048'000'000, 15'552'000}},
        {1, 1, {1'000'000, 86'400}},
        {0, 0, {0, 0}},
        {-5, -1, {2'048'000'000, 15'552'000}},
        {std::numeric_limits<qint64>::max(), 36500, {std::numeric_limits<std::int64_t>::max(), 3'153'600'000}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlayerSession::cacheTrim(c.megabytes, c.days), c.trim) << c.megabytes << " MB, " << c.days << " days";

    // A budget of 0 keeps nothing; the session passes its cache, or none.
    auto cache = std::make_shared<WaveformCache>();
    cache->store(Waveform(1), "ab", QDateTime::currentDateTimeUtc());
    // The entry is new and tiny, so it fits both limits and stays; with the same age limit and a
    // budget of 0 it goes, which shows that size alone can remove it.
    PlayerSession::cachePruner(cache, 2048, 180);
    EXPECT_TRUE(cache->contains("ab"));
    PlayerSession::cachePruner(cache, 0, 180);
    EXPECT_FALSE(cache->contains("ab"));
    // Nothing is left to compare here: the test passes if the call with no cache simply returns.
    PlayerSession::cachePruner(nullptr, 0, 0);
}
