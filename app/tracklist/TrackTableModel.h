#pragma once

#include "app/tracklist/TrackCells.h"
#include "app/tracklist/TrackTableState.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>

namespace moravel {

// The track table's item model: one row per entry (track, album header or filler) of the
// session's visible order, one column per `TrackColumn` in its fixed order (the header's
// logical index). Each update pass announces exactly what it reloads: a full reload is a model
// reset, every other change a `dataChanged` over the rows, and columns, concerned.
//
// The texts are plain text: the display role holds a title or comment exactly as tagged.
// Main thread only.
class TrackTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Roles beyond Qt's own.
    enum Role {
        // The track's URL (a QUrl), on every cell of a track row.
        UrlRole = Qt::UserRole + 1,
        // The row's entry kind (TrackTableEntry::Kind as int).
        EntryKindRole,
    };

    explicit TrackTableModel(QObject *parent = nullptr);

    // The update pass over a new value: compares, announces and applies, and returns what it
    // reloaded. `facts` tells the table's cover width and the rows on screen.
    TrackTableReloads update(const TrackTableValue &value, const TrackTableFacts &facts);
    // After a resize of the cover column: true when the entries were built anew (a reset),
    // because the cover now spans another number of rows.
    bool coverWidthChanged(std::optional<double> coverWidth);
    // The column that holds the album header's label (the first visible text column in the
    // header's order); none hides the labels. A change reloads the header rows.
    void setHeaderColumn(std::optional<TrackColumn> column);
    // Announces the rows (ascending) as changed in one column: a cover arrived for them.
    void reloadColumn(const std::vector<int> &rows, TrackColumn column);
    std::optional<TrackColumn> headerColumn() const { return m_headerColumn; }

    const TrackTableState &state() const { return m_state; }
    TrackTableState::TrackChanges takeTrackChanges() { return m_state.takeTrackChanges(); }
    const TrackTableEntry *entry(int row) const;
    // What a track cell shows, or none for other rows and for the cover columns.
    std::optional<TrackCell> cell(int row, TrackColumn column) const;
    // The label of a header row; none for other rows.
    std::optional<AlbumHeaderText> albumHeader(int row) const;
    bool isPlayingRow(int row) const;

    // The metrics key chips are measured with; the real fonts unless a test gives others.
    void setTextMetrics(const TextMetrics &metrics);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void reloadRows(const std::vector<int> &rows, int firstColumn, int lastColumn);

    TrackTableState m_state;
    std::optional<TrackColumn> m_headerColumn = TrackColumn::index;
    const TextMetrics *m_metrics;
    std::unique_ptr<KeyChipWidths> m_chipWidths;
};

} // namespace moravel
