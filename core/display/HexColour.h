#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace moravel {

// An sRGB colour (not linear), each component in 0…1, stored in the settings as "#RRGGBB".
// Free of any drawing framework; the interface turns it into its own colours.
struct HexColour {
    // Hue as a fraction of the full circle; each 0…1.
    struct HSB {
        double hue = 0;
        double saturation = 0;
        double brightness = 0;
        friend bool operator==(const HSB &, const HSB &) = default;
    };

    // Black.
    HexColour() = default;
    // Each component clamped to 0…1; one that is not finite (infinity too) becomes 0.
    HexColour(double red, double green, double blue);

    double red() const { return m_red; }
    double green() const { return m_green; }
    double blue() const { return m_blue; }

    // "#ff8800", "FF8800", with blanks around it; none for anything but six hex digits after
    // one optional "#". A line break is not a blank, so it spoils the text.
    static std::optional<HexColour> parse(QStringView text);
    // "#" and six upper-case hex digits, each component rounded to the nearest of 0…255.
    QString hexText() const;

    // The relative luminance of the accessibility guidelines, 0…1.
    double luminance() const;
    // 1…21, the same either way round.
    double contrastRatio(const HexColour &other) const;
    // This colour when it stands out from the background by at least `minimumRatio`, else the
    // first 5 % step toward black (on a light background) or white that does, else that end.
    HexColour ensuringContrast(const HexColour &background, double minimumRatio) const;

    // Hue wraps around (1.25 is 0.25); saturation and brightness are clamped to 0…1.
    static HexColour fromHSB(double hue, double saturation, double brightness);
    HSB toHSB() const;

    friend bool operator==(const HexColour &, const HexColour &) = default;

private:
    double m_red = 0;
    double m_green = 0;
    double m_blue = 0;
};

} // namespace moravel
