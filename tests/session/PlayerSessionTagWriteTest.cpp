// Tag writes into real files: ratings, tag edits and key and BPM in MP3, FLAC and M4A, read
// back through the tag library; their undo and redo; the cached analysis found under the
// file's new fingerprint and the heard mark under its new size; files that cannot be written.
#include "core/analysis/WaveformCache.h"
#include "core/files/Fingerprint.h"
#include "core/tags/TagFile.h"
#include "core/tags/TrackRating.h"
#include "core/tracks/HeardTracks.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

using namespace moravel;
using test::contents;
using namespace moravel::test;

namespace {

// Drives a session over real audio files in the rig's folder. A test calls start() first, asks for
// a write, waits in settle(), and then compares the file's bytes or tags, the track list, the
// toasts and the undo stack, which must agree with each other. The session pointer is null until
// start() has run, so the helpers that go through s() must not be used before it.
struct PlayerSessionTagWrite : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = nullptr;

    PlayerSession &s() { return *session; }

    // Untagged files "<name>.<ext>" in the rig's folder, loaded as tracks in that order.
    std::vector<QUrl> start(const std::vector<std::pair<QString, AudioFormat>> &files)
    {
        // The analysis queue stays idle: the cache holds only what a test puts there.
        rig.deliverPlan = [](const AnalysisPlan &) {};
        session = &rig.start();
        std::vector<Track> tracks;
        std::vector<QUrl> urls;
        for (const auto &[name, format] : files) {
            const QString path = taggableFile(rig.dir, format, name);
            // The size before the push serves as the index, so the first file gets 0, the second 1
            // and the third 2.
            tracks.push_back(fileTrack(path, int(tracks.size())));
            // Taken from the track itself, so that lookups by these URLs match the list's, and
            // collected before the tracks are moved away below.
            urls.push_back(tracks.back().url);
        }
        loadTracks(s(), std::move(tracks));
        return urls;
    }
    // ASSERT_TRUE leaves only this helper, not the test that called it: if the wait fails, the
    // failure is recorded and the test's later checks still run.
    void settle() { ASSERT_TRUE(waitForFileWork(s())); }
    void undo()
    {
        s().perform(Command::undo());
        settle();
    }
    void redo()
    {
        s().perform(Command::redo());
        settle();
    }
    const std::vector<Toast> &toasts() { return s().toasts().toasts(); }
    // The toasts as "title / detail / undo / warning", oldest first.
    QStringList shown()
    {
        // A missing detail is shown as a dash, so a rating of three files reads "Rated 3 tracks 4
        // stars / - / undo" and a clearing of one reads "Rating cleared / a / undo".
        QStringList out;
        for (const Toast &t : toasts())
            out << t.title + " / " + t.detail.value_or("-") + (t.canUndo ? " / undo" : "") + (t.isWarning ? " / warning" : "");
        return out;
    }
    // The last element of a stack is its newest step. The result is null for an empty stack and
    // for a step of another kind, so tests assert it before use. It points into the history and
    // must be fetched again after an undo, a redo or a new write.
    const std::vector<TagEntry> *newestTagsStep(const std::vector<UndoStep> &stack)
    {
        if (stack.empty())
            return nullptr;
        const auto *tags = stack.back().as<UndoStep::Tags>();
        return tags ? &tags->entries : nullptr;
    }
    // The URL must be in the list, because the optional track is dereferenced unchecked. An empty
    // result means that the list shows no rating.
    std::optional<int> listedRating(const QUrl &url) { return s().track(url)->rating; }
};

// Builds a change set from literal pairs. An empty string is how a step notes that a field was
// absent: the unrated MP3 below has a "before" of rating "", and undoing to it removes the rating.
TagChanges fields(std::initializer_list<std::pair<const TagField, QString>> values)
{
    TagChanges changes;
    changes.fields = values;
    return changes;
}

