// The waveform well on its own, for looking at it (not part of the program): one audio file is
// analysed by the real analysis queue, its partial waveforms streamed into the view as they
// come, with the file's own tags in the corners and a playhead that runs in real time from the
// start (no sound is played). Clicking or dragging on the waveform moves the playhead; the bar
// under it resizes the well and stores the height in the settings.
//
//   moravel-waveform-demo FILE [--dark] [--bars rgb|threeBands|color] [--colour NAME] [--half]
//                         [--readouts TEXT] [--paused]
//
// Settings go to the usual settings file unless XDG_CONFIG_HOME points elsewhere.
#include "app/Theme.h"
#include "app/WaveformResizeBar.h"
#include "app/WaveformView.h"
#include "app/WaveformWell.h"
#include "core/analysis/WaveformQueue.h"
#include "core/tags/TagReader.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace moravel;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));

    QCommandLineParser parser;
    parser.addPositionalArgument("file", "The audio file to show.");
    parser.addOption({"dark", "The dark scheme."});
    parser.addOption({"bars", "The style: rgb, threeBands or color (QApplication keeps --style for itself).", "style"});
    parser.addOption({"colour", "The colour of the color style.", "colour"});
    parser.addOption({"half", "One-sided bars."});
    parser.addOption({"readouts", "The corners, as the readouts setting.", "readouts"});
    parser.addOption({"paused", "The playhead stays where it is put."});
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "Give one audio file.\n");
        return 2;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(parser.positionalArguments()[0]).absoluteFilePath());

    Theme::applyScheme(parser.isSet("dark") ? ColourScheme::dark : ColourScheme::light);
    UserDefaults settings(UserDefaults::standardFilePath());
    if (parser.isSet("bars"))
        settings.set("waveformStyle", parser.value("bars"));
    if (parser.isSet("colour"))
        settings.set("waveformColour", parser.value("colour"));
    settings.set("waveformHalf", parser.isSet("half"));
    if (parser.isSet("readouts"))
        settings.set("readouts", parser.value("readouts"));

    Track track(url, 0);
    track.applyTags(TagReader::read(url));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Waveform — ") + track.displayTitle());
    window.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *view = new WaveformView;
    auto *bar = new WaveformResizeBar(WaveformResizeBar::settingBinding(settings));
    layout->addWidget(view);
    layout->addWidget(bar);
    layout->addStretch(1);
    auto *floor = new QWidget;
    floor->setMinimumHeight(200);
    layout->addWidget(floor);
    const WaveformResizeBar::Binding height = WaveformResizeBar::settingBinding(settings);
    auto fitHeight = [&] { view->setFixedHeight(int(height.get())); };
    fitHeight();

    std::optional<Waveform> waveform;
    std::optional<double> loudness;
    double position = 0;
    double duration = track.duration.value_or(0);
    QElapsedTimer clock;
    clock.start();
    double clockOrigin = 0;

    auto refresh = [&] {
        WaveformWellView inputs;
        inputs.waveform = waveform;
        inputs.hasTrack = true;
        inputs.look = WaveformWell::look(settings);
        inputs.readouts = WaveformWell::cornerTexts(track, WaveformWell::readoutSetting(settings), loudness, position, duration);
        inputs.progress = WaveformWell::progress(position, duration);
        inputs.duration = duration;
        inputs.onSeek = [&](double fraction) {
            position = fraction * duration;
            clockOrigin = position - clock.elapsed() / 1000.0;
        };
        view->setInputs(inputs);
    };
    QObject::connect(&settings, &UserDefaults::changed, &window, [&](const QString &key) {
        if (key == QLatin1String("waveformHeight"))
            fitHeight();
        refresh();
    });

    WaveformQueue queue(nullptr, std::chrono::milliseconds(100), true);
    auto drain = [&] {
        while (auto update = queue.updates().tryReceive()) {
            if (update->url == url)
                waveform = update->waveform;
        }
        while (auto facts = queue.facts().tryReceive()) {
            if (facts->url == url)
                loudness = facts->loudness;
        }
        refresh();
    };
    queue.updates().setOnSend([&] { QMetaObject::invokeMethod(&window, drain, Qt::QueuedConnection); });
    queue.facts().setOnSend([&] { QMetaObject::invokeMethod(&window, drain, Qt::QueuedConnection); });

    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, &window, [&] {
        if (!parser.isSet("paused") && duration > 0)
            position = std::min(duration, clockOrigin + clock.elapsed() / 1000.0);
        refresh();
    });
    ticker.start();

    refresh();
    window.resize(960, 420);
    window.show();
    queue.schedule(url, {}, {}, false, {});
    const int status = app.exec();
    queue.updates().setOnSend({});
    queue.facts().setOnSend({});
    return status;
}
