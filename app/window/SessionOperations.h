#pragma once

#include "core/commands/KeyStroke.h"
#include "core/convert/ConvertSettings.h"
#include "session/SessionPrompts.h"

#include <QList>
#include <QUrl>
#include <QUuid>

namespace moravel {

class PlayerSession;

// The session's operations that the window's views call, in one place.
namespace SessionOperations {

// The key handler of the keyboard host: true when a command took the stroke.
bool handleKey(PlayerSession &session, const KeyStroke &stroke);

void showOpenPanel(PlayerSession &session);
void open(PlayerSession &session, const QList<QUrl> &urls, OpenMode mode);
void requestAnalyze(PlayerSession &session);
void clearPlaylist(PlayerSession &session);
// A toast's Undo: its own step, while that is still the newest.
void undoToast(PlayerSession &session, const QUuid &toast);
void togglePlayPause(PlayerSession &session);
void play(PlayerSession &session, const QUrl &url);
void convert(PlayerSession &session, const std::vector<QUrl> &urls, const ConvertSettings &settings);

} // namespace SessionOperations

} // namespace moravel
