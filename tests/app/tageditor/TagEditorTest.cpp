// The tag editor's model over a reader and a reading thread the tests hold: merging, the
// shown texts and mixed marks, the changes, saving with per-file outcomes, numbered loads,
// files that move, and pictures held once.
#include "app/tageditor/TagEditor.h"

#include "core/tags/TagFile.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <set>

using namespace moravel;

namespace {

using Outcome = TagFileSave::Outcome;

// Nothing has to exist at this path, because the fixture's reader looks the URL up in a map.
QUrl flacUrl(const QString &name)
{
    return QUrl::fromLocalFile("/music/" + name + ".flac");
}

// Without a second argument the file has no cover at all, which the merge treats as a value of its
// own.
EditableTags tags(std::map<TagField, QString> values, std::optional<QByteArray> artwork = {})
{
    return {std::move(values), std::move(artwork)};
}

// A picture of `size` bytes, a fresh buffer each time, as each file's reading gives one.
QByteArray picture(char fill, qsizetype size = 1000)
{
    return QByteArray(size, fill);
}

// The tests play both outside parties of the editor. Readings wait in `readings` until `read` runs
// one, and saves wait in `saves` until `answer` settles one, so a test can look at the state
// between any two steps.
struct TagEditorTest : ::testing::Test {
    // What each file reads as; a file not here cannot be read.
    std::map<QUrl, EditableTags> files;
    std::vector<std::function<void()>> readings;
    // Counts each call of the reader, also those that end in a throw.
    int reads = 0;
    TagEditor editor{[this](const QUrl &url) {
                         ++reads;
                         const auto found = files.find(url);
                         // The throw concerns this one file: the editor lists it as unreadable and
                         // still loads the others.
                         if (found == files.end())
                             throw TagFileError::unreadable(url);
                         EditableTags copy = found->second;
                         // Every reading hands over a buffer of its own, as the tag library does.
                         if (copy.artwork)
                             copy.artwork = QByteArray(copy.artwork->constData(), copy.artwork->size());
                         return copy;
                     },
                     [this](std::function<void()> work) { readings.push_back(std::move(work)); }};

    // Runs the reading queued `index`th (0 the oldest waiting) and delivers its result.
    void read(size_t index = 0)
    {
        // A failed check leaves this helper alone, and the calling test goes on.
        ASSERT_LT(index, readings.size());
        // The work is taken out of the queue before it runs, so it may queue more without
        // disturbing the vector. The readings behind it move down one place, which matters to
        // tests that call `read(0)` twice.
        auto work = std::move(readings[index]);
        readings.erase(readings.begin() + std::ptrdiff_t(index));
        work();
        // The result is handed over as a posted event, so running the work alone would not change
        // the editor.
        QCoreApplication::sendPostedEvents();
    }
    // Expects an empty queue. If an older reading were still waiting, `read` would run that one
    // and not the load just asked for.
    void loadNow(std::vector<QUrl> urls)
    {
        editor.load(std::move(urls));
        read();
    }

    // A saver that records its calls and answers when the test says.
    struct Call {
        TagChanges changes;
        std::vector<QUrl> urls;
        // The save counts as running until this is called, so holding on to it keeps the editor in
        // its saving state.
        TagEditor::SaveDone done;
    };
    std::deque<Call> saves;
    TagEditor::Saver saver()
    {
        // The changes and the URLs arrive as references and are copied into the record, so it does
        // not depend on them after the call returns.
        return [this](const TagChanges &changes, const std::vector<QUrl> &urls, TagEditor::SaveDone done) {
            saves.push_back({changes, urls, std::move(done)});
        };
    }
    // Answers the oldest save: each file written unless `failing` names it, and the files
    // written take the changes.
    void answer(const std::set<QUrl> &failing = {})
    {
        ASSERT_FALSE(saves.empty());
        // The record leaves the queue before its callback runs, so a save started from the
        // callback would queue up cleanly behind the others.
        Call call = std::move(saves.front());
        saves.pop_front();
        std::vector<TagFileSave> outcomes;
        for (const QUrl &url : call.urls) {
            // A failing file's entry in `files` is left alone, so a later reading finds its old
            // tags.
            if (failing.contains(url)) {
                outcomes.push_back({url, Outcome::failed, "read-only", TagWriteFailure::notSaved});
            } else {
                // Applied before `done` is called, because the reload that follows must already
                // find the new values.
                files[url] = files[url].applying(call.changes);
                outcomes.push_back({url, Outcome::written, {}, std::nullopt});
            }
        }
        call.done(std::move(outcomes));
    }
};

} // namespace

