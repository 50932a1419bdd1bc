#pragma once

// Sessions on real files: tracks of files made at test time, loaded as opening loads them, and
// waiting for the file work the session runs on its own threads.

#include "core/tracks/Track.h"
#include "session/PlayerSession.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace moravel::test {

// The track of a file that exists: its URL, folder order and size as the scan gives them, the
// title its file name.
Track fileTrack(const QString &path, int folderIndex);
// Short real audio files, one track each, numbered in folder order from `firstIndex`.
std::vector<Track> audioTracks(const QStringList &paths, int firstIndex = 0);

// The playlist as opening leaves it: tracks, index, visible list.
void loadTracks(PlayerSession &session, std::vector<Track> tracks);

// Runs queued calls until the session's file work has all come back; false when a minute went
// by first (a safety net, not a measure).
bool waitForFileWork(const PlayerSession &session);
// Runs queued calls until `done` holds; false after a minute.
bool waitFor(const std::function<bool()> &done);

// The visible list, and the playlist, by file name without extension.
QString visibleNames(const PlayerSession &session);
QString playlistNames(const PlayerSession &session);
// The selection in visible order, by file name without extension.
QString selectedNames(const PlayerSession &session);

// A runner for the session's file work that keeps each piece until the test runs it, so that
// a test can act between the jobs of one send.
struct SteppedFileWork {
    std::vector<std::function<void()>> queued;

    std::function<void(std::function<void()>)> runner()
    {
        return [this](std::function<void()> work) { queued.push_back(std::move(work)); };
    }
    // Runs the oldest piece and delivers what it handed back; false when nothing waits.
    bool step();
};

} // namespace moravel::test
