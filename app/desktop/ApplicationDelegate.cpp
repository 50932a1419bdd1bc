/*
 * Holds files the system asks to open until the main window hands over the program's functions,
 * then opens them together. Both openURLs and mainWindowAppeared end in openPending, so either may
 * come first.
 */
#include "app/desktop/ApplicationDelegate.h"

#include "app/look/Appearance.h"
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

void ApplicationDelegate::mainWindowAppeared(Program program, Updater *updater)
{
    m_program = std::move(program);
    openPending();
    // Read from m_program, since the parameter has been moved from.
    if (updater)
        updater->setIsPlaying(m_program->isPlaying);
}

void ApplicationDelegate::openPending()
{
    if (!m_program || m_pending.isEmpty())
        return;
    // The queue is emptied before opening, so a nested call cannot open the same files twice.
    const QList<QUrl> files = std::exchange(m_pending, {});
    const OpenMode mode = m_program->hasTracks() ? OpenMode::add : OpenMode::replace;
    m_program->open(std::vector<QUrl>(files.begin(), files.end()), mode);
}

void ApplicationDelegate::willTerminate()
{
    if (m_program)
        m_program->shutDown();
}

} // namespace moravel
