// Tag reading speed on 2,000 tagged files (MP3, FLAC, M4A, Ogg, WAV; warm cache), read 8 at a
// time as the tag loading does, next to a bare TagLib FileRef loop (tags and audio
// properties) over the same files in the same run. The two are measured in turns, so that a
// change in the machine's load meets both. Then each source the reader consults, alone.
#include "core/MP3Header.h"
#include "core/TagFile.h"
#include "core/TagReader.h"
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

// Files per second of one pass over `paths`, read by 8 threads.
template<typename F>
double onePass(const QStringList &paths, F &&read)
{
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
    return double(paths.size()) / std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> rates)
{
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

// The median of 5 passes.
template<typename F>
double filesPerSecond(const QStringList &paths, F &&read)
{
    std::vector<double> rates;
    for (int run = 0; run < 5; ++run)
        rates.push_back(onePass(paths, read));
    return median(rates);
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
            }
        }
    }

    std::atomic<long> sink{0};
    const auto fileRef = [&](const QString &path) {
        TagLib::FileRef ref(QFile::encodeName(path).constData());
        if (!ref.isNull() && ref.tag())
            sink += long(ref.tag()->title().size()) + (ref.audioProperties() ? ref.audioProperties()->bitrate() : 0);
    };
    const auto reader = [&](const QString &path) {
        const TrackTags tags = TagReader::read(QUrl::fromLocalFile(path));
        sink += tags.title ? tags.title->size() : 0;
    };
    const auto items = [&](const QString &path) {
        AssetMetadata asset(path);
        sink += asset.metadata() ? long(asset.metadata()->size()) : 0;
    };
    const auto streams = [&](const QString &path) {
        AssetMetadata asset(path);
        sink += asset.duration() ? 1 : 0;
        sink += asset.firstAudioTrack() ? 1 : 0;
    };
    const auto bridge = [&](const QString &path) {
        try {
            sink += long(TagFile::read(QUrl::fromLocalFile(path), false).values.size());
        } catch (const TagFileError &) {
        }
    };
    const auto header = [&](const QString &path) { sink += MP3Header::read(QUrl::fromLocalFile(path)) ? 1 : 0; };

    onePass(paths, fileRef); // warms the cache
    onePass(paths, reader);
    std::vector<double> referenceRates;
    std::vector<double> readerRates;
    for (int run = 0; run < 9; ++run) {
        referenceRates.push_back(onePass(paths, fileRef));
        readerRates.push_back(onePass(paths, reader));
    }
    const double reference = median(referenceRates);
    const double readerRate = median(readerRates);
    std::printf("files                                   %lld\n", qlonglong(paths.size()));
    std::printf("reference: TagLib FileRef, 8 threads    %9.0f files/s\n", reference);
    std::printf("tag reader                              %9.0f files/s  %5.1f %%\n", readerRate, 100 * readerRate / reference);
    std::printf("its parts, each alone:\n");
    const auto part = [&](const char *what, auto &&read) {
        const double rate = filesPerSecond(paths, read);
        std::printf("  %-36s  %9.0f files/s  %5.1f %%\n", what, rate, 100 * rate / reference);
    };
    part("metadata items (TagLib)", items);
    part("duration and stream facts (FFmpeg)", streams);
    part("tag bridge", bridge);
    part("MP3 header", header);
    return sink.load() == -1 ? 1 : 0;
}
