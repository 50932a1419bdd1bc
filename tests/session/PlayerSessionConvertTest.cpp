// Convert runs on real files: WAVs to FLACs beside them, two at a time, with the progress toast
// counting whole files and the result toasts; the outputs in the playlist after their sources,
// or in their place when the originals go; undo and redo of the run's one step; failures.
#include "core/convert/ConvertSettings.h"
#include "platform/AudioFileReader.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// Runs conversions through a live session on files in the rig's Inbox folder and checks what is
// left on disk, in the playlist, in the toasts and in the history. A test calls start first, since
// s() dereferences a pointer that is null until then. The helpers convert, undo and redo then
// block until the file work is over, so the checks that follow see a settled state. The handler
// connected in start collects toast titles while a run is under way, whereas shown reads just the
// toasts still up at the moment it is called.
struct PlayerSessionConvert : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = nullptr;
    // Every title a toast had, in order, each change once.
    QStringList titles;

    PlayerSession &s() { return *session; }

    void start(const QStringList &names)
    {
        // Put in place before the session starts: a plan handed to this handler is dropped, so it
        // leads to no work beside the conversions.
        rig.deliverPlan = [](const AnalysisPlan &) {};
        session = &rig.start();
        QStringList paths;
        for (const QString &name : names)
            paths << rig.dir.path("Inbox/" + name + ".wav");
        loadTracks(s(), audioTracks(paths));
        QObject::connect(&s().toasts(), &ToastCenter::toastsChanged, &s().toasts(), [this] {
            for (const Toast &t : s().toasts().toasts()) {
                // The progress is added with one decimal, so one file of five gives "Converting 1
                // of 5 to FLAC @0.2". The signal can come again with a toast unchanged; the
                // contains check keeps such repeats out of the list.
                const QString line = t.title + (t.progress ? QStringLiteral(" @%1").arg(*t.progress, 0, 'f', 1) : QString());
                if (!titles.contains(line))
                    titles << line;
            }
        });
    }
    QUrl url(const QString &name, const QString &extension = "wav") const
    {
        return rig.dir.url("Inbox/" + name + "." + extension);
    }
    std::vector<QUrl> urls(const QStringList &names) const
    {
        std::vector<QUrl> out;
        for (const QString &name : names)
            out.push_back(url(name));
        return out;
    }
    // A failed ASSERT leaves just this helper, not the test that called it: the test is marked as
    // failed but goes on with its own checks.
    void convert(const QStringList &names, ConvertSettings settings)
    {
        s().convert(urls(names), settings);
        ASSERT_TRUE(waitForFileWork(s()));
    }
    void undo()
    {
        s().perform(Command::undo());
        ASSERT_TRUE(waitForFileWork(s()));
    }
    void redo()
    {
        s().perform(Command::redo());
        ASSERT_TRUE(waitForFileWork(s()));
    }
    // Sorted by name, so the comparisons do not depend on the order in which the disk lists its
    // files.
    QStringList inbox() const { return QDir(rig.dir.path("Inbox")).entryList(QDir::Files, QDir::Name); }
    QStringList trash() const
    {
        return QDir(rig.files.testTrash->toLocalFile()).entryList(QDir::Files, QDir::Name);
    }
    // Flattens each toast into one string, with a dash where there is no detail: "Converted 5 to
    // FLAC / - / undo".
    QStringList shown()
    {
        QStringList out;
        for (const Toast &t : s().toasts().toasts())
            out << t.title + " / " + t.detail.value_or("-") + (t.canUndo ? " / undo" : "") + (t.isWarning ? " / warning" : "");
        return out;
    }
};

// A file that cannot be opened gives a null reader, which ends the test before its length is used.
// The length divided by the sample rate is the duration in seconds, which must lie within 0.01 of
// 0.2: at 44100 Hz, 8820 frames fit exactly.
bool isFlacOfTheTone(const QString &path)
{
    const auto reader = AudioFileReader::open(path);
    return reader && QFileInfo(path).suffix() == "flac" && std::abs(double(reader->length()) / reader->sampleRate() - 0.2) < 0.01;
}

} // namespace

