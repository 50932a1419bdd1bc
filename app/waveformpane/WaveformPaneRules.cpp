/*
 * Turns stored waveform settings into what the pane shows, and the pane's edits back into storable
 * values, with free functions that touch no widget. Heights go from points to slider fractions and
 * back, the four corner readouts between one comma-separated text and an array, and the notes and
 * labels are worded from the current look. `previewInputs` brings these together for the preview,
 * from the loaded track or, when there is none, from a built-in sample. The only state kept is
 * that sample waveform, made once.
 */
#include "app/waveformpane/WaveformPaneRules.h"

#include "app/waveform/WaveformWell.h"
#include "core/display/WaveformStyle.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace moravel {

namespace WaveformPaneRules {

// The pane takes the style, colour and shape from this one conversion, so its controls, notes and
// preview agree on how the stored texts are read.
WaveformLook look(const WaveformPaneSettings &settings)
{
    return WaveformLook::fromSettings(QStringView(settings.style), QStringView(settings.colour),
                                      QStringView(settings.customColour), settings.half);
}

QString styleNote(WaveformStyle style)
{
    // The switch has no default: a style added without a case here would get just the closing
    // sentence.
    QString description;
    switch (style) {
    case WaveformStyle::rgb:
        description = QStringLiteral("Lows are red, mids green and highs blue, mixed like light: yellow where bass "
                                     "and mids meet, white where all three play.");
        break;
    case WaveformStyle::threeBands:
        description = QStringLiteral("Lows are blue, mids orange and highs cream, stacked: lows at the bottom in "
                                     "Half, on the outside in Full. Mids are terracotta in light mode.");
        break;
    case WaveformStyle::color:
        description = QStringLiteral("One color, shaded like RGB: lows in the color itself, mids lighter, highs "
                                     "nearly white.");
        break;
    }
    return description + QStringLiteral(" The played part fades.");
}

// Three outcomes: a style with its own colours says so, a preset needs no note and returns none,
// which hides the label, and the custom colour shows its hex text. The style is tested first,
// because the chosen colour has no effect under the other styles.
std::optional<QString> colourNote(const WaveformLook &look)
{
    if (look.style != WaveformStyle::color)
        return WaveformStyles::label(look.style) + QStringLiteral(" has its own colors.");
    if (look.colour != WaveformColor::custom)
        return std::nullopt;
    return QStringLiteral("Custom: ") + look.custom.hexText() +
           QStringLiteral(". Click its swatch to change it. It stays the same in light and dark.");
}

double swatchRowOpacity(WaveformStyle style)
{
    return WaveformStyles::usesColour(style) ? 1.0 : 0.4;
}

std::optional<QString> shapeNote(bool half)
{
    if (!half)
        return std::nullopt;
    return QStringLiteral("Drawn up from the bottom of the well.");
}

// Maps the lowest height to 0 and the highest to 1. Nothing is clamped, so a height outside the
// range gives a fraction below 0 or above 1.
double heightFraction(double height)
{
    return (height - minimumHeight) / (maximumHeight - minimumHeight);
}

// The inverse of `heightFraction`, except that it rounds to whole points. The height can therefore
// differ by up to half a point from the exact slider position.
double storedHeight(double fraction)
{
    return std::round(fraction * (maximumHeight - minimumHeight) + minimumHeight);
}

// The fraction is cut off, not rounded, so 112.9 reads "112 pt". The limit of 9.2e18 lies just
// under the largest qint64, beyond which the conversion is undefined; infinity and NaN are caught
// by the same test.
QString heightText(double height)
{
    // Only a hand-edited settings file holds such a value; it shows as the well draws it.
    if (!std::isfinite(height) || std::abs(height) >= 9.2e18)
        height = previewHeight(height);
    return QString::number(qint64(std::trunc(height))) + QStringLiteral(" pt");
}

double previewHeight(double height)
{
    // NaN compares false with both bounds, so `std::clamp` would hand it back unchanged.
    // Infinities need no such case and end at a bound.
    if (std::isnan(height))
        return 112;
    return std::clamp(height, minimumHeight, maximumHeight);
}

QString sessionOnlyLabel(bool sessionOnly, bool startedSessionOnly)
{
    // The addition appears only when the setting is on but this run began without it. A run that
    // began session-only, or a setting that is off, gets the plain label.
    if (sessionOnly && !startedSessionOnly)
        return QStringLiteral("Keep waveforms for the current session only (from the next launch)");
    return QStringLiteral("Keep waveforms for the current session only");
}

// In an English locale 1,500,000 bytes in 12 tracks read "1.5 MB used by 12 tracks". Only a count
// of exactly 1 takes the singular, so an empty cache says "0 tracks".
QString statsText(const std::optional<WaveformCacheFigures> &figures, const QLocale &locale)
{
    if (!figures)
        return QStringLiteral("The cache can\u2019t be read");
    // Sizes of files in decimal units, as the desktop's file manager shows them.
    return locale.formattedDataSize(figures->bytes, 1, QLocale::DataSizeSIFormat) + QStringLiteral(" used by ") +
           locale.toString(figures->count) +
           (figures->count == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks"));
}

// The place in the list is the corner number, so the order must be kept for `parseReadouts` to put
// each name back.
QString joinReadouts(const std::vector<WaveformReadout> &readouts)
{
    QStringList names;
    for (WaveformReadout readout : readouts)
        names << WaveformReadouts::rawValue(readout);
    return names.join(QLatin1Char(','));
}

std::array<WaveformReadout, 4> parseReadouts(QStringView text)
{
    std::array<WaveformReadout, 4> corners;
    corners.fill(WaveformReadout::nothing);
    const auto parsed = WaveformReadouts::parse(text);
    // A corner without a readable entry becomes `nothing`, so callers get four usable values
    // whatever the text holds.
    for (size_t i = 0; i < corners.size(); ++i)
        corners[i] = parsed[i].value_or(WaveformReadout::nothing);
    return corners;
}

QString withCorner(QStringView text, int corner, WaveformReadout readout)
{
    std::array<WaveformReadout, 4> corners = parseReadouts(text);
    // A corner outside 0 to 3 changes nothing, yet the text is still rewritten with four entries.
    // Setting corner 2 leaves 0, 1 and 3 as they were parsed.
    if (corner >= 0 && corner < int(corners.size()))
        corners[size_t(corner)] = readout;
    return joinReadouts({corners.begin(), corners.end()});
}

Track sampleTrack()
{
    Track track(QUrl::fromLocalFile(QStringLiteral("/Saltwater.mp3")), 0);
    track.artist = QStringLiteral("Orla Vennick");
    track.title = QStringLiteral("Saltwater (Extended Mix)");
    track.album = QStringLiteral("Saltwater EP");
    track.genre = QStringLiteral("House");
    track.year = QStringLiteral("2024");
    track.bpm = 123;
    track.key = QStringLiteral("9A");
    track.bitrate = 320;
    track.sampleRate = 44100;
    return track;
}

namespace {

// Three loud sections with a quieter intro and outro, a breakdown with little bass and more
// mids, and few highs at the start: enough to tell the styles apart.
Waveform makeSampleWaveform()
{
    constexpr double pi = std::numbers::pi;
    Waveform waveform(1);
    for (int i = 0; i < Waveform::columnCount; ++i) {
        // Runs from 0 to just under 1 across the columns, so the shape does not depend on how many
        // there are.
        const double t = i / double(Waveform::columnCount);
        const double section = t > 0.1 && t < 0.92 ? 1.0 : 0.3;
        // The absolute sine makes three humps, with peaks at t = 1/6, 1/2 and 5/6. In the loud
        // part the envelope spans 0.35 to 1; with `section` at 0.3 it cannot pass 0.545.
        const double envelope = 0.35 + 0.65 * std::abs(std::sin(pi * t * 3)) * section;
        // Stays between 0.5 and 1, so with the envelope `v` never exceeds full scale.
        const double ripple = 0.75 + 0.25 * std::sin(0.37 * i) * std::sin(0.071 * i);
        const float v = float(ripple * envelope);
        const size_t c = size_t(i);
        waveform.maxs[0][c] = v;
        waveform.mins[0][c] = v * -0.94f;
        waveform.rms[0][c] = v * 0.55f;

        const bool breakdown = t > 0.45 && t < 0.58;
        // The breakdown sits around the middle hump. At `v` = 1 it has lows of 0.08 and mids of
        // 0.5, against lows of at least 0.44 and mids of 0.3 elsewhere.
        const float w = breakdown ? 0.1f : float(0.55 + 0.4 * std::abs(std::sin(0.9 * i)));
        const float m = breakdown ? 0.5f : 0.3f;
        const double k = t > 0.2 ? 1.0 : 0.2;
        // Highs reach at most 0.14 up to t = 0.2 and 0.22 after it.
        const float h = float(0.12 + 0.1 * k * std::abs(std::sin(pi * t * 7)));
        waveform.bands[c] = BandLevels{0.8f * (w * v), m * v, h * v};
        waveform.filled[c] = true;
    }
    return waveform;
}

} // namespace

const Waveform &sampleWaveform()
{
    // Built on the first call and shared afterwards, so repeated preview updates do not compute
    // the columns again.
    static const Waveform sample = makeSampleWaveform();
    return sample;
}

WaveformWellView previewInputs(const WaveformPreviewSource &source, const WaveformLook &look,
                               const std::array<WaveformReadout, 4> &corners)
{
    // This one flag picks the source of every value below, so sample and real data never mix,
    // apart from the progress used when a duration is unknown.
    const bool sample = !source.loaded;
    const double duration = sample ? sampleDuration : source.duration;
    const double elapsed = sample ? sampleProgress * duration : source.currentTime;
    const Track track = sample ? sampleTrack() : *source.loaded;
    const std::optional<double> loudness = sample ? std::optional<double>(sampleLoudness) : source.loudness;

    WaveformWellView inputs;
    // A loaded track passes its own waveform on even when it has none yet; the sample does not
    // fill in for it.
    inputs.waveform = sample ? std::optional<Waveform>(sampleWaveform()) : source.waveform;
    inputs.hasTrack = true;
    inputs.readouts = WaveformWell::cornerTexts(track, joinReadouts({corners.begin(), corners.end()}), loudness,
                                                elapsed, duration);
    inputs.look = look;
    // A track 240 long at 60 gives 0.25. A duration of zero would divide by zero, so the sample's
    // progress is used instead.
    inputs.progress = duration > 0 ? elapsed / duration : sampleProgress;
    inputs.duration = duration;
    // An empty handler: seeking in the preview does not move playback.
    inputs.onSeek = [](double) {};
    return inputs;
}

} // namespace WaveformPaneRules

} // namespace moravel
