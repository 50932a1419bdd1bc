#pragma once

#include "core/commands/KeyBindings.h"

#include <QString>

#include <vector>

namespace moravel {

// What the status bar shows, as plain functions; the bar (StatusBar) only draws the result.
namespace StatusBarRules {

// Sizes in points.
inline constexpr int barHeight = 28;
inline constexpr double progressWidth = 48;
inline constexpr double progressHeight = 3;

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

// The first of the hints that show in `room` points, the hints `spacing` apart: the row keeps to
// the right edge, and when the keys written out ("Ctrl+Alt+Backspace") leave too little room
// for all of them in a narrow window, the leading ones go whole (next, then jump …) rather
// than any being cut. 0 when all fit; the number of hints when none does.
std::size_t firstShownHint(const std::vector<int> &hintWidths, int room, int spacing);

} // namespace StatusBarRules

} // namespace moravel
