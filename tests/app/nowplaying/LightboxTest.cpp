// The cover lightbox over a session in a temporary folder: what it shows of the playing track
// and its picture, and copying and saving the picture.
#include "app/bindings/LightboxBinding.h"
#include "app/nowplaying/Lightbox.h"

#include "app/look/ToastStack.h"
#include "core/tracks/FolderScanner.h"
#include "core/tracks/TrackFormat.h"
#include "session/PlayerSession.h"
#include "tests/app/BusClient.h"
#include "tests/app/PictureBytes.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/TagFixtures.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace moravel;
using test::filledPicture;
using test::encodedPicture;
using test::contents;
using moravel::test::SessionRig;
using moravel::test::spinUntil;

namespace {

QImage coverPicture(int width, int height)
{
    return filledPicture(width, height, QColor(200, 60, 40));
}

// Ties a real session to a lightbox and replaces the save panel by a queue of prepared answers. A
// test first calls playCovered(), then acts on the box or the session and reads the result from
// the box, the toasts or the disk.
class LightboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Takes each analysis plan and does nothing with it. It is set before start(), so the
        // session meets it from the beginning.
        rig.deliverPlan = [](const AnalysisPlan &) {};
        s = &rig.start();
        box = std::make_unique<Lightbox>(
            s->toasts(), [] { return true; },
            [this](QWidget *, const QString &proposed, const PictureFile::SaveType &type) {
                // Noted before the answer is looked up, so a test can check the proposed name even
                // when the panel is cancelled.
                proposals.push_back({proposed, type});
                // An empty queue and a queued nullopt both mean that the user cancelled. Each
                // answer is used once.
                std::optional<QString> answer = answers.empty() ? std::nullopt : answers.front();
                if (!answers.empty())
                    answers.pop_front();
                return answer ? std::optional(PictureFile::Target{*answer, replaces}) : std::nullopt;
            });
        // The box was given the toasts but not the session. This binding carries the track and
        // picture to the box, and the closing of the box back to the session.
        LightboxBinding::bind(*s, *box);
        box->resize(960, 640);
        box->show();
    }

    // A one-second tone carrying `cover`, with these tags, playing.
    QUrl playCovered(const QByteArray &cover, const char *mime, Track tags)
    {
        const QString path = rig.dir.path("covered.wav");
        // Each call uses the same path, so an earlier file has to go first.
        QFile::remove(path);
        test::makeAudioFile(path, test::AudioFormat::wav, 1, 8000, 1);
        if (!cover.isEmpty())
            test::addPicture(path, {cover, mime, 3});
        const QUrl url = QUrl::fromLocalFile(path);
        // The texts in the box come from this Track, not from tags in the file. The file itself
        // supplies the sound and the picture.
        tags.url = url;
        s->stop();
        // The list is set directly, without a scan of the folder. Index and order are then brought
        // in line with it before play() looks for the url.
        s->setTracks({tags});
        s->rebuildIndex();
        s->refreshOrder();
        s->play(url);
        EXPECT_TRUE(rig.settle());
        if (!cover.isEmpty()) {
            // The picture arrives later than the start of playback, so it is waited for. Without a
            // cover this wait would just run out. EXPECT is used because ASSERT returns without a
            // value and cannot stand in a function that returns one.
            EXPECT_TRUE(spinUntil([&] { return !s->artwork().isNull(); }));
        }
        return url;
    }

    static Track track(std::optional<QString> album, std::optional<QString> artist, std::optional<QString> year)
    {
        Track t;
        t.album = std::move(album);
        t.artist = std::move(artist);
        t.year = std::move(year);
        return t;
    }

    struct Proposal {
        QString name;
        PictureFile::SaveType type;
    };

    // The rig owns the session that s points to. It is declared first and so destroyed last, after
    // the box that uses the session's toasts.
    SessionRig rig;
    PlayerSession *s = nullptr;
    std::unique_ptr<Lightbox> box;
    std::vector<Proposal> proposals;
    std::deque<std::optional<QString>> answers;
    // Whether the save panel's answers agree to replace a file that is there.
    bool replaces = false;
};

} // namespace

TEST_F(LightboxTest, showsTheAlbumArtistYearAndTheFactsOfTheEmbeddedPicture)
{
    const QByteArray jpeg = encodedPicture(coverPicture(1200, 1200), "JPEG");
    playCovered(jpeg, "image/jpeg", track("Late Hours", "Kess", "2024"));
    EXPECT_TRUE(box->showsPicture());
    EXPECT_TRUE(box->showsTrackBlock());
    EXPECT_EQ(box->titleText(), "Late Hours");
    EXPECT_EQ(box->subtitleText(), "Kess · 2024");
    EXPECT_EQ(box->factsText(), QStringLiteral("1200 × 1200 · JPEG embedded in the file · %1").arg(TrackFormat::size(jpeg.size())));
    EXPECT_EQ(box->pictureLabel(), "Cover art of Late Hours");
    // The window is made tall enough first, so that the frame of 520 is the limit and not the
    // window. The 1200 × 1200 picture is scaled down to it.
    box->resize(960, 900);
    EXPECT_EQ(box->pictureRect().size(), QSize(520, 520)) << "as large as its frame";
    box->resize(960, 640);
    EXPECT_LT(box->pictureRect().height(), 520) << "smaller where the window is not tall enough";
    // Still square, like the picture itself: a lack of height reduces the width as well.
    EXPECT_EQ(box->pictureRect().width(), box->pictureRect().height());
}

