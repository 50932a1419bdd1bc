// A really decoded file analysed while the well shows it: the partial waveforms arrive from the
// analysis thread by queued calls and become the session's waveform, as the session's intake
// of the analysis stream will make them, and the well fills in with "Analyzing N%" until the
// complete waveform arrives.
#include "app/bindings/WaveformWellBinding.h"
#include "app/waveform/WaveformView.h"
#include "app/waveform/WaveformWell.h"
#include "core/analysis/WaveformAnalyzer.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"

#include <QCoreApplication>
#include <QLayout>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace moravel;
using namespace moravel::test;

TEST(WaveformStreaming, barsFillInAsTheAnalysisStreams)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    const QString path = rig.dir.path("track.mp3");
    makeAudioFile(path, AudioFormat::mp3, 10.0);
    const QUrl url = QUrl::fromLocalFile(path);
    session.setTracks({Track(url, 0)});
    session.rebuildIndex();

    WaveformWell well;
    WaveformWellBinding::bind(session, *rig.defaults, well);
    well.resize(800, 112);
    well.layout()->activate();
    WaveformView &view = well.view();
    session.setPlayingID(url);
    session.setDuration(10);
    EXPECT_EQ(view.statusText(), QString("Analyzing"));

    struct Seen {
        QString status;
        double frontier;
    };
    std::vector<Seen> seen;
    int rendersBefore = 0;
    auto show = [&](const Waveform &waveform) {
        rendersBefore = view.renderCount();
        session.setWaveform(waveform);
        view.grab();
        EXPECT_EQ(view.renderCount(), rendersBefore + 1) << "one render per delivered update";
        seen.push_back({view.statusText().value_or(QString()), view.statusFrame() ? view.statusFrame()->left() : -1});
    };

    std::atomic<bool> finished = false;
    std::optional<Waveform> result;
    std::thread analysis([&] {
        WaveformAnalyzer::Options options;
        options.progressInterval = std::chrono::nanoseconds(0); // every block
        options.onProgress = [&](const Waveform &partial) {
            QMetaObject::invokeMethod(&well, [&show, partial] { show(partial); }, Qt::QueuedConnection);
        };
        result = WaveformAnalyzer::analyze(QUrl::fromLocalFile(path), options);
        finished = true;
    });
    QElapsedTimer safety;
    safety.start();
    while (!finished && safety.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    analysis.join();
    QCoreApplication::processEvents();
    ASSERT_TRUE(result);
    show(*result);

    // 441,000 frames in blocks of 65,536: six partial copies, then the whole.
    ASSERT_GE(seen.size(), 3u);
    int lastPercent = -1;
    double lastX = 0;
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
        ASSERT_TRUE(seen[i].status.startsWith("Analyzing ")) << seen[i].status.toStdString();
        const int percent = seen[i].status.mid(10).chopped(1).toInt();
        EXPECT_GT(percent, lastPercent) << "the analysis only grows";
        lastPercent = percent;
        EXPECT_GE(seen[i].frontier, lastX) << "the label follows the analysed part";
        lastX = seen[i].frontier;
    }
    EXPECT_EQ(seen.back().status, QString()) << "complete: no status";
    EXPECT_TRUE(result->isComplete());
}
