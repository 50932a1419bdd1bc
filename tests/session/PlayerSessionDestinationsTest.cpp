// Setting up the destination slots: choosing and assigning folders, access, label and mode,
// showing and emptying a slot, the menus' list, and the key texts that name a slot.
#include "core/access/FolderAccess.h"
#include "core/commands/KeyStroke.h"
#include "platform/UserDefaults.h"
#include "platform/Volumes.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionRig.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;
using Resolution = DestinationSlot::Resolution;

namespace {

// Takes destination slots through their life: a folder from the rig's scripted chooser, or one
// passed in directly, becomes a slot whose label comes from its path. The session keeps a
// resolution for it in slotStates, writes the slots to the rig's defaults and answers with toasts.
// Slot indices start at 0 while keys and texts start at 1, so slot 2 belongs to send.3 and Ctrl+3.
// The chooser takes its answer from rig.prompts.folders and counts as cancelled when nothing is
// queued, so a test must queue a folder before the call that asks for one.
struct PlayerSessionDestinations : ::testing::Test {
    SessionRig rig;

    QUrl folder(const QString &relative) { return QUrl::fromLocalFile(rig.dir.makeFolder(relative)); }
    // Calls back() on the list, so at least one toast must be up.
    const Toast &lastToast(PlayerSession &s) { return s.toasts().toasts().back(); }
};

} // namespace

TEST_F(PlayerSessionDestinations, choosingAFolderNamesTheSlotByItsSendKeyAndAssignsIt)
{
    PlayerSession &s = rig.start();
    const QUrl keepers = folder("Music/Keepers");
    rig.prompts.folders.push_back(keepers);
    s.chooseSlotFolder(2);
    ASSERT_EQ(rig.prompts.panels.size(), 1u);
    // By the default bindings the third send key is Ctrl+3 (Alt+3 rates).
    EXPECT_EQ(rig.prompts.panels[0].message, "Choose the folder for Ctrl+3");
    EXPECT_EQ(rig.prompts.panels[0].prompt, "Assign");
    EXPECT_TRUE(rig.prompts.panels[0].canCreateFolders);

    const std::optional<DestinationSlot> slot = s.destinations().slot(2);
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->path, keepers.toLocalFile());
    // The label made from a path is its last two folder names, joined by a spaced slash.
    EXPECT_EQ(slot->label, "Music / Keepers");
    EXPECT_EQ(slot->mode, TransferMode::move);
    EXPECT_FALSE(slot->hasCustomLabel);
    EXPECT_EQ(s.slotStates()[2], Resolution::available(keepers));
    EXPECT_EQ(lastToast(s).title, "Assigned to Ctrl+3");
    EXPECT_EQ(lastToast(s).detail, "Music / Keepers");
    EXPECT_FALSE(lastToast(s).isWarning);

    // The stored value, compact: nine slots, empty ones null.
    const QByteArray stored = rig.defaults->dataValue("destinations").value_or(QByteArray());
    // Qt writes the keys of a JSON object in sorted order, which is why "bookmark" comes first.
    // The prefix also pins down that there is no white space and that slots 0 and 1 are null.
    EXPECT_TRUE(stored.startsWith(R"({"slots":[null,null,{"bookmark":")")) << stored.constData();
    const QJsonArray slotList = QJsonDocument::fromJson(stored).object().value("slots").toArray();
    ASSERT_EQ(slotList.size(), 9);
    const QJsonObject third = slotList[2].toObject();
    EXPECT_EQ(third.keys(), (QStringList{"bookmark", "hasCustomLabel", "label", "mode", "path"}));
    EXPECT_EQ(third.value("path").toString(), keepers.toLocalFile());
    EXPECT_EQ(third.value("label").toString(), "Music / Keepers");
    EXPECT_EQ(third.value("hasCustomLabel"), QJsonValue(false));
    EXPECT_EQ(third.value("mode").toString(), "move");
    // The bookmark's content is left open; it only has to be base64 that decodes to something.
    EXPECT_FALSE(QByteArray::fromBase64(third.value("bookmark").toString().toLatin1()).isEmpty());
    EXPECT_TRUE(slotList[0].isNull());
    EXPECT_TRUE(slotList[8].isNull());

    // A cancelled chooser changes nothing.
    s.chooseSlotFolder(5);
    // Nothing was queued for this call, so the panel is still shown, with its message for index 5,
    // and then returns no folder.
    EXPECT_EQ(rig.prompts.panels.back().message, "Choose the folder for Ctrl+6");
    EXPECT_FALSE(s.destinations().slot(5).has_value());
}

