/*
 * FolderAccess records which folders and files the user has granted, keeps them as bookmarks in a
 * store and answers whether a path is covered. Most tests run it through Registry, which joins it
 * to a store in memory and to made-up bookmarks that count their calls, so paths need not exist.
 * Data runs from grant() through a bookmark to stored JSON, and in a new registry from that JSON
 * through openAll() back to opened items. Changes are stored and posted once per call, not once
 * per item, and spies and counters check that.
 */
#include "core/access/FolderAccess.h"
#include "core/base/FileStore.h"
#include "platform/SystemError.h"
#include "platform/Volumes.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

// Keeps the bytes in a map and counts reads and writes, so a test can prove that a call left the
// store alone. Removals are not counted.
struct MemoryStore : SecretStore {
    std::map<QString, QByteArray> data;
    // Mutable because read() is const in the interface and still has to count.
    mutable int reads = 0;
    int writes = 0;

    std::optional<QByteArray> read(const QString &name) const override
    {
        ++reads;
        auto it = data.find(name);
        return it == data.end() ? std::nullopt : std::optional(it->second);
    }
    void write(const QByteArray &bytes, const QString &name) override
    {
        ++writes;
        data[name] = bytes;
    }
    void remove(const QString &name) override { data.erase(name); }
};

// Bookmarks that are "bm:<path>#<n>"; they resolve to their path unless told otherwise.
struct FakeBookmarks : ScopedBookmarks {
    // Answers set by a test, looked up by the exact bookmark bytes before the default rule. An
    // empty answer means the bookmark cannot be resolved; the bool says whether it is stale.
    std::map<QByteArray, std::optional<std::pair<QUrl, bool>>> resolutions;
    // Paths whose bookmark fails with EACCES. They are compared as the URL gives them, so a folder
    // passed with a trailing slash must be listed with it.
    QSet<QString> unmarkable;
    QStringList started;
    QStringList stopped;
    int made = 0;

    QByteArray bookmark(const QUrl &url) override
    {
        if (unmarkable.contains(url.toLocalFile()))
            throw SystemError(EACCES, url.toLocalFile());
        // The running number makes each bookmark unique, so a renewed one can be told from the one
        // it replaces even though the path is the same.
        return "bm:" + url.toLocalFile().toUtf8() + '#' + QByteArray::number(++made);
    }
    std::optional<std::pair<QUrl, bool>> resolve(const QByteArray &bytes) override
    {
        if (auto it = resolutions.find(bytes); it != resolutions.end())
            return it->second;
        if (!bytes.startsWith("bm:"))
            return std::nullopt;
        // Cuts out what lies between the prefix and the last #: in "bm:/m/a#12" the # is at 7, so
        // 4 characters from position 3 give /m/a. Searching from the end keeps a # within the
        // path.
        return std::pair{QUrl::fromLocalFile(QString::fromUtf8(bytes.mid(3, bytes.lastIndexOf('#') - 3))), false};
    }
    bool startAccessing(const QUrl &url) override
    {
        // Appended on each call, so an item opened twice would show up twice.
        started << url.toLocalFile();
        return true;
    }
    void stopAccessing(const QUrl &url) override { stopped << url.toLocalFile(); }
};

// A registry together with its fakes. An arrow reaches the FolderAccess, a dot the store and
// bookmarks behind it, so registry->grant() acts and registry.store->writes observes.
struct Registry {
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<FakeBookmarks> bookmarks = std::make_shared<FakeBookmarks>();
    std::unique_ptr<FolderAccess> access;

    explicit Registry(bool enforced = true, std::optional<QByteArray> stored = std::nullopt)
    {
        // The stored bytes must be in place before the FolderAccess is created below.
        if (stored)
            store->data["folder-access"] = *stored;
        access = std::make_unique<FolderAccess>(enforced, store, bookmarks);
    }
    FolderAccess *operator->() const { return access.get(); }
    // The raw bytes under the registry's name in the store, or nothing if that name was not
    // written.
    std::optional<QByteArray> stored() const
    {
        auto it = store->data.find("folder-access");
        return it == store->data.end() ? std::nullopt : std::optional(it->second);
    }
};

