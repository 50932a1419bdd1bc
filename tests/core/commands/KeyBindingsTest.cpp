/*
 * Checks how actions get their keys, how those keys are shown, and how a user's choices are
 * stored, read back and upgraded. The catalog fixes the actions and their order; a KeyBindings
 * holds a list of strokes per action id, and commandMap() turns it into the table used for
 * lookups, where catalog order settles shared strokes. The load tests run that through a settings
 * file: stored JSON is decoded, upgraded from its layout version and written back with the new
 * version. An entry with an empty list means "no key" and differs from a missing entry, which an
 * upgrade fills in.
 */
#include "core/commands/KeyBindings.h"

#include "platform/UserDefaults.h"
#include "tests/support/KeyShorthand.h"
#include "tests/support/TempFolder.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test::keys;

namespace {
KeyStroke stroke(Key key, KeyModifiers modifiers = none) { return {std::move(key), modifiers}; }

// These three strokes are the ones the first upgrade step deals with: trash leaves Ctrl+Backspace
// for Ctrl+Alt+Backspace, and remove takes Ctrl+Backspace over.
const KeyStroke cmdBackspace = stroke(Key::deleteKey(), command);
const KeyStroke optCmdBackspace = stroke(Key::deleteKey(), option | command);
const KeyStroke backspace = stroke(Key::deleteKey());

// The display texts of an id's strokes, joined by " then ".
QString texts(const KeyBindings &bindings, const QString &id)
{
    QStringList list;
    for (const KeyStroke &s : bindings.strokes(id))
        list << s.displayText();
    return list.join(QStringLiteral(" then "));
}

// Comparing as std::string makes a failed check print readable UTF-8. The overload for optional
// texts writes an absent one as "none".
std::string str(const QString &text) { return text.toStdString(); }
std::string str(const std::optional<QString> &text) { return text ? text->toStdString() : "none"; }
} // namespace

