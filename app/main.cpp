#include "app/Appearance.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Moravel Player"));
    moravel::applyAppearance(moravel::savedAppearance());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Moravel Player"));
    window.resize(960, 640);
    window.show();
    return app.exec();
}
