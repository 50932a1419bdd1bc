#pragma once

#include "app/desktop/FileManager.h"
#include "app/window/DialogPrompts.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace moravel {

class AppWindows;
class Appearance;
class ApplicationDelegate;
struct AppServices;
class MainWindow;
class NowPlayingCentre;
class PlayerSession;
class Updater;

// The program: the one session of the run and the update wrapper, both kept for the whole
// process, and its windows (the main window, and the properties, settings and About windows,
// each a single instance). Files handed to the program wait in the application delegate until
// the main window has appeared, then open: they replace an empty playlist and are added to one
// that holds tracks. The session's now-playing bridge publishes to the desktop's display, and
// its reveals go to the desktop's file manager.
//
// Made once by main() after the application object; main thread.
class MoravelApp : public QObject {
    Q_OBJECT

public:
    // `services`, `appearance` and `delegate` are the program's one each, made by main() (the
    // delegate holds the files given so far, and ends the run at quit); `nowPlaying` is the
    // desktop's now-playing display (none: the session has no bridge). All outlive this.
    MoravelApp(AppServices &services, Appearance &appearance, ApplicationDelegate &delegate,
               NowPlayingCentre *nowPlaying, QObject *parent = nullptr);
    ~MoravelApp() override;

    // Shows the main window; once it has appeared, the delegate opens the files given.
    void start();
    // Brings the main window forward: a later launch, the desktop's media controls.
    void raise();

    PlayerSession &session() const { return *m_session; }
    MainWindow &mainWindow() const { return *m_main; }

    // The local files and folders among command-line arguments, made absolute.
    static QList<QUrl> filesFrom(const QStringList &arguments, const QString &workingFolder);

private:
    ApplicationDelegate &m_delegate;
    DialogPrompts m_prompts;
    // Before the session, which calls it, and gone after it.
    FileManager m_fileManager;
    std::unique_ptr<PlayerSession> m_session;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<AppWindows> m_windows;
    std::unique_ptr<MainWindow> m_main;
};

} // namespace moravel
