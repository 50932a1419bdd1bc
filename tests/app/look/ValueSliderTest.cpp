/*
 * Drives a ValueSlider by mouse events and through its accessibility interface, and checks both
 * the value and the edits it reports. An edit is the valueEdited signal: it follows a user's
 * action, while setValue() called by the program stays silent. The mouse tests send events
 * straight to the widget at positions measured along the track, so no window has to be shown.
 * Values run from 0 to 1 and are pinned at both ends.
 */
#include "app/look/ValueSlider.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moravel;

namespace {

// held is the state of the buttons after the event: the left button for a press or a drag, none
// for a release.
void send(QWidget &widget, QEvent::Type type, qreal x, Qt::MouseButtons held)
{
    const QPointF at(x, ValueSlider::controlHeight / 2.0);
    // Qt names no button as the cause of a move. The pressed button shows up in held alone.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A slider whose track is 100 points long, from x = knobRoom.
struct Slider {
    // The slider has to be declared before the spy, which connects to it when it is built.
    ValueSlider slider{QStringLiteral("Volume")};
    QSignalSpy edits{&slider, &ValueSlider::valueEdited};
    // The knob needs knobRoom at both ends, so this width leaves a track of 100. One point is then
    // one hundredth of the value.
    Slider() { slider.resize(100 + 2 * int(ValueSlider::knobRoom), ValueSlider::controlHeight); }
    static qreal track(qreal x) { return ValueSlider::knobRoom + x; }
    // Needs at least one recorded edit, since last() must not be called on an empty list.
    double lastEdit() const { return edits.last().at(0).toDouble(); }
};

} // namespace

TEST(ValueSlider, accessibleValueIsTheWholePercentWithoutItsFraction)
{
    struct Row {
        double value;
        const char *text;
    };
    // The percent is cut off, not rounded. As a double, 0.29 * 100 is slightly below 29 and so
    // reads "28%", and 0.999 reads "99%", which keeps "100%" for the full value.
    const Row rows[] = {{0.8, "80%"}, {0.29, "28%"}, {1.0, "100%"}, {0.0, "0%"}, {0.999, "99%"}, {0.005, "0%"}, {0.5, "50%"}};
    for (const Row &row : rows)
        EXPECT_EQ(ValueSlider::accessibleValueText(row.value), row.text) << row.value;
}

TEST(ValueSlider, accessibilityStepsStopAtTheEnds)
{
    struct Row {
        double from;
        double up;
        double down;
    };
    // One step is 0.05. From 0.98 it would reach 1.03 and stops at 1, and from 0.02 down it would
    // reach -0.03 and stops at 0.
    const Row rows[] = {{0.98, 1.0, 0.93}, {0.02, 0.07, 0.0}, {1.0, 1.0, 0.95}, {0.0, 0.05, 0.0}, {0.5, 0.55, 0.45}};
    for (const Row &row : rows) {
        EXPECT_DOUBLE_EQ(ValueSlider::incremented(row.from), row.up) << row.from;
        EXPECT_DOUBLE_EQ(ValueSlider::decremented(row.from), row.down) << row.from;
    }
}

TEST(ValueSlider, isOneAdjustableElementForAccessibility)
{
    Slider s;
    s.slider.setValue(0.29);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&s.slider);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Volume");
    EXPECT_EQ(accessible->text(QAccessible::Value), "28%");
    EXPECT_EQ(accessible->childCount(), 0);

    s.slider.setValue(0.98);
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_TRUE(actions);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(s.slider.value(), 1.0);
    // One edit, although the value was also set twice by setValue(): the accessibility action
    // counts as the user's, the setter does not.
    ASSERT_EQ(s.edits.size(), 1);
    EXPECT_DOUBLE_EQ(s.lastEdit(), 1.0);
    EXPECT_EQ(accessible->text(QAccessible::Value), "100%");

    s.slider.setValue(0.02);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(s.slider.value(), 0.0);
    EXPECT_DOUBLE_EQ(s.lastEdit(), 0.0);

    QAccessibleValueInterface *value = accessible->valueInterface();
    ASSERT_TRUE(value);
    // A value from outside the range is pinned here as well, so assistive tools cannot push the
    // slider past its end.
    value->setCurrentValue(1.7);
    EXPECT_DOUBLE_EQ(s.slider.value(), 1.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 1.0);
}

TEST(ValueSlider, settingTheValueFromOutsideIsNoEdit)
{
    Slider s;
    s.slider.setValue(0.4);
    EXPECT_DOUBLE_EQ(s.slider.value(), 0.4);
    EXPECT_EQ(s.edits.size(), 0);
}

TEST(ValueSlider, aDragFollowsThePointerAndPinsPastEitherEnd)
{
    struct Step {
        QEvent::Type type;
        qreal x; // along the track
        double value;
    };
    // One drag from press to release. It leaves the track on both sides, to -40 and 250, and comes
    // back, so the value must follow the pointer again from 100 to 99 without an offset.
    const Step steps[] = {
        {QEvent::MouseButtonPress, 30, 0.30}, {QEvent::MouseMove, 55, 0.55},  {QEvent::MouseMove, -40, 0.0},
        {QEvent::MouseMove, 0, 0.0},          {QEvent::MouseMove, 250, 1.0},  {QEvent::MouseMove, 100, 1.0},
        {QEvent::MouseMove, 99, 0.99},        {QEvent::MouseButtonRelease, 99, 0.99},
    };
    Slider s;
    for (const Step &step : steps) {
        send(s.slider, step.type, Slider::track(step.x),
             step.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
        EXPECT_DOUBLE_EQ(s.slider.value(), step.value) << step.x;
    }
    // One press and six moves. Moves that leave the value unchanged, such as from -40 to 0, count
    // too, while the release adds nothing.
    EXPECT_EQ(s.edits.size(), 7); // every press and move of the drag
    EXPECT_DOUBLE_EQ(s.lastEdit(), 0.99);

    // After the release, moves change nothing.
    send(s.slider, QEvent::MouseMove, Slider::track(20), Qt::NoButton);
    EXPECT_DOUBLE_EQ(s.slider.value(), 0.99);
}

TEST(ValueSlider, aClickAtTheLeftEdgeSetsZero)
{
    Slider s;
    s.slider.setValue(0.6);
    // x = 0 is the edge of the widget, knobRoom to the left of the track. A press in that margin
    // still counts and gives the end value; the right margin below works the same way.
    send(s.slider, QEvent::MouseButtonPress, 0, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(s.slider.value(), 0.0);
    send(s.slider, QEvent::MouseButtonRelease, 0, Qt::NoButton);
    send(s.slider, QEvent::MouseButtonPress, Slider::track(100) + ValueSlider::knobRoom, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(s.slider.value(), 1.0);
}

TEST(ValueSlider, withoutATrackNothingIsWritten)
{
    Slider s;
    // Just the room for the knob is left, so the track has length 0 and a position on it has no
    // meaning. The slider must keep its value and report no edit.
    s.slider.resize(2 * int(ValueSlider::knobRoom), ValueSlider::controlHeight);
    s.slider.setValue(0.3);
    send(s.slider, QEvent::MouseButtonPress, 3, Qt::LeftButton);
    send(s.slider, QEvent::MouseMove, 9, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(s.slider.value(), 0.3);
    EXPECT_EQ(s.edits.size(), 0);
}
