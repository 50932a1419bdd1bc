/*
 * Runs a real ToastStack over a host widget and checks what becomes of the toasts of a
 * ToastCenter. A test shows or updates toasts in the centre, then reads the cards from the stack:
 * their order, place, size, text and identity. Comparing card pointers before and after a change
 * tells whether a card was kept or rebuilt. Motion is reduced by default, so positions can be read
 * right after a change without waiting for an animation.
 */
#include "app/look/ToastStack.h"

#include "app/look/ToastView.h"
#include "session/ToastCenter.h"
#include "tests/app/WindowRig.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace moravel {
namespace {

// A host of 900 × 600 with the cards of one centre over it.
struct Stack {
    // With reduced motion the cards stand at their final place at once. Pass false to test the
    // animation itself.
    explicit Stack(bool reducesMotion = true)
        : reduced(reducesMotion)
    {
        host.resize(900, 600);
        content = new QWidget(&host);
        content->setGeometry(host.rect());
        // Both callbacks capture this, so a Stack has to stay where it was built. The first
        // records the id of each undo, and the second lets the stack ask about motion.
        stack = std::make_unique<ToastStack>(centre, &host, [this](const QUuid &id) { undone.push_back(id); },
                                             [this] { return reduced; });
        host.show();
    }

    ToastView *top() const { return stack->cards().front(); }
    QRect cardRect(ToastView *card) const { return QRect(card->cardTopLeft(), card->cardSize()); }

    // The order of these members matters. The centre needs the clock first, and since destruction
    // runs backwards, the stack goes before the host and the centre that it was given.
    test::WindowClock clock;
    ToastCenter centre{clock};
    QWidget host;
    QWidget *content;
    std::unique_ptr<ToastStack> stack;
    std::vector<QUuid> undone;
    bool reduced;
};

TEST(ToastStack, showsTheNewestOnTopAndTheOldestNearestTheBottom)
{
    Stack s;
    s.centre.show("first");
    s.centre.show("second");
    s.centre.show("third");
    const std::vector<ToastView *> cards = s.stack->cards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0]->toast().title, "third");
    EXPECT_EQ(cards[2]->toast().title, "first");
    // Bottom card 16 above the edge, 8 between cards, each centred.
    const QRect bottom = s.cardRect(cards[2]);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 for the edge. The bottom
    // card ends at 600 - 16 = 584, and the middle one ends 8 above the top of that card.
    const QRect middle = s.cardRect(cards[1]);
    EXPECT_EQ(bottom.bottom() + 1, 600 - 16);
    EXPECT_EQ(middle.bottom() + 1, bottom.top() - 8);
    EXPECT_EQ(bottom.left(), (900 - bottom.width()) / 2);

    // A fourth pushes the oldest out; the others keep their cards.
    ToastView *second = cards[1];
    s.centre.show("fourth");
    const std::vector<ToastView *> after = s.stack->cards();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0]->toast().title, "fourth");
    // "second" moves from index 1 to index 2 and is still the same widget. A stack that rebuilt
    // its cards would fail here.
    EXPECT_EQ(after[2], second);
}

TEST(ToastStack, anUpdateChangesTheCardInPlace)
{
    Stack s;
    const QUuid id = s.centre.show("Copying", QStringLiteral("Intro.mp3"), 0.0);
    ToastView *card = s.top();
    // Progress 0.0 means a running toast with an empty bar, which is not the same as having no
    // progress. The height is taken now, with the bar counted in, for the comparison below.
    const int runningHeight = card->cardSize().height();
    EXPECT_EQ(card->progressFillWidth(), 0);
    EXPECT_FALSE(card->undoButton()->isVisible());

    s.centre.update(id, {.progress = 0.5});
    EXPECT_EQ(s.top(), card);
    EXPECT_DOUBLE_EQ(card->progressFillWidth(), card->columnWidth() / 2.0);

    // Finished with Undo: the bar goes, the card gets shorter, the button comes on the same card.
    s.centre.update(id, {.canUndo = true});
    EXPECT_EQ(s.top(), card);
    EXPECT_LT(card->cardSize().height(), runningHeight);
    EXPECT_TRUE(card->undoButton()->isVisible());
    s.centre.update(id, {.title = QStringLiteral("Copied 3 tracks to Keepers")});
    EXPECT_EQ(s.top(), card);
    EXPECT_EQ(card->toast().title, "Copied 3 tracks to Keepers");
}

TEST(ToastStack, progressOutsideTheRangeIsClampedAndNaNIsEmpty)
{
    Stack s;
    const QUuid id = s.centre.show("Converting", std::nullopt, 1.7);
    // 1.7 counts as 1, so the fill is as wide as the text column and does not run past it.
    EXPECT_DOUBLE_EQ(s.top()->progressFillWidth(), s.top()->columnWidth());
    s.centre.update(id, {.progress = std::nan("")});
    EXPECT_EQ(s.top()->progressFillWidth(), 0);
}