// What another reader than ours finds for the rating in each format.
QString witnessedRating(const QString &path, AudioFormat format)
{
    switch (format) {
    case AudioFormat::mp3: {
        // Only the first frame counts, and a file without one gives an empty string, so "no
        // rating" can't be mistaken for a rating of zero.
        const std::vector<PopmFrame> frames = popmFrames(path);
        return frames.empty() ? QString() : QString::number(frames.front().rating);
    }
    case AudioFormat::m4a:
        return mp4Item(path, QString(TrackRating::mp4Item)).value_or(QString());
    default:
        // FLAC comes this way. Several values would be joined by commas, so a rating added beside
        // an old one would show as a different text.
        return propertyValues(path, "RATING").join(',');
    }
}

} // namespace

// Rates three formats in one call and checks them through TagFile and through a second reader, so
// that a mistake shared by our writing and reading can't hide. The undo must then restore what
// each file held, which differs from file to file: nothing, two stars, nothing.
TEST_F(PlayerSessionTagWrite, ratingsReachEachFormatAndTheirUndoPutsTheOldOnesBack)
{
    const std::vector<QUrl> urls = start({{"a", AudioFormat::mp3}, {"b", AudioFormat::flac}, {"c", AudioFormat::m4a}});
    // b holds two stars the list has not read yet: its undo must give the two stars back.
    TagFile::write(fields({{TagField::rating, "2"}}), urls[1]);
    // Taken before the rating, because the FLAC check further down asks only that the raw value
    // has changed. The MP3 is compared with the exact number for four stars.
    const QString beforeB = witnessedRating(urls[1].toLocalFile(), AudioFormat::flac);

    s().rate(urls, 4);
    // This runs before settle() on purpose: the list must show the new stars without waiting for
    // the files.
    for (const QUrl &url : urls)
        EXPECT_EQ(listedRating(url), 4) << "in the list at once";
    settle();
    EXPECT_EQ(TagFile::rating(urls[0]), 4);
    EXPECT_EQ(TagFile::rating(urls[1]), 4);
    EXPECT_EQ(TagFile::rating(urls[2]), 4);
    EXPECT_EQ(witnessedRating(urls[0].toLocalFile(), AudioFormat::mp3), QString::number(TrackRating::popmValue(4)));
    EXPECT_FALSE(witnessedRating(urls[2].toLocalFile(), AudioFormat::m4a).isEmpty());
    EXPECT_NE(witnessedRating(urls[1].toLocalFile(), AudioFormat::flac), beforeB);
    // Three files in one call make one toast with one Undo, and with more than one track no name
    // is given as the detail.
    EXPECT_EQ(shown(), QStringList({"Rated 3 tracks 4 stars / - / undo"}));
    const std::vector<TagEntry> *step = newestTagsStep(s().history().undoStack());
    ASSERT_TRUE(step);
    ASSERT_EQ(step->size(), 3u);
    EXPECT_EQ((*step)[0].before, fields({{TagField::rating, ""}}));
    EXPECT_EQ((*step)[1].before, fields({{TagField::rating, "2"}})) << "read from the file, not the list";
    EXPECT_EQ((*step)[2].after, fields({{TagField::rating, "4"}}));

    undo();
    // The recorded "before" was the empty string, so the rating is gone from the file rather than
    // set to zero.
    EXPECT_EQ(TagFile::rating(urls[0]), std::nullopt);
    EXPECT_EQ(TagFile::rating(urls[1]), 2);
    EXPECT_EQ(TagFile::rating(urls[2]), std::nullopt);
    // The list had no rating for b when it was loaded, so the two stars here can only have come
    // from the file.
    EXPECT_EQ(listedRating(urls[1]), 2) << "the list reads the file again";
    EXPECT_EQ(listedRating(urls[0]), std::nullopt);
    EXPECT_EQ(toasts().back().title, "Ratings back as they were in 3 tracks");
    EXPECT_FALSE(toasts().back().canUndo);
    EXPECT_TRUE(s().history().undoStack().empty());
    // The undo moved the step from one stack to the other, which is what makes the redo below
    // possible.
    ASSERT_EQ(s().history().redoStack().size(), 1u);

    redo();
    EXPECT_EQ(TagFile::rating(urls[2]), 4);
    // A redo is titled as a general tag save, not as "Rated 3 tracks 4 stars", though it writes
    // the same ratings.
    EXPECT_EQ(toasts().back().title, "Saved the tags in 3 tracks");
    EXPECT_TRUE(toasts().back().canUndo);
}