TEST(KeyStroke, displayTextWritesTheModifiersOutInFixedOrderBeforeTheKeyName)
{
    // The expected texts are UTF-16 literals because the arrows lie outside ASCII.
    struct Case {
        KeyStroke stroke;
        const char16_t *expected;
    } cases[] = {
        // Each modifier alone: the command bit is Ctrl, option Alt, control Super.
        {stroke(ch(u"z"), command), u"Ctrl+Z"},
        {stroke(ch(u"z"), option), u"Alt+Z"},
        {stroke(ch(u"z"), shift), u"Shift+Z"},
        {stroke(ch(u"z"), control), u"Super+Z"},
        // Combined, always Ctrl, Alt, Shift, Super.
        {stroke(Key::deleteKey(), option | command), u"Ctrl+Alt+Backspace"},
        {stroke(ch(u"z"), shift | command), u"Ctrl+Shift+Z"},
        {stroke(ch(u"r"), command | shift | option | control), u"Ctrl+Alt+Shift+Super+R"},
        {stroke(Key::escape(), control | option), u"Alt+Super+Esc"},
        {stroke(ch(u"l"), KeyModifiers{command.rawValue | 64}), u"Ctrl+L"}, // unknown bits show nothing
        // Each named key.
        {stroke(Key::space()), u"Space"},
        {stroke(Key::enter(), command), u"Ctrl+Return"},
        {stroke(Key::deleteKey()), u"Backspace"},
        {stroke(Key::escape()), u"Esc"},
        {stroke(ch(u"\t")), u"Tab"},
        {stroke(ch(u"\t"), shift), u"Shift+Tab"},
        {stroke(Key::left(), shift), u"Shift+←"},
        {stroke(Key::right(), option), u"Alt+→"},
        {stroke(Key::up()), u"↑"},
        {stroke(Key::down(), control), u"Super+↓"},
        // Characters as the key's character, letters upper-cased.
        {stroke(ch(u"1"), command), u"Ctrl+1"},
        {stroke(ch(u"/"), shift | command), u"Ctrl+Shift+/"},
        {stroke(ch(u","), command), u"Ctrl+,"},
        {stroke(ch(u"+"), shift), u"Shift++"},
        {stroke(ch(u"-")), u"-"},
        {stroke(ch(u"\u00DF"), option), u"Alt+SS"}, // full upper-casing may lengthen the text
        {stroke(ch(u"\u00E9")), u"\u00C9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(c.stroke.displayText()), str(QString::fromUtf16(c.expected)));
    // label() names the key alone and modifiersText() the modifiers alone; displayText() joins
    // them with a plus sign.
    EXPECT_EQ(str(Key::deleteKey().label()), "Backspace");
    EXPECT_EQ(str(ch(u"k").label()), "K");
    EXPECT_EQ(str(KeyStroke::modifiersText(option)), "Alt");
    // The order in which the bits are combined has no effect on the text: control, shift and
    // command still come out as Ctrl, Shift, Super.
    EXPECT_EQ(str(KeyStroke::modifiersText(control | shift | command)), "Ctrl+Shift+Super");
    EXPECT_EQ(str(KeyStroke::modifiersText(none)), "");
}

TEST(KeyBindings, runsOfSendKeysShowTheirPrefixOnce)
{
    struct Case {
        KeyModifiers modifiers;
        const char16_t *expected;
    } cases[] = {
        {command, u"Ctrl+1–9"},
        {shift | command, u"Ctrl+Shift+1–9"},
        {option | control, u"Alt+Super+1–9"},
        {none, u"1–9"},
    };
    for (const auto &c : cases) {
        // Starts again from the defaults, so a case does not inherit the strokes assigned by the
        // one before.
        KeyBindings b = KeyBindings::defaults();
        // In the case without modifiers these strokes are also the jump keys 1 to 9. The expected
        // text is still "1–9", so a conflict with another action does not suppress it.
        for (int n = 1; n <= 9; ++n)
            b.assign(stroke(Key::characterKey(QString::number(n)), c.modifiers), "send." + QString::number(n));
        EXPECT_EQ(str(b.sendKeysText()), str(QString::fromUtf16(c.expected)));
    }
}

TEST(KeyStroke, reservedStrokesAreTheDesktopsAndTheMenus)
{
    // The exact modifier set matters for characters: Ctrl+Q is reserved, but Ctrl+Alt+Q and plain
    // Q are not. Space is looser: it is reserved here whenever command or control is among its
    // modifiers, and free with only option and shift. Being reserved does not rule a stroke out as
    // a default, as compact mode shows.
    struct Case {
        KeyStroke stroke;
        bool reserved;
    } cases[] = {
        {stroke(ch(u"q"), command), true},
        {stroke(ch(u"w"), shift | command), true},
        {stroke(ch(u","), command), true},
        {stroke(ch(u"\t"), command), true},
        {stroke(ch(u"`"), command), true},
        {stroke(ch(u"x"), command), true},
        {stroke(ch(u"m"), shift | command), true}, // the default key of compact mode
        {stroke(Key::space(), command), true},
        {stroke(Key::space(), control), true},
        {stroke(Key::space(), control | shift), true},
        {stroke(Key::space(), option | command), true},
        {stroke(Key::space()), false},
        {stroke(Key::space(), shift | option), false},
        {stroke(ch(u"q"), option | command), false},
        {stroke(ch(u"c"), control | command), false},
        {stroke(ch(u"p"), command), false},
        {stroke(ch(u"q")), false},
        {stroke(ch(u"q"), shift), false},
        {stroke(Key::left(), command), false},
        {stroke(Key::escape(), command | control), false},
        {stroke(Key::deleteKey(), command), false},
        {stroke(Key::enter(), command), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.stroke.isSystemReserved(), c.reserved) << str(c.stroke.displayText());
}

TEST(ActionCatalog, holdsTheSixtyActionsWithTheirNamesGroupsAndDefaultKeys)
{
    // The rows stand in catalog order and are compared by position. That order is behaviour, not
    // just layout, because it decides which action gets a stroke that two of them share; moving a
    // row in the catalog can change what a key does.
    struct Row {
        const char *id;
        const char *name;
        const char *group;
        const char16_t *keys;
    } rows[] = {
        {"playPause", "Play or pause", "Playback", u"Space"},
        {"seek.back", "Back a step (hold to keep scanning)", "Playback", u"←"},
        {"seek.forward", "Forward a step (hold to keep scanning)", "Playback", u"→"},
        {"seek.back.long", "Back 30 seconds", "Playback", u"Shift+←"},
        {"seek.forward.long", "Forward 30 seconds", "Playback", u"Shift+→"},
        {"previous", "Previous track", "Playback", u"Alt+←"},
        {"next", "Next track", "Playback", u"Alt+→"},
        {"jump.0", "Jump to the start", "Playback", u"0"},
        {"jump.1", "Jump to 10%", "Playback", u"1"},
        {"jump.2", "Jump to 20%", "Playback", u"2"},
        {"jump.3", "Jump to 30%", "Playback", u"3"},
        {"jump.4", "Jump to 40%", "Playback", u"4"},
        {"jump.5", "Jump to 50%", "Playback", u"5"},
        {"jump.6", "Jump to 60%", "Playback", u"6"},
        {"jump.7", "Jump to 70%", "Playback", u"7"},
        {"jump.8", "Jump to 80%", "Playback", u"8"},
        {"jump.9", "Jump to 90%", "Playback", u"9"},
        {"volume.down", "Volume down", "Playback", u"-"},
        {"volume.up", "Volume up", "Playback", u"= then Shift++"},
        {"shuffle", "Shuffle on or off", "Playback", u"S"},
        {"repeat", "Repeat: off, all, one", "Playback", u"R"},
        {"skim", "Skim on or off", "Playback", u"K"},
        {"select.up", "Select the row above", "List", u"↑"},
        {"select.down", "Select the row below", "List", u"↓"},
        {"playSelected", "Play the selected track", "List", u"Return"},
        {"showPlaying", "Show the playing track", "List", u"Ctrl+L"},
        {"reveal", "Open Containing Folder", "List", u"Ctrl+R"},
        {"properties", "Show properties", "List", u"Ctrl+I"},
        {"filter", "Filter the list", "List", u"Ctrl+F"},
        {"remove", "Remove from the playlist (files stay)", "List", u"Ctrl+Backspace then Backspace"},
        {"trash", "Move to Trash and play the next track", "Triage", u"Ctrl+Alt+Backspace"},
        {"send.1", "Send to destination 1", "Triage", u"Ctrl+1"},
        {"send.2", "Send to destination 2", "Triage", u"Ctrl+2"},
        {"send.3", "Send to destination 3", "Triage", u"Ctrl+3"},
        {"send.4", "Send to destination 4", "Triage", u"Ctrl+4"},
        {"send.5", "Send to destination 5", "Triage", u"Ctrl+5"},
        {"send.6", "Send to destination 6", "Triage", u"Ctrl+6"},
        {"send.7", "Send to destination 7", "Triage", u"Ctrl+7"},
        {"send.8", "Send to destination 8", "Triage", u"Ctrl+8"},
        {"send.9", "Send to destination 9", "Triage", u"Ctrl+9"},
        {"send.1.opposite", "Send to destination 1, the other way (copy or move)", "Triage", u"Ctrl+Shift+1"},
        {"send.2.opposite", "Send to destination 2, the other way (copy or move)", "Triage", u"Ctrl+Shift+2"},
        {"send.3.opposite", "Send to destination 3, the other way (copy or move)", "Triage", u"Ctrl+Shift+3"},
        {"send.4.opposite", "Send to destination 4, the other way (copy or move)", "Triage", u"Ctrl+Shift+4"},
        {"send.5.opposite", "Send to destination 5, the other way (copy or move)", "Triage", u"Ctrl+Shift+5"},
        {"send.6.opposite", "Send to destination 6, the other way (copy or move)", "Triage", u"Ctrl+Shift+6"},
        {"send.7.opposite", "Send to destination 7, the other way (copy or move)", "Triage", u"Ctrl+Shift+7"},
        {"send.8.opposite", "Send to destination 8, the other way (copy or move)", "Triage", u"Ctrl+Shift+8"},
        {"send.9.opposite", "Send to destination 9, the other way (copy or move)", "Triage", u"Ctrl+Shift+9"},
        {"rate.1", "Rate 1 star", "Triage", u"Alt+1"},
        {"rate.2", "Rate 2 stars", "Triage", u"Alt+2"},
        {"rate.3", "Rate 3 stars", "Triage", u"Alt+3"},
        {"rate.4", "Rate 4 stars", "Triage", u"Alt+4"},
        {"rate.5", "Rate 5 stars", "Triage", u"Alt+5"},
        {"rate.0", "Clear the rating", "Triage", u"Alt+0"},
        {"undo", "Undo the last action", "Triage", u"Ctrl+Z"},
        {"redo", "Redo", "Triage", u"Ctrl+Shift+Z"},
        {"destinations", "Show or hide destinations", "Window", u"Ctrl+Shift+D"},
        {"compact", "Compact mode", "Window", u"Ctrl+Shift+M"},
        {"dismiss", "Close the cover's large view", "Window", u"Esc"},
    };
    const auto &all = ActionCatalog::all();
    // Must stop the test on a mismatch, since the loop indexes rows by the catalog's size and
    // would run past the end if the catalog were longer.
    ASSERT_EQ(all.size(), std::size(rows));
    for (size_t i = 0; i < all.size(); ++i) {
        const BindableAction &a = all[i];
        EXPECT_EQ(str(a.id), rows[i].id);
        EXPECT_EQ(str(a.name), rows[i].name);
        EXPECT_EQ(str(BindableAction::rawValue(a.group)), rows[i].group);
        // Compares the whole stroke list, order included, because the first stroke is the one
        // shown as the action's shortcut.
        EXPECT_EQ(str(texts(KeyBindings::defaults(), a.id)), str(QString::fromUtf16(rows[i].keys))) << rows[i].id;
        // Each action's command is what its default keys send in the built-in map.
        for (const KeyStroke &s : KeyBindings::defaults().strokes(a.id))
            EXPECT_EQ(CommandMap::defaults().command(s), a.command) << rows[i].id;
    }
    // With sixty actions checked above, sixty entries means the defaults hold no id outside the
    // catalog.
    EXPECT_EQ(KeyBindings::defaults().keys.size(), 60);
}

TEST(ActionCatalog, findsActionsByIdAndByCommand)
{
    // Ids count destinations from one and commands from zero, so send(4, true) belongs to
    // "send.5.opposite".
    EXPECT_EQ(str(ActionCatalog::action(Command::send(4, true))->id), "send.5.opposite");
    // The search compares the fraction exactly, so it has to be computed as digit over ten, the
    // way the catalog's value is.
    EXPECT_EQ(str(ActionCatalog::action(Command::jump(double(7) / 10))->id), "jump.7");
    EXPECT_EQ(str(ActionCatalog::action(Command::rate(0))->id), "rate.0");
    // A command can exist without being bindable. Seeking is in the catalog only with its own step
    // sizes, so -5 finds nothing although -10 and -30 would.
    EXPECT_FALSE(ActionCatalog::action(Command::clearPlaylist()));
    EXPECT_FALSE(ActionCatalog::action(Command::seek(-5)));
    EXPECT_EQ(ActionCatalog::action(QStringLiteral("trash"))->command, Command::trash());
    EXPECT_EQ(ActionCatalog::action(QStringLiteral("trash"))->group, BindableAction::Group::triage);
    // Ids and group names are matched case-sensitively, so "Trash" is not "trash" and "window" is
    // not "Window".
    EXPECT_FALSE(ActionCatalog::action(QStringLiteral("Trash")));

    EXPECT_EQ(BindableAction::groupFromRawValue(QStringLiteral("Window")), BindableAction::Group::window);
    EXPECT_FALSE(BindableAction::groupFromRawValue(QStringLiteral("window")));
    EXPECT_FALSE(BindableAction::groupFromRawValue(QString()));
}

TEST(KeyBindings, defaultTextsAndTheSameMapAsTheBuiltInOne)
{
    const KeyBindings &d = KeyBindings::defaults();
    // Remove has two strokes, Ctrl+Backspace then Backspace, and the shortcut text shows just the
    // first. An unknown id gives no text instead of an error.
    EXPECT_EQ(str(d.shortcutText(QStringLiteral("remove"))), str(QStringLiteral("Ctrl+Backspace")));
    EXPECT_EQ(str(d.shortcutText(QStringLiteral("volume.up"))), "=");
    EXPECT_EQ(str(d.shortcutText(QStringLiteral("dismiss"))), "Esc");
    EXPECT_EQ(str(d.shortcutText(QStringLiteral("no.such.action"))), "none");
    EXPECT_EQ(str(d.sendKeysText()), str(QStringLiteral("Ctrl+1–9")));
    // The default map exists in two forms, the built-in table and the one built from the catalog's
    // default keys. A default changed in one of them must be changed in the other.
    EXPECT_EQ(d.commandMap().bindings, CommandMap::defaults().bindings);
}

TEST(KeyBindings, sendKeysTextNeedsNineKeysInOneRun)
{
    KeyBindings b = KeyBindings::defaults();
    // Now send.1 is on Alt+1 while 2 to 9 stay on Ctrl, so no single prefix describes the run.
    b.assign(stroke(ch(u"1"), option), QStringLiteral("send.1"));
    EXPECT_EQ(str(b.sendKeysText()), "none");

    b = KeyBindings::defaults();
    // One missing key is enough to lose the text: eight of nine strokes are not shown as a shorter
    // run.
    b.unbind(QStringLiteral("send.5"));
    EXPECT_EQ(str(b.sendKeysText()), "none");

    // A consistent other prefix is shown the same way.
    b = KeyBindings::defaults();
    for (int n = 1; n <= 9; ++n)
        b.assign(stroke(Key::characterKey(QString::number(n)), control), "send." + QString::number(n));
    EXPECT_EQ(str(b.sendKeysText()), str(QStringLiteral("Super+1–9")));

    b = KeyBindings::defaults();
    // The prefix still matches here, but the key is A where the run needs 1, so both parts of a
    // stroke are checked.
    b.assign(stroke(ch(u"a"), command), QStringLiteral("send.1"));
    EXPECT_EQ(str(b.sendKeysText()), "none");
}

TEST(KeyBindings, sharedStrokesGoToTheEarlierActionUntilTheConflictIsRemoved)
{
    KeyBindings b = KeyBindings::defaults();
    const KeyStroke cmdR = stroke(ch(u"r"), command);
    // assign() replaces the action's own list but takes nothing from other actions. Reveal keeps
    // Ctrl+R too, and the stroke is shared until removeConflicts() is called.
    b.assign(cmdR, QStringLiteral("shuffle"));
    EXPECT_EQ(b.strokes(QStringLiteral("shuffle")), std::vector<KeyStroke>{cmdR});
    EXPECT_EQ(b.strokes(QStringLiteral("reveal")), std::vector<KeyStroke>{cmdR});
    // Shuffle stands before reveal in the catalog, so it gets the stroke; its old key is gone.
    EXPECT_EQ(b.commandMap().command(cmdR), Command::toggleShuffle());
    EXPECT_FALSE(b.commandMap().command(stroke(ch(u"s"))));

    // Conflicts are seen from both sides: asking for shuffle names reveal, and asking for reveal
    // names shuffle, whichever of them wins the stroke in the map.
    const auto conflicts = b.conflicts(QStringLiteral("shuffle"));
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(str(conflicts[0].action.id), "reveal");
    EXPECT_EQ(conflicts[0].stroke, cmdR);
    EXPECT_EQ(str(b.conflicts(QStringLiteral("reveal")).at(0).action.id), "shuffle");

    // The id passed in is the action that keeps the stroke; the others lose it. Here the map's
    // answer stays the same, because shuffle already won by order.
    b.removeConflicts(cmdR, QStringLiteral("shuffle"));
    EXPECT_TRUE(b.strokes(QStringLiteral("reveal")).empty());
    // A removed entry would be treated as a new action by an upgrade and could get its default
    // keys back. An empty one records that the action has no key.
    EXPECT_TRUE(b.keys.contains(QStringLiteral("reveal"))); // the entry stays, empty
    EXPECT_EQ(b.commandMap().command(cmdR), Command::toggleShuffle());
    EXPECT_TRUE(b.conflicts(QStringLiteral("shuffle")).empty());

    // The other way round: reveal comes after show playing, which keeps Ctrl+L until the conflict
    // is removed in reveal's favour.
    const KeyStroke cmdL = stroke(ch(u"l"), command);
    // Assigning is not enough to make the key work for reveal, since the earlier action still
    // wins. A caller that wants the new choice to take effect has to remove the conflict as well.
    b.assign(cmdL, QStringLiteral("reveal"));
    EXPECT_EQ(b.commandMap().command(cmdL), Command::showPlaying());
    b.removeConflicts(cmdL, QStringLiteral("reveal"));
    EXPECT_EQ(b.commandMap().command(cmdL), Command::revealInFinder());
    EXPECT_TRUE(b.strokes(QStringLiteral("showPlaying")).empty());
}

TEST(KeyBindings, conflictsListEachOtherActionOnceInCatalogOrder)
{
    KeyBindings b;
    const KeyStroke a = stroke(ch(u"a"));
    const KeyStroke x = stroke(ch(u"x"));
    // Compact shares x with play/pause and both strokes with skim. Skim still appears once, and
    // the stroke reported for it is a, the first in skim's own list, although x comes first in
    // compact's.
    b.keys[QStringLiteral("compact")] = {x, a};
    b.keys[QStringLiteral("skim")] = {a, x};
    b.keys[QStringLiteral("playPause")] = {x};
    b.keys[QStringLiteral("custom.thing")] = {a}; // not in the catalog: never a conflict
    const auto conflicts = b.conflicts(QStringLiteral("compact"));
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(str(conflicts[0].action.id), "playPause");
    EXPECT_EQ(conflicts[0].stroke, x);
    EXPECT_EQ(str(conflicts[1].action.id), "skim");
    EXPECT_EQ(conflicts[1].stroke, a); // its first stroke that compact also has
    // An action with no strokes has nothing to share, so its conflict list is empty.
    EXPECT_TRUE(b.conflicts(QStringLiteral("undo")).empty());
    // Ids outside the catalog never reach the map.
    EXPECT_EQ(b.commandMap().command(a), Command::toggleSkim());
    // x goes to play/pause and a to skim, the earliest holders in the catalog. Compact gets
    // neither, so four entries with six strokes leave just two bindings.
    EXPECT_EQ(b.commandMap().bindings.size(), 2);
}

TEST(KeyBindings, removeConflictsKeepsTheOrderOfTheRest)
{
    KeyBindings b;
    const KeyStroke a = stroke(ch(u"a")), c = stroke(ch(u"c")), e = stroke(ch(u"e"));
    // The list holds a twice on purpose. Removing it must take out both copies and leave c before
    // e, as the first stroke is the one displayed.
    b.keys[QStringLiteral("skim")] = {a, c, a, e};
    b.keys[QStringLiteral("undo")] = {c};
    b.keys[QStringLiteral("other")] = {};
    // The action being favoured need not hold the stroke itself: undo has only c, yet a is removed
    // from skim.
    b.removeConflicts(a, QStringLiteral("undo"));
    EXPECT_EQ(b.strokes(QStringLiteral("skim")), (std::vector<KeyStroke>{c, e}));
    b.removeConflicts(c, QStringLiteral("undo"));
    EXPECT_EQ(b.strokes(QStringLiteral("skim")), (std::vector<KeyStroke>{e}));
    EXPECT_EQ(b.strokes(QStringLiteral("undo")), (std::vector<KeyStroke>{c}));
    // Three entries remain, including the one that was empty from the start; removing conflicts
    // does not drop ids.
    EXPECT_EQ(b.keys.size(), 3);
}

TEST(KeyBindings, upgradesOlderLayouts)
{
    const KeyStroke cmdT = stroke(ch(u"t"), command);
    const KeyStroke esc = stroke(Key::escape());
    const KeyStroke k = stroke(ch(u"k"));
    // The cases follow two steps. Below version 2, a trash entry that is exactly Ctrl+Backspace
    // moves to Ctrl+Alt+Backspace if that is free, and remove gains Ctrl+Backspace at the end of
    // its list. Below version 3, catalog actions without an entry get those default strokes that
    // are not in use. Order matters: with only trash stored, step 1 gives remove its entry, so
    // step 2 no longer adds plain Backspace to it.
    struct Case {
        const char *name;
        qint64 version;
        QHash<QString, std::vector<KeyStroke>> stored;
        QHash<QString, std::vector<KeyStroke>> expectedSome; // ids checked after the upgrade
    } cases[] = {
        {"trash moves to Ctrl+Alt+Backspace, remove gains Ctrl+Backspace",
         1,
         {{"trash", {cmdBackspace}}, {"remove", {backspace}}},
         {{"trash", {optCmdBackspace}}, {"remove", {backspace, cmdBackspace}}, {"skim", {k}}}},
        {"version 0 (none stored) upgrades as 1",
         0,
         {{"trash", {cmdBackspace}}},
         {{"trash", {optCmdBackspace}}, {"remove", {cmdBackspace}}}},
        {"Ctrl+Alt+Backspace already taken: trash keeps no key",
         1,
         {{"trash", {cmdBackspace}}, {"skim", {optCmdBackspace}}},
         {{"trash", {}}, {"skim", {optCmdBackspace}}, {"remove", {cmdBackspace}}}},
        {"remove holding Ctrl+Backspace already is left as it is",
         1,
         {{"trash", {cmdBackspace}}, {"remove", {cmdBackspace, backspace}}},
         {{"trash", {optCmdBackspace}}, {"remove", {cmdBackspace, backspace}}}},
        {"trash on another key: step 1 changes nothing",
         1,
         {{"trash", {cmdT}}, {"remove", {backspace}}},
         {{"trash", {cmdT}}, {"remove", {backspace}}}},
        {"trash with two keys: step 1 changes nothing",
         1,
         {{"trash", {cmdBackspace, cmdT}}},
         {{"trash", {cmdBackspace, cmdT}}, {"remove", {backspace}}}},
        {"version 2 only fills in missing actions: dismiss loses Esc to skim",
         2,
         {{"trash", {cmdBackspace}}, {"skim", {esc}}},
         {{"trash", {cmdBackspace}}, {"skim", {esc}}, {"dismiss", {}}, {"remove", {backspace}}}},
        {"an empty list stays empty",
         1,
         {{"undo", {}}, {"trash", {}}},
         {{"undo", {}}, {"trash", {}}, {"redo", {stroke(ch(u"z"), shift | command)}}}},
        {"version 3 changes nothing",
         3,
         {{"trash", {cmdBackspace}}},
         {{"trash", {cmdBackspace}}}},
    };
    for (const auto &c : cases) {
        KeyBindings b{c.stored};
        b.upgrade(c.version);
        for (auto it = c.expectedSome.cbegin(); it != c.expectedSome.cend(); ++it) {
            // The entry is checked apart from its strokes because an empty list has to be really
            // there: for trash without a key, or for dismiss after skim took Esc, it is what a
            // later upgrade would see.
            EXPECT_TRUE(b.keys.contains(it.key())) << c.name << ": " << str(it.key());
            EXPECT_EQ(b.strokes(it.key()), it.value()) << c.name << ": " << str(it.key());
        }
        // At the current version the result must equal the input as a whole. Actions without an
        // entry stay without one, so the checks for filled-in entries below do not apply.
        if (c.version >= 3) {
            EXPECT_EQ(b, KeyBindings{c.stored}) << c.name;
            continue;
        }
        // Every catalog action now has an entry; new entries never take a stroke in use.
        QSet<KeyStroke> used;
        // Strokes of all stored ids count as used, whether or not the catalog knows the id.
        for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it) {
            for (const KeyStroke &s : *it)
                used.insert(s);
        }
        // Strokes that step 1 gave before step 2 ran.
        if (b.strokes(QStringLiteral("trash")) != c.stored.value(QStringLiteral("trash"))) {
            // A changed trash entry is the sign that step 1 ran. Its results count as used for
            // step 2, even when trash itself ended up empty and only remove gained a stroke.
            for (const char *id : {"trash", "remove"}) {
                for (const KeyStroke &s : b.strokes(QString::fromLatin1(id)))
                    used.insert(s);
            }
        }
        for (const BindableAction &a : ActionCatalog::all()) {
            EXPECT_TRUE(b.keys.contains(a.id)) << c.name << ": " << str(a.id);
            // Stored actions keep their own lists, and those named in the case were compared
            // above. The rest must be exactly what step 2 computes.
            if (c.stored.contains(a.id) || c.expectedSome.contains(a.id))
                continue;
            // Defaults are dropped stroke by stroke, not as a set. When trash holds Ctrl+Backspace
            // and a second key, remove's defaults Ctrl+Backspace and Backspace shrink to Backspace
            // alone.
            std::vector<KeyStroke> expected;
            for (const KeyStroke &s : KeyBindings::defaults().strokes(a.id)) {
                if (!used.contains(s))
                    expected.push_back(s);
            }
            EXPECT_EQ(b.strokes(a.id), expected) << c.name << ": " << str(a.id);
        }
    }
}

TEST(KeyBindings, upgradeLeavesUnknownIdsAndCollectsStrokesBeforeAddingAny)
{
    // Both `=` and Shift++ are in use, by an id the catalog does not know: volume.up gets an empty
    // list, and no two new entries compete for a stroke.
    KeyBindings b;
    b.keys[QStringLiteral("old.thing")] = {stroke(ch(u"=")), stroke(ch(u"+"), shift)};
    // Version 2 skips the trash step and runs only the filling in of missing actions.
    b.upgrade(2);
    EXPECT_TRUE(b.keys.contains(QStringLiteral("volume.up")));
    EXPECT_TRUE(b.strokes(QStringLiteral("volume.up")).empty());
    EXPECT_EQ(b.strokes(QStringLiteral("old.thing")).size(), 2u);
    // Sixty catalog actions plus the unknown id, which keeps its entry and both strokes.
    EXPECT_EQ(b.keys.size(), 61);
}

TEST(KeyBindings, storedFormIsCompactJson)
{
    KeyBindings b;
    // Entries are added in a different order from the one expected in the text. Ids are written
    // sorted, so equal bindings give equal bytes whatever the order of the hash, while the strokes
    // inside an entry keep their own order because it has meaning.
    b.keys[QStringLiteral("trash")] = {optCmdBackspace};
    b.keys[QStringLiteral("repeat")] = {stroke(ch(u"r")), stroke(Key::space(), KeyModifiers{control.rawValue | 32})};
    b.keys[QStringLiteral("dismiss")] = {};
    b.keys[QStringLiteral("skim")] = {stroke(ch(u"\"")), stroke(ch(u"\u00E9"))};
    b.keys[QStringLiteral("playPause")] = {stroke(Key::left()), stroke(Key::right()), stroke(Key::up()), stroke(Key::down()),
                                          stroke(Key::enter()), stroke(Key::escape())};
    // Modifiers are written as their raw number: option and command give 2 + 4 = 6, and control
    // with an unknown bit gives 8 + 32 = 40. The é is spelled as bytes in an ordinary literal
    // between the raw ones, because escapes are not processed inside a raw string.
    const QByteArray expected =
        R"({"keys":{"dismiss":[],)"
        R"("playPause":[{"key":"left","modifiers":0},{"key":"right","modifiers":0},{"key":"up","modifiers":0},)"
        R"({"key":"down","modifiers":0},{"key":"enter","modifiers":0},{"key":"escape","modifiers":0}],)"
        R"("repeat":[{"key":"char:r","modifiers":0},{"key":"space","modifiers":40}],)"
        R"("skim":[{"key":"char:\"","modifiers":0},{"key":"char:)" "\xC3\xA9" R"(","modifiers":0}],)"
        R"("trash":[{"key":"delete","modifiers":6}]}})";
    EXPECT_EQ(b.encoded().toStdString(), expected.toStdString());
    // Reading the text back gives the same value, so the unknown modifier bit and the empty list
    // both survive a round trip.
    EXPECT_EQ(KeyBindings::decode(expected), b);
    EXPECT_EQ(KeyBindings::decode(KeyBindings::defaults().encoded()), KeyBindings::defaults());
    // The "keys" object is written even when there is nothing in it, since decoding refuses a
    // document without that field.
    EXPECT_EQ(KeyBindings().encoded(), QByteArray(R"({"keys":{}})"));
}

