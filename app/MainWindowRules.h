#pragma once

#include "core/music/CamelotKey.h"
#include "core/tracks/Track.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace moravel {

// The main window's decisions, as plain functions: what fills the list area, how high the
// table's rows are, which key the table highlights mixing partners of, what a drop opens and
// how. The window (MainWindow) only applies them.
namespace MainWindowRules {

// Sizes in points.
inline constexpr int defaultWidth = 1280;
inline constexpr int defaultHeight = 800;
inline constexpr int minimumWidth = 900;
inline constexpr int minimumHeight = 560;
inline constexpr int destinationsWidth = 280;
inline constexpr double defaultWaveformHeight = 112.0;
inline constexpr double defaultListTextSize = 12.0;

enum class ListContent { emptyState, table, noMatches };

// The empty state while the playlist is empty (whatever the filter), the table while the
// visible list has tracks, else the no-matches view.
ListContent listContent(bool playlistIsEmpty, bool visibleListIsEmpty);

// "compact" 20, "comfortable" 28, anything else (also "normal") 24.
int rowHeight(const QString &density);

// How dropped items join: an empty playlist is replaced; otherwise ⌥ held replaces, else the
// items are added.
enum class DropMode { add, replace };
DropMode dropMode(bool playlistIsEmpty, bool optionHeld);

// The dropped URLs that are local files or folders, in their order; web links go.
QList<QUrl> droppedFiles(const QList<QUrl> &urls);

// The heard tracks the table dims: none while "dimHeard" is off.
QSet<QUrl> dimmedTracks(bool dimHeard, const QSet<QUrl> &heard);

// The key whose mixing partners the table highlights: the playing track's key while
// "highlightMixingKeys" is on and playback runs; none when paused, when nothing is loaded
// or found, or when the track has no key (a key tag that does not parse hides a measured one).
std::optional<CamelotKey> mixKey(bool highlightMixingKeys, bool isPlaying, const std::optional<Track> &playing);

} // namespace MainWindowRules

} // namespace moravel
