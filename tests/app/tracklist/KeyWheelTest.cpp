// The key wheel and its popover: the wheel's layout like a clock face, the segments' outlines,
// which keys are lit, the partner sentence, the tips, and where the popover opens.
#include "app/look/Theme.h"
#include "app/tracklist/KeyWheel.h"
#include "app/tracklist/KeyWheelPopover.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"
#include "tests/support/TempFolder.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace moravel;

namespace {

CamelotKey key(int number, CamelotKey::Mode mode)
{
    return CamelotKey{number, mode};
}
const auto A = CamelotKey::Mode::a;
const auto B = CamelotKey::Mode::b;

QPointF round(QPointF p)
{
    return {std::round(p.x() * 1000) / 1000, std::round(p.y() * 1000) / 1000};
}

} // namespace

TEST(KeyWheel, numbersSitLikeAClockFace)
{
    const QPointF c(124, 124);
    const double r = 124;
    // 12 at the top, 3 at the right, 6 at the bottom, 9 at the left; 1 one step clockwise from 12.
    const double mid = (0.69 + 1.0) / 2 * r;
    EXPECT_EQ(round(KeyWheelLayout::labelCentre(key(12, B), c, r)), round(QPointF(124, 124 - mid)));
    EXPECT_EQ(round(KeyWheelLayout::labelCentre(key(3, B), c, r)), round(QPointF(124 + mid, 124)));
    EXPECT_EQ(round(KeyWheelLayout::labelCentre(key(6, B), c, r)), round(QPointF(124, 124 + mid)));
    EXPECT_EQ(round(KeyWheelLayout::labelCentre(key(9, B), c, r)), round(QPointF(124 - mid, 124)));
    const QPointF one = KeyWheelLayout::labelCentre(key(1, B), c, r);
    EXPECT_GT(one.x(), 124);
    EXPECT_LT(one.y(), 124 - mid * 0.8);
    // The minor ring is inside the major one.
    const double midA = (0.4 + 0.69) / 2 * r;
    EXPECT_EQ(round(KeyWheelLayout::labelCentre(key(12, A), c, r)), round(QPointF(124, 124 - midA)));

    // In the popover's 248-point wheel: A from 49.6 to 85.56, B from 85.56 to 124.
    EXPECT_DOUBLE_EQ(KeyWheelLayout::ring(A, 124).inner, 49.6);
    EXPECT_DOUBLE_EQ(KeyWheelLayout::ring(A, 124).outer, 85.56);
    EXPECT_DOUBLE_EQ(KeyWheelLayout::ring(B, 124).inner, 85.56);
    EXPECT_DOUBLE_EQ(KeyWheelLayout::ring(B, 124).outer, 124);
    // A frame that is not square keeps the wheel round, sized by the shorter side.
    EXPECT_DOUBLE_EQ(KeyWheelLayout::radius({300, 200}), 100);
}

TEST(KeyWheel, aSegmentIsItsThirtyDegreesLessTheGaps)
{
    const QRectF rect(0, 0, 248, 248);
    const QPointF c = rect.center();
    const KeySegment segment = KeyWheelLayout::segment(key(3, B), 124);
    const QPainterPath path = segment.path(rect);
    const auto at = [&](double degrees, double radius) {
        const double a = degrees * std::numbers::pi / 180;
        return c + QPointF(std::cos(a), std::sin(a)) * radius;
    };
    // 3B spans -15° … 15° round the right-hand side, between 85.56 and 124.
    EXPECT_TRUE(path.contains(at(0, 105)));
    EXPECT_TRUE(path.contains(at(13, 105)));
    EXPECT_TRUE(path.contains(at(-13, 105)));
    EXPECT_FALSE(path.contains(at(16, 105)));  // the neighbour's
    EXPECT_FALSE(path.contains(at(0, 123.5))); // the outer edge shrunk by half the gap
    EXPECT_FALSE(path.contains(at(0, 86)));    // the inner edge too
    EXPECT_FALSE(path.contains(at(0, 80)));    // the minor ring's
    // The gap to the next segment is as wide at both radii: at the outer edge a point 0.7
    // points off the boundary line lies in the gap.
    const double boundary = 15 * std::numbers::pi / 180;
    const QPointF onLine = c + QPointF(std::cos(boundary), std::sin(boundary)) * 120;
    const QPointF normal(-std::sin(boundary), std::cos(boundary));
    EXPECT_FALSE(path.contains(onLine - normal * 0.7));
    EXPECT_TRUE(path.contains(onLine - normal * 1.0));
}

