#pragma once

#include "app/sheets/RenamePreview.h"
#include "core/tags/EditableTags.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <stop_token>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace moravel {

class FlowTokens;
class PrimaryButton;
class SettingsButton;
class ThemedLabel;

// The preview list of the rename sheet: per file its current name (`Theme::system11`,
// `Theme::inkMuted`) over its new name (`Theme::system12`, `Theme::ink`) or why it keeps its
// name (`Theme::system11`, `Theme::inkMuted`), each one line cut in the middle, rows 4 apart
// and padded 2 above and below, "Reading tags…" above them while the tags are read. Only the
// rows in view are drawn, so a long list costs nothing while it is out of sight.
class RenamePreviewList : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr int rowSpacing = 4;
    static constexpr int rowPadding = 2;

    explicit RenamePreviewList(QWidget *parent = nullptr);

    void setPreview(const RenamePreview::Preview &preview);
    const RenamePreview::Preview &preview() const { return m_preview; }

    // Where each row starts (a row's top, padding included), for the rows in view.
    int rowTop(size_t index) const { return m_rowTops.at(index); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int rowHeight(const RenamePreview::Row &row) const;

    RenamePreview::Preview m_preview;
    std::vector<int> m_rowTops;
    int m_height = 0;
};

// The rename-from-tags sheet: the pattern field with its token chips, the live preview of the
// new names, a summary and the Rename button. It changes no file itself: it reads the files'
// tags once, without covers, when it is first shown (and stops reading when it closes), and
// hands the pattern and what it read to `rename`, then closes. Every edit of the pattern goes
// to `storePattern` at once.
//
// Its tracks are the job's URLs that are in the playlist, handed in by its wiring whenever the
// playlist changes (`setTracks`).
class RenameSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;

    struct Callbacks {
        std::function<void(const QString &pattern)> storePattern;
        // The job's URLs, the pattern and the tags read.
        std::function<void(const std::vector<QUrl> &ids, const QString &pattern, const QHash<QUrl, EditableTags> &tags)>
            rename;
        // Starts reading the tags of these files; the sheet's `tagsRead` takes the result.
        // Reading stops when `stop` is asked (the sheet closes). None: nothing is read.
        std::function<void(const std::vector<QUrl> &urls, RenameSheet *sheet, std::stop_token stop)> readTags;
    };

    RenameSheet(std::vector<QUrl> ids, const QString &pattern, Callbacks callbacks, QWidget *parent = nullptr);
    ~RenameSheet() override;

    // The job's URLs that are in the playlist, in the job's order.
    void setTracks(std::vector<QUrl> tracks);
    // The tags read (files that could not be read have no entry); reading has ended.
    void tagsRead(QHash<QUrl, EditableTags> tags);

    const std::vector<QUrl> &ids() const { return m_ids; }
    QString pattern() const;
    bool isLoaded() const { return m_isLoaded; }
    // Appends a chip's token to the pattern.
    void insertToken(const QString &token);
    // Renames through the callback and closes (only when something would be renamed).
    void renameAndClose();

    // The parts, for tests and the wiring.
    QLineEdit *patternField() const { return m_field; }
    FlowTokens *tokens() const { return m_tokens; }
    RenamePreviewList *previewList() const { return m_list; }
    QLabel *summaryLabel() const;
    PrimaryButton *renameButton() const { return m_rename; }
    SettingsButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void done(int result) override;

private:
    void refresh();
    void stopReading();

    std::vector<QUrl> m_ids;
    std::vector<QUrl> m_tracks;
    Callbacks m_callbacks;
    QHash<QUrl, EditableTags> m_tags;
    bool m_isLoaded = false;
    bool m_hasStartedReading = false;
    std::stop_source m_reading;

    QLineEdit *m_field = nullptr;
    FlowTokens *m_tokens = nullptr;
    QScrollArea *m_scroll = nullptr;
    RenamePreviewList *m_list = nullptr;
    ThemedLabel *m_summary = nullptr;
    SettingsButton *m_cancel = nullptr;
    PrimaryButton *m_rename = nullptr;
};

} // namespace moravel
