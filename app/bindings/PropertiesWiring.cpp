/*
 * Connects the properties window and its spectrum to the session. A file rewrite first raises that
 * file's count in FileRevisions and is then announced, and the views fetch the new count when they
 * refresh. The properties view itself knows only the callbacks in its Host, while the tag editor,
 * its wiring and the revisions live as one group of objects below the view.
 */
#include "app/bindings/PropertiesWiring.h"

#include "app/bindings/RenameSheetWiring.h"
#include "app/bindings/TagEditorWiring.h"
#include "app/properties/PropertiesView.h"
#include "app/properties/SpectrumView.h"
#include "app/tageditor/TagEditor.h"
#include "session/PlayerSession.h"
#include "session/ToastCenter.h"

#include <QPointer>

namespace moravel {

FileRevisions::FileRevisions(PlayerSession &session, QObject *parent) : QObject(parent)
{
    // A missing entry starts at 0, so a file's first rewrite makes it 1, and files never rewritten
    // read 0 through of().
    connect(&session, &PlayerSession::filesRewritten, this, [this](const QList<QUrl> &urls) {
        for (const QUrl &url : urls)
            ++m_counts[url];
        // Sent after all counts are raised, so that a listener calling of() gets the new numbers.
        emit rewritten(urls);
    });
}

namespace PropertiesWiring {

void bindSpectrum(SpectrumView &view, PlayerSession &session, FileRevisions &revisions)
{
    const auto update = [&view, &session, &revisions] {
        const std::vector<Track> selected = session.selectedTracks();
        // After a second rewrite of the selected file the view gets the same track with revision 2
        // in place of 1, which tells the two readings apart.
        if (selected.size() == 1)
            view.setTrack(selected.front(), revisions.of(selected.front().url));
        else
            view.setTrack(std::nullopt, 0);
    };
    QObject::connect(&session, &PlayerSession::selectedIDsChanged, &view, update);
    QObject::connect(&session, &PlayerSession::tracksChanged, &view, update);
    QObject::connect(&revisions, &FileRevisions::rewritten, &view, update);
    // The signals report changes only, so the present selection is shown by hand.
    update();
}

PictureCard::ToastSink toasts(PlayerSession &session)
{
    return [&session](const QString &title, const QString &detail, bool isWarning) {
        session.toasts().show(title, detail, std::nullopt, false, isWarning);
    };
}

PropertiesView *makeView(PlayerSession &session, UserDefaults &defaults, QWidget *parent)
{
    auto *editor = new TagEditor();
    // Revisions and feed are children of the editor, which becomes a child of the view below. That
    // keeps the bare pointers in the host's callbacks valid for as long as the view's own widgets
    // exist.
    auto *revisions = new FileRevisions(session, editor);
    auto *feed = new TagEditorWiring(*editor, session, editor);
    QPointer<PlayerSession> guarded(&session);

    PropertiesView::Host host;
    // Once the session is gone the lookup finds no track, and the selection below counts as empty.
    host.track = [guarded](const QUrl &url) { return guarded ? guarded->track(url) : std::nullopt; };
    host.hasSelection = [guarded] { return guarded && !guarded->selectedTracks().empty(); };
    host.revision = [revisions](const QUrl &url) { return revisions->of(url); };
    host.save = [feed](std::function<void()> done) { feed->save(std::move(done)); };
    host.reveal = [guarded](const QUrl &url) {
        if (guarded)
            guarded->revealFile(url);
    };
    host.toast = toasts(session);
    // An unseen view pauses the feed; showing it again makes the feed look at the selection it
    // missed.
    host.visible = [feed](bool visible) { feed->setPaused(!visible); };
    auto *view = new PropertiesView(*editor, std::move(host), parent);
    view->setRenameFromTags([view, guarded, &defaults](const std::vector<QUrl> &urls) {
        if (guarded)
            openRenameSheet(view->window(), *guarded, defaults, urls);
    });
    // The editor and what hangs on it go with the view, after the view's own widgets.
    editor->setParent(view);

    QObject::connect(&session, &PlayerSession::tracksChanged, view, &PropertiesView::refresh);
    QObject::connect(&session, &PlayerSession::selectedIDsChanged, view, &PropertiesView::refresh);
    QObject::connect(&session, &PlayerSession::selectedIDChanged, view, &PropertiesView::refresh);
    QObject::connect(revisions, &FileRevisions::rewritten, view, &PropertiesView::refresh);
    return view;
}

} // namespace PropertiesWiring
} // namespace moravel
