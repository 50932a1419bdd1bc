#include "app/desktop/ApplicationDelegate.h"
#include "app/desktop/MprisCentre.h"
#include "app/desktop/SingleInstance.h"
#include "app/desktop/TerminationSignals.h"
#include "app/look/Appearance.h"
#include "app/look/DesktopPreferences.h"
#include "app/window/MoravelApp.h"
#include "platform/RuntimeFolder.h"
#include "session/AppServices.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Moravel Player"));
    QApplication::setDesktopFileName(QStringLiteral("org.moravel.Player"));

    // One player per user session: a later launch hands its files to the running one and ends
    // before it makes anything of its own.
    const QList<QUrl> files = moravel::MoravelApp::filesFrom(QApplication::arguments().mid(1), QDir::currentPath());
    moravel::SingleInstance instance(QDBusConnection::sessionBus());
    if (instance.handOver(files))
        return 0;
    moravel::TerminationSignals termination;

    // The one place the program's services are made; everything else is handed them. Made
    // after the application object, they go before it (the desktop reader before the bus).
    moravel::AppServices services;
    moravel::DesktopPreferences desktop(QDBusConnection::sessionBus());
    moravel::Appearance appearance(services.defaults, desktop);
    moravel::ApplicationDelegate delegate;
    delegate.willFinishLaunching(appearance);
    delegate.openURLs(files);
    QObject::connect(&instance, &moravel::SingleInstance::filesHandedOver, &delegate,
                     &moravel::ApplicationDelegate::openURLs);
    moravel::MprisCentre nowPlaying(QDBusConnection::sessionBus(), moravel::RuntimeFolder::path());

    moravel::MoravelApp player(services, appearance, delegate, &nowPlaying);
    QObject::connect(&instance, &moravel::SingleInstance::activated, &player, &moravel::MoravelApp::raise);
    nowPlaying.setRaise([&player] { player.raise(); });
    player.start();
    return app.exec();
}
