/*
 * Runs TagFile on audio files made in temporary folders: most tests write tags, then look at the
 * result both through TagFile's own reading and through helpers such as popmFrames, mp4Item and
 * propertyValues, which show how a value lies in the file. Audio is held to its length in frames,
 * and folders to their list of entries, so that a temporary copy left behind by a write shows up.
 * Tests of refused or failed writes compare the file's bytes with those taken before. The size
 * limit and the leftovers journal are state of the whole process, so the tests that set them also
 * put them back. The last test needs no file and gives holdsChanges hand-made readings.
 */
#include "core/tags/TagFile.h"
#include "core/tags/TagReader.h"
#include "core/tags/TrackRating.h"
#include "platform/AudioFileReader.h"
#include "platform/Leftovers.h"
#include "platform/LocalPath.h"
#include "platform/SystemError.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// Opens the file anew on each call, so a count taken after a write is that of the file now at the
// path, even when the write has put another file in place of the first.
std::int64_t frames(const QString &path)
{
    return AudioFileReader::open(path)->length();
}

// Only the leading bytes are those of an image; the rest is filler. The start matters because
// ArtworkChange::replace is given bytes alone, and coversAreWrittenWithTheirImageType expects the
// right MIME type from them.
const QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A464946") + QByteArray(200, 'j');
const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(200, 'p');

// Writes stop at `bytes` for as long as this lives, as on a disk that is full.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is set. By default SIGXFSZ ends the process at the
    // first write past the limit; once ignored, that write fails with EFBIG, which the code under
    // test can report. Limit and signal handling belong to the process, so other threads' writes
    // are held to them too.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        // Only the soft limit goes down. The hard limit stays as it was, since a process without
        // privileges could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the old limit returns first, so the default signal action
    // is not back in force while the small limit still holds.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
};

// One row of the round trip: a file type and, for MP3, the ID3v2 version its tag has before the
// first write.
struct Format {
    AudioFormat format;
    int id3Version; // 0: leave the fixture untagged
    // Labels the trace of a failure: {mp3, 3} gives the extension followed by " v2.3", and a
    // version of 0 gives the extension alone.
    std::string name() const { return fileExtension(format).toStdString() + (id3Version ? " v2." + std::to_string(id3Version) : ""); }
};

// MP3 comes three times because a write has to cope with a file without a prepared tag and has to
// keep an existing 2.3 or 2.4 tag at its version.
const Format everyFormat[] = {
    {AudioFormat::mp3, 0}, {AudioFormat::mp3, 3}, {AudioFormat::mp3, 4}, {AudioFormat::wav, 0}, {AudioFormat::aiff, 0},
    {AudioFormat::flac, 0}, {AudioFormat::ogg, 0}, {AudioFormat::opus, 0}, {AudioFormat::m4a, 0},
};

} // namespace

