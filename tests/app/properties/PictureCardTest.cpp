// A picture card: what it says of a picture, copying it, and saving its stored bytes.
#include "app/properties/PictureCard.h"

#include "app/look/SettingsButton.h"
#include "app/properties/PictureCardRules.h"
#include "core/tracks/TrackFormat.h"
#include "tests/app/BusClient.h"
#include "tests/app/PictureBytes.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include <deque>

using namespace moravel;
using test::encodedPicture;
using test::contents;
using moravel::test::spinUntil;

namespace {

// Every byte of a literal but its closing zero, the zeros inside kept.
template <std::size_t N> QByteArray literalBytes(const char (&text)[N])
{
    // The length is passed because QByteArray would otherwise stop at the first zero. For "ab\0c",
    // N is 5 and the result has 4 bytes.
    return QByteArray(text, qsizetype(N - 1));
}

// Holds the arguments of one call to the card's toast callback, in their order.
struct ToastShown {
    QString title;
    QString detail;
    bool isWarning;
};

class PictureCardTest : public ::testing::Test {
protected:
    // Builds a card with its two outside contacts replaced: toasts are recorded, and the question
    // where to save is answered from a queue. Both callbacks hold the fixture, so a card must not
    // outlive it.
    std::unique_ptr<PictureCard> card(const QByteArray &data, const QString &title = QStringLiteral("Late Hours"))
    {
        return std::make_unique<PictureCard>(
            TrackProperties::Picture{QStringLiteral("Front cover"), data}, title,
            [this](const QString &t, const QString &d, bool w) { toasts.push_back({t, d, w}); },
            [this](QWidget *, const QString &proposed, const PictureFile::SaveType &type) {
                proposals.push_back({proposed, type.extension});
                // Stays empty when the queue is, which the card takes as a cancelled save. Each
                // queued answer serves one question.
                std::optional<PictureFile::Target> answer;
                if (!answers.empty()) {
                    answer = answers.front();
                    answers.pop_front();
                }
                return answer;
            });
    }

    test::TempFolder dir;
    std::vector<ToastShown> toasts;
    std::vector<std::pair<QString, QString>> proposals;
    // An empty optional in the queue stands for the user cancelling the dialog.
    std::deque<std::optional<PictureFile::Target>> answers;
};

} // namespace

TEST(PictureCardRules, factsOfAPictureByWhatItsBytesAre)
{
    const QByteArray jpeg = encodedPicture(1200, 1200, "JPEG");
    EXPECT_EQ(PictureCardRules::factLines(PictureCardRules::decoded(jpeg), jpeg),
              (QStringList{"1200 × 1200", "JPEG", TrackFormat::size(jpeg.size())}));
    const QByteArray png = encodedPicture(30, 20, "PNG");
    EXPECT_EQ(PictureCardRules::factLines(PictureCardRules::decoded(png), png)[1], "PNG");
    const QByteArray bmp = encodedPicture(3, 3, "BMP");
    EXPECT_EQ(PictureCardRules::kindName(bmp), "BMP");
    // The length is given because the literal contains zeros: 4 + 4 + 8 = 16 bytes. No picture
    // data follows, so the kind is told from the first bytes without decoding.
    EXPECT_EQ(PictureCardRules::kindName(QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16)), "WebP");
    EXPECT_EQ(PictureCardRules::kindName(QByteArray("\xFF", 1)), "Image") << "shorter than the JPEG prefix";
    // Bytes that are no picture: no pixel size, the kind and the size still.
    const QByteArray junk("not a picture at all");
    // The line with the pixel size is left out rather than filled with zeros, so two lines remain
    // instead of three.
    EXPECT_EQ(PictureCardRules::factLines(PictureCardRules::decoded(junk), junk), (QStringList{"Image", "20 bytes"}));
}

TEST_F(PictureCardTest, copyPutsTheDecodedPictureOnTheClipboardAndSaysSo)
{
    const auto c = card(encodedPicture(16, 12, "PNG"));
    EXPECT_EQ(c->titleText(), "Late Hours");
    c->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(16, 12));
    // The button above and this direct call take the same path, so each adds its toast.
    c->copyImage();
    ASSERT_EQ(toasts.size(), 2u) << "two copies, two toasts";
    EXPECT_EQ(toasts[0].title, "Copied the cover");
    EXPECT_EQ(toasts[0].detail, "Paste it anywhere with Ctrl+V");
    EXPECT_FALSE(toasts[0].isWarning);
}

