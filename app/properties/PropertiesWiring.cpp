/*
 * Turns session signals into plain calls on the spectrum view, and a picture card's toast calls
 * into session ones. A rewrite is counted by `FileRevisions` before the view hears of it, so the
 * view gets the same file with a new number.
 */
#include "app/properties/PropertiesWiring.h"

#include "app/properties/SpectrumView.h"
#include "session/PlayerSession.h"

namespace moravel {

FileRevisions::FileRevisions(PlayerSession &session, QObject *parent) : QObject(parent)
{
    connect(&session, &PlayerSession::filesRewritten, this, [this](const QList<QUrl> &urls) {
        for (const QUrl &url : urls)
            ++m_counts[url];
        // Emitted after the counting, so a slot that calls `of` already reads the new number.
        emit rewritten(urls);
    });
}

namespace PropertiesWiring {

void bindSpectrum(SpectrumView &view, PlayerSession &session, FileRevisions &revisions)
{
    // The lambda holds references: the session and the revisions must both last while either can
    // still signal the view.
    const auto update = [&view, &session, &revisions] {
        const std::vector<Track> selected = session.selectedTracks();
        if (selected.size() == 1)
            view.setTrack(selected.front(), revisions.of(selected.front().url));
        else
            view.setTrack(std::nullopt, 0);
    };
    QObject::connect(&session, &PlayerSession::selectedIDsChanged, &view, update);
    QObject::connect(&session, &PlayerSession::tracksChanged, &view, update);
    QObject::connect(&revisions, &FileRevisions::rewritten, &view, update);
    // The signals report later changes only; this hands over the present selection.
    update();
}

PictureCard::ToastSink toasts(PlayerSession &session)
{
    return [&session](const QString &title, const QString &detail, bool isWarning) {
        session.toasts().show(title, detail, std::nullopt, false, isWarning);
    };
}

} // namespace PropertiesWiring
} // namespace moravel
