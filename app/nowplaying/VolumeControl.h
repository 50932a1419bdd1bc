#pragma once

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;

namespace moravel {

class QuietButton;
class ValueSlider;

// The speaker button and the volume slider. The button mutes and unmutes, its symbol following
// the volume ("speaker.slash" muted or at 0, one wave below one half, two from there); the
// slider asks for a new volume and is half transparent while muted. The whole control's help
// is "Volume (− and =)".
class VolumeControl : public QWidget {
    Q_OBJECT

public:
    struct Value {
        float volume = 1;
        bool isMuted = false;
    };
    struct Callbacks {
        std::function<void(bool muted)> setMuted;
        // The slider's new volume (which unmutes).
        std::function<void(float volume)> setVolume;
    };

    explicit VolumeControl(QWidget *parent = nullptr);

    void setValue(Value value);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    QuietButton *speaker() const { return m_speaker; }
    ValueSlider *slider() const { return m_slider; }
    // The opacity the slider is drawn at.
    double sliderOpacity() const;

private:
    Value m_value;
    Callbacks m_callbacks;
    QuietButton *m_speaker;
    ValueSlider *m_slider;
    QGraphicsOpacityEffect *m_fade;
};

} // namespace moravel
