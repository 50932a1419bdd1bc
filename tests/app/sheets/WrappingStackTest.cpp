// The flow layout's geometry as tables of frames, and the layout on real widgets, left to
// right and right to left.
#include "app/sheets/WrappingStack.h"
#include "tests/support/NonFinite.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <limits>

using namespace moravel;
using test::infinity;

namespace {

std::vector<QSizeF> widths(std::initializer_list<qreal> list, qreal height = 20)
{
    std::vector<QSizeF> sizes;
    for (qreal w : list)
        sizes.emplace_back(w, height);
    return sizes;
}

// Frames are compared as text, so a failure prints the whole set of them. int() cuts off
// fractions, so frames that differ by less than a point can read the same.
std::string describe(const std::vector<QRectF> &frames)
{
    std::string out;
    for (const QRectF &f : frames)
        out += "(" + std::to_string(int(f.x())) + "," + std::to_string(int(f.y())) + " " + std::to_string(int(f.width()))
            + "x" + std::to_string(int(f.height())) + ")";
    return out;
}

} // namespace

TEST(WrappingStack, flowsChipsOfManyWidthsIntoRows)
{
    // Chips of the widths the rename tokens have, more or less, and odd ones.
    const std::vector<QSizeF> chips = widths({64, 50, 50, 99, 43, 50, 36, 36, 57});
    struct Case {
        const char *what;
        std::vector<QSizeF> sizes;
        qreal width;
        std::vector<QRectF> frames;
    };
    // With a spacing of 4 the second x is 64 + 4 = 68 and the third 68 + 50 + 4 = 122. A chip
    // moves on when its right edge passes the width: 460 + 57 = 517 fits in 520 but not in 516,
    // while 150 + 50 = 200 just fits in 200. The next row starts at 20 + 4 = 24. The first chip of
    // a row stays there even if it is too wide, so no row is empty.
    const std::vector<Case> cases = {
        {"unbounded: one row", chips, infinity,
         {{0, 0, 64, 20}, {68, 0, 50, 20}, {122, 0, 50, 20}, {176, 0, 99, 20}, {279, 0, 43, 20}, {326, 0, 50, 20},
          {380, 0, 36, 20}, {420, 0, 36, 20}, {460, 0, 57, 20}}},
        {"the sheet's 520: the last chip ends on 517", chips, 520,
         {{0, 0, 64, 20}, {68, 0, 50, 20}, {122, 0, 50, 20}, {176, 0, 99, 20}, {279, 0, 43, 20}, {326, 0, 50, 20},
          {380, 0, 36, 20}, {420, 0, 36, 20}, {460, 0, 57, 20}}},
        {"one point short of the last chip", chips, 516,
         {{0, 0, 64, 20}, {68, 0, 50, 20}, {122, 0, 50, 20}, {176, 0, 99, 20}, {279, 0, 43, 20}, {326, 0, 50, 20},
          {380, 0, 36, 20}, {420, 0, 36, 20}, {0, 24, 57, 20}}},
        {"medium", chips, 200,
         {{0, 0, 64, 20}, {68, 0, 50, 20}, {122, 0, 50, 20}, {0, 24, 99, 20}, {103, 24, 43, 20}, {150, 24, 50, 20},
          {0, 48, 36, 20}, {40, 48, 36, 20}, {80, 48, 57, 20}}},
        {"narrow: each alone", widths({64, 50, 99}), 40, {{0, 0, 64, 20}, {0, 24, 50, 20}, {0, 48, 99, 20}}},
        {"zero wide: each alone", widths({10, 10}), 0, {{0, 0, 10, 20}, {0, 24, 10, 20}}},
        {"an edge exactly on the width stays", widths({50, 46}), 100, {{0, 0, 50, 20}, {54, 0, 46, 20}}},
        {"one point more moves on", widths({50, 47}), 100, {{0, 0, 50, 20}, {0, 24, 47, 20}}},
        {"a first child wider than the width keeps its size", widths({150, 20}), 100,
         {{0, 0, 150, 20}, {0, 24, 20, 20}}},
        {"nothing", {}, 100, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(WrappingStack::frames(c.sizes, c.width, 4)), describe(c.frames)) << c.what;
}

TEST(WrappingStack, rowsAreAsTallAsTheirTallestChildAndShortOnesSitAtTheTop)
{
    // Two children fill 30 + 2 + 30 = 62 of 70, and a third would need 94. The first row is 26
    // tall, so the second starts at 26 + 2 = 28.
    const std::vector<QSizeF> sizes = {{30, 10}, {30, 26}, {30, 14}, {30, 8}};
    const std::vector<QRectF> frames = WrappingStack::frames(sizes, 70, 2);
    EXPECT_EQ(describe(frames), describe({{0, 0, 30, 10}, {32, 0, 30, 26}, {0, 28, 30, 14}, {32, 28, 30, 8}}));
}

TEST(WrappingStack, sizesToWhatItIsOffered)
{
    const std::vector<QSizeF> sizes = {{40, 20}, {30, 16}, {50, 20}};
    struct Case {
        const char *what;
        std::vector<QSizeF> sizes;
        // No value means that no width is proposed, and the answer is the natural width. An
        // infinite proposal is another case and is handed back.
        std::optional<qreal> proposed;
        QSizeF size;
    };
    // A proposed width comes back unchanged, even at 0 where the children stick out; the height
    // follows from the wrapping. At 80 the first two take 40 + 4 + 30 = 74 and the third goes
    // below.
    const std::vector<Case> cases = {
        {"unbounded: the sum and the spacing, the tallest child", sizes, std::nullopt, {40 + 4 + 30 + 4 + 50, 20}},
        {"a wide proposal comes back as it is", sizes, 500, {500, 20}},
        {"infinity comes back as infinity", sizes, infinity, {infinity, 20}},
        {"wrapped in two rows", sizes, 80, {80, 20 + 4 + 20}},
        {"zero: one row each, zero wide", sizes, 0, {0, 20 + 4 + 16 + 4 + 20}},
        {"no children, a proposal", {}, 120, {120, 0}},
        {"no children, none", {}, std::nullopt, {0, 0}},
    };
    for (const Case &c : cases) {
        const QSizeF size = WrappingStack::sizeThatFits(c.sizes, c.proposed, 4);
        // Width and height are compared apart and exactly, because infinity equals itself that
        // way, while a fuzzy comparison would subtract one infinity from the other.
        EXPECT_EQ(size.width(), c.size.width()) << c.what;
        EXPECT_EQ(size.height(), c.size.height()) << c.what;
    }
}

TEST(WrappingStack, placesFromTheLeadingEdgeOfTheBoundsItIsGiven)
{
    const std::vector<QSizeF> sizes = widths({40, 30, 50});
    struct Case {
        const char *what;
        QRectF bounds;
        Qt::LayoutDirection direction;
        std::vector<QRectF> frames;
    };
    // Right to left, a frame is mirrored within the bounds and not within its row: bounds from 10
    // to 210 put the first child at 210 - 40 = 170 and the next at 170 - 4 - 30 = 136. The row
    // breaks stay as they are left to right.
    const std::vector<Case> cases = {
        {"left to right", {10, 5, 200, 100}, Qt::LeftToRight, {{10, 5, 40, 20}, {54, 5, 30, 20}, {88, 5, 50, 20}}},
        {"right to left: mirrored within the bounds", {10, 5, 200, 100}, Qt::RightToLeft,
         {{170, 5, 40, 20}, {136, 5, 30, 20}, {82, 5, 50, 20}}},
        {"narrower bounds wrap at placing time", {0, 0, 80, 100}, Qt::LeftToRight,
         {{0, 0, 40, 20}, {44, 0, 30, 20}, {0, 24, 50, 20}}},
        {"narrower, right to left", {0, 0, 80, 100}, Qt::RightToLeft, {{40, 0, 40, 20}, {6, 0, 30, 20}, {30, 24, 50, 20}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(WrappingStack::placed(sizes, c.bounds, 4, c.direction)), describe(c.frames)) << c.what;
}

namespace {

// A child of a fixed ideal size.
class Block : public QWidget {
public:
    explicit Block(QSize size)
        : m_size(size)
    {
    }
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

} // namespace

TEST(WrappingStack, laysOutWidgetsAndAnswersHeightForWidth)
{
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget host;
        host.setLayoutDirection(direction);
        auto *layout = new WrappingStack(4, &host);
        std::vector<Block *> blocks;
        for (int w : {40, 30, 50}) {
            blocks.push_back(new Block(QSize(w, 20)));
            layout->addWidget(blocks.back());
        }
        EXPECT_TRUE(layout->hasHeightForWidth());
        // In one row the blocks need 40 + 4 + 30 + 4 + 50 = 128, which fits in 200; at 80 the
        // third one wraps, giving 20 + 4 + 20 = 44.
        EXPECT_EQ(layout->heightForWidth(200), 20);
        EXPECT_EQ(layout->heightForWidth(80), 44);
        EXPECT_EQ(layout->sizeHint(), QSize(128, 20));
        EXPECT_EQ(layout->minimumSize().width(), 50) << "room for the widest child";

        // The host is never shown, so the layout is run by hand. The direction comes from the
        // host.
        layout->setGeometry(QRect(0, 0, 80, 44));
        if (direction == Qt::LeftToRight) {
            EXPECT_EQ(blocks[0]->geometry(), QRect(0, 0, 40, 20));
            EXPECT_EQ(blocks[1]->geometry(), QRect(44, 0, 30, 20));
            EXPECT_EQ(blocks[2]->geometry(), QRect(0, 24, 50, 20));
        } else {
            EXPECT_EQ(blocks[0]->geometry(), QRect(40, 0, 40, 20));
            EXPECT_EQ(blocks[1]->geometry(), QRect(6, 0, 30, 20));
            EXPECT_EQ(blocks[2]->geometry(), QRect(30, 24, 50, 20));
        }
        // A hidden child takes no place.
        blocks[1]->hide();
        // The spacing goes with the hidden block: the third sits at 40 + 4 = 44, not at 48. Hidden
        // means hide() called on the child itself; the blocks counted above although the host was
        // never on screen.
        layout->setGeometry(QRect(0, 0, 200, 44));
        if (direction == Qt::LeftToRight) {
            EXPECT_EQ(blocks[2]->geometry(), QRect(44, 0, 50, 20));
        }
    }
}
