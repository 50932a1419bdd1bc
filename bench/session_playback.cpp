// The session's playback road.
//  1. The position ticker's cost per tick with 10,000 tracks in the playlist, listening until
//     the track is heard and on, plainly and in skim mode. Goal: under 0.1 ms per tick.
//     Reference in the same run: reading the player's position alone, which every tick does.
//  2. From `open` of a folder of 2,000 audio files to the first audible frame (a manual engine
//     renders once the session plays), with a warm page cache. Goal: under 300 ms. Reference in
//     the same run: the least any player does first, a bare scan of the folder and the open and
//     first read of its first file.
// The folder's files are hard links of one four-minute MP3: 2,000 entries to list and look at,
// without 11 GB of copies.
#include "bench/BenchSupport.h"
#include "core/access/FolderAccess.h"
#include "core/tracks/FolderScanner.h"
#include "platform/AudioEngine.h"
#include "platform/AudioFileReader.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "bench/BenchSession.h"
#include "session/SettingsDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace moravel;

namespace {

// A session on files in `dir`, playing through a manual engine whose pointer it gives.
struct Rig {
    explicit Rig(const QString &dir)
        : parts(dir)
    {
        SessionServices services = parts.services();
        services.makePlayer = [this] {
            auto made = AudioEngine::manual({48000, UINT32_MAX});
            engine = made.get();
            return std::make_unique<AudioPlayer>(std::move(made), Clock::steady());
        };
        session = std::make_unique<PlayerSession>(std::move(services));
    }

    // Hands over what the workers send back until `done`.
    void waitUntil(const std::function<bool()> &done)
    {
        QTimer wake;
        wake.start(5);
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    BenchSessionParts parts;
    AudioEngine *engine = nullptr;
    std::unique_ptr<PlayerSession> session;
};

std::vector<float> block(size_t(AudioEngine::bufferFrames) * AudioEngine::outputChannels);

bool audible(AudioEngine &engine)
{
    engine.render(block.data(), AudioEngine::bufferFrames);
    return std::any_of(block.begin(), block.end(), [](float v) { return v != 0.0f; });
}

struct Spread {
    double median;
    double p99;
    double max;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(0.99 * double(v.size())))], v.back()};
}

void tickerTable(const QString &dir, const QString &mp3)
{
    Rig rig(dir + "/ticker");
    PlayerSession &s = *rig.session;
    std::vector<Track> tracks;
    Track playing(QUrl::fromLocalFile(mp3), 0);
    playing.size = QFile(mp3).size();
    tracks.push_back(playing);
    for (int i = 1; i < 10'000; ++i) {
        Track t(QUrl::fromLocalFile(QString("/music/Artist %1/Album/%2 Title.mp3").arg(i / 12).arg(i % 12)), i);
        t.size = 8'000'000 + i;
        tracks.push_back(std::move(t));
    }
    s.replacePlaylist(tracks, false, std::nullopt);
    s.play(playing.url);
    rig.waitUntil([&] { return s.isPlaying(); });
    rig.parts.defaults.set(SettingKey::skimLength, 8.0);

    // Each beat renders a tenth of a second, untimed, as the output would between two ticks.
    const int frames = int(rig.engine->sampleRate() * PlayerSession::tickInterval);
    std::vector<float> sound(size_t(frames) * AudioEngine::outputChannels);
    const auto beats = [&](int count, const std::function<void()> &work) {
        std::vector<double> us;
        for (int i = 0; i < count; ++i) {
            rig.engine->render(sound.data(), frames);
            const auto start = Bench::Clock::now();
            work();
            us.push_back(1e6 * Bench::secondsSince(start));
        }
        return spread(us);
    };
    // Listening until the tick that finds eight seconds counted and marks the track heard.
    std::vector<double> untilHeard;
    double marking = 0;
    while (!s.heardIDs().contains(playing.url) && untilHeard.size() < 1000) {
        rig.engine->render(sound.data(), frames);
        const auto start = Bench::Clock::now();
        s.tick();
        const double us = 1e6 * Bench::secondsSince(start);
        if (s.heardIDs().contains(playing.url))
            marking = us;
        else
            untilHeard.push_back(us);
    }
    const Spread listening = spread(untilHeard);
    const Spread heard{marking, marking, marking};
    // A track marked from the menu, once the store's writer runs: the marking alone.
    std::vector<double> menuMarks;
    for (int i = 1; i <= 50; ++i) {
        const auto start = Bench::Clock::now();
        s.markHeard({tracks[size_t(i)].url}, true);
        menuMarks.push_back(1e6 * Bench::secondsSince(start));
    }
    const Spread marks = spread(menuMarks);
    const Spread after = beats(600, [&] { s.tick(); });
    s.toggleSkim();
    const Spread skimming = beats(600, [&] { s.tick(); });
    const Spread reference = beats(600, [&] { (void)s.player().currentTime(); });

    std::printf("The ticker at %zu tracks, µs per tick: median, 99th percentile, most\n", s.tracks().size());
    const auto row = [](const char *name, const Spread &f) {
        std::printf("  %-44s %8.2f %8.2f %8.2f\n", name, f.median, f.p99, f.max);
    };
    row(qPrintable(QString("listening, not heard yet (%1 ticks)").arg(untilHeard.size())), listening);
    row("the tick that marks the track heard", heard);
    row("marking another track heard (50 marks)", marks);
    row("heard, listening on (600 ticks)", after);
    row("skimming (600 ticks, jumps among them)", skimming);
    row("reference: the player's position alone", reference);
    std::printf("  heard: %s; goal: under 100 µs per tick\n\n", s.heardIDs().contains(playing.url) ? "yes" : "NO");
}

