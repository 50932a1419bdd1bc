#pragma once

#include "app/properties/PictureCard.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

namespace moravel {

class PlayerSession;
class PropertiesView;
class SpectrumView;
class UserDefaults;

// How many times the session has rewritten each file during the run: the number a view that
// shows what a file holds keys its reading by, so that a tag write into one file reads that
// file again and no other.
//
// Main thread.
class FileRevisions : public QObject {
    Q_OBJECT

public:
    explicit FileRevisions(PlayerSession &session, QObject *parent = nullptr);

    int of(const QUrl &url) const { return m_counts.value(url); }

signals:
    void rewritten(const QList<QUrl> &urls);

private:
    QHash<QUrl, int> m_counts;
};

// The one place where the properties views meet the session; the views themselves take plain
// values and callbacks.
namespace PropertiesWiring {

// The spectrum shows the one selected track (nothing with none or several) and is built again
// when that file is rewritten or another file is shown.
void bindSpectrum(SpectrumView &view, PlayerSession &session, FileRevisions &revisions);

// A picture card's toasts, shown by the session's toast centre.
PictureCard::ToastSink toasts(PlayerSession &session);

// The properties window's content over the session: its tag editor follows the selection
// while it is on screen and saves through the session's tag edits (one undoable step); the
// properties and the spectrum of the shown file are read again when that file was rewritten;
// "Open Containing Folder" reveals the file; "Rename from tags…" opens the rename sheet over
// the window with the pattern kept in `defaults`.
PropertiesView *makeView(PlayerSession &session, UserDefaults &defaults, QWidget *parent = nullptr);

} // namespace PropertiesWiring
} // namespace moravel
