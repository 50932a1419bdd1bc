// The properties window over a tag editor with files of the test's own: which tracks it shows,
// when it reads a file's properties, its bar and header, and the artwork tab's actions.
#include "app/properties/PropertiesView.h"

#include "app/look/PrimaryButton.h"
#include "app/look/SettingsButton.h"
#include "app/properties/FieldTable.h"
#include "app/properties/PictureCard.h"
#include "app/properties/PropertiesTabs.h"
#include "app/properties/SpectrumView.h"
#include "app/tageditor/TagEditor.h"
#include "tests/app/BusClient.h"
#include "tests/app/PictureBytes.h"
#include "tests/support/TempFolder.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace moravel;
using test::encodedPicture;
using moravel::test::spinUntil;
using moravel::test::TempFolder;

namespace {

// The tests put made-up tags, tracks and covers into the fixture's maps, build the window with
// make(), select files with load() and check what the widgets say. make() hands the view a Host
// whose callbacks answer from those maps and record saves, toasts and property readings, so a test
// steers the window by changing a field and calling refresh(). A reading waits in a list until the
// test answers it, late or not at all. make() has to run before load(), and artwork actions end
// later, so they run inside take() or are followed by a wait.
struct Toasted {
    QString title, detail;
    bool warning;
};

// A view over files that exist only in the test: their tags, whether they are in the playlist,
// their revisions and their properties readings, answered when the test says.
struct PropertiesViewFixture : ::testing::Test {
    // Tracks only borrow paths from this folder and nothing is written for them; the images and
    // texts that are dropped or chosen are real files in it.
    TempFolder dir;
    // A URL missing here makes the editor's reader throw, which is how a file becomes unreadable.
    std::map<QUrl, EditableTags> files;
    // Erasing an entry makes the track unknown to the view while the editor still holds its file.
    std::map<QUrl, Track> playlist;
    // A file not yet asked about starts at 0, and raising its number marks it as rewritten.
    std::map<QUrl, int> revisions;
    bool selection = false;
    struct Reading {
        QUrl url;
        std::function<void(TrackProperties)> done;
    };
    // Entries are never taken out, so the size counts every reading asked for so far and an old
    // one can still be answered.
    std::vector<Reading> readings;
    std::vector<Toasted> toasts;
    int saves = 0;
    // An empty value plays the image dialog being cancelled.
    std::optional<QUrl> chosenImage;
    std::optional<PictureFile::Target> saveTarget;
    QString proposedName;
    QMimeData clipboard;

    // The view is built on a reference to this editor, so the editor is declared first and
    // destroyed last.
    std::unique_ptr<TagEditor> editor;
    std::unique_ptr<PropertiesView> view;

    // Registers a track and, when readable, its tags. Title and album are copied into the Track
    // too, because the header takes its text from the playlist and the tabs take theirs from the
    // editor.
    QUrl add(const QString &name, std::map<TagField, QString> values, std::optional<QByteArray> cover = {},
             bool readable = true)
    {
        const QUrl url = QUrl::fromLocalFile(dir.path(name));
        if (readable)
            files[url] = EditableTags{std::move(values), std::move(cover)};
        Track track(url, 0);
        if (const auto title = files[url].value(TagField::title))
            track.title = *title;
        if (const auto album = files[url].value(TagField::album))
            track.album = *album;
        // The lookups above use operator[], which leaves an empty entry for an unreadable file.
        // Without this erase the reader would return empty tags instead of throwing.
        if (!readable)
            files.erase(url);
        playlist[url] = track;
        return url;
    }

    // The callbacks capture the fixture and not copies of its maps, so changes a test makes
    // afterwards are seen at the next call.
    void make()
    {
        editor = std::make_unique<TagEditor>(
            [this](const QUrl &url) {
                const auto found = files.find(url);
                if (found == files.end())
                    throw std::runtime_error("unreadable");
                return found->second;
            },
            TagEditor::Runner{});
        PropertiesView::Host host;
        host.track = [this](const QUrl &url) -> std::optional<Track> {
            const auto found = playlist.find(url);
            return found == playlist.end() ? std::nullopt : std::optional<Track>(found->second);
        };
        host.hasSelection = [this] { return selection; };
        host.revision = [this](const QUrl &url) { return revisions[url]; };
        // Counts the save and reports it done at once, without changing the files map. A revert
        // afterwards therefore still goes back to the old tags.
        host.save = [this](std::function<void()> done) {
            ++saves;
            if (done)
                done();
        };
        host.toast = [this](const QString &title, const QString &detail, bool warning) {
            toasts.push_back({title, detail, warning});
        };
        host.readProperties = [this](const QUrl &url, std::function<void(TrackProperties)> done) {
            readings.push_back({url, std::move(done)});
        };
        host.chooseImage = [this](QWidget *) { return chosenImage; };
        // Answers at once with the target the test has set, and keeps the proposed name so that it
        // can be checked.
        host.chooseSave = [this](QWidget *, const QString &name, const PictureFile::SaveType &) {
            proposedName = name;
            return saveTarget;
        };
        // Pasting reads this object and not the system clipboard, so the tests neither depend on
        // it nor disturb it.
        host.clipboard = [this] { return &clipboard; };
        view = std::make_unique<PropertiesView>(*editor, std::move(host));
        view->resize(620, 640);
        view->show();
    }

