// Safe tag write speed (copy, save, frame-count check, replace) on 5-minute files of each
// kind, next to a plain `cp` of the same bytes and a plain decode of the same file, measured
// in the same run.
#include "core/TagFile.h"
#include "platform/AudioFileReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace moravel;
using Clock = std::chrono::steady_clock;

namespace {
template<typename F>
double medianMs(int runs, F &&f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
        if (!run("ffmpeg", QStringList{"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "anoisesrc=d=300:c=pink:a=0.3",
                                       "-ac", "2", "-ar", "44100"}
                               + kind.encoder + QStringList{path})) {
            std::fprintf(stderr, "cannot make %s\n", kind.name);
            return 1;
        }
        const QUrl url = QUrl::fromLocalFile(path);
        int round = 0;
        const double write = medianMs(5, [&] {
            TagFile::write({{{TagField::title, QString("Title %1").arg(round++)}}, std::nullopt}, url);
        });
        const double copy = medianMs(5, [&] { run("cp", {path, path + ".copy"}); });
        const double decode = medianMs(3, [&] {
            auto reader = AudioFileReader::open(path);
            std::vector<std::vector<float>> block;
            while (reader->read(block, 65536) > 0) {
            }
        });
        std::printf("%-5s %8.1f %12.1f %12.1f %12.1f\n", kind.name, double(QFileInfo(path).size()) / 1e6, write, copy, decode);
    }
    return 0;
}
