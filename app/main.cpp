#include "app/Appearance.h"
#include "app/DesktopPreferences.h"
#include "app/MoravelApp.h"
#include "session/AppServices.h"

#include <QApplication>
#include <QDBusConnection>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Moravel Player"));

    // The one place the program's services are made; everything else is handed them. Made
    // after the application object, they go before it (the desktop reader before the bus).
    moravel::AppServices services;
    moravel::DesktopPreferences desktop(QDBusConnection::sessionBus());
    moravel::Appearance appearance(services.defaults, desktop);
    appearance.apply(appearance.choice());

    moravel::MoravelApp player(services, appearance, QApplication::arguments().mid(1));
    player.start();
    return app.exec();
}
