// The waveform pane in a window of its own, for looking at it and trying it by hand or under
// Xvfb until the settings window hosts it (not part of the program):
//
//     moravel-waveformpane-showcase [--dark] [--bars NAME] [--colour NAME] [--half]
//                                    [--cache-rows N]
//     moravel-waveformpane-showcase --program [FILE…]
//
// The first form starts a session on settings and a cache in a temporary folder; the settings
// given are stored first, and --cache-rows puts that many waveforms into the cache. The second
// runs the program itself (its main window, settings and folders, as the program does: point
// XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME elsewhere to keep it apart), opens the
// files given and shows the pane beside it over the same session and settings, so that a change
// in the pane can be watched in the main window's waveform.
#include "app/bindings/WaveformPaneWiring.h"
#include "app/desktop/ApplicationDelegate.h"
#include "app/look/Appearance.h"
#include "app/look/DesktopPreferences.h"
#include "app/look/Theme.h"
#include "app/waveformpane/WaveformPane.h"
#include "app/window/MoravelApp.h"
#include "core/analysis/WaveformCache.h"
#include "platform/FileSystem.h"
#include "platform/UserDefaults.h"
#include "session/AppServices.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionRig.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDateTime>

using namespace moravel;

namespace {

QString argumentAfter(const QStringList &args, const QString &name)
{
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

int runProgram(QApplication &app, const QStringList &args)
{
    QStringList files = args.mid(args.indexOf(QStringLiteral("--program")) + 1);
    AppServices services;
    DesktopPreferences desktop(QDBusConnection::sessionBus());
    Appearance appearance(services.defaults, desktop);
    ApplicationDelegate delegate;
    delegate.willFinishLaunching(appearance);
    delegate.openURLs(MoravelApp::filesFrom(files, FileSystem::workingFolder()));
    MoravelApp player(services, appearance, delegate, nullptr);
    player.start();

    WaveformPane *pane = makeWaveformPane(player.session(), services.defaults);
    pane->setWindowTitle(QStringLiteral("Waveform and cache"));
    pane->setAttribute(Qt::WA_QuitOnClose, false);
    pane->resize(760, 980);
    pane->move(830, 10);
    pane->show();
    const int result = app.exec();
    delete pane;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QStringList args = QApplication::arguments();
    if (args.contains(QStringLiteral("--program")))
        return runProgram(app, args);

    Theme::applyScheme(args.contains(QStringLiteral("--dark")) ? ColourScheme::dark : ColourScheme::light);
    test::SessionRig rig;
    PlayerSession &session = rig.start();
    if (const QString style = argumentAfter(args, QStringLiteral("--bars")); !style.isEmpty())
        rig.defaults->set(QStringLiteral("waveformStyle"), style);
    if (const QString colour = argumentAfter(args, QStringLiteral("--colour")); !colour.isEmpty())
        rig.defaults->set(QStringLiteral("waveformColour"), colour);
    if (args.contains(QStringLiteral("--half")))
        rig.defaults->set(QStringLiteral("waveformHalf"), true);
    const int rows = argumentAfter(args, QStringLiteral("--cache-rows")).toInt();
    for (int i = 0; i < rows; ++i) {
        Waveform waveform(2);
        waveform.filled.assign(waveform.filled.size(), true);
        session.waveformCache()->store(waveform, QString::number(i), QDateTime::currentDateTimeUtc());
    }

    WaveformPane *pane = makeWaveformPane(session, *rig.defaults);
    pane->setWindowTitle(QStringLiteral("Waveform and cache"));
    pane->resize(760, 980);
    pane->move(10, 10);
    pane->show();
    const int result = app.exec();
    delete pane;
    return result;
}
