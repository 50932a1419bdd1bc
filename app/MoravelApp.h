#pragma once

#include "app/DialogPrompts.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace moravel {

class AppWindows;
class Appearance;
struct AppServices;
class MainWindow;
class PlayerSession;
class Updater;

// The program: the one session of the run and the update wrapper, both kept for the whole
// process, and its windows (the main window, and the properties, settings and About windows,
// each a single instance). Files
// named on the command line wait until the main window has appeared, then open: they replace
// an empty playlist and are added to one that holds tracks.
//
// Made once by main() after the application object; main thread.
class MoravelApp : public QObject {
    Q_OBJECT

public:
    // `services` and `appearance` are the program's one each, made by main(); `arguments`: the
    // command line after the program's name (files and folders).
    MoravelApp(AppServices &services, Appearance &appearance, const QStringList &arguments, QObject *parent = nullptr);
    ~MoravelApp() override;

    // Shows the main window, then opens the files given.
    void start();

    PlayerSession &session() const { return *m_session; }
    MainWindow &mainWindow() const { return *m_main; }

    // The local files and folders among command-line arguments, made absolute.
    static QList<QUrl> filesFrom(const QStringList &arguments, const QString &workingFolder);

private:
    void openPending();

    DialogPrompts m_prompts;
    std::unique_ptr<PlayerSession> m_session;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<AppWindows> m_windows;
    std::unique_ptr<MainWindow> m_main;
    QList<QUrl> m_pending;
};

} // namespace moravel
