/*
 * Turns waveform colours into stored names and labels and back, through one table of names indexed
 * by the enum's value.
 */
#include "core/display/WaveformColor.h"

namespace moravel::WaveformColors {

namespace {
// Must keep the order of the enum's cases, because the value is the index; a case added or moved
// there needs the same change here.
constexpr const char *names[] = {"blue", "amber", "cyan", "green", "violet", "graphite", "custom"};
} // namespace

HexColour defaultCustom() { return HexColour(0.93, 0.36, 0.75); }

QString rawValue(WaveformColor color) { return QString::fromLatin1(names[int(color)]); }

std::optional<WaveformColor> fromRawValue(QStringView text)
{
    for (WaveformColor color : allCases) {
        if (text == QLatin1String(names[int(color)]))
            return color;
    }
    return std::nullopt;
}

WaveformColor resolve(std::optional<QStringView> stored)
{
    if (!stored)
        return defaultColor;
    return fromRawValue(*stored).value_or(defaultColor);
}

QString label(WaveformColor color)
{
    QString text = rawValue(color);
    text[0] = text[0].toUpper();
    return text;
}

} // namespace moravel::WaveformColors
