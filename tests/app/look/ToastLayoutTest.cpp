/*
 * Checks the layout rules of toasts on plain values: which symbol and style a card gets, the order
 * of the cards, how far the progress bar fills, and the limits on width and animation time. No
 * widget is built here. Each test calls functions of ToastLayout directly, and the longer ones
 * walk a table of rows that pair an input with its expected result.
 */
#include "app/look/ToastLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace moravel {
namespace {

Toast toast(const QString &title, bool isWarning = false)
{
    // The members are filled by position, so a change to their order in Toast has to be followed
    // here.
    return {QUuid::createUuid(), title, std::nullopt, std::nullopt, false, isWarning};
}

TEST(ToastLayoutLook, choosesTheSymbolByWarningAndTitle)
{
    struct Row {
        const char16_t *title;
        bool isWarning;
        const char *symbol;
        bool warningStyle;
    };
    // isWarning goes in and warningStyle comes out. They differ for a plain "Moved to Trash",
    // which is no warning but is still drawn in the warning style.
    const Row rows[] = {
        {u"Moved to Trash", false, "trash", true},
        // The trash's other titles show the trash too, not the send arrow.
        {u"Moved 4 tracks to Trash", false, "trash", true},
        {u"Moved the album to Trash", false, "trash", true},
        {u"Moved 3 tracks to Keepers", false, "arrow.right.to.line", false},
        {u"Moved Intro", false, "arrow.right.to.line", false},
        {u"Moved", false, "arrow.right.to.line", false},
        {u"Copied 2 tracks to Keepers", false, "doc.on.doc", false},
        {u"Cleared the playlist", false, "checkmark", false},
        {u"Put back from Trash", false, "checkmark", false},
        // Prefixes are exact, case included.
        {u"moved to Trash", false, "checkmark", false},
        {u"", false, "checkmark", false},
        // A warning is a warning whatever its title.
        {u"Couldn’t move Intro to Trash", true, "exclamationmark.triangle", true},
        {u"Moved to Trash", true, "exclamationmark.triangle", true},
        {u"Copied", true, "exclamationmark.triangle", true},
    };
    for (const Row &row : rows) {
        const QString title = QString::fromUtf16(row.title);
        const ToastLayout::Look look = ToastLayout::look(toast(title, row.isWarning));
        EXPECT_EQ(look.symbol, QString::fromLatin1(row.symbol)) << title.toStdString();
        EXPECT_EQ(look.isWarning, row.warningStyle) << title.toStdString();
    }
}

TEST(ToastLayoutOrder, putsTheNewestOnTop)
{
    const std::vector<Toast> shown = {toast("first"), toast("second"), toast("third")};
    const std::vector<Toast> cards = ToastLayout::cardOrder(shown);
    ASSERT_EQ(cards.size(), 3u);
    // The input is oldest first. The last of the three lands at index 0 and the first at index 2.
    EXPECT_EQ(cards[0].title, "third");
    EXPECT_EQ(cards[2].title, "first");
    EXPECT_TRUE(ToastLayout::cardOrder({}).empty());
}

TEST(ToastLayoutProgress, isClampedAndNaNIsEmpty)
{
    struct Row {
        double progress;
        double fill;
    };
    // NaN has its own row because comparisons with it are false, so it has no natural side to be
    // clamped to. The rule picks 0, an empty bar.
    const Row rows[] = {
        {0, 0}, {0.5, 0.5}, {1, 1}, {-0.25, 0}, {1.5, 1},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 1},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(ToastLayout::progressFill(row.progress), row.fill) << row.progress;
        // The width is the clamped fill times the full width: 0.5 of 200 is 100, and 1.5 counts as
        // 1 and gives 200.
        EXPECT_EQ(ToastLayout::fillWidth(row.progress, 200), row.fill * 200) << row.progress;
    }
}

TEST(ToastLayoutWidth, staysBetween300And440)
{
    // Below 300 the content no longer matters, and above 440 the card stops growing. In between,
    // 350 stays 350.
    EXPECT_EQ(ToastLayout::cardWidth(0), 300);
    EXPECT_EQ(ToastLayout::cardWidth(299), 300);
    EXPECT_EQ(ToastLayout::cardWidth(350), 350);
    EXPECT_EQ(ToastLayout::cardWidth(440), 440);
    EXPECT_EQ(ToastLayout::cardWidth(2000), 440);
}

TEST(ToastLayoutAnimation, isOffWithReducedMotion)
{
    EXPECT_EQ(ToastLayout::animationDuration(false), 180);
    EXPECT_EQ(ToastLayout::animationDuration(true), 0);
}

} // namespace
} // namespace moravel