TEST_F(PlayerSessionTagWrite, theSameStarsAgainWriteNothing)
{
    const std::vector<QUrl> urls = start({{"a", AudioFormat::mp3}});
    s().rate(urls, 3);
    settle();
    // Comparing whole contents also catches a rewrite that would leave the same tags but different
    // bytes.
    const QByteArray written = contents(urls[0].toLocalFile());
    const size_t toastCount = toasts().size();
    const size_t steps = s().history().undoStack().size();
    // The counter is compared as well as the bytes, since a pass could run and happen to leave the
    // file as it was.
    const int saves = s().tagsSaved();

    s().rate(urls, 3);
    settle();
    EXPECT_EQ(contents(urls[0].toLocalFile()), written);
    EXPECT_EQ(toasts().size(), toastCount);
    EXPECT_EQ(s().history().undoStack().size(), steps);
    EXPECT_EQ(s().tagsSaved(), saves) << "no pass was started";

    // Zero (or any count past five) clears it, named by the one track.
    s().rate(urls, 6);
    settle();
    // Six is out of range and is not cut down to five: the rating is removed altogether.
    EXPECT_EQ(TagFile::rating(urls[0]), std::nullopt);
    EXPECT_EQ(shown().back(), "Rating cleared / a / undo");
    undo();
    EXPECT_EQ(shown().back(), "Rating back as it was / a");
    EXPECT_EQ(TagFile::rating(urls[0]), 3);
}

