/*
 * Checks the path from a raw key event to what the program does with it. The platform name decides
 * whether scan codes can be read as key positions; Qt's key, the scan code and the modifiers then
 * give a stroke or nothing. The stroke and the state of the window decide whether the key is
 * offered to the handler, to the menus, to both or to neither. Function keys make no stroke and
 * take a route of their own, and a last check picks out the strokes that close a window.
 */
#include "app/look/KeyEvents.h"

#include "tests/support/KeyShorthand.h"

#include <gtest/gtest.h>

namespace moravel {
namespace {

using namespace test::keys;
using KeyEvents::Positions;

// XKB key codes of a US keyboard (the evdev codes + 8).
namespace code {
// The digit row is contiguous, from 1 at code 10 to 0 at code 19, and the loop over digitAt below
// relies on that.
constexpr quint32 digit1 = 10, digit5 = 14, digit0 = 19;
constexpr quint32 q = 24, a = 38, f = 41, l = 46, semicolon = 47, z = 52, m = 58, slash = 61;
constexpr quint32 space = 65, keypad1 = 87, keypadEnter = 104, returnKey = 36;
} // namespace code

// One key event and the stroke it must give. The text in what is printed on failure, as the rows
// are otherwise hard to tell apart.
struct Case {
    const char *what;
    int qtKey;
    // Read as a position only when positions is xkb; with none, the same code must have no
    // influence on the stroke.
    quint32 scanCode;
    Qt::KeyboardModifiers modifiers;
    Positions positions;
    // Empty when the event must give no stroke at all, which differs from a stroke with an empty
    // character.
    std::optional<KeyStroke> expected;
};

// Builds an expected stroke, without modifiers unless some are given. It returns a plain
// KeyStroke, which converts to the optional that the table and the route functions take.
KeyStroke s(Key key, KeyModifiers modifiers = none) { return {std::move(key), modifiers}; }

class KeyStrokeFromEvent : public testing::TestWithParam<Case> {};

TEST_P(KeyStrokeFromEvent, givesTheStrokeOfThePosition)
{
    const Case &c = GetParam();
    EXPECT_EQ(KeyEvents::stroke(c.qtKey, c.scanCode, c.modifiers, c.positions), c.expected) << c.what;
}

const Qt::KeyboardModifiers noMods = Qt::NoModifier;
const Qt::KeyboardModifiers shiftMod = Qt::ShiftModifier;
const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

// The rows also fix how modifiers translate: Ctrl becomes command, Alt becomes option, Meta
// becomes control, Shift stays shift, and the keypad bit is dropped. Order of precedence shows in
// pairs of rows. Code 38 with Cyrillic ef gives "a" by position, but code 24 with a Latin A stays
// "a" although a US keyboard has "q" there. A dead key at that same code 24 gives nothing, so the
// position must not be consulted before dead keys are ruled out.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyStrokeFromEvent,
    testing::Values(
        // Named keys go by Qt's key, whatever the position.
        Case{"Return", Qt::Key_Return, code::returnKey, noMods, Positions::xkb, s(Key::enter())},
        Case{"keypad Enter", Qt::Key_Enter, code::keypadEnter, Qt::KeypadModifier, Positions::xkb, s(Key::enter())},
        Case{"Space", Qt::Key_Space, code::space, noMods, Positions::xkb, s(Key::space())},
        Case{"Backspace", Qt::Key_Backspace, 22, ctrl | Qt::AltModifier, Positions::xkb,
             s(Key::deleteKey(), option | command)},
        Case{"Delete", Qt::Key_Delete, 119, noMods, Positions::xkb, s(Key::deleteKey())},
        Case{"Esc", Qt::Key_Escape, 9, noMods, Positions::xkb, s(Key::escape())},
        Case{"arrow with Alt", Qt::Key_Left, 113, Qt::AltModifier, Positions::xkb, s(Key::left(), option)},
        Case{"arrow down", Qt::Key_Down, 116, noMods, Positions::none, s(Key::down())},
        Case{"arrow keys keep the keypad bit out", Qt::Key_Up, 111, Qt::KeypadModifier, Positions::xkb, s(Key::up())},
        // Digits by position: Shift with the 1 key is "1" with Shift, not "!".
        Case{"shifted digit", Qt::Key_Exclam, code::digit1, shiftMod | ctrl, Positions::xkb, s(ch(u"1"), shift | command)},
        Case{"digit 0", Qt::Key_0, code::digit0, ctrl, Positions::xkb, s(ch(u"0"), command)},
        Case{"digit on an AZERTY layout", Qt::Key_ParenLeft, code::digit5, ctrl, Positions::xkb, s(ch(u"5"), command)},
        Case{"keypad digits give their character", Qt::Key_1, code::keypad1, Qt::KeypadModifier, Positions::xkb, s(ch(u"1"))},
        Case{"without positions a shifted digit keeps its character", Qt::Key_Exclam, code::digit1, shiftMod,
             Positions::none, s(ch(u"!"), shift)},
        // Letters: lower case with Shift.
        Case{"shifted letter", Qt::Key_A, code::a, shiftMod, Positions::xkb, s(ch(u"a"), shift)},
        Case{"letter with Ctrl", Qt::Key_F, code::f, ctrl, Positions::xkb, s(ch(u"f"), command)},
        Case{"Super is the control bit", Qt::Key_L, code::l, Qt::MetaModifier, Positions::xkb, s(ch(u"l"), control)},
        Case{"letters without positions", Qt::Key_Z, code::z, ctrl | shiftMod, Positions::none, s(ch(u"z"), shift | command)},
        // An ASCII character of another Latin layout is that character (AZERTY's A at Q's place).
        Case{"AZERTY letter stays itself", Qt::Key_A, code::q, noMods, Positions::xkb, s(ch(u"a"))},
        // Cyrillic: the letter keys give the US letters of their positions.
        Case{"Cyrillic ef at the A key", 0x0424, code::a, noMods, Positions::xkb, s(ch(u"a"))},
        Case{"Cyrillic ve at the D key with Shift", 0x0412, 40, shiftMod, Positions::xkb, s(ch(u"d"), shift)},
        Case{"Cyrillic softsign at the M key", 0x042C, code::m, noMods, Positions::xkb, s(ch(u"m"))},
        // A non-Latin character outside the letter rows stays the layout's own.
        Case{"Cyrillic zhe at the semicolon key", 0x0416, code::semicolon, noMods, Positions::xkb, s(ch(u"\u0436"))},
        Case{"Cyrillic without positions", 0x0424, code::a, noMods, Positions::none, s(ch(u"\u0444"))},
        Case{"German umlaut key", Qt::Key_Adiaeresis, 48, noMods, Positions::xkb, s(ch(u"\u00E4"))},
        // Shifted symbols by their character.
        Case{"plus", Qt::Key_Plus, 21, shiftMod, Positions::xkb, s(ch(u"+"), shift)},
        Case{"question mark", Qt::Key_Question, code::slash, shiftMod | ctrl, Positions::xkb, s(ch(u"?"), shift | command)},
        Case{"comma", Qt::Key_Comma, 59, ctrl, Positions::xkb, s(ch(u","), command)},
        Case{"Tab", Qt::Key_Tab, 23, noMods, Positions::xkb, s(ch(u"\t"))},
        Case{"Tab with Shift", Qt::Key_Backtab, 23, shiftMod, Positions::xkb, s(ch(u"\t"), shift)},
        // No stroke: dead keys, lone modifiers, function keys, unknown keys, a capital that
        // lower-cases to two characters.
        Case{"dead key", Qt::Key_Dead_Acute, 21, noMods, Positions::xkb, std::nullopt},
        Case{"dead key at a letter position", Qt::Key_Dead_Circumflex, code::q, noMods, Positions::xkb, std::nullopt},
        Case{"lone Shift", Qt::Key_Shift, 50, shiftMod, Positions::xkb, std::nullopt},
        Case{"F5", Qt::Key_F5, 71, noMods, Positions::xkb, std::nullopt},
        Case{"unknown key", Qt::Key_unknown, 0, noMods, Positions::xkb, std::nullopt},
        Case{"no key", 0, 0, noMods, Positions::none, std::nullopt},
        Case{"dotted capital I", 0x0130, 200, noMods, Positions::xkb, std::nullopt}));

TEST(KeyEventsTables, coverTheDigitRowAndTheThreeLetterRows)
{
    // Codes are walked in keyboard order, so 0 comes last: code 10 adds "1", code 18 adds "9" and
    // code 19 adds "0".
    QString digits;
    for (quint32 c = code::digit1; c <= code::digit0; ++c)
        digits += KeyEvents::digitAt(c);
    EXPECT_EQ(digits, QStringLiteral("1234567890"));
    // Codes 9 and 20 are the direct neighbours of the row and catch a range that is one too wide
    // at either end.
    EXPECT_TRUE(KeyEvents::digitAt(code::digit1 - 1).isEmpty());
    EXPECT_TRUE(KeyEvents::digitAt(code::digit0 + 1).isEmpty());

    QString letters;
    // Going through all 256 codes, not just the three rows, also proves that no other code gives a
    // letter. The result is in code order, so a letter at the wrong place fails as well as a
    // missing one; semicolon at 47 must add nothing between "l" and "z".
    for (quint32 c = 0; c < 256; ++c)
        letters += KeyEvents::letterAt(c);
    EXPECT_EQ(letters, QStringLiteral("qwertyuiopasdfghjklzxcvbnm"));
}

TEST(KeyEventsPositions, areKeyCodesOnX11Only)
{
    // The arguments are names of Qt platform plugins. Any platform answering none falls back on
    // the character Qt reports, as the table rows without positions show.
    EXPECT_EQ(KeyEvents::positionsFor(QStringLiteral("xcb")), Positions::xkb);
    EXPECT_EQ(KeyEvents::positionsFor(QStringLiteral("wayland")), Positions::none);
    EXPECT_EQ(KeyEvents::positionsFor(QStringLiteral("offscreen")), Positions::none);
}

// A route has two independent flags. Being the uncovered main window is the condition for either
// of them; editing text then takes away only the handler.
TEST(KeyEventsRoute, offersOnlyKeysOfTheUncoveredMainWindow)
{
    using KeyEvents::Context;
    using KeyEvents::Route;
    const std::optional<KeyStroke> space = s(Key::space());
    // Only the main window flag is named; the flags left out keep their defaults, so this is a
    // main window with nothing over it and no text being edited.
    const Context main{.isMainWindow = true};

    EXPECT_EQ(KeyEvents::route(space, main), (Route{.toHandler = true, .toMenus = true}));
    // Editing text keeps Space, arrows, Return and Delete for the field; menu keys still work.
    EXPECT_EQ(KeyEvents::route(space, {.isMainWindow = true, .isEditingText = true}),
              (Route{.toHandler = false, .toMenus = true}));
    // Under a sheet or a popup, and in other windows, every key goes on.
    EXPECT_EQ(KeyEvents::route(space, {.isMainWindow = true, .isCovered = true}), Route{});
    // Being covered wins over editing text: alone, editing would still let the key through to the
    // menus.
    EXPECT_EQ(KeyEvents::route(space, {.isMainWindow = true, .isCovered = true, .isEditingText = true}), Route{});
    // The default context is not the main window, and that alone is enough to offer the key to
    // nobody.
    EXPECT_EQ(KeyEvents::route(space, {}), Route{});
    // No stroke, nothing to offer.
    EXPECT_EQ(KeyEvents::route(std::nullopt, main), Route{});

    // A function key is the menus' alone, also while text is edited.
    EXPECT_EQ(KeyEvents::routeFunctionKey(main), (Route{.toHandler = false, .toMenus = true}));
    // The result is the same as without text editing, because the handler was never offered the
    // key in the first place.
    EXPECT_EQ(KeyEvents::routeFunctionKey({.isMainWindow = true, .isEditingText = true}),
              (Route{.toHandler = false, .toMenus = true}));
    EXPECT_EQ(KeyEvents::routeFunctionKey({.isMainWindow = true, .isCovered = true}), Route{});
    EXPECT_EQ(KeyEvents::routeFunctionKey({}), Route{});
}

TEST(KeyEventsFunctionKeys, areNumberedAndTakenOnlyWithoutModifiers)
{
    // The number is the one on the key, counted from 1 and not from 0. The keypad bit does not
    // count as a modifier here, while Ctrl and Meta make the key unusable.
    EXPECT_EQ(KeyEvents::functionKey(Qt::Key_F11, Qt::NoModifier), 11);
    EXPECT_EQ(KeyEvents::functionKey(Qt::Key_F1, Qt::KeypadModifier), 1);
    EXPECT_EQ(KeyEvents::functionKey(Qt::Key_F35, Qt::NoModifier), 35);
    EXPECT_EQ(KeyEvents::functionKey(Qt::Key_F11, Qt::ControlModifier), std::nullopt);
    EXPECT_EQ(KeyEvents::functionKey(Qt::Key_F11, Qt::MetaModifier), std::nullopt);
    // Keys outside the function key range give an empty result rather than a number computed from
    // their distance to F1.
    EXPECT_EQ(KeyEvents::functionKey(Qt::Key_Escape, Qt::NoModifier), std::nullopt);
    EXPECT_EQ(KeyEvents::functionKey(Qt::Key_A, Qt::NoModifier), std::nullopt);
    // Function keys make no stroke.
    EXPECT_EQ(KeyEvents::stroke(Qt::Key_F11, 95, Qt::NoModifier, Positions::xkb), std::nullopt);
}

TEST(KeyEventsClosingKeys, areEscAloneAndCtrlW)
{
    // Modifiers must match exactly, so Esc with Shift and Ctrl+Shift+W leave the window open. A
    // key that made no stroke closes nothing either.
    EXPECT_TRUE(KeyEvents::closesWindow(s(Key::escape())));
    EXPECT_TRUE(KeyEvents::closesWindow(s(ch(u"w"), command)));
    EXPECT_FALSE(KeyEvents::closesWindow(s(Key::escape(), shift)));
    EXPECT_FALSE(KeyEvents::closesWindow(s(ch(u"w"))));
    EXPECT_FALSE(KeyEvents::closesWindow(s(ch(u"w"), shift | command)));
    EXPECT_FALSE(KeyEvents::closesWindow(s(ch(u"q"), command)));
    EXPECT_FALSE(KeyEvents::closesWindow(std::nullopt));
}

} // namespace
} // namespace moravel
