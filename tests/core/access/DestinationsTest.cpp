/*
 * Destinations holds the folders a user sorts into, nine slots in a new list, and these tests
 * cover its editing, its JSON form in the user defaults and the resolution of a slot to a real
 * folder. Editing and decoding need no access registry; resolve() takes one, and it may rewrite
 * the slot's path, label and bookmark when the folder has moved. Temporary folders stand in for
 * the user's folders and for connected drives. The drive list and the sandbox variable belong to
 * the whole process, so small guard objects set them and undo that at the end of a test.
 */
#include "core/access/Destinations.h"
#include "core/access/FolderAccess.h"
#include "platform/SystemError.h"
#include "platform/UserDefaults.h"
#include "platform/Volumes.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>

using namespace moravel;
using moravel::test::TempFolder;
using Resolution = DestinationSlot::Resolution;

namespace {

// The folder need not exist: a registry that does not enforce access leaves its store alone when
// it is created, asked or granted to.
std::shared_ptr<SecretStore> noStore()
{
    return std::make_shared<FileStore>(QUrl::fromLocalFile("/nonexistent/moravel-store"));
}

// One registry shared by the resolution tests that are not about access. It covers every path and
// holds no grants, so sharing it carries nothing from one test to the next.
FolderAccess &unenforced()
{
    static FolderAccess access(false, noStore(), std::make_shared<SecurityScopedBookmarks>());
    return access;
}

// Builds a slot without touching the disk. The bookmark is a placeholder that was not made from
// the path, so such a slot suits comparisons and edits, not resolve().
DestinationSlot slotWith(const QString &path, TransferMode mode = TransferMode::move)
{
    return DestinationSlot{QByteArray("bm"), path, DestinationSlot::defaultLabel(QUrl::fromLocalFile(path)), false,
                           mode};
}

// Stands a temporary folder in for /media/$USER for as long as it lives.
struct DriveFolder {
    // The override holds for the whole process. Two of these must not overlap, since the first to
    // end drops the override for both.
    explicit DriveFolder(const QString &path) { Volumes::setDriveFolders(QStringList{path}); }
    ~DriveFolder() { Volumes::setDriveFolders(std::nullopt); }
};

// Must stand before a FolderAccess is default-constructed, because that is when the registry takes
// on whether it enforces. The destructor removes the variable instead of restoring an earlier
// value.
struct Sandbox {
    Sandbox() { qputenv("APP_SANDBOX_CONTAINER_ID", "moravel-test"); }
    ~Sandbox() { qunsetenv("APP_SANDBOX_CONTAINER_ID"); }
};

} // namespace

TEST(TransferMode, hasTwoCasesStoredByName)
{
    EXPECT_EQ(allTransferModes, (std::array{TransferMode::move, TransferMode::copy}));
    EXPECT_EQ(opposite(TransferMode::move), TransferMode::copy);
    EXPECT_EQ(opposite(TransferMode::copy), TransferMode::move);
    EXPECT_EQ(rawValue(TransferMode::move), "move");
    EXPECT_EQ(rawValue(TransferMode::copy), "copy");
    EXPECT_EQ(transferMode(u"copy"), TransferMode::copy);
    // Stored names match exactly: no change of case, no trimming, and an empty or unknown name
    // gives no mode at all.
    for (const char16_t *other : {u"Move", u"COPY", u"", u" move", u"keepBoth"})
        EXPECT_EQ(transferMode(other), std::nullopt);
}

