#pragma once

#include "app/look/Theme.h"
#include "app/nowplaying/NowPlayingRules.h"

#include <QFont>
#include <QWidget>

namespace moravel {

// The loaded track's position and length, "1:05 / 4:32": the position in `Theme::ink`, the
// rest in `Theme::inkMuted`, on one line at its natural size (never cut short). It is handed
// the position and length and repaints only when the text changes; it paints its whole
// area itself (in the colour of the band it sits on), so the ten position updates a second
// repaint nothing but the readout. It takes no clicks.
class TimeReadout : public QWidget {
    Q_OBJECT

public:
    TimeReadout(const QFont &font, ThemeColour background, QWidget *parent = nullptr);

    // The position and the length in seconds.
    void setTime(double currentTime, double duration);

    const NowPlayingRules::TimeTexts &texts() const { return m_texts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_font;
    ThemeColour m_background;
    NowPlayingRules::TimeTexts m_texts;
};

} // namespace moravel
