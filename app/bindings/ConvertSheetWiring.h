#pragma once

#include <QUrl>

#include <vector>

class QWidget;

namespace moravel {

class ConvertSheet;
class PlayerSession;
class UserDefaults;

// Opens the convert sheet over `window` for the files `ids`: the settings come from and go to
// "convertSettings", the sheet's tracks follow the playlist, and Convert goes to the session's
// convert run. The sheet deletes itself when it closes.
ConvertSheet *openConvertSheet(QWidget *window, PlayerSession &session, UserDefaults &defaults, std::vector<QUrl> ids);

} // namespace moravel