    // The selection flag is a plain field that the view can't watch, so refresh() is called by
    // hand, and only after the editor has finished reading. An ASSERT that fails in here ends this
    // helper, not the calling test.
    void load(const std::vector<QUrl> &urls)
    {
        selection = !urls.empty();
        editor->load(urls);
        ASSERT_TRUE(spinUntil([&] { return !editor->isLoading(); }));
        view->refresh();
    }

    // Runs an artwork action and waits until the tab reports its end, whether or not it took an
    // image. An action that starts nothing must stay outside, or the wait would run out.
    void take(const std::function<void()> &action)
    {
        bool over = false;
        // Connected before the action runs, so that a signal sent during the action isn't missed.
        const auto connection = QObject::connect(view->artworkTab(), &ArtworkTab::taken, [&](bool) { over = true; });
        action();
        ASSERT_TRUE(spinUntil([&] { return over; }));
        // The lambda refers to the local flag, so the connection must not outlive this call.
        QObject::disconnect(connection);
    }
};

} // namespace

TEST_F(PropertiesViewFixture, anEmptyPlaylistShowsNoTrackAndAnIdleBar)
{
    make();
    EXPECT_FALSE(view->hasContent());
    EXPECT_TRUE(view->emptyText()->isVisibleTo(view.get()));
    EXPECT_EQ(view->emptyText()->text(), "Select a track to see its properties");
    EXPECT_EQ(view->headerTitle(), "No track");
    EXPECT_EQ(view->thumbnailSymbol(), "music.note");
    // Without a track the bar keeps its place, with an empty status and its buttons off.
    EXPECT_TRUE(view->bar()->isVisibleTo(view.get()));
    EXPECT_EQ(view->barStatus(), "");
    EXPECT_FALSE(view->renameButton()->isEnabled());
    EXPECT_FALSE(view->revertButton()->isEnabled());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_TRUE(readings.empty());
}

TEST_F(PropertiesViewFixture, theBarCountsOnlyTheReadableFilesBeforeAndAfterAChange)
{
    const QUrl a = add("a.mp3", {{TagField::title, "A"}});
    const QUrl b = add("b.mp3", {{TagField::title, "B"}});
    const QUrl c = add("c.mp3", {}, std::nullopt, false);
    make();
    load({a, b, c});
    // The header counts all three selected tracks, the bar the 3 - 1 = 2 that can be edited, and
    // the notice the one that can't.
    EXPECT_EQ(view->headerTitle(), "3 tracks");
    EXPECT_EQ(view->thumbnailSymbol(), "square.stack");
    EXPECT_EQ(view->barStatus(), "Editing 2 tracks");
    EXPECT_EQ(view->metadataTab()->notice(), "Moravel can’t edit the tags of 1 of these files. They’re left as they are.");
    EXPECT_TRUE(view->metadataTab()->showsFields());

    // No file has a genre, so this text is a change. The bar follows without a refresh(), since
    // the view hears of the edit from the editor.
    editor->setText(TagField::genre, "Dub");
    EXPECT_EQ(view->barStatus(), "Unsaved changes for 2 tracks · Ctrl+S saves");
    EXPECT_TRUE(view->saveButton()->isEnabled());
    EXPECT_FALSE(view->renameButton()->isEnabled());
    EXPECT_EQ(view->renameButton()->toolTip(), "Save or revert the changes first");

    // A typed text that brings the field back to what the files hold is no change.
    editor->setText(TagField::genre, "");
    EXPECT_EQ(view->barStatus(), "Editing 2 tracks");
    EXPECT_FALSE(view->saveButton()->isEnabled());
}