TEST_F(TagEditorTest, aNewEditorShowsEmptyFieldsAndNoCoverAndSavesNothing)
{
    for (TagField field : TagFields::allCases) {
        EXPECT_EQ(editor.text(field), "");
        EXPECT_FALSE(editor.isMixed(field));
    }
    EXPECT_EQ(editor.shownArtwork(), (TagEditor::ShownArtwork{std::nullopt, false}));
    EXPECT_TRUE(editor.changes().isEmpty());
    bool done = false;
    editor.save(saver(), [&] { done = true; });
    // With nothing to write the saver is not called, yet the completion still runs, and before
    // `save` returns. A caller can wait for it in either case.
    EXPECT_TRUE(done);
    EXPECT_TRUE(saves.empty());
    EXPECT_FALSE(editor.isSaving());
}

TEST_F(TagEditorTest, sameAndMixedValuesAsTheFilesHoldThem)
{
    struct Case {
        const char *what;
        // `std::nullopt` stands for a file without the tag.
        std::optional<QString> first, second;
        QString shown;
        bool mixed;
    };
    // Values are compared exactly, so "A" and "a" are mixed. A missing tag differs from "A", but
    // when both files lack it they agree on empty.
    const Case cases[] = {
        {"both A", "A", "A", "A", false},
        {"letter case differs", "A", "a", "", true},
        {"one lacks it", "A", std::nullopt, "", true},
        {"neither has it", std::nullopt, std::nullopt, "", false},
    };
    for (const Case &c : cases) {
        // Each row starts from no files, so the tags of the row before cannot leak in.
        files.clear();
        files[flacUrl("a")] = c.first ? tags({{TagField::title, *c.first}}) : tags({});
        files[flacUrl("b")] = c.second ? tags({{TagField::title, *c.second}}) : tags({});
        loadNow({flacUrl("a"), flacUrl("b")});
        EXPECT_EQ(editor.text(TagField::title), c.shown) << c.what;
        EXPECT_EQ(editor.isMixed(TagField::title), c.mixed) << c.what;
    }
}

TEST_F(TagEditorTest, coversMergeByTheirBytes)
{
    files[flacUrl("a")] = tags({}, picture('x'));
    files[flacUrl("b")] = tags({}, picture('x'));
    loadNow({flacUrl("a"), flacUrl("b")});
    // The two covers are separate buffers with equal bytes, so it is the content that makes them
    // one.
    EXPECT_EQ(editor.shownArtwork(), (TagEditor::ShownArtwork{picture('x'), false}));

    // One file with a cover and one without is a mixed cover, and no picture is shown for it.
    files[flacUrl("b")] = tags({});
    loadNow({flacUrl("a"), flacUrl("b")});
    EXPECT_EQ(editor.shownArtwork(), (TagEditor::ShownArtwork{std::nullopt, true}));

    // A pending change outranks what the files hold: a replacement shows its own picture, a
    // removal shows none, and neither is mixed although the files still differ.
    editor.setArtworkChange(ArtworkChange::replace(picture('n')));
    EXPECT_EQ(editor.shownArtwork(), (TagEditor::ShownArtwork{picture('n'), false}));
    editor.setArtworkChange(ArtworkChange::remove());
    EXPECT_EQ(editor.shownArtwork(), (TagEditor::ShownArtwork{std::nullopt, false}));
}