TEST(ToastStack, cardsAreAsWideAsTheirContentWithin300And440)
{
    Stack s;
    s.centre.show("Done");
    EXPECT_EQ(s.top()->cardSize().width(), 300);
    const int oneLine = s.top()->cardSize().height();
    // 300 letters without a space are wider than the card may get, so the width stops at 440.
    s.centre.show(QString(300, QChar('w')), QStringLiteral("detail"));
    EXPECT_EQ(s.top()->cardSize().width(), 440);
    s.centre.show(QStringLiteral("Done"), QStringLiteral("detail"));
    // This height is one title line plus one detail line. The last toast has a detail too, so any
    // extra height there comes from its wrapped title.
    const int oneLineWithDetail = s.top()->cardSize().height();
    EXPECT_GT(oneLineWithDetail, oneLine);
    // A title longer than the card wraps, a long word included.
    s.centre.show(QString(300, QChar('w')), QStringLiteral("detail"));
    EXPECT_EQ(s.top()->cardSize().width(), 440);
    EXPECT_GT(s.top()->cardSize().height(), oneLineWithDetail);
}

TEST(ToastStack, aLongDetailIsShortenedInTheMiddleOnOneLine)
{
    Stack s;
    // The text is 410 characters long, too much for one line of a card that is at most 440 wide.
    // Both ends must survive, with the ellipsis U+2026 between them.
    const QString detail = QStringLiteral("begin ") + QString(400, QChar('x')) + QStringLiteral(" end");
    s.centre.show("Moved to Trash", detail);
    const QString shown = s.top()->shownDetail();
    EXPECT_TRUE(shown.startsWith("begin"));
    EXPECT_TRUE(shown.endsWith("end"));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // Line breaks in a file name do not make a second line.
    s.centre.show("Moved to Trash", "one\ntwo");
    EXPECT_EQ(s.top()->shownDetail(), "one two");
}

TEST(ToastStack, undoRunsTheCallbackWithTheToastOncePerClickAndLeavesTheCard)
{
    Stack s;
    const QUuid id = s.centre.show("Moved to Trash", "Intro", std::nullopt, true);
    ToastView *card = s.top();
    QTest::mouseClick(card->undoButton(), Qt::LeftButton);
    QTest::mouseClick(card->undoButton(), Qt::LeftButton);
    // Two clicks give the same id twice. The stack just reports the click; what happens to the
    // toast is left to the receiver of the callback.
    EXPECT_EQ(s.undone, (std::vector<QUuid>{id, id}));
    EXPECT_EQ(s.top(), card);
    // Without a focus policy, a click on Undo does not take the keyboard focus away from the
    // content.
    EXPECT_EQ(card->undoButton()->focusPolicy(), Qt::NoFocus);
}

TEST(ToastStack, clicksBesideTheCardsReachTheContent)
{
    Stack s;
    s.centre.show("Cleared the playlist");
    const QRect card = s.cardRect(s.top());
    // childAt() finds the widget a click would reach. The second point lies level with the card
    // and 20 to its left, so it would catch a stack that claims the whole row.
    EXPECT_EQ(s.host.childAt(10, 10), s.content);
    EXPECT_EQ(s.host.childAt(card.left() - 20, card.center().y()), s.content);
    EXPECT_NE(s.host.childAt(card.center()), s.content);
}

TEST(ToastStack, changesSlideAndFadeUnlessMotionIsReduced)
{
    Stack still(true);
    still.centre.show("Done");
    EXPECT_FALSE(still.stack->isAnimating());

    Stack moving(false);
    moving.centre.show("Done");
    EXPECT_TRUE(moving.stack->isAnimating());
    ToastView *card = moving.top();
    // Read straight after show(), before the event loop has run, so the fade is still on its way.
    EXPECT_LT(card->opacity(), 1.0);
    // The animation needs the event loop to advance, and qWaitFor() runs it. The 5000 ms are an
    // upper limit, far above the 180 ms of one animation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moving.stack->isAnimating(); }, 5000));
    EXPECT_EQ(card->opacity(), 1.0);
    EXPECT_EQ(moving.cardRect(card).bottom() + 1, 600 - 16);
}

TEST(ToastStack, aHostShownAgainShowsTheCurrentListAtOnce)
{
    test::WindowClock clock;
    ToastCenter centre(clock);
    centre.show("first");
    centre.show("second");
    QWidget host;
    host.resize(800, 500);
    // The stack comes after the toasts, so these two cards come from its first reading of the
    // list. Motion is allowed here, so the missing animation is a rule of that first fill and not
    // an effect of the setting.
    ToastStack stack(centre, &host, {}, [] { return false; });
    ASSERT_EQ(stack.cards().size(), 2u);
    EXPECT_EQ(stack.cards()[0]->toast().title, "second");
    EXPECT_FALSE(stack.isAnimating());
}

} // namespace
} // namespace moravel
