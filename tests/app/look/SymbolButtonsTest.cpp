/*
 * Checks the symbol buttons of the player: how colour, backdrop, tooltip and accessible name
 * follow the state of the button. Static functions that map state to colour or symbol are tested
 * directly, then real widgets are drawn and one pixel is compared with the expected blend. Clicks
 * are counted with signal spies, which also shows that disabled buttons stay silent and that a
 * switch button reports a click without changing its own state.
 */
#include "tests/app/ControlTestSupport.h"

#include "app/look/PlayButton.h"
#include "app/look/QuietButton.h"
#include "app/look/SwitchButton.h"
#include "app/look/TransportButton.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace moravel;
using namespace moravel::test;

namespace {
// A point inside the rounded backdrop that no symbol reaches.
const QPoint besideTheSymbol(4, 14);
} // namespace

TEST(QuietButton, symbolColourFollowsEnabledAndHover)
{
    struct Row {
        bool enabled;
        bool hovered;
        ThemeColour content;
        bool backdrop;
    };
    // Disabled wins over hovered: the last two rows are the same, faint ink and no backdrop,
    // wherever the pointer is.
    const Row rows[] = {
        {true, false, ThemeColour::inkMuted, false},
        {true, true, ThemeColour::ink, true},
        {false, false, ThemeColour::inkFaint, false},
        {false, true, ThemeColour::inkFaint, false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(QuietButton::contentColour(row.enabled, row.hovered), Theme::colour(row.content));
        EXPECT_EQ(QuietButton::showsBackdrop(row.enabled, row.hovered), row.backdrop);
    }
}

TEST(QuietButton, aDisabledButtonUnderThePointerShowsNoBackdropAndIgnoresClicks)
{
    QuietButton button(QStringLiteral("folder"), QStringLiteral("Open a folder or audio files (Ctrl+O)"));
    button.setEnabled(false);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    hoverOver(button);
    // The button still knows the pointer is over it, so the missing backdrop below comes from the
    // drawing rule and not from a hover that was never noticed.
    EXPECT_TRUE(button.isHovered());
    EXPECT_TRUE(closeColours(drawn(button).pixelColor(besideTheSymbol), windowBackground()));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 0);

    // The same button and spy are used again, which shows that being disabled was all that held
    // the click back.
    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);
}

TEST(QuietButton, labelIsTooltipAndAccessibleNameAndItNeverTakesFocus)
{
    // A transport button stands in here, so the label, role and focus rules are checked on that
    // type too.
    TransportButton button(QStringLiteral("backward.end.fill"), QStringLiteral("Previous track (Alt+←)"));
    EXPECT_EQ(button.toolTip(), "Previous track (Alt+←)");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Previous track (Alt+←)");
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button.size(), QSize(28, 28));
    button.setLabel(QStringLiteral("Next track (Alt+→)"));
    // The interface was fetched before the label changed, so the name must be read from the button
    // each time and not kept from the first query.
    EXPECT_EQ(accessible->text(QAccessible::Name), "Next track (Alt+→)");
}

TEST(SwitchButton, onAndHoveredKeepsTheAccentSymbolOverTheBackdrop)
{
    // While on, hovering changes nothing about the symbol; only an off button goes from muted to
    // full ink under the pointer.
    EXPECT_EQ(SwitchButton::contentColour(true, true), Theme::accentInk());
    EXPECT_EQ(SwitchButton::contentColour(true, false), Theme::accentInk());
    EXPECT_EQ(SwitchButton::contentColour(false, true), Theme::ink());
    EXPECT_EQ(SwitchButton::contentColour(false, false), Theme::inkMuted());

    SwitchButton button(QStringLiteral("shuffle"), QStringLiteral("Shuffle (S)"), true);
    // Being on shows in the symbol alone. At rest the pixel beside it is still plain window
    // background, and only hovering puts the row hover colour there.
    EXPECT_TRUE(closeColours(drawn(button).pixelColor(besideTheSymbol), windowBackground()));
    hoverOver(button);
    const QColor hovered = composed(Theme::colour(ThemeColour::rowHover, ColourScheme::light), windowBackground());
    EXPECT_TRUE(closeColours(drawn(button).pixelColor(besideTheSymbol), hovered));
}

TEST(SwitchButton, aClickLeavesTheOnStateToTheCaller)
{
    SwitchButton button(QStringLiteral("square.stack"), QStringLiteral("Group by album"));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);
    // The click only emits the signal. A caller that sets the state in response would see it
    // flipped twice if the button also toggled itself.
    EXPECT_FALSE(button.isOn());

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_TRUE(accessible);
    EXPECT_FALSE(accessible->state().checked);
    button.setOn(true);
    EXPECT_TRUE(accessible->state().checked);
    QTest::mouseClick(&button, Qt::LeftButton);
    // The rule holds in the other direction too: a click on a lit button does not switch it off.
    EXPECT_TRUE(button.isOn());
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

TEST(PlayButton, textsFollowThePlayingState)
{
    struct Row {
        bool playing;
        const char *symbol;
        const char *toolTip;
        const char *name;
    };
    // The tooltip carries the shortcut, but the accessible name is the bare action.
    const Row rows[] = {{false, "play.fill", "Play (Space)", "Play"}, {true, "pause.fill", "Pause (Space)", "Pause"}};
    // One button goes through both states, so setPlaying must refresh the texts of an existing
    // widget.
    PlayButton button;
    for (const Row &row : rows) {
        button.setPlaying(row.playing);
        EXPECT_EQ(PlayButton::symbolFor(row.playing), row.symbol);
        EXPECT_EQ(button.toolTip(), row.toolTip);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&button);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->text(QAccessible::Name), row.name);
    }
}

TEST(PlayButton, aDisabledButtonIsHalfTransparentAndKeepsItsTooltip)
{
    PlayButton button(true);
    const QPoint onTheDisc(18, 3); // above the symbol, inside the circle
    const QColor accent = Theme::colour(ThemeColour::accent, ColourScheme::light);
    EXPECT_TRUE(closeColours(drawn(button).pixelColor(onTheDisc), accent));
    button.setEnabled(false);
    // At half opacity each channel lies midway between accent and background: 200 over 100 would
    // give 150.
    EXPECT_TRUE(closeColours(drawn(button).pixelColor(onTheDisc), composed(accent, windowBackground(), 0.5)));
    EXPECT_EQ(button.toolTip(), "Pause (Space)");
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    // The tooltip survives being disabled, but clicks must not.
    EXPECT_EQ(clicks.size(), 0);
    EXPECT_EQ(button.size(), QSize(36, 36));
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}
