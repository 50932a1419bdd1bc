#pragma once

#include <QList>
#include <QUrl>

namespace moravel {

// The main window's decisions, as plain functions: what fills the list area and its sizes; what a drop
// opens is DropRules'. The window (MainWindow) only applies them; the track list's own rules (row height,
// dimmed and mixing keys) are TrackListBinding's.
namespace MainWindowRules {

// Sizes in points.
inline constexpr int defaultWidth = 1280;
inline constexpr int defaultHeight = 800;
inline constexpr int minimumWidth = 900;
inline constexpr int minimumHeight = 560;
inline constexpr int destinationsWidth = 280;

enum class ListContent { emptyState, table, noMatches };

// The empty state while the playlist is empty (whatever the filter), the table while the
// visible list has tracks, else the no-matches view.
ListContent listContent(bool playlistIsEmpty, bool visibleListIsEmpty);

} // namespace MainWindowRules

} // namespace moravel