void openTable(const QString &dir, const QString &mp3)
{
    const QString folder = dir + "/Promos";
    QDir().mkpath(folder);
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i) {
        const QString name = QString("%1/%2 Track %3.mp3").arg(folder).arg(i, 4, 10, QChar('0')).arg(i);
        if (::link(QFile::encodeName(mp3).constData(), QFile::encodeName(name).constData()) != 0) {
            std::printf("could not make the folder's files\n");
            return;
        }
    }
    Rig rig(dir + "/open");
    PlayerSession &s = *rig.session;
    const auto openToFirstFrame = [&] {
        s.stop();
        const auto start = Bench::Clock::now();
        s.open({QUrl::fromLocalFile(folder)}, OpenMode::replace);
        rig.waitUntil([&] { return s.isPlaying(); });
        const double playing = 1000 * Bench::secondsSince(start);
        while (!audible(*rig.engine)) {
        }
        return std::pair(playing, 1000 * Bench::secondsSince(start));
    };
    const auto reference = [&] {
        const auto start = Bench::Clock::now();
        const std::vector<Track> found = FolderScanner::scan({QUrl::fromLocalFile(folder)}, true);
        auto reader = AudioFileReader::open(found.front().url.toLocalFile());
        std::vector<std::vector<float>> channels;
        reader->read(channels, AudioEngine::bufferFrames);
        return 1000 * Bench::secondsSince(start);
    };
    openToFirstFrame(); // warms the page cache and the libraries
    reference();
    std::vector<double> total, untilPlaying, bare;
    for (int run = 0; run < 9; ++run) {
        const auto [playing, frame] = openToFirstFrame();
        untilPlaying.push_back(playing);
        total.push_back(frame);
        bare.push_back(reference());
    }
    std::sort(total.begin(), total.end());
    std::printf("From open of a folder of %zu files to the first audible frame, warm page cache, 9 runs interleaved\n",
                s.tracks().size());
    std::printf("  %-44s %8.1f ms (fastest %.1f ms)\n", "open to the first audible frame, median", Bench::median(total),
                total.front());
    std::printf("  %-44s %8.1f ms\n", "of which until the session plays, median", Bench::median(untilPlaying));
    std::printf("  %-44s %8.1f ms\n", "reference: bare scan, open and first read", Bench::median(bare));
    std::printf("  goal: under 300 ms\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString mp3 = dir.filePath("four-minutes.mp3");
    if (!Bench::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=240",
                               "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k", mp3},
                    600000)) {
        std::printf("ffmpeg could not make the MP3\n");
        return 1;
    }
    tickerTable(dir.path(), mp3);
    openTable(dir.path(), mp3);
    return 0;
}
