#pragma once

#include "app/waveform/WaveformLayout.h"

#include <QWidget>

namespace moravel {

class WaveformView;

// The waveform as the main window's well draws it, for the settings: the same view, clipped to
// a rounded rectangle (corner radius 6) with a 1-point border in the line colour. It never
// seeks. Main thread only.
class WaveformPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal cornerRadius = 6;

    explicit WaveformPreview(QWidget *parent = nullptr);

    void setInputs(const WaveformWellView &inputs);
    WaveformView &view() const { return *m_view; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    WaveformView *m_view;
    QWidget *m_border;
};

} // namespace moravel
