/*
 * Passes each call straight on to the PlayerSession it is given, keeping no state and adding no
 * checks, so the session alone decides what a call does and when it has an effect.
 */
#include "app/window/SessionOperations.h"

#include "session/PlayerSession.h"

namespace moravel::SessionOperations {

bool handleKey(PlayerSession &session, const KeyStroke &stroke)
{
    return session.handleKey(stroke);
}

void showOpenPanel(PlayerSession &session)
{
    session.showOpenPanel();
}

void open(PlayerSession &session, const QList<QUrl> &urls, OpenMode mode)
{
    // The session is handed a std::vector, so the URLs are copied over in their order; an empty
    // list arrives as an empty vector.
    session.open(std::vector<QUrl>(urls.cbegin(), urls.cend()), mode);
}

void requestAnalyze(PlayerSession &session)
{
    session.requestAnalyze();
}

void clearPlaylist(PlayerSession &session)
{
    session.clearPlaylist();
}

void undoToast(PlayerSession &session, const QUuid &toast)
{
    session.undoToast(toast);
}

void togglePlayPause(PlayerSession &session)
{
    session.togglePlayPause();
}

void play(PlayerSession &session, const QUrl &url)
{
    session.play(url);
}

void convert(PlayerSession &session, const std::vector<QUrl> &urls, const ConvertSettings &settings)
{
    session.convert(urls, settings);
}

} // namespace moravel::SessionOperations
