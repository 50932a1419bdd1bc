#pragma once

#include <QObject>
#include <QTimer>

namespace moravel {

class PlayerSession;
class StatusBar;

// Where the status bar meets the session: the status line follows the visible list, the
// playlist and the filter; the clear button and the waveform progress follow the playlist;
// the key hints follow the key bindings; the clear button clears the playlist. Waveforms that
// become ready move the progress at most ten times a second: a folder whose waveforms come
// from the cache reports thousands at once. It lives as long as the bar. Main thread.
class StatusBarBinding : public QObject {
    Q_OBJECT

public:
    static constexpr int progressIntervalMs = 100;

    // The session must outlive the bar.
    StatusBarBinding(PlayerSession &session, StatusBar &bar);

private:
    void showPlaylistCounts();

    PlayerSession &m_session;
    StatusBar &m_bar;
    QTimer m_progressDue;
};

} // namespace moravel
