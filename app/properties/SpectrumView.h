#pragma once

#include "app/properties/SpectrumLoader.h"
#include "app/properties/SpectrumRules.h"
#include "core/tracks/Track.h"

#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <optional>

class QTimer;

namespace moravel {

// The spectrogram of one track: the picture with its frequency axis on the left, its time axis
// below, a dashed line where the sound stops, the verdict and a level legend. While the
// picture is built a small spinner shows; a file without readable audio shows "Moravel can’t
// read this file’s audio".
//
// The window gives it the track and a number that changes whenever that file was rewritten;
// the picture is built again only when the file or that number changes. Other changes of the
// track (its tags, its measured cutoff) only redraw the texts and the line. The build runs
// while the view is shown and stops when it is hidden.
//
// Main thread.
class SpectrumView : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 16;
    static constexpr int rowSpacing = 8;
    static constexpr int axisWidth = 44;
    static constexpr int axisSpacing = 4;
    static constexpr int legendWidth = 96;
    static constexpr int legendHeight = 8;

    explicit SpectrumView(Clock &clock = Clock::steady(), SpectrumLoader::Build build = {}, QWidget *parent = nullptr);

    // What it shows; none shows nothing and builds nothing.
    void setTrack(const std::optional<Track> &track, int saved);

    const SpectrumLoader &loader() const { return m_loader; }

    // Where the parts sit in a view of `size`, given the heights of a line of the small (11)
    // and the verdict (12) font.
    struct Layout {
        QRectF axis;
        QRectF image;
        QRectF times;
        QRectF bottom;
        friend bool operator==(const Layout &, const Layout &) = default;
    };
    static Layout layout(QSizeF size, double smallLine, double verdictLine);

    // What it shows now, for tests: the verdict, or empty while not ready.
    QString verdict() const;

    QSize sizeHint() const override { return {620, 420}; }
    QSize minimumSizeHint() const override { return {300, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<SpectrumLoader::Key> wantedKey() const;
    void phaseChanged();
    void paintReady(QPainter &painter, const SpectrumLoader::Ready &ready);
    void paintSpinner(QPainter &painter);

    SpectrumLoader m_loader;
    std::optional<Track> m_track;
    int m_saved = 0;
    QTimer *m_spin;
    int m_spinStep = 0;
    // The picture scaled to the last size it was drawn at.
    QPixmap m_scaled;
    qint64 m_scaledFrom = 0;
};

} // namespace moravel
