#pragma once

#include <QWidget>

namespace moravel {

// How far the waveform analysis of the playlist has come: a 48-point bar filled in
// `Theme::accent` and "Waveforms ready for 12 of 40" while some are missing; a checkmark in
// `Theme::ok` and "Waveforms ready" once all are there. One accessibility element.
class WaveformProgress : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;
    static constexpr qreal markSize = 11;

    explicit WaveformProgress(QWidget *parent = nullptr);

    void setCounts(int ready, int total);
    int ready() const { return m_ready; }
    int total() const { return m_total; }
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_ready = 0;
    int m_total = 0;
};

} // namespace moravel