// Separates what a field shows, which is the typed text as it stands, from what counts as a
// change, which is that text trimmed and compared with the value the files share.
TEST_F(TagEditorTest, whatTypingComesTo)
{
    files[flacUrl("a")] = tags({{TagField::title, "A"}, {TagField::artist, "X"}});
    files[flacUrl("b")] = tags({{TagField::title, "A"}, {TagField::artist, "Y"}});
    loadNow({flacUrl("a"), flacUrl("b")});

    // The shared value again, with spaces round it: no change, though the field shows them.
    editor.setText(TagField::title, " A ");
    EXPECT_EQ(editor.text(TagField::title), " A ");
    EXPECT_TRUE(editor.changes().isEmpty());

    // A mixed field typed into and emptied again clears it in every file.
    editor.setText(TagField::artist, "Z");
    EXPECT_FALSE(editor.isMixed(TagField::artist));
    editor.setText(TagField::artist, "");
    EXPECT_FALSE(editor.isMixed(TagField::artist)) << "the mark comes back only on a revert";
    // The title's edit " A " is still held but is missing here, because trimmed it equals the
    // shared "A". The artist's "" stays, since the files hold X and Y.
    EXPECT_EQ(editor.changes().fields, (std::map<TagField, QString>{{TagField::artist, ""}}));

    editor.revert();
    EXPECT_TRUE(editor.isMixed(TagField::artist));
    EXPECT_EQ(editor.text(TagField::title), "A");

    // Removing a cover the files do not have is still a change.
    editor.setArtworkChange(ArtworkChange::remove());
    // Neither file was given a cover, so unlike a typed title the removal is not compared with the
    // files.
    EXPECT_FALSE(editor.changes().isEmpty());
}

// Follows a whole save: the saver gets the trimmed changes and the readable files, its answer ends
// the saving state, and the reload it sets off then clears the edits and runs the completion.
TEST_F(TagEditorTest, aSaveWritesTheReadableFilesOnceAndReloadsThem)
{
    files[flacUrl("a")] = tags({{TagField::title, "Old"}});
    files[flacUrl("b")] = tags({{TagField::title, "Old"}});
    // "gone" has no entry in `files`, so the reader throws for it and the save below must leave it
    // out.
    loadNow({flacUrl("a"), flacUrl("gone"), flacUrl("b")});
    ASSERT_EQ(editor.unreadable(), std::vector<QUrl>{flacUrl("gone")});

    editor.setText(TagField::title, "New ");
    bool done = false;
    editor.save(saver(), [&] { done = true; });
    editor.save(saver());
    ASSERT_EQ(saves.size(), 1u) << "a second save while one runs does nothing";
    EXPECT_TRUE(editor.isSaving());
    EXPECT_EQ(saves.front().urls, (std::vector<QUrl>{flacUrl("a"), flacUrl("b")})) << "never the unreadable one";
    EXPECT_EQ(saves.front().changes.fields, (std::map<TagField, QString>{{TagField::title, "New"}}));

    // Two steps end at different times. The answer ends the saving state at once, while the
    // completion waits for the queued reload.
    answer();
    EXPECT_FALSE(editor.isSaving());
    EXPECT_FALSE(done) << "the reload is still reading";
    read();
    EXPECT_TRUE(done);
    EXPECT_TRUE(editor.edits().empty());
    EXPECT_EQ(editor.text(TagField::title), "New");
    EXPECT_FALSE(editor.hasChanges());
}

// The edits are cleared by a reload, and a reload is queued when at least one file took the
// changes. Here none does, so the typed title must survive both ways of getting there.
TEST_F(TagEditorTest, aSaveThatWroteNothingKeepsTheEdits)
{
    // Every file unreadable: the save passes no file, and whatever answers, nothing reloads.
    loadNow({flacUrl("gone")});
    editor.setText(TagField::title, "T");
    editor.save(saver());
    // The saver is still called with an empty list, because there are changes, even if no file can
    // take them.
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(saves.front().urls.empty());
    answer();
    EXPECT_TRUE(readings.empty());
    EXPECT_EQ(editor.edits().at(TagField::title), "T");

    // Every file failed: the same.
    files[flacUrl("a")] = tags({});
    // This load drops the title typed above, so it has to be typed again for the second half.
    loadNow({flacUrl("a")});
    editor.setText(TagField::title, "T");
    editor.save(saver());
    answer({flacUrl("a")});
    EXPECT_TRUE(readings.empty());
    EXPECT_TRUE(editor.hasChanges());
}