TEST(DestinationSlot, defaultLabelsShowTheLastTwoOrThreeFolders)
{
    // Two folders are shown, or three when either of the last two is named by a whole number,
    // since a bare "12" or "7" says little. A number here may carry a sign and must fit in 64
    // signed bits: 9223372036854775807 brings in a third folder, one more does not. A sign alone,
    // a leading space or a trailing letter makes it an ordinary name. Where the path has no third
    // folder, as in /7/Deep, two remain.
    const struct {
        const char *path;
        const char *label;
    } cases[] = {
        {"/Users/me/Music/Techno", "Music / Techno"},
        {"/Volumes/DJ/Sets/12", "DJ / Sets / 12"},
        {"/Volumes/DJ/7/Deep", "DJ / 7 / Deep"},
        {"/Volumes/DJ/Sets/-", "Sets / -"},
        {"/Music", "Music"},
        {"/", "/"},
        {"/a/Sets/03", "a / Sets / 03"},
        {"/a/Sets/-1", "a / Sets / -1"},
        {"/a/Sets/+7", "a / Sets / +7"},
        {"/a/Sets/+", "Sets / +"},
        {"/a/Sets/12a", "Sets / 12a"},
        {"/a/Sets/ 12", "Sets /  12"},
        {"/a/Sets/9223372036854775807", "a / Sets / 9223372036854775807"},
        {"/a/Sets/-9223372036854775808", "a / Sets / -9223372036854775808"},
        {"/a/Sets/9223372036854775808", "Sets / 9223372036854775808"},
        {"/a/Sets/12345678901234567890", "Sets / 12345678901234567890"},
        {"/7/Deep", "7 / Deep"},
        {"/home/me/./Music//Techno/../House/", "Music / House"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DestinationSlot::defaultLabel(QUrl::fromLocalFile(c.path)), c.label);
    }
}

TEST(Destinations, encodesEmptySlotsAsNullAndSlotsWithTheirFiveKeys)
{
    EXPECT_EQ(Destinations().encoded(), R"({"slots":[null,null,null,null,null,null,null,null,null]})");
    Destinations d;
    // The length of 5 is given because the bytes start with a zero, which would otherwise end the
    // string at once. In Base64, 00 FF 20 becomes AP8g and 62 6D becomes Ym0=.
    d.setSlot(DestinationSlot{QByteArray("\x00\xff bm", 5), QString::fromUtf8("/m/Zoë \"Live\""), "Live", true,
                              TransferMode::copy},
              1);
    // The comparison is byte for byte, so key order counts. Quotes in the path are escaped, while
    // ë stays as plain UTF-8.
    const QByteArray expected = QString::fromUtf8(R"({"slots":[null,{"bookmark":"AP8gYm0=","path":"/m/Zoë \"Live\"",)"
                                                  R"("label":"Live","hasCustomLabel":true,"mode":"copy"},)"
                                                  R"(null,null,null,null,null,null,null]})")
                                    .toUtf8();
    EXPECT_EQ(d.encoded().toStdString(), expected.toStdString());
    EXPECT_EQ(Destinations::decoded(expected), d);
}

TEST(Destinations, roundTripsThroughTheUserDefaultsByteForByte)
{
    TempFolder dir;
    Destinations d;
    d.setFolder(QUrl::fromLocalFile(dir.makeFolder("Sorted/Techno")), 0);
    // Has to follow setFolder, because setting the mode of an empty slot does nothing. Slots 0 and
    // 8 are the two ends of the list.
    d.setMode(TransferMode::copy, 0);
    d.setFolder(QUrl::fromLocalFile(dir.makeFolder("Sorted/House")), 8);
    {
        UserDefaults defaults(dir.path("settings.json"));
        EXPECT_EQ(Destinations::read(defaults), Destinations()) << "nothing stored: nine empty slots";
        ASSERT_TRUE(d.write(defaults));
    }
    // The first UserDefaults is gone by now, so this one can know the value from the settings file
    // alone.
    UserDefaults reopened(dir.path("settings.json"));
    EXPECT_EQ(reopened.dataValue("destinations"), d.encoded());
    EXPECT_EQ(Destinations::read(reopened), d);
}

