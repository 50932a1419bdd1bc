/*
 * Checks the arithmetic and the choices behind the status bar on plain values, without building a
 * widget or a session. The cases cover how far the waveform progress is filled and worded, which
 * key hints a set of bindings yields, and which hints are dropped when room is short. The tests
 * share no state, so they can run in any order.
 */
#include "app/statusbar/StatusBarRules.h"
#include "core/commands/KeyStroke.h"

#include <gtest/gtest.h>

using namespace moravel;

namespace {

// Takes text with a terminating zero. The char16_t literals keep arrows and dashes independent of
// the compiler's narrow character set.
QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(StatusBarRules, waveformProgress)
{
    // 12 of 40 is 0.3, and 0.3 of a full width of 48 is 14.4. An empty list must give 0, not a
    // division by zero.
    EXPECT_DOUBLE_EQ(StatusBarRules::progressFill(12, 40), 14.4);
    EXPECT_DOUBLE_EQ(StatusBarRules::progressFill(0, 1), 0);
    EXPECT_DOUBLE_EQ(StatusBarRules::progressFill(0, 0), 0);
    EXPECT_EQ(StatusBarRules::progressText(12, 40), "Waveforms ready for 12 of 40");
    EXPECT_EQ(StatusBarRules::progressText(0, 1), "Waveforms ready for 0 of 1");
    EXPECT_EQ(StatusBarRules::progressText(40, 40), "Waveforms ready");
    EXPECT_FALSE(StatusBarRules::analysisComplete(39, 40));
    EXPECT_TRUE(StatusBarRules::analysisComplete(40, 40));
    EXPECT_FALSE(StatusBarRules::showsPlaylistItems(0));
    EXPECT_TRUE(StatusBarRules::showsPlaylistItems(1));
}

TEST(StatusBarRules, keyHintsFollowOnlyTheTrashAndSendKeys)
{
    using H = StatusBarRules::KeyHint;
    const KeyBindings defaults = KeyBindings::defaults();
    std::vector<H> hints = StatusBarRules::keyHints(defaults);
    ASSERT_EQ(hints.size(), 6u);
    EXPECT_EQ(hints[0], (H{u(u"Alt+\u2192"), "next"}));
    EXPECT_EQ(hints[1], (H{u(u"1\u20139"), "jump"}));
    EXPECT_EQ(hints[2], (H{*defaults.shortcutText("trash"), "trash"}));
    EXPECT_EQ(hints[3], (H{u(u"Backspace"), "remove"}));
    EXPECT_EQ(hints[4], (H{*defaults.sendKeysText(), "send"}));
    EXPECT_EQ(hints[5], (H{u(u"Ctrl+Z"), "undo"}));

    // No trash key, and send keys that are not one prefix with 1–9: both hints go.
    KeyBindings unbound = defaults;
    unbound.keys["trash"] = {};
    // One missing send key is enough to break the run of nine, so the whole hint goes, not just a
    // part of it.
    unbound.keys["send.3"] = {};
    hints = StatusBarRules::keyHints(unbound);
    std::vector<QString> labels;
    for (const H &hint : hints)
        labels.push_back(hint.label);
    EXPECT_EQ(labels, (std::vector<QString>{"next", "jump", "remove", "undo"}));

    // Rebinding next, jump, remove or undo changes nothing shown.
    KeyBindings moved = defaults;
    moved.keys["next"] = {};
    moved.keys["undo"] = {};
    EXPECT_EQ(StatusBarRules::keyHints(moved), StatusBarRules::keyHints(defaults));
}

TEST(StatusBarRules, theHintsThatDoNotFitGoFromTheStart)
{
    using Widths = std::vector<int>;
    // Six hints need their widths plus five gaps of 16: 430 + 80 = 510. At 509 the first one goes,
    // leaving 444. A room of 388 holds exactly the last four. At 59 not even the last hint, 60
    // wide, fits, and the result 6, one past the end, means that none is shown.
    struct Case {
        Widths widths;
        int room;
        std::size_t first;
    } cases[] = {
        {{50, 40, 120, 90, 70, 60}, 1000, 0},
        {{50, 40, 120, 90, 70, 60}, 50 + 40 + 120 + 90 + 70 + 60 + 5 * 16, 0}, // exactly
        {{50, 40, 120, 90, 70, 60}, 50 + 40 + 120 + 90 + 70 + 60 + 5 * 16 - 1, 1},
        {{50, 40, 120, 90, 70, 60}, 120 + 90 + 70 + 60 + 3 * 16, 2},
        {{50, 40, 120, 90, 70, 60}, 59, 6},
        {{50, 40, 120, 90, 70, 60}, 0, 6},
        {{}, 100, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StatusBarRules::firstShownHint(c.widths, c.room, 16), c.first) << c.room;
}

