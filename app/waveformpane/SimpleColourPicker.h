#pragma once

#include "app/settings/SettingsControlRules.h"
#include "app/waveformpane/ColourPickerState.h"

#include <QWidget>

class QLineEdit;

namespace moravel {

// A small colour picker: a saturation and brightness square (200 × 140), a hue strip (200 × 14)
// under it, and a row with a swatch of the colour and a hex field, 12 apart and padded 12. It
// edits the bound colour and writes every change through the binding at once; it stores
// nothing itself. The hex field commits on Return only.
//
// The markers follow the picker's own hue, saturation and brightness (ColourPickerState), taken
// from the colour when the picker is made; later changes of the colour from elsewhere move only
// the hex text. Main thread only.
class SimpleColourPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int squareWidth = 200;
    static constexpr int squareHeight = 140;
    static constexpr int stripHeight = 14;
    static constexpr int padding = 12;
    static constexpr int spacing = 12;

    explicit SimpleColourPicker(Binding<HexColour> colour, QWidget *parent = nullptr);

    const ColourPickerState &state() const { return m_state; }
    QLineEdit *hexField() const { return m_hex; }
    QWidget *square() const { return m_square; }
    QWidget *hueStrip() const { return m_strip; }

    // The bound colour may have changed: when it did, the hex text follows it.
    void refresh();
    // The hue strip's adjustments for assistive technology: 10 degrees either way.
    void stepHue(bool up);

private:
    friend class ColourSquare;
    friend class HueStrip;
    void store(const HexColour &colour);
    void commitHex();
    void updateAccessibleValues();

    Binding<HexColour> m_colour;
    ColourPickerState m_state;
    // The colour the hex field last followed.
    HexColour m_shown;
    QWidget *m_square = nullptr;
    QWidget *m_strip = nullptr;
    QWidget *m_swatch = nullptr;
    QLineEdit *m_hex = nullptr;
};

} // namespace moravel
