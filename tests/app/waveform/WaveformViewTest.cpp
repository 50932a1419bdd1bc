// The waveform view as a widget: when it renders, how it seeks and hovers, what it paints.
#include "app/waveform/WaveformView.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

using namespace moravel;

namespace {

// Every analysed column gets the same values, so the bars look alike along the width and a painted
// difference can only come from where they stand. The caller must keep columns within 4096, as
// nothing checks it.
Waveform analysedUpTo(int columns)
{
    Waveform w(1);
    for (int i = 0; i < columns; ++i) {
        w.mins[0][size_t(i)] = -0.5f;
        w.maxs[0][size_t(i)] = 0.5f;
        w.rms[0][size_t(i)] = 0.2f;
        w.bands[size_t(i)] = {0.1f, 0.05f, 0.02f};
        w.filled[size_t(i)] = true;
    }
    return w;
}

// The duration of 300 makes hover times easy to work out by hand. No seek handler is set; tests
// that count seeks add their own.
WaveformWellView playing(int analysed, double progress = 0.25)
{
    WaveformWellView inputs;
    inputs.hasTrack = true;
    inputs.waveform = analysedUpTo(analysed);
    inputs.progress = progress;
    inputs.duration = 300;
    return inputs;
}

// Paints the view as the screen would.
QImage painted(WaveformView &view) { return view.grab().toImage(); }

// The caller names the held buttons, because they alone tell a hover from a drag: the same move
// seeks with the left button held and only hovers without it.
void send(QWidget &widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The scheme is shared by the whole process, so it is set before each test and put back to dark
// afterwards for the tests that follow. Starting from light also makes the later switch to dark a
// real change.
class WaveformViewTest : public ::testing::Test {
protected:
    void SetUp() override { Theme::applyScheme(ColourScheme::light); }
    void TearDown() override { Theme::applyScheme(ColourScheme::dark); }
};

} // namespace

TEST_F(WaveformViewTest, rendersOnlyWhenTheBarsChange)
{
    WaveformView view;
    view.resize(400, 60);
    WaveformWellView inputs = playing(1024);
    view.setInputs(inputs);
    // The count is read only after painting, here and below, so a test that skipped this step
    // could miss a render that waits for the paint.
    painted(view);
    ASSERT_EQ(view.renderCount(), 1);
    painted(view);
    EXPECT_EQ(view.renderCount(), 1) << "painting again draws the same images";

    // Each pass changes the inputs, through the corner text even when the progress is still the
    // 0.25 of the start, so the view cannot pass by ignoring equal inputs.
    for (int i = 0; i < 100; ++i) {
        inputs.progress = 0.25 + i * 0.001;
        inputs.readouts.texts[3] = QString("\u22124:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
        view.setInputs(inputs);
        painted(view);
    }
    EXPECT_EQ(view.renderCount(), 1) << "100 progress updates render nothing";

    // The changes pile up in the same inputs, and each must add exactly one render. The colour
    // counts even though the style is threeBands by then. The track goes last, so that the changes
    // before it are made with a track loaded.
    const struct {
        const char *change;
        std::function<void()> make;
    } changes[] = {
        {"the analysis grew", [&] { inputs.waveform = analysedUpTo(2048); }},
        {"the style", [&] { inputs.look.style = WaveformStyle::threeBands; }},
        {"half mode", [&] { inputs.look.half = true; }},
        {"the colour", [&] { inputs.look.colour = WaveformColor::green; }},
        {"the track went", [&] { inputs.hasTrack = false; }},
    };
    int expected = 1;
    for (const auto &c : changes) {
        c.make();
        view.setInputs(inputs);
        painted(view);
        EXPECT_EQ(view.renderCount(), ++expected) << c.change;
    }

    view.resize(420, 60);
    painted(view);
    EXPECT_EQ(view.renderCount(), ++expected) << "a new size";
    // Neither the inputs nor the size change here, so the view has to notice the scheme by itself
    // or it would keep drawing bars in the old colours.
    Theme::applyScheme(ColourScheme::dark);
    painted(view);
    EXPECT_EQ(view.renderCount(), ++expected) << "new colours";
    // Applying the scheme already in force and passing equal inputs must both count as no change,
    // so the total stays where it was.
    Theme::applyScheme(ColourScheme::dark);
    view.setInputs(inputs);
    painted(view);
    EXPECT_EQ(view.renderCount(), expected) << "the same scheme and inputs again";
}

TEST_F(WaveformViewTest, playedCopyOnlyWithATrack)
{
    WaveformView view;
    view.resize(400, 60);
    view.setInputs(playing(4096));
    painted(view);
    // Out of any window the bars are made for a screen of scale 2.
    EXPECT_EQ(view.bars().full.size(), QSize(800, 120));
    // 400 × 60 points at scale 2 is 800 × 120 pixels. The played copy must match the full one in
    // size, as both are drawn over the same area and split at the playhead.
    EXPECT_EQ(view.bars().played.size(), QSize(800, 120));

    WaveformWellView idle = playing(4096);
    idle.hasTrack = false;
    view.setInputs(idle);
    painted(view);
    EXPECT_FALSE(view.bars().full.isNull()) << "whatever waveform was passed still shows";
    // Without a track no part counts as played, so the second image is dropped rather than kept
    // unused.
    EXPECT_TRUE(view.bars().played.isNull());
}

TEST_F(WaveformViewTest, anotherPixelScaleRendersAgain)
{
    WaveformView view;
    view.resize(400, 60);
    view.setInputs(playing(4096));
    painted(view);
    ASSERT_EQ(view.bars().full.size(), QSize(800, 120)) << "no window: scale 2";
    view.show(); // on the test screen, one pixel per point
    painted(view);
    // The second render depends on the screen's scale being other than 2; at scale 2 the images
    // made before showing would still fit.
    EXPECT_EQ(view.renderCount(), 2);
    EXPECT_EQ(view.bars().full.size(), QSize(400, 60) * view.devicePixelRatioF());
    painted(view);
    EXPECT_EQ(view.renderCount(), 2);
}

TEST_F(WaveformViewTest, pressAndDragSeek)
{
    WaveformView view;
    view.resize(400, 60);
    std::vector<double> seeks;
    WaveformWellView inputs = playing(4096);
    inputs.onSeek = [&](double fraction) { seeks.push_back(fraction); };
    view.setInputs(inputs);

    // The fractions are x / 400: 100 gives 0.25 and 200 gives 0.5, while -50 and 450 are held to 0
    // and 1. Five events give four seeks, because the release adds none.
    send(view, QEvent::MouseButtonPress, QPointF(100, 30), Qt::LeftButton);
    send(view, QEvent::MouseMove, QPointF(200, 30), Qt::LeftButton);
    send(view, QEvent::MouseMove, QPointF(-50, 30), Qt::LeftButton);
    send(view, QEvent::MouseMove, QPointF(450, 30), Qt::LeftButton);
    send(view, QEvent::MouseButtonRelease, QPointF(450, 30), Qt::NoButton);
    EXPECT_EQ(seeks, (std::vector<double>{0.25, 0.5, 0.0, 1.0}));
    // The raw pointer position is kept and only clamped when used: 450 counts as 400 for the text,
    // which gives the full 300 seconds.
    EXPECT_EQ(view.hoverX(), 450) << "the last place seeked to, unclamped";
    EXPECT_EQ(view.hoverText(), QString(" 5:00 ")) << "the line stays at the nearer edge";

    send(view, QEvent::MouseMove, QPointF(300, 30), Qt::NoButton);
    EXPECT_EQ(seeks.size(), 4u) << "moving without the button only hovers";

    // The handler is still set, so the unchanged count shows that the missing track alone stops
    // the seek.
    inputs.hasTrack = false;
    view.setInputs(inputs);
    send(view, QEvent::MouseButtonPress, QPointF(100, 30), Qt::LeftButton);
    EXPECT_EQ(seeks.size(), 4u) << "no track: clicks do nothing";
}

TEST_F(WaveformViewTest, hoverShowsTheTimeUnderThePointer)
{
    WaveformView view;
    view.resize(400, 60);
    WaveformWellView inputs = playing(4096);
    view.setInputs(inputs);
    send(view, QEvent::MouseMove, QPointF(100, 30), Qt::NoButton);
    // 100 / 400 × 300 = 75 seconds, or 1:15.
    EXPECT_EQ(view.hoverText(), QString(" 1:15 "));
    // The frame is optional and is read without a check, so it relies on the hover showing. Its
    // width depends on the font, which is why the centre is compared and not the left edge.
    const QRectF label = *view.hoverLabelFrame();
    EXPECT_NEAR(label.center().x(), 100, 0.5) << "centred over the line";
    // The view reports frames in widget space with y pointing down, so 6 below the top is simply a
    // top of 6.
    EXPECT_EQ(label.top(), 6) << "6 points below the top edge";

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.hoverText());

    // Hovering needs a duration to turn into a time, while seeking needs only a track and a width.
    // With 0 here the two must part: no text, but a press still gives 100 / 400 = 0.25.
    inputs.duration = 0;
    std::vector<double> seeks;
    inputs.onSeek = [&](double fraction) { seeks.push_back(fraction); };
    view.setInputs(inputs);
    send(view, QEvent::MouseMove, QPointF(100, 30), Qt::NoButton);
    EXPECT_FALSE(view.hoverText()) << "nothing loaded yet: no time to show";
    send(view, QEvent::MouseButtonPress, QPointF(100, 30), Qt::LeftButton);
    EXPECT_EQ(seeks, (std::vector<double>{0.25})) << "while clicks still seek";
}

TEST_F(WaveformViewTest, statusAndChipsSitWhereTheLayoutSays)
{
    WaveformView view;
    view.resize(800, 112);
    WaveformWellView inputs = playing(1024);
    view.setInputs(inputs);
    EXPECT_EQ(view.statusText(), QString("Analyzing 25%"));
    const QRectF status = *view.statusFrame();
    // 1024 of 4096 columns puts the frontier at 200 of 800 points, and the label starts 8 further
    // on.
    EXPECT_EQ(status.left(), 208);
    // With y pointing down, the 6 points above the bottom edge appear as a bottom of 106.
    EXPECT_EQ(status.bottom(), 112 - 6);

    // The texts go in the order top left, top right, bottom left, bottom right. An empty text and
    // a missing one are both given, since either must leave its corner without a chip.
    inputs.readouts.texts = {QString("320 kbps \u00B7 44.1 kHz"), QString("2019"), QString(""), std::nullopt};
    view.setInputs(inputs);
    EXPECT_EQ(view.chipFrame(WaveformCornerTexts::topLeft)->topLeft(), QPointF(6, 6));
    EXPECT_EQ(view.chipFrame(WaveformCornerTexts::topRight)->right(), 800 - 6);
    EXPECT_FALSE(view.chipFrame(WaveformCornerTexts::bottomLeft)) << "an empty text shows no chip";
    EXPECT_FALSE(view.chipFrame(WaveformCornerTexts::bottomRight));

    // With no waveform the label falls back to x 8, inside the bottom-left chip, which starts at
    // 6. That overlap is what makes it move.
    inputs.waveform.reset();
    inputs.readouts.texts[2] = QString("A long album title");
    view.setInputs(inputs);
    EXPECT_EQ(view.statusText(), QString("Analyzing"));
    const QRectF chip = *view.chipFrame(WaveformCornerTexts::bottomLeft);
    // The chip's own right edge is used because its width depends on the font.
    EXPECT_EQ(view.statusFrame()->left(), chip.right() + 8) << "pushed clear of the bottom-left chip";

    inputs.hasTrack = false;
    view.setInputs(inputs);
    EXPECT_FALSE(view.statusText());
    EXPECT_FALSE(view.chipFrame(WaveformCornerTexts::topLeft));
}

TEST_F(WaveformViewTest, paintsThePlayheadOverTheBars)
{
    WaveformView view;
    view.resize(400, 60);
    view.setInputs(playing(4096, 0.5));
    const QImage image = painted(view);
    // At progress 0.5 the line covers x 199 to 201, which is pixels 199 and 200 when the image has
    // one pixel per point. Row 58 is near the bottom edge, where bars reaching only half the
    // amplitude leave the background free.
    EXPECT_EQ(image.pixelColor(200, 58), Theme::playhead()) << "2 points wide, centred on x 200";
    EXPECT_EQ(image.pixelColor(199, 58), Theme::playhead());
    EXPECT_EQ(image.pixelColor(202, 58), Theme::well()) << "below the bars the well shows";
    // The same bar is dimmer left of the playhead than right of it.
    const QColor played = image.pixelColor(100, 30);
    // Both samples lie at mid-height, and x 100 and 300 are on opposite sides of the playhead at
    // 200. The columns hold equal values, so only the played or upcoming state can set them apart.
    const QColor upcoming = image.pixelColor(300, 30);
    const QColor well = Theme::well();
    // Sums the differences of the three colour channels from the background, so a dimmer bar
    // scores lower whether the scheme is light or dark.
    auto distance = [&](const QColor &c) {
        return std::abs(c.red() - well.red()) + std::abs(c.green() - well.green()) + std::abs(c.blue() - well.blue());
    };
    EXPECT_GT(distance(upcoming), 2 * distance(played));
}

TEST_F(WaveformViewTest, presentsItselfAsASlider)
{
    WaveformView view;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    // Stops the test here if there is no interface, because the next line would use a null
    // pointer. The interface belongs to Qt's cache and is not deleted here.
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(view.accessibleName(), "Waveform. No track loaded");
    // Ten analysed columns are enough: the name depends on the track, not on how far the analysis
    // has come.
    view.setInputs(playing(10));
    EXPECT_EQ(view.accessibleName(), "Waveform. Click to seek");
    // Clicking to seek must not take the keyboard focus from another widget.
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);
}
