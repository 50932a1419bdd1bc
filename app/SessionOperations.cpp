#include "app/SessionOperations.h"

#include "session/PlayerSession.h"

namespace moravel::SessionOperations {

// Not offered by the session yet: PlayerSession::handleKey (the command dispatch).
bool handleKey(PlayerSession &, const KeyStroke &)
{
    return false;
}

// Not offered by the session yet: PlayerSession::showOpenPanel.
void showOpenPanel(PlayerSession &) {}

// Not offered by the session yet: PlayerSession::open.
void open(PlayerSession &, const QList<QUrl> &, OpenMode) {}

// Not offered by the session yet: PlayerSession::requestAnalyze.
void requestAnalyze(PlayerSession &) {}

// Not offered by the session yet: PlayerSession::clearPlaylist.
void clearPlaylist(PlayerSession &) {}

// Not offered by the session yet: PlayerSession::undo.
void undo(PlayerSession &) {}

// Not offered by the session yet: PlayerSession::togglePlayPause.
void togglePlayPause(PlayerSession &) {}

// Not offered by the session yet: PlayerSession::play.
void play(PlayerSession &, const QUrl &) {}

// Not offered by the session yet: PlayerSession::convert.
void convert(PlayerSession &, const std::vector<QUrl> &, const ConvertSettings &) {}

} // namespace moravel::SessionOperations
