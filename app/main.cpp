#include "app/Appearance.h"
#include "app/MoravelApp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Moravel Player"));
    moravel::applyAppearance(moravel::savedAppearance());

    moravel::MoravelApp player(QApplication::arguments().mid(1));
    player.start();
    return app.exec();
}