TEST_F(LightboxTest, aSmallWindowShrinksThePictureAndKeepsEverythingInside)
{
    playCovered(encodedPicture(coverPicture(600, 300), "PNG"), "image/png", track("A", {}, {}));
    box->resize(500, 400);
    const QRect r = box->pictureRect();
    EXPECT_LE(r.width(), 500 - 64);
    // Whole pixels cannot always hold the ratio of 600 to 300 exactly, hence the small tolerance.
    EXPECT_NEAR(double(r.width()) / r.height(), 2.0, 0.02);
    EXPECT_GE(r.top(), Lightbox::padding);
    // geometry() is relative to the button's parent, so the parent's own y is added to get the
    // position in the box.
    EXPECT_LE(box->saveButton()->geometry().bottom() + box->saveButton()->parentWidget()->y(), 400);
}

TEST_F(LightboxTest, withoutTheTrackInThePlaylistTheBlockGoesAndThePictureStays)
{
    playCovered(encodedPicture(coverPicture(10, 10), "PNG"), "image/png", track(std::nullopt, {}, {}));
    EXPECT_EQ(box->titleText(), "covered") << "the file name without a title tag";
    EXPECT_EQ(box->subtitleText(), "");
    // Takes the track out of the list while it stays loaded. The words about the track need the
    // list, but the picture belongs to what is playing and remains.
    s->setTracks({});
    s->rebuildIndex();
    s->setPlayingID(s->playingID()); // the playlist changed under the loaded track
    EXPECT_FALSE(box->showsTrackBlock());
    EXPECT_TRUE(box->showsPicture());
    EXPECT_EQ(box->pictureLabel(), "Cover art of the track");

    answers.push_back(std::nullopt);
    box->saveImage();
    ASSERT_EQ(proposals.size(), 1u);
    // With no track to name the file after, the proposal falls back to "Cover". The extension
    // still follows the bytes of the picture.
    EXPECT_EQ(proposals[0].name, "Cover.png");
}

TEST_F(LightboxTest, aClearedPictureTakesItsFactsAlongAndTheRestStays)
{
    playCovered(encodedPicture(coverPicture(10, 10), "PNG"), "image/png", track("A", "B", {}));
    s->setArtwork(QImage());
    EXPECT_FALSE(box->showsPicture());
    EXPECT_EQ(box->factsText(), "");
    EXPECT_TRUE(box->showsTrackBlock());
    // isVisibleTo() asks whether the button itself is hidden within the box, whatever the state of
    // the window. The button stays, and pressing it without a picture does nothing.
    EXPECT_TRUE(box->copyButton()->isVisibleTo(box.get()));
    box->copyImage();
    EXPECT_TRUE(s->toasts().toasts().empty()) << "nothing to copy";
}

TEST_F(LightboxTest, copyPutsThePictureOnTheClipboard)
{
    playCovered(encodedPicture(coverPicture(16, 12), "PNG"), "image/png", track("A", {}, {}));
    box->copyButton()->click();
    // The size tells that the picture on the clipboard is this one at its full 16 × 12, not the
    // scaled one from the screen.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(16, 12));
    ASSERT_EQ(s->toasts().toasts().size(), 1u);
    EXPECT_EQ(s->toasts().toasts()[0].title, "Copied the cover");
    EXPECT_EQ(s->toasts().toasts()[0].detail, "Paste it anywhere with Ctrl+V");
}

TEST_F(LightboxTest, theSavedFileHoldsExactlyTheEmbeddedBytes)
{
    const QByteArray jpeg = encodedPicture(coverPicture(300, 300), "JPEG");
    const QUrl url = playCovered(jpeg, "image/jpeg", track("Late/Hours", {}, {}));
    // The expected bytes are read back from the audio file, so the comparison is with what is
    // really embedded there.
    const QByteArray embedded = test::pictures(url.toLocalFile()).at(0).data;
    ASSERT_EQ(*s->artworkData(), embedded);

    const QString target = rig.dir.path("saved/cover.jpg");
    // The folder has to exist before the save, because saving does not create one.
    rig.dir.makeFolder("saved");
    answers.push_back(target);
    box->saveButton()->click();
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0].name, "Late-Hours.jpg") << "one clean file name";
    EXPECT_EQ(proposals[0].type.extension, "jpg");
    // Saving goes on after the click returns. File and toast may be checked only once isSaving()
    // is false.
    ASSERT_TRUE(spinUntil([&] { return !box->isSaving(); }));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), embedded) << "byte for byte";
    ASSERT_EQ(s->toasts().toasts().size(), 1u);
    EXPECT_EQ(s->toasts().toasts()[0].title, "Saved the cover");
    EXPECT_EQ(s->toasts().toasts()[0].detail, "cover.jpg");
    EXPECT_FALSE(s->toasts().toasts()[0].isWarning);
}

