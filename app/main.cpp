#include "session/AppServices.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Moravel Player"));

    // The one place the program's services are made; everything else is handed them.
    moravel::AppServices services;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Moravel Player"));
    window.resize(960, 640);
    window.show();
    return app.exec();
}
