// Verified copy speed: 1,000 files sent one by one with FileActions::copy (duplicate check,
// exclusive creation, size verification, progress), and the same files as one album folder
// with FileActions::copyFolder, each next to `cp` of the same files in the same run onto the
// same file system. Usage: bench_verified_copy [folder to work in] [file count] [KiB per file]
#include "core/files/FileActions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace moravel;
using Clock = std::chrono::steady_clock;

namespace {

// The best of five rounds of each, the two taken in turns so that a busy moment of the machine
// does not favour either; each round starts from a clean destination with nothing left to write
// back.
std::pair<double, double> bestSecondsInTurns(const std::function<void()> &prepare, const std::function<void()> &ours,
                                             const std::function<void()> &reference)
{
    double bestOurs = 1e9, bestReference = 1e9;
    const auto time = [&](const std::function<void()> &run) {
        prepare();
        ::sync();
        const auto start = Clock::now();
        run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (int round = 0; round < 5; ++round) {
        bestOurs = std::min(bestOurs, time(ours));
        bestReference = std::min(bestReference, time(reference));
    }
    return {bestOurs, bestReference};
}

void runCp(const QStringList &arguments)
{
    if (QProcess::execute("cp", arguments) != 0)
        std::fprintf(stderr, "cp failed\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    const qint64 kib = argc > 3 ? std::atoll(argv[3]) : 1024;
    QTemporaryDir dir(base + "/moravel-bench-XXXXXX");
    const QString album = dir.path() + "/Album";
    QDir().mkpath(album);
    QStringList sources;
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        // Sizes around the average, like the tracks of a real folder.
        const qint64 size = kib * 1024 * (50 + (i * 37) % 101) / 100;
        QByteArray bytes(size, '\0');
        for (qint64 b = 0; b < size; b += 4096)
            bytes[b] = char(i + b / 4096);
        const QString path = QString("%1/%2 Track.mp3").arg(album).arg(i, 4, 10, QChar('0'));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        sources << path;
        total += size;
    }
    const double megabytes = double(total) / 1e6;
    const QString out = dir.path() + "/out";
    const auto clean = [&] { QDir(out).removeRecursively(); QDir().mkpath(out); };

    const FileActions files;
    double lastProgress = 0;
    const ProgressCallback progress = [&](double value) { lastProgress = value; };
    const auto [sends, cpFiles] = bestSecondsInTurns(
        clean,
        [&] {
            for (const QString &source : sources)
                files.copy(QUrl::fromLocalFile(source), QUrl::fromLocalFile(out), NameClash::keepBoth, progress);
        },
        [&] { runCp(QStringList(sources) << out); });
    const auto [folder, cpFolder] = bestSecondsInTurns(
        clean, [&] { files.copyFolder(QUrl::fromLocalFile(album), QUrl::fromLocalFile(out), NameClash::keepBoth, progress); },
        [&] { runCp({"-r", album, out + "/Album"}); });

    std::printf("%d files, %.0f MB, in %s\n", count, megabytes, qPrintable(base));
    std::printf("FileActions::copy, file by file   %8.0f MB/s   (%.2f s)\n", megabytes / sends, sends);
    std::printf("reference: cp of the same files   %8.0f MB/s   (%.2f s)   -> %.0f %% of cp\n", megabytes / cpFiles,
                cpFiles, 100 * cpFiles / sends);
    std::printf("FileActions::copyFolder           %8.0f MB/s   (%.2f s)\n", megabytes / folder, folder);
    std::printf("reference: cp -r of the folder    %8.0f MB/s   (%.2f s)   -> %.0f %% of cp\n", megabytes / cpFolder,
                cpFolder, 100 * cpFolder / folder);
    return lastProgress == 1.0 ? 0 : 1;
}
