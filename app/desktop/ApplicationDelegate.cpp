#include "app/desktop/ApplicationDelegate.h"

#include "app/look/Appearance.h"
#include "session/PlayerSession.h"
#include "session/SessionPrompts.h"
#include "session/Updater.h"

#include <vector>

namespace moravel {

ApplicationDelegate::ApplicationDelegate(QObject *parent)
    : QObject(parent)
{
}

void ApplicationDelegate::willFinishLaunching(Appearance &appearance)
{
    appearance.apply(appearance.choice());
}

void ApplicationDelegate::openURLs(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            m_pending.append(url);
    openPending();
}

void ApplicationDelegate::mainWindowAppeared(PlayerSession &session, Updater *updater)
{
    m_session = &session;
    openPending();
    if (updater)
        updater->setIsPlaying([weak = QPointer<PlayerSession>(&session)] { return weak && weak->isPlaying(); });
}

void ApplicationDelegate::openPending()
{
    if (!m_session || m_pending.isEmpty())
        return;
    const QList<QUrl> files = std::exchange(m_pending, {});
    const OpenMode mode = m_session->tracks().empty() ? OpenMode::replace : OpenMode::add;
    m_session->open(std::vector<QUrl>(files.begin(), files.end()), mode);
}

void ApplicationDelegate::willTerminate()
{
    // The session copies a cache kept in memory to disk when "sessionOnlyCache" has since been
    // turned off, and only then forgets the trashed files' rows, in its own cache.
    if (m_session)
        m_session->shutDown();
}

} // namespace moravel
