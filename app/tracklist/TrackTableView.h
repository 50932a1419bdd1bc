#pragma once

#include "app/tracklist/CoverCache.h"
#include "app/tracklist/KeyWheelPopover.h"
#include "app/tracklist/TrackColumn.h"
#include "app/tracklist/TrackColumnLayout.h"
#include "app/tracklist/TrackCovers.h"
#include "app/tracklist/TrackSelection.h"
#include "app/tracklist/TrackTableModel.h"
#include "app/tracklist/TrackTableValue.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <array>
#include <memory>
#include <optional>
#include <vector>


class QMimeData;

namespace moravel {

class TrackHeaderView;
class UserDefaults;

// The main window's track list: a flat table over the session's visible order with the 21
// columns of `TrackColumn`, album header and filler rows in a grouped list, and cells painted
// by TrackCellPainter. It shows what `updateTable` hands it and changes nothing of the model;
// the update pass reloads only what changed (see TrackTableState).
//
// The column layout (order, widths, hidden columns) is stored in the user defaults under
// `trackListAutosaveName` on every change and restored when the table is made; whatever was kept, the small
// cover column never stands further right than second, and every width stays within its
// column's limits. The two cover columns cannot be moved, nor can another column be dropped on
// their places. A double click on a column's edge in the header fits the column to its content.
//
// The user's clicks go through the selection rules of TrackSelection (album header rows and
// clicks in the cover column pick whole albums) and are reported through the callbacks, never
// applied to the session here; the update pass's own changes are not reported. A click on a
// star rates the track, a click on a key chip opens the key wheel, a double click plays, and a
// click on a column's header asks for a sort.
//
// Covers come from the table's CoverCache, asked for when their cells are drawn (TrackCovers
// says under which key, from which files, at what size, and which cells an arrival redraws).
// A secondary click opens the row menu or the header menu, built afresh each time (TrackMenus);
// the row menu's command is reported, the header menu's toggles a column. Rows dragged out are a
// list of files the file manager copies; dropped back on the list while it may be reordered they
// are reported as a reorder (TrackDragDrop). Any other drag passes on to the window.
//
// Main thread.
class TrackTableView : public QTreeView {
    Q_OBJECT

public:
    explicit TrackTableView(UserDefaults &defaults, QWidget *parent = nullptr);
    ~TrackTableView() override;

    // The update pass: brings the table in line with a new value. Until the next pass the rows
    // read their tracks from the value's playlist (see TrackTableValue).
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

    // Where the user's actions are reported.
    void setCallbacks(TrackTableCallbacks callbacks);
    TrackHeaderView &headerView() const { return *m_header; }

    // The row and column at a point of the viewport; -1 for none.
    int rowAt(double y) const;
    int columnAt(double x) const;
    // A column's rectangle in a row, in viewport coordinates.
    QRectF columnRect(int row, TrackColumn column) const;

    // Fits the column (a logical index) to its title and the content of every track of the list.
    void fitColumn(int logical);
    // Shows or hides a column, as the header's menu asks; for the album cover column the
    // "showsCovers" setting is turned round instead.
    void toggleColumn(TrackColumn column);

    // The key wheel opened from a key chip, while it is open.
    KeyWheelPopover *keyPopover() const { return m_keyPopover; }
    // Opens the key wheel for the key chip of a row; nothing for a row without one.
    void showKeyPopover(int row);
    void closeKeyPopover();

    // A drag of rows began under the pointer: the press that started it settles nothing.
    void noteDragBegan() { m_dragBegan = true; }

    // ---- covers

    CoverCache &coverCache() const { return *m_covers; }
    // Looks covers up with `loader` and retries on `clock` from now on (tests, benchmarks);
    // the covers held so far are dropped.
    void setCoverSource(CoverCache::Loader loader, Clock &clock);
    // The pixel size covers are asked for: the width of the cover column in use ("cover" when
    // grouped, else "rowCover") on this screen, in steps of 80 pixels.
    int coverPixels() const;
    // What the cache holds for album `group`'s cover, or for a track's small cover, asking for
    // it to be loaded when it is due; the cells of the key are redrawn when it arrives.
    std::optional<QImage> albumCoverImage(int group) const;
    // The small cover of the track at a place in the visible list.
    std::optional<QImage> rowCoverImage(int place) const;

    // ---- menus

