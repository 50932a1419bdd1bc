/*
 * Checks the search for an album's picture from the ranking of file names up to whole lookups in
 * real folders. A lookup first asks an artwork reader about the tracks, in order, and only then
 * looks for an image file in the folder of the first one. Most tests pass a fake reader and files
 * with dummy contents, so that they control which track has a picture and can see which were
 * asked; the last one uses real audio files and the default reader. Whether a folder belongs to
 * the album alone matters throughout, because a shared one accepts fewer names.
 */
#include "core/tags/AlbumCover.h"

#include "core/tags/TagFile.h"
#include "platform/LocalPath.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <stop_token>

using namespace moravel;

namespace {
using AlbumCover::Candidate;

// "none" stands for no result, so the tables can give their expectations as plain strings.
std::string str(const std::optional<QString> &text) { return text ? text->toStdString() : "none"; }

// The name of the chosen file in the folder, or "none".
std::string chosen(const std::optional<QUrl> &url)
{
    // Drops the folder, so a test that cares where the file lies has to compare the whole URL.
    return url ? url->fileName().toStdString() : "none";
}

// An artwork reader that records which files it was asked about.
struct FakeArtwork {
    // Keyed by name without folder: files of the same name in two folders share one entry.
    std::map<QString, QByteArray> embedded; // file name → picture
    std::vector<QString> asked;
    std::function<void()> whileProbing;