TEST_F(PictureCardTest, bytesThatAreNoPictureCannotBeCopiedButCanBeSaved)
{
    // Known text on the clipboard shows that a refused copy leaves it alone instead of clearing
    // it.
    QGuiApplication::clipboard()->setText(QStringLiteral("what was there"));
    const QByteArray junk("not a picture at all");
    const auto c = card(junk, QString());
    EXPECT_TRUE(c->image().isNull());
    EXPECT_EQ(c->factLines(), (QStringList{"Image", "20 bytes"}));
    c->copyImage();
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "what was there");

    // Queued before saveImage() asks; with an empty queue the save would count as cancelled and no
    // file would appear.
    answers.push_back(PictureFile::Target{dir.path("Cover.jpg")});
    c->saveImage();
    // The save may still be running when saveImage() returns, so the file is read only after
    // isSaving() has turned false.
    ASSERT_TRUE(spinUntil([&] { return !c->isSaving(); }));
    // Bytes of no known kind are offered with the extension jpg.
    EXPECT_EQ(proposals.at(0).first, "Cover.jpg") << "no title: the name falls back";
    EXPECT_EQ(contents(dir.path("Cover.jpg")), junk);
}

TEST_F(PictureCardTest, savedPicturesAreTheStoredBytesUnderTheirOwnExtension)
{
    // The GIF and the WebP are written out as literals with zeros in them, hence literalBytes; the
    // other pictures are encoded on the spot.
    struct Case {
        QByteArray data;
        QString proposed;
    } cases[] = {
        {encodedPicture(20, 20, "JPEG"), "AC-DC Live.jpg"},
        {encodedPicture(20, 20, "PNG"), "AC-DC Live.png"},
        {literalBytes("GIF89a\x02\0\x02\0\x80\0\0\xFF\xFF\xFF\0\0\0!\xF9\x04\0\0\0\0\0,\0\0\0\0\x02\0\x02\0\0\x02\x02\x84\x51\0;"),
         "AC-DC Live.gif"},
        {encodedPicture(4, 4, "BMP"), "AC-DC Live.bmp"},
        {literalBytes("RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\0\0\0\x10\x07\x10\x11\x11\x88\x88\xfe\x07\0"), "AC-DC Live.webp"},
    };
    for (const Case &c : cases) {
        // The fixture's lists are shared by all rounds, so they are emptied for the counts of one
        // below. The answers need no clearing, since each round takes the one it adds.
        proposals.clear();
        toasts.clear();
        // The slash would split the proposed name into a folder and a file, so it comes out as a
        // hyphen: "AC-DC Live".
        const auto shown = card(c.data, QStringLiteral("AC/DC Live"));
        const QString target = dir.path("saved-" + c.proposed);
        answers.push_back(PictureFile::Target{target});
        shown->saveButton()->click();
        ASSERT_TRUE(spinUntil([&] { return !shown->isSaving(); }));
        ASSERT_EQ(proposals.size(), 1u);
        EXPECT_EQ(proposals[0].first, c.proposed);
        // Equal bytes mean that the stored picture is written as it is; encoding it again could
        // change them.
        EXPECT_EQ(contents(target), c.data) << "byte for byte: " << c.proposed.toStdString();
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].title, "Saved the cover");
        // The chosen name differs from the proposed one by "saved-", which shows that the toast
        // names the file really written.
        EXPECT_EQ(toasts[0].detail, "saved-" + c.proposed);
        EXPECT_FALSE(toasts[0].isWarning);
    }
}

TEST_F(PictureCardTest, aSaveNeverReplacesSilentlyAndAFailureWarns)
{
    const QByteArray png = encodedPicture(8, 8, "PNG");
    const auto c = card(png);
    // A cancelled question starts no save, so there is nothing to wait for before the check.
    answers.push_back(std::nullopt);
    c->saveImage();
    EXPECT_TRUE(toasts.empty()) << "cancelled: nothing";

    const QString taken = dir.write("Late Hours.png", "the user's own file");
    // The second value says whether an existing file may be replaced. With false, the save fails
    // and the user's file keeps its text.
    answers.push_back(PictureFile::Target{taken, false});
    c->saveImage();
    ASSERT_TRUE(spinUntil([&] { return !c->isSaving(); }));
    EXPECT_EQ(contents(taken), "the user's own file");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Couldn’t save the cover");
    EXPECT_EQ(toasts[0].detail, "Late Hours.png");
    EXPECT_TRUE(toasts[0].isWarning);

    // The same path again, now with consent, so the picture's bytes take the place of the text.
    answers.push_back(PictureFile::Target{taken, true});
    c->saveImage();
    ASSERT_TRUE(spinUntil([&] { return !c->isSaving(); }));
    EXPECT_EQ(contents(taken), png) << "the user agreed to replace it";

    // The folder does not exist and is not created, so the save fails.
    answers.push_back(PictureFile::Target{dir.path("missing/x.png")});
    c->saveImage();
    ASSERT_TRUE(spinUntil([&] { return !c->isSaving(); }));
    EXPECT_EQ(toasts.back().title, "Couldn’t save the cover");
    // The warning gives the file's name without its folders: "x.png" and not "missing/x.png".
    EXPECT_EQ(toasts.back().detail, "x.png");
}
