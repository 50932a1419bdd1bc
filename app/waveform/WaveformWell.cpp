/*
 * Turns the playing track, its position and the stored settings into what the waveform view draws.
 * The static functions keep no results between calls: some read the settings out of UserDefaults,
 * others work out the played fraction and the corner texts. The string readoutSetting returns is
 * in the form cornerTexts parses to decide which readout goes in which corner. The widget itself
 * lays out one view edge to edge and passes inputs straight on to it.
 */
#include "app/waveform/WaveformWell.h"

#include "app/waveform/WaveformView.h"
#include "core/display/WaveformReadout.h"
#include "core/tracks/TrackFormat.h"
#include "platform/UserDefaults.h"

#include <QStringList>
#include <QVBoxLayout>

#include <cmath>

namespace moravel {

namespace {

const QString readoutsKey = QStringLiteral("readouts");

// The view borrows the characters of `text`, so the optional must outlive it; look() keeps its
// strings in named locals while the views are in use. An unset value stays unset.
std::optional<QStringView> viewOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return QStringView(*text);
}

} // namespace

WaveformWell::WaveformWell(QWidget *parent)
    : QWidget(parent)
    , m_view(new WaveformView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WaveformWell::setInputs(const WaveformWellView &inputs)
{
    m_view->setInputs(inputs);
}

bool WaveformWell::readsSetting(const QString &key)
{
    static const QStringList keys{readoutsKey, QStringLiteral("waveformStyle"), QStringLiteral("waveformColour"),
                                  QStringLiteral("waveformCustomColour"), QStringLiteral("waveformHalf")};
    return keys.contains(key);
}

WaveformLook WaveformWell::look(const UserDefaults &defaults)
{
    const auto style = defaults.stringValue(QStringLiteral("waveformStyle"));
    const auto colour = defaults.stringValue(QStringLiteral("waveformColour"));
    const auto custom = defaults.stringValue(QStringLiteral("waveformCustomColour"));
    const bool half = defaults.boolValue(QStringLiteral("waveformHalf")).value_or(false);
    return WaveformLook::fromSettings(viewOf(style), viewOf(colour), viewOf(custom), half);
}

QString WaveformWell::readoutSetting(const UserDefaults &defaults)
{
    return defaults.stringValue(readoutsKey).value_or(WaveformReadouts::join(WaveformReadouts::defaultSelection));
}

double WaveformWell::progress(double position, double duration)
{
    // Written as a negation so that a NaN duration gives 0 as well.
    if (!(duration > 0))
        return 0;
    // The fraction is not capped: 30 of 120 seconds gives 0.25, and 130 of 120 gives about 1.08.
    const double fraction = position / duration;
    return std::isfinite(fraction) ? fraction : 0.0;
}

std::optional<QString> WaveformWell::qualityText(const Track &track)
{
    QStringList parts;
    // A lossless track without a bit depth does not fall back to its bitrate; at most the sample
    // rate is left to show.
    if (track.isLossless == true) {
        if (track.bitDepth)
            parts << QString::number(*track.bitDepth) + QStringLiteral(" bit");
    } else if (track.bitrate) {
        parts << QString::number(*track.bitrate) + QStringLiteral(" kbps");
    }
    // A rate that gives no text (not positive, not finite) is left out rather than shown as a
    // bare unit.
    if (const QString rate = TrackFormat::sampleRate(track.sampleRate); !rate.isEmpty())
        parts << rate + QStringLiteral(" kHz");
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" \u00B7 "));
}

WaveformCornerTexts WaveformWell::cornerTexts(const std::optional<Track> &playing, QStringView readoutSetting,
                                              std::optional<double> loudness, double position, double duration)
{
    WaveformCornerTexts corners;
    if (!playing)
        return corners;
    // An infinite or NaN loudness is handled as if none had been measured.
    if (loudness && !std::isfinite(*loudness))
        loudness.reset();
    const auto readouts = WaveformReadouts::parse(readoutSetting);
    for (size_t i = 0; i < readouts.size(); ++i) {
        // The index is both the readout's place in the setting and its corner, so an unset entry
        // leaves that corner without text and the later ones do not move up.
        if (!readouts[i])
            continue;
        corners.texts[i] = *readouts[i] == WaveformReadout::quality
                               ? qualityText(*playing)
                               : WaveformReadouts::text(*readouts[i], *playing, loudness, position, duration);
    }
    return corners;
}

} // namespace moravel
