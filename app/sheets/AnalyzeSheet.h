#pragma once

#include "app/sheets/AnalyzeSheetRules.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <stop_token>
#include <vector>

class QScrollArea;

namespace moravel {

class PrimaryButton;
class SegmentedPickerBase;
class SettingToggle;
class SettingsButton;
class ThemedLabel;

// The track table of the analyze sheet: per track its title, what it has now, what was
// measured and what Write puts in, in rows 4 apart inside a 12 margin. Only the rows in view
// are drawn; the cells' tooltips come from the row under the pointer.
class AnalyzeTrackList : public QWidget {
    Q_OBJECT

public:
    static constexpr int margin = 12;
    static constexpr int rowSpacing = 4;
    static constexpr int rowInset = 2;
    static constexpr int cellSpacing = 8;
    static constexpr int valueWidth = 96;

    struct Row {
        QString title;
        QString now;
        QString nowHelp;
        AnalyzeSheetRules::MeasuredCell measured;
        QString writes;
        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit AnalyzeTrackList(QWidget *parent = nullptr);

    void setRows(std::vector<Row> rows);
    const std::vector<Row> &rows() const { return m_rows; }
    static int rowHeight();
    // The tooltip at a point of the list: the Now cell's or the measured cell's, else none.
    QString toolTipAt(const QPoint &point) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Where the cells of a row lie across the list.
    struct Columns {
        QRect title, now, measured, writes;
    };
    Columns columns(int top) const;
    int rowAt(int y) const;

    std::vector<Row> m_rows;
};

// The analyze-key-and-BPM sheet: what to write and in which notation, the track table, and
// Write. It changes no file itself: once shown it reads the tracks' tags (without covers), then
// has the tracks that have no measurement yet measured, and Write hands the planned changes on
// and closes. Closing stops the reading and the measuring. The notation and the skip toggle go
// to their settings on every change; the mode starts at "Fill empty tags" every time.
//
// Its tracks (with the failed measurements) are the job's tracks that are in the playlist,
// handed in by its wiring whenever they change (`setTracks`).
class AnalyzeSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 720;
    static constexpr int padding = 20;
    static constexpr int contentWidth = sheetWidth - 2 * padding;
    static constexpr int listHeight = 280;

    using Planned = std::vector<std::pair<QUrl, TagChanges>>;

    struct Callbacks {
        std::function<void(const QString &notation)> storeNotation;
        std::function<void(bool skipsLowConfidence)> storeSkipsLowConfidence;
        // Starts reading the tags of these files; the sheet's `tagsRead` takes the result.
        std::function<void(const std::vector<QUrl> &urls, AnalyzeSheet *sheet, std::stop_token stop)> readTags;
        // Measures the files; `done` when it has ended (also after a stop).
        std::function<void(const std::vector<QUrl> &urls, std::stop_token stop, std::function<void()> done)> measure;
        // The changes planned when Write was pressed and the tags read when the sheet opened.
        std::function<void(const Planned &changes, const QHash<QUrl, EditableTags> &tags)> write;
    };

    AnalyzeSheet(std::vector<QUrl> ids, const QString &notation, bool skipsLowConfidence, Callbacks callbacks,
                 QWidget *parent = nullptr);
    ~AnalyzeSheet() override;

    void setTracks(std::vector<Track> tracks, QSet<QUrl> failedMeasures);
    // The tags read (files that could not be read have no entry); measuring starts.
    void tagsRead(QHash<QUrl, EditableTags> tags);
    void measuringEnded();

    const std::vector<QUrl> &ids() const { return m_ids; }
    const AnalyzeSheetRules::State &state() const { return m_state; }
    const Planned &planned() const { return m_planned; }
    // Writes through the callback and closes (only when Write is enabled).
    void writeAndClose();

    // The parts, for tests.
    SegmentedPickerBase *modePicker() const { return m_modePicker; }
    SegmentedPickerBase *notationPicker() const { return m_notationPicker; }
    SettingToggle *skipToggle() const { return m_skipToggle; }
    AnalyzeTrackList *trackList() const { return m_list; }
    ThemedLabel *statusLabel() const { return m_status; }
    PrimaryButton *writeButton() const { return m_write; }
    SettingsButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void done(int result) override;

private:
    void refresh();
    void startMeasuring();
    void stopWork();

    std::vector<QUrl> m_ids;
    Callbacks m_callbacks;
    AnalyzeSheetRules::State m_state;
    // The stored notation as it is, which may be none of the three names.
    QString m_notation;
    Planned m_planned;
    bool m_hasStarted = false;
    std::stop_source m_work;

    SegmentedPickerBase *m_modePicker = nullptr;
    SegmentedPickerBase *m_notationPicker = nullptr;
    SettingToggle *m_skipToggle = nullptr;
    QScrollArea *m_scroll = nullptr;
    AnalyzeTrackList *m_list = nullptr;
    ThemedLabel *m_status = nullptr;
    SettingsButton *m_cancel = nullptr;
    PrimaryButton *m_write = nullptr;
};

} // namespace moravel
