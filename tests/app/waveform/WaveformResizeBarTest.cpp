// The resize bar under the waveform: dragging and double clicks set the bound height.
#include "app/waveform/WaveformResizeBar.h"

#include "platform/UserDefaults.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace moravel;

namespace {

// Delivers the event synchronously, so its effect can be checked as soon as the call returns.
void send(QWidget &widget, QEvent::Type type, QPointF at)
{
    // Qt reports a move with no changed button while the held ones stay listed, and a release with
    // the button that changed but no longer held.
    const bool move = type == QEvent::MouseMove;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The global position is the local one (the application passes it on in whole points).
    QMouseEvent event(type, at, at, move ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A press at the bar's middle, moves by each of `steps` (points down), and a release.
void drag(QWidget &bar, std::initializer_list<double> steps)
{
    // The bar is 8 high, so y 4 is its middle. Each step is an offset from this point, not from
    // the previous move: 50, 120, 200 ends 200 below the press, not 370.
    const QPointF start(50, 4);
    send(bar, QEvent::MouseButtonPress, start);
    double last = 0;
    for (double dy : steps) {
        send(bar, QEvent::MouseMove, start + QPointF(0, dy));
        last = dy;
    }
    send(bar, QEvent::MouseButtonRelease, start + QPointF(0, last));
}

} // namespace

TEST(WaveformResizeBar, dragsWithinTheBounds)
{
    // The result is start + translation held to 48..240: 112 + 200 = 312 becomes 240, and 112 -
    // 100 = 12 becomes 48.
    const struct {
        double start, translation, height;
    } cases[] = {
        {112, 200, 240}, {112, -100, 48}, {112, 30, 142}, {112, -30, 82}, {48, -1, 48}, {240, 1, 240},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WaveformResizeBar::draggedHeight(c.start, c.translation), c.height) << c.start << " + " << c.translation;
}

TEST(WaveformResizeBar, storesTheHeightSetting)
{
    // Declared first so that it is destroyed last: the folder is removed only after the settings
    // and the bar that use it are gone.
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("settings.json"));
    WaveformResizeBar bar(WaveformResizeBar::settingBinding(defaults));
    bar.resize(400, WaveformResizeBar::barHeight);
    EXPECT_EQ(bar.height(), 8);
    EXPECT_EQ(bar.toolTip(), "Drag to resize the waveform. Double-click to reset");
    EXPECT_EQ(bar.accessibleName(), "Resize the waveform");
    EXPECT_EQ(bar.cursor().shape(), Qt::SizeVerCursor);

    // Nothing is stored yet, so the drag starts from the default of 112, and 312 is held to 240.
    drag(bar, {50, 120, 200});
    EXPECT_EQ(defaults.doubleValue("waveformHeight"), 240) << "down by 200 from 112";
    // This drag starts from the stored 240, not the unclamped 312, and its last offset gives 240 -
    // 100 = 140. The 100 points are not added to the 10 before them.
    drag(bar, {-10, -100});
    EXPECT_EQ(defaults.doubleValue("waveformHeight"), 140) << "each drag starts from the height it found";
    drag(bar, {-300});
    EXPECT_EQ(defaults.doubleValue("waveformHeight"), 48);

    send(bar, QEvent::MouseButtonDblClick, QPointF(50, 4));
    EXPECT_EQ(defaults.doubleValue("waveformHeight"), 112);

    // The write has to be forced out first, because the second object reads the file itself and
    // shares nothing with the first.
    defaults.flush();
    UserDefaults reread(folder.filePath("settings.json"));
    EXPECT_EQ(reread.doubleValue("waveformHeight"), 112) << "stored on disk";
}

TEST(WaveformResizeBar, aPressWithoutMovingChangesNothing)
{
    double height = 150;
    int sets = 0;
    // The binding is a getter and a setter over local variables, held by reference, so both must
    // outlive the bar. Counting the calls also catches a setter that stores an unchanged height.
    WaveformResizeBar bar({[&] { return height; }, [&](double h) { height = h; ++sets; }});
    bar.resize(400, 8);
    drag(bar, {0, 0});
    EXPECT_EQ(sets, 0) << "under a point is no drag";
    // The first offset of 0 starts no drag. The second then counts in full, 150 + 2 = 152, with
    // nothing taken off for the distance needed to start.
    drag(bar, {0, 2});
    EXPECT_EQ(height, 152) << "once it moves, it moves from where the press was";
}
