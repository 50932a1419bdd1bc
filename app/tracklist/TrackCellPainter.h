#pragma once

#include "app/tracklist/TrackCells.h"

#include <QRectF>

#include <optional>

class QImage;
class QPainter;

namespace moravel {

// Draws what the cell rules decided (TrackCells) into the track list, with the geometry of
// TrackCellLayout. Every text is drawn as plain text. Main thread.
namespace TrackCellPainter {

// One track cell in `cell` (its box, already less the spacing between columns). `rowHovered`
// shows the empty stars of the rating column; `spinnerTurn` is the analysis spinner's turn,
// 0 to 1.
void paintTrackCell(QPainter &painter, const QRectF &cell, const TrackCell &content, bool rowHovered,
                    double spinnerTurn);

// The album header's label, from `cell`'s left edge to `right`, centred in the row's height.
void paintAlbumHeader(QPainter &painter, const QRectF &cell, double right, const AlbumHeaderText &header);

// The strip of an album cover (or the small cover of one row) in `cell`; `image` null draws the
// placeholder: the well colour, and for an album the note in the block's middle row.
void paintCoverSlice(QPainter &painter, const QRectF &cell, int slice, double rowHeight, bool small,
                     const QImage *image);

// The row's background and its highlights (TrackCells::rowHighlights) in `shape`.
void paintRowBackground(QPainter &painter, const QRectF &row, const QRectF &shape, bool playing, bool selected,
                        bool hovered, bool isTrack);

} // namespace TrackCellPainter

} // namespace moravel