TEST(TagFile, everyFieldAndTheCoverRoundTripAndTheAudioStaysWhole)
{
    // The texts are already in the form a read returns, without outer white space and with a
    // rating from 1 to 5, so the same map serves as the change to write and as the expected
    // reading.
    const std::map<TagField, QString> fields = {
        {TagField::title, "Ünïcode “Title” ♫"}, {TagField::artist, "Artist"}, {TagField::album, "Album"},
        {TagField::albumArtist, "Album Artist"}, {TagField::year, "2019"}, {TagField::genre, "Deep House"},
        {TagField::trackNumber, "3/12"}, {TagField::bpm, "124"}, {TagField::key, "8A"}, {TagField::rating, "4"},
        {TagField::comment, "A comment"},
    };
    for (const Format &f : everyFormat) {
        SCOPED_TRACE(f.name());
        TempFolder folder;
        const QString path = taggableFile(folder, f.format);
        if (f.id3Version)
            writeId3v2(path, f.id3Version, "Old");
        const QUrl url = QUrl::fromLocalFile(path);
        // Taken before the first write; both later counts are compared with it, so audio lost in
        // either the tagging or the erasing shows.
        const std::int64_t length = frames(path);

        TagFile::write({fields, ArtworkChange::replace(jpeg)}, url);
        // The second argument asks for the cover as well. Comparing whole EditableTags also
        // catches a field that was not asked for but turned up.
        EXPECT_EQ(TagFile::read(url, true), (EditableTags{fields, jpeg}));
        EXPECT_EQ(TagFile::rating(url), 4);
        EXPECT_EQ(TagFile::artwork(url), jpeg);
        EXPECT_EQ(frames(path), length);
        // A new tag must not move the file to another ID3v2 version: one prepared as 2.3 has to be
        // 2.3 after the write.
        if (f.id3Version) {
            EXPECT_EQ(id3v2MajorVersion(path), f.id3Version);
        }

        // An erasure is a field present with an empty text. A field missing from the map means
        // "leave as it is", so all of them have to be listed here.
        std::map<TagField, QString> erased;
        for (const auto &[field, text] : fields)
            erased[field] = "";
        TagFile::write({erased, ArtworkChange::remove()}, url);
        EXPECT_EQ(TagFile::read(url, true), EditableTags{});
        EXPECT_EQ(frames(path), length);
        // The track must be the folder's sole entry after two writes, which shows that no
        // temporary copy remains.
        EXPECT_EQ(entries(folder.path()), QStringList({QFileInfo(path).fileName()}));
    }
}

// A file from an old archive whose name is not UTF-8: the tag reader, a safe write and the
// audio reader all reach it under its own bytes, and the write leaves it under that name.
TEST(TagFile, aFileWhoseNameIsNotUtf8IsReadAndWrittenUnderItsName)
{
    // Three formats with differently built tags, so the odd name passes through more than one way
    // of reading and saving.
    for (const AudioFormat format : {AudioFormat::mp3, AudioFormat::flac, AudioFormat::m4a}) {
        SCOPED_TRACE(fileExtension(format).toStdString());
        TempFolder dir;
        // In UTF-8 the byte E9 opens a three-byte sequence, which a space cannot continue, so
        // these bytes are no valid UTF-8. LocalPath::decode has to carry the byte in the QString
        // in a form that leads back to the same file name.
        const QString name = LocalPath::decode("Beyonc\xe9 - Halo.") + fileExtension(format);
        const QString path = dir.path(name);
        makeAudioFile(path, format, 0.5);
        const QUrl url = QUrl::fromLocalFile(path);
        const std::int64_t length = frames(path);

        TagChanges changes;
        changes.fields[TagField::title] = "Halo";
        // Tag text is not a path: shown turns the undecodable byte into U+FFFD, the character
        // expected for the artist further down.
        changes.fields[TagField::artist] = LocalPath::shown(LocalPath::decode("Beyonc\xe9"));
        changes.artwork = ArtworkChange::replace(jpeg);
        TagFile::write(changes, url);

        EXPECT_EQ(entries(dir.path()), QStringList({name})) << "the name and nothing beside it";
        const EditableTags written = TagFile::read(url, true);
        EXPECT_EQ(written.value(TagField::title), "Halo");
        EXPECT_EQ(written.artwork, jpeg);
        const TrackTags reading = TagReader::read(url);
        EXPECT_TRUE(reading.isPlayable);
        EXPECT_EQ(reading.title, "Halo");
        EXPECT_EQ(reading.artist, QStringLiteral("Beyonc\uFFFD"));
        ASSERT_TRUE(reading.duration);
        // The margin leaves room for the padding of lossy encoders: two MP3 frames of 1152 samples
        // at 44.1 kHz already last about 0.052 s.
        EXPECT_NEAR(*reading.duration, 0.5, 0.06);
        EXPECT_EQ(frames(path), length);
    }
}

