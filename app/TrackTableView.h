#pragma once

#include "app/TrackColumn.h"
#include "app/TrackColumnLayout.h"
#include "app/TrackTableModel.h"
#include "app/TrackTableValue.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>

#include <array>
#include <optional>
#include <vector>

namespace moravel {

class UserDefaults;

// The main window's track list: a flat table over the session's visible order with the 21
// columns of `TrackColumn`, album header and filler rows in a grouped list, and cells painted
// by TrackCellPainter. It shows what `updateTable` hands it and changes nothing of the model;
// the update pass reloads only what changed (see TrackTableState).
//
// The column layout (order, widths, hidden columns) is stored in the user defaults under
// `trackListAutosaveName` on every change and restored when the table is made; whatever was kept, the small
// cover column never stands further right than second, and every width stays within its
// column's limits.
//
// Main thread.
class TrackTableView : public QTreeView {
    Q_OBJECT

public:
    explicit TrackTableView(UserDefaults &defaults, QWidget *parent = nullptr);
    ~TrackTableView() override;

    // The update pass: brings the table in line with a new value.
    void updateTable(const TrackTableValue &value);
    bool isUpdating() const { return m_isUpdating; }
    // What the last update pass reloaded.
    const TrackTableReloads &lastReloads() const { return m_lastReloads; }

    TrackTableModel &tableModel() { return *m_model; }
    const TrackTableModel &tableModel() const { return *m_model; }

    // The columns as they stand now, left to right, hidden ones included.
    TrackColumnLayout columnLayout() const;
    // The logical section of a column in the header (its `TrackColumn` value).
    static int section(TrackColumn column) { return int(column); }
    // The first shown column that is not a cover column: where album headers put their label.
    std::optional<TrackColumn> firstContentColumn() const;
    // Stores the column layout as it stands (every change of it does).
    void saveColumnLayout();

    // The rows on screen, first and last.
    std::optional<std::pair<int, int>> visibleRows() const;
    // The row under the pointer, -1 for none.
    int hoveredRow() const { return m_hoveredRow; }

    // The analysis spinner stands still when the desktop asks for less motion.
    void setReducesMotion(bool reduces);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Typing does not jump to rows: keys belong to the player's commands.
    void keyboardSearch(const QString &) override {}

private:
    void applyLayout(const TrackColumnLayout &layout);
    // The same, with section `hiding` counted as hidden already.
    std::optional<TrackColumn> firstContentColumn(int hiding) const;
    void applyCoverColumns(bool showsCovers, bool grouped, double rowHeight);
    void sectionResized(int logical, int oldSize, int newSize);
    void sectionMoved();
    // Section `hiding` is being hidden and counts as hidden already (-1 for none).
    void scheduleSave(int hiding = -1);
    void saveColumnLayout(int hiding);
    TrackColumnLayout columnLayout(int hiding) const;
    void applySelection(const QSet<QUrl> &ids);
    void scrollRowIntoView(int row);
    std::optional<double> coverWidth() const;
    int rowTop(int row) const;
    void updateRows(int first, int last);
    void setHoveredRow(int row);
    void spinnerTick();

    UserDefaults &m_defaults;
    TrackTableModel *m_model;
    bool m_isUpdating = false;
    bool m_restoringLayout = false;
    TrackTableReloads m_lastReloads;
    std::optional<QUrl> m_cursorID;
    // The selection the last pass applied, and whether the table's may differ from it since.
    QSet<QUrl> m_appliedSelection;
    bool m_selectionUnknown = true;
    int m_scrollRequest = 0;
    int m_hoveredRow = -1;
    bool m_reducesMotion = false;
    // Each column's width, also while it is hidden.
    std::array<int, TrackColumns::count> m_widths{};
    QTimer m_spinnerTimer;
    QElapsedTimer m_spinnerClock;
};

} // namespace moravel
