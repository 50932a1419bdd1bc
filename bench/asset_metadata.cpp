// Asset metadata speed on 2,000 tagged files (MP3, FLAC, M4A, Ogg, WAV; warm cache), read 8
// at a time as the tag loading does, next to a bare TagLib FileRef loop (tags and audio
// properties) over the same files in the same run. Also the MP3 stream header on the MP3s.
#include "core/MP3Header.h"
#include "platform/AssetMetadata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <taglib/fileref.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace moravel;
using Clock = std::chrono::steady_clock;

namespace {

// Files per second over `paths`, read by 8 threads; the median of 5 runs.
template<typename F>
double filesPerSecond(const QStringList &paths, F &&read)
{
    std::vector<double> rates;
    for (int run = 0; run < 5; ++run) {
        std::atomic<qsizetype> next{0};
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (qsizetype i; (i = next++) < paths.size();)
                    read(paths[i]);
            });
        for (auto &t : threads)
            t.join();
        rates.push_back(double(paths.size()) / std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

bool encode(const QString &path, const QStringList &options, int n)
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", QString("sine=frequency=%1:duration=20").arg(220 + n * 7),
                     "-metadata", QString("title=Track %1").arg(n), "-metadata", "artist=Someone", "-metadata",
                     "comment=8A - 124"};
    args << options << path;
    QProcess p;
    p.start("ffmpeg", args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const struct {
        const char *extension;
        QStringList options;
    } kinds[] = {
        {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"flac", {"-c:a", "flac"}},
        {"m4a", {"-c:a", "aac", "-b:a", "160k"}},
        {"ogg", {"-c:a", "libvorbis"}},
        {"wav", {"-c:a", "pcm_s16le"}},
    };
    // 20 encoded files of each kind, copied to 400 each.
    QStringList paths;
    QStringList mp3s;
    for (const auto &kind : kinds) {
        for (int n = 0; n < 20; ++n) {
            const QString original = QString("%1/%2-%3.%4").arg(dir.path()).arg(kind.extension).arg(n).arg(kind.extension);
            if (!encode(original, kind.options, n)) {
                std::fprintf(stderr, "cannot make %s\n", qPrintable(original));
                return 1;
            }
            for (int copy = 0; copy < 20; ++copy) {
                const QString path = QString("%1/%2-%3-%4.%5").arg(dir.path()).arg(kind.extension).arg(n).arg(copy).arg(kind.extension);
                QFile::copy(original, path);
                paths << path;
                if (QByteArray(kind.extension) == "mp3")
                    mp3s << path;
            }
        }
    }

    std::atomic<long> sink{0};
    const auto fileRef = [&](const QString &path) {
        TagLib::FileRef ref(QFile::encodeName(path).constData());
        if (!ref.isNull() && ref.tag())
            sink += long(ref.tag()->title().size()) + (ref.audioProperties() ? ref.audioProperties()->bitrate() : 0);
    };
    const auto tags = [&](const QString &path) {
        AssetMetadata asset(path);
        sink += asset.metadata() ? long(asset.metadata()->size()) : 0;
    };
    const auto streams = [&](const QString &path) {
        AssetMetadata asset(path);
        sink += asset.duration() ? 1 : 0;
        sink += asset.firstAudioTrack() ? 1 : 0;
    };
    const auto both = [&](const QString &path) {
        tags(path);
        streams(path);
    };
    const auto header = [&](const QString &path) { sink += MP3Header::read(QUrl::fromLocalFile(path)) ? 1 : 0; };

    filesPerSecond(paths, fileRef); // warms the cache
    const double reference = filesPerSecond(paths, fileRef);
    const double tagRate = filesPerSecond(paths, tags);
    const double streamRate = filesPerSecond(paths, streams);
    const double bothRate = filesPerSecond(paths, both);
    const double mp3Reference = filesPerSecond(mp3s, fileRef);
    const double headerRate = filesPerSecond(mp3s, header);

    std::printf("files                                   %lld (%lld MP3)\n", qlonglong(paths.size()), qlonglong(mp3s.size()));
    std::printf("reference: TagLib FileRef, 8 threads    %9.0f files/s\n", reference);
    std::printf("asset metadata: tag items               %9.0f files/s  %5.1f %%\n", tagRate, 100 * tagRate / reference);
    std::printf("asset metadata: duration and stream     %9.0f files/s  %5.1f %%\n", streamRate, 100 * streamRate / reference);
    std::printf("asset metadata: both                    %9.0f files/s  %5.1f %%\n", bothRate, 100 * bothRate / reference);
    std::printf("reference: TagLib FileRef, MP3s only    %9.0f files/s\n", mp3Reference);
    std::printf("MP3 stream header                       %9.0f files/s  %5.1f %%\n", headerRate, 100 * headerRate / mp3Reference);
    return sink.load() == -1 ? 1 : 0;
}
