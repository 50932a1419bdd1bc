/*
 * Checks the decisions behind the shortcut editor as plain function calls: a query goes in and a
 * list of actions comes out, a key press becomes a decision, a row state becomes a look, an
 * outcome becomes a message. No window and no event loop take part, so a failure here points at
 * the rules and not at event delivery. The larger sets are tables whose label or query is streamed
 * into the failure message, which tells which entry broke.
 */
#include "app/shortcuts/ShortcutRules.h"

#include "tests/support/KeyShorthand.h"

#include <gtest/gtest.h>

namespace moravel {
namespace {

using namespace test::keys;
using DecisionKind = ShortcutRules::KeyDecision::Kind;

// Reduces actions to their ids without sorting them, so a comparison of two lists also checks the
// order.
QStringList ids(const std::vector<BindableAction> &actions)
{
    QStringList list;
    for (const BindableAction &action : actions)
        list << action.id;
    return list;
}

// Gives UTF-8 as a std::string, so results compare directly with the narrow literals, arrows and
// curly apostrophes included, and print readably when they differ.
std::string text(const QString &s)
{
    return s.toStdString();
}

// A match on a name or on the text of one stroke is enough. "  SPACE\t" loses its blanks and its
// case and then matches the stroke text of playPause, while "triage", the name of a group, finds
// nothing. Results come in catalogue order: "ctrl" gives skim before filter, although filter is
// bound first below.
TEST(ShortcutFilter, matchesNamesAndStrokeTextsIgnoringCaseAndBlanksButNeverGroupNames)
{
    KeyBindings bindings;
    // The whole table is replaced, so the default strokes cannot add matches. Of the two strokes
    // of skim just the second contains Ctrl, which shows that the search goes past the first.
    bindings.keys = {
        {QStringLiteral("playPause"), {KeyStroke{Key::space(), none}}},
        {QStringLiteral("filter"), {KeyStroke{ch(u"f"), command}}},
        {QStringLiteral("skim"), {KeyStroke{ch(u"k"), shift}, KeyStroke{ch(u"k"), command | shift}}},
    };
    struct Case {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"  SPACE\t", {"playPause"}},
        {"Volume", {"volume.down", "volume.up"}},
        {"ctrl", {"skim", "filter"}},
        {"ctrl+shift+k", {"skim"}},
        {"triage", {}},
        {"nothing like it", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(ShortcutRules::visibleActions(QString::fromUtf8(c.query), bindings)), c.expected) << c.query;

    // A blank query keeps the whole catalogue in its order.
    EXPECT_EQ(ids(ShortcutRules::visibleActions(QStringLiteral(" \t "), bindings)), ids(ActionCatalog::all()));
}

struct KeyCase {
    const char *what;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    DecisionKind kind;
    // The stroke's text when assigned, the message when refused.
    const char *result;
    // Native codes are left at 0 where the Qt key alone decides. The entries that set them depend
    // on them: Shift with the 2 key arrives as Key_At, and scan code 11 turns it back into
    // "Shift+2".
    quint32 scanCode = 0;
    quint32 keysym = 0;
};

// A key down has four outcomes: cancel ends the recording silently, wait keeps it open for the
// rest of the stroke, assign yields a stroke, and refuse yields a message in place of a stroke.
TEST(ShortcutRecording, decidesWhatOneKeyDownDoes)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, alt = Qt::AltModifier, sh = Qt::ShiftModifier,
                                super = Qt::MetaModifier, no = Qt::NoModifier;
    // Near neighbours mark the borders. Ctrl+Shift+Q is refused like Ctrl+Q, but Ctrl+Alt+Q is
    // free. F5 alone cancels without a word, while Alt+F4 needs a message. Key_Backtab has to be
    // named Tab. Key_Meta stands for two keys, and the native codes tell the Alt key's Meta
    // symbol, which waits, from Super, which is refused.
    const KeyCase cases[] = {
        {"plain Esc cancels", Qt::Key_Escape, no, DecisionKind::cancel, ""},
        {"Shift+Esc is a stroke", Qt::Key_Escape, sh, DecisionKind::assign, "Shift+Esc"},
        {"a function key makes no stroke", Qt::Key_F5, no, DecisionKind::cancel, ""},
        {"a dead key makes no stroke", Qt::Key_Dead_Acute, no, DecisionKind::cancel, ""},
        {"Shift alone waits for the key", Qt::Key_Shift, sh, DecisionKind::wait, ""},
        {"Ctrl alone waits", Qt::Key_Control, ctrl, DecisionKind::wait, ""},
        {"Caps Lock waits", Qt::Key_CapsLock, no, DecisionKind::wait, ""},
        {"AltGr waits", Qt::Key_AltGr, no, DecisionKind::wait, ""},
        {"Alt after Shift (the Meta symbol) waits", Qt::Key_Meta, sh, DecisionKind::wait, "", 64, 0xffe7},
        {"a letter", Qt::Key_K, no, DecisionKind::assign, "K"},
        {"Tab", Qt::Key_Tab, no, DecisionKind::assign, "Tab"},
        {"Return", Qt::Key_Return, no, DecisionKind::assign, "Return"},
        {"Ctrl+Return", Qt::Key_Return, ctrl, DecisionKind::assign, "Ctrl+Return"},
        {"Ctrl+Alt+Q is free", Qt::Key_Q, ctrl | alt, DecisionKind::assign, "Ctrl+Alt+Q"},
        {"the Trash key stays free", Qt::Key_Backspace, ctrl | alt, DecisionKind::assign, "Ctrl+Alt+Backspace"},
        {"Ctrl with an arrow", Qt::Key_Left, ctrl, DecisionKind::assign, "Ctrl+←"},
        {"Shift with the 2 key keeps the digit", Qt::Key_At, sh, DecisionKind::assign, "Shift+2", 11},
        {"Ctrl+Q", Qt::Key_Q, ctrl, DecisionKind::refuse, "Ctrl+Q belongs to the desktop or the menus. Pick another."},
        {"Ctrl+Shift+Q", Qt::Key_Q, ctrl | sh, DecisionKind::refuse,
         "Ctrl+Shift+Q belongs to the desktop or the menus. Pick another."},
        {"Ctrl+Space", Qt::Key_Space, ctrl | alt | sh, DecisionKind::refuse,
         "Ctrl+Alt+Shift+Space belongs to the desktop or the menus. Pick another."},
        {"Alt+Tab", Qt::Key_Tab, alt, DecisionKind::refuse, "Alt+Tab switches windows on the desktop. Pick another."},
        {"Alt+Shift+Tab", Qt::Key_Backtab, alt | sh, DecisionKind::refuse,
         "Alt+Shift+Tab switches windows on the desktop. Pick another."},
        {"Alt+F4", Qt::Key_F4, alt, DecisionKind::refuse, "Alt+F4 closes windows on the desktop. Pick another."},
        {"Ctrl+Alt+Delete", Qt::Key_Delete, ctrl | alt, DecisionKind::refuse,
         "Ctrl+Alt+Delete opens the desktop’s log-out dialog. Pick another."},
        {"Ctrl+Alt+arrow", Qt::Key_Right, ctrl | alt, DecisionKind::refuse,
         "Ctrl+Alt+→ switches workspaces on the desktop. Pick another."},
        {"Super alone", Qt::Key_Super_L, no, DecisionKind::refuse,
         "Super belongs to the desktop, which keeps the Super key. Pick another."},
        {"the Super key as X names it", Qt::Key_Meta, no, DecisionKind::refuse,
         "Super belongs to the desktop, which keeps the Super key. Pick another.", 133, 0xffeb},
        {"Super with a key", Qt::Key_K, super, DecisionKind::refuse,
         "Super+K belongs to the desktop, which keeps the Super key. Pick another."},
        {"Print", Qt::Key_Print, no, DecisionKind::refuse, "Print takes screenshots on the desktop. Pick another."},
        {"Shift+Print", Qt::Key_Print, sh, DecisionKind::refuse, "Shift+Print takes screenshots on the desktop. Pick another."},
    };
    for (const KeyCase &c : cases) {
        // The event takes the scan code before the modifiers, unlike the order in KeyCase.
        // Positions::xkb makes the scan codes count as key positions.
        const ShortcutRules::KeyDecision decision =
            ShortcutRules::decide({c.qtKey, c.scanCode, c.modifiers, c.keysym}, KeyEvents::Positions::xkb);
        EXPECT_EQ(decision.kind, c.kind) << c.what;
        // Cancel and wait carry no result, so for them the kind is the whole check. The ASSERT
        // stops before an empty stroke would be dereferenced.
        if (c.kind == DecisionKind::assign) {
            ASSERT_TRUE(decision.stroke) << c.what;
            EXPECT_EQ(text(decision.stroke->displayText()), c.result) << c.what;
        } else if (c.kind == DecisionKind::refuse) {
            EXPECT_EQ(text(decision.refusal), c.result) << c.what;
            EXPECT_FALSE(decision.stroke) << c.what;
        }
    }
}

// The id has to be in the catalogue, because the lookup result is dereferenced directly.
BindableAction catalogAction(const char *id)
{
    return *ActionCatalog::action(QString::fromUtf8(id));
}

// A RowState holds the action, its strokes, whether it is recording, a refusal and a conflict, in
// that order. The second argument of rowLook says whether the pointer is over the row.
TEST(ShortcutRowLook, showsWhatTheRowStateSays)
{
    const BindableAction filter = catalogAction("filter");
    const BindableAction skim = catalogAction("skim");
    const KeyStroke ctrlF{ch(u"f"), command};
    const KeyStroke k{ch(u"k"), none};

    // The row still has Ctrl+F while it records; the prompt has to replace its keycaps.
    ShortcutRules::RowState recording{filter, {ctrlF}, true, std::nullopt, std::nullopt};
    ShortcutRules::RowLook look = ShortcutRules::rowLook(recording, false);
    EXPECT_EQ(look.text, "Press keys…");
    EXPECT_TRUE(look.keycaps.isEmpty());
    EXPECT_EQ(look.textColour, ThemeColour::accentInk);
    EXPECT_EQ(look.outline, ThemeColour::focusRing);
    EXPECT_EQ(look.halo, ThemeColour::accentSoft);
    EXPECT_EQ(look.fieldAccessibleName, "Recording. Press the new keys, or Esc to cancel");

    // Each stroke gets its own keycap, while the accessible name joins them with "or". The same
    // state is asked for with and without the pointer, since that alone decides whether the remove
    // button shows.
    ShortcutRules::RowState two{filter, {ctrlF, k}, false, std::nullopt, std::nullopt};
    look = ShortcutRules::rowLook(two, true);
    EXPECT_EQ(look.keycaps, QStringList({"Ctrl+F", "K"}));
    EXPECT_EQ(look.outline, ThemeColour::controlBorder);
    EXPECT_FALSE(look.halo);
    EXPECT_TRUE(look.showsRemove);
    EXPECT_FALSE(look.refusal || look.conflict);
    EXPECT_EQ(look.fieldAccessibleName, "Filter the list: Ctrl+F or K. Change");
    EXPECT_EQ(look.removeAccessibleName, "Remove the shortcut for Filter the list");
    EXPECT_FALSE(ShortcutRules::rowLook(two, false).showsRemove);

    ShortcutRules::RowState empty{filter, {}, false, std::nullopt, std::nullopt};
    look = ShortcutRules::rowLook(empty, true);
    EXPECT_EQ(look.text, "None");
    EXPECT_EQ(look.textColour, ThemeColour::inkFaint);
    EXPECT_FALSE(look.showsRemove) << "nothing to remove, even under the pointer";

    // The conflict carries the other action, so the row of filter names skim and not itself.
    ShortcutRules::RowState shared{filter, {k}, false, std::nullopt, KeyBindings::Conflict{skim, k}};
    look = ShortcutRules::rowLook(shared, false);
    EXPECT_EQ(look.outline, ThemeColour::danger);
    EXPECT_EQ(look.conflict, "K is also used by Skim on or off");

    // A refusal shows instead of the conflict.
    shared.refusal = QStringLiteral("Ctrl+Q belongs to the desktop or the menus. Pick another.");
    // The conflict is still set in the state here. The outline is the danger colour in both cases,
    // so the texts have to tell them apart.
    look = ShortcutRules::rowLook(shared, false);
    EXPECT_EQ(look.refusal, shared.refusal);
    EXPECT_FALSE(look.conflict);
    EXPECT_EQ(look.outline, ThemeColour::danger);
}

// The last member of a ToastText is true for the two failures and false for the successes. A
// failed import explains itself in a sentence around the file name, a failed export gives the bare
// name.
TEST(ShortcutTexts, toastsAndTheRestoreQuestion)
{
    EXPECT_EQ(ShortcutRules::importToast("mine.json", true),
              (ShortcutRules::ToastText{"Imported the shortcuts", "mine.json", false}));
    EXPECT_EQ(ShortcutRules::importToast("mine.json", false),
              (ShortcutRules::ToastText{"Couldn’t read the shortcuts", "mine.json isn’t a Moravel shortcuts file", true}));
    EXPECT_EQ(ShortcutRules::exportToast("mine.json", true),
              (ShortcutRules::ToastText{"Exported the shortcuts", "mine.json", false}));
    EXPECT_EQ(ShortcutRules::exportToast("mine.json", false),
              (ShortcutRules::ToastText{"Couldn’t export the shortcuts", "mine.json", true}));
    EXPECT_EQ(ShortcutRules::exportFileName(), "Moravel shortcuts.json");

    EXPECT_FALSE(ShortcutRules::restoreNeedsAsking(KeyBindings::defaults()));
    KeyBindings changed = KeyBindings::defaults();
    // One removed binding already counts as a change worth asking about.
    changed.unbind(QStringLiteral("filter"));
    EXPECT_TRUE(ShortcutRules::restoreNeedsAsking(changed));
}

} // namespace
} // namespace moravel
