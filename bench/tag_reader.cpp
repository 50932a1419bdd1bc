// Tag reading speed on 2,000 tagged files (MP3, FLAC, M4A, Ogg, WAV; warm cache), read 8 at a
// time as the tag loading does, next to a bare TagLib FileRef loop (tags and audio
// properties) over the same files in the same run. The two are measured in turns, so that a
// change in the machine's load meets both. Then each source the reader consults, alone; the
// MP3 header also next to the bare loop over the MP3s only. The stream facts come from the
// container headers for all five kinds, so FFmpeg is never opened here. Last, one 3-second MP3
// with a 100 MB comment, next to a bare TagLib FileRef of it (which reads the comment).
#include "bench/BenchSupport.h"
#include "core/tags/MP3Header.h"
#include "core/tags/TagFile.h"
#include "core/tags/TagReader.h"
#include "platform/AssetMetadata.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <taglib/tpropertymap.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace moravel;
using Bench::filesPerSecond;
using Bench::median;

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
    const auto itemsAndStreams = [&](const QString &path) {
        items(path);
        streams(path);
    };
    const auto bridge = [&](const QString &path) {
        try {
            sink += long(TagFile::read(QUrl::fromLocalFile(path), false).values.size());
        } catch (const TagFileError &) {
        }
    };
    const auto header = [&](const QString &path) { sink += MP3Header::read(QUrl::fromLocalFile(path)) ? 1 : 0; };

    // "bench_tag_reader kinds" gives the reader next to the bare loop kind by kind;
    // "bench_tag_reader reader|fileref [times] [extension]" reads the files (of that kind)
    // that many times on one thread, for a profiler or strace, once "reading" is on stderr.
    const auto ofKind = [&](const char *extension) {
        QStringList some;
        for (const QString &path : paths)
            if (path.endsWith(u'.' + QLatin1String(extension)))
                some << path;
        return some;
    };
    if (argc > 1 && std::strcmp(argv[1], "kinds") == 0) {
        for (const char *extension : {"mp3", "flac", "m4a", "ogg", "wav"}) {
            const QStringList some = ofKind(extension);
            std::vector<double> references;
            std::vector<double> readers;
            for (int run = 0; run < 7; ++run) {
                references.push_back(Bench::filesPerSecondOnce(some, fileRef));
                readers.push_back(Bench::filesPerSecondOnce(some, reader));
            }
            std::printf("%-5s reference %9.0f files/s, tag reader %9.0f files/s  %5.1f %%\n", extension,
                        median(references), median(readers), 100 * median(readers) / median(references));
        }
        return 0;
    }
    if (argc > 1) {
        const bool bare = std::strcmp(argv[1], "fileref") == 0;
        const int times = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
        const QStringList some = argc > 3 ? ofKind(argv[3]) : paths;
        std::fprintf(stderr, "reading\n");
        for (int i = 0; i < times; ++i)
            for (const QString &path : some)
                bare ? fileRef(path) : reader(path);
        return 0;
    }

    Bench::filesPerSecondOnce(paths, fileRef); // warms the cache
    Bench::filesPerSecondOnce(paths, reader);
    std::vector<double> referenceRates;
    std::vector<double> readerRates;
    for (int run = 0; run < 9; ++run) {
        referenceRates.push_back(Bench::filesPerSecondOnce(paths, fileRef));
        readerRates.push_back(Bench::filesPerSecondOnce(paths, reader));
    }
    const double reference = median(referenceRates);
    const double readerRate = median(readerRates);
    std::printf("files                                   %lld (%lld MP3)\n", qlonglong(paths.size()), qlonglong(mp3s.size()));
    std::printf("reference: TagLib FileRef, 8 threads    %9.0f files/s\n", reference);
    std::printf("tag reader                              %9.0f files/s  %5.1f %%\n", readerRate, 100 * readerRate / reference);
    std::printf("its parts, each alone:\n");
    const auto part = [&](const char *what, auto &&read) {
        const double rate = filesPerSecond(paths, read);
        std::printf("  %-36s  %9.0f files/s  %5.1f %%\n", what, rate, 100 * rate / reference);
    };
    part("metadata items (TagLib)", items);
    part("duration and stream facts", streams);
    part("items and stream facts", itemsAndStreams);
    part("tag bridge", bridge);
    part("MP3 header", header);
    const double mp3Reference = filesPerSecond(mp3s, fileRef);
    const double headerRate = filesPerSecond(mp3s, header);
    std::printf("reference: TagLib FileRef, MP3s only    %9.0f files/s\n", mp3Reference);
    std::printf("MP3 header, MP3s only                   %9.0f files/s  %5.1f %%\n", headerRate, 100 * headerRate / mp3Reference);

    const QString huge = dir.path() + "/huge comment.mp3";
    if (Bench::run("ffmpeg", {"-v", "quiet", "-y", "-f", "lavfi", "-i", "sine=d=3", "-b:a", "128k", huge})) {
        {
            TagLib::FileRef file(QFile::encodeName(huge).constData(), false);
            TagLib::PropertyMap properties = file.file()->properties();
            properties.replace("COMMENT", TagLib::StringList(TagLib::String(std::string(100'000'000, 'c'))));
            properties.replace("TITLE", TagLib::StringList(TagLib::String("Title")));
            file.file()->setProperties(properties);
            file.save();
        }
        const TrackTags tags = TagReader::read(QUrl::fromLocalFile(huge));
        if (tags.title != QStringLiteral("Title") || !tags.duration)
            std::printf("the 100 MB comment file did not read\n");
        const double readerSeconds = Bench::bestSeconds(3, [&] { reader(huge); });
        const double fileRefSeconds = Bench::bestSeconds(3, [&] { fileRef(huge); });
        std::printf("3-second MP3, 100 MB comment: tag reader %.1f ms, TagLib FileRef %.1f ms\n", 1e3 * readerSeconds,
                    1e3 * fileRefSeconds);
    }
    return sink.load() == -1 ? 1 : 0;
}
