#include "session/PlaylistSaver.h"

#include "core/base/FreedMemory.h"

#include <QMetaObject>

#include <exception>
#include <utility>

namespace moravel {

PlaylistSaver::PlaylistSaver(Clock &clock, QUrl file, std::function<std::optional<PlaylistCapture>()> snapshot,
                             double delay, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_file(std::move(file))
    , m_snapshot(std::move(snapshot))
    , m_delay(delay)
{
    m_writer.setMaxThreadCount(1);
}

PlaylistSaver::~PlaylistSaver()
{
    if (m_wait)
        m_wait->cancel();
    m_writer.waitForDone();
}

void PlaylistSaver::schedule()
{
    if (m_wait)
        m_wait->cancel();
    m_wait = m_clock.singleShot(m_delay, this, [this] { waitEnded(); });
}

void PlaylistSaver::waitEnded()
{
    m_wait.reset();
    if (m_writing) {
        // Taken up when the write under way has ended, with the playlist as it is then.
        m_due = true;
        return;
    }
    if (const std::optional<PlaylistCapture> snapshot = m_snapshot())
        startWrite(*snapshot);
}

void PlaylistSaver::startWrite(const PlaylistCapture &snapshot)
{
    if (m_lastSaved == snapshot)
        return;
    const std::uint64_t write = ++m_lastWrite;
    m_writing = write;
    ++m_writeCount;
    // The write holds its own copy of the snapshot and touches nothing else.
    m_writer.start([this, file = m_file, snapshot, write] {
        bool succeeded = true;
        try {
            snapshot.saved().save(file);
        } catch (const std::exception &) {
            succeeded = false; // not said: the next change tries again
        }
        // Writing 50,000 paths works through tens of megabytes, which would stay with this
        // thread's allocator pool.
        FreedMemory::giveBack();
        QMetaObject::invokeMethod(
            this, [this, write, snapshot, succeeded] { writeEnded(write, snapshot, succeeded); }, Qt::QueuedConnection);
    });
}

void PlaylistSaver::writeEnded(std::uint64_t write, const PlaylistCapture &snapshot, bool succeeded)
{
    // A flush took over meanwhile and wrote what came after.
    if (m_writing != write)
        return;
    m_writing.reset();
    if (succeeded)
        m_lastSaved = snapshot;
    emit written(succeeded);
    if (std::exchange(m_due, false)) {
        if (const std::optional<PlaylistCapture> next = m_snapshot())
            startWrite(*next);
    }
}

void PlaylistSaver::flush()
{
    const bool waiting = m_wait != nullptr || m_due;
    if (m_wait) {
        m_wait->cancel();
        m_wait.reset();
    }
    m_due = false;
    // The write under way ends first; its report, should it still come, is stale by then.
    m_writer.waitForDone();
    m_writing.reset();
    if (!waiting)
        return;
    const std::optional<PlaylistCapture> snapshot = m_snapshot();
    if (!snapshot || m_lastSaved == snapshot)
        return;
    ++m_lastWrite;
    ++m_writeCount;
    try {
        snapshot->saved().save(m_file);
        m_lastSaved = snapshot;
    } catch (const std::exception &) {
        // Nothing more can be done at the end.
    }
}

} // namespace moravel
