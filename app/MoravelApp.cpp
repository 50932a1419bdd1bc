#include "app/MoravelApp.h"

#include "app/Appearance.h"
#include "app/AppWindows.h"
#include "app/MainWindow.h"
#include "app/SessionOperations.h"
#include "session/AppServices.h"
#include "session/NowPlayingSink.h"
#include "session/PlayerSession.h"
#include "session/SessionServices.h"
#include "session/Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

namespace moravel {

MoravelApp::MoravelApp(AppServices &services, Appearance &appearance, const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , m_pending(filesFrom(arguments, QDir::currentPath()))
{
    // The session is the first reader of the settings, so its start-up registers their
    // defaults before anything else reads one. The now-playing bridge comes with its own work.
    m_session = std::make_unique<PlayerSession>(SessionServices::standard(services, m_prompts, {}));
    m_updater = std::make_unique<Updater>(Updater::standardService(), services.clock);
    m_windows = std::make_unique<AppWindows>(*m_session);
    m_main = std::make_unique<MainWindow>(*m_session, services.defaults, *m_windows, m_updater.get(),
                                          [&appearance] { return appearance.reducesMotion(); },
                                          [&appearance] { appearance.toggle(); });
    m_prompts.setWindow(m_main.get());

    // Termination: a cache kept in memory goes to disk when the user has since asked for that,
    // and the analysis of files trashed in this run is forgotten.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_session->shutDown(); });
}

MoravelApp::~MoravelApp()
{
    m_main.reset();
    m_windows.reset();
    m_updater.reset();
}

QList<QUrl> MoravelApp::filesFrom(const QStringList &arguments, const QString &workingFolder)
{
    QList<QUrl> files;
    const QDir here(workingFolder);
    for (const QString &argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        if (argument.startsWith(QLatin1String("file:")))
            files.append(QUrl(argument));
        else
            files.append(QUrl::fromLocalFile(QDir::cleanPath(here.absoluteFilePath(argument))));
    }
    return files;
}

void MoravelApp::start()
{
    m_main->show();
    // Once the window is there, the updater may ask whether a track plays.
    m_updater->setIsPlaying([this] { return m_session->isPlaying(); });
    // After the window has appeared.
    QTimer::singleShot(0, this, &MoravelApp::openPending);
}

void MoravelApp::openPending()
{
    if (m_pending.isEmpty())
        return;
    const QList<QUrl> files = std::exchange(m_pending, {});
    SessionOperations::open(*m_session, files, m_session->tracks().empty() ? OpenMode::replace : OpenMode::add);
}

} // namespace moravel