    AlbumCover::ArtworkReader reader()
    {
        // The returned function holds this object's address, so the fake must outlive the lookup.
        return [this](const QUrl &url) -> std::optional<QByteArray> {
            // Noted before anything else, so a probe that finds nothing or is interrupted still
            // counts.
            asked.push_back(url.fileName());
            // Runs before the answer is given, which lets a test ask for a stop in the middle of a
            // probe.
            if (whileProbing)
                whileProbing();
            const auto it = embedded.find(url.fileName());
            if (it == embedded.end())
                return std::nullopt;
            return it->second;
        };
    }
};

// Writes files 01.mp3, 02.mp3 and so on and returns their URLs in that order. They contain only a
// word of text, so nothing but the extension makes them audio.
std::vector<QUrl> album(test::TempFolder &dir, int count, const QString &folder = QStringLiteral("Album"))
{
    std::vector<QUrl> tracks;
    for (int i = 1; i <= count; ++i) {
        // Two digits, padded with a zero: track 3 becomes Album/03.mp3.
        const QString name = folder + QStringLiteral("/%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        dir.write(name, "audio");
        tracks.push_back(dir.url(name));
    }
    return tracks;
}

QByteArray bytes(int size, char fill = 'x') { return QByteArray(size, fill); }
} // namespace

// A lower rank is better and case does not matter. Ranks 0 to 4 are for exact names, 5 for a cover
// word standing alone among others, 6 for names without one. Rank 7 goes to words for other parts
// of the packaging and beats the cover word: "Cover (Back)" is 7, not 5.
TEST(AlbumCover, rankOfFileNames)
{
    // UTF-16 literals carry the accented, Cyrillic and Greek names unchanged into QString.
    struct Case {
        const char16_t *name;
        int rank;
    } cases[] = {
        {u"cover.jpg", 0},          {u"COVER.JPG", 0},        {u"Folder.png", 1},
        {u"front.webp", 2},         {u"AlbumArt.jpg", 3},     {u"album.jpg", 4},
        {u"cover", 0},              {u"scan cover 1.jpg", 5}, {u"AlbumArt_Large.jpg", 5},
        {u"cover.front.jpg", 5},    {u"Front-Cover.jpg", 5},  {u"AlbumArtSmall.jpg", 6},
        {u"Artwork.png", 6},        {u"covers.jpg", 6},       {u"backside.jpg", 6},
        {u"album art.jpg", 6},      {u"Обложка.jpg", 6},      {u"cd1 front.jpg", 7},
        {u"back.jpg", 7},           {u"Cover (Back).jpg", 7}, {u"disc.png", 7},
        {u"Tray_Inlay.tif", 7},     {u"covér.jpg", 6},        {u"ΦRONT cover.jpg", 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AlbumCover::nameRank(QString::fromUtf16(c.name)), c.rank) << QString::fromUtf16(c.name).toStdString();
    // A decomposed accent stays inside its word: this is not the word "cover" and an "s".
    EXPECT_EQ(AlbumCover::nameRank(QString::fromUtf16(u"cover\u0301s.jpg")), 6);
    // The hyphen does end a word, so "cover" stands alone here.
    EXPECT_EQ(AlbumCover::nameRank(QString::fromUtf16(u"cover-s.jpg")), 5);
}

TEST(AlbumCover, bestImageByRankThenSizeThenName)
{
    const qint64 mb = 1024 * 1024;
    // The order is rank, then larger size, then name by character code, where "B" comes before
    // "a". `belongs` says that the folder holds this album only; without it a name needs rank 5 or
    // better. Empty files, files over 32 MB and other extensions are dropped before ranking, so a
    // perfect name does not save them.
    struct Case {
        const char *name;
        std::vector<Candidate> candidates;
        bool belongs;
        const char *expected;
    } cases[] = {
        {"rank beats size", {{"front.png", 3 * mb}, {"Cover.JPG", 2 * mb}}, true, "Cover.JPG"},
        {"equal ranks: the larger", {{"scan cover 1.jpg", 10}, {"scan cover 2.jpg", 20}}, true, "scan cover 2.jpg"},
        {"equal sizes: the name", {{"scan cover 2.jpg", 10}, {"scan cover 1.jpg", 10}}, true, "scan cover 1.jpg"},
        {"capitals before small letters", {{"a.jpg", 10}, {"B.jpg", 10}}, true, "B.jpg"},
        {"digits before letters", {{"A.jpg", 10}, {"1.jpg", 10}}, true, "1.jpg"},
        {"the album's own folder allows any name", {{"back.jpg", 10}, {"notes.txt", 99}}, true, "back.jpg"},
        {"a shared folder needs a cover name", {{"back.jpg", 10}}, false, "none"},
        {"shared: cover names still count", {{"Artwork.png", 90}, {"folder.jpg", 50}, {"cover.jpg", 10}}, false, "cover.jpg"},
        {"shared: rank 5 counts", {{"Artwork.png", 90}, {"my cover.jpg", 10}}, false, "my cover.jpg"},
        {"shared: rank 6 does not", {{"Artwork.png", 90}}, false, "none"},
        {"empty images never win", {{"cover.jpg", 0}, {"zz.png", 1}}, true, "zz.png"},
        {"huge images are passed over", {{"cover.jpg", 32 * mb + 1}, {"front.jpg", 5}}, true, "front.jpg"},
        {"32 MB itself is fine", {{"cover.jpg", 32 * mb}, {"front.jpg", 5}}, true, "cover.jpg"},
        {"only image extensions", {{"cover.txt", 10}, {"cover.pdf", 10}, {"cover", 10}, {"x.TIFF", 1}}, true, "x.TIFF"},
        {"nothing", {}, true, "none"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(str(AlbumCover::bestImage(c.candidates, c.belongs)), c.expected) << c.name;
        // The same candidates backwards must give the same answer, since a folder may be listed in
        // any order.
        std::vector<Candidate> reversed(c.candidates.rbegin(), c.candidates.rend());
        EXPECT_EQ(str(AlbumCover::bestImage(reversed, c.belongs)), c.expected) << c.name << " (reversed)";
    }
}

TEST(AlbumCover, folderImageInRealFolders)
{
    test::TempFolder dir;
    const auto tracks = album(dir, 2);
    const QUrl folder = dir.url(QStringLiteral("Album"));

    dir.write(QStringLiteral("Album/front.png"), bytes(300));
    dir.write(QStringLiteral("Album/Cover.JPG"), bytes(200));
    dir.write(QStringLiteral("Album/notes.txt"), bytes(900));
    EXPECT_EQ(chosen(AlbumCover::folderImage(folder, tracks, {})), "Cover.JPG");
    // The whole URL this time, because the helper above compares only the name.
    EXPECT_EQ(AlbumCover::folderImage(folder, tracks, {}), dir.url(QStringLiteral("Album/Cover.JPG")));

    // Track URLs that are not standardized still count as the album's.
    std::vector<QUrl> roundabout;
    // These give paths such as Album/../Album/./01.mp3. Compared as plain text they would not
    // match the files found in the folder, which would then seem to hold another album.
    for (const QUrl &t : tracks)
        roundabout.push_back(QUrl::fromLocalFile(dir.path(QStringLiteral("Album/../Album/./")) + t.fileName()));
    QFile::remove(dir.path(QStringLiteral("Album/Cover.JPG")));
    QFile::remove(dir.path(QStringLiteral("Album/front.png")));
    // A name of rank 7 is accepted only in the album's own folder, so finding it proves that the
    // tracks were recognized.
    dir.write(QStringLiteral("Album/back.jpg"), bytes(10));
    EXPECT_EQ(chosen(AlbumCover::folderImage(folder, roundabout, {})), "back.jpg");

    // One audio file of another album makes the folder shared.
    dir.write(QStringLiteral("Album/other.FLAC"), "audio");
    // The extension counts in capitals too, and back.jpg is no longer good enough.
    EXPECT_EQ(chosen(AlbumCover::folderImage(folder, tracks, {})), "none");
}

TEST(AlbumCover, folderImageSkipsWhatIsNoPlainVisibleFileOfTheFolder)
{
    test::TempFolder dir;
    const auto tracks = album(dir, 1);
    const QUrl folder = dir.url(QStringLiteral("Album"));
    // Each entry from here on has a tempting name and one reason to be passed over: empty, hidden,
    // a folder, inside a subfolder, a link, or outside the album's folder.
    dir.write(QStringLiteral("Album/cover.jpg"), QByteArray());
    dir.write(QStringLiteral("Album/.cover.jpg"), bytes(50));
    dir.makeFolder(QStringLiteral("Album/folder.jpg"));
    dir.write(QStringLiteral("Album/Scans/front.jpg"), bytes(50));
    dir.write(QStringLiteral("elsewhere.jpg"), bytes(50));
    dir.link(dir.path(QStringLiteral("elsewhere.jpg")), QStringLiteral("Album/albumart.jpg"));
    dir.write(QStringLiteral("Album.jpg"), bytes(50)); // beside the folder, not in it
    EXPECT_EQ(chosen(AlbumCover::folderImage(folder, tracks, {})), "none");

    // One byte is enough for a plain file, even with a weak name, so the result before was due to
    // the entries and not to the folder.
    dir.write(QStringLiteral("Album/scan.png"), bytes(1));
    EXPECT_EQ(chosen(AlbumCover::folderImage(folder, tracks, {})), "scan.png");
}

TEST(AlbumCover, reservedAndUnreadableFoldersGiveNothing)
{
    test::TempFolder dir;
    const auto tracks = album(dir, 1, QStringLiteral("Music"));
    dir.write(QStringLiteral("Music/cover.jpg"), bytes(10));
    const QUrl music = dir.url(QStringLiteral("Music"));
    // The last argument lists folders that never give a picture, whatever they contain.
    EXPECT_EQ(chosen(AlbumCover::folderImage(music, tracks, {music})), "none");
    // Only the listed folder itself is ruled out, not those below it.
    EXPECT_EQ(chosen(AlbumCover::folderImage(music, tracks, {dir.url()})), "cover.jpg");
    EXPECT_EQ(chosen(AlbumCover::folderImage(dir.url(QStringLiteral("Gone")), tracks, {})), "none");

    // The lookup rules out the user's own standard folders, but not an album folder inside one.
    QDir().mkpath(QDir::homePath() + QStringLiteral("/Music/Album"));
    // Each file contains its own path, so the bytes returned tell which picture was taken.
    for (const char *name : {"Music/cover.jpg", "Music/01.mp3", "Music/Album/cover.jpg", "Music/Album/01.mp3"}) {
        QFile f(QDir::homePath() + '/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    FakeArtwork artwork;
    // The fake has no picture for any file, so the result depends on the folder alone.
    EXPECT_FALSE(AlbumCover::load({QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Music/01.mp3"))}, artwork.reader()));
    EXPECT_EQ(AlbumCover::load({QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Music/Album/01.mp3"))}, artwork.reader()),
              QByteArray("Music/Album/cover.jpg"));

    test::shareWithOthers(dir.path());
    // Without read permission the folder cannot be listed, although the picture is still in it.
    QFile::setPermissions(dir.path(QStringLiteral("Music")), QFileDevice::WriteOwner | QFileDevice::WriteOther);
    // Permissions do not bind a superuser, so the listing runs through a helper that answers only
    // where they hold.
    const auto listed = test::whereFilePermissionsHold([&]() -> QByteArray {
        return chosen(AlbumCover::folderImage(music, tracks, {})).c_str();
    });
    // Restored before the assertions, because a failed one would leave the test with a folder that
    // cannot be cleaned up.
    QFile::setPermissions(dir.path(QStringLiteral("Music")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, "none");
}

TEST(AlbumCover, loadPrefersAnEmbeddedCoverAmongTheFirstEightFiles)
{
    test::TempFolder dir;
    const auto tracks = album(dir, 12);
    dir.write(QStringLiteral("Album/cover.jpg"), "folder picture");
    FakeArtwork artwork;
    artwork.embedded["03.mp3"] = "embedded 3";
    artwork.embedded["05.mp3"] = "embedded 5";
    EXPECT_EQ(AlbumCover::load(tracks, artwork.reader()), QByteArray("embedded 3"));
    // The search stops at the first picture, so the fifth file is not asked at all.
    EXPECT_EQ(artwork.asked, (std::vector<QString>{"01.mp3", "02.mp3", "03.mp3"}));

    // Only the ninth file has one: the folder is searched instead.
    FakeArtwork ninth;
    ninth.embedded["09.mp3"] = "embedded 9";
    EXPECT_EQ(AlbumCover::load(tracks, ninth.reader()), QByteArray("folder picture"));
    // Exactly eight probes: the limit keeps a long album from being read through before its folder
    // is tried.
    EXPECT_EQ(ninth.asked.size(), 8u);
}

TEST(AlbumCover, loadReadsTheChosenFileWhole)
{
    test::TempFolder dir;
    const auto tracks = album(dir, 1);
    QByteArray picture;
    // The pattern repeats only every 251 bytes, so a missing or repeated block of a usual buffer
    // size would change the result. The largest product, 199999 · 7919, is about 1.58 billion and
    // still fits an int.
    for (int i = 0; i < 200000; ++i)
        picture += char(i * 7919 % 251);
    dir.write(QStringLiteral("Album/folder.png"), picture);
    // Larger but of rank 7 against 1, so size must not decide.
    dir.write(QStringLiteral("Album/back.png"), bytes(300000));
    FakeArtwork artwork;
    EXPECT_EQ(AlbumCover::load(tracks, artwork.reader()), picture);

    // Only the first track's own folder is searched.
    dir.write(QStringLiteral("Other/02.mp3"), "audio");
    dir.write(QStringLiteral("Other/cover.jpg"), "other");
    // The track from the other folder comes first, and with it that folder's picture.
    const std::vector<QUrl> mixed = {dir.url(QStringLiteral("Other/02.mp3")), tracks[0]};
    EXPECT_EQ(AlbumCover::load(mixed, artwork.reader()), QByteArray("other"));
}

// A folder whose name is not UTF-8: its picture is found under the folder's own bytes.
TEST(AlbumCover, loadFindsThePictureOfAFolderWhoseNameIsNotUtf8)
{
    test::TempFolder dir;
    // The byte E9 followed by a space is not valid UTF-8. The decoded name has to keep it in a
    // form that leads back to the same folder on disk.
    const QString album = LocalPath::decode("Caf\xe9 del Mar");
    dir.write(album + "/01.mp3", "audio");
    dir.write(album + "/cover.jpg", "folder picture");
    FakeArtwork artwork;
    EXPECT_EQ(AlbumCover::load({dir.url(album + "/01.mp3")}, artwork.reader()), QByteArray("folder picture"));
}

TEST(AlbumCover, loadPassesOverHugeImageFiles)
{
    test::TempFolder dir;
    const auto tracks = album(dir, 1);
    QFile huge(dir.path(QStringLiteral("Album/cover.jpg")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(AlbumCover::largestImageSize + 1)); // sparse: no real bytes written
    huge.close();
    FakeArtwork artwork;
    // The picture has the best name but is one byte over the limit, and there is nothing else to
    // take.
    EXPECT_FALSE(AlbumCover::load(tracks, artwork.reader()));
    // Rank 5 is enough once the oversized file is out of the running.
    dir.write(QStringLiteral("Album/small front.jpg"), "small");
    EXPECT_EQ(AlbumCover::load(tracks, artwork.reader()), QByteArray("small"));
}

TEST(AlbumCover, emptyListGivesNothing)
{
    FakeArtwork artwork;
    // Without a first track there is no folder to search either.
    EXPECT_FALSE(AlbumCover::load({}, artwork.reader()));
    EXPECT_TRUE(artwork.asked.empty());
}

TEST(AlbumCover, aStoppedLookupStops)
{
    // A stop counts before each probe and again before the folder is searched, but a picture
    // already found is still returned. The one-track case tests the second check: its only probe
    // is over when the stop takes effect, and cover.jpg lies ready in the folder.
    struct Case {
        const char *name;
        int tracks;
        const char *embeddedIn; // the file whose probe returns a picture, if any
        bool stopBeforeStart;
        bool stopWhileProbing;  // during the first probe
        const char *expected;
        size_t probes;
    } cases[] = {
        {"stopped before the start", 3, nullptr, true, false, "none", 0},
        {"stopped during a probe that finds nothing", 3, nullptr, false, true, "none", 1},
        {"a probe that already found a picture gives it", 3, "01.mp3", false, true, "embedded", 1},
        {"a one-track album is not searched after the stop", 1, nullptr, false, true, "none", 1},
        {"not stopped", 3, nullptr, false, false, "folder", 3},
    };
    for (const auto &c : cases) {
        test::TempFolder dir;
        const auto tracks = album(dir, c.tracks);
        dir.write(QStringLiteral("Album/cover.jpg"), "folder");
        std::stop_source stop;
        if (c.stopBeforeStart)
            stop.request_stop();
        FakeArtwork artwork;
        if (c.embeddedIn)
            artwork.embedded[c.embeddedIn] = "embedded";
        // The stop arrives during the first probe, so a second one would mean that it was ignored.
        if (c.stopWhileProbing)
            artwork.whileProbing = [&stop] { stop.request_stop(); };

        const auto result = AlbumCover::load(tracks, artwork.reader(), stop.get_token());
        EXPECT_EQ(result ? result->toStdString() : "none", c.expected) << c.name;
        // The number of probes shows where the lookup ended, which the result alone cannot tell.
        EXPECT_EQ(artwork.asked.size(), c.probes) << c.name;
    }
}

TEST(AlbumCover, embeddedPicturesOfRealFilesComeFirst)
{
    test::TempFolder root;
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489");
    std::vector<QUrl> tracks;
    for (const char *name : {"01.flac", "02.mp3"}) {
        const QString path = root.path(QString("Album/") + name);
        QDir().mkpath(root.path("Album"));
        test::makeAudioFile(path, QString(name).endsWith("flac") ? test::AudioFormat::flac : test::AudioFormat::mp3);
        tracks.push_back(QUrl::fromLocalFile(path));
    }
    root.write("Album/cover.jpg", "folder picture");
    // No reader is passed, so the real tags are read; both files have none, and the folder's
    // picture is used.
    EXPECT_EQ(AlbumCover::load(tracks), QByteArray("folder picture")) << "no file has a picture yet";

    TagChanges changes;
    changes.artwork = ArtworkChange::replace(png);
    // Only the second track gets the picture, so the lookup has to go past the first file's
    // missing one.
    TagFile::write(changes, tracks[1]);
    // The embedded bytes come back unchanged and win over cover.jpg, which is still there.
    EXPECT_EQ(AlbumCover::load(tracks), png);
}