TEST(KeyBindings, decodingTakesWhatItCanAndRefusesBadStrokes)
{
    // Unknown fields are ignored; a decomposed character is one character; any modifier bits.
    const KeyBindings b = KeyBindings::decode(
        R"({"version":9,"keys":{"x.custom":[{"key":"char:e\u0301","modifiers":4096,"extra":true}],"undo":[]}})");
    EXPECT_EQ(b.strokes(QStringLiteral("x.custom")), (std::vector<KeyStroke>{stroke(ch(u"\u00E9"), KeyModifiers{4096})}));
    EXPECT_TRUE(b.keys.contains(QStringLiteral("undo")));
    // This emoji is two code points, a hand and a skin tone, but one character to a reader. The
    // limit of one character per key counts that way, so it is accepted while "ab" is refused.
    EXPECT_EQ(KeyBindings::decode(R"({"keys":{"a":[{"key":"char:👍🏽","modifiers":0}]}})").strokes(QStringLiteral("a")).size(), 1u);

    using Kind = KeyBindingsDecodingError::Kind;
    // The path names the exact spot, with list positions from zero. One bad stroke refuses the
    // whole document: "char:ab" fails at keys.a[1].key although the stroke before it is good. A
    // value of the wrong JSON type is a type mismatch, but 1.5 is a number that is not whole and
    // so counts as corrupted data. A top level that is not an object is reported as invalid JSON
    // with an empty path.
    struct Case {
        const char *json;
        Kind kind;
        const char *path;
        const char *description; // checked when given
    } cases[] = {
        {R"({"keys":{"playPause":[{"key":"Space","modifiers":0}]}})", Kind::dataCorrupted, "keys.playPause[0].key", "Unknown key Space"},
        {R"({"keys":{"a":[{"key":"char:","modifiers":0}]}})", Kind::dataCorrupted, "keys.a[0].key", "Unknown key char:"},
        {R"({"keys":{"a":[{"key":"space","modifiers":0},{"key":"char:ab","modifiers":0}]}})", Kind::dataCorrupted, "keys.a[1].key", "Unknown key char:ab"},
        {R"({"keys":{"a":[{"key":"return","modifiers":0}]}})", Kind::dataCorrupted, "keys.a[0].key", "Unknown key return"},
        {R"({"keys":{"a":[{"key":"space"}]}})", Kind::keyNotFound, "keys.a[0].modifiers", nullptr},
        {R"({"keys":{"a":[{"modifiers":1}]}})", Kind::keyNotFound, "keys.a[0].key", nullptr},
        {R"({"keys":{"a":[{"key":"space","modifiers":"4"}]}})", Kind::typeMismatch, "keys.a[0].modifiers", nullptr},
        {R"({"keys":{"a":[{"key":"space","modifiers":1.5}]}})", Kind::dataCorrupted, "keys.a[0].modifiers", nullptr},
        {R"({"keys":{"a":[{"key":7,"modifiers":1}]}})", Kind::typeMismatch, "keys.a[0].key", nullptr},
        {R"({"keys":{"a":{"key":"space","modifiers":1}}})", Kind::typeMismatch, "keys.a", nullptr},
        {R"({"keys":{"a":["space"]}})", Kind::typeMismatch, "keys.a[0]", nullptr},
        {R"({"keys":[]})", Kind::typeMismatch, "keys", nullptr},
        {R"({"bindings":{}})", Kind::keyNotFound, "keys", nullptr},
        {R"([])", Kind::invalidJson, "", nullptr},
        {R"({"keys":{)", Kind::invalidJson, "", nullptr},
        {"", Kind::invalidJson, "", nullptr},
    };
    for (const auto &c : cases) {
        try {
            KeyBindings::decode(c.json);
            // Reached only if decoding did not throw. It records a failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "decoded: " << c.json;
        } catch (const KeyBindingsDecodingError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.json;
            EXPECT_EQ(str(e.codingPath()), c.path) << c.json;
            if (c.description) {
                EXPECT_EQ(str(e.description()), c.description) << c.json;
            }
        }
    }
}

