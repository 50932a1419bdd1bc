#pragma once

#include "core/commands/KeyBindings.h"
#include "core/tracks/TrackIndices.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <vector>

namespace moravel {

// What the status bar shows, as plain functions; the bar (StatusBar) only draws the result.
namespace StatusBarRules {

// Sizes in points.
inline constexpr int barHeight = 28;
inline constexpr double progressWidth = 48;
inline constexpr double progressHeight = 3;

// The track text: the summary of the visible list ("12 tracks · 104.2 MB · 48 min"); while the
// filter, trimmed, holds anything, how many of all tracks it shows, then the rest of that
// summary ("3 of 12 tracks shown · 21.5 MB · 9 min").
QString trackText(const TrackRows &visible, std::size_t allCount, const QString &filterText);

// How many tracks of the playlist have their waveform ready.
int readyCount(const std::vector<Track> &tracks, const QSet<QUrl> &readyURLs);

// The clear button and the waveform progress show while the playlist holds a track (also when
// the filter hides them all).
bool showsPlaylistItems(std::size_t playlistCount);

// The waveform progress: its bar and text while some waveform is missing, else a mark and
// "Waveforms ready".
bool analysisComplete(int ready, int total);
// The filled part of the 48-point bar.
double progressFill(int ready, int total);
QString progressText(int ready, int total);

// One key hint: a small keycap and what the key does.
struct KeyHint {
    QString keys;
    QString label;

    friend bool operator==(const KeyHint &, const KeyHint &) = default;
};
// Next, jump, remove and undo with their fixed keys; trash and send with the keys bound to them,
// each only when those give a text.
std::vector<KeyHint> keyHints(const KeyBindings &bindings);

} // namespace StatusBarRules

} // namespace moravel