TEST(KeyWheel, litKeysAndTheLabel)
{
    const QSet<CamelotKey> lit{key(8, A), key(7, A)};
    EXPECT_TRUE(KeyWheelLayout::isLit(key(8, A), lit));
    EXPECT_FALSE(KeyWheelLayout::isLit(key(8, B), lit));
    EXPECT_DOUBLE_EQ(KeyWheelLayout::opacity(key(8, B), lit), 0.45);
    EXPECT_TRUE(KeyWheelLayout::isLit(key(8, B), {})); // an empty set lights every key
    EXPECT_EQ(KeyWheelLayout::accessibleLabel(std::nullopt), QStringLiteral("Key wheel"));
    EXPECT_EQ(KeyWheelLayout::accessibleLabel(key(8, A)), QStringLiteral("Key wheel, 8A marked"));
}

TEST(KeyWheelPopover, thePartnerSentence)
{
    struct Case {
        CamelotKey key;
        bool boost;
        const char *sentence;
    };
    const Case cases[] = {
        {key(8, A), false, "8A mixes with 7A, 9A and 8B."},
        {key(8, A), true, "8A mixes with 7A, 9A, 8B, 6A and 10A."},
        {key(1, A), false, "1A mixes with 12A, 2A and 1B."},
        {key(1, A), true, "1A mixes with 12A, 2A, 1B, 11A and 3A."},
        {key(12, B), true, "12B mixes with 11B, 1B, 12A, 10B and 2B."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyWheelPopover::mixSentence(c.key, c.boost), QString::fromUtf8(c.sentence));
    ASSERT_EQ(KeyWheelPopover::tips().size(), 5);
    EXPECT_EQ(KeyWheelPopover::tips()[3],
              QStringLiteral("Two numbers up: a bigger lift (energy boost). Keep the blend short, melodies can clash."));
}

TEST(KeyWheelPopover, opensBelowItsAnchorWithinTheScreen)
{
    const QRect screen(0, 0, 1440, 900);
    const QSize size(300, 330);
    // Below the chip, centred on it.
    EXPECT_EQ(KeyWheelPopover::placement(QRect(500, 100, 40, 18), size, screen), QPoint(370, 118));
    // No room below: above it.
    EXPECT_EQ(KeyWheelPopover::placement(QRect(500, 800, 40, 18), size, screen), QPoint(370, 470));
    // Near the right edge: kept on screen.
    EXPECT_EQ(KeyWheelPopover::placement(QRect(1420, 100, 20, 18), size, screen), QPoint(1140, 118));
    // Near the left edge.
    EXPECT_EQ(KeyWheelPopover::placement(QRect(0, 100, 20, 18), size, screen), QPoint(0, 118));
}

TEST(KeyWheelPopover, followsTheEnergyBoostSettingWhileOpen)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.path("settings.json"));
    registerSettingsDefaults(defaults);
    KeyWheelPopover popover(key(8, A), defaults);
    EXPECT_EQ(popover.sentence(), QStringLiteral("8A mixes with 7A, 9A and 8B."));
    EXPECT_EQ(popover.wheel().lit().size(), 4);
    EXPECT_EQ(popover.wheel().marked(), key(8, A));
    EXPECT_EQ(popover.wheel().accessibleName(), QStringLiteral("Key wheel, 8A marked"));
    EXPECT_EQ(popover.width(), 300);
    const int before = popover.height();
    defaults.set(SettingKey::mixEnergyBoost, true);
    EXPECT_EQ(popover.sentence(), QStringLiteral("8A mixes with 7A, 9A, 8B, 6A and 10A."));
    EXPECT_EQ(popover.wheel().lit().size(), 6);
    EXPECT_GE(popover.height(), before);

    const auto *info = popover.findChild<QLabel *>(QStringLiteral("KeyWheelInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->accessibleName(), QStringLiteral("How keys mix"));
    EXPECT_TRUE(info->toolTip().startsWith(QStringLiteral("Same key: the cleanest blend.\nOne number up")));

    // It draws in both schemes.
    for (const ColourScheme scheme : {ColourScheme::light, ColourScheme::dark}) {
        Theme::applyScheme(scheme);
        const QImage image = popover.grab().toImage();
        EXPECT_EQ(image.pixelColor(5, image.height() - 5).rgb(), Theme::surfaceRaised().rgb());
    }
}