namespace {
// The member order matters: the folder must exist before the settings take their path from it, and
// members are destroyed in reverse, so the settings go before the folder does.
struct Store {
    test::TempFolder dir;
    UserDefaults defaults{dir.path(QStringLiteral("settings.json"))};
    QStringList changes;
    Store()
    {
        // Records the changed keys in the order they are reported, which lets tests check both
        // what was written and in which sequence. The lambda holds this, so a Store has to stay
        // where it was made.
        QObject::connect(&defaults, &UserDefaults::changed, [this](const QString &key) { changes << key; });
    }
};
} // namespace

TEST(KeyBindingsLoad, nothingStoredGivesTheDefaultsAndMarksTheLayout)
{
    Store s;
    EXPECT_EQ(KeyBindings::load(s.defaults), KeyBindings::defaults());
    // The defaults are returned but not saved. Only the version is written, so later starts still
    // find no stored bindings and go on using the built-in defaults.
    EXPECT_FALSE(s.defaults.hasStoredValue(KeyBindings::defaultsKey));
    EXPECT_EQ(s.defaults.integerValue(KeyBindings::versionKey), 3);
}

TEST(KeyBindingsLoad, upgradesStoredBindingsAndWritesThemBeforeTheVersion)
{
    Store s;
    // An old layout: modifiers 4 is command alone, so trash sits on Ctrl+Backspace and remove on
    // plain Backspace, the state that the first upgrade step looks for.
    const QByteArray old = R"({"keys":{"trash":[{"key":"delete","modifiers":4}],"remove":[{"key":"delete","modifiers":0}]}})";
    s.defaults.setData(KeyBindings::defaultsKey, old);
    s.defaults.set(KeyBindings::versionKey, 1);
    // The two writes above were reported as well; clearing them leaves only what load() does.
    s.changes.clear();

    const KeyBindings loaded = KeyBindings::load(s.defaults);
    EXPECT_EQ(loaded.strokes(QStringLiteral("trash")), std::vector<KeyStroke>{optCmdBackspace});
    EXPECT_EQ(loaded.strokes(QStringLiteral("remove")), (std::vector<KeyStroke>{backspace, cmdBackspace}));
    // The two stored entries have grown to one for each of the sixty catalog actions, and the
    // filled-in form is also what gets saved.
    EXPECT_EQ(loaded.keys.size(), 60);
    EXPECT_EQ(s.defaults.dataValue(KeyBindings::defaultsKey), loaded.encoded());
    EXPECT_EQ(s.defaults.integerValue(KeyBindings::versionKey), 3);
    // The version goes last because it vouches for the bindings. Version 3 beside bindings of
    // layout 1 would make the next load skip the upgrade they still need.
    EXPECT_EQ(s.changes, (QStringList{KeyBindings::defaultsKey, KeyBindings::versionKey}));

    // A second start finds the layout current and changes nothing.
    s.changes.clear();
    // The second UserDefaults reads the same path, so the changes have to be on disk before it is
    // opened.
    ASSERT_TRUE(s.defaults.flush());
    UserDefaults reopened(s.defaults.filePath());
    EXPECT_EQ(KeyBindings::load(reopened), loaded);
    EXPECT_EQ(reopened.dataValue(KeyBindings::defaultsKey), loaded.encoded());
}

