#pragma once

#include "session/PlayerSession.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

namespace moravel {

class Appearance;
class Updater;

// What the desktop hands the program as a whole, as opposed to one of its windows: the
// saved appearance before the first window shows; files given on the command line or handed
// over by a later launch, which wait until the main window has appeared and then open in the
// session (replacing an empty playlist, added to one with tracks); and the end of the run,
// where a waveform cache kept in memory goes to disk if the user has since asked for that, and
// the analysis of files trashed in this run is forgotten.
//
// The session is set when the main window first appears and kept from then on, also while
// the window is closed, so files handed over later open at once.
//
// Main thread.
class ApplicationDelegate : public QObject {
    Q_OBJECT

public:
    explicit ApplicationDelegate(QObject *parent = nullptr);

    // Before launch ends: the saved appearance, so the first window opens in it.
    void willFinishLaunching(Appearance &appearance);
    // Files handed to the program: the file URLs among `urls`, in order, join the waiting
    // ones; they open at once when the main window has already appeared.
    void openURLs(const QList<QUrl> &urls);
    // The main window's appear action: keeps the session, opens what waits, and gives the
    // update wrapper (if any) a question whether the session plays.
    void mainWindowAppeared(PlayerSession &session, Updater *updater);
    // Opens what waits in one call, when there is a session.
    void openPending();
    // The end of the run; nothing when the main window never appeared.
    void willTerminate();

    PlayerSession *session() const { return m_session; }
    const QList<QUrl> &pending() const { return m_pending; }

private:
    QPointer<PlayerSession> m_session;
    QList<QUrl> m_pending;
};

} // namespace moravel