TEST_F(PlayerSessionDestinations, textsNameTheKeyActuallyBoundToTheSlotsSend)
{
    PlayerSession &s = rig.start();
    KeyBindings bindings = s.keyBindings();
    // In key texts the command modifier reads Ctrl and the option modifier reads Alt, so this
    // stroke becomes "Ctrl+Alt+K".
    bindings.assign({KeyStroke::Key::characterKey("k"), KeyModifiers::option() | KeyModifiers::command()}, "send.3");
    bindings.unbind("send.4");
    s.setKeyBindings(bindings);
    EXPECT_EQ(s.slotKeyText(2), "Ctrl+Alt+K");
    // Without a bound key the text falls back to the slot's number, its index plus one: 3 gives
    // "destination 4".
    EXPECT_EQ(s.slotKeyText(3), "destination 4");
    EXPECT_EQ(s.slotKeyText(0), "Ctrl+1");

    rig.prompts.folders.push_back(folder("Keepers"));
    s.chooseSlotFolder(2);
    EXPECT_EQ(rig.prompts.panels.back().message, "Choose the folder for Ctrl+Alt+K");
    EXPECT_EQ(lastToast(s).title, "Assigned to Ctrl+Alt+K");
    s.chooseSlotFolder(3);
    EXPECT_EQ(rig.prompts.panels.back().message, "Choose the folder for destination 4");
}

TEST_F(PlayerSessionDestinations, assigningKeepsTheModeAndDropsACustomLabel)
{
    PlayerSession &s = rig.start();
    s.assignSlot(folder("Sorted/House"), 0);
    s.setSlotMode(0, TransferMode::copy);
    // The label is trimmed before it is kept, so "  Deep  " becomes "Deep" and marks the slot as
    // having a custom label.
    s.relabelSlot(0, "  Deep  ");
    EXPECT_EQ(s.destinations().slot(0)->label, "Deep");
    EXPECT_TRUE(s.destinations().slot(0)->hasCustomLabel);

    s.assignSlot(folder("Sorted/Techno"), 0);
    // A copy, not a reference, so that the slot can be compared with its earlier self after the
    // failed assignment below.
    const DestinationSlot slot = *s.destinations().slot(0);
    EXPECT_EQ(slot.mode, TransferMode::copy);
    EXPECT_EQ(slot.label, "Sorted / Techno");
    EXPECT_FALSE(slot.hasCustomLabel);
    EXPECT_EQ(Destinations::read(*rig.defaults), s.destinations()) << "stored";

    // A folder that cannot be bookmarked leaves the slot as it was.
    s.assignSlot(rig.dir.url("Nowhere/Gone"), 0);
    EXPECT_EQ(*s.destinations().slot(0), slot);
    EXPECT_EQ(lastToast(s).title, "Couldn’t use that folder");
    EXPECT_EQ(lastToast(s).detail, "Gone");
    EXPECT_TRUE(lastToast(s).isWarning);
    EXPECT_FALSE(lastToast(s).canUndo);
}

TEST_F(PlayerSessionDestinations, labelAndModeLeaveTheStatesAlone)
{
    PlayerSession &s = rig.start();
    s.assignSlot(folder("Sorted/House"), 4);
    // Both spies are set up after the slot is assigned, so they count just the three edits that
    // follow.
    QSignalSpy states(&s, &PlayerSession::slotStatesChanged);
    QSignalSpy destinations(&s, &PlayerSession::destinationsChanged);
    s.relabelSlot(4, "Warm-up");
    s.setSlotMode(4, TransferMode::copy);
    // A blank label is no label: the slot goes back to the one made from its folder and loses its
    // custom mark.
    s.relabelSlot(4, "   ");
    EXPECT_EQ(s.destinations().slot(4)->label, "Sorted / House");
    EXPECT_FALSE(s.destinations().slot(4)->hasCustomLabel);
    EXPECT_EQ(s.destinations().slot(4)->mode, TransferMode::copy);
    // One signal for each of the two label changes and the mode change. None of them touches the
    // folder, so there is nothing to resolve again.
    EXPECT_EQ(destinations.count(), 3);
    EXPECT_EQ(states.count(), 0);

    // Relabelling an empty slot or setting its mode must not bring a slot into being.
    s.relabelSlot(7, "Empty");
    s.setSlotMode(7, TransferMode::copy);
    EXPECT_FALSE(s.destinations().slot(7).has_value());
}