// Three files get a new title and cover, and c refuses them. The reload brings in what a and b now
// hold, but the edits stay so that a second save can reach c.
TEST_F(TagEditorTest, filesThatFailedKeepTheirEditsPendingWhileTheWrittenOnesReload)
{
    files[flacUrl("a")] = tags({{TagField::title, "Old"}, {TagField::genre, "House"}});
    files[flacUrl("b")] = tags({{TagField::title, "Old"}, {TagField::genre, "House"}});
    files[flacUrl("c")] = tags({{TagField::title, "Old"}, {TagField::genre, "House"}});
    loadNow({flacUrl("a"), flacUrl("b"), flacUrl("c")});
    editor.setText(TagField::title, "New");
    editor.setArtworkChange(ArtworkChange::replace(picture('n')));
    editor.save(saver());
    // a and b are written, so a reload is queued even though c failed.
    answer({flacUrl("c")});
    read();

    // a and b hold the new values; c does not, and the edits meant for it are still there.
    EXPECT_EQ(editor.originals().value(flacUrl("a")).value(TagField::title), "New");
    EXPECT_EQ(editor.originals().value(flacUrl("c")).value(TagField::title), "Old");
    // The files now hold New, New and Old, which would be mixed. The pending edit still covers
    // that.
    EXPECT_EQ(editor.text(TagField::title), "New");
    ASSERT_TRUE(editor.artworkChange());
    EXPECT_EQ(editor.artworkChange()->image, picture('n'));
    // The genre is not among the pending fields, since nobody edited it.
    const TagChanges pending = editor.changes();
    EXPECT_EQ(pending.fields, (std::map<TagField, QString>{{TagField::title, "New"}}));

    // Saved again, c takes them, and nothing is left pending.
    editor.save(saver());
    ASSERT_EQ(saves.size(), 1u);
    answer();
    read();
    EXPECT_EQ(editor.originals().value(flacUrl("c")).value(TagField::title), "New");
    EXPECT_EQ(editor.originals().value(flacUrl("c")).artwork, picture('n'));
    EXPECT_FALSE(editor.hasChanges());
}

// Reverting drops the edit meant for b but does not undo what was written to a.
TEST_F(TagEditorTest, pendingEditsAfterAPartialFailureCanBeReverted)
{
    files[flacUrl("a")] = tags({{TagField::title, "Old"}});
    files[flacUrl("b")] = tags({{TagField::title, "Old"}});
    loadNow({flacUrl("a"), flacUrl("b")});
    editor.setText(TagField::title, "New");
    editor.save(saver());
    answer({flacUrl("b")});
    read();
    ASSERT_TRUE(editor.hasChanges());
    editor.revert();
    EXPECT_FALSE(editor.hasChanges());
    EXPECT_TRUE(editor.isMixed(TagField::title)) << "a holds the new title, b the old one";
}

// An outcome of `alreadyHeld` must act like `written`: it sets off the reload and lets the edits
// go.
TEST_F(TagEditorTest, aFileThatAlreadyHeldTheValuesCountsAsTaken)
{
    files[flacUrl("a")] = tags({{TagField::title, "Old"}});
    loadNow({flacUrl("a")});
    editor.setText(TagField::title, "New");
    editor.save(saver());
    // Answered by hand, because `answer` reports either written or failed.
    Call call = std::move(saves.front());
    saves.clear();
    // The file has to hold the new title before the callback, or the reload would bring back
    // "Old".
    files[flacUrl("a")] = tags({{TagField::title, "New"}});
    call.done({{flacUrl("a"), Outcome::alreadyHeld, {}, std::nullopt}});
    ASSERT_EQ(readings.size(), 1u);
    read();
    EXPECT_FALSE(editor.hasChanges());
}

// Two loads overlap and the newer finishes first. The late result of the older must not replace
// the files shown, or a save would write to the wrong ones.
TEST_F(TagEditorTest, onlyTheNewestLoadApplies)
{
    files[flacUrl("a")] = tags({{TagField::title, "A"}});
    files[flacUrl("b")] = tags({{TagField::title, "B"}});
    QSignalSpy loading(&editor, &TagEditor::isLoadingChanged);
    editor.load({flacUrl("a")});
    editor.load({flacUrl("b")});
    EXPECT_TRUE(editor.isLoading());

    read(1); // the newer ends first
    EXPECT_FALSE(editor.isLoading());
    EXPECT_EQ(editor.urls(), std::vector<QUrl>{flacUrl("b")});
    // The newer reading has left the queue, so the older is still at 0.
    read(0); // the older ends last and changes nothing
    EXPECT_EQ(editor.urls(), std::vector<QUrl>{flacUrl("b")});
    EXPECT_FALSE(editor.isLoading());
    // One signal when the first load starts and one when the newest ends. The second load started
    // while the state was already loading, so it added none.
    EXPECT_EQ(loading.count(), 2);

    // So a save writes the files shown, not those of the load that ended last.
    editor.setText(TagField::title, "T");
    editor.save(saver());
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves.front().urls, std::vector<QUrl>{flacUrl("b")});
}

