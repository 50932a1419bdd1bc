#include "app/desktop/ApplicationDelegate.h"
#include "app/desktop/MprisCentre.h"
#include "app/desktop/SingleInstance.h"
#include "app/desktop/TerminationSignals.h"
#include "app/look/Appearance.h"
#include "app/look/DesktopPreferences.h"
#include "app/window/MoravelApp.h"
#include "core/base/FileName.h"
#include "core/base/FileStore.h"
#include "core/base/FreedMemory.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/LocalPath.h"
#include "platform/RuntimeFolder.h"
#include "session/AppServices.h"

#include <QApplication>
#include <QDBusConnection>

int main(int argc, char **argv)
{
    moravel::FreedMemory::mapLargeBlocksApart();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Moravel Player"));
    QApplication::setDesktopFileName(QStringLiteral("org.moravel.Player"));

    // The arguments' and the working folder's own bytes: Qt's texts of them lose every name
    // that is not UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(moravel::LocalPath::decode(argv[i]));
    const QList<QUrl> files = moravel::MoravelApp::filesFrom(arguments, moravel::FileSystem::workingFolder());

    // One player per user session: a later launch hands its files to the running one and ends
    // before it makes anything of its own.
    moravel::SingleInstance instance(QDBusConnection::sessionBus());
    if (instance.handOver(files))
        return 0;
    // Without a session bus, or on another one, a second run would write over the first one's
    // state files: it says so and ends, since it cannot hand its files over.
    const moravel::InstanceLock stateLock(moravel::FileName::pathOf(moravel::applicationSupportFolder()));
    if (stateLock.state() == moravel::InstanceLock::State::heldByAnother) {
        moravel::SingleInstance::tellAlreadyRunning();
        return 1;
    }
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