TEST_F(PropertiesViewFixture, oneUnreadableFileShowsTheOneFileNoticeAndNoFields)
{
    const QUrl a = add("a.mp3", {}, std::nullopt, false);
    make();
    load({a});
    // With no readable file left the fields go away, while two readable files out of three keep
    // them.
    EXPECT_EQ(view->metadataTab()->notice(), "Moravel can’t edit this file’s tags.");
    EXPECT_FALSE(view->metadataTab()->showsFields());
    EXPECT_FALSE(view->artworkTab()->chooseButton()->isEnabled()) << "no file the cover could go into";
}

TEST_F(PropertiesViewFixture, aRemovedTrackLeavesTheHeaderButStaysInTheBarsCount)
{
    const QUrl a = add("a.mp3", {{TagField::title, "A"}});
    const QUrl b = add("b.mp3", {{TagField::title, "B"}});
    make();
    load({a, b});
    editor->setText(TagField::artist, "X");
    // From here host.track finds nothing for b, so the header falls back to the one title left.
    // The editor still has both files loaded, and the pending artist applies to both.
    playlist.erase(b);
    view->refresh();
    EXPECT_EQ(view->headerTitle(), "A");
    EXPECT_EQ(view->barStatus(), "Unsaved changes for 2 tracks · Ctrl+S saves");
}

TEST_F(PropertiesViewFixture, saveAndRevertActOnlyOnPendingChanges)
{
    const QUrl a = add("a.mp3", {{TagField::title, "A"}});
    make();
    load({a});
    // Without a pending change the view doesn't call the host at all.
    view->save();
    EXPECT_EQ(saves, 0) << "nothing pending";
    editor->setText(TagField::title, "New");
    EXPECT_EQ(view->barStatus(), "Unsaved changes · Ctrl+S saves");
    view->save();
    EXPECT_EQ(saves, 1);
    // The host's save only counted, so the typed title is still there to be reverted.
    view->revert();
    EXPECT_EQ(editor->text(TagField::title), "A");
    // One unchanged file leaves the status empty, where several would give "Editing 2 tracks".
    EXPECT_EQ(view->barStatus(), "");
}

TEST_F(PropertiesViewFixture, propertiesAreReadOncePerShownFileAndAgainWhenItIsRewritten)
{
    const QUrl a = add("a.mp3", {{TagField::title, "A"}});
    const QUrl b = add("b.mp3", {{TagField::title, "B"}});
    make();
    load({a});
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].url, a);
    // Neither the file nor its revision has changed, so the reading already asked for still
    // stands, even unanswered.
    view->refresh();
    EXPECT_EQ(readings.size(), 1u) << "nothing changed";

    TrackProperties read;
    read.tags = {{"Title", "A"}};
    read.location = {{"Name", "a.mp3"}};
    readings[0].done(read);
    EXPECT_EQ(view->properties(), read);
    EXPECT_EQ(view->metadataTab()->tagTable()->fields(), read.tags);

    // Another file written leaves this one's properties alone; this file written reads it again.
    ++revisions[b];
    view->refresh();
    EXPECT_EQ(readings.size(), 1u);
    // The shown file goes from revision 0 to 1, which makes its properties out of date.
    ++revisions[a];
    view->refresh();
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(view->properties(), std::nullopt) << "gone while read again";

    // A reading that ends after the shown file changed is dropped.
    load({b});
    ASSERT_EQ(readings.size(), 3u);
    // This is the second reading of a, still open when b took over as the third. Its answer must
    // not appear as the properties of b.
    readings[1].done(read);
    EXPECT_EQ(view->properties(), std::nullopt);

    // Two shown tracks read nothing.
    load({a, b});
    EXPECT_EQ(readings.size(), 3u);
    EXPECT_EQ(view->properties(), std::nullopt);
}

