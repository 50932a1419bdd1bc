#include "app/window/MenuCommands.h"

#include <array>

namespace moravel::MenuCommands {

namespace {

KeyStroke commandKey(char16_t c, KeyModifiers extra = KeyModifiers::none())
{
    return {KeyStroke::Key::characterKey(QString(QChar(c))), KeyModifiers::command() | extra};
}

constexpr std::array allItems = {
    Item::open,         Item::analyze,          Item::clearPlaylist, Item::quit,
    Item::settings,     Item::groupByAlbum,     Item::showDestinations,
    Item::keyboardGuide, Item::checkForUpdates, Item::about,
};

} // namespace

const std::vector<Menu> &menus()
{
    static const std::vector<Menu> bar = {
        {QStringLiteral("File"),
         {{Item::open}, {}, {Item::analyze}, {}, {Item::clearPlaylist}, {}, {Item::quit}}},
        {QStringLiteral("Edit"), {{Item::settings}}},
        {QStringLiteral("View"), {{Item::groupByAlbum}, {Item::showDestinations}}},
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
    case Item::quit:
        return QStringLiteral("Quit Moravel Player");
    case Item::settings:
        return QStringLiteral("Settings\u2026");
    case Item::groupByAlbum:
        return QStringLiteral("Group by Album");
    case Item::showDestinations:
        return QStringLiteral("Show Destinations");
    case Item::keyboardGuide:
        return QStringLiteral("Keyboard Guide");
    case Item::checkForUpdates:
        return QStringLiteral("Check for Updates\u2026");
    case Item::about:
        return QStringLiteral("About Moravel Player");
    }
    return {};
}

std::optional<KeyStroke> key(Item item)
{
    switch (item) {
    case Item::open:
        return commandKey(u'o');
    case Item::quit:
        return commandKey(u'q');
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

QString menuText(Item item)
{
    const std::optional<KeyStroke> stroke = key(item);
    if (!stroke)
        return title(item);
    // The keyboard guide's key is written as the key on the keycap, ⇧⌘/.
    const QString keyText = item == Item::keyboardGuide ? QStringLiteral("\u21E7\u2318/") : stroke->displayText();
    return title(item) + QLatin1Char('\t') + keyText;
}

bool isToggle(Item item)
{
    return item == Item::groupByAlbum || item == Item::showDestinations;
}

bool isEnabled(Item item, const State &state)
{
    switch (item) {
    case Item::analyze:
    case Item::clearPlaylist:
        return state.hasTracks;
    case Item::checkForUpdates:
        return state.canCheckForUpdates;
    default:
        return true;
    }
}

bool isChecked(Item item, const State &state)
{
    switch (item) {
    case Item::groupByAlbum:
        return state.groupsByAlbum;
    case Item::showDestinations:
        return state.showsDestinations;
    default:
        return false;
    }
}

std::optional<Item> itemForKey(const KeyStroke &stroke)
{
    for (Item item : allItems) {
        if (key(item) == stroke)
            return item;
    }
    return std::nullopt;
}

} // namespace moravel::MenuCommands
