#pragma once

#include "app/tageditor/EditorReading.h"
#include "core/tags/EditableTags.h"
#include "core/tags/TagChanges.h"
#include "core/tags/TagField.h"
#include "core/tags/TagSheet.h"
#include "session/tagwork/TagWrites.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QThreadPool>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace moravel {

// The tag-editing model of the properties window: the tags and front covers of one or more
// files, merged into one sheet in which each field is the value every file shares or mixed;
// what the user typed per field and the pending cover change, kept apart from what was read;
// and the one set of changes that goes into every file when saved.
//
// Main thread only. The files are read on a thread of the editor's own, one load at a time
// in the order started; only the newest load applies what it read. Each property announces
// itself only when a write changes it (a text typed into a field always announces `edits`).
// The editor holds each distinct picture once, however many files share it.
class TagEditor : public QObject {
    Q_OBJECT

public:
    // Runs a load's reading off the main thread. Tests keep the work to run it when they like.
    using Runner = std::function<void(std::function<void()>)>;
    // Writes `changes` into each of `urls` and calls back with what became of each file.
    using SaveDone = std::function<void(std::vector<TagFileSave>)>;
    using Saver = std::function<void(const TagChanges &changes, const std::vector<QUrl> &urls, SaveDone done)>;

    explicit TagEditor(QObject *parent = nullptr);
    // Reading through `reader` on `runner` (both replaceable for tests).
    TagEditor(TagFileReader reader, Runner runner, QObject *parent = nullptr);
    ~TagEditor() override;

    // ---- what was read (set by loads only)

    // The files edited, in the order of the load that applied.
    const std::vector<QUrl> &urls() const { return m_urls; }
    // What each readable file holds: its field texts and front cover.
    const QHash<QUrl, EditableTags> &originals() const { return m_originals; }
    const TagSheet &sheet() const { return m_sheet; }
    // The files whose tags could not be read, in the order of `urls`.
    const std::vector<QUrl> &unreadable() const { return m_unreadable; }
    // A load runs whose result will apply.
    bool isLoading() const { return m_isLoading; }
    // A save waits for its writes.
    bool isSaving() const { return m_isSaving; }

    // ---- what the user changed

    // What was typed per field since the last load, exactly as typed.
    const std::map<TagField, QString> &edits() const { return m_edits; }
    void setEdits(std::map<TagField, QString> edits);
    const std::optional<ArtworkChange> &artworkChange() const { return m_artworkChange; }
    void setArtworkChange(std::optional<ArtworkChange> change);
    // Drops every edit and the cover change: the fields show the files' values again.
    void revert();

    // ---- derived

    // The write the edits and the cover change come to against the sheet.
    TagChanges changes() const;
    bool hasChanges() const { return !changes().isEmpty(); }
    // The readable files in the order of `urls`: the files a save writes.
    std::vector<QUrl> readableURLs() const;
    // The field's edit; else the text all files share; else (none, or mixed) the empty text.
    QString text(TagField field) const;
    // True while the field has no edit and the files differ in it.
    bool isMixed(TagField field) const;
    // The field binding's setter: the text becomes the field's edit.
    void setText(TagField field, const QString &text);

    struct ShownArtwork {
        std::optional<QByteArray> image;
        bool isMixed = false;
        friend bool operator==(const ShownArtwork &, const ShownArtwork &) = default;
    };
    // The cover to show: the pending replacement, none for a pending removal, else the
    // files' shared cover, or none marked mixed when their covers differ.
    ShownArtwork shownArtwork() const;

    // ---- operations

    // Reads the files in the background and replaces the whole state with what they hold,
    // discarding the edits, once it is the newest load to end. Returns the load's number.
    // `settled` is called when the load has applied, was overtaken by a newer one or was
    // cancelled.
    int load(std::vector<QUrl> urls, std::function<void()> settled = {});
    // The caller of load `number` no longer wants it: its result will be dropped, and when it
    // is the newest load the editor stops showing that it loads.
    void cancelLoad(int number);
    // Writes the pending changes into the readable files through `saver`. Nothing without
    // changes or while a save runs. When some file was written or already held the values,
    // the files are read again: with no failure that discards the edits; when some files
    // failed, the edits and the cover change that still change something stay pending, so
    // that they can be saved again or reverted. When no file took them, everything stays.
    // `done` is called when the save and its reload are over.
    void save(const Saver &saver, std::function<void()> done = {});
    // A cover from `work`, which runs off the main thread (CoverBytes): when it gives bytes they
    // become the pending replacement. `done` learns whether it did.
    void takeArtwork(std::function<std::optional<QByteArray>()> work, std::function<void(bool)> done = {});
    // Files the session renamed or converted: the editor goes on with them under their new
    // URLs (a load under way included). A later pair for the same URL wins.
    void followURLs(const std::vector<std::pair<QUrl, QUrl>> &pairs);

    // The distinct pictures held (read covers and the pending one), each counted once.
    int heldPictureCount() const;
    qint64 heldPictureBytes() const;

signals:
    void urlsChanged();
    void originalsChanged();
    void sheetChanged();
    void unreadableChanged();
    void isLoadingChanged();
    void isSavingChanged();
    void editsChanged();
    void artworkChangeChanged();

private:
    struct PendingLoad {
        int number = 0;
        std::vector<std::pair<QUrl, QUrl>> renames;
        std::function<void()> settled;
        bool keepsPending = false;
        std::stop_source stop;
    };

    int startLoad(std::vector<QUrl> urls, std::function<void()> settled, bool keepsPending);
    void finishLoad(int number, EditorReading reading);
    void apply(EditorReading reading, bool keepsPending);
    void settle(PendingLoad &load);
    void setLoading(bool loading);
    void setSaving(bool saving);

    TagFileReader m_reader;
    Runner m_runner;

    std::vector<QUrl> m_urls;
    QHash<QUrl, EditableTags> m_originals;
    TagSheet m_sheet{std::vector<EditableTags>{}};
    std::vector<QUrl> m_unreadable;
    bool m_isLoading = false;
    bool m_isSaving = false;
    std::map<TagField, QString> m_edits;
    std::optional<ArtworkChange> m_artworkChange;

    PictureStore m_pictures;
    int m_lastLoad = 0;
    // Loads started and not yet ended, oldest first.
    std::vector<PendingLoad> m_loads;
    // Keeps the callbacks of the reading threads from reaching an editor that has gone.
    std::shared_ptr<TagEditor *> m_self;
    // The editor's own reading thread, when no runner was given; it ends with the editor.
    std::unique_ptr<QThreadPool> m_thread;
};

} // namespace moravel
