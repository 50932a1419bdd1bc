/*
 * Makes real files and tracks for tests, loads them into a session, waits for its background work
 * and turns its lists into strings a test can compare. Tracks go from audioTracks through
 * fileTrack to loadTracks; the name helpers then read the session back, and SteppedFileWork lets a
 * test run file work piece by piece.
 */
#include "tests/session/SessionFiles.h"

#include "core/tracks/TrackIndices.h"
#include "tests/support/AudioFixtures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <stdexcept>

namespace moravel::test {

Track fileTrack(const QString &path, int folderIndex)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw std::runtime_error("no file at " + path.toStdString());
    Track t(QUrl::fromLocalFile(path), folderIndex);
    t.size = info.size();
    t.title = info.completeBaseName();
    // Counts as tagged with the file name for its title; no tags are read here.
    t.tagsLoaded = true;
    return t;
}

std::vector<Track> audioTracks(const QStringList &paths, int firstIndex)
{
    std::vector<Track> tracks;
    for (const QString &path : paths) {
        makeAudioFile(path, AudioFormat::wav, 0.2);
        // The file must exist by now, as fileTrack throws otherwise; from firstIndex 3, two paths
        // get 3 and 4.
        tracks.push_back(fileTrack(path, firstIndex++));
    }
    return tracks;
}

void loadTracks(PlayerSession &session, std::vector<Track> tracks)
{
    session.setTracks(std::move(tracks));
    session.rebuildIndex();
    session.refreshOrder();
}

bool waitFor(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 60000);
}

bool waitForFileWork(const PlayerSession &session)
{
    return waitFor([&] { return session.pendingFileWork() == 0; });
}

namespace {

QString joined(const std::vector<Track> &tracks)
{
    QStringList names;
    for (const Track &t : tracks)
        names << t.fileStem();
    return names.join(' ');
}

} // namespace

QString visibleNames(const PlayerSession &session)
{
    return joined(tracksAt(session.tracks(), session.order()));
}

QString playlistNames(const PlayerSession &session)
{
    return joined(session.tracks());
}

QString selectedNames(const PlayerSession &session)
{
    std::vector<Track> selected;
    // Walking the visible order leaves out a selected track that is not visible.
    for (const TrackIndex i : session.order())
        if (session.selectedIDs().contains(session.tracks()[i].url))
            selected.push_back(session.tracks()[i]);
    return joined(selected);
}

bool SteppedFileWork::step()
{
    if (queued.empty())
        return false;
    // Taken off the queue before it runs, since the work may queue more and move the vector's
    // elements.
    std::function<void()> work = std::move(queued.front());
    queued.erase(queued.begin());
    work();
    QCoreApplication::processEvents();
    return true;
}

} // namespace moravel::test