TEST_F(PropertiesViewFixture, theTabsShowOneTrackOrSayTheyShowOneAtATime)
{
    const QUrl a = add("a.mp3", {{TagField::title, "A"}});
    const QUrl b = add("b.mp3", {{TagField::title, "B"}});
    make();
    load({a, b});
    // This pending edit is what keeps the bar visible on the other tabs further down.
    editor->setText(TagField::album, "Kept");
    view->setTab(PropertiesView::Tab::spectrum);
    EXPECT_EQ(view->spectrumText(), "The spectrum shows one track at a time. Select one track to see it.");
    EXPECT_FALSE(view->spectrum()->isVisibleTo(view.get()));
    view->setTab(PropertiesView::Tab::details);
    EXPECT_TRUE(view->detailsTab()->oneAtATime()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->bar()->isVisibleTo(view.get())) << "changes are pending";
    view->setTab(PropertiesView::Tab::metadata);
    EXPECT_EQ(editor->text(TagField::album), "Kept") << "switching tabs keeps the edits";

    // Clears the pending album, so that the bar has no reason to show outside the metadata tab.
    view->revert();
    load({a});
    view->setTab(PropertiesView::Tab::spectrum);
    EXPECT_TRUE(view->spectrum()->isVisibleTo(view.get()));
    EXPECT_EQ(view->spectrumText(), "");
    view->setTab(PropertiesView::Tab::details);
    EXPECT_FALSE(view->bar()->isVisibleTo(view.get())) << "nothing pending off the metadata tab";
    EXPECT_FALSE(view->detailsTab()->sections()->isVisibleTo(view.get())) << "empty until the properties arrive";
    TrackProperties read;
    read.location = {{"Name", "a.mp3"}};
    read.audio = {{"Codec", "MP3"}};
    // The two selected tracks asked for no reading, so the last one belongs to a.
    readings.back().done(read);
    EXPECT_TRUE(view->detailsTab()->sections()->isVisibleTo(view.get()));
    EXPECT_EQ(view->detailsTab()->audio()->fields(), read.audio);
}

TEST_F(PropertiesViewFixture, differentCoversCanBeRemovedTogether)
{
    // Both covers have the same size and format and differ only in colour, so it is the picture
    // itself that counts as different.
    const QUrl a = add("a.mp3", {}, encodedPicture(8, 8, "PNG", Qt::red));
    const QUrl b = add("b.mp3", {}, encodedPicture(8, 8, "PNG", Qt::blue));
    make();
    load({a, b});
    ArtworkTab &tab = *view->artworkTab();
    EXPECT_EQ(tab.wellText(), "The covers differ");
    EXPECT_EQ(tab.status(), "Different covers");
    // There is no single cover to describe or save, but removing works for all files at once.
    EXPECT_TRUE(tab.facts().isEmpty());
    EXPECT_FALSE(tab.removeButton()->isHidden());
    EXPECT_EQ(tab.removeButton()->text(), "Remove the covers");
    EXPECT_TRUE(tab.saveButton()->isHidden());

    // The removal takes effect at once, so it needs no take(). It is a pending change for both
    // files until saved.
    tab.removeCover();
    EXPECT_EQ(tab.status(), "No cover after saving");
    EXPECT_EQ(tab.wellText(), "No cover. Drop an image here.");
    EXPECT_TRUE(tab.removeButton()->isHidden());
    EXPECT_EQ(view->barStatus(), "Unsaved changes for 2 tracks · Ctrl+S saves");
}

TEST_F(PropertiesViewFixture, aDroppedImageBecomesTheCoverAsItsBytesSay)
{
    const QUrl a = add("a.mp3", {{TagField::title, "A"}});
    make();
    load({a});
    ArtworkTab &tab = *view->artworkTab();
    EXPECT_EQ(tab.status(), "No cover");

    const QString text = dir.write("notes.txt", "just words");
    // Refused right away by the return value, so it is called outside take(), which would wait for
    // a signal.
    EXPECT_TRUE(tab.dropFiles({QUrl("https://example.invalid/x.png")}) == false) << "no local file";
    // The drop is accepted because the file is local; only reading its bytes shows that it is no
    // image. The tab still reports the end.
    take([&] { tab.dropFiles({QUrl::fromLocalFile(text)}); });
    EXPECT_EQ(editor->artworkChange(), std::nullopt) << "a text file is no cover";

    // A PNG named as a JPEG stays the PNG it is, byte for byte; it is taken after the text file.
    const QByteArray png = encodedPicture(30, 20, "PNG");
    const QString named = dir.write("cover.jpg", png);
    take([&] { tab.dropFiles({QUrl::fromLocalFile(text), QUrl::fromLocalFile(named)}); });
    ASSERT_TRUE(editor->artworkChange());
    EXPECT_EQ(editor->artworkChange()->image, png);
    EXPECT_EQ(tab.status(), "New cover, saved with the tags");
    // The first two facts are the size and the format. The format reads PNG although the file name
    // ends in jpg.
    EXPECT_EQ(tab.facts().mid(0, 2), (QStringList{"30 × 20", "PNG"}));
    EXPECT_TRUE(tab.wellShowsImage());
    EXPECT_TRUE(view->thumbnailShowsImage());

    // Any other image becomes a JPEG.
    const QString bmp = dir.write("cover.bmp", encodedPicture(16, 16, "BMP"));
    take([&] { tab.dropFiles({QUrl::fromLocalFile(bmp)}); });
    EXPECT_EQ(tab.facts().value(1), "JPEG");
}

