// The keyboard host: key-downs through the application's event filter to the session's
// handleKey, for a stroke bound to a command that does nothing (jump to the start with nothing
// loaded), against the same key-downs delivered to a plain window without a host.
//
//   bench_key_host [events]
#include "app/window/AppWindows.h"
#include "app/window/KeyCommandHost.h"
#include "app/window/MainWindow.h"
#include "bench/BenchSession.h"
#include "platform/AudioEngine.h"
#include "session/AppServices.h"
#include "session/PlayerSession.h"
#include "session/SessionServices.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace moravel;
using Clock = std::chrono::steady_clock;

struct Figures {
    double median;
    double p99;
};

// Times each key-down of `count` presses of the 0 key on `window`, in microseconds.
Figures timeKeyDowns(QWidget &window, int count)
{
    std::vector<double> micros;
    micros.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        QTest::keyPress(window.windowHandle(), Qt::Key_0);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        QTest::keyRelease(window.windowHandle(), Qt::Key_0);
    }
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
}

void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        std::fprintf(stderr, "the window did not become active\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
    QApplication application(argc, argv);
    const int events = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;

    // The reference: a window whose list takes the key itself, with no host anywhere.
    QWidget plain;
    auto *list = new QListWidget(&plain);
    list->addItems({"1", "2", "3"});
    list->resize(300, 200);
    showActive(plain);
    list->setFocus();
    timeKeyDowns(plain, events / 10); // warm-up
    const Figures reference = timeKeyDowns(plain, events);
    plain.hide();

    // The program's services, in the temporary home; sound through the manual engine.
    AppServices app;
    app.defaults.set(QStringLiteral("hasSeenKeyGuide"), true);
    NoPrompts prompts;
    SessionServices services = SessionServices::standard(app, prompts, {});
    services.makePlayer = [&app] { return std::make_unique<AudioPlayer>(AudioEngine::manual(), app.clock); };
    services.volumes = nullptr;
    PlayerSession session(std::move(services));
    AppWindows windows(session, app.defaults);
    MainWindow window(session, app.defaults, windows);
    showActive(window);

    int handled = 0;
    int taken = 0;
    window.keyHost().setHandler([&](const KeyStroke &stroke) {
        ++handled;
        const bool took = session.handleKey(stroke);
        taken += took ? 1 : 0;
        return took;
    });
    timeKeyDowns(window, events / 10);
    handled = 0;
    taken = 0;
    const Figures host = timeKeyDowns(window, events);

    std::printf("key-downs: %d, each timed from delivery to return\n", events);
    std::printf("  reference (plain window, no host):  median %7.2f us   p99 %7.2f us\n", reference.median, reference.p99);
    std::printf("  host -> PlayerSession::handleKey:  median %7.2f us   p99 %7.2f us   (%d offered, %d taken)\n",
                host.median, host.p99, handled, taken);
    std::printf("  goal: median under 50 us\n");
    return 0;
}
