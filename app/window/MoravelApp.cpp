#include "app/window/MoravelApp.h"

#include "app/bindings/DelegateBinding.h"
#include "app/bindings/PreferencesWiring.h"
#include "app/desktop/ApplicationDelegate.h"
#include "app/look/Appearance.h"
#include "app/window/AppWindows.h"
#include "app/window/MainWindow.h"
#include "platform/LocalPath.h"
#include "session/AppServices.h"
#include "session/NowPlaying.h"
#include "session/PlayerSession.h"
#include "session/SessionServices.h"
#include "session/Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

namespace moravel {

MoravelApp::MoravelApp(AppServices &services, Appearance &appearance, ApplicationDelegate &delegate,
                       NowPlayingCentre *nowPlaying, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_fileManager(QDBusConnection::sessionBus())
{
    // The session is the first reader of the settings, so its start-up registers their
    // defaults before anything else reads one.
    auto bridge = [nowPlaying](PlayerSession &session) -> std::unique_ptr<NowPlayingSink> {
        if (!nowPlaying)
            return nullptr;
        return std::make_unique<NowPlaying>(session, *nowPlaying);
    };
    SessionServices sessionServices = SessionServices::standard(services, m_prompts, bridge);
    sessionServices.reveal = [this](const std::vector<QUrl> &urls) { m_fileManager.reveal(urls); };
    m_session = std::make_unique<PlayerSession>(std::move(sessionServices));
    m_updater = std::make_unique<Updater>(Updater::standardService(), services.clock);
    m_windows = std::make_unique<AppWindows>(*m_session, services.defaults, [&appearance] { return appearance.reducesMotion(); });
    m_main = std::make_unique<MainWindow>(*m_session, services.defaults, *m_windows, m_updater.get(),
                                          [&appearance] { return appearance.reducesMotion(); },
                                          [&appearance] { appearance.toggle(); });
    m_prompts.setWindow(m_main.get());
    m_windows->setSettingsView([this, &services, &appearance] {
        return PreferencesWiring::makeProgramSettingsView(*m_session, services.defaults, appearance, m_updater.get());
    });

    // Termination: a cache kept in memory goes to disk when the user has since asked for that,
    // and the analysis of files trashed in this run is forgotten.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_delegate.willTerminate(); });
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
            files.append(LocalPath::inProgramForm(QUrl(argument)));
        else
            files.append(QUrl::fromLocalFile(QDir::cleanPath(here.absoluteFilePath(argument))));
    }
    return files;
}

void MoravelApp::start()
{
    m_main->show();
    // The main window's appear action, once it has appeared: the delegate keeps the session and
    // opens what waits, and the updater may ask whether a track plays.
    // What could not be read of the program's own files is told where the user sees it.
    QTimer::singleShot(0, this, [this] {
        m_session->tellOfDamagedFiles();
        m_delegate.mainWindowAppeared(DelegateBinding::program(*m_session), m_updater.get());
    });
}

void MoravelApp::raise()
{
    if (m_main->isMinimized())
        m_main->showNormal();
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
}

} // namespace moravel
