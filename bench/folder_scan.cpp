// Folder scan speed on a generated tree of 20,000 files in 2,000 folders (warm cache),
// next to a bare directory walk of the same tree in the same run.
#include "bench/BenchSupport.h"
#include "core/tracks/FolderScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

using namespace moravel;

// Builds a tree of empty files in a temporary directory, then times the scan, a bare walk and a
// sort of the scanned paths, each as a median of five rounds. The sort takes its input from one
// more, untimed scan, so its figure holds no disk access.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path() + "/Music";
    const int folders = 2000;
    const int perFolder = 10;
    for (int f = 0; f < folders; ++f) {
        const QString folder = QString("%1/Artist %2/Album %3").arg(root).arg(f / 20).arg(f);
        QDir().mkpath(folder);
        for (int t = 1; t <= perFolder; ++t) {
            // Seven MP3 and three FLAC names per folder: t = 3, 6 and 9 give "flac". The second
            // number scatters, 7, 1, 8 for t = 1, 2, 3.
            QFile file(QString("%1/%2 Track %3.%4").arg(folder).arg(t).arg(t * 7 % 13).arg(t % 3 ? "mp3" : "flac"));
            file.open(QIODevice::WriteOnly);
        }
        // Adds 2,000 files that are not audio, so the walk counts 22,000 regular files.
        QFile(folder + "/cover.jpg").open(QIODevice::WriteOnly);
    }
    const QList<QUrl> input{QUrl::fromLocalFile(root)};

    size_t count = FolderScanner::scan(input, true).size(); // warms the cache
    const double scanMs = 1000 * Bench::medianSeconds(5, [&] { count = FolderScanner::scan(input, true).size(); });

    size_t walked = 0;
    const double walkMs = 1000 * Bench::medianSeconds(5, [&] {
        // Reset each round, or the count would add up over the rounds.
        walked = 0;
        for (const auto &e : std::filesystem::recursive_directory_iterator(root.toStdString()))
            walked += e.is_regular_file() ? 1 : 0;
    });

    QStringList paths;
    for (const Track &t : FolderScanner::scan(input, true))
        paths << t.url.toLocalFile();
    std::mt19937 random(42);
    const double sortMs = 1000 * Bench::medianSeconds(5, [&] {
        // Every round needs a fresh shuffle, since sorted input could cost less; the copy and
        // shuffle are therefore timed too.
        QStringList shuffled = paths;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        std::stable_sort(shuffled.begin(), shuffled.end(), FolderScanner::folderOrderLess);
    });

    std::printf("tracks found                 %zu (of %zu files walked)\n", count, walked);
    std::printf("scan, 20,000 files           %8.1f ms   %9.0f files/s\n", scanMs, count / scanMs * 1000);
    std::printf("reference: bare walk         %8.1f ms   %9.0f files/s\n", walkMs, walked / walkMs * 1000);
    std::printf("folder-order sort of paths   %8.1f ms\n", sortMs);
    return 0;
}
