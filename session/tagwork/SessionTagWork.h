#pragma once

#include "core/base/Clock.h"
#include "core/base/ReadPool.h"
#include "core/files/FileActions.h"
#include "session/TagLoading.h"
#include "session/WorkerPool.h"
#include "session/tagwork/TagWrites.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace moravel {

struct ConvertResult;
struct ConvertSettings;
struct MusicFacts;
struct RenamePattern;
class FileWork;
class HeardMarks;
class SessionAnalysis;
class SessionList;
class SessionPlayback;
class SessionUndo;
class ToastCenter;
class UserDefaults;

// The session's work on the files' tags and names: tags read in the background and merged
// into the playlist in batches; the one tag-write job (ratings, tag edits, key and BPM, and
// the undo and redo of tags steps); measuring key and BPM; renames from tags and their undo;
// and conversions. Takes back its own steps: tags and renamed steps.
//
// Writes, renames and conversions run as file work, one job after another where files must be
// written in order; what they did comes back on the main thread and is recorded as one step of
// exactly what was done.
//
// Main thread only.
class SessionTagWork : public QObject {
    Q_OBJECT

public:
    static constexpr int measuresInFlight = 4;
    static constexpr std::size_t convertsInFlight = 2;

    SessionTagWork(SessionList &list, HeardMarks &heard, SessionPlayback &playback, SessionAnalysis &analysis,
                   SessionUndo &undo, FileWork &fileWork, ToastCenter &toasts, UserDefaults &defaults, Clock &clock,
                   QObject *parent = nullptr);
    ~SessionTagWork() override;

    // Counter bumped after each tag write.
    int tagsSaved() const { return m_tagsSaved; }
    void setTagsSaved(int count);
    // Files whose key and BPM measuring gave nothing in this run.
    const QSet<QUrl> &failedMeasures() const { return m_failedMeasures; }
    void setFailedMeasures(QSet<QUrl> urls);

    // ---- loading

    // Reads the files' tags on workers and merges them into the playlist in batches; returns at
    // once. An earlier load goes on: callers that want it stopped call `stopTagLoads` first.
    void loadTags(std::vector<QUrl> urls);
    void loadTags(std::shared_ptr<const std::vector<QUrl>> urls);
    // Stops the newest load at its next reading.
    void stopTagLoads();
    // Merges readings into the playlist's tracks where they stand (readings of URLs no longer in
    // it are skipped). The visible list is rebuilt once when the merged values move rows (the
    // filter, the sort or the albums see them differently); otherwise only the merged tracks
    // change (`SessionList::mergedPositions`). An empty batch does nothing.
    //
    // A batch of more than `mergeSlice` readings, and any batch while readings wait, is merged
    // `mergeSlice` readings at a time, the first at once and each next one after the events
    // that came meanwhile, so that the list is painted and answers between slices; the visible
    // list is rebuilt once, after the last slice, when any slice moved rows. Readings are
    // merged in the order given. `stopTagLoads` drops the readings still waiting.
    void applyTags(std::vector<TagReading> batch);
    static constexpr std::size_t mergeSlice = 1'000;

    // ---- writes

    // The one tag-write job of ratings, tag edits, key and BPM and their undo: asks for access
    // to the files' folders ("to save tags in it"; refused, every job fails and nothing else
    // happens), then writes the files one after another off the main thread, each safely
    // through a temporary copy, moving its cached analysis to its new fingerprint; re-reads
    // the tags written into the playlist, stores the new sizes, carries heard marks to the
    // new sizes, reloads the playing track's picture, marks changed covers stale and bumps
    // `tagsSaved`. Passes run one at a time in the order asked, so that writes reach each
    // file in order. Records no step and shows no toast; `then` gets what was done, on the
    // main thread (at once when access was refused).
    void writeTags(std::vector<TagJob> jobs, std::function<void(const TagWrites &)> then);
    // The toasts after a tag write: the written files' success toast (with a title, or "Saved
    // the tags" and the name, or "Saved the tags in 3 tracks"), Undo offered when `canUndo`;
    // then, when files failed, the warning "Couldn’t save the tags in one file" (or N files).
    void reportTagWrites(const std::vector<QUrl> &written, int failed, const std::optional<QString> &title, bool canUndo);
    // Gives the tracks `stars` (1 to 5; any other count clears the rating): at once in the
    // playlist (tracks that have that rating already are left alone), then in their files by a
    // tag write. A file that could not be written shows what it holds again. What was written
    // is one undoable tags step, told by "Rated 3 tracks 4 stars", "Rating cleared" …
    void rate(const std::vector<QUrl> &urls, int stars);
    // The tag editor's save: the same changes into every file of `urls`, one undoable step of
    // the files written; `done` gets, for each file in the order given, whether it was
    // written, already held the values or failed, and why. Empty changes or no URLs write
    // nothing and give every file as already holding the values, at once.
    void saveTagEdits(const TagChanges &changes, const std::vector<QUrl> &urls,
                      std::function<void(const std::vector<TagFileSave> &)> done = {});
    // Writes the key and BPM texts chosen per file as one undoable tags step, its entries in
    // code-point order of the files' paths; "Saved the key and BPM" (in N tracks). Nothing for
    // no changes. `done` is called when the write has been reported.
    void writeKeyAndBPM(std::vector<TagJob> changes, std::function<void()> done = {});
    // Started by the undo and redo of a tags step: the entries' `before` (undo) or `after`
    // (redo) written again by a tag write; the entries whose files took it (or held it
    // already) go onto the other stack as one step, and toasts report ("Ratings back as they
    // were in 3 tracks", "Tags back as they were", "Saved the tags").
    void undoTags(std::vector<TagEntry> entries);
    void redoTags(std::vector<TagEntry> entries);