// Sets the values with helpers instead of TagFile::write, which trims on its own and would hide
// what the read does.
TEST(TagFile, readTrimsJoinsAndLeavesOutEmptyFields)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::flac);
    setPropertyValues(path, "ARTIST", {"First", "Second"});
    setPropertyValues(path, "TITLE", {"  Title \n"});
    setPropertyValues(path, "COMMENT", {" \t "});
    setPropertyValues(path, "RATING", {"60"});
    // Picture type 3 is the front cover in FLAC and ID3 alike.
    addPicture(path, {png, "image/png", 3});
    const QUrl url = QUrl::fromLocalFile(path);
    // Two artists are joined with "; ", the comment of white space alone is absent, and a RATING
    // of 60 becomes 3 stars at 20 a star. The cover is empty here because the first read does not
    // ask for it, though the file has one.
    const EditableTags expected{{{TagField::title, "Title"}, {TagField::artist, "First; Second"}, {TagField::rating, "3"}},
                                std::nullopt};
    EXPECT_EQ(TagFile::read(url, false), expected);
    EXPECT_EQ(TagFile::read(url, true).artwork, png);

    // Zero means unrated: both ways of reading give no value instead of 0 stars.
    setPropertyValues(path, "RATING", {"0"});
    EXPECT_EQ(TagFile::read(url, false).value(TagField::rating), std::nullopt);
    EXPECT_EQ(TagFile::rating(url), std::nullopt);
}

// Two ways to be unreadable: no file at all, and a file with the right extension but no audio.
// Read and write throw, while rating and artwork answer with an empty value.
TEST(TagFile, unreadableFiles)
{
    TempFolder folder;
    const QUrl missing = folder.url("missing.flac");
    const QUrl text = QUrl::fromLocalFile(folder.write("words.mp3", "no audio in here at all"));
    for (const QUrl &url : {missing, text}) {
        try {
            TagFile::read(url, true);
            // ADD_FAILURE records the failure and goes on, so the remaining checks still run for
            // this file.
            ADD_FAILURE() << "read did not throw";
        } catch (const TagFileError &error) {
            EXPECT_EQ(error, TagFileError::unreadable(url));
        }
        EXPECT_EQ(TagFile::rating(url), std::nullopt);
        EXPECT_EQ(TagFile::artwork(url), std::nullopt);
        try {
            TagFile::write({{{TagField::title, "T"}}, std::nullopt}, url);
            ADD_FAILURE() << "write did not throw";
        } catch (const TagFileError &error) {
            // Reported for the file asked for, never for the temporary copy.
            EXPECT_EQ(error, TagFileError::unreadable(url));
        }
    }
    // The refused write must neither change the text file nor create the missing one.
    EXPECT_EQ(contents(text.toLocalFile()), "no audio in here at all");
    EXPECT_EQ(entries(folder.path()), QStringList({"words.mp3"}));
}