TEST(KeyBindingsLoad, unreadableBindingsFallBackToTheDefaultsAndStayStored)
{
    Store s;
    // "Space" with a capital is not a stored key name, so decoding throws, and load() has to turn
    // that into the defaults instead of passing the error on.
    const QByteArray broken = R"({"keys":{"playPause":[{"key":"Space","modifiers":0}]}})";
    s.defaults.setData(KeyBindings::defaultsKey, broken);
    EXPECT_EQ(KeyBindings::load(s.defaults), KeyBindings::defaults());
    // The unreadable bytes are left untouched, not replaced by the defaults, so what was stored is
    // not lost. The version is still moved to 3.
    EXPECT_EQ(s.defaults.dataValue(KeyBindings::defaultsKey), broken);
    EXPECT_EQ(s.defaults.integerValue(KeyBindings::versionKey), 3);
}

TEST(KeyBindingsLoad, bindingsThatCannotBeWrittenLeaveTheVersionAsItWas)
{
    test::TempFolder dir;
    const QString settings = dir.path(QStringLiteral("settings.json"));
    {
        // The inner scope ends this object before the path is opened again below, so the layout 1
        // settings are prepared by one instance and upgraded by another.
        UserDefaults defaults(settings);
        defaults.setData(KeyBindings::defaultsKey, R"({"keys":{"trash":[{"key":"delete","modifiers":4}]}})");
        defaults.set(KeyBindings::versionKey, 1);
    }
    UserDefaults defaults(settings);
    // The settings file's path is taken by a folder now: nothing can be written.
    QFile::remove(settings);
    // The file has to be removed first, as a folder cannot be created under a name that a file
    // still holds.
    dir.makeFolder(QStringLiteral("settings.json"));

    const KeyBindings loaded = KeyBindings::load(defaults);
    // This run uses the upgraded bindings. The bindings and the version reach the disk in one
    // file, whole or not at all, so the disk never holds the new version with old bindings:
    // here it keeps neither, and the next start upgrades the old stored bindings again.
    EXPECT_EQ(loaded.strokes(QStringLiteral("trash")), std::vector<KeyStroke>{optCmdBackspace});
    // The failed write shows up here, in the result of flush(); load() itself still returned
    // bindings that can be used. The folder in the way is not replaced.
    EXPECT_FALSE(defaults.flush());
    EXPECT_TRUE(QFileInfo(settings).isDir());
}