// A trailing slash in the path matters: these paths need not exist on disk, and the slash is what
// makes a grant a folder grant.
QUrl file(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

std::vector<QString> paths(const std::vector<QUrl> &urls)
{
    std::vector<QString> out;
    for (const QUrl &url : urls)
        out.push_back(url.toLocalFile());
    return out;
}

// Counts signals from the moment it is made, so it must be created before the call under test.
QSignalSpy changeSpy(FolderAccess &registry)
{
    return QSignalSpy(&registry.notifier(), &FolderAccessNotifier::folderAccessDidChange);
}

// Unlike a fixed setting this takes the value, because an empty one has to be tried as well. The
// destructor removes the variable.
struct Env {
    explicit Env(const char *value) { qputenv("APP_SANDBOX_CONTAINER_ID", value); }
    ~Env() { qunsetenv("APP_SANDBOX_CONTAINER_ID"); }
};

} // namespace

TEST(FolderAccess, mergesFoldersTowardTheirCommonFolderButNotToHomeNorAcrossDrives)
{
    const QString H = "/home/me";
    // Folders join at their nearest common folder unless that would be home, the root or a place
    // above several drives. /home/me/Music/A and /home/me/Downloads/B meet only at home and so
    // stay apart, while CD1 and CD2 join at Music/A. Home is kept if it was itself asked for, and
    // then takes in what lies inside it. Repeats vanish and the result is sorted by path.
    const struct {
        std::vector<QString> input;
        std::vector<QString> expected;
    } cases[] = {
        {{H + "/Music/A", H + "/Music/B"}, {H + "/Music"}},
        {{H + "/Music/A", H + "/Downloads/B"}, {H + "/Downloads/B", H + "/Music/A"}},
        {{H + "/Music/A/CD1", H + "/Music/A/CD2", H + "/Downloads/B"}, {H + "/Downloads/B", H + "/Music/A"}},
        {{H, H + "/Music/A"}, {H}},
        {{"/Applications/A", "/Applications/B"}, {"/Applications"}},
        {{"/Applications/A", H + "/Music/A"}, {"/Applications/A", H + "/Music/A"}},
        {{"/Volumes/X/a", "/Volumes/X/b"}, {"/Volumes/X"}},
        {{"/Volumes/X/a", "/Volumes/Y/b"}, {"/Volumes/X/a", "/Volumes/Y/b"}},
        {{}, {}},
        // The same on this system's drive folders, and repeats.
        {{"/media/me/Ext/a", "/media/me/Ext/b/c", "/media/me/Ext/a"}, {"/media/me/Ext"}},
        {{"/media/me/Ext/a", "/mnt/Ext/a"}, {"/media/me/Ext/a", "/mnt/Ext/a"}},
        {{H + "/Music/A"}, {H + "/Music/A"}},
        {{"/srv/x", "/srv/x/y", H + "/Music/A"}, {H + "/Music/A", "/srv/x"}},
        {{H + "/Zoë", H + "/Zoe"}, {H + "/Zoe", H + "/Zoë"}},
    };
    // Fixed here so that the drive cases do not depend on the machine running the test.
    Volumes::setDriveFolders(QStringList{"/media/me", "/mnt", "/Volumes"});
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input.size()) + " folders starting "
                     + (c.input.empty() ? std::string() : c.input.front().toStdString()));
        EXPECT_EQ(FolderAccess::mergeFolders(c.input, H), c.expected);
    }
    Volumes::setDriveFolders(std::nullopt);

    EXPECT_EQ(FolderAccess::commonAncestor({}), "/");
    // Whole names are compared, not characters: /a/b and /a/bc share the letters "/a/b" but only
    // the folder /a.
    EXPECT_EQ(FolderAccess::commonAncestor({"/a/b/c", "/a/b/d", "/a/bc"}), "/a");
    EXPECT_EQ(FolderAccess::commonAncestor({"/a/b", "/c"}), "/");
    EXPECT_EQ(FolderAccess::commonAncestor({"/a//b/"}), "/a/b");
}

