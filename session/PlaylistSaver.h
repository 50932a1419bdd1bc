#pragma once

#include "core/base/Clock.h"
#include "core/tracks/SavedPlaylist.h"

#include <QObject>
#include <QThreadPool>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

namespace moravel {

// Writes the saved playlist behind the session: `delay` after the last of a burst of changes,
// one write at a time on a thread of its own, never two at once. When the wait is over it asks
// for the playlist as it is then; a snapshot equal to the one last written is not written
// again. A wait that ends while a write runs is taken up when that write has ended, with the
// playlist as it is then. Only a write that succeeded counts as saved: after a failure the
// next change writes again, whatever it changed.
//
// Main thread only, except the writes. Its end waits for the write under way; a save still
// waiting is dropped then, unless `flush` wrote it first.
class PlaylistSaver : public QObject {
    Q_OBJECT

public:
    static constexpr double standardDelay = 0.5;

    // `snapshot` gives the playlist to save now, or none to leave the file as it is.
    PlaylistSaver(Clock &clock, QUrl file, std::function<std::optional<PlaylistCapture>()> snapshot,
                  double delay = standardDelay, QObject *parent = nullptr);
    ~PlaylistSaver() override;
    PlaylistSaver(const PlaylistSaver &) = delete;
    PlaylistSaver &operator=(const PlaylistSaver &) = delete;

    // (Re)starts the wait.
    void schedule();
    // For the end of the program: waits for the write under way, then writes a save that is
    // still waiting (or waiting for that write) at once. Blocks on the disk.
    void flush();

    // The playlist as last written successfully in this run; none before.
    const std::optional<PlaylistCapture> &lastSaved() const { return m_lastSaved; }
    bool isWaiting() const { return m_wait != nullptr; }
    bool isWriting() const { return m_writing.has_value(); }
    // Writes started in this run (flushed ones included), for tests.
    int writeCount() const { return m_writeCount; }

signals:
    // A write has ended, well or not.
    void written(bool succeeded);

private:
    void waitEnded();
    void startWrite(const PlaylistCapture &snapshot);
    void writeEnded(std::uint64_t write, const PlaylistCapture &snapshot, bool succeeded);

    Clock &m_clock;
    const QUrl m_file;
    const std::function<std::optional<PlaylistCapture>()> m_snapshot;
    const double m_delay;
    TimerHandle m_wait;
    // The number of the write under way; none when no write runs.
    std::optional<std::uint64_t> m_writing;
    std::uint64_t m_lastWrite = 0;
    // A wait ended while a write ran.
    bool m_due = false;
    int m_writeCount = 0;
    std::optional<PlaylistCapture> m_lastSaved;
    // One thread: writes never overlap. Declared last, so that it ends (and waits) first.
    QThreadPool m_writer;
};

} // namespace moravel
