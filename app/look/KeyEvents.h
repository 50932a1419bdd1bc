#pragma once

#include "core/commands/KeyStroke.h"

#include <QString>
#include <Qt>

#include <optional>

namespace moravel {

// How a key-down becomes a `KeyStroke`, and who gets to see it. Pure functions, so that the
// keyboard host (KeyCommandHost) and the shortcut editor agree and both can be tested without a
// display.
namespace KeyEvents {

// Whether the native scan code of a key event names the key's position. On X11 it is the XKB
// key code (the evdev code + 8), the same for a key whatever the layout; elsewhere (offscreen,
// Wayland) it is not relied on and keys go by their character.
enum class Positions { xkb, none };

// The positions of the platform Qt runs on ("xcb" → xkb).
Positions positionsFor(const QString &platformName);

// The digit of the key at an XKB key code of the digit row ("1" for 10 … "0" for 19), or an
// empty text. Whatever the layout and the modifiers: Shift with the 1 key still gives "1".
QString digitAt(quint32 scanCode);
// The letter of the US layout at an XKB key code ("a" for 38), or an empty text; used for keys
// whose own character is not ASCII, so that letter bindings keep working on other layouts.
QString letterAt(quint32 scanCode);

// The stroke of a key-down: Shift → shift, Alt → option, Ctrl → command, Super/Meta → control, as
// the stored modifier bits are named (other modifier bits, the keypad's and the group switch,
// are ignored); the key by its Qt key first (Return and
// keypad Enter, Space, Backspace and Delete, Esc, the arrows), then by position in the digit
// row, then by the character the key gives with Shift but without the other modifiers (which
// `qtKey` is on every platform), lower-cased; a non-ASCII character becomes the US letter of
// its position where there is one. None for keys without a character (dead keys, function
// keys, lone modifiers).
std::optional<KeyStroke> stroke(int qtKey, quint32 scanCode, Qt::KeyboardModifiers modifiers, Positions positions);

// The stored modifier bits of Qt's modifiers, named as `stroke` names them.
KeyModifiers modifierBits(Qt::KeyboardModifiers modifiers);

// The number of a function key pressed without Shift, Ctrl, Alt or Super (11 for F11): keys no
// stroke stands for, which only the menus' own keys use. None for every other key-down.
std::optional<int> functionKey(int qtKey, Qt::KeyboardModifiers modifiers);

// Where a key-down goes.
struct Context {
    // The key-down is for the main window (not another window, popup or dialog).
    bool isMainWindow = false;
    // A sheet (a window-modal dialog) or a popup is open over the main window.
    bool isCovered = false;
    // The focused widget edits text (the filter field, an editor in a list).
    bool isEditingText = false;
};

struct Route {
    // Offer the stroke to the session's key handler first.
    bool toHandler = false;
    // When the handler does not take it, offer it to the menus' own keys (which also work
    // while text is edited, as a menu key does).
    bool toMenus = false;

    friend bool operator==(const Route &, const Route &) = default;
};

// Keys of other windows, under a sheet or a popup, and keys that make no stroke go on
// untouched; text being edited keeps its keys, apart from the menus' own.
Route route(const std::optional<KeyStroke> &stroke, const Context &context);
// A function key of the main window goes to the menus alone, also while text is edited.
Route routeFunctionKey(const Context &context);

// Whether the stroke closes a window of the program's own besides the main one (About, the
// licence texts, settings, properties): Esc alone, or Ctrl+W.
bool closesWindow(const std::optional<KeyStroke> &stroke);

} // namespace KeyEvents

} // namespace moravel
