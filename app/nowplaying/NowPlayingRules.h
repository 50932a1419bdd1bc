#pragma once

#include "core/tracks/RepeatMode.h"
#include "core/tracks/Track.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <optional>

namespace moravel {

// What the now-playing views show, as plain functions: the header across the main window, the
// compact player and the properties window's title read them; the views only draw the result.
namespace NowPlayingRules {

// What the now-playing views show of the loaded track: the track, when one is loaded and in the
// playlist, and how many tracks the whole playlist holds.
struct LoadedTrack {
    std::optional<Track> track;
    std::size_t playlistCount = 0;
};

// What the transport buttons show: the loaded track, whether it plays, how many tracks the
// visible list holds.
struct Transport {
    std::optional<QUrl> playingID;
    bool isPlaying = false;
    std::size_t visibleCount = 0;
};

// What the transport buttons ask for.
struct TransportCallbacks {
    std::function<void()> previous;
    std::function<void()> playPause;
    std::function<void()> next;
};

// Sizes in points.
inline constexpr int headerHeight = 72;
inline constexpr int headerCoverSize = 56;
inline constexpr int compactCoverSize = 40;
inline constexpr int volumeSliderWidth = 84;

// The loaded track's title; "Nothing playing" when no track is loaded or it is not in the
// playlist.
QString title(const std::optional<Track> &loaded);

// The line under the header's title: the loaded track's artist, album and year joined with
// " · " (missing and empty ones left out), else the name of the folder that holds the file;
// with nothing loaded, how many tracks the whole playlist holds (filtered or not) and that
// Space plays, or "Open a folder or audio files to start" for an empty playlist.
QString subtitle(const std::optional<Track> &loaded, std::size_t playlistCount);

// The compact player's second line: the loaded track's artist, else the empty text.
QString artistLine(const std::optional<Track> &loaded);

// The time readout in two runs: the position ("1:05") and " / " with the length ("4:32"),
// hours from one hour on ("1:02:03").
struct TimeTexts {
    QString position;
    QString rest;

    QString whole() const { return position + rest; }
    friend bool operator==(const TimeTexts &, const TimeTexts &) = default;
};
TimeTexts time(double currentTime, double duration);

// A switch button's face: its symbol, its label (tooltip and accessibility name) and whether it
// is on.
struct SwitchFace {
    QString symbol;
    QString label;
    bool isOn = false;

    friend bool operator==(const SwitchFace &, const SwitchFace &) = default;
};
SwitchFace skimSwitch(bool isSkimming);
SwitchFace shuffleSwitch(bool isShuffling);
SwitchFace repeatSwitch(RepeatMode mode);

// The speaker button: "speaker.slash" while muted or at volume 0 exactly, "speaker.wave.1"
// below one half, "speaker.wave.2" from one half on; labelled "Unmute" while muted, else "Mute".
QString speakerSymbol(float volume, bool isMuted);
QString speakerLabel(bool isMuted);
// The volume slider is drawn at half opacity while muted.
double sliderOpacity(bool isMuted);

// Previous and next act on the loaded track; play needs a visible list to start from.
bool transportEnabled(const std::optional<QUrl> &playingID);
bool playEnabled(std::size_t visibleCount);

// The cover button: it opens the large view only with a picture and an action to open it;
// its help and accessibility texts depend on the picture alone.
bool coverEnabled(bool hasImage, bool hasOpenAction);
QString coverHelp(bool hasImage);
QString coverAccessibleName(bool hasImage);

} // namespace NowPlayingRules

} // namespace moravel
