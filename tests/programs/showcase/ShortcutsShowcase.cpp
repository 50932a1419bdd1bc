// The shortcut editor in a window of its own, for trying it by hand or under Xvfb until the
// settings window hosts it:
//
//     moravel-shortcuts-showcase [--dark] [--conflict] [--refusal] [--record ID]
//
// It starts a session on settings in a temporary folder and shows the pane over it.
// --conflict gives "Skim on or off" the Play or pause key, so both rows show the conflict;
// --refusal shows the refusal of Ctrl+Q under "Filter the list"; --record ID starts recording
// for that action. The session's toasts (import, export) are printed as they come.
#include "app/bindings/ShortcutsWiring.h"
#include "app/look/Theme.h"
#include "app/shortcuts/ShortcutsPane.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionRig.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

using namespace moravel;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QStringList args = QApplication::arguments();
    Theme::applyScheme(args.contains(QStringLiteral("--dark")) ? ColourScheme::dark : ColourScheme::light);

    test::SessionRig rig;
    PlayerSession &session = rig.start();
    if (args.contains(QStringLiteral("--conflict"))) {
        KeyBindings bindings = session.keyBindings();
        bindings.assign(bindings.strokes(QStringLiteral("playPause")).front(), QStringLiteral("skim"));
        session.setKeyBindings(bindings);
    }
    QObject::connect(&session.toasts(), &ToastCenter::toastsChanged, [&session] {
        for (const Toast &toast : session.toasts().toasts())
            std::printf("toast: %s · %s\n", qPrintable(toast.title), qPrintable(toast.detail.value_or(QString())));
        std::fflush(stdout);
    });

    ShortcutsPane *pane = makeShortcutsPane(session);
    pane->setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    pane->resize(680, 720);
    pane->show();
    if (args.contains(QStringLiteral("--refusal")))
        pane->model().accept({ShortcutRules::KeyDecision::Kind::refuse, std::nullopt,
                              QStringLiteral("Ctrl+Q belongs to the desktop or the menus. Pick another.")},
                             QStringLiteral("filter"));
    if (const qsizetype at = args.indexOf(QStringLiteral("--record")); at > 0 && at + 1 < args.size())
        pane->model().startRecording(args[at + 1]);
    const int result = app.exec();
    delete pane;
    return result;
}
