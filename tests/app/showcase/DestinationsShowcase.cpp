// The destinations panel in a window of its own, fed by a real session, for looking at it and
// driving it by hand or with xdotool until the main window hosts it:
//
//     moravel-destinations-showcase [--settings FILE] [--scheme light|dark]
//
// The panel stands at the right of an empty area, 280 points wide behind a hairline, as in the
// main window. The slots are kept in the settings file (default: one in the temporary folder,
// never the program's) under "destinations", so that a restart shows them again. With
// APP_SANDBOX_CONTAINER_ID set, folder grants are enforced, as in the program. Ctrl+1 … Ctrl+9
// light slot 1 … 9 as a send to it would. Ctrl+Q quits.
#include "app/DestinationsPanel.h"
#include "app/Hairline.h"
#include "app/Theme.h"
#include "core/access/FolderAccess.h"
#include "core/base/Clock.h"
#include "core/base/FileStore.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/NowPlayingSink.h"
#include "session/PlayerSession.h"
#include "session/SessionPrompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QTemporaryDir>

using namespace moravel;

namespace {

class DialogPrompts final : public SessionPrompts {
public:
    std::optional<QUrl> chooseFolder(const FolderPanel &panel) override
    {
        QFileDialog dialog(nullptr, panel.message);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (!panel.prompt.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, panel.prompt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
            return std::nullopt;
        return dialog.selectedUrls().constFirst();
    }
    std::vector<QUrl> chooseItems(const OpenPanel &) override { return {}; }
    std::optional<OpenMode> askAddOrReplace(const AddOrReplaceAlert &) override { return std::nullopt; }
};

class Backdrop final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::bg()); }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QCommandLineParser parser;
    const QCommandLineOption settings("settings", "Settings file.", "file",
                                      QDir::tempPath() + "/moravel-destinations-showcase/settings.json");
    const QCommandLineOption scheme("scheme", "light or dark.", "scheme", "dark");
    parser.addOptions({settings, scheme});
    parser.process(app);
    Theme::applyScheme(parser.value(scheme) == "light" ? ColourScheme::light : ColourScheme::dark);

    QTemporaryDir home;
    DialogPrompts prompts;
    UserDefaults defaults(parser.value(settings));
    // As in the program: grants are enforced where APP_SANDBOX_CONTAINER_ID is set.
    FolderAccess folderAccess(qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID"), std::make_shared<FileStore>(QUrl::fromLocalFile(home.filePath("grants"))),
                              std::make_shared<SecurityScopedBookmarks>());
    FileActions files;
    files.testTrash = QUrl::fromLocalFile(home.filePath("trash"));
    Clock &clock = Clock::steady();
    SessionServices services{
        .defaults = defaults,
        .clock = clock,
        .prompts = prompts,
        .folderAccess = folderAccess,
        .volumes = nullptr,
        .files = files,
        .places = {QUrl::fromLocalFile(home.filePath("heard.sqlite")), QUrl::fromLocalFile(home.filePath("waveforms.sqlite")),
                   QUrl::fromLocalFile(home.filePath("playlist.json")), {}},
        .makePlayer = [&clock] { return std::make_unique<AudioPlayer>(AudioEngine::manual(), clock); },
        .makeNowPlaying = [](PlayerSession &) { return std::unique_ptr<NowPlayingSink>(); },
        .detach = [](std::function<void()>) {},
    };
    PlayerSession session(std::move(services));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Destinations"));
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new Backdrop, 1);
    row->addWidget(new VerticalHairline);
    auto *panel = new DestinationsPanel(session);
    panel->setFixedWidth(280);
    row->addWidget(panel);
    window.resize(760, 720);

    std::vector<std::unique_ptr<QShortcut>> keys;
    for (int n = 1; n <= 9; ++n) {
        auto key = std::make_unique<QShortcut>(QKeySequence(QStringLiteral("Ctrl+%1").arg(n)), &window);
        QObject::connect(key.get(), &QShortcut::activated, &session, [&session, n] { session.flashSlot(n - 1); });
        keys.push_back(std::move(key));
    }
    QShortcut quit(QKeySequence(QStringLiteral("Ctrl+Q")), &window);
    QObject::connect(&quit, &QShortcut::activated, &app, &QApplication::quit);
    window.show();
    const int status = app.exec();
    session.shutDown();
    return status;
}
