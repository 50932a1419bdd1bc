#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace moravel {

class UserDefaults;

// The handle under the waveform well: dragging it down makes the well taller, up shorter,
// within 48…240 points; a double click puts it back to 112. An 8-point strip in
// `Theme::surfaceRaised` with a small capsule in its middle and a hairline along its bottom;
// the whole strip takes the pointer, which shows the up-down resize cursor over it.
//
// The height belongs to the owner, reached through a binding (in the main window, the
// "waveformHeight" setting); the bar keeps only where the drag in progress started.
class WaveformResizeBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double minimumHeight = 48;
    static constexpr double maximumHeight = 240;
    static constexpr double defaultHeight = 112;
    static constexpr int barHeight = 8;
    static constexpr double capsuleWidth = 36;
    static constexpr double capsuleHeight = 3;

    struct Binding {
        std::function<double()> get;
        std::function<void(double)> set;
    };
    // The "waveformHeight" setting of `defaults`; 112 while nothing usable is stored.
    static Binding settingBinding(UserDefaults &defaults);

    explicit WaveformResizeBar(Binding height, QWidget *parent = nullptr);

    // The height a drag gives: where it started plus how far the pointer went down (negative
    // up), kept within 48…240.
    static double draggedHeight(double start, double translation);

    QSize sizeHint() const override { return {100, barHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    Binding m_height;
    // Where the pointer went down, in global coordinates, while the button is held.
    std::optional<QPointF> m_pressAt;
    // The height when the drag in progress began to move the bar.
    std::optional<double> m_dragStartHeight;
};

} // namespace moravel
