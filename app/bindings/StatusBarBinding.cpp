#include "app/bindings/StatusBarBinding.h"

#include "app/statusbar/StatusBar.h"
#include "core/tracks/Track.h"
#include "session/PlayerSession.h"

namespace moravel {

StatusBarBinding::StatusBarBinding(PlayerSession &session, StatusBar &bar)
    : QObject(&bar)
    , m_session(session)
    , m_bar(bar)
{
    const auto showTrackText = [this] { m_bar.setTrackText(m_session.statusText()); };
    for (auto signal : {&PlayerSession::orderChanged, &PlayerSession::tracksChanged, &PlayerSession::filterTextChanged})
        connect(&session, signal, this, showTrackText);
    connect(&session, &PlayerSession::tracksChanged, this, [this] {
        // Tracks changed where they stand (tag readings merged a slice at a time as a big folder
        // loads) keep the total; their count of ready tracks follows with the progress, rather
        // than a look at every track for each slice.
        if (m_session.mergedPositions()) {
            if (!m_progressDue.isActive())
                m_progressDue.start();
            return;
        }
        showPlaylistCounts();
    });
    m_progressDue.setSingleShot(true);
    m_progressDue.setInterval(progressIntervalMs);
    connect(&m_progressDue, &QTimer::timeout, this, &StatusBarBinding::showPlaylistCounts);
    connect(&session, &PlayerSession::readyURLsChanged, this, [this] {
        if (!m_progressDue.isActive())
            m_progressDue.start();
    });
    connect(&session, &PlayerSession::keyBindingsChanged, this, [this] { m_bar.setKeyBindings(m_session.keyBindings()); });
    bar.setOnClear([s = &session] { s->clearPlaylist(); });
    showTrackText();
    showPlaylistCounts();
    bar.setKeyBindings(session.keyBindings());
}

void StatusBarBinding::showPlaylistCounts()
{
    const std::size_t total = m_session.tracks().size();
    // The ready count looks at every track: asked only while the progress shows.
    m_bar.setPlaylistCounts(total > 0 ? m_session.readyCount() : 0, int(total));
}

} // namespace moravel
