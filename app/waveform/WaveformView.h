#pragma once

#include "app/look/Theme.h"
#include "app/waveform/WaveformBars.h"
#include "app/waveform/WaveformLayout.h"

#include <QWidget>

#include <optional>

namespace moravel {

// The strip that shows the playing track's waveform: the played part dimmed left of the
// playhead, the pointer's place as a line and a time, how far the analysis has come, and four
// corner texts; a press or drag seeks. It takes the size its host gives it and never takes
// keyboard focus.
//
// Everything arrives through `setInputs`; the decisions live in WaveformLayout. The bar
// image is rendered (both copies, from one drawing) only when the waveform, the track, the
// look, the size, the pixel scale or the colours change, and then at the next paint; playback
// only moves the playhead. Main thread only.
class WaveformView : public QWidget {
    Q_OBJECT

public:
    explicit WaveformView(QWidget *parent = nullptr);

    void setInputs(const WaveformWellView &inputs);
    const WaveformWellView &inputs() const { return m_state; }

    // The colours the bars are drawn in, in one scheme of the design.
    static WaveformPalette barColours(ColourScheme scheme);

    // How many times the bar image has been rendered: for tests that check when it happens.
    int renderCount() const { return m_renderCount; }
    // The rendered copies; empty until the first paint.
    const WaveformBars::Copies &bars() const { return m_bars; }
    // The pointer's x while it is over the view (or the last place seeked to).
    std::optional<double> hoverX() const { return m_hoverX; }

    // Where the parts are now, in the widget's space (origin top-left): for tests and the
    // screenshot checks.
    std::optional<QRectF> statusFrame() const;
    std::optional<QString> statusText() const;
    std::optional<QRectF> chipFrame(int corner) const;
    std::optional<QRectF> hoverLabelFrame() const;
    std::optional<QString> hoverText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void renderIfStale();
    void seekTo(double x);
    QSizeF textSize(const QString &text) const;
    QSizeF viewSize() const { return QSizeF(width(), height()); }

    WaveformWellView m_state;
    WaveformPalette m_colours;
    std::optional<double> m_hoverX;

    WaveformBars::Copies m_bars;
    bool m_stale = true;
    QSize m_renderedSize;
    qreal m_renderedScale = 0;
    int m_renderCount = 0;
};

} // namespace moravel