// For every case a rating is written as text, then checked as stars through TagFile::rating and in
// the form the format stores.
TEST(TagFile, ratingsTakeTheFormOfEachFileType)
{
    // No stars means that the text removes the rating. A number above 5 counts as 5, so "7" gives
    // 5; "0", "-2", "3.5" and empty text leave no rating.
    struct Case {
        AudioFormat format;
        const char *text;
        std::optional<int> stars;
    } cases[] = {
        {AudioFormat::mp3, "4", 4}, {AudioFormat::wav, "4", 4}, {AudioFormat::aiff, "4", 4},
        {AudioFormat::m4a, "4", 4}, {AudioFormat::flac, "4", 4}, {AudioFormat::ogg, "4", 4},
        {AudioFormat::mp3, "7", 5}, {AudioFormat::m4a, "7", 5}, {AudioFormat::flac, "7", 5},
        {AudioFormat::mp3, " 3\t", 3}, {AudioFormat::m4a, " 3 ", 3}, {AudioFormat::flac, "\t3 ", 3},
        {AudioFormat::mp3, "", std::nullopt}, {AudioFormat::m4a, "0", std::nullopt},
        {AudioFormat::flac, "", std::nullopt}, {AudioFormat::mp3, "3.5", std::nullopt},
        {AudioFormat::flac, "-2", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(fileExtension(c.format).toStdString() + " \"" + c.text + "\"");
        TempFolder folder;
        const QString path = taggableFile(folder, c.format);
        const QUrl url = QUrl::fromLocalFile(path);
        // Start from a rating of one star, so that a removal shows.
        TagFile::write({{{TagField::rating, "1"}}, std::nullopt}, url);
        // The removal cases mean something only if there was a rating to remove, so the case stops
        // here without one.
        ASSERT_EQ(TagFile::rating(url), 1);
        TagFile::write({{{TagField::rating, c.text}}, std::nullopt}, url);
        EXPECT_EQ(TagFile::rating(url), c.stars);
        // The stored text for formats that keep a percentage. It is empty when the rating is gone,
        // so the branches below can compare against it without a case of their own.
        const std::optional<QString> percent = c.stars ? TrackRating::percentText(*c.stars) : std::nullopt;
        // The three formats with ID3 tags keep stars in a POPM frame, M4A in its "rate" item, and
        // FLAC and Ogg in a RATING comment, which the default branch covers.
        switch (c.format) {
        case AudioFormat::mp3:
        case AudioFormat::wav:
        case AudioFormat::aiff: {
            const auto popm = popmFrames(path);
            if (c.stars) {
                // A new frame starts with a play counter of 0. Comparing the whole list also shows
                // that there is just one frame.
                EXPECT_EQ(popm, (std::vector<PopmFrame>{{"Windows Media Player 9 Series", TrackRating::popmValue(*c.stars), 0}}));
            } else {
                EXPECT_TRUE(popm.empty());
            }
            // A RATING text beside the POPM frame would be a second rating that could come to
            // disagree with it.
            EXPECT_EQ(propertyValues(path, "RATING"), QStringList());
            break;
        }
        case AudioFormat::m4a:
            EXPECT_EQ(mp4Item(path, "rate"), percent);
            break;
        default:
            EXPECT_EQ(propertyValues(path, "RATING"), percent ? QStringList{*percent} : QStringList());
            break;
        }
    }
}

TEST(TagFile, ratingLeavesOtherOwnersFramesAlone)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::mp3);
    // Each frame holds owner, rating byte and play counter. The bytes 64, 196 and 255 stand for 2,
    // 4 and 5 stars in this test.
    writeId3v2(path, 4, "Song", {{"someone@example.com", 255, 9}, {"Windows Media Player 9 Series", 64, 3}});
    const QUrl url = QUrl::fromLocalFile(path);
    // Our own frame decides, even over a higher rating of someone else.
    EXPECT_EQ(TagFile::rating(url), 2);
    // Byte 64 becomes 196 while the counter stays at 3: a change of rating edits the frame in
    // place and keeps the play count.
    TagFile::write({{{TagField::rating, "4"}}, std::nullopt}, url);
    EXPECT_EQ(popmFrames(path), (std::vector<PopmFrame>{{"someone@example.com", 255, 9}, {"Windows Media Player 9 Series", 196, 3}}));
    // Removal drops the program's own frame, counter included. The other owner's stays, so the
    // rating read next is 5 and not empty.
    TagFile::write({{{TagField::rating, ""}}, std::nullopt}, url);
    EXPECT_EQ(popmFrames(path), (std::vector<PopmFrame>{{"someone@example.com", 255, 9}}));
    // Without a frame of our own, the others' frames tell.
    EXPECT_EQ(TagFile::rating(url), 5);
    EXPECT_EQ(id3v2MajorVersion(path), 4);
}

