/*
 * Answers questions about menu items from fixed tables and switches, and holds no changing state.
 * The layout, titles and keys are constants, while enabled and checked states are worked out from
 * the State the caller passes in. The key functions run both ways: key() and functionKey() go from
 * item to key, and the two lookups at the end search those same functions, so a key is written in
 * one place only. A new item has to be added to the enum, the item list, a menu and the title
 * switch, and to the other switches where their defaults don't suit it.
 */
#include "app/window/MenuCommands.h"

#include <array>

namespace moravel::MenuCommands {

namespace {

// Shift goes in `extra` and leaves the character as given, so redo is a lower-case "z" plus Shift,
// not "Z".
KeyStroke commandKey(char16_t c, KeyModifiers extra = KeyModifiers::none())
{
    return {KeyStroke::Key::characterKey(QString(QChar(c))), KeyModifiers::command() | extra};
}

// The key lookups walk this list, so an item left out would still show its key in the menu but
// never be found by it. The compiler does not check it against the enum.
constexpr std::array allItems = {
    Item::open,      Item::analyze,  Item::clearPlaylist, Item::closeWindow,      Item::quit,
    Item::undo,      Item::redo,     Item::cut,           Item::copy,             Item::paste,
    Item::selectAll, Item::settings, Item::groupByAlbum,  Item::showDestinations, Item::fullScreen,
    Item::keyboardGuide, Item::checkForUpdates, Item::about,
};

} // namespace

const std::vector<Menu> &menus()
{
    // Built on the first call and kept, so references to it stay valid. An empty {} is an entry
    // without an item, which makes it a separator.
    static const std::vector<Menu> bar = {
        {QStringLiteral("File"),
         {{Item::open}, {}, {Item::analyze}, {}, {Item::clearPlaylist}, {}, {Item::closeWindow}, {Item::quit}}},
        {QStringLiteral("Edit"),
         {{Item::undo},
          {Item::redo},
          {},
          {Item::cut},
          {Item::copy},
          {Item::paste},
          {Item::selectAll},
          {},
          {Item::settings}}},
        {QStringLiteral("View"), {{Item::groupByAlbum}, {Item::showDestinations}, {}, {Item::fullScreen}}},
        {QStringLiteral("Help"), {{Item::keyboardGuide}, {}, {Item::checkForUpdates}, {Item::about}}},
    };
    return bar;
}

QString title(Item item)
{
    switch (item) {
    case Item::open:
        return QStringLiteral("Open\u2026");
    case Item::analyze:
        return QStringLiteral("Analyze Key and BPM\u2026");
    case Item::clearPlaylist:
        return QStringLiteral("Clear Playlist");
    case Item::closeWindow:
        return QStringLiteral("Close Window");
    case Item::quit:
        return QStringLiteral("Quit Moravel Player");
    case Item::undo:
        return QStringLiteral("Undo");
    case Item::redo:
        return QStringLiteral("Redo");
    case Item::cut:
        return QStringLiteral("Cut");
    case Item::copy:
        return QStringLiteral("Copy");
    case Item::paste:
        return QStringLiteral("Paste");
    case Item::selectAll:
        return QStringLiteral("Select All");
    case Item::settings:
        return QStringLiteral("Settings\u2026");
    case Item::groupByAlbum:
        return QStringLiteral("Group by Album");
    case Item::showDestinations:
        return QStringLiteral("Show Destinations");
    case Item::fullScreen:
        return QStringLiteral("Full Screen");
    case Item::keyboardGuide:
        return QStringLiteral("Keyboard Guide");
    case Item::checkForUpdates:
        return QStringLiteral("Check for Updates\u2026");
    case Item::about:
        return QStringLiteral("About Moravel Player");
    }
    // Reached only by a value outside the enum. With no default above, compilers can warn when a
    // new item has no title.
    return {};
}

std::optional<KeyStroke> key(Item item)
{
    switch (item) {
    case Item::open:
        return commandKey(u'o');
    case Item::closeWindow:
        return commandKey(u'w');
    case Item::quit:
        return commandKey(u'q');
    case Item::undo:
        return commandKey(u'z');
    case Item::redo:
        return commandKey(u'z', KeyModifiers::shift());
    case Item::cut:
        return commandKey(u'x');
    case Item::copy:
        return commandKey(u'c');
    case Item::paste:
        return commandKey(u'v');
    case Item::selectAll:
        return commandKey(u'a');
    case Item::settings:
        return commandKey(u',');
    case Item::showDestinations:
        return commandKey(u'd', KeyModifiers::shift());
    // The "/" key with Shift, as the stroke the keyboard host builds for it reads: Qt names
    // the key by the character it gives with Shift on a US layout.
    case Item::keyboardGuide:
        return commandKey(u'?', KeyModifiers::shift());
    default:
        return std::nullopt;
    }
}

std::optional<int> functionKey(Item item)
{
    if (item == Item::fullScreen)
        return 11;
    return std::nullopt;
}

QString keyText(Item item)
{
    // Function keys come first because key() has nothing for them: Full Screen gives "F11" here
    // and would otherwise end up empty.
    if (const std::optional<int> number = functionKey(item))
        return QStringLiteral("F") + QString::number(*number);
    const std::optional<KeyStroke> stroke = key(item);
    if (!stroke)
        return {};
    // The keyboard guide's key is written as the key on the keycap: "/" with Ctrl and Shift.
    if (item == Item::keyboardGuide)
        return commandKey(u'/', KeyModifiers::shift()).displayText();
    return stroke->displayText();
}

QString menuText(Item item)
{
    const QString keys = keyText(item);
    if (keys.isEmpty())
        return title(item);
    // Qt menus set the text after a tab in the shortcut column. Items without a key returned
    // above, so they carry no stray tab.
    return title(item) + QLatin1Char('\t') + keys;
}

bool leavesKeyToTextField(Item item)
{
    switch (item) {
    case Item::undo:
    case Item::redo:
    case Item::cut:
    case Item::copy:
    case Item::paste:
    case Item::selectAll:
        return true;
    default:
        return false;
    }
}

bool isToggle(Item item)
{
    return item == Item::groupByAlbum || item == Item::showDestinations || item == Item::fullScreen;
}

// Items not named here, such as Open, Settings and Quit, are enabled in every state.
bool isEnabled(Item item, const State &state)
{
    switch (item) {
    case Item::analyze:
    case Item::clearPlaylist:
        return state.hasTracks;
    case Item::undo:
        return state.canUndo;
    case Item::redo:
        return state.canRedo;
    case Item::cut:
    case Item::copy:
    case Item::paste:
        return state.editsText;
    // Outside a text field it selects the list's tracks.
    case Item::selectAll:
        return state.editsText || state.hasTracks;
    case Item::fullScreen:
        // Turned off in compact mode even if isFullScreen is set.
        return !state.isCompact;
    case Item::checkForUpdates:
        return state.canCheckForUpdates;
    default:
        return true;
    }
}

// Names the same three items as isToggle(); a new toggle belongs in both, or its check mark would
// never show.
bool isChecked(Item item, const State &state)
{
    switch (item) {
    case Item::groupByAlbum:
        return state.groupsByAlbum;
    case Item::showDestinations:
        return state.showsDestinations;
    case Item::fullScreen:
        return state.isFullScreen;
    default:
        return false;
    }
}

std::optional<Item> itemForKey(const KeyStroke &stroke)
{
    for (Item item : allItems) {
        // An empty optional equals no stroke, so items without a key, such as Analyze, are passed
        // over. The keyboard guide matches on "?" with Shift, not on the "/" that keyText() shows.
        if (key(item) == stroke)
            return item;
    }
    return std::nullopt;
}

std::optional<Item> itemForFunctionKey(int number)
{
    for (Item item : allItems) {
        // Works the same way with numbers: 11 finds Full Screen, and other numbers fall through to
        // none.
        if (functionKey(item) == number)
            return item;
    }
    return std::nullopt;
}

} // namespace moravel::MenuCommands