TEST_F(PlayerSessionConvert, fiveWavsBecomeFiveFlacsBesideThemAndTheUndoTrashesThem)
{
    start({"a", "b", "c", "d", "e"});
    convert({"a", "b", "c", "d", "e"}, ConvertSettings::standard());

    EXPECT_EQ(inbox(), QStringList({"a.flac", "a.wav", "b.flac", "b.wav", "c.flac", "c.wav", "d.flac", "d.wav", "e.flac",
                                    "e.wav"}));
    for (const char *name : {"a", "b", "c", "d", "e"})
        EXPECT_TRUE(isFlacOfTheTone(url(name, "flac").toLocalFile())) << name;
    // The titles count files without naming them, so this list is the same whichever file is done
    // first. The result title has no progress and therefore no @ part.
    EXPECT_EQ(titles, QStringList({"Converting 0 of 5 to FLAC @0.0", "Converting 1 of 5 to FLAC @0.2",
                                   "Converting 2 of 5 to FLAC @0.4", "Converting 3 of 5 to FLAC @0.6",
                                   "Converting 4 of 5 to FLAC @0.8", "Converting 5 of 5 to FLAC @1.0", "Converted 5 to FLAC"}));
    EXPECT_EQ(shown(), QStringList({"Converted 5 to FLAC / - / undo"}));
    // Each output right after its source.
    EXPECT_EQ(playlistNames(s()), "a a b b c c d d e e");
    for (const char *name : {"a", "b", "c", "d", "e"})
        EXPECT_TRUE(s().track(url(name, "flac"))) << name;
    // The whole run is one step with one entry for each output, which is why the single undo below
    // takes back all five.
    ASSERT_EQ(s().history().undoStack().size(), 1u);
    ASSERT_TRUE(s().history().undoStack().back().as<UndoStep::Files>());
    EXPECT_EQ(s().history().undoStack().back().as<UndoStep::Files>()->entries.size(), 5u);
    // The settings are the next convert-last's.
    EXPECT_EQ(ConvertSettings::load(*rig.defaults), ConvertSettings::standard());

    undo();
    // Undo leaves the sources alone. The outputs are moved to the trash, not erased, and drop out
    // of the playlist.
    EXPECT_EQ(inbox(), QStringList({"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}));
    EXPECT_EQ(trash(), QStringList({"a.flac", "b.flac", "c.flac", "d.flac", "e.flac"}));
    EXPECT_EQ(playlistNames(s()), "a b c d e");

    redo();
    EXPECT_EQ(inbox().size(), 10);
    EXPECT_EQ(playlistNames(s()), "a a b b c c d d e e");
}

TEST_F(PlayerSessionConvert, replacingTheSourcePutsTheOutputInItsPlace)
{
    start({"a", "b", "c"});
    // b is both playing and selected before the run, so that the checks below can show both
    // following the track to its new URL.
    s().setPlayingID(url("b"));
    s().setSelectedIDs({url("b")});
    s().setSelectedID(url("b"));
    std::vector<Track> tracks = s().tracks();
    tracks[1].rating = 4;
    loadTracks(s(), tracks);
    ConvertSettings settings;
    settings.deleteOriginal = true;
    convert({"b"}, settings);

    EXPECT_EQ(inbox(), QStringList({"a.wav", "b.flac", "c.wav"}));
    EXPECT_EQ(trash(), QStringList({"b.wav"}));
    // With a single file the toast carries no count and names the output as its detail.
    EXPECT_EQ(shown(), QStringList({"Converted to FLAC / b.flac / undo"}));
    EXPECT_EQ(titles.front(), "Converting to FLAC @0.0");
    // Still three tracks: the output takes over the source's entry at index 1 and no fourth one is
    // added.
    ASSERT_EQ(s().tracks().size(), 3u);
    EXPECT_EQ(s().tracks()[1].url, url("b", "flac"));
    EXPECT_EQ(s().tracks()[1].rating, 4) << "the track keeps what is known of it";
    EXPECT_EQ(s().playingID(), url("b", "flac"));
    EXPECT_EQ(s().selectedIDs(), QSet<QUrl>({url("b", "flac")}));

    undo();
    EXPECT_EQ(inbox(), QStringList({"a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(s().tracks()[1].url, url("b"));
}

TEST_F(PlayerSessionConvert, filesThatCannotBeConvertedAreCountedAndLeftOutOfTheStep)
{
    start({"a", "b", "c"});
    // b is no audio any more, c is gone.
    rig.dir.write("Inbox/b.wav", QByteArray(2048, 'x'));
    // Removed only after start has loaded the playlist, so c is still a track of the session when
    // its file is missing.
    QFile::remove(url("c").toLocalFile());
    convert({"a", "b", "c"}, ConvertSettings::standard());
    // One success out of three gives the wording for a single file. The two failures share a
    // second toast, which offers no undo.
    EXPECT_EQ(shown(), QStringList({"Converted to FLAC / a.flac / undo", "Couldn’t convert 2 tracks / - / warning"}));
    ASSERT_EQ(s().history().undoStack().size(), 1u);
    EXPECT_EQ(s().history().undoStack().back().as<UndoStep::Files>()->entries.size(), 1u);
    // The unreadable b.wav stays where it was, and no partial b.flac is left beside it.
    EXPECT_EQ(inbox(), QStringList({"a.flac", "a.wav", "b.wav"}));

    // All failed: the progress toast goes, only the warning stays, nothing is recorded.
    titles.clear();
    convert({"b"}, ConvertSettings::standard());
    // The two toasts of the first run are still up, so the new warning is the third.
    EXPECT_EQ(shown(), QStringList({"Converted to FLAC / a.flac / undo", "Couldn’t convert 2 tracks / - / warning",
                                    "Couldn’t convert / - / warning"}));
    EXPECT_TRUE(titles.contains("Converting to FLAC @1.0")) << "one track that failed counts as done";
    EXPECT_EQ(s().history().undoStack().size(), 1u);

    // Nothing of the playlist: nothing is shown and the settings are not saved.
    const size_t count = s().toasts().toasts().size();
    ConvertSettings mp3;
    mp3.format = ConvertFormat::mp3;
    s().convert({rig.dir.url("elsewhere.wav")}, mp3);
    EXPECT_EQ(s().toasts().toasts().size(), count);
    EXPECT_EQ(ConvertSettings::load(*rig.defaults), ConvertSettings::standard());
}