TEST(FolderAccess, isEnforcedOnlyInsideTheSandbox)
{
    // The test run itself may have this variable set, so the outside case starts by removing it.
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_FALSE(FolderAccess::isSandboxed());
    EXPECT_FALSE(FolderAccess().isEnforced());
    {
        Env sandbox("");
        EXPECT_TRUE(FolderAccess::isSandboxed()) << "an empty value counts too";
        EXPECT_TRUE(FolderAccess().isEnforced());
    }
    EXPECT_FALSE(FolderAccess::isSandboxed());
}

TEST(FolderAccess, outsideTheSandboxEverythingIsCoveredAndNothingStored)
{
    // A readable grant is stored, yet it must not show up in grantedPaths() below.
    Registry registry(false, QByteArray(R"([{"bookmark":"YQ==","path":"/a","isFolder":true}])"));
    auto spy = changeSpy(*registry.access);
    EXPECT_EQ(registry.store->reads, 0) << "the store is never read";
    EXPECT_TRUE(registry->hasAccess(file("/anything/at/all.mp3")));
    EXPECT_TRUE(registry->canChange(file("/anything/at/all.mp3")));
    EXPECT_TRUE(registry->foldersToAsk({file("/x/a.mp3")}).empty());
    EXPECT_TRUE(registry->foldersToAskForChanges({file("/x/a.mp3")}).empty());
    // Neither call may make a bookmark, store anything or post a change while access is not
    // enforced.
    registry->grant({file("/x")});
    registry->openAll();
    EXPECT_TRUE(registry->grantedPaths().empty());
    EXPECT_EQ(registry.store->writes, 0);
    EXPECT_EQ(registry.bookmarks->made, 0);
    EXPECT_EQ(spy.count(), 0);

    // The exception among the calls here: it empties the stored list and posts even though the
    // registry is not enforced.
    registry->forgetAll();
    EXPECT_EQ(registry.stored(), QByteArray("[]")) << "the reset writes even outside the sandbox";
    EXPECT_EQ(spy.count(), 1);
}

TEST(FolderAccess, folderGrantsCoverWhatIsInsideAndFileGrantsOnlyThemselves)
{
    Registry registry;
    registry->grant({file("/a/b/"), file("/m/track.mp3"), file(QString::fromUtf8("/Mus\u00e9e/"))});
    // Changing an item needs a grant on the folder that contains it. So /a/b can be read but not
    // changed, /a/b/c can be both, and a granted file can only be read. Paths are tidied before
    // the comparison: /a/b/../x is /a/x and falls outside, and going up past the root stays at the
    // root. Whole names must match, including upper and lower case.
    const struct {
        const char *path;
        bool access;
        bool change;
    } cases[] = {
        {"/a/b", true, false},        {"/a/b/", true, false},     {"/a/b/c/d", true, true},
        {"/a/b/c", true, true},       {"/a/bc", false, false},    {"/A/b/c", false, false},
        {"/a/b/../x", false, false},  {"/a/./b/c", true, true},   {"/m/track.mp3", true, false},
        {"/../a/b/c", true, true},    {"/a/b/../../../m/track.mp3", true, false},
        {"/m/other.mp3", false, false}, {"/m", false, false},
        {"/Muse\u0301e/a.mp3", true, true}, // the same name, the accent decomposed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(registry->hasAccess(file(QString::fromUtf8(c.path))), c.access);
        EXPECT_EQ(registry->canChange(file(QString::fromUtf8(c.path))), c.change);
    }
}