// A copy made without a name takes a hidden one just before it replaces the file: a kill
// between the two leaves it there, and the next start looks only in folders written down.
TEST(TagFile, theFolderOfAHiddenCopyIsWrittenDownForTheNextStart)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::mp3);
    const QString journal = folder.path("state/leftovers.journal");
    // The journal is set through a static call and so is shared by the whole process. It is needed
    // only around the one write and is reset before the checks.
    Leftovers::setJournal(journal);
    TagFile::write({{{TagField::title, "Written"}}, std::nullopt}, QUrl::fromLocalFile(path));
    Leftovers::setJournal({});
    QFile written(journal);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // One line per item: kind, run, percent-encoded path.
    const QByteArray folderLine = "\t" + LocalPath::encode(QFileInfo(path).absolutePath()).toPercentEncoding("/") + "\n";
    // The line also names the run, which the test cannot predict, so only its beginning and end
    // are compared.
    bool noted = false;
    // split takes the line ends away, so one is added before comparing with folderLine. The tab
    // that starts folderLine makes the whole path field match and not just the tail of a longer
    // path.
    for (const QByteArray &line : written.readAll().split('\n'))
        noted = noted || (line.startsWith("folder\t") && (line + "\n").endsWith(folderLine));
    EXPECT_TRUE(noted) << "the folder is not written down";
    EXPECT_EQ(TagFile::read(QUrl::fromLocalFile(path), false).value(TagField::title), "Written");
}

TEST(TagFile, textsAreWrittenTrimmedAndEmptyTextsErase)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::ogg);
    const QUrl url = QUrl::fromLocalFile(path);
    TagFile::write({{{TagField::title, " \n Title \t\n"}, {TagField::genre, "Techno"}}, std::nullopt}, url);
    EXPECT_EQ(propertyValues(path, "TITLE"), QStringList({"Title"}));
    // The text is trimmed before it is judged, so a single space erases the title just as ""
    // would. The genre is not among the changes and has to survive.
    TagFile::write({{{TagField::title, " "}}, std::nullopt}, url);
    EXPECT_EQ(TagFile::read(url, false), (EditableTags{{{TagField::genre, "Techno"}}, std::nullopt}));
}

// Three writes on one file: a PNG over a foreign picture, a JPEG over the PNG, then an empty
// image. After each, the pictures are read from the file itself.
TEST(TagFile, coversAreWrittenWithTheirImageType)
{
    for (AudioFormat format : {AudioFormat::mp3, AudioFormat::wav, AudioFormat::aiff, AudioFormat::flac, AudioFormat::ogg,
                               AudioFormat::m4a}) {
        SCOPED_TRACE(fileExtension(format).toStdString());
        TempFolder folder;
        const QString path = taggableFile(folder, format);
        const QUrl url = QUrl::fromLocalFile(path);
        // Picture type 4 is a back cover. Exactly one picture is expected after the write, so
        // replacing the cover removes pictures of other types as well.
        addPicture(path, {"back cover", "image/jpeg", 4});
        TagFile::write({{}, ArtworkChange::replace(png)}, url);
        auto written = pictures(path);
        // Has to stop the test on failure, because the next lines index the first element.
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].data, png);
        EXPECT_EQ(written[0].mimeType, "image/png");

        TagFile::write({{}, ArtworkChange::replace(jpeg)}, url);
        written = pictures(path);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].mimeType, "image/jpeg");

        // An empty image is no cover at all, not an empty picture.
        TagFile::write({{}, ArtworkChange::replace(QByteArray())}, url);
        EXPECT_TRUE(pictures(path).empty());
        EXPECT_EQ(TagFile::artwork(url), std::nullopt);
    }
}