TEST(Destinations, readsStoredListsAsTheyAreOrNotAtAll)
{
    const QByteArray slot = R"({"bookmark":"YQ==","path":"/m/a","label":"m / a","hasCustomLabel":false,"mode":"move"})";
    // Decoding is all or nothing: one slot with a missing key, a wrong type, an unknown mode or
    // bad Base64 makes the whole list unreadable. Extra keys and another key order are accepted,
    // and so is an empty bookmark. The length is taken as stored, not padded to nine.
    const struct {
        QByteArray text;
        std::optional<size_t> length; // none: unreadable
    } cases[] = {
        {R"({"slots":[null,null,null,null,null]})", 5},
        {R"({"slots":[]})", 0},
        {R"({"slots":[)" + slot + R"(],"version":3})", 1},
        {R"({"slots":[{"mode":"copy","hasCustomLabel":true,"label":"x","path":"/x","bookmark":"","extra":[]}]})", 1},
        {R"({"slots":[null,{"bookmark":"YQ==","path":"/m/a","label":"m / a","mode":"move"}]})", std::nullopt},
        {R"({"slots":[{"bookmark":"YQ==","path":"/m/a","label":"m / a","hasCustomLabel":false,"mode":"Move"}]})",
         std::nullopt},
        {R"({"slots":[{"bookmark":"YQ==","path":"/m/a","label":"m / a","hasCustomLabel":false,"mode":"both"}]})",
         std::nullopt},
        {R"({"slots":[{"bookmark":"YQ==","path":"/m/a","label":"m / a","hasCustomLabel":"no","mode":"move"}]})",
         std::nullopt},
        {R"({"slots":[{"bookmark":"#!","path":"/m/a","label":"m / a","hasCustomLabel":false,"mode":"move"}]})",
         std::nullopt},
        {R"({"slots":[)" + slot + R"(,7]})", std::nullopt},
        {R"({"slots":null})", std::nullopt},
        {R"({"Slots":[]})", std::nullopt},
        {R"([null,null])", std::nullopt},
        {"", std::nullopt},
        {"{", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto d = Destinations::decoded(c.text);
        // Stops here on a mismatch, so that below both the list and the expected length exist.
        ASSERT_EQ(d.has_value(), c.length.has_value());
        if (d) {
            EXPECT_EQ(d->slotList.size(), *c.length);
        }
    }
}

TEST(Destinations, unreadableStoredSlotsFallBackAndStayStoredUntilAChange)
{
    TempFolder dir;
    UserDefaults defaults(dir.path("settings.json"));
    // The slot lacks hasCustomLabel, which is enough to make the list unreadable.
    const QByteArray broken = R"({"slots":[{"bookmark":"YQ==","path":"/m/a","label":"a","mode":"move"}]})";
    defaults.setData("destinations", broken);
    EXPECT_EQ(Destinations::read(defaults), Destinations());
    EXPECT_EQ(defaults.dataValue("destinations"), broken);
    // Flushing must not replace the broken value with the empty slots that read() handed out.
    ASSERT_TRUE(defaults.flush());
    UserDefaults reopened(dir.path("settings.json"));
    EXPECT_EQ(reopened.dataValue("destinations"), broken);
}

TEST(Destinations, aShortStoredListKeepsItsLength)
{
    // Five slots have the indexes 0 to 4. Index 7 would fit a new list but is out of range here,
    // and setting it neither throws nor lengthens the list.
    auto d = *Destinations::decoded(R"({"slots":[null,null,null,null,null]})");
    TempFolder dir;
    const QUrl folder = QUrl::fromLocalFile(dir.makeFolder("Sorted"));
    EXPECT_EQ(d.slot(7), std::nullopt);
    EXPECT_NO_THROW(d.setFolder(folder, 7));
    EXPECT_EQ(d.slotList.size(), 5u);
    EXPECT_EQ(d.encoded(), R"({"slots":[null,null,null,null,null]})");
    // The last index of the short list still takes a folder as usual.
    d.setFolder(folder, 4);
    EXPECT_TRUE(d.slot(4));
}

TEST(Destinations, editsOnlyTheSlotsTheyApplyTo)
{
    TempFolder dir;
    const QUrl techno = QUrl::fromLocalFile(dir.makeFolder("Sorted/Techno"));
    const QUrl house = QUrl::fromLocalFile(dir.makeFolder("Sorted/House"));
    Destinations d;

    // In an empty slot, setFolder starts with the move mode and the default label.
    d.setFolder(techno, 2);
    ASSERT_TRUE(d.slot(2));
    EXPECT_EQ(d.slot(2)->mode, TransferMode::move);
    EXPECT_EQ(d.slot(2)->path, techno.toLocalFile());
    EXPECT_EQ(d.slot(2)->label, "Sorted / Techno");
    EXPECT_FALSE(d.slot(2)->bookmark.isEmpty());

    d.setMode(TransferMode::copy, 2);
    // Spaces and tabs at both ends are cut off before the label is stored and marked as custom.
    d.setLabel("  Deep cuts\t", 2);
    EXPECT_EQ(d.slot(2)->label, "Deep cuts");
    EXPECT_TRUE(d.slot(2)->hasCustomLabel);
    // replaceFolder differs from setFolder, further down, in keeping a custom label; both keep the
    // mode of a filled slot.
    d.replaceFolder(house, 2);
    EXPECT_EQ(d.slot(2)->path, house.toLocalFile());
    EXPECT_EQ(d.slot(2)->label, "Deep cuts") << "a custom label stays";
    EXPECT_EQ(d.slot(2)->mode, TransferMode::copy);

    // A no-break space is trimmed too, so nothing is left. An empty label means going back to the
    // default one, now derived from House.
    d.setLabel(QString::fromUtf8("   \u00a0"), 2);
    EXPECT_EQ(d.slot(2)->label, "Sorted / House");
    EXPECT_FALSE(d.slot(2)->hasCustomLabel);
    d.setLabel("\nX", 2);
    EXPECT_EQ(d.slot(2)->label, "\nX") << "line breaks are not trimmed";

    d.setFolder(techno, 2);
    EXPECT_EQ(d.slot(2)->mode, TransferMode::copy) << "the mode stays";
    EXPECT_EQ(d.slot(2)->label, "Sorted / Techno") << "the custom label goes";
    EXPECT_FALSE(d.slot(2)->hasCustomLabel);

    // Slot 2 is filled and slot 3 empty at this point. The valid indexes are 0 to 8, so 9 and −1
    // lie just outside, and a swap with one bad index must not cost slot 2 its folder.
    const Destinations before = d;
    d.replaceFolder(house, 3);
    d.setLabel("x", 3);
    d.setMode(TransferMode::copy, 3);
    d.swapSlots(2, 2);
    d.swapSlots(0, 9);
    d.swapSlots(-1, 2);
    d.clearSlot(9);
    d.setSlot(slotWith("/x"), -1);
    EXPECT_EQ(d, before) << "empty or out-of-range slots are left alone";

    // Swapping with an empty slot moves the folder and leaves its old slot empty.
    d.swapSlots(2, 8);
    EXPECT_FALSE(d.slot(2));
    EXPECT_EQ(d.slot(8)->path, techno.toLocalFile());
    d.clearSlot(8);
    // A cleared slot is equal to one that was never filled, with no mode or label left behind.
    EXPECT_EQ(d, Destinations());
}

TEST(Destinations, aFolderThatCannotBeBookmarkedChangesNothing)
{
    TempFolder dir;
    Destinations d;
    d.setFolder(QUrl::fromLocalFile(dir.makeFolder("Techno")), 0);
    const Destinations before = d;
    // Caught by hand rather than with EXPECT_THROW, so that the error code can be checked as well.
    try {
        d.setFolder(QUrl::fromLocalFile(dir.path("missing")), 0);
        FAIL() << "expected a SystemError";
    } catch (const SystemError &e) {
        EXPECT_EQ(e.code(), ENOENT);
    }
    EXPECT_THROW(d.replaceFolder(QUrl::fromLocalFile(dir.path("missing")), 0), SystemError);
    // Slot 1 is still empty; the failed call must not leave a half-filled slot there. The bookmark
    // therefore has to succeed before anything in the list changes.
    EXPECT_THROW(d.setFolder(QUrl::fromLocalFile(dir.path("missing")), 1), SystemError);
    EXPECT_EQ(d, before);
}

// --- resolution on real folders ------------------------------------------------------------

TEST(DestinationSlot, aFolderThatIsThereIsAvailable)
{
    TempFolder dir;
    const QUrl folder = QUrl::fromLocalFile(dir.makeFolder("Sorted/Techno"));
    DestinationSlot slot = DestinationSlot::make(folder, TransferMode::copy);
    const DestinationSlot before = slot;
    EXPECT_EQ(slot.resolve(unenforced()), Resolution::available(folder));
    // An unmoved folder causes no rewrite, so the caller can tell from a comparison whether the
    // slot needs saving.
    EXPECT_EQ(slot, before);
}

TEST(DestinationSlot, aDeletedFolderIsMissingAndSoIsOneReplacedByAFile)
{
    TempFolder dir;
    DestinationSlot slot = DestinationSlot::make(QUrl::fromLocalFile(dir.makeFolder("Sorted/Techno")), TransferMode::move);
    const DestinationSlot before = slot;
    ASSERT_TRUE(QDir(dir.path("Sorted/Techno")).removeRecursively());
    EXPECT_EQ(slot.resolve(unenforced()), Resolution::missing());
    // Something exists at the path again, but it is not a folder, so the result stays the same.
    dir.write("Sorted/Techno", "a file now");
    EXPECT_EQ(slot.resolve(unenforced()), Resolution::missing());
    // A missing folder does not wipe the slot: its path and bookmark are kept for a later attempt.
    EXPECT_EQ(slot, before);
}

TEST(DestinationSlot, aFolderRenamedInItsFolderIsFollowed)
{
    TempFolder dir;
    Destinations d;
    d.setFolder(QUrl::fromLocalFile(dir.makeFolder("Sorted/Techno")), 0);
    d.setFolder(QUrl::fromLocalFile(dir.makeFolder("Sorted/House")), 1);
    d.setLabel("Warm-up", 1);
    ASSERT_TRUE(QDir().rename(dir.path("Sorted/Techno"), dir.path("Sorted/Techno 2024")));
    ASSERT_TRUE(QDir().rename(dir.path("Sorted/House"), dir.path("Sorted/Deep House")));

    // A copy: resolve() changes the copy while the list keeps the old slot, which gives the
    // bookmark comparison below something to compare with.
    DestinationSlot techno = *d.slot(0);
    EXPECT_EQ(techno.resolve(unenforced()), Resolution::available(QUrl::fromLocalFile(dir.path("Sorted/Techno 2024"))));
    EXPECT_EQ(techno.path, dir.path("Sorted/Techno 2024"));
    EXPECT_EQ(techno.label, "Sorted / Techno 2024");
    EXPECT_NE(techno.bookmark, d.slot(0)->bookmark) << "a fresh bookmark";

    // The same rename with a custom label: the path follows, the label does not.
    DestinationSlot house = *d.slot(1);
    EXPECT_EQ(house.resolve(unenforced()), Resolution::available(QUrl::fromLocalFile(dir.path("Sorted/Deep House"))));
    EXPECT_EQ(house.path, dir.path("Sorted/Deep House"));
    EXPECT_EQ(house.label, "Warm-up");

    // Once refreshed, it resolves as it is.
    const DestinationSlot refreshed = techno;
    EXPECT_EQ(techno.resolve(unenforced()), Resolution::available(QUrl::fromLocalFile(dir.path("Sorted/Techno 2024"))));
    EXPECT_EQ(techno, refreshed);
}

TEST(DestinationSlot, aStaleBookmarkThatCannotBeRenewedStillRefreshesPathAndLabel)
{
    TempFolder dir;
    const QString now = dir.makeFolder("Sorted/Techno");
    // The folder at this path was not created. The slot gets to Techno through the replaced
    // resolve function below.
    DestinationSlot slot{QByteArray("old"), dir.path("Sorted/Old"), "Sorted / Old", false, TransferMode::move};
    // Both functions are replaced: making a bookmark fails with EACCES, and resolving any bytes
    // gives Techno together with true, meaning that the bookmark is stale.
    FolderBookmarks bookmarks{
        [](const QUrl &url) -> QByteArray { throw SystemError(EACCES, url.toLocalFile()); },
        [&now](const QByteArray &) { return std::optional(std::pair{QUrl::fromLocalFile(now), true}); }};
    EXPECT_EQ(slot.resolve(unenforced(), bookmarks), Resolution::available(QUrl::fromLocalFile(now)));
    // The old bookmark stays, since no new one could be made, but the failure does not hold back
    // the new path and its default label.
    EXPECT_EQ(slot, (DestinationSlot{QByteArray("old"), now, "Sorted / Techno", false, TransferMode::move}));

    // At an unchanged path, a renewable stale bookmark is renewed.
    DestinationSlot same{QByteArray("old"), now, "Mine", true, TransferMode::copy};
    // Resolving still reports a stale bookmark; from here on making a new one succeeds.
    bookmarks.make = [](const QUrl &) { return QByteArray("new"); };
    EXPECT_EQ(same.resolve(unenforced(), bookmarks), Resolution::available(QUrl::fromLocalFile(now)));
    EXPECT_EQ(same, (DestinationSlot{QByteArray("new"), now, "Mine", true, TransferMode::copy}));
}

TEST(DestinationSlot, aFolderOnADriveThatIsNotConnected)
{
    TempFolder dir;
    const QString media = dir.makeFolder("media");
    DriveFolder standIn(media);
    // media plays the folder that drives appear in, so media/Ext is the drive and Sorted a folder
    // on it.
    const QString sorted = dir.makeFolder("media/Ext/Sorted");
    DestinationSlot slot = DestinationSlot::make(QUrl::fromLocalFile(sorted), TransferMode::move);

    ASSERT_TRUE(QDir(sorted).removeRecursively());
    EXPECT_EQ(slot.resolve(unenforced()), Resolution::missing()) << "the drive is there, the folder is not";
    // With Ext itself gone, the same slot reports the drive instead of a missing folder.
    ASSERT_TRUE(QDir(dir.path("media/Ext")).removeRecursively());
    EXPECT_EQ(slot.resolve(unenforced()), Resolution::driveNotConnected());
    EXPECT_TRUE(DestinationSlot::isOnMissingDrive(media + "/Ext"));
    // The folder that holds the drives is not itself a drive, and a missing path outside it, as in
    // the next check, does not count as one.
    EXPECT_FALSE(DestinationSlot::isOnMissingDrive(media));
    EXPECT_FALSE(DestinationSlot::isOnMissingDrive(dir.path("Elsewhere/Ext")));

    // These are newly created folders, yet the slot accepts them at its old path.
    dir.makeFolder("media/Ext/Sorted");
    EXPECT_EQ(slot.resolve(unenforced()), Resolution::available(QUrl::fromLocalFile(sorted))) << "plugged in again";
}

TEST(DestinationSlot, withAccessEnforcedAFolderWithoutAGrantNeedsAccess)
{
    Sandbox sandbox;
    TempFolder dir;
    const QString media = dir.makeFolder("media");
    DriveFolder standIn(media);
    const QUrl techno = QUrl::fromLocalFile(dir.makeFolder("Sorted/Techno"));
    DestinationSlot slot = DestinationSlot::make(techno, TransferMode::move);
    DestinationSlot onDrive = DestinationSlot::make(QUrl::fromLocalFile(dir.makeFolder("media/Ext/Sorted")), TransferMode::move);
    // Done after the slot is made, because making its bookmark needs the folder to exist.
    ASSERT_TRUE(QDir(dir.path("media/Ext")).removeRecursively());

    FolderAccess access;
    ASSERT_TRUE(access.isEnforced());
    const DestinationSlot before = slot;
    // The folder exists, so the answer names it and the caller knows what to ask the user for.
    EXPECT_EQ(slot.resolve(access), Resolution::needsAccess(techno));
    EXPECT_EQ(slot, before);
    EXPECT_EQ(onDrive.resolve(access), Resolution::driveNotConnected()) << "not needsAccess";

    // Granting the parent is enough: a folder grant covers everything below it.
    access.grant({QUrl::fromLocalFile(dir.path("Sorted"))});
    EXPECT_EQ(slot.resolve(access), Resolution::available(techno));
}
