// The properties window over a real session and real FLAC files: it follows the selection until
// something is typed, saves through the session as one undoable step, keeps what was typed
// while it is closed, and shows the cursor track when nothing is selected.
#include "app/bindings/PropertiesWiring.h"
#include "app/properties/PropertiesView.h"

#include "app/tageditor/TagEditor.h"
#include "core/commands/Command.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TagFixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace moravel;
using namespace moravel::test;

namespace {

// The window runs against a started session and FLAC files on disk, so the checks cover the whole
// way from typed text to the tag in the file and back. start() writes one file per title, loads
// them as tracks and builds the view, and has to come first because s() and editor() use what it
// makes. Tests then select, type and save, and settle() waits for the reading and writing that
// follows. titleIn() reads the title from the file itself.
struct PropertiesWindow : ::testing::Test {
    SessionRig rig;
    // Owned by the rig and null until start().
    PlayerSession *session = nullptr;
    std::unique_ptr<UserDefaults> defaults;
    std::vector<QUrl> urls;
    std::vector<QString> paths;
    // Declared last, so it is destroyed before the defaults and the session it was built on.
    std::unique_ptr<PropertiesView> view;

    PlayerSession &s() { return *session; }
    TagEditor &editor() { return view->editor(); }

    void start(const std::vector<QString> &titles)
    {
        // Set before the session starts, so that its analysis plans are dropped.
        rig.deliverPlan = [](const AnalysisPlan &) {};
        session = &rig.start();
        defaults = std::make_unique<UserDefaults>(rig.dir.path("view-settings.json"));
        std::vector<Track> tracks;
        for (const QString &title : titles) {
            const QString path = taggableFile(rig.dir, AudioFormat::flac, title);
            setPropertyValues(path, "TITLE", {title});
            paths.push_back(path);
            // The size is taken before the track is added, so the tracks are numbered 0, 1 and so
            // on.
            tracks.push_back(fileTrack(path, int(tracks.size())));
            urls.push_back(tracks.back().url);
        }
        loadTracks(s(), std::move(tracks));
        view.reset(PropertiesWiring::makeView(s(), *defaults));
        view->resize(620, 640);
        view->show();
    }
    void select(const std::vector<QUrl> &chosen)
    {
        s().setSelectedIDs(QSet<QUrl>(chosen.begin(), chosen.end()));
        settle();
    }
    // The editor has to finish first, then the session's file work. That work can make the editor
    // read its files again, as after an undo, so the editor is waited for once more.
    void settle()
    {
        ASSERT_TRUE(waitFor([&] { return !editor().isLoading() && !editor().isSaving(); }));
        ASSERT_TRUE(waitForFileWork(s()));
        ASSERT_TRUE(waitFor([&] { return !editor().isLoading(); }));
    }
    void save()
    {
        view->save();
        settle();
    }
    QStringList titleIn(size_t i) { return propertyValues(paths[i], "TITLE"); }
};

} // namespace

TEST_F(PropertiesWindow, editsStayWithTheirFilesWhenTheSelectionMovesUntilSaved)
{
    start({"One", "Two"});
    select({urls[0]});
    EXPECT_EQ(view->headerTitle(), "One");
    editor().setText(TagField::title, "Uno");

    select({urls[1]});
    EXPECT_EQ(view->headerTitle(), "One") << "the typed edit keeps the window on its file";
    EXPECT_EQ(editor().text(TagField::title), "Uno");

    // The save goes to the file that was typed for, although the other one is selected by now.
    save();
    EXPECT_EQ(titleIn(0), QStringList{"Uno"});
    EXPECT_EQ(titleIn(1), QStringList{"Two"});
    ASSERT_TRUE(waitFor([&] { return view->headerTitle() == "Two"; })) << "then it follows the selection again";
}

TEST_F(PropertiesWindow, aTitleTypedForTwoFilesIsWrittenIntoBothAndUndoneTogether)
{
    start({"Left", "Right"});
    select({urls[0], urls[1]});
    EXPECT_EQ(view->headerTitle(), "2 tracks");
    EXPECT_EQ(view->barStatus(), "Editing 2 tracks");
    editor().setText(TagField::title, "Both");
    save();
    EXPECT_EQ(titleIn(0), QStringList{"Both"});
    EXPECT_EQ(titleIn(1), QStringList{"Both"});
    EXPECT_EQ(view->barStatus(), "Editing 2 tracks");

    // One undo restores both files, each to its own earlier title.
    s().perform(Command::undo());
    settle();
    EXPECT_EQ(titleIn(0), QStringList{"Left"});
    EXPECT_EQ(titleIn(1), QStringList{"Right"});
    ASSERT_TRUE(waitFor([&] { return editor().isMixed(TagField::title); })) << "read again after the undo";
}

TEST_F(PropertiesWindow, closingKeepsWhatWasTypedAndTheCursorTrackShowsWithoutASelection)
{
    start({"Solo", "Other"});
    // The cursor is set first and the selection emptied after it, so only the cursor is left to
    // name a track.
    s().setSelectedID(urls[0]);
    s().setSelectedIDs({});
    settle();
    ASSERT_TRUE(waitFor([&] { return view->headerTitle() == "Solo"; }));

    editor().setText(TagField::genre, "Ambient");
    view->hide();
    // The selection moves while the window is hidden with an unsaved genre, and that edit must
    // still hold it on the first file.
    select({urls[1]});
    view->show();
    settle();
    EXPECT_EQ(view->headerTitle(), "Solo");
    EXPECT_EQ(editor().text(TagField::genre), "Ambient");
    EXPECT_EQ(view->barStatus(), "Unsaved changes · Ctrl+S saves");
}
