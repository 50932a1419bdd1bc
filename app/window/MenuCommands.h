#pragma once

#include "core/commands/KeyStroke.h"

#include <QString>

#include <optional>
#include <vector>

namespace moravel {

// The menu bar as plain data: which menus hold which items, their titles and keys, and when
// each item is enabled or checked. The main window's menu bar (MainMenuBar) draws it and runs
// the items; the keyboard host asks it which item a key belongs to.
//
// Linux has no application menu: Quit goes to File, Settings… to Edit, and About and the
// update check to Help. The items every desktop program carries are the program's own here:
// Close Window and Quit, the session's Undo and Redo, the text field's Cut, Copy, Paste and
// Select All, and Full Screen.
namespace MenuCommands {

enum class Item {
    open,
    analyze,
    clearPlaylist,
    closeWindow,
    quit,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    settings,
    groupByAlbum,
    showDestinations,
    fullScreen,
    keyboardGuide,
    checkForUpdates,
    about,
};

// One line of a menu: an item, or a separator.
struct Entry {
    std::optional<Item> item; // none: a separator

    bool isSeparator() const { return !item; }
};

struct Menu {
    QString title;
    std::vector<Entry> entries;
};

// What the enabled and checked states follow.
struct State {
    // The playlist holds tracks.
    bool hasTracks = false;
    // Album grouping is in effect (not merely chosen).
    bool groupsByAlbum = false;
    bool showsDestinations = false;
    // An update check can start now, or an update waits to be installed.
    bool canCheckForUpdates = false;
    // The session has a step to undo, or to redo.
    bool canUndo = false;
    bool canRedo = false;
    // The focused widget edits text: the clipboard items act on it.
    bool editsText = false;
    bool isFullScreen = false;
    // The window shows the compact player, whose frame is its own.
    bool isCompact = false;
};

// File, Edit, View, Help, in this order.
const std::vector<Menu> &menus();

QString title(Item item);
// The menu's own key of an item; the key bindings of the session come first (see the keyboard
// host), so a key bound there never also runs the item.
std::optional<KeyStroke> key(Item item);
// The number of the function key of an item (11 for F11): keys outside what a stroke can be.
std::optional<int> functionKey(Item item);
// The item's key as a menu shows it: the stroke's display text ("Ctrl+O"), "F11"; empty for
// none.
QString keyText(Item item);
// The title with the key after a tab, as a menu shows it: "Open…\tCtrl+O".
QString menuText(Item item);
// Whether the item's key belongs to the focused text field while one has the focus: its own
// undo and redo of typing and its clipboard keys, which it handles itself.
bool leavesKeyToTextField(Item item);
// Whether the item is a toggle with a check mark.
bool isToggle(Item item);

bool isEnabled(Item item, const State &state);
bool isChecked(Item item, const State &state);

// The item whose key the stroke is; none when no item has it.
std::optional<Item> itemForKey(const KeyStroke &stroke);
// The item of a function key pressed without modifiers; none when no item has it.
std::optional<Item> itemForFunctionKey(int number);

} // namespace MenuCommands

} // namespace moravel
