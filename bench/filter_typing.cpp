// Typing into the list filter at 20,000 tracks, one character at a time, as the window shows it:
// the window toolbar with the filter field, the track list fed by the session, and the status
// bar. Each keystroke is timed from the key press to the end of the window's repaint by which
// both the list and the status text have been painted again, that is when the new pixels go to
// the display (keystrokes after which neither changes are counted apart).
// Goal: under 16 ms (one frame) per keystroke. Reference in the same run: the session's own
// rebuild of the visible list for the same texts, without any view.
//
// Then the now-playing header over the same session: ten position updates a second for three
// seconds, counting which widgets paint. Goal: only the time readout, once per second shown.
//
//     bench_filter_typing [tracks]
//
// Runs on the platform Qt picks (the offscreen one when QT_QPA_PLATFORM says so); under Xvfb:
// xvfb-run -a -s "-screen 0 1440x900x24" bench_filter_typing
#include "app/bindings/NowPlayingBinding.h"
#include "app/bindings/StatusBarBinding.h"
#include "app/bindings/ToolbarBinding.h"
#include "app/bindings/TrackListBinding.h"
#include "app/look/OneLineText.h"
#include "app/look/Theme.h"
#include "app/nowplaying/NowPlayingHeader.h"
#include "app/nowplaying/TimeReadout.h"
#include "app/statusbar/StatusBar.h"
#include "app/toolbar/FilterField.h"
#include "app/toolbar/WindowToolbar.h"
#include "app/tracklist/TrackTableView.h"
#include "bench/BenchSession.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTracks.h"
#include "core/access/FolderAccess.h"
#include "core/base/FileStore.h"
#include "core/tracks/TrackTags.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>

using namespace moravel;

namespace {

// Counts the paints of the widgets it watches.
class Paints : public QObject {
public:
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    void watchAll(QWidget *root)
    {
        watch(root);
        for (QWidget *child : root->findChildren<QWidget *>())
            watch(child);
    }
    int of(const QObject *o) const { return counts.value(o); }
    QHash<const QObject *, int> counts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts[watched];
        return false;
    }
};

// The window, noting when each of its repaints has been handed to the display: a repaint
// paints every widget marked since the last one and sends the window's new pixels on at its end.
class Window : public QWidget {
public:
    std::function<void()> repainted;

protected:
    bool event(QEvent *event) override
    {
        const bool taken = QWidget::event(event);
        if (event->type() == QEvent::UpdateRequest && repainted)
            repainted();
        return taken;
    }
};