// The same overlap in the other order: the older reading ends first, and its result is dropped
// without ending the loading state.
TEST_F(TagEditorTest, anOlderLoadEndingFirstDoesNotEndTheLoadingState)
{
    files[flacUrl("a")] = tags({{TagField::title, "A"}});
    files[flacUrl("b")] = tags({{TagField::title, "B"}});
    editor.load({flacUrl("a")});
    editor.load({flacUrl("b")});
    read(0);
    EXPECT_TRUE(editor.isLoading());
    // The URLs change when a load ends, not when it is asked for, so the editor is still empty
    // here.
    EXPECT_TRUE(editor.urls().empty());
    // The newer reading has moved up to 0 now that the older is gone.
    read(0);
    EXPECT_FALSE(editor.isLoading());
    EXPECT_EQ(editor.text(TagField::title), "B");
}

TEST_F(TagEditorTest, aCancelledLoadChangesNothingAndStopsShowingThatItLoads)
{
    files[flacUrl("a")] = tags({{TagField::title, "A"}});
    files[flacUrl("b")] = tags({{TagField::title, "B"}});
    loadNow({flacUrl("a")});
    bool settled = false;
    // Each load returns its number, which is how `cancelLoad` knows which load is meant.
    const int number = editor.load({flacUrl("b")}, [&] { settled = true; });
    editor.cancelLoad(number);
    EXPECT_FALSE(editor.isLoading());
    // Cancelling runs the load's completion too, so whoever waits for it is not left hanging.
    EXPECT_TRUE(settled);
    // The cancelled reading is still in the queue. Running it shows that its result is ignored and
    // that a's files stay.
    read();
    EXPECT_EQ(editor.urls(), std::vector<QUrl>{flacUrl("a")});
    EXPECT_FALSE(editor.isLoading());

    // A cancelled older load leaves the newer one showing that it loads.
    const int older = editor.load({flacUrl("a")});
    editor.load({flacUrl("b")});
    // This number is no longer the newest, so cancelling it must not touch the loading state of
    // the load after it.
    editor.cancelLoad(older);
    EXPECT_TRUE(editor.isLoading());
}

TEST_F(TagEditorTest, aNewLoadAsksTheOlderReadingToStop)
{
    for (int i = 0; i < 5; ++i)
        files[flacUrl(QString::number(i))] = tags({});
    editor.load({flacUrl("0"), flacUrl("1"), flacUrl("2"), flacUrl("3"), flacUrl("4")});
    editor.load({flacUrl("0")});
    read(0);
    // Had the older reading gone through its list, this would be 5 and the count below 6.
    EXPECT_EQ(reads, 0) << "the overtaken reading stopped before its first file";
    read(0);
    EXPECT_EQ(reads, 1);
}

// Text typed during a load was meant for the files shown before, so the end of the load discards
// it.
TEST_F(TagEditorTest, editsMadeWhileLoadingGoWhenTheLoadEnds)
{
    files[flacUrl("a")] = tags({{TagField::title, "A"}});
    editor.load({flacUrl("a")});
    editor.setText(TagField::title, "typed");
    read();
    EXPECT_TRUE(editor.edits().empty());
    EXPECT_EQ(editor.text(TagField::title), "A");
}