TEST_F(LightboxTest, aPictureOfAnotherKindIsSavedWithItsOwnExtensionUnchanged)
{
    // A picture of a kind that may not even decode here: its bytes are what is saved.
    playCovered({}, nullptr, track("Gifs", {}, {}));
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end: 6 for the name, 4 and 3 for the rest make 13.
    const QByteArray gif("GIF89a\x08\0\x08\0\x80\0\0", 13);
    s->setArtworkData(gif);
    // Bytes and image are set separately, so the test needs no GIF decoder. The image makes the
    // box show a picture, and the bytes decide the type and content of the file.
    s->setArtwork(coverPicture(8, 8));
    EXPECT_FALSE(box->factsText().contains("embedded")) << box->factsText().toStdString();
    const QString target = rig.dir.path("g.gif");
    answers.push_back(target);
    box->saveImage();
    EXPECT_EQ(proposals.at(0).name, "Gifs.gif");
    ASSERT_TRUE(spinUntil([&] { return !box->isSaving(); }));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), *s->artworkData());
}

TEST_F(LightboxTest, aSaveThatFailsSaysSoAndCancellingSaysNothing)
{
    playCovered(encodedPicture(coverPicture(10, 10), "PNG"), "image/png", track("A", {}, {}));
    answers.push_back(std::nullopt);
    box->saveImage();
    EXPECT_TRUE(s->toasts().toasts().empty()) << "cancelled";

    // The folder is not there, so the write must fail. The toast then names the file alone,
    // without its path.
    answers.push_back(rig.dir.path("missing/folder/A.png"));
    box->saveImage();
    ASSERT_TRUE(spinUntil([&] { return !box->isSaving(); }));
    ASSERT_EQ(s->toasts().toasts().size(), 1u);
    EXPECT_EQ(s->toasts().toasts()[0].title, "Couldn’t save the cover");
    EXPECT_EQ(s->toasts().toasts()[0].detail, "A.png");
    EXPECT_TRUE(s->toasts().toasts()[0].isWarning);
    // The failed save has not created the missing folder on its way.
    EXPECT_FALSE(QFile::exists(rig.dir.path("missing")));
}

TEST_F(LightboxTest, aFileThatIsThereIsReplacedOnlyWhenTheUserAgreed)
{
    const QByteArray png = encodedPicture(coverPicture(10, 10), "PNG");
    playCovered(png, "image/png", track("A", {}, {}));
    // The file is there before the save, and replaces is still false: the panel returned a path
    // without the consent to overwrite it. The old content must survive, and the toast reports a
    // failure.
    const QString target = rig.dir.write("A.png", "someone else's picture");
    answers.push_back(target);
    box->saveImage();
    ASSERT_TRUE(spinUntil([&] { return !box->isSaving(); }));
    EXPECT_EQ(contents(target), "someone else's picture");
    ASSERT_EQ(s->toasts().toasts().size(), 1u);
    EXPECT_EQ(s->toasts().toasts()[0].title, "Couldn’t save the cover");

    replaces = true;
    answers.push_back(target);
    box->saveImage();
    ASSERT_TRUE(spinUntil([&] { return !box->isSaving(); }));
    EXPECT_EQ(contents(target), *s->artworkData());
    // The session's list is oldest first, so back() is the toast of the second save. The earlier
    // failure may still stand before it.
    EXPECT_EQ(s->toasts().toasts().back().title, "Saved the cover");
}

TEST_F(LightboxTest, aClickOnTheBackdropOrTheCloseButtonClosesItAndOneOnThePictureDoesNot)
{
    playCovered(encodedPicture(coverPicture(100, 100), "PNG"), "image/png", track("A", {}, {}));
    s->setIsLightboxShown(true);
    // Each click goes to the widget under the pointer, as on the screen.
    auto clickAt = [&](QPoint at) {
        // childAt() gives null where no child lies, which is the bare backdrop. The click then
        // goes to the box itself.
        QWidget *target = box->childAt(at) ? box->childAt(at) : box.get();
        // mouseClick() wants the position in the target's own coordinates, so the point is
        // translated from those of the box.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(box.get(), at));
    };
    clickAt(box->pictureRect().center());
    EXPECT_TRUE(s->isLightboxShown());
    // Five pixels from the left and bottom edges, well away from the picture in the middle.
    clickAt(QPoint(5, box->height() - 5));
    EXPECT_FALSE(s->isLightboxShown());
    s->setIsLightboxShown(true);
    box->closeButton()->click();
    EXPECT_FALSE(s->isLightboxShown());
    EXPECT_EQ(box->closeButton()->focusPolicy(), Qt::NoFocus);
}

TEST_F(LightboxTest, itsOwnToastStackShowsTheSessionsToasts)
{
    playCovered(encodedPicture(coverPicture(10, 10), "PNG"), "image/png", track("A", {}, {}));
    box->copyImage();
    // The box adds the toast to the session's list, and its own stack must pick it up from there
    // as one card.
    EXPECT_EQ(box->toastStack().cards().size(), 1u);
}
