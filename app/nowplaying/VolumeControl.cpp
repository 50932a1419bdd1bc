/*
 * Shows a volume and a mute state on a button and a slider, and passes the user's wishes on
 * through callbacks. Clicks and slider edits change nothing in m_value themselves; setValue is
 * what stores a new value and brings the symbol, label, slider and fade into line with it.
 */
#include "app/nowplaying/VolumeControl.h"

#include "app/look/QuietButton.h"
#include "app/look/ValueSlider.h"
#include "app/nowplaying/NowPlayingRules.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

namespace moravel {

VolumeControl::VolumeControl(QWidget *parent)
    : QWidget(parent)
    , m_speaker(new QuietButton(QString(), QString()))
    , m_slider(new ValueSlider(QStringLiteral("Volume")))
    , m_fade(new QGraphicsOpacityEffect(this))
{
    setToolTip(QStringLiteral("Volume (\u2212 and =)"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_speaker);
    // The track is 84 points; the knob reaches half its side past either end.
    m_slider->setFixedWidth(NowPlayingRules::volumeSliderWidth + 2 * int(ValueSlider::knobRoom));
    row->addWidget(m_slider);
    m_fade->setOpacity(1.0);
    m_fade->setEnabled(false);
    m_slider->setGraphicsEffect(m_fade);

    connect(m_speaker, &QAbstractButton::clicked, this, [this] {
        // Asks for the opposite of the value last set, so the owner must report the outcome
        // through setValue for the next click to ask for the reverse.
        if (m_callbacks.setMuted)
            m_callbacks.setMuted(!m_value.isMuted);
    });
    connect(m_slider, &ValueSlider::valueEdited, this, [this](double value) {
        if (m_callbacks.setVolume)
            m_callbacks.setVolume(float(value));
    });
    setValue(m_value);
}

double VolumeControl::sliderOpacity() const
{
    // A disabled effect still holds an opacity but does not apply it, so the slider then counts as
    // fully opaque.
    return m_fade->isEnabled() ? m_fade->opacity() : 1.0;
}

void VolumeControl::setValue(Value value)
{
    m_value = value;
    const bool muted = value.isMuted;
    const float volume = value.volume;
    m_speaker->setSymbol(NowPlayingRules::speakerSymbol(volume, muted));
    m_speaker->setLabel(NowPlayingRules::speakerLabel(muted));
    m_slider->setValue(volume);
    const double opacity = NowPlayingRules::sliderOpacity(muted);
    m_fade->setOpacity(opacity);
    // At full opacity the effect is switched off, which lets the slider paint directly instead of
    // through an offscreen image.
    m_fade->setEnabled(opacity < 1.0);
}

} // namespace moravel
