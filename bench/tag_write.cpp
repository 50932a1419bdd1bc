// Safe tag write speed (copy, save, frame-count check, replace) on 5-minute files of each
// kind, next to a plain `cp` of the same bytes and a plain decode of the same file, measured
// in the same run.
#include "bench/BenchSupport.h"
#include "core/tags/TagFile.h"
#include "platform/AudioFileReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace moravel;
using Bench::run;

// Takes one kind at a time: makes its file, then times tag writes, `cp` and decoding on that same
// file, so each printed row compares like with like. A failed encode ends the run with 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Holds the tracks and their copies; its destructor deletes them, also on the early return.
    QTemporaryDir dir;
    struct Kind {
        const char *name;
        QStringList encoder;
    } kinds[] = {
        {"wav", {"-c:a", "pcm_s16le"}},
        {"flac", {"-c:a", "flac"}},
        {"mp3", {"-c:a", "libmp3lame", "-b:a", "320k"}},
        {"m4a", {"-c:a", "aac", "-b:a", "256k"}},
    };
    std::printf("%-5s %8s %12s %12s %12s\n", "file", "MB", "tag write ms", "cp ms", "decode ms");
    for (const Kind &kind : kinds) {
        const QString path = dir.path() + "/track." + kind.name;
        // 300 s of stereo at 44,100 Hz makes the 16-bit WAV about 300 × 44,100 × 4 bytes = 52.9
        // MB.
        if (!run("ffmpeg", QStringList{"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "anoisesrc=d=300:c=pink:a=0.3",
                                       "-ac", "2", "-ar", "44100"}
                               + kind.encoder + QStringList{path}, 600000)) {
            std::fprintf(stderr, "cannot make %s\n", kind.name);
            return 1;
        }
        const QUrl url = QUrl::fromLocalFile(path);
        // Gives each write of a file a different title, from "Title 0" up.
        int round = 0;
        const double write = 1000 * Bench::medianSeconds(5, [&] {
            TagFile::write({{{TagField::title, QString("Title %1").arg(round++)}}, std::nullopt}, url);
        });
        const double copy = 1000 * Bench::medianSeconds(5, [&] { run("cp", {path, path + ".copy"}, 600000); });
        const double decode = 1000 * Bench::medianSeconds(3, [&] {
            // Opening is inside the timed part, and the samples are dropped: the loop only runs
            // until a read gives no more frames.
            auto reader = AudioFileReader::open(path);
            std::vector<std::vector<float>> block;
            while (reader->read(block, 65536) > 0) {
            }
        });
        // The size is taken after the writes, so it includes the tag.
        std::printf("%-5s %8.1f %12.1f %12.1f %12.1f\n", kind.name, double(QFileInfo(path).size()) / 1e6, write, copy, decode);
    }
    return 0;
}