struct Figures {
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

Figures figures(std::vector<double> times)
{
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    const size_t p95 = size_t(std::ceil(0.95 * double(times.size()))) - 1;
    return {times[times.size() / 2], times[p95], times.back()};
}

// What a user types: words of the list, letter by letter, then Backspace back to nothing.
std::vector<std::pair<int, QString>> keystrokes()
{
    std::vector<std::pair<int, QString>> keys;
    for (const QString &word : {QStringLiteral("river"), QStringLiteral("night 4"), QStringLiteral("gold"),
                               QStringLiteral("echo sky")}) {
        for (const QChar c : word)
            keys.emplace_back(0, QString(c));
        for (qsizetype i = 0; i < word.size(); ++i)
            keys.emplace_back(Qt::Key_Backspace, QString());
    }
    return keys;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    Theme::applyScheme(ColourScheme::dark);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20'000;

    QTemporaryDir dir;
    BenchSessionParts parts(dir.path());
    SessionServices services = parts.services();
    // The made-up files cannot be analysed: each would fail at once, and thousands of such
    // reports in a row are not what typing meets in a real folder, whose analysis takes a
    // while per file.
    services.deliverPlan = [](const AnalysisPlan &) {};
    PlayerSession session(std::move(services));
    session.setIsKeyGuideShown(false);
    session.setTracks(Bench::madeUpTracks(count));
    session.rebuildIndex();
    session.refreshOrder();
    const std::vector<std::pair<int, QString>> keys = keystrokes();

    // Reference: the session's rebuild for the same texts, no views.
    std::vector<double> model;
    {
        QString text;
        for (const auto &[key, character] : keys) {
            text = key == Qt::Key_Backspace ? text.chopped(1) : text + character;
            const auto start = Bench::Clock::now();
            session.setFilterText(text);
            model.push_back(1000 * Bench::secondsSince(start));
        }
        session.setFilterText(QString());
    }

    Window window;
    window.setWindowTitle(QStringLiteral("Moravel Player"));
    auto *bands = new QVBoxLayout(&window);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    auto *toolbar = new WindowToolbar({});
    ToolbarBinding::bind(session, *toolbar);
    bands->addWidget(toolbar);
    auto *header = new NowPlayingHeader(parts.defaults);
    NowPlayingBinding::bind(session, *header);
    bands->addWidget(header);
    auto *table = new TrackTableView(parts.defaults);
    TrackListBinding binding(session, parts.defaults, *table);
    bands->addWidget(table, 1);
    auto *status = new StatusBar(nullptr);
    new StatusBarBinding(session, *status);
    bands->addWidget(status);
    window.setGeometry(40, 40, 1280, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    QTest::qWait(200);

    // The same texts with the views attached, without keys or painting: the rebuild with what the
    // views do at once when it is told, then the list's update pass.
    std::vector<double> told;
    std::vector<double> passes;
    {
        QString text;
        for (const auto &[key, character] : keys) {
            text = key == Qt::Key_Backspace ? text.chopped(1) : text + character;
            const auto start = Bench::Clock::now();
            session.setFilterText(text);
            told.push_back(1000 * Bench::secondsSince(start));
            const auto pass = Bench::Clock::now();
            binding.updateNow();
            passes.push_back(1000 * Bench::secondsSince(pass));
        }
        session.setFilterText(QString());
        QTest::qWait(100);
    }

    FocusableTextField *field = toolbar->filter()->textField();
    field->setFocus();
    QTest::qWait(50);
    Paints paints;
    paints.watch(table->viewport());
    paints.watch(status->trackText());

    // A keystroke is shown at the end of the first repaint by which both the list and the status
    // text have been painted again; whatever else the same turn of the event loop does after it
    // (the analysis plan, say) is not part of it.
    std::vector<double> shown;
    std::vector<double> typedOn;
    std::vector<double> takenBack;
    int unchanged = 0;
    for (const auto &[key, character] : keys) {
        const int list = paints.of(table->viewport());
        const int text = paints.of(status->trackText());
        QElapsedTimer clock;
        clock.start();
        std::optional<double> done;
        window.repainted = [&] {
            if (!done && paints.of(table->viewport()) > list && paints.of(status->trackText()) > text)
                done = double(clock.nsecsElapsed()) / 1e6;
        };
        if (key == Qt::Key_Backspace)
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, character);
        while (!done && clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        window.repainted = nullptr;
        if (done) {
            shown.push_back(*done);
            (key == Qt::Key_Backspace ? takenBack : typedOn).push_back(*done);
        } else
            ++unchanged;
        QTest::qWait(20); // the user's pause between keys
    }

    const Figures typed = figures(shown);
    const Figures reference = figures(model);
    std::printf("filter typing at %d tracks on the %s platform, %zu keystrokes\n", count,
                qPrintable(QGuiApplication::platformName()), keys.size());
    std::printf("  key to repainted list and status text: median %6.2f ms, p95 %6.2f ms, worst %6.2f ms (%zu keys)\n",
                typed.median, typed.p95, typed.worst, shown.size());
    const Figures letters = figures(typedOn);
    const Figures backspaces = figures(takenBack);
    std::printf("    letters typed: median %6.2f ms, worst %6.2f ms (%zu keys); Backspace: median %6.2f ms, worst %6.2f ms (%zu keys)\n",
                letters.median, letters.worst, typedOn.size(), backspaces.median, backspaces.worst, takenBack.size());
    std::printf("  keys after which list or status text did not change: %d\n", unchanged);
    std::printf("  reference: the session's rebuild alone: median %6.2f ms, p95 %6.2f ms, worst %6.2f ms\n", reference.median,
                reference.p95, reference.worst);
    const Figures withViews = figures(told);
    const Figures pass = figures(passes);
    std::printf("  of which: the rebuild with the views told: median %6.2f ms, p95 %6.2f ms; the list's update pass: "
                "median %6.2f ms, p95 %6.2f ms\n",
                withViews.median, withViews.p95, pass.median, pass.p95);
    std::printf("  goal: under 16 ms per keystroke\n");

    // Ten position updates a second for three seconds.
    field->clearFocus();
    session.setPlayingID(session.tracks()[0].url);
    session.setDuration(300);
    session.setCurrentTime(10);
    // The list shows the new playing track first (its row, scrolled to); counting starts once
    // nothing has painted for two seconds (ten seconds at most).
    {
        Paints settling;
        settling.watchAll(&window);
        QElapsedTimer quiet;
        QElapsedTimer limit;
        limit.start();
        quiet.start();
        int last = -1;
        while (limit.elapsed() < 10'000 && quiet.elapsed() < 2000) {
            QTest::qWait(50);
            int total = 0;
            for (const int n : std::as_const(settling.counts))
                total += n;
            if (total != last) {
                last = total;
                quiet.restart();
            }
        }
    }
    Paints ticks;
    ticks.watchAll(&window);
    for (int tick = 1; tick <= 30; ++tick) {
        session.setCurrentTime(10 + tick / 10.0);
        QTest::qWait(100);
    }
    int others = 0;
    QStringList painters;
    for (auto it = ticks.counts.begin(); it != ticks.counts.end(); ++it)
        if (it.key() != header->time()) {
            others += it.value();
            painters << QStringLiteral("%1 %2").arg(QString::fromLatin1(it.key()->metaObject()->className())).arg(it.value());
        }
    painters.sort();
    std::printf("\nposition at 10 Hz for 3 s: time readout painted %d times, every other widget %d times\n",
                ticks.of(header->time()), others);
    if (!painters.isEmpty())
        std::printf("  also painted: %s\n", qPrintable(painters.join(QStringLiteral(", "))));
    std::printf("  goal: the readout once per second shown (3), nothing else\n");
    return 0;
}