// A tag write changes the file's fingerprint and size, and both serve as keys: the fingerprint for
// the cached waveform and music facts, the size together with the name for the heard mark. The
// test fills both stores under the old keys, writes a title, and looks for the data under the new
// ones.
TEST_F(PlayerSessionTagWrite, theCachedAnalysisAndTheHeardMarkFollowTheWrittenFile)
{
    const std::vector<QUrl> urls = start({{"a", AudioFormat::flac}});
    const QUrl url = urls[0];
    WaveformCache *cache = s().waveformCache();
    ASSERT_TRUE(cache);
    // Must be computed before the edit, because afterwards the old fingerprint can no longer be
    // had from the file.
    const QString before = Fingerprint::of(url);
    Waveform waveform(2);
    waveform.filled.assign(Waveform::columnCount, true);
    waveform.loudness = -11.5;
    cache->store(waveform, before, QDateTime::currentDateTimeUtc());
    cache->storeMusic(before, MusicFacts{126, 0.9, CamelotKey::parse(u"8A"), 0.8, {}});
    s().markHeard({url}, true);
    // Kept for comparison, as the key changes when the size does.
    const QString heardBefore = *HeardTracks::trackKey(*s().track(url));
    ASSERT_TRUE(s().heardIDs().contains(url));

    s().saveTagEdits(fields({{TagField::title, "A much longer title than the file had before"}}), {url});
    settle();
    EXPECT_EQ(TagFile::read(url, false).value(TagField::title), "A much longer title than the file had before");
    const QString after = Fingerprint::of(url);
    // If the fingerprint had stayed the same, the row checks below would pass without anything
    // having been carried over.
    ASSERT_NE(after, before);
    // Asks the database directly, giving the number of waveform rows and the stored BPM for a
    // fingerprint. A missing music row counts as 0, so (1, 126.0) means that both are there and
    // (0, 0.0) that neither is.
    const auto rows = [&](const QString &fingerprint) {
        return cache->database().read([&](SQLite::Database &db) {
            SQLite::Statement waveforms(db, "SELECT COUNT(*) FROM waveform WHERE fingerprint = ?");
            waveforms.bind(1, fingerprint.toStdString());
            // COUNT yields a row even when nothing matches, so this step needs no check, unlike
            // the one for the music row.
            waveforms.executeStep();
            SQLite::Statement music(db, "SELECT bpm FROM music WHERE fingerprint = ?");
            music.bind(1, fingerprint.toStdString());
            const double bpm = music.executeStep() ? music.getColumn(0).getDouble() : 0;
            return std::pair(waveforms.getColumn(0).getInt(), bpm);
        });
    };
    EXPECT_EQ(rows(after), std::pair(1, 126.0));
    // The rows are moved, not duplicated: nothing remains under the fingerprint that no longer
    // belongs to the file.
    EXPECT_EQ(rows(before), std::pair(0, 0.0));

    // The new size is the track's, and its heard mark goes with it, in the store as well.
    const qint64 size = QFileInfo(url.toLocalFile()).size();
    EXPECT_EQ(s().track(url)->size, size);
    const QString heardAfter = *HeardTracks::key("a.flac", size);
    // The long title is there to make the file grow. With an unchanged size the old key would
    // still fit and the checks below would prove nothing.
    ASSERT_NE(heardAfter, heardBefore);
    EXPECT_TRUE(s().heardKeys().contains(heardAfter));
    EXPECT_TRUE(s().heardIDs().contains(url));
    // The session's own set is right at once, while the store may catch up later, so this one is
    // waited for.
    EXPECT_TRUE(waitFor([&] { return s().heardStore()->allKeys().contains(heardAfter); }));
    EXPECT_EQ(s().track(url)->title, "A much longer title than the file had before");
    EXPECT_EQ(shown().back(), "Saved the tags / a / undo");

    undo();
    EXPECT_EQ(TagFile::read(url, false).value(TagField::title), std::nullopt);
    EXPECT_EQ(shown().back(), "Tags back as they were / a");
    // The fingerprint is computed afresh, because the undo writes the file once more and its bytes
    // need not equal those it started with.
    EXPECT_EQ(rows(Fingerprint::of(url)).first, 1) << "the undo's write carries it on";
    EXPECT_TRUE(s().heardIDs().contains(url));
}