TEST_F(TagEditorTest, aReloadThatFindsTheSameValuesAnnouncesOnlyTheLoading)
{
    files[flacUrl("a")] = tags({{TagField::title, "A"}}, picture('x'));
    files[flacUrl("b")] = tags({{TagField::title, "A"}}, picture('x'));
    loadNow({flacUrl("a"), flacUrl("b")});
    // The spies are made after the first load, so they count what the second one announces.
    QSignalSpy urls(&editor, &TagEditor::urlsChanged), originals(&editor, &TagEditor::originalsChanged),
        sheet(&editor, &TagEditor::sheetChanged), unreadable(&editor, &TagEditor::unreadableChanged),
        edits(&editor, &TagEditor::editsChanged), artwork(&editor, &TagEditor::artworkChangeChanged),
        loading(&editor, &TagEditor::isLoadingChanged);
    loadNow({flacUrl("a"), flacUrl("b")});
    // Once on and once off.
    EXPECT_EQ(loading.count(), 2);
    // Counts cannot be negative, so a sum of 0 means that each of the six signals stayed silent.
    EXPECT_EQ(urls.count() + originals.count() + sheet.count() + unreadable.count() + edits.count() + artwork.count(), 0);

    // Typing always announces the edits, the same text again too.
    editor.setText(TagField::title, "B");
    editor.setText(TagField::title, "B");
    EXPECT_EQ(edits.count(), 2);
}