TEST(KeyBindingsLoad, readStoredUpgradesInMemoryAndWritesNothing)
{
    Store s;
    // Nothing stored gives an empty result, not the defaults, so a caller can tell the two apart.
    // load() hides that difference.
    EXPECT_FALSE(KeyBindings::readStored(s.defaults)) << "nothing stored";
    s.defaults.setData(KeyBindings::defaultsKey, R"({"keys":{"trash":[{"key":"delete","modifiers":4}]}})");
    s.defaults.set(KeyBindings::versionKey, 1);
    s.changes.clear();
    const std::optional<KeyBindings> read = KeyBindings::readStored(s.defaults);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->strokes(QStringLiteral("trash")), std::vector<KeyStroke>{optCmdBackspace});
    // The upgraded trash stroke exists only in the returned value: no key was reported as changed
    // and the version stays 1, so a later load() still finds the upgrade to do.
    EXPECT_TRUE(s.changes.isEmpty());
    EXPECT_EQ(s.defaults.integerValue(KeyBindings::versionKey), 1);
    // Unreadable data also gives an empty result, where load() would fall back to the defaults.
    s.defaults.setData(KeyBindings::defaultsKey, "{");
    EXPECT_FALSE(KeyBindings::readStored(s.defaults)) << "unreadable";
}

TEST(KeyBindingsLoad, storeWritesTheBindingsOnly)
{
    Store s;
    KeyBindings b = KeyBindings::defaults();
    b.unbind(QStringLiteral("undo"));
    EXPECT_TRUE(b.store(s.defaults));
    // Only the bindings are written, not the version, so load() has to have marked the layout
    // beforehand. With no version stored, the next load would treat these bindings as the oldest
    // layout and, for instance, move a trash key that was deliberately set to Ctrl+Backspace.
    EXPECT_EQ(s.changes, QStringList{KeyBindings::defaultsKey});
    EXPECT_EQ(KeyBindings::decode(*s.defaults.dataValue(KeyBindings::defaultsKey)), b);
}