    // ---- measuring

    // Measures key and tempo of the files, at most `measuresInFlight` at a time off the main
    // thread (from the waveform cache when it has them, else analysed and stored there): each
    // result goes into its track's measured facts as it comes (a file that gives none joins
    // `failedMeasures`), the visible list is rebuilt once at the end, and `done` is called.
    // A stop of `cancel` is noticed at the next result: the measurements under way are asked
    // to stop and no further one starts.
    void analyzeKeyAndBPM(std::vector<QUrl> urls, std::stop_token cancel = {}, std::function<void()> done = {});

    // ---- renames

    // Renames the tracks' files from their tags by the pattern (`tags`: the tags loaded for
    // them), keeping each extension: asks for access ("to rename tracks in it"), renames off
    // the main thread one file after another, then points the tracks at their new files,
    // carries heard marks, records one undoable renamed step of what was renamed and says so
    // ("Renamed 3 tracks", "2 kept their names", "Nothing to rename", "Couldn’t rename one
    // file"). Returns at once; URLs not in the playlist are passed over.
    void renameFromTags(const std::vector<QUrl> &urls, const RenamePattern &pattern, const QHash<QUrl, EditableTags> &tags);
    // Renames taken back (last first) or done again (first first), one file after another off
    // the main thread; the tracks follow their files, the actions that succeeded go onto the
    // other stack as one step, and toasts report ("Renamed 2 tracks back", "Couldn’t rename
    // one file back", "Renamed", "Couldn’t redo").
    void undoRenames(std::vector<FileAction> actions, FileActions files);
    void redoRenames(std::vector<FileAction> actions, FileActions files);

    // ---- conversions

    // Converts the tracks as the settings say, two at a time off the main thread: asks for
    // access ("to convert tracks in it"), keeps the settings as the last used, shows a progress
    // toast that counts whole files, puts each converted file into the playlist as it comes,
    // and at the end records one undoable files step of the conversions that succeeded and
    // reports them ("Converted 5 to FLAC", "Couldn’t convert one track"). Returns at once;
    // URLs not in the playlist are passed over.
    void convert(const std::vector<QUrl> &urls, const ConvertSettings &settings);
    // A converted file into the playlist: with the original gone the track moves to the
    // output (`replaceURLs`); otherwise the output joins directly after its source (at the end
    // when the source has left) with the source's values until its own tags are read.
    void applyConvertResult(const ConvertResult &result, const Track &source, bool originalGone);

signals:
    void tagsSavedChanged();
    // A tag write rewrote these files (just before `tagsSaved` goes up): views that show what a
    // file holds read again only the files named here.
    void filesRewritten(const QList<QUrl> &urls);
    void failedMeasuresChanged();

private:
    void mergeNextSlice();

    struct TagPass;
    struct TagPassResult;
    void startNextTagPass();
    void tagPassEnded(const std::shared_ptr<TagPass> &pass, TagPassResult result);
    // Undo and redo of tags steps share all but their texts.
    void rewriteTags(std::vector<TagEntry> entries, bool undoes);
    struct MeasureRun;
    void startMeasure(const std::shared_ptr<MeasureRun> &run);
    void measureEnded(const std::shared_ptr<MeasureRun> &run, const QUrl &url, const std::optional<MusicFacts> &facts);
    struct RenameResult;
    void renamesEnded(const RenameResult &result);
    void renamesTakenBack(const RenameResult &result);
    void renamesDoneAgain(const RenameResult &result);
    struct ConvertRun;
    struct ConvertOutcome;
    void startConvertPair(const std::shared_ptr<ConvertRun> &run);
    void convertEnded(const std::shared_ptr<ConvertRun> &run, ConvertOutcome outcome);
    void finishConvert(const ConvertRun &run);

    SessionList &m_list;
    HeardMarks &m_heard;
    SessionPlayback &m_playback;
    SessionAnalysis &m_analysis;
    SessionUndo &m_undo;
    FileWork &m_fileWork;
    ToastCenter &m_toasts;
    UserDefaults &m_defaults;
    Clock &m_clock;

    int m_tagsSaved = 0;
    QSet<QUrl> m_failedMeasures;
    // The newest tag load, stopped through its source; none at start.
    std::stop_source m_tagTask{std::nostopstate};
    // Readings handed over and not merged yet, in order: the batches as handed over, the first
    // merged up to `m_unmergedFrom` (slices are merged where they stand: moving 50,000 readings
    // of some 300 bytes into a queue and out again cost more than merging them). Whether a
    // slice merged so far moved rows, for the rebuild after the last. Dropping them counts.
    std::deque<std::vector<TagReading>> m_unmerged;
    std::size_t m_unmergedFrom = 0;
    quint64 m_unmergedDrops = 0;
    bool m_mergedSlicesMoveRows = false;
    QTimer m_nextSlice;
    // Tag-write passes waiting behind the one under way, which is the first; each starts when
    // the one before has come back. And the jobs per file of the passes listed: a re-read of a
    // file that a later pass writes again is not merged.
    std::deque<std::shared_ptr<TagPass>> m_tagPasses;
    QHash<QUrl, int> m_tagJobsAhead;
    // The workers of every tag load, at most `TagLoading::readsInFlight` reads at a time (made
    // with the first load). Its end waits for no read: the reads under way are asked to stop
    // and hand nothing back any more.
    std::unique_ptr<ReadPool> m_tagReads;
    // Measurements of key and tempo; last, so that they are stopped and waited for first.
    WorkerPool m_measures{measuresInFlight};
};

} // namespace moravel
