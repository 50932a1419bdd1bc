// The waveform well on its own, for looking at it (not part of the program): the program's
// session plays one audio file while the analysis queue analyses it, its partial waveforms
// becoming the session's waveform as they come, the file's own tags in the corners and the
// playhead following the player. Clicking or dragging on the waveform seeks the session; the
// bar under the well resizes it and stores the height in the settings.
//
//   moravel-waveform-demo FILE [--dark] [--bars rgb|threeBands|color] [--colour NAME] [--half]
//                         [--readouts TEXT] [--paused]
//
// It uses the user's settings and folders as the program does: point XDG_CONFIG_HOME,
// XDG_DATA_HOME and XDG_CACHE_HOME elsewhere to keep it apart.
#include "app/bindings/WaveformWellBinding.h"
#include "app/look/Theme.h"
#include "app/waveform/WaveformResizeBar.h"
#include "app/waveform/WaveformWell.h"
#include "core/analysis/WaveformQueue.h"
#include "core/analysis/WaveformQueueReader.h"
#include "core/tags/TagReader.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/AppServices.h"
#include "session/PlayerSession.h"
#include "session/SessionPrompts.h"
#include "session/SessionServices.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace moravel;

namespace {

// The demo opens nothing by itself and asks nothing.
class NoPrompts final : public SessionPrompts {
public:
    std::optional<QUrl> chooseFolder(const FolderPanel &) override { return std::nullopt; }
    std::vector<QUrl> chooseItems(const OpenPanel &) override { return {}; }
    std::optional<OpenMode> askAddOrReplace(const AddOrReplaceAlert &) override { return std::nullopt; }
};

// What the session's analysis intake will do for the playing track: its waveform as it grows,
// and its measured loudness.
class Intake final : public WaveformQueueReader::Receiver {
public:
    Intake(PlayerSession &session, QUrl url) : m_session(session), m_url(std::move(url)) {}

    void waveformUpdated(const WaveformUpdate &update) override
    {
        if (update.url == m_url)
            m_session.setWaveform(update.waveform);
    }
    void factsArrived(const TrackFacts &facts) override
    {
        if (facts.url == m_url)
            m_session.setPlayingLoudness(facts.loudness);
    }
    void fileReady(const QUrl &) override {}
    void activityChanged(const std::optional<QUrl> &) override {}

private:
    PlayerSession &m_session;
    QUrl m_url;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));

    QCommandLineParser parser;
    parser.addPositionalArgument("file", "The audio file to show.");
    parser.addOption({"dark", "The dark scheme."});
    // QApplication keeps --style for itself.
    parser.addOption({"bars", "The waveform style: rgb, threeBands or color.", "style"});
    parser.addOption({"colour", "The colour of the color style.", "colour"});
    parser.addOption({"half", "One-sided bars."});
    parser.addOption({"readouts", "The corners, as the readouts setting.", "readouts"});
    parser.addOption({"paused", "Load the file without playing it."});
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "Give one audio file.\n");
        return 2;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(parser.positionalArguments()[0]).absoluteFilePath());

    AppServices services;
    UserDefaults &settings = services.defaults;
    Theme::applyScheme(parser.isSet("dark") ? ColourScheme::dark : ColourScheme::light);
    if (parser.isSet("bars"))
        settings.set("waveformStyle", parser.value("bars"));
    if (parser.isSet("colour"))
        settings.set("waveformColour", parser.value("colour"));
    settings.set("waveformHalf", parser.isSet("half"));
    if (parser.isSet("readouts"))
        settings.set("readouts", parser.value("readouts"));

    NoPrompts prompts;
    PlayerSession session(SessionServices::standard(services, prompts, {}));
    Track track(url, 0);
    track.applyTags(TagReader::read(url));
    session.setTracks({track});
    session.rebuildIndex();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Waveform — ") + track.displayTitle());
    window.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *well = new WaveformWell;
    WaveformWellBinding::bind(session, settings, *well);
    const WaveformResizeBar::Binding height = WaveformResizeBar::settingBinding(settings);
    auto *bar = new WaveformResizeBar(height);
    layout->addWidget(well);
    layout->addWidget(bar);
    layout->addStretch(1);
    auto fitHeight = [&] { well->setFixedHeight(int(height.get())); };
    fitHeight();
    QObject::connect(&settings, &UserDefaults::changed, &window, [&](const QString &key) {
        if (key == QLatin1String("waveformHeight"))
            fitHeight();
    });

    // The session's analysis intake is still to come: the demo plays its part.
    WaveformQueue queue(nullptr, std::chrono::milliseconds(100), true);
    Intake intake(session, url);
    WaveformQueueReader reader(queue, intake);

    // So is the transport: the file is loaded and played here, and the position read ten
    // times a second.
    session.player().onLoaded = [&](const QUrl &) {
        session.setPlayingID(url);
        session.setDuration(session.player().duration());
        if (!parser.isSet("paused")) {
            try {
                session.player().play();
                session.setIsPlaying(true);
            } catch (const AudioEngineError &) {
                std::fprintf(stderr, "No sound output: the playhead stays where it is put.\n");
            }
        }
    };
    session.player().load(url);
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, &window,
                     [&] { session.setCurrentTime(session.player().currentTime()); });
    ticker.start();

    window.resize(960, 420);
    window.show();
    queue.schedule(url, {}, {}, false, {});
    return app.exec();
}
