/*
 * Turns playback state into the texts, symbols and enabled flags that the views draw. The
 * functions depend on their arguments alone and keep nothing between calls, so a view can call
 * them again after a change and compare or replace what it shows.
 */
#include "app/nowplaying/NowPlayingRules.h"

#include "core/base/FileName.h"
#include "core/tracks/TrackFormat.h"

#include <QStringList>

namespace moravel::NowPlayingRules {

QString title(const std::optional<Track> &loaded)
{
    return loaded ? loaded->displayTitle() : QStringLiteral("Nothing playing");
}

QString subtitle(const std::optional<Track> &loaded, std::size_t playlistCount)
{
    if (loaded) {
        QStringList parts;
        // Pointers let the loop walk the optionals without copying them; their order here is the
        // order shown. An artist "Ana" and year "1999" with no album give "Ana · 1999", with no
        // doubled separator.
        for (const std::optional<QString> *part : {&loaded->artist, &loaded->album, &loaded->year})
            if (*part && !(*part)->isEmpty())
                parts << **part;
        if (!parts.isEmpty())
            return parts.join(QStringLiteral(" \u00B7 "));
        // Through the path, not QUrl::adjusted, which loses a name's bytes that are not UTF-8.
        return FileName::lastComponent(FileName::parentPath(FileName::pathOf(loaded->url)));
    }
    if (playlistCount == 0)
        return QStringLiteral("Open a folder or audio files to start");
    // Just a count of one takes the singular: "1 track in the playlist. Space plays", but "2
    // tracks".
    return QString::number(playlistCount) + (playlistCount == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks"))
        + QStringLiteral(" in the playlist. Space plays");
}

QString artistLine(const std::optional<Track> &loaded)
{
    return loaded && loaded->artist ? *loaded->artist : QString();
}

TimeTexts time(double currentTime, double duration)
{
    return {TrackFormat::time(currentTime), QStringLiteral(" / ") + TrackFormat::time(duration)};
}

SwitchFace skimSwitch(bool isSkimming)
{
    // The skim label changes with the state, whereas shuffle keeps one label and shows its state
    // by isOn alone.
    return {QStringLiteral("forward"), isSkimming ? QStringLiteral("Skimming (K)") : QStringLiteral("Skim (K)"),
            isSkimming};
}

SwitchFace shuffleSwitch(bool isShuffling)
{
    return {QStringLiteral("shuffle"), QStringLiteral("Shuffle (S)"), isShuffling};
}

SwitchFace repeatSwitch(RepeatMode mode)
{
    // Off leaves the switch and shares the final return, so a value outside the enumerators also
    // shows as off.
    switch (mode) {
    case RepeatMode::all:
        return {QStringLiteral("repeat"), QStringLiteral("Repeating all (R)"), true};
    case RepeatMode::one:
        return {QStringLiteral("repeat.1"), QStringLiteral("Repeating this track (R)"), true};
    case RepeatMode::off:
        break;
    }
    return {QStringLiteral("repeat"), QStringLiteral("Repeat is off (R)"), false};
}

QString speakerSymbol(float volume, bool isMuted)
{
    // Mute is tested first, so it wins over the volume. Unmuted, 0.01 gives "speaker.wave.1" and
    // exactly 0.5 gives "speaker.wave.2".
    if (isMuted || volume == 0.0f)
        return QStringLiteral("speaker.slash");
    return volume < 0.5f ? QStringLiteral("speaker.wave.1") : QStringLiteral("speaker.wave.2");
}

QString speakerLabel(bool isMuted)
{
    // Volume plays no part here: at volume 0 without mute the symbol is slashed, yet the label
    // still reads "Mute".
    return isMuted ? QStringLiteral("Unmute") : QStringLiteral("Mute");
}

double sliderOpacity(bool isMuted)
{
    return isMuted ? 0.5 : 1.0;
}

bool transportEnabled(const std::optional<QUrl> &playingID)
{
    return playingID.has_value();
}

bool playEnabled(std::size_t visibleCount)
{
    return visibleCount > 0;
}

bool coverEnabled(bool hasImage, bool hasOpenAction)
{
    return hasImage && hasOpenAction;
}

QString coverHelp(bool hasImage)
{
    return hasImage ? QStringLiteral("Click for a large view") : QString();
}

QString coverAccessibleName(bool hasImage)
{
    return hasImage ? QStringLiteral("Cover art. Click for a large view") : QStringLiteral("No cover art");
}

} // namespace moravel::NowPlayingRules