// Readings hand over a separate buffer for every file, so 300 covers of 50,000 bytes would take
// 15,000,000. Kept once per distinct picture, the two of them take 100,000.
TEST_F(TagEditorTest, eachDistinctPictureIsHeldOnce)
{
    std::vector<QUrl> urls;
    for (int i = 0; i < 300; ++i) {
        urls.push_back(flacUrl(QString::number(i)));
        files[urls.back()] = tags({}, picture(i < 200 ? 'x' : 'y', 50'000));
    }
    loadNow(urls);
    EXPECT_EQ(editor.heldPictureCount(), 2);
    EXPECT_EQ(editor.heldPictureBytes(), 100'000);
    EXPECT_TRUE(editor.sheet().artwork.isMixed);

    // Read again, the covers are the very buffers held before, and nothing announces a change.
    const char *held = editor.originals().value(urls[0]).artwork->constData();
    QSignalSpy originals(&editor, &TagEditor::originalsChanged);
    loadNow(urls);
    EXPECT_EQ(editor.originals().value(urls[0]).artwork->constData(), held);
    EXPECT_EQ(originals.count(), 0);
    EXPECT_EQ(editor.heldPictureCount(), 2);

    // A picture no file holds any more is let go.
    for (int i = 200; i < 300; ++i)
        files[urls[size_t(i)]] = tags({}, picture('x', 50'000));
    // The last hundred files now carry 'x' as well, so no file refers to the 'y' picture any
    // longer.
    loadNow(urls);
    EXPECT_EQ(editor.heldPictureCount(), 1);
    EXPECT_EQ(editor.heldPictureBytes(), 50'000);
}

TEST_F(TagEditorTest, picturesOfTheSameSizeAndDifferentBytesStayApart)
{
    QByteArray first = picture('x'), second = picture('x');
    // The last of the 1000 bytes is the one that differs, so comparing the size or just the
    // beginning would wrongly join the two.
    second[999] = 'z';
    files[flacUrl("a")] = tags({}, first);
    files[flacUrl("b")] = tags({}, second);
    loadNow({flacUrl("a"), flacUrl("b")});
    EXPECT_EQ(editor.heldPictureCount(), 2);
    EXPECT_TRUE(editor.sheet().artwork.isMixed);
    EXPECT_EQ(editor.originals().value(flacUrl("b")).artwork, second);
}

TEST_F(TagEditorTest, renamedFilesAreFollowed)
{
    files[flacUrl("a")] = tags({{TagField::title, "A"}});
    files[flacUrl("b")] = tags({{TagField::title, "A"}});
    loadNow({flacUrl("a"), flacUrl("gone"), flacUrl("b")});
    editor.setText(TagField::title, "New");

    QSignalSpy urls(&editor, &TagEditor::urlsChanged);
    // One call carries both moves, and the URLs are announced once for the pair. The unreadable
    // file is followed as well, and b, which is not named, keeps its place.
    editor.followURLs({{flacUrl("a"), flacUrl("a2")}, {flacUrl("gone"), flacUrl("gone2")}});
    EXPECT_EQ(urls.count(), 1);
    EXPECT_EQ(editor.urls(), (std::vector<QUrl>{flacUrl("a2"), flacUrl("gone2"), flacUrl("b")}));
    EXPECT_EQ(editor.unreadable(), std::vector<QUrl>{flacUrl("gone2")});
    EXPECT_EQ(editor.originals().value(flacUrl("a2")).value(TagField::title), "A");
    EXPECT_FALSE(editor.originals().contains(flacUrl("a")));
    EXPECT_EQ(editor.edits().at(TagField::title), "New") << "the edits stay";

    // This save is left unanswered, so no reload looks for "a2", which `files` does not have.
    editor.save(saver());
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves.front().urls, (std::vector<QUrl>{flacUrl("a2"), flacUrl("b")}));
}

TEST_F(TagEditorTest, aFileRenamedWhileItIsReadArrivesUnderItsNewURL)
{
    files[flacUrl("a")] = tags({{TagField::title, "A"}});
    editor.load({flacUrl("a")});
    // The reading was queued under the old name and `files` still knows just that one. The rename
    // therefore has to be applied to the result when it arrives.
    editor.followURLs({{flacUrl("a"), flacUrl("a2")}});
    read();
    EXPECT_EQ(editor.urls(), std::vector<QUrl>{flacUrl("a2")});
    EXPECT_TRUE(editor.originals().contains(flacUrl("a2")));
}

TEST_F(TagEditorTest, aLoadOfNoFilesGivesTheStateOfANewEditor)
{
    files[flacUrl("a")] = tags({{TagField::title, "A"}}, picture('x'));
    loadNow({flacUrl("a")});
    editor.setText(TagField::genre, "G");
    // An empty list goes through the queue like any other load, since `read` asserts that
    // something is waiting.
    loadNow({});
    EXPECT_TRUE(editor.urls().empty());
    EXPECT_TRUE(editor.originals().empty());
    // Compared with a fresh editor, so no field, mixed mark or cover may be left over from a.
    EXPECT_TRUE(sameSheet(editor.sheet(), TagEditor().sheet()));
    EXPECT_EQ(editor.text(TagField::title), "");
    EXPECT_FALSE(editor.hasChanges());
    EXPECT_EQ(editor.heldPictureCount(), 0);
}

TEST_F(TagEditorTest, aCoverTakenInTheBackgroundBecomesThePendingReplacement)
{
    std::optional<bool> took;
    // Getting the picture goes through the same queue as the loads, so the pending change is not
    // set until `read` runs it.
    editor.takeArtwork([] { return std::optional<QByteArray>("\xFF\xD8\xFF jpeg"); }, [&](bool ok) { took = ok; });
    EXPECT_FALSE(editor.artworkChange());
    read();
    // An unset optional does not equal `true`, so this also fails if the callback never ran.
    ASSERT_EQ(took, true);
    EXPECT_EQ(editor.artworkChange(), ArtworkChange::replace("\xFF\xD8\xFF jpeg"));

    // No picture came back. The callback reports false and the replacement taken before stays
    // pending.
    editor.takeArtwork([] { return std::optional<QByteArray>(); }, [&](bool ok) { took = ok; });
    read();
    EXPECT_EQ(took, false);
    EXPECT_EQ(editor.artworkChange(), ArtworkChange::replace("\xFF\xD8\xFF jpeg")) << "unchanged";
}

// Given an empty function in place of the fixture's queue, the editor reads on its own thread, and
// here it is destroyed with a reading possibly still running.
TEST(TagEditorThread, readsOnItsOwnThreadAndGoesAwayWhileReading)
{
    // Raised on the reading thread and checked on this one, hence atomic. It is declared outside
    // the block so that it outlives the editor whose reader refers to it.
    std::atomic<int> reads = 0;
    std::vector<QUrl> urls;
    for (int i = 0; i < 50; ++i)
        urls.push_back(flacUrl(QString::number(i)));
    {
        TagEditor editor([&](const QUrl &) {
            ++reads;
            return EditableTags{{{TagField::title, "T"}}, {}};
        }, {});
        editor.load(urls);
        // Waits with the event loop running, up to a minute, because the result is delivered
        // through it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isLoading(); }, 60'000));
        EXPECT_EQ(editor.text(TagField::title), "T");
        // Not waited for, so the block ends and destroys the editor while this load is under way.
        editor.load(urls);
    }
    // The editor went with a load under way; nothing reached it afterwards.
    QCoreApplication::sendPostedEvents();
    // The first load read all 50 files. How far the second got depends on timing, so the count has
    // no exact value.
    EXPECT_GE(reads.load(), 50);
}
