/*
 * Pins down the shortcut guide as a user reads it: its sections and rows in order, and the key
 * text worked out from a set of bindings. The first test walks the whole table beside one flat
 * list of expectations, using the default bindings. The second looks rows up by title and changes
 * a fresh copy of the defaults before asking for the text, so it shows that the text comes from
 * the bindings passed in and not from the table.
 */
#include "core/commands/KeyGuide.h"
#include "tests/support/Readable.h"

#include <gtest/gtest.h>

using namespace moravel;
using test::readable;

namespace {
using Key = KeyStroke::Key;

// Searches the sections in order and returns the first row with this title. The reference points
// into what sections() returns, so that must outlive the call. An unknown title throws, which
// fails the test instead of handing back a row that does not exist.
const KeyGuide::Row &row(const char *title)
{
    for (const auto &section : KeyGuide::sections())
        for (const auto &r : section.rows)
            if (r.title == QString::fromUtf8(title))
                return r;
    throw std::runtime_error(std::string("no row ") + title);
}
} // namespace

TEST(KeyGuide, sectionsRowsAndTheirKeysWithTheDefaultBindings)
{
    struct Expected {
        const char *section;
        const char *title;
        std::vector<QString> ids;
        bool isRun;
        const char *keys;
    } expected[] = {
        {"Listen", "Play or pause", {"playPause"}, false, "Space"},
        {"Listen", "Back or forward a step", {"seek.back", "seek.forward"}, false, "← / →"},
        {"Listen", "Jump to 10–90 %", {"jump.1", "jump.9"}, true, "1 – 9"},
        {"Listen", "Skim: a few seconds from four places, then the next track", {"skim"}, false, "K"},
        {"Listen", "Previous or next track", {"previous", "next"}, false, "Alt+← / Alt+→"},
        {"Sort", "Move to Trash and play the next", {"trash"}, false, "Ctrl+Alt+Backspace"},
        {"Sort", "Send to a destination", {"send.1", "send.9"}, true, "Ctrl+1 – Ctrl+9"},
        {"Sort", "Remove from the playlist (the file stays)", {"remove"}, false, "Ctrl+Backspace"},
        {"Sort", "Undo", {"undo"}, false, "Ctrl+Z"},
        {"Find", "Filter the list", {"filter"}, false, "Ctrl+F"},
        {"Find", "Show the playing track", {"showPlaying"}, false, "Ctrl+L"},
        {"Find", "Properties and tags", {"properties"}, false, "Ctrl+I"},
    };
    // Runs on across the sections, so a row that moves to another section or place fails here.
    size_t i = 0;
    const auto &sections = KeyGuide::sections();
    ASSERT_EQ(sections.size(), 3u);
    for (const auto &section : sections) {
        for (const auto &r : section.rows) {
            // Stops before reading past the expectations when the guide has more rows; the count
            // after the loops catches a guide with fewer.
            ASSERT_LT(i, std::size(expected));
            const Expected &e = expected[i++];
            EXPECT_EQ(readable(section.title), e.section);
            EXPECT_EQ(readable(r.title), e.title);
            EXPECT_EQ(r.ids, e.ids) << e.title;
            EXPECT_EQ(r.isRun, e.isRun) << e.title;
            EXPECT_EQ(readable(KeyGuide::keysText(r, KeyBindings::defaults())), e.keys) << e.title;
        }
    }
    EXPECT_EQ(i, std::size(expected));
}

TEST(KeyGuide, keysFollowTheCurrentBindings)
{
    // The unbinds are applied before the assignments. A row with one of its two ids unbound shows
    // the other key alone, without the dash; with both unbound it reads "Not set".
    struct Case {
        const char *rowTitle;
        std::vector<const char *> unbind;
        std::vector<std::pair<const char *, KeyStroke>> assign;
        const char *keys;
    } cases[] = {
        {"Jump to 10–90 %", {"jump.9"}, {}, "1"},
        {"Jump to 10–90 %", {"jump.1"}, {}, "9"},
        {"Back or forward a step", {"seek.back", "seek.forward"}, {}, "Not set"},
        {"Back or forward a step", {"seek.back"}, {}, "→"},
        {"Send to a destination", {}, {{"send.1", {Key::characterKey("1"), KeyModifiers::option()}}}, "Alt+1 – Ctrl+9"},
        {"Send to a destination", {"send.1"}, {}, "Ctrl+9"},
        {"Send to a destination", {"send.1", "send.9"}, {}, "Not set"},
        {"Undo", {"undo"}, {}, "Not set"},
        {"Undo", {}, {{"undo", {Key::characterKey("u"), KeyModifiers::control()}}}, "Super+U"},
    };
    for (const auto &c : cases) {
        KeyBindings b = KeyBindings::defaults();
        for (const char *id : c.unbind)
            b.unbind(QString::fromUtf8(id));
        // Replacing send.1 changes just that end of the run: "Ctrl+1 – Ctrl+9" becomes "Alt+1 –
        // Ctrl+9". Note that KeyModifiers::control() is written as "Super", not "Ctrl".
        for (const auto &[id, stroke] : c.assign)
            b.assign(stroke, QString::fromUtf8(id));
        EXPECT_EQ(readable(KeyGuide::keysText(row(c.rowTitle), b)), c.keys) << c.rowTitle;
    }
    // An id with no entry at all counts like an empty one.
    EXPECT_EQ(readable(KeyGuide::keysText(row("Undo"), KeyBindings{})), "Not set");
}