    // The menu of a secondary click on `row` in column `logical`, built afresh: a row outside
    // the selection is selected first, as a click selects (its album from the cover column),
    // and reported; the menu then speaks of the new selection. None below the last row.
    std::unique_ptr<QMenu> rowMenu(int row, int logical);
    // The header's menu: which columns show.
    std::unique_ptr<QMenu> headerMenu();
    // The context menu open now; none when none is.
    QMenu *openMenu() const { return m_openMenu; }

    // ---- drag and drop

    // The tracks of the drag of rows under way, in row order; empty when none is.
    const std::vector<QUrl> &draggedIDs() const { return m_draggedIDs; }
    // A drag of rows begins from a press on `pressedRow`: what it carries (owned by the
    // caller), or none when it takes no track.
    QMimeData *beginRowDrag(int pressedRow);
    // The drag of rows has ended, however it ended.
    void endRowDrag();
    // The row before which a drag from `source` dropped at `place` (between rows, 0 … row count)
    // would go; none when the list takes no such drop: only its own rows, only while it may be
    // reordered.
    std::optional<int> dropTarget(const QObject *source, int place) const;
    // Takes the drop: the dragged tracks go before the first track from the drop row on.
    bool dropRows(const QObject *source, int place);
    // Where the drop line shows while a drag of rows is over the list.
    std::optional<int> dropIndicatorRow() const { return m_dropIndicator; }

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Keys belong to the player's commands: the list passes them on.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Typing does not jump to rows: keys belong to the player's commands.
    void keyboardSearch(const QString &) override {}

private:
    void applyLayout(const TrackColumnLayout &layout);
    // The same, with section `hiding` counted as hidden already.
    std::optional<TrackColumn> firstContentColumn(int hiding) const;
    void applyCoverColumns(bool showsCovers, bool grouped, double rowHeight);
    void sectionResized(int logical, int oldSize, int newSize);
    void sectionMoved(int logical, int oldVisual, int newVisual);
    void headerClicked(int logical);
    // A click (or the first of a double click) in the rows.
    void clickRows(SelectionClick click, int row, int logical, bool settles);
    // Selects the rows the rules chose and reports them, when they differ from the selection.
    void selectByUser(const TrackSelection::Resolved &resolved, std::optional<int> clickedRow);
    void selectRows(const std::vector<int> &rows);
    std::vector<int> selectedRows() const;
    bool isCoverColumn(int logical) const;
    bool clickedStar(int row, int logical, double x);
    bool clickedKeyChip(int row, int logical, QPointF point);
    void keyPopoverClosed(KeyWheelPopover *popover);
    void updateHoverFromPointer();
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
    void reloadAlbumCovers(const QString &key);
    void reloadRowCovers(const QString &key);
    void showMenu(std::unique_ptr<QMenu> menu, const QPoint &global);
    void startRowDrag();
    // The drop place under a point of the viewport.
    int dropPlaceAt(QPointF point) const;
    // Follows a drag of rows over the list: the drop line, scrolling near the edges.
    bool followDrag(QDropEvent *event);
    // While a drag of rows is held near the top or bottom edge, the list scrolls on.
    void dragScrollTick();
    void stopDragScroll();

    UserDefaults &m_defaults;
    TrackTableModel *m_model;
    TrackHeaderView *m_header;
    TrackTableCallbacks m_callbacks;
    TrackSort m_sort;
    // Where shift ranges start.
    std::optional<QUrl> m_anchorID;
    // The press waiting for its release to settle the selection on its row.
    struct Settling {
        int row = -1;
        int logical = -1;
    };
    std::optional<Settling> m_settling;
    bool m_dragBegan = false;
    bool m_revertingMove = false;
    QPointer<KeyWheelPopover> m_keyPopover;
    // Takes Escape while the key wheel is open, before anything else sees it.
    std::unique_ptr<QObject> m_escapeMonitor;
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
    std::unique_ptr<CoverCache> m_covers;
    // Every album's track files in folder order, for the small covers; brought up to date from
    // the table's changes at each update while their column shows, and when one is drawn.
    mutable TrackCovers::RowCoverFiles m_rowCoverFiles;
    TrackCovers::AlbumSourceLists m_albumSources;
    QPointer<QMenu> m_openMenu;
    bool m_canReorder = false;
    // A left press on a row that may become a drag of rows; -1 for none.
    int m_pressRow = -1;
    QPointF m_pressPoint;
    std::vector<QUrl> m_draggedIDs;
    std::optional<int> m_dropIndicator;
    QTimer m_dragScroll;
    QPointF m_dragPoint;
};

} // namespace moravel
