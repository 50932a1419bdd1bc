// The tag editor over a real session and real FLAC files: what it shows of them, saves read
// back through the tag library, their undo, files that cannot be written, covers, and files
// the session renames.
#include "app/bindings/TagEditorWiring.h"
#include "app/tageditor/CoverBytes.h"
#include "app/tageditor/TagEditor.h"

#include "core/commands/Command.h"
#include "core/tags/RenamePattern.h"
#include "session/PlayerSession.h"
#include "tests/app/PictureBytes.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/Unprivileged.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>

using namespace moravel;
using namespace moravel::test;

namespace {

// The size of 64 by 48 is checked again after a conversion, so a change here must be made there
// too.
QByteArray coverBytes(const char *format)
{
    return test::encodedPicture(64, 48, format, QColor(30, 120, 200));
}

// Joins a real session, the editor and the wiring between them. Members are destroyed in reverse
// order, so the wiring goes before the editor and the session it refers to. Entry i of `paths` and
// of `urls` names the same file, the i-th one passed to start().
struct TagEditorSession : ::testing::Test {
    // Made before the session, so that its threads keep file permissions as a user would.
    FilePermissionsHold permissions;
    SessionRig rig;
    // Owned by the rig, and null until start() has run.
    PlayerSession *session = nullptr;
    std::vector<QUrl> urls;
    std::vector<QString> paths;
    std::unique_ptr<TagEditor> editor;
    std::unique_ptr<TagEditorWiring> wiring;

    PlayerSession &s() { return *session; }

