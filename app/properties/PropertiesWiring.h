#pragma once

#include "app/properties/PictureCard.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

namespace moravel {

class PlayerSession;
class SpectrumView;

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

} // namespace PropertiesWiring
} // namespace moravel
