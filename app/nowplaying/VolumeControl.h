#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;

namespace moravel {

class PlayerSession;
class QuietButton;
class ValueSlider;

// The speaker button and the volume slider. The button mutes and unmutes, its symbol following
// the volume ("speaker.slash" muted or at 0, one wave below one half, two from there); the
// slider sets the session's volume (which unmutes) and is half transparent while muted. The
// whole control's help is "Volume (− and =)".
class VolumeControl : public QWidget {
    Q_OBJECT

public:
    explicit VolumeControl(PlayerSession &session, QWidget *parent = nullptr);

    QuietButton *speaker() const { return m_speaker; }
    ValueSlider *slider() const { return m_slider; }
    // The opacity the slider is drawn at.
    double sliderOpacity() const;

private:
    void follow();

    PlayerSession &m_session;
    QuietButton *m_speaker;
    ValueSlider *m_slider;
    QGraphicsOpacityEffect *m_fade;
};

} // namespace moravel