TEST_F(PlayerSessionDestinations, clearingASlotEmptiesItsStateAndItsMenuEntry)
{
    // The media folder stands for the place where drives are mounted, which makes media/Ext a
    // drive.
    QStringList drives{rig.dir.makeFolder("media")};
    Volumes::setDriveFolders(drives);
    PlayerSession &s = rig.start();
    s.assignSlot(folder("Sorted/One"), 0);
    s.assignSlot(folder("media/Ext/Four"), 3);
    s.assignSlot(folder("Sorted/Nine"), 8);
    // Removing all of media/Ext acts as a drive being unplugged, while Sorted/Nine lies on no such
    // drive. The first must therefore resolve to driveNotConnected and the second to missing.
    ASSERT_TRUE(QDir(rig.dir.path("media/Ext")).removeRecursively());
    ASSERT_TRUE(QDir(rig.dir.path("Sorted/Nine")).removeRecursively());
    // The session is told, since deleting the folders does not by itself bring slotStates up to
    // date.
    s.drivesChanged();
    EXPECT_EQ(s.slotStates()[3], Resolution::driveNotConnected());

    const std::vector<MenuDestination> menu = s.menuDestinations();
    // Empty slots are skipped but the others keep their own index, so the three entries carry 0, 3
    // and 8.
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0], (MenuDestination{0, "Sorted / One", Resolution::Kind::available}));
    EXPECT_EQ(menu[1], (MenuDestination{3, "Ext / Four", Resolution::Kind::driveNotConnected}));
    EXPECT_EQ(menu[2], (MenuDestination{8, "Sorted / Nine", Resolution::Kind::missing}));

    s.clearSlot(3);
    // An empty slot has no state at all, which is different from a slot whose folder cannot be
    // reached.
    EXPECT_EQ(s.slotStates()[3], std::nullopt);
    EXPECT_EQ(s.menuDestinations().size(), 2u);
    EXPECT_FALSE(Destinations::read(*rig.defaults).slot(3).has_value());
    // The drive folders are a static setting shared by the whole process. Left as they are, they
    // would point later tests at this test's folder.
    Volumes::setDriveFolders(std::nullopt);
}

TEST_F(PlayerSessionDestinations, revealingShowsOnlyAFolderThatIsThere)
{
    PlayerSession &s = rig.start();
    const QUrl keepers = folder("Keepers");
    s.assignSlot(keepers, 0);
    s.revealSlot(0);
    s.revealSlot(1);
    ASSERT_EQ(rig.revealed.size(), 1u);
    EXPECT_EQ(rig.revealed[0], std::vector<QUrl>{keepers});

    // The folder goes without the session being told, so the kept state still says available and
    // revealSlot has to look for itself.
    ASSERT_TRUE(QDir(keepers.toLocalFile()).removeRecursively());
    s.revealSlot(0);
    EXPECT_EQ(rig.revealed.size(), 1u);
    EXPECT_EQ(s.slotStates()[0], Resolution::available(keepers)) << "showing resolves a copy only";
}

TEST(PlayerSessionDestinationAccess, aSlotThatNeedsAccessIsGrantedAndPointedAtItsFolder)
{
    SessionRig rig(true);
    const QUrl keepers = QUrl::fromLocalFile(rig.dir.makeFolder("Music/Keepers"));
    Destinations stored;
    stored.setSlot(DestinationSlot::make(keepers, TransferMode::copy), 1);
    {
        // The seed has its own scope, so it is gone before the session starts and reads the slots
        // from the same settings.
        UserDefaults seed(rig.settingsPath);
        stored.write(seed);
    }
    PlayerSession &s = rig.start();
    EXPECT_EQ(s.slotStates()[1], Resolution::needsAccess(keepers));
    // The menus offer it as it is, so that choosing it asks for access.
    EXPECT_EQ(s.menuDestinations(),
              (std::vector<MenuDestination>{{1, "Music / Keepers", Resolution::Kind::needsAccess, TransferMode::copy}}))
        << "with the slot's mode, which decides what its keys do";

    // Refused: nothing.
    EXPECT_EQ(s.grantSlotAccess(1), std::nullopt);
    // No folder is queued, so the panel appears and comes back empty, which counts as a refusal.
    ASSERT_EQ(rig.prompts.panels.size(), 1u);
    EXPECT_EQ(rig.prompts.panels[0].message, "Moravel needs access to “Keepers” to send tracks to Music / Keepers. "
                                             "Choose it, or a folder that holds it, and click Grant Access.");
    EXPECT_EQ(rig.prompts.panels[0].prompt, "Grant Access");
    EXPECT_EQ(rig.prompts.panels[0].startingAt, keepers);

    // A folder that holds it covers it.
    rig.prompts.folders.push_back(rig.dir.url("Music"));
    // The chosen folder is the parent, Music, yet the result and the slot's path remain the slot's
    // own folder, Keepers.
    EXPECT_EQ(s.grantSlotAccess(1), keepers);
    EXPECT_EQ(s.slotStates()[1], Resolution::available(keepers));
    EXPECT_EQ(s.destinations().slot(1)->path, keepers.toLocalFile());
    EXPECT_EQ(s.destinations().slot(1)->mode, TransferMode::copy);

    // An available slot asks nothing.
    EXPECT_EQ(s.grantSlotAccess(1), std::nullopt);
    // Slot 6 is empty and is treated alike: no folder, no question. The two panels counted below
    // are the refusal and the grant above.
    EXPECT_EQ(s.grantSlotAccess(6), std::nullopt);
    EXPECT_EQ(rig.prompts.panels.size(), 2u);
}