    // FLAC files "<name>.flac" with these titles and the album "Night Works", loaded as tracks
    // and all selected; the editor follows the selection.
    void start(const std::vector<std::pair<QString, QString>> &titled)
    {
        // Drops the analysis plans, so no analysis runs beside the tag work; set before the
        // session starts.
        rig.deliverPlan = [](const AnalysisPlan &) {};
        session = &rig.start();
        std::vector<Track> tracks;
        for (const auto &[name, title] : titled) {
            const QString path = taggableFile(rig.dir, AudioFormat::flac, name);
            setPropertyValues(path, "TITLE", {title});
            setPropertyValues(path, "ALBUM", {"Night Works"});
            paths.push_back(path);
            tracks.push_back(fileTrack(path, int(tracks.size())));
            urls.push_back(tracks.back().url);
        }
        loadTracks(s(), std::move(tracks));
        // The wiring is made before the selection is set, so the editor receives its files through
        // the same change of selection as in use.
        editor = std::make_unique<TagEditor>();
        wiring = std::make_unique<TagEditorWiring>(*editor, s());
        s().setSelectedIDs(QSet<QUrl>(urls.begin(), urls.end()));
        settle();
    }
    // Waits in three steps, because one kind of work starts another: the editor's own loading and
    // saving, then the session's file work, then the loading again, since a tag write makes the
    // editor reread its files. A failed assertion in here leaves this function only, and the
    // calling test goes on.
    void settle()
    {
        ASSERT_TRUE(waitFor([&] { return !editor->isLoading() && !editor->isSaving(); }));
        ASSERT_TRUE(waitForFileWork(s()));
        ASSERT_TRUE(waitFor([&] { return !editor->isLoading(); }));
    }
    void save()
    {
        // The callback refers to this local variable, so the function waits for it before
        // returning.
        bool done = false;
        wiring->save([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        settle();
    }
    // Reads the file itself, so a check on it proves what was written and not what the editor
    // shows.
    QStringList titleIn(size_t i) { return propertyValues(paths[i], "TITLE"); }
    QStringList toastTitles()
    {
        QStringList out;
        for (const Toast &t : s().toasts().toasts())
            out << t.title;
        return out;
    }
};

} // namespace

TEST_F(TagEditorSession, showsTheSharedAndTheMixedFieldsAndSavesAnEditIntoBothFiles)
{
    start({{"a", "First"}, {"b", "Second"}});
    ASSERT_EQ(editor->readableURLs().size(), 2u);
    EXPECT_EQ(editor->text(TagField::album), "Night Works");
    EXPECT_FALSE(editor->isMixed(TagField::album));
    // The titles differ, so the field is empty and marked as mixed; the shared album is shown as
    // it is.
    EXPECT_EQ(editor->text(TagField::title), "");
    EXPECT_TRUE(editor->isMixed(TagField::title));

    // The space at the end must be gone in the files and in the editor after the save.
    editor->setText(TagField::title, "Same Title ");
    const size_t stepsBefore = s().history().undoStack().size();
    // Save pressed twice: the second does nothing while the first runs.
    bool first = false, second = false;
    wiring->save([&] { first = true; });
    wiring->save([&] { second = true; });
    // The second callback has already run when save() returns, without waiting for the first save.
    // A caller is thus told the end even when its call did nothing.
    EXPECT_TRUE(second);
    ASSERT_TRUE(waitFor([&] { return first; }));
    settle();
    EXPECT_EQ(titleIn(0), QStringList{"Same Title"});
    EXPECT_EQ(titleIn(1), QStringList{"Same Title"});
    EXPECT_EQ(s().history().undoStack().size(), stepsBefore + 1) << "one undoable step, written once";
    EXPECT_FALSE(editor->hasChanges());
    EXPECT_EQ(editor->text(TagField::title), "Same Title");
    EXPECT_FALSE(editor->isMixed(TagField::title));

    // Pressing Save again with nothing pending writes nothing.
    save();
    EXPECT_EQ(s().history().undoStack().size(), stepsBefore + 1);

    // One undo step covers both files, and each gets its own earlier title back.
    s().perform(Command::undo());
    settle();
    EXPECT_EQ(titleIn(0), QStringList{"First"});
    EXPECT_EQ(titleIn(1), QStringList{"Second"});
    // The undo's tag write makes the editor read the files again.
    EXPECT_TRUE(editor->isMixed(TagField::title));
}

TEST_F(TagEditorSession, aFileThatCannotBeWrittenKeepsItsEditPending)
{
    start({{"a", "Old"}, {"b", "Old"}, {"c", "Old"}});
    // Read before the failing save, to show later that it left the file unchanged to the last
    // byte.
    const QByteArray lockedBytes = [&] {
        QFile f(paths[2]);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Without write permission the save fails for an ordinary user, while root would not be
    // stopped by the file mode. That is why the fixture holds `permissions`.
    QFile::setPermissions(paths[2], QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    editor->setText(TagField::title, "New");
    save();
    EXPECT_EQ(titleIn(0), QStringList{"New"});
    EXPECT_EQ(titleIn(1), QStringList{"New"});
    EXPECT_EQ(titleIn(2), QStringList{"Old"});
    EXPECT_TRUE(toastTitles().contains("Couldn’t save the tags in one file")) << toastTitles().join(" | ").toStdString();
    // The written two show their new title; the third's edit is still pending.
    EXPECT_EQ(editor->originals().value(urls[0]).value(TagField::title), "New");
    EXPECT_EQ(editor->originals().value(urls[2]).value(TagField::title), "Old");
    // The edit stays pending as long as one file lacks it: "New" now matches the originals of the
    // first two files but not the "Old" of the third.
    EXPECT_EQ(editor->changes().fields, (std::map<TagField, QString>{{TagField::title, "New"}}));
    QFile f(paths[2]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), lockedBytes);
    f.close();

    // Once the file can be written, saving again puts the edit into it.
    QFile::setPermissions(paths[2], QFile::ReadOwner | QFile::WriteOwner);
    save();
    EXPECT_EQ(titleIn(2), QStringList{"New"});
}

TEST_F(TagEditorSession, coversGoIntoTheFilesAsTheirBytesSay)
{
    start({{"a", "A"}, {"b", "B"}});
    const QByteArray jpeg = coverBytes("JPEG");
    // JPEG bytes under a PNG name: the content must decide the format, not the ending.
    const QString named = rig.dir.write("cover.png", jpeg);
    bool took = false;
    // The first function fetches the picture and the second reports whether that worked. The path
    // is captured by value, so the fetch does not depend on the local variable.
    editor->takeArtwork([named] { return CoverBytes::artworkData(QUrl::fromLocalFile(named)); }, [&](bool ok) { took = ok; });
    ASSERT_TRUE(waitFor([&] { return took; }));
    save();
    for (const QString &path : paths) {
        const std::vector<Picture> stored = pictures(path);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored.front().data, jpeg) << "byte for byte";
    }
    EXPECT_EQ(editor->shownArtwork().image, jpeg);
    // Both files hold the same picture, and it counts once.
    EXPECT_EQ(editor->heldPictureCount(), 1);

    const QString bmp = rig.dir.write("cover.bmp", coverBytes("BMP"));
    // Reset, because the value left from the first cover would end the next wait at once.
    took = false;
    editor->takeArtwork([bmp] { return CoverBytes::artworkData(QUrl::fromLocalFile(bmp)); }, [&](bool ok) { took = ok; });
    ASSERT_TRUE(waitFor([&] { return took; }));
    save();
    const std::vector<Picture> stored = pictures(paths[0]);
    ASSERT_EQ(stored.size(), 1u);
    // These three bytes begin a JPEG file. A BMP is converted before it is stored, unlike the JPEG
    // above, and the next check shows that its size is kept.
    EXPECT_TRUE(stored.front().data.startsWith("\xFF\xD8\xFF")) << "a JPEG";
    EXPECT_EQ(QImage::fromData(stored.front().data).size(), QSize(64, 48));
}

TEST_F(TagEditorSession, filesTheSessionRenamesStayInTheEditor)
{
    start({{"a", "Alpha"}, {"b", "Beta"}});
    // Left pending on purpose, to show that a rename neither drops the edit nor leaves it tied to
    // the old name.
    editor->setText(TagField::genre, "Techno");
    // The pattern gives the title as the file name and the ending stays, so "a.flac" with the
    // title "Alpha" becomes "Alpha.flac".
    s().renameFromTags({urls[0]}, RenamePattern{"{title}"}, {{urls[0], editor->originals().value(urls[0])}});
    ASSERT_TRUE(waitForFileWork(s()));
    const QUrl renamed = rig.dir.url("Alpha.flac");
    ASSERT_TRUE(QFile::exists(renamed.toLocalFile()));
    // The new address takes the place of the old one, so the order of files is kept. The first
    // entries of `paths` and `urls` are out of date from here on.
    EXPECT_EQ(editor->urls(), (std::vector<QUrl>{renamed, urls[1]}));
    EXPECT_EQ(editor->edits().at(TagField::genre), "Techno");
    save();
    EXPECT_EQ(propertyValues(renamed.toLocalFile(), "GENRE"), QStringList{"Techno"});
    EXPECT_EQ(propertyValues(paths[1], "GENRE"), QStringList{"Techno"});
}

TEST_F(TagEditorSession, pendingEditsKeepTheEditorOnItsFilesWhateverTheSelection)
{
    start({{"a", "Alpha"}, {"b", "Beta"}});
    editor->setText(TagField::title, "Edited");
    // The selection shrinks to the second file while an edit for both is pending. Following it now
    // would lose the edit for the first file or apply it to the wrong set.
    s().setSelectedIDs({urls[1]});
    settle();
    EXPECT_EQ(editor->urls(), urls);
    EXPECT_EQ(editor->text(TagField::title), "Edited");

    // Reverted, the editor goes to the selection.
    editor->revert();
    settle();
    EXPECT_EQ(editor->urls(), std::vector<QUrl>{urls[1]});
    EXPECT_EQ(editor->text(TagField::title), "Beta");
}