// Contents alone would not tell an untouched file from one rewritten with the same bytes, so the
// time of the last change is compared too.
TEST(TagFile, emptyChangesTouchNothing)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::mp3);
    const QByteArray before = contents(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    // Waits 20 ms so that a rewrite would get a later time than the one noted, even where
    // timestamps are coarse.
    usleep(20000);
    TagFile::write(TagChanges{}, QUrl::fromLocalFile(path));
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_EQ(entries(folder.path()), QStringList({"track.mp3"}));
    // Not even whether the file exists is looked at.
    TagFile::write(TagChanges{}, folder.url("missing.mp3"));
}

TEST(TagFile, writeThroughALinkKeepsTheLinkAndThePermissions)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::flac, "music/real");
    const QString link = folder.link("music/real.flac", "link.flac");
    // These flags make mode 0640, unlike the usual default, so a replacement file that merely took
    // default permissions would be noticed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const bool root = geteuid() == 0;
    // Only a privileged process may give a file to another owner, so ownership is checked just
    // when the tests run as root. A replacement made by root would belong to root unless the write
    // passes the owner on.
    if (root) {
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }

    // The write has to follow the link to its target. Putting the new file at the link's own path
    // would turn the link into a plain file and leave the target with its old title.
    TagFile::write({{{TagField::title, "Through"}}, std::nullopt}, QUrl::fromLocalFile(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(propertyValues(path, "TITLE"), QStringList({"Through"}));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    // st_mode also holds the file type; the mask keeps the permission bits and the setuid, setgid
    // and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(entries(folder.path("music")), QStringList({"real.flac"}));
}

// Replacing a file needs write access to its folder, not to the file. A read-only folder therefore
// refuses by itself, while a read-only file is protected only if the write checks the file's own
// permissions.
TEST(TagFile, aReadOnlyFileOrFolderIsLeftAsItWas)
{
    for (const bool readOnlyFolder : {false, true}) {
        SCOPED_TRACE(readOnlyFolder ? "read-only folder" : "read-only file");
        TempFolder folder;
        const QString path = taggableFile(folder, AudioFormat::mp3, "inside/track");
        const QByteArray before = contents(path);
        shareWithOthers(folder.path());
        const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        if (readOnlyFolder) {
            // The execute bits stay, since without them the file inside could not even be reached
            // and the error would have another cause.
            QFile::setPermissions(folder.path("inside"), readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        } else {
            QFile::setPermissions(path, readOnly);
        }

        // Root passes permission checks, so the write goes through a helper that makes them count.
        // The lambda returns its outcome as bytes, a different text for each way it can end, and
        // the checks are made on the result outside.
        const auto result = whereFilePermissionsHold([&] {
            try {
                TagFile::write({{{TagField::title, "Changed"}}, ArtworkChange::replace(jpeg)}, QUrl::fromLocalFile(path));
                return QByteArray("written");
            } catch (const SystemError &error) {
                return QByteArray("system error ") + QByteArray::number(error.code());
            } catch (const TagFileError &) {
                return QByteArray("tag file error");
            }
        });
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, "system error " + QByteArray::number(EACCES));
        EXPECT_EQ(contents(path), before);
        EXPECT_EQ(entries(folder.path("inside")), QStringList({"track.mp3"}));
        // Gives the owner write access again, without which the temporary folder could not be
        // emptied.
        QFile::setPermissions(folder.path("inside"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(TagFile, aFullDiskLeavesTheFileAsItWas)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::flac);
    const QByteArray before = contents(path);
    const QUrl url = QUrl::fromLocalFile(path);
    // The cover of 64 KiB is far bigger than the 1024 bytes of room in the second attempt, so that
    // attempt must fail while saving the tags.
    const TagChanges changes{{{TagField::title, "Changed"}}, ArtworkChange::replace(QByteArray(64 * 1024, 'x'))};
    {
        // The copy itself does not fit.
        FileSizeLimit limit(rlim_t(before.size() / 2));
        // With room for half the file, making the copy fails first, and the system's own error
        // comes through: EFBIG, since a size limit stands in for the full disk.
        try {
            TagFile::write(changes, url);
            ADD_FAILURE() << "write did not fail";
        } catch (const SystemError &error) {
            EXPECT_EQ(error.code(), EFBIG);
        }
    }
    // The limit ended with the block above, so these checks run under normal conditions.
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(entries(folder.path()), QStringList({"track.flac"}));
    {
        // The copy fits, the bigger tags do not.
        FileSizeLimit limit(rlim_t(before.size() + 1024));
        // Here the failure comes while the tags are saved into the copy, and it is reported as
        // notSaved for the file asked for.
        try {
            TagFile::write(changes, url);
            ADD_FAILURE() << "write did not fail";
        } catch (const TagFileError &error) {
            EXPECT_EQ(error, TagFileError::notSaved(url));
        }
    }
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(entries(folder.path()), QStringList({"track.flac"}));
    // With room again, the same write goes through.
    TagFile::write(changes, url);
    EXPECT_EQ(TagFile::read(url, false).value(TagField::title), "Changed");
}

// Each thread keeps to one file and reads back what it has just written, so a mix-up through state
// shared inside the tag code would show as a wrong title or rating.
TEST(TagFile, differentFilesCanBeTaggedOnDifferentThreadsAtOnce)
{
    TempFolder folder;
    // MP3 and FLAC come twice, so that two threads also work on the same format at once.
    const AudioFormat formats[] = {AudioFormat::mp3, AudioFormat::flac, AudioFormat::m4a, AudioFormat::wav,
                                   AudioFormat::ogg, AudioFormat::aiff, AudioFormat::mp3, AudioFormat::flac};
    std::vector<QUrl> urls;
    for (size_t i = 0; i < std::size(formats); ++i)
        urls.push_back(QUrl::fromLocalFile(taggableFile(folder, formats[i], "track" + QString::number(i))));
    std::vector<std::thread> threads;
    // One counter for each thread. The vector is sized before the threads start and no two threads
    // use the same element, so no lock is needed.
    std::vector<int> matches(urls.size(), 0);
    for (size_t i = 0; i < urls.size(); ++i) {
        // The index is captured by value because the loop changes it while the threads run; the
        // rest is by reference and outlives them through the joins.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                const QString title = QString("Thread %1 round %2").arg(i).arg(round);
                // Rounds 0 to 4 give ratings of 1 to 5, as a rating of 0 would erase the field and
                // not be read back.
                TagFile::write({{{TagField::title, title}, {TagField::rating, QString::number(round + 1)}}, std::nullopt}, urls[i]);
                const EditableTags read = TagFile::read(urls[i], false);
                if (read.value(TagField::title) == title && read.value(TagField::rating) == QString::number(round + 1))
                    ++matches[i];
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (size_t i = 0; i < urls.size(); ++i)
        EXPECT_EQ(matches[i], 5) << i;
}

// A FLAC picture's length field holds 24 bits: a cover of 16 MiB or more would be written cut
// and the file damaged. It is refused with the program's own error and the file stays as it
// was; an MP3, whose tag holds 256 MiB, takes the same cover whole.
TEST(TagFile, aCoverTheFormatCannotHoldIsRefused)
{
    // 17 << 20 is 17,825,792 bytes, above the 16,777,215 that 24 bits can express.
    const QByteArray huge = jpeg + QByteArray(17 << 20, 'h');
    TempFolder folder;
    const QString flac = taggableFile(folder, AudioFormat::flac);
    const QString mp3 = taggableFile(folder, AudioFormat::mp3);
    const QByteArray before = contents(flac);
    const QUrl flacUrl = QUrl::fromLocalFile(flac);
    try {
        TagFile::write({{{TagField::title, "Big"}}, ArtworkChange::replace(huge)}, flacUrl);
        ADD_FAILURE() << "a 17 MiB FLAC picture was written";
    } catch (const TagFileError &error) {
        EXPECT_EQ(error, TagFileError::notSaved(flacUrl));
    }
    // The title was part of the same write and would have fitted, but it is not saved either: a
    // write goes in whole or not at all.
    EXPECT_EQ(contents(flac), before);

    TagFile::write({{{TagField::title, "Big"}}, ArtworkChange::replace(huge)}, QUrl::fromLocalFile(mp3));
    EXPECT_EQ(TagFile::artwork(QUrl::fromLocalFile(mp3)), huge);
    EXPECT_EQ(entries(folder.path()), QStringList({"track.flac", "track.mp3"}));
}

// The check after a write reads the copy's tags and cover again: it passes what the changes
// ask for and nothing else.
TEST(TagFile, theCheckAfterWritingWantsTheChangesAndNothingElse)
{
    // The reading before the write. Several cases pass it again as the reading afterwards, which
    // stands for a write that changed nothing.
    const EditableTags before {{{TagField::title, "Old"}, {TagField::artist, "Artist"}, {TagField::rating, "2"}}, jpeg};
    const auto with = [&](std::map<TagField, QString> values, std::optional<QByteArray> artwork) {
        return EditableTags {std::move(values), std::move(artwork)};
    };
    // In each row, after is what the copy would read as and holds is the verdict wanted. Texts are
    // compared trimmed, so " New " is met by "New". A tempo of 128.5 read back as 128 passes, and
    // so does a rating of 7 read as 5. Taking the stars away passes with 2 still read, because
    // another owner's frame may supply them; for other texts, a field that should be gone fails
    // the check.
    const struct {
        const char *label;
        TagChanges changes;
        EditableTags after;
        bool holds;
    } cases[] = {
        {"title changed", {{{TagField::title, " New "}}, std::nullopt}, with({{TagField::title, "New"}, {TagField::artist, "Artist"}, {TagField::rating, "2"}}, jpeg), true},
        {"a tempo kept in the format's own form", {{{TagField::bpm, "128.5"}}, std::nullopt}, with({{TagField::title, "Old"}, {TagField::artist, "Artist"}, {TagField::rating, "2"}, {TagField::bpm, "128"}}, jpeg), true},
        {"a changed field missing", {{{TagField::title, "New"}}, std::nullopt}, with({{TagField::artist, "Artist"}, {TagField::rating, "2"}}, jpeg), false},
        {"an erased field still there", {{{TagField::title, ""}}, std::nullopt}, before, false},
        {"an untouched field lost", {{{TagField::title, "New"}}, std::nullopt}, with({{TagField::title, "New"}, {TagField::rating, "2"}}, jpeg), false},
        {"an untouched field altered", {{{TagField::title, "New"}}, std::nullopt}, with({{TagField::title, "New"}, {TagField::artist, "Artis"}, {TagField::rating, "2"}}, jpeg), false},
        {"stars as given", {{{TagField::rating, "7"}}, std::nullopt}, with({{TagField::title, "Old"}, {TagField::artist, "Artist"}, {TagField::rating, "5"}}, jpeg), true},
        {"stars not as given", {{{TagField::rating, "4"}}, std::nullopt}, before, false},
        {"stars taken, another program's remain", {{{TagField::rating, "0"}}, std::nullopt}, before, true},
        {"the cover lost", {{{TagField::title, "Old"}}, std::nullopt}, with({{TagField::title, "Old"}, {TagField::artist, "Artist"}, {TagField::rating, "2"}}, std::nullopt), false},
        {"a new cover cut short", {{}, ArtworkChange::replace(png)}, with(before.values, png.left(100)), false},
        {"a new cover whole", {{}, ArtworkChange::replace(png)}, with(before.values, png), true},
        {"a removed cover still there", {{}, ArtworkChange::remove()}, before, false},
        {"a removed cover gone", {{}, ArtworkChange::remove()}, with(before.values, std::nullopt), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TagFile::holdsChanges(c.changes, before, c.after), c.holds) << c.label;
}
