// A really decoded file analysed while the view shows it: the partial waveforms arrive from the
// analysis thread by queued calls, as the session's stream delivers them, and the view fills
// in with "Analyzing N%" until the complete waveform arrives.
#include "app/WaveformView.h"
#include "core/analysis/WaveformAnalyzer.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace moravel;
using namespace moravel::test;

// Two threads take part, but the view, the inputs and the list of what was seen are touched on the
// test's thread alone, so they need no lock. The analysis thread hands over copies by queued
// calls, and its result is read only after the join.
TEST(WaveformStreaming, barsFillInAsTheAnalysisStreams)
{
    TempFolder folder;
    const QString path = folder.path("track.mp3");
    makeAudioFile(path, AudioFormat::mp3, 10.0);

    WaveformView view;
    view.resize(800, 112);
    WaveformWellView inputs;
    inputs.hasTrack = true;
    inputs.duration = 10;
    view.setInputs(inputs);
    EXPECT_EQ(view.statusText(), QString("Analyzing"));

    struct Seen {
        QString status;
        double frontier;
    };
    std::vector<Seen> seen;
    int rendersBefore = 0;
    auto show = [&](const Waveform &waveform) {
        inputs.waveform = waveform;
        view.setInputs(inputs);
        // Taken between setting the inputs and grabbing, so that the one render counted is the one
        // the grab causes.
        rendersBefore = view.renderCount();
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
            // The partial waveform is captured by value because the call runs later, on the view's
            // thread, while the analysis goes on.
            QMetaObject::invokeMethod(&view, [&show, partial] { show(partial); }, Qt::QueuedConnection);
        };
        result = WaveformAnalyzer::analyze(QUrl::fromLocalFile(path), options);
        finished = true;
    });
    QElapsedTimer safety;
    safety.start();
    // The minute limits only the pumping of events; the join below still waits for the analysis to
    // end.
    while (!finished && safety.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    analysis.join();
    // Runs the calls posted after the loop's last round, so that the complete waveform comes last
    // in the list.
    QCoreApplication::processEvents();
    ASSERT_TRUE(result);
    show(*result);

    // 441,000 frames in blocks of 65,536: six partial copies, then the whole.
    ASSERT_GE(seen.size(), 3u);
    int lastPercent = -1;
    double lastX = 0;
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
        ASSERT_TRUE(seen[i].status.startsWith("Analyzing ")) << seen[i].status.toStdString();
        // From "Analyzing 14%", skipping ten characters leaves "14%" and dropping the last one
        // leaves 14. The start value of -1 lets a first 0% pass.
        const int percent = seen[i].status.mid(10).chopped(1).toInt();
        EXPECT_GT(percent, lastPercent) << "the analysis only grows";
        lastPercent = percent;
        EXPECT_GE(seen[i].frontier, lastX) << "the label follows the analysed part";
        lastX = seen[i].frontier;
    }
    EXPECT_EQ(seen.back().status, QString()) << "complete: no status";
    EXPECT_TRUE(result->isComplete());
}
