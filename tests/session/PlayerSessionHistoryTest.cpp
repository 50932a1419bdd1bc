// The phrases that name a files step in toasts: its count, its detail line, and the file name
// of a single rename.
#include "session/PlayerSession.h"
#include "session/history/StepPhrases.h"

#include <gtest/gtest.h>

using namespace moravel;

namespace {

// Feeds hand-built history entries and file actions to PlayerSession's static phrase functions; no
// session is started and the paths are made up. The small builders give a lone track or a whole
// album folder, and the table pairs lists of these with the count and detail expected.
Track track(const QString &path)
{
    return Track(QUrl::fromLocalFile(path), 0);
}

HistoryEntry single(const QString &path)
{
    return {FileAction::moved(QUrl::fromLocalFile(path), QUrl::fromLocalFile("/out/x.mp3")), track(path), "Keepers", {}};
}

// One entry stands for the whole folder: its action moves the root, and the tracks travel along in
// the AlbumEntry. tracks must be at least 1, since the first one is also used as the entry's own
// track.
HistoryEntry album(const QString &folder, int tracks)
{
    std::vector<Track> list;
    for (int i = 1; i <= tracks; ++i)
        list.push_back(track(folder + QString("/%1.mp3").arg(i)));
    const QUrl root = QUrl::fromLocalFile(folder);
    return {FileAction::moved(root, QUrl::fromLocalFile("/out/Album")), list.front(), "Keepers", AlbumEntry{root, list}};
}

struct PhraseCase {
    const char *name;
    std::vector<HistoryEntry> entries;
    QString count;
    std::optional<QString> detail;
};

} // namespace

TEST(PlayerSessionHistory, countAndDetailOfFilesSteps)
{
    // The count starts with a space so that it can follow a verb directly, and is empty for no
    // entry or a single track. Albums alone are counted as albums; mixed with tracks, everything
    // is counted in tracks, so an album of 12 and two singles give 12 + 1 + 1 = 14.
    const PhraseCase cases[] = {
        {"nothing", {}, "", std::nullopt},
        {"one track", {single("/in/Night Drive.mp3")}, "", QString("Night Drive")},
        {"two tracks", {single("/in/a.mp3"), single("/in/b.mp3")}, " 2 tracks", std::nullopt},
        {"four tracks", {single("/in/a.mp3"), single("/in/b.mp3"), single("/in/c.mp3"), single("/in/d.mp3")}, " 4 tracks",
         std::nullopt},
        {"one album", {album("/in/Blue Album", 12)}, " the album", QString("Blue Album")},
        {"two albums", {album("/in/A", 3), album("/in/B", 2)}, " 2 albums", std::nullopt},
        {"an album and two tracks", {album("/in/A", 12), single("/in/x.mp3"), single("/in/y.mp3")}, " 14 tracks",
         std::nullopt},
        {"a one-track album and nothing else", {album("/in/Single", 1)}, " the album", QString("Single")},
    };
    for (const PhraseCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayerSession::stepCount(c.entries), c.count);
        EXPECT_EQ(PlayerSession::stepDetail(c.entries), c.detail);
    }
}

TEST(PlayerSessionHistory, renameDetailNamesOnlyASingleRename)
{
    const FileAction renamed = FileAction::renamed(QUrl::fromLocalFile("/in/old name.mp3"), QUrl::fromLocalFile("/in/New.mp3"));
    // The flag picks the side of the rename: true gives the old file name, false the new one. Two
    // renames, a move or an empty list give no detail.
    EXPECT_EQ(PlayerSession::renameDetail({renamed}, true), QString("old name.mp3"));
    EXPECT_EQ(PlayerSession::renameDetail({renamed}, false), QString("New.mp3"));
    EXPECT_EQ(PlayerSession::renameDetail({renamed, renamed}, true), std::nullopt);
    EXPECT_EQ(PlayerSession::renameDetail({FileAction::moved(QUrl::fromLocalFile("/a.mp3"), QUrl::fromLocalFile("/b/a.mp3"))}, true),
              std::nullopt);
    EXPECT_EQ(PlayerSession::renameDetail({}, false), std::nullopt);
}
