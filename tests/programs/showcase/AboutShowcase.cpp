// A stand-in main window for trying the key guide, the About window and the update items by
// hand or under Xvfb, until the program's own main window hosts them:
//
//     moravel-about-showcase [--dark] [--update VERSION]
//
// It starts a session on settings in a temporary folder, as at a first start, so the key
// guide opens over the window. Help holds "Keyboard Guide", the update item and "About Moravel
// Player". With --update an update of that version waits, so the status bar shows its chip.
#include "app/about/AboutView.h"
#include "app/about/CheckForUpdatesCommand.h"
#include "app/about/KeyGuideView.h"
#include "app/about/UpdateChip.h"
#include "app/bindings/KeyGuideBinding.h"
#include "app/look/Theme.h"
#include "session/Updater.h"
#include "tests/session/SessionRig.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStringList>

using namespace moravel;

namespace {

// An update service that has found the given version, as a scheduled check would report it
// after the first minute.
class WaitingUpdate final : public SoftwareUpdater {
public:
    WaitingUpdate(UpdateUserDriverDelegate &delegate, const QString &settings, QString version)
        : SoftwareUpdater(delegate, settings)
        , m_version(std::move(version))
    {
        QMetaObject::invokeMethod(
            this, [this] { this->delegate().willHandleShowingUpdate(false, FoundUpdate{m_version}); },
            Qt::QueuedConnection);
    }

private:
    QString m_version;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Moravel Player"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QStringList args = QApplication::arguments();
    Theme::applyScheme(args.contains(QStringLiteral("--dark")) ? ColourScheme::dark : ColourScheme::light);
    const qsizetype updateAt = args.indexOf(QStringLiteral("--update"));
    const std::optional<QString> update =
        updateAt > 0 && updateAt + 1 < args.size() ? std::optional<QString>(args[updateAt + 1]) : std::nullopt;

    test::SessionRig rig;
    PlayerSession &session = rig.start();
    const QString updateSettings = rig.dir.path(QStringLiteral("config/updates.json"));
    Updater updater([&](UpdateUserDriverDelegate &delegate) -> std::unique_ptr<SoftwareUpdater> {
        if (update)
            return std::make_unique<WaitingUpdate>(delegate, updateSettings, *update);
        return std::make_unique<SoftwareUpdater>(delegate, updateSettings);
    }, Clock::steady());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Moravel Player"));
    QMenu *help = window.menuBar()->addMenu(QStringLiteral("Help"));
    QObject::connect(help->addAction(QStringLiteral("Keyboard Guide")), &QAction::triggered, &session,
                     [&session] { session.setIsKeyGuideShown(true); });
    CheckForUpdatesCommand::follow(*help->addAction(QString()), updater);
    help->addSeparator();
    QObject::connect(help->addAction(QStringLiteral("About Moravel Player")), &QAction::triggered, [] {
        AboutView::showWindow();
    });
    window.statusBar()->addPermanentWidget(new UpdateChip(updater));
    window.statusBar()->setSizeGripEnabled(false);
    KeyGuideBinding::attach(&window, session, *rig.defaults);
    window.resize(1100, 720);
    window.move(40, 40);
    window.show();
    return app.exec();
}
