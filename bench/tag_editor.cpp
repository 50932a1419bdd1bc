// The tag editor over 2,000 files of one album that share one 500 KB cover (FLAC, warm cache):
// - loading, merging and applying their tags: the total time, and the longest stretch of the
//   main thread (every event it handles is timed; goal: none over 16 ms);
// - the pictures the editor holds afterwards (goal: one cover, not 2,000), and how much the
//   process grew over the load;
// - a reload that finds the same values, and typing into a field of the 2,000-file sheet.
// Reference in the same run: the 2,000 files read one after another with nothing else done.
#include "app/tageditor/TagEditor.h"
#include "bench/BenchSupport.h"
#include "bench/TimedApplication.h"
#include "core/tags/TagFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/xiphcomment.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

using namespace moravel;

using Bench::TimedApplication;

namespace {

// The resident memory of the process, in MB.
double residentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Runs the event loop until `done` holds; its longest event in ms.
double runUntil(TimedApplication &app, const std::function<bool()> &done)
{
    app.longest = 0;
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return app.longest;
}

} // namespace

int main(int argc, char **argv)
{
    TimedApplication app(argc, argv);
    QTemporaryDir dir;
    const QString first = dir.filePath("0000.flac");
    if (!Bench::writeMusic(first, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100)) {
        std::fprintf(stderr, "could not write the FLAC file\n");
        return 1;
    }
    // One 500 KB cover, the same in every file.
    QByteArray cover(500'000, '\0');
    std::mt19937 random(7);
    std::generate(cover.begin(), cover.end(), [&] { return char(random()); });
    cover[0] = char(0xFF), cover[1] = char(0xD8), cover[2] = char(0xFF);
    {
        TagLib::FLAC::File flac(QFile::encodeName(first).constData());
        auto *picture = new TagLib::FLAC::Picture;
        picture->setType(TagLib::FLAC::Picture::FrontCover);
        picture->setMimeType("image/jpeg");
        picture->setData(TagLib::ByteVector(cover.constData(), unsigned(cover.size())));
        flac.addPicture(picture);
        flac.xiphComment(true)->addField("ALBUM", "Night Works");
        flac.xiphComment(true)->addField("ARTIST", "Moravel Ensemble");
        flac.save();
    }
    // 2,000 names for the one file: each is read as a file of its own, and the disk holds one.
    std::vector<QUrl> urls{QUrl::fromLocalFile(first)};
    for (int i = 1; i < 2000; ++i) {
        const QString path = dir.filePath(QString::asprintf("%04d.flac", i));
        if (::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()) != 0) {
            std::fprintf(stderr, "could not link %s\n", qPrintable(path));
            return 1;
        }
        urls.push_back(QUrl::fromLocalFile(path));
    }

    // Reference: the same files read one after another, nothing kept.
    long kept = 0;
    const Bench::Timing reference = Bench::timed(3, [&] {
        for (const QUrl &url : urls)
            kept += TagFile::read(url, true).artwork.value_or(QByteArray()).size() > 0;
    });

    TagEditor editor;
    const double before = residentMB();
    const auto start = Bench::Clock::now();
    editor.load(urls);
    const double longestLoad = runUntil(app, [&] { return !editor.isLoading(); });
    const double loadSeconds = Bench::secondsSince(start);
    const double grew = residentMB() - before;

    const auto reloadStart = Bench::Clock::now();
    editor.load(urls);
    const double longestReload = runUntil(app, [&] { return !editor.isLoading(); });
    const double reloadSeconds = Bench::secondsSince(reloadStart);

    const Bench::Timing typing = Bench::timed(50, [&] {
        editor.setText(TagField::title, QStringLiteral("Dawn"));
        kept += editor.changes().fields.size();
    });

    std::printf("reference: 2,000 files read in a row: %.3f s (median %.3f s)\n", reference.fastest, reference.median);
    std::printf("editor load of 2,000 files: %.3f s; longest main-thread stretch %.2f ms (goal <= 16 ms)\n", loadSeconds,
                longestLoad);
    std::printf("pictures held: %d, %.1f KB (one cover is %.1f KB; 2,000 copies would be %.1f MB)\n",
                editor.heldPictureCount(), double(editor.heldPictureBytes()) / 1e3, double(cover.size()) / 1e3,
                2000.0 * double(cover.size()) / 1e6);
    std::printf("process grew over the load by %.1f MB\n", grew);
    std::printf("reload finding the same values: %.3f s; longest main-thread stretch %.2f ms\n", reloadSeconds,
                longestReload);
    std::printf("typing into a field of the 2,000-file sheet: %.3f ms (median %.3f ms)\n", 1000 * typing.fastest,
                1000 * typing.median);
    std::printf("shared album: %s; files read: %zu\n", qPrintable(editor.text(TagField::album)),
                editor.readableURLs().size());
    return kept > 0 ? 0 : 1;
}
