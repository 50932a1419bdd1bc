// Asset metadata speed on 2,000 tagged files (MP3, FLAC, M4A, Ogg, WAV; warm cache), read 8
// at a time as the tag loading does, next to a bare TagLib FileRef loop (tags and audio
// properties) over the same files in the same run. Also the MP3 stream header on the MP3s.
#include "bench/BenchSupport.h"
#include "core/MP3Header.h"
#include "platform/AssetMetadata.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>

using namespace moravel;
using Bench::filesPerSecond;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::optional<QStringList> made = Bench::makeTaggedFiles(dir.path());
    if (!made)
        return 1;
    const QStringList &paths = *made;
    QStringList mp3s;
    for (const QString &path : paths)
        if (path.endsWith(".mp3"))
            mp3s << path;

    std::atomic<long> sink{0};
    const auto fileRef = [&](const QString &path) { sink += Bench::readWithFileRef(path); };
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
