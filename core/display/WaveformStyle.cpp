/*
 * Converts waveform styles to stored names and labels and reads stored names back, comparing with
 * `rawValue` itself so that both directions agree.
 */
#include "core/display/WaveformStyle.h"

namespace moravel::WaveformStyles {

QString rawValue(WaveformStyle style)
{
    switch (style) {
    case WaveformStyle::rgb:
        return QStringLiteral("rgb");
    case WaveformStyle::threeBands:
        return QStringLiteral("threeBands");
    case WaveformStyle::color:
        // Leaves the switch for the shared return below, which also serves a value outside the
        // enum.
        break;
    }
    return QStringLiteral("color");
}

std::optional<WaveformStyle> fromRawValue(QStringView text)
{
    for (WaveformStyle style : allCases) {
        if (text == rawValue(style))
            return style;
    }
    return std::nullopt;
}

WaveformStyle resolve(std::optional<QStringView> stored)
{
    if (!stored)
        return defaultStyle;
    // Current names are tried before the retired ones below. Both match exactly, so "bars" gives
    // `color` but "Bars" the default.
    if (const auto style = fromRawValue(*stored))
        return *style;
    // Earlier versions drew in one colour under these names.
    if (*stored == u"peaksAndRMS" || *stored == u"peaks" || *stored == u"bars")
        return WaveformStyle::color;
    return defaultStyle;
}

QString label(WaveformStyle style)
{
    switch (style) {
    case WaveformStyle::rgb:
        return QStringLiteral("RGB");
    case WaveformStyle::threeBands:
        return QStringLiteral("3Band");
    case WaveformStyle::color:
        break;
    }
    return QStringLiteral("Color");
}

} // namespace moravel::WaveformStyles
