#pragma once

#include "app/look/Theme.h"
#include "core/display/HexColour.h"
#include "core/display/WaveformColor.h"

#include <QAbstractButton>

#include <functional>

namespace moravel {

// The ring around a preset swatch: the focus ring, 2 points, when it is the colour in use;
// else a 1-point line.
struct SwatchRing {
    ThemeColour colour;
    double width;
    friend bool operator==(const SwatchRing &, const SwatchRing &) = default;
};

// One colour of the waveform's color style as a round button: a 20-point dot padded 2, ringed.
// Its tooltip and accessible name are the colour's name. Main thread only.
class ColourSwatch : public QAbstractButton {
    Q_OBJECT

public:
    ColourSwatch(WaveformColor colour, HexColour custom, bool isOn, std::function<void()> action,
                 QWidget *parent = nullptr);

    WaveformColor colour() const { return m_colour; }
    bool isOn() const { return m_isOn; }
    void setOn(bool isOn);

    static SwatchRing ring(bool isOn);
    // The dot's colour in the scheme drawn now: the preset as the waveform draws it, or the
    // custom colour.
    static QColor dotColour(WaveformColor colour, const HexColour &custom);

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WaveformColor m_colour;
    HexColour m_custom;
    bool m_isOn = false;
};

// The swatch of the user's own colour: the colour in a dot with a colour-wheel ring, the focus
// ring around it while it is the colour in use, and "Custom" beside it; the whole row takes the
// click. Main thread only.
class CustomSwatch : public QAbstractButton {
    Q_OBJECT

public:
    CustomSwatch(HexColour custom, bool isOn, std::function<void()> action, QWidget *parent = nullptr);

    bool isOn() const { return m_isOn; }
    HexColour custom() const { return m_custom; }
    void setValue(const HexColour &custom, bool isOn);
    // Where the dot sits, for anchoring the colour picker to it.
    QRect dotFrame() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HexColour m_custom;
    bool m_isOn = false;
};

} // namespace moravel