TEST_F(PropertiesViewFixture, chooseAndPasteTellWhenTheyFindNoImage)
{
    const QUrl a = add("a.mp3", {{TagField::title, "A"}});
    make();
    load({a});
    ArtworkTab &tab = *view->artworkTab();
    chosenImage = std::nullopt;
    // A cancelled dialog starts nothing, so there is no end to wait for.
    tab.chooseImage();
    EXPECT_FALSE(tab.isTaking()) << "cancelled";

    // The name promises a PNG but the bytes are text, so the reading fails. The toast then names
    // the file without its folder.
    chosenImage = QUrl::fromLocalFile(dir.write("broken.png", "not an image"));
    take([&] { tab.chooseImage(); });
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Couldn’t read that image");
    EXPECT_EQ(toasts[0].detail, "broken.png");
    EXPECT_TRUE(toasts[0].warning);

    // The clipboard is still empty here. This gives a hint and not a warning, as nothing has
    // failed.
    take([&] { tab.pasteImage(); });
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].title, "No image to paste");
    EXPECT_EQ(toasts[1].detail, "Copy an image or an image file first");
    EXPECT_FALSE(toasts[1].warning);

    const QByteArray png = encodedPicture(5, 5, "PNG");
    // The clipboard is asked for again at each paste, so data set after the view was built is
    // found.
    clipboard.setData("image/png", png);
    take([&] { tab.pasteImage(); });
    ASSERT_TRUE(editor->artworkChange());
    EXPECT_EQ(editor->artworkChange()->image, png);
}

TEST_F(PropertiesViewFixture, saveImageWritesTheShownCoverUnderTheAlbumsNameAndNeverOverAFile)
{
    const QByteArray png = encodedPicture(12, 12, "PNG");
    const QUrl a = add("a.mp3", {{TagField::title, "Dawn"}, {TagField::album, "Blue/Green"}}, png);
    make();
    load({a});
    ArtworkTab &tab = *view->artworkTab();
    ASSERT_FALSE(tab.saveButton()->isHidden());

    const QString target = dir.path("saved.png");
    // The second value tells whether an existing file may be replaced, and here it may not.
    saveTarget = PictureFile::Target{target, false};
    bool over = false;
    // This connection serves both saves below, so the flag is set back to false between them.
    QObject::connect(&tab, &ArtworkTab::imageSaved, [&](bool) { over = true; });
    tab.saveImage();
    // The slash in the album can't stand in a file name and becomes a hyphen, and the extension
    // comes from the picture's format. The name is known before the wait because the dialog is
    // asked during the call.
    EXPECT_EQ(proposedName, "Blue-Green.png");
    ASSERT_TRUE(spinUntil([&] { return over; }));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().title, "Saved the cover");
    EXPECT_EQ(toasts.back().detail, "saved.png");

    // The same name again, without the panel's agreement to replace: the file stays.
    const QString other = dir.write("taken.png", "keep me");
    saveTarget = PictureFile::Target{other, false};
    // Left true from the first save, it would end the next wait before the second save was over.
    over = false;
    tab.saveImage();
    ASSERT_TRUE(spinUntil([&] { return over; }));
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    EXPECT_EQ(toasts.back().title, "Couldn’t save the cover");
    EXPECT_TRUE(toasts.back().warning);
}

TEST_F(PropertiesViewFixture, aFileWithSeveralPicturesListsThemUntilACoverIsPending)
{
    const QUrl a = add("a.mp3", {{TagField::title, "A"}}, encodedPicture(4, 4, "PNG"));
    make();
    load({a});
    TrackProperties read;
    // The editor knows one cover, while the second picture comes only with the properties reading,
    // so the cards depend on that answer.
    read.pictures = {{"Front cover", encodedPicture(4, 4, "PNG")}, {"Back cover", encodedPicture(6, 6, "JPEG")}};
    ASSERT_EQ(readings.size(), 1u);
    readings[0].done(read);
    view->setTab(PropertiesView::Tab::artwork);
    ArtworkTab &tab = *view->artworkTab();
    ASSERT_EQ(tab.pictureCards().size(), 2u);
    // The front cover's card carries the track's title and not the picture's kind.
    EXPECT_EQ(tab.pictureCards()[0]->titleText(), "A");
    tab.removeCover();
    // The widget holding the cards is hidden and the cards stay, so a revert brings them back
    // without another reading.
    EXPECT_TRUE(tab.pictureCards()[0]->parentWidget()->isHidden());
    view->revert();
    EXPECT_FALSE(tab.pictureCards()[0]->parentWidget()->isHidden());
}
