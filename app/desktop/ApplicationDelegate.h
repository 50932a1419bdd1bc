#pragma once

#include "session/SessionPrompts.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace moravel {

class Appearance;
class Updater;

// What the desktop hands the program as a whole, as opposed to one of its windows: the
// saved appearance before the first window shows; files given on the command line or handed
// over by a later launch, which wait until the main window has appeared and then open in the
// program (replacing an empty playlist, added to one with tracks); and the end of the run,
// where a waveform cache kept in memory goes to disk if the user has since asked for that, and
// the analysis of files trashed in this run is forgotten.
//
// The program is set when the main window first appears and kept from then on, also while
// the window is closed, so files handed over later open at once.
//
// Main thread.
class ApplicationDelegate : public QObject {
    Q_OBJECT

public:
    // What the delegate asks of the running program.
    struct Program {
        // Whether the playlist has tracks.
        std::function<bool()> hasTracks;
        std::function<void(const std::vector<QUrl> &files, OpenMode mode)> open;
        // Whether it plays (false once it has gone).
        std::function<bool()> isPlaying;
        // The end of the run.
        std::function<void()> shutDown;
    };

    explicit ApplicationDelegate(QObject *parent = nullptr);

    // Before launch ends: the saved appearance, so the first window opens in it.
    void willFinishLaunching(Appearance &appearance);
    // Files handed to the program: the file URLs among `urls`, in order, join the waiting
    // ones; they open at once when the main window has already appeared.
    void openURLs(const QList<QUrl> &urls);
    // The main window's appear action: keeps the program, opens what waits, and gives the
    // update wrapper (if any) a question whether the program plays.
    void mainWindowAppeared(Program program, Updater *updater);
    // Opens what waits in one call, once the main window has appeared.
    void openPending();
    // The end of the run; nothing when the main window never appeared.
    void willTerminate();

    bool hasAppeared() const { return m_program.has_value(); }
    const QList<QUrl> &pending() const { return m_pending; }

private:
    std::optional<Program> m_program;
    QList<QUrl> m_pending;
};

} // namespace moravel