TEST(FolderAccess, grantingAddsOnlyWhatIsNotCoveredAndAFolderSwallowsItsGrants)
{
    Registry registry;
    auto spy = changeSpy(*registry.access);
    // Four URLs but three grants: the one that is not a local file is passed over. The whole batch
    // costs one write and one post.
    registry->grant({file("/m/Set/a.mp3"), file("/m/Other/"), file("/x/b.mp3"), QUrl("https://example.invalid/m/")});
    EXPECT_EQ(registry->grantedPaths(), (std::vector<QString>{"/m/Set/a.mp3", "/m/Other", "/x/b.mp3"}));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(registry.store->writes, 1);

    // The first lies inside the granted /m/Other, the second is granted itself.
    registry->grant({file("/m/Other/c.mp3"), file("/x/b.mp3")});
    EXPECT_EQ(registry->grantedPaths().size(), 3u);
    EXPECT_EQ(registry.bookmarks->made, 3) << "no bookmark for what is covered";
    EXPECT_EQ(registry.bookmarks->started.size(), 3);
    EXPECT_EQ(spy.count(), 1) << "nothing added, nothing posted";
    EXPECT_EQ(registry.store->writes, 1);

    registry->grant({file("/m/")});
    // Both grants under /m give way to the new folder grant, which goes to the end; /x/b.mp3 lies
    // elsewhere and keeps its place.
    EXPECT_EQ(registry->grantedPaths(), (std::vector<QString>{"/x/b.mp3", "/m"}));
    EXPECT_TRUE(registry.bookmarks->stopped.isEmpty()) << "access to the swallowed grants stays";
    EXPECT_EQ(spy.count(), 2);
    // The signal carries the registry that changed as its first argument.
    EXPECT_EQ(spy.at(1).at(0).value<FolderAccess *>(), registry.access.get());

    registry->grant({file("/")});
    EXPECT_EQ(registry->grantedPaths(), std::vector<QString>{"/"});

    Registry failing;
    // Listed with the slash, as the URL below passes it. The failed bookmark does not escape
    // grant() as an exception; the item is left out and nothing is stored.
    failing.bookmarks->unmarkable.insert("/y/");
    failing->grant({file("/y/")});
    EXPECT_TRUE(failing->grantedPaths().empty());
    EXPECT_EQ(failing.store->writes, 0);
}

TEST(FolderAccess, keepsAtMostAThousandGrantsDroppingOldFileGrantsFirst)
{
    // Makes a stored list with the file grant, if wanted, at the front and as many folder grants
    // as asked for after it.
    auto stored = [](int folders, bool withFile) {
        std::vector<FolderGrant> grants;
        if (withFile)
            grants.push_back({"f", "/files/old.mp3", false});
        for (int i = 0; grants.size() < size_t(folders + (withFile ? 1 : 0)); ++i)
            grants.push_back({"d", QString("/folders/%1").arg(i), true});
        return FolderAccess::encoded(grants);
    };
    Registry mixed(true, stored(999, true));
    // 999 folders and one file make 1,000, and the new grant one too many. The file grant goes,
    // which brings /folders/0 to the front.
    mixed->grant({file("/new/")});
    std::vector<QString> granted = mixed->grantedPaths();
    ASSERT_EQ(granted.size(), 1000u);
    EXPECT_EQ(granted.front(), "/folders/0");
    EXPECT_EQ(granted.back(), "/new");

    Registry folders(true, stored(1000, false));
    // With nothing but folder grants there is nothing to drop, so the list grows past the limit to
    // 1,001.
    folders->grant({file("/new/")});
    EXPECT_EQ(folders->grantedPaths().size(), 1001u) << "folder grants are never dropped";
}

TEST(FolderAccess, storesGrantsAsCompactJsonInTheirKeyOrder)
{
    Registry registry;
    registry->grant({file("/Music/Techno/"), file(QString::fromUtf8("/Music/\"Zoë\".mp3"))});
    // The fake numbers its bookmarks from 1 in the order of granting. Its text keeps the slash of
    // the URL, while the stored path has none.
    const QByteArray first = QByteArray("bm:/Music/Techno/#1").toBase64();
    const QByteArray second = QString::fromUtf8("bm:/Music/\"Zoë\".mp3#2").toUtf8().toBase64();
    EXPECT_EQ(registry.stored().value_or("").toStdString(),
              ("[{\"bookmark\":\"" + first + "\",\"path\":\"/Music/Techno\",\"isFolder\":true},{\"bookmark\":\""
                  + second + "\",\"path\":\"" + QString::fromUtf8("/Music/\\\"Zoë\\\".mp3").toUtf8()
                  + "\",\"isFolder\":false}]").toStdString());

    Registry reopened(true, registry.stored());
    // The stored paths count as granted right after construction, without a call to openAll().
    EXPECT_EQ(reopened->grantedPaths(), registry->grantedPaths());
    EXPECT_TRUE(reopened->hasAccess(file("/Music/Techno/a.mp3")));
}