// The files are loaded and passed as c, a, b, so that a step in path order can be told from one in
// the order of the jobs.
TEST_F(PlayerSessionTagWrite, keyAndBpmGoIntoEachFormatAsOneStepInPathOrder)
{
    const std::vector<QUrl> urls = start({{"c", AudioFormat::m4a}, {"a", AudioFormat::mp3}, {"b", AudioFormat::flac}});
    std::vector<PlayerSession::TagJob> jobs;
    for (const QUrl &url : urls)
        jobs.push_back({url, fields({{TagField::bpm, "128"}, {TagField::key, "8A"}})});
    bool done = false;
    s().writeKeyAndBPM(jobs, [&] { done = true; });
    settle();
    EXPECT_TRUE(done);
    for (const QUrl &url : urls) {
        // Names the file in a failure message, since the same checks run for three formats.
        SCOPED_TRACE(url.fileName().toStdString());
        const EditableTags tags = TagFile::read(url, false);
        EXPECT_EQ(tags.value(TagField::bpm), "128");
        EXPECT_EQ(tags.value(TagField::key), "8A");
        EXPECT_EQ(propertyValues(url.toLocalFile(), "BPM"), QStringList({"128"}));
        // The file holds the BPM as text and the list as a number, so "128" has to arrive as
        // 128.0.
        EXPECT_EQ(s().track(url)->bpm, 128.0);
        EXPECT_EQ(s().track(url)->key, "8A");
    }
    EXPECT_EQ(shown(), QStringList({"Saved the key and BPM in 3 tracks / - / undo"}));
    const std::vector<TagEntry> *step = newestTagsStep(s().history().undoStack());
    ASSERT_TRUE(step);
    ASSERT_EQ(step->size(), 3u);
    // By path the order is a, b, c, which are the indexes 1, 2 and 0 of the list passed to
    // start().
    EXPECT_EQ((*step)[0].url, urls[1]);
    EXPECT_EQ((*step)[1].url, urls[2]);
    EXPECT_EQ((*step)[2].url, urls[0]);

    undo();
    for (const QUrl &url : urls) {
        EXPECT_EQ(TagFile::read(url, false).value(TagField::bpm), std::nullopt);
        EXPECT_EQ(TagFile::read(url, false).value(TagField::key), std::nullopt);
    }
    EXPECT_EQ(shown().back(), "Tags back as they were in 3 tracks / -");

    // No changes: nothing at all.
    const size_t count = toasts().size();
    // Reset so that the next check proves a second call. There is no settle() after it: with no
    // jobs the callback must have run by the time writeKeyAndBPM returns.
    done = false;
    s().writeKeyAndBPM({}, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(toasts().size(), count);
}

TEST_F(PlayerSessionTagWrite, filesThatCannotBeWrittenAreReportedAndLeftOutOfTheStep)
{
    // As root a read-only file would be written all the same; the session's threads start
    // under this, with the session.
    FilePermissionsHold permissions;
    const std::vector<QUrl> urls = start({{"good", AudioFormat::flac},
                                          {"locked", AudioFormat::mp3},
                                          {"other", AudioFormat::m4a}});
    const QUrl good = urls[0], locked = urls[1], other = urls[2];
    QFile::setPermissions(locked.toLocalFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Kept to show at the end that neither the rating, the BPM nor the title left a trace in the
    // locked file.
    const QByteArray lockedBytes = contents(locked.toLocalFile());
    // Not audio a tag library can open, and a file gone since it was listed.
    const QString junkPath = rig.dir.write("junk.flac", QByteArray(4096, 'x'));
    const QUrl junk = QUrl::fromLocalFile(junkPath);
    const QUrl gone = rig.dir.url("gone.mp3");
    {
        // Extends a copy of the session's list and loads it again, so the three good entries keep
        // indexes 0 to 2 and the new ones take 3 and 4.
        std::vector<Track> tracks = s().tracks();
        tracks.push_back(fileTrack(junkPath, 3));
        Track vanished(gone, 4);
        // Marked as already loaded, because there is no file to read the tags from.
        vanished.tagsLoaded = true;
        tracks.push_back(vanished);
        loadTracks(s(), std::move(tracks));
    }

    // A rating: the written two are the step; the rest show no rating again.
    s().rate({good, locked, junk, gone, other}, 5);
    settle();
    // One pass over five files gives two toasts, the success first: two were written, and locked,
    // junk and gone are counted together in the warning, which has no Undo.
    EXPECT_EQ(shown(), QStringList({"Rated 2 tracks 5 stars / - / undo",
                                    "Couldn’t save the tags in 3 files / The file can’t be written, or isn’t one Moravel can tag / warning"}));
    EXPECT_EQ(listedRating(good), 5);
    EXPECT_EQ(listedRating(other), 5);
    // The list may have shown five stars while the pass ran. A failed write has to take them back,
    // or the list would claim something the file doesn't hold.
    EXPECT_EQ(listedRating(locked), std::nullopt);
    EXPECT_EQ(listedRating(junk), std::nullopt);
    EXPECT_EQ(listedRating(gone), std::nullopt);
    EXPECT_EQ(contents(locked.toLocalFile()), lockedBytes);
    EXPECT_EQ(contents(junkPath), QByteArray(4096, 'x'));
    // A write to a missing path must not create a file there.
    EXPECT_FALSE(QFileInfo::exists(gone.toLocalFile()));
    const std::vector<TagEntry> *step = newestTagsStep(s().history().undoStack());
    ASSERT_TRUE(step);
    ASSERT_EQ(step->size(), 2u);
    EXPECT_EQ((*step)[0].url, good);
    EXPECT_EQ((*step)[1].url, other);

    // Key and BPM into a written and a locked file, and a tag edit of the locked one alone.
    std::vector<PlayerSession::TagJob> jobs{{locked, fields({{TagField::bpm, "90"}})}, {good, fields({{TagField::bpm, "90"}})}};
    s().writeKeyAndBPM(jobs);
    settle();
    EXPECT_EQ(shown().mid(shown().size() - 2),
              QStringList({"Saved the key and BPM / good / undo",
                           "Couldn’t save the tags in one file / The file can’t be written, or isn’t one Moravel can tag / warning"}));
    s().saveTagEdits(fields({{TagField::title, "Never"}}), {locked});
    settle();
    EXPECT_EQ(shown().back(),
              "Couldn’t save the tags in one file / The file can’t be written, or isn’t one Moravel can tag / warning");
    // The two steps are the rating and the key and BPM. The title edit failed for its only file
    // and so left nothing to undo.
    EXPECT_EQ(s().history().undoStack().size(), 2u) << "a pass that wrote nothing records nothing";
    EXPECT_EQ(contents(locked.toLocalFile()), lockedBytes);

    // Undo where a file has gone meanwhile: what could be put back is, and only that goes on.
    undo(); // the key and BPM
    // Removed between the two undos, so the key and BPM step, which touched only good, is not
    // affected, and the rating step finds one of its two files missing.
    QFile::remove(other.toLocalFile());
    undo(); // the rating
    EXPECT_EQ(TagFile::rating(good), std::nullopt);
    EXPECT_EQ(shown().mid(shown().size() - 2),
              QStringList({"Rating back as it was / good",
                           "Couldn’t save the tags in one file / The file can’t be written, or isn’t one Moravel can tag / warning"}));
    // Both steps can be redone, but the rating step has shrunk from two entries to one: other
    // could not be put back, so a redo must not count on it.
    ASSERT_EQ(s().history().redoStack().size(), 2u);
    const std::vector<TagEntry> *redoable = newestTagsStep(s().history().redoStack());
    ASSERT_TRUE(redoable);
    ASSERT_EQ(redoable->size(), 1u);
    EXPECT_EQ(redoable->front().url, good);
    QFile::setPermissions(locked.toLocalFile(), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(PlayerSessionTagWrite, aRefusedFolderGrantWritesNothing)
{
    // A rig of its own, because this one is built with the flag set. The fixture's rig is never
    // started here, so its helpers can't be used and the session is addressed directly.
    SessionRig sandboxed(true);
    PlayerSession &session = sandboxed.start();
    const QString path = taggableFile(sandboxed.dir, AudioFormat::flac, "Music/a");
    const QByteArray before = contents(path);
    loadTracks(session, {fileTrack(path, 0)});
    const QUrl url = QUrl::fromLocalFile(path);
    // The answer has to be queued before the rating, since the prompt comes up while the write is
    // being done.
    sandboxed.prompts.folders.push_back(std::nullopt); // the access prompt is declined

    session.rate({url}, 2);
    ASSERT_TRUE(waitForFileWork(session));
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(session.track(url)->rating, std::nullopt) << "the list shows the old rating again";
    EXPECT_TRUE(session.history().undoStack().empty());
    // Exactly one toast, so the warning is not joined by a success for no tracks.
    ASSERT_EQ(session.toasts().toasts().size(), 1u);
    EXPECT_EQ(session.toasts().toasts().front().title, "Couldn’t save the tags in one file");
    EXPECT_TRUE(session.toasts().toasts().front().isWarning);
    ASSERT_EQ(sandboxed.prompts.panels.size(), 1u);
    // Only the end is compared, because the text before it names a folder that depends on where
    // the rig lives.
    EXPECT_TRUE(sandboxed.prompts.panels.front().message.endsWith("” to save tags in it. Choose it, or a folder that holds it, and click Grant Access."));
}
