#pragma once

#include <QUrl>

#include <vector>

class QWidget;

namespace moravel {

class PlayerSession;
class RenameSheet;
class UserDefaults;

// Opens the rename sheet over `window` for the files `ids`, bound to the session and the
// settings: the pattern is the "renamePattern" setting (every edit stored at once), the
// sheet's tracks follow the playlist, the tags are read off the main thread, and Rename goes to
// the session's rename from tags. The sheet deletes itself when it closes.
RenameSheet *openRenameSheet(QWidget *window, PlayerSession &session, UserDefaults &defaults, std::vector<QUrl> ids);

} // namespace moravel