TEST(FolderAccess, readsTheStoredListOrStartsWithNone)
{
    // As with the slots, one bad entry rejects the whole list: where the second of two entries
    // lacks isFolder, /a is lost too. Extra keys, another key order and an empty bookmark are
    // accepted.
    const struct {
        const char *text;
        std::vector<QString> granted;
    } cases[] = {
        {R"([{"bookmark":"YQ==","path":"/a","isFolder":true}])", {"/a"}},
        {R"([{"isFolder":false,"extra":1,"path":"/b.mp3","bookmark":"Yg=="},{"bookmark":"","path":"/c","isFolder":true}])",
         {"/b.mp3", "/c"}},
        {"[]", {}},
        {"", {}},
        {"not json", {}},
        {R"({"bookmark":"YQ==","path":"/a","isFolder":true})", {}},
        {R"([{"bookmark":"YQ==","path":"/a","isFolder":true},{"bookmark":"YQ==","path":"/b"}])", {}},
        {R"([{"bookmark":"YQ==","path":"/a","isFolder":"true"}])", {}},
        {R"([{"bookmark":"YQ==","path":7,"isFolder":true}])", {}},
        {R"([{"bookmark":"not base64!","path":"/a","isFolder":true}])", {}},
        {R"([{"bookmark":null,"path":"/a","isFolder":true}])", {}},
        {R"([null])", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Registry registry(true, QByteArray(c.text));
        EXPECT_EQ(registry->grantedPaths(), c.granted);
        EXPECT_EQ(registry.stored(), QByteArray(c.text)) << "reading never rewrites";
    }
    // No stored value at all, as opposed to the stored but empty text above.
    Registry none;
    EXPECT_TRUE(none->grantedPaths().empty());
}

TEST(FolderAccess, undecodableGrantsAreReplacedOnlyByTheNextChange)
{
    // The entry lacks isFolder, so the list counts as undecodable and /a is not granted.
    const QByteArray broken = R"([{"bookmark":"YQ==","path":"/a"}])";
    Registry registry(true, broken);
    registry->openAll();
    // Had /a been taken in as a folder, this file would be covered already and nothing would be
    // written.
    registry->grant({file("/a/b.mp3")});
    EXPECT_NE(registry.stored(), broken);
    EXPECT_EQ(registry->grantedPaths(), std::vector<QString>{"/a/b.mp3"});
}

TEST(FolderAccess, openingFollowsMovedItemsAndRenewsStaleBookmarksOnce)
{
    Registry registry;
    registry->grant({file("/m/Old/"), file("/m/stale.mp3"), file("/m/kept.mp3"), file("/m/gone/")});
    registry.bookmarks->started.clear();
    // The bookmark bytes are read back from the store to serve as keys for the answers below.
    const std::vector<FolderGrant> before = *FolderAccess::decoded(*registry.stored());
    // Four outcomes in a row: moved elsewhere, stale but renewable, stale and not renewable
    // because of the entry in unmarkable, and not resolvable at all.
    registry.bookmarks->resolutions[before[0].bookmark] = std::pair{file("/m/New"), false};
    registry.bookmarks->resolutions[before[1].bookmark] = std::pair{file("/m/stale.mp3"), true};
    registry.bookmarks->resolutions[before[2].bookmark] = std::pair{file("/m/kept.mp3"), true};
    registry.bookmarks->resolutions[before[3].bookmark] = std::nullopt;
    registry.bookmarks->unmarkable.insert("/m/kept.mp3");

    // A fresh process: nothing opened yet.
    Registry fresh(true, registry.stored());
    fresh.bookmarks->resolutions = registry.bookmarks->resolutions;
    fresh.bookmarks->unmarkable = registry.bookmarks->unmarkable;
    // The next bookmark is then number 11, which cannot be mistaken for one of the first four.
    fresh.bookmarks->made = 10;
    auto spy = changeSpy(*fresh.access);
    fresh->openAll();
    EXPECT_EQ(fresh->grantedPaths(), (std::vector<QString>{"/m/New", "/m/stale.mp3", "/m/kept.mp3", "/m/gone"}));
    // The grant that could not be resolved is not opened, though it stays in the list.
    EXPECT_EQ(fresh.bookmarks->started, (QStringList{"/m/New", "/m/stale.mp3", "/m/kept.mp3"}));
    const std::vector<FolderGrant> after = *FolderAccess::decoded(*fresh.stored());
    EXPECT_EQ(after[1].bookmark, "bm:/m/stale.mp3#11") << "renewed";
    EXPECT_EQ(after[2].bookmark, before[2].bookmark) << "could not be renewed: the old one stays";
    EXPECT_EQ(after[3], before[3]) << "unresolvable grants stay as they are";
    // A move and a renewal in the same call make one post and one write.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(fresh.store->writes, 1);

    // Again: only the grant that still cannot be renewed asks; nothing starts or changes.
    fresh.bookmarks->resolutions[after[1].bookmark] = std::pair{file("/m/stale.mp3"), false};
    fresh->openAll();
    EXPECT_EQ(fresh.bookmarks->started.size(), 3);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(fresh.store->writes, 1);
}

TEST(FolderAccess, twoGrantsOfOneItemAreOpenedOnce)
{
    // The stored paths differ, but the second bookmark leads to /m/a as well. What counts is the
    // item after resolving, not the stored path.
    const QByteArray stored = FolderAccess::encoded({{"bm:/m/a#1", "/m/a", true}, {"bm:/m/a#2", "/m/b", true}});
    Registry registry(true, stored);
    registry.bookmarks->resolutions["bm:/m/a#2"] = std::pair{file("/m/a"), false};
    registry->openAll();
    EXPECT_EQ(registry.bookmarks->started, QStringList{"/m/a"});
}

TEST(FolderAccess, aGrantedFolderRenamedOnDiskIsFollowedAndAFolderReplacedByAFileIsNot)
{
    TempFolder dir;
    dir.makeFolder("Music/Techno");
    dir.makeFolder("Music/House");
    auto store = std::make_shared<MemoryStore>();
    {
        // Real bookmarks this time, on real folders. The block ends this registry, so the next one
        // has to work from the store.
        FolderAccess access(true, store, std::make_shared<SecurityScopedBookmarks>());
        access.grant({dir.url("Music/Techno"), dir.url("Music/House")});
        EXPECT_EQ(access.grantedPaths(), (std::vector<QString>{dir.path("Music/Techno"), dir.path("Music/House")}));
    }
    ASSERT_TRUE(QDir().rename(dir.path("Music/Techno"), dir.path("Music/Techno 2024")));
    ASSERT_TRUE(QDir(dir.path("Music/House")).removeRecursively());
    dir.write("Music/House", "now a file");

    FolderAccess access(true, store, std::make_shared<SecurityScopedBookmarks>());
    auto spy = changeSpy(access);
    access.openAll();
    // Techno is followed to its new name. House keeps its entry although a file now stands there,
    // so the rename accounts for the single post.
    EXPECT_EQ(access.grantedPaths(), (std::vector<QString>{dir.path("Music/Techno 2024"), dir.path("Music/House")}));
    EXPECT_EQ(spy.count(), 1);
    // The new path must reach the store too, or the next start would begin from the old name.
    EXPECT_TRUE(store->data["folder-access"].contains(dir.path("Music/Techno 2024").toUtf8()));
    EXPECT_TRUE(access.hasAccess(dir.url("Music/Techno 2024/a.mp3")));
}

TEST(FolderAccess, asksForTheFoldersOfUncoveredItems)
{
    Registry registry;
    registry->grant({file("/srv/granted/"), file("/srv/own.mp3")});
    // For reading, b.mp3 and c.mp3 are uncovered; their folders /srv/Set and /srv/Set/CD2 join to
    // /srv/Set. For changes own.mp3 needs its folder /srv as well, which takes in /srv/Set. /opt
    // would meet these only at the root and stays separate.
    const std::vector<QUrl> tracks{file("/srv/granted/a.mp3"), file("/srv/Set/b.mp3"), file("/srv/Set/CD2/c.mp3"),
                                   file("/srv/own.mp3"), file("/opt/x.mp3")};
    EXPECT_EQ(paths(registry->foldersToAsk(tracks)), (std::vector<QString>{"/opt", "/srv/Set"}));
    EXPECT_EQ(paths(registry->foldersToAskForChanges(tracks)), (std::vector<QString>{"/opt", "/srv"}))
        << "a file grant never allows changes beside the file";
    // Without own.mp3 among the items there is no reason to ask for /srv.
    EXPECT_EQ(paths(registry->foldersToAskForChanges({file("/srv/granted/a.mp3"), file("/srv/Set/b.mp3")})),
              std::vector<QString>{"/srv/Set"});
}

TEST(FolderAccess, theProgramsRegistryKeepsItsGrantsInTheApplicationFolder)
{
    Env sandbox("moravel-test");
    TempFolder dir;
    const QString techno = dir.makeFolder("Techno");
    {
        FolderAccess access;
        ASSERT_TRUE(access.isEnforced());
        EXPECT_FALSE(access.hasAccess(QUrl::fromLocalFile(techno + "/a.mp3")));
        // No trailing slash here: the folder exists on disk, and it is stored as a folder grant,
        // as the check of the file below shows.
        access.grant({QUrl::fromLocalFile(techno)});
    }
    const QString stored = applicationSupportFolder().toLocalFile() + "folder-access.json";
    QFile f(stored);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Only the end of the file is compared, because the bytes of a real bookmark are not known in
    // advance.
    EXPECT_TRUE(f.readAll().endsWith("\"path\":\"" + techno.toUtf8() + "\",\"isFolder\":true}]"));
    FolderAccess reopened;
    EXPECT_TRUE(reopened.hasAccess(QUrl::fromLocalFile(techno + "/a.mp3")));
}

TEST(FolderAccess, eachRegistryPostsOnItsOwnNotifier)
{
    Registry one;
    Registry other;
    auto oneSpy = changeSpy(*one.access);
    auto otherSpy = changeSpy(*other.access);
    one->grant({file("/m/")});
    EXPECT_EQ(oneSpy.count(), 1);
    EXPECT_EQ(otherSpy.count(), 0);
    // The two registries also have separate stores, so the grant of one is not seen by the other.
    EXPECT_TRUE(other->grantedPaths().empty());
}

TEST(FolderAccess, aFolderGrantNeverOpensAFile)
{
    TempFolder dir;
    const QString file = dir.write("Music/House", "a file where the folder was");
    // A folder grant, by its last value. Its bookmark is set below to lead to a file, and as
    // stale, which would otherwise call for a renewal.
    Registry registry(true, FolderAccess::encoded({{"bm:old", dir.path("Music/Old House"), true}}));
    registry.bookmarks->resolutions["bm:old"] = std::pair{QUrl::fromLocalFile(file), true};
    auto spy = changeSpy(*registry.access);
    registry->openAll();
    // The old path stays in the list: nothing is followed, opened, renewed or posted.
    EXPECT_EQ(registry->grantedPaths(), std::vector<QString>{dir.path("Music/Old House")});
    EXPECT_TRUE(registry.bookmarks->started.isEmpty());
    EXPECT_EQ(spy.count(), 0);
}

// Grants that cannot be decoded start the registry empty and are kept beside the file that the
// next change writes, so that nothing the user had is lost.
TEST(FolderAccess, undecodableStoredGrantsAreKeptBesideTheNextSave)
{
    TempFolder dir;
    // JSON cut off in the middle, written under the name the file store uses for the registry's
    // grants.
    const QString stored = dir.write("folder-access.json", "[{\"bookmark\":");
    FolderAccess registry(true, std::make_shared<FileStore>(dir.url()), std::make_shared<FakeBookmarks>());
    EXPECT_TRUE(registry.grantedPaths().empty());
    // The first change since the failed reading, and so the moment the broken file has to be set
    // aside before it is replaced.
    registry.grant({file("/m/")});
    EXPECT_EQ(registry.grantedPaths(), std::vector<QString>({"/m"}));
    QFile kept(stored + ".unreadable");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "[{\"bookmark\":");
    // The file under the usual name is readable again and holds the new list.
    EXPECT_TRUE(FolderAccess::decoded(*FileStore::readWhole(stored)));
}
