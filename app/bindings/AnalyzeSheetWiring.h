#pragma once

#include <QUrl>

#include <vector>

class QWidget;

namespace moravel {

class AnalyzeSheet;
class PlayerSession;
class UserDefaults;

// Opens the analyze sheet over `window` for the files `ids`, bound to the session and the
// settings: the notation and the skip toggle are "keyNotation" and "analyzeSkipsLowConfidence"
// (every change stored at once), the sheet's tracks and failed measurements follow the
// session, the tags are read off the main thread, the measuring is the session's, and Write
// goes to the session's key and BPM write. The sheet deletes itself when it closes.
AnalyzeSheet *openAnalyzeSheet(QWidget *window, PlayerSession &session, UserDefaults &defaults, std::vector<QUrl> ids);

} // namespace moravel
