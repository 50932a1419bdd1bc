/*
 * Hands the view five session properties, each once at binding and again on its own change signal.
 * The actions and the judge are made separately: bind() does not install them, so whoever builds
 * the view has to pass them in.
 */
#include "app/bindings/EmptyStateBinding.h"

#include "session/PlayerSession.h"

namespace moravel::EmptyStateBinding {

EmptyStateActions actions(PlayerSession &session)
{
    // Filled by position, so the order has to match the fields of EmptyStateActions.
    return {[s = &session] { s->showOpenPanel(); },
            [s = &session](const std::vector<QUrl> &urls, OpenMode mode) { s->open(urls, mode); },
            [s = &session] { s->grantPlaylistAccess(); }, [s = &session] { s->resumePendingPlaylist(); }};
}

RecentFolderProbe::Judge judge(const PlayerSession &session)
{
    return RecentFolderProbe::standardJudge(session.folderAccess());
}

void bind(PlayerSession &session, EmptyState &view)
{
    auto *s = &session;
    QObject::connect(s, &PlayerSession::accessRequestChanged, &view, [s, &view] { view.setAccessRequest(s->accessRequest()); });
    QObject::connect(s, &PlayerSession::messageChanged, &view, [s, &view] { view.setMessage(s->message()); });
    QObject::connect(s, &PlayerSession::isLoadingChanged, &view, [s, &view] { view.setLoading(s->isLoading()); });
    QObject::connect(s, &PlayerSession::keyBindingsChanged, &view, [s, &view] { view.setKeyBindings(s->keyBindings()); });
    QObject::connect(s, &PlayerSession::recentOpenedChanged, &view, [s, &view] { view.setRecentFolders(s->recentOpened()); });
    // Drives coming or going leave the list itself alone, so the view judges the folders it has.
    // There is no value to hand over, hence no matching call among the first ones below.
    QObject::connect(s, &PlayerSession::volumesChangedChanged, &view, [&view] { view.rejudgeRecentFolders(); });
    view.setAccessRequest(session.accessRequest());
    view.setMessage(session.message());
    view.setLoading(session.isLoading());
    view.setKeyBindings(session.keyBindings());
    view.setRecentFolders(session.recentOpened());
}

} // namespace moravel::EmptyStateBinding
