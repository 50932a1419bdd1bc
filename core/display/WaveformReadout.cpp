/*
 * Gives the text for one corner of the waveform and converts the choice of readouts to and from
 * its stored form. One table holds the stored name and the label of each readout, and lookups in
 * both directions use it. A corner's text comes from the track, from a helper that joins several
 * of its values, or from the loudness and times passed in; none means there is nothing to show.
 */
#include "core/display/WaveformReadout.h"

#include "core/display/FormatBadge.h"
#include "core/tracks/TrackFormat.h"

#include <QStringList>

namespace moravel::WaveformReadouts {

namespace {

struct Entry {
    WaveformReadout readout;
    const char *raw;
    const char *label;
};

// Must follow the enum's order without gaps, because `entryOf` indexes by the enum's value: a row
// out of place would give a readout another one's name and label.
constexpr Entry entries[] = {
    {WaveformReadout::nothing, "nothing", "Nothing"},
    {WaveformReadout::quality, "quality", "Bitrate and sample rate"},
    {WaveformReadout::format, "format", "Format"},
    {WaveformReadout::year, "year", "Year"},
    {WaveformReadout::album, "album", "Album"},
    {WaveformReadout::artist, "artist", "Artist"},
    {WaveformReadout::title, "title", "Title"},
    {WaveformReadout::genre, "genre", "Genre"},
    {WaveformReadout::bpmAndKey, "bpmAndKey", "BPM and key"},
    {WaveformReadout::timeLeft, "timeLeft", "Time left"},
    {WaveformReadout::elapsedAndTotal, "elapsedAndTotal", "Elapsed and total"},
    {WaveformReadout::loudness, "loudness", "Loudness"},
};

const Entry &entryOf(WaveformReadout readout) { return entries[int(readout)]; }

const QString separator = QStringLiteral(" \u00B7 ");
const QString minus = QStringLiteral("\u2212");

std::optional<QString> joined(const QStringList &parts)
{
    // No parts gives none, not an empty text, so a caller can tell that there is nothing to show.
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(separator);
}

std::optional<QString> quality(const Track &track)
{
    QStringList parts;
    // A rate that gives no text (not positive, not finite) is left out rather than shown as a bare unit.
    if (const QString rate = TrackFormat::sampleRate(track.sampleRate); !rate.isEmpty())
        parts << rate + QStringLiteral(" kHz");
    // A lossless track never falls back to its bitrate, even when its bit depth is missing; a
    // track not known to be lossless shows the bitrate.
    if (track.isLossless == true) {
        if (track.bitDepth)
            parts << QString::number(*track.bitDepth) + QStringLiteral(" bit");
    } else if (track.bitrate) {
        parts << QString::number(*track.bitrate) + QStringLiteral(" kbps");
    }
    return joined(parts);
}

std::optional<QString> bpmAndKey(const Track &track)
{
    QStringList parts;
    std::optional<double> bpm = track.bpm;
    // The track's own tempo wins; the measured one only fills in when there is none.
    if (!bpm && track.measured)
        bpm = track.measured->bpm;
    if (const QString text = TrackFormat::bpm(bpm); !text.isEmpty())
        parts << text + QStringLiteral(" BPM");
    if (const auto key = track.keyText())
        parts << *key;
    return joined(parts);
}

} // namespace

QString rawValue(WaveformReadout readout) { return QString::fromLatin1(entryOf(readout).raw); }

std::optional<WaveformReadout> fromRawValue(QStringView text)
{
    for (const Entry &entry : entries) {
        if (text == QLatin1String(entry.raw))
            return entry.readout;
    }
    return std::nullopt;
}

QString label(WaveformReadout readout) { return QString::fromLatin1(entryOf(readout).label); }

QString join(const std::array<WaveformReadout, 4> &corners)
{
    // `nothing` is written out by name like the rest, so the corners after it keep their places
    // when `parse` reads the text back.
    QStringList names;
    for (WaveformReadout readout : corners)
        names << rawValue(readout);
    return names.join(QLatin1Char(','));
}

std::array<std::optional<WaveformReadout>, 4> parse(QStringView setting)
{
    std::array<std::optional<WaveformReadout>, 4> corners;
    size_t corner = 0;
    // Dropped empty pieces let later names move up: "year,,album" fills the first two corners. An
    // unknown name keeps its place: "year,x,album" leaves the second corner without a readout and
    // puts the album in the third.
    for (QStringView piece : setting.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Without this stop a fifth piece would be written past the end of the array.
        if (corner == corners.size())
            break;
        corners[corner++] = fromRawValue(piece);
    }
    return corners;
}

std::optional<QString> text(WaveformReadout readout, const Track &track, std::optional<double> loudness,
                            double elapsed, double duration)
{
    switch (readout) {
    case WaveformReadout::nothing:
        return std::nullopt;
    case WaveformReadout::quality:
        return quality(track);
    case WaveformReadout::format:
        return FormatBadge(track).text;
    case WaveformReadout::year:
        return track.year;
    case WaveformReadout::album:
        return track.album;
    case WaveformReadout::artist:
        return track.artist;
    case WaveformReadout::title:
        return track.displayTitle();
    case WaveformReadout::genre:
        return track.genre;
    case WaveformReadout::bpmAndKey:
        return bpmAndKey(track);
    case WaveformReadout::timeLeft: {
        // Once the elapsed time passes the duration, the rest is held at zero: 200 of 180 seconds
        // counts as 0, not -20. The comparison turns a NaN into 0 as well.
        const double left = duration - elapsed;
        return minus + TrackFormat::time(left > 0 ? left : 0);
    }
    case WaveformReadout::elapsedAndTotal:
        return TrackFormat::time(elapsed) + QStringLiteral(" / ") + TrackFormat::time(duration);
    case WaveformReadout::loudness:
        if (!loudness)
            return std::nullopt;
        return TrackFormat::loudness(loudness);
    }
    return std::nullopt;
}

} // namespace moravel::WaveformReadouts
