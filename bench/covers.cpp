// Album covers in the track list:
// - a 3000 × 3000 JPEG cover to a 240-pixel thumbnail, as the cover cache decodes it on a worker
//   (ms per cover); references in the same run: reading the whole picture at full size, and
//   that read followed by a smooth scale (what a decoder that cannot scale while reading costs);
//   a 3000 × 3000 PNG, which cannot be scaled while read, for comparison;
// - scrolling a list of 20,000 tracks in 2,000 albums, grouped by album, with covers, in a
//   1280 × 720 table without a display: one frame drawn while the covers are still arriving
//   (their decoding runs on the cache's workers meanwhile), and once they are held; reference:
//   the same list without covers.
// Goals: a thumbnail under 40 ms, every frame under 16 ms.
#include "app/look/Theme.h"
#include "app/tracklist/CoverThumbnail.h"
#include "app/tracklist/TrackTableView.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTracks.h"
#include "core/tracks/AlbumGrouper.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <random>

using namespace moravel;

namespace {

// A picture with the detail of a photograph (gradients, shapes and grain), so that it does not
// compress to almost nothing.
QImage photoLike(int side, unsigned seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int grain = int(random() % 24);
            line[x] = qRgb((x * 255 / side + grain) & 255, (y * 255 / side + grain) & 255, ((x + y) * 127 / side + grain) & 255);
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv(int(random() % 360), 160, 200, 160));
        p.setPen(Qt::NoPen);
        const int r = side / 20 + int(random() % unsigned(side / 6));
        p.drawEllipse(QPoint(int(random() % unsigned(side)), int(random() % unsigned(side))), r, r);
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QImage fullRead(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(CoverThumbnail::Limits{}.allocationMB);
    return reader.read();
}

struct Frames {
    double median;
    double slowest;
};

// Draws `count` frames of the viewport, scrolling down a third of a page before each; what
// arrived from the workers is taken between frames, untimed.
Frames scrollFrames(TrackTableView &view, int from, int count)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(from);
    QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const int step = std::max(1, view.viewport()->height() / 3);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QCoreApplication::processEvents();
        bar->setValue(std::min(bar->maximum(), bar->value() + step));
        const auto start = Bench::Clock::now();
        view.viewport()->render(&frame);
        times.push_back(1000 * Bench::secondsSince(start));
    }
    return {Bench::median(times), *std::max_element(times.begin(), times.end())};
}

void reportFrames(const char *what, Frames f)
{
    std::printf("  %-40s median %6.2f ms  slowest %6.2f ms%s\n", what, f.median, f.slowest,
                f.slowest > 16 ? "  over the goal" : "");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyScheme(ColourScheme::dark);

    // ---- one cover to a thumbnail
    const QImage photo = photoLike(3000, 7);
    const QByteArray jpeg = encoded(photo, "jpeg", 90);
    const QByteArray png = encoded(photo, "png");
    const int runs = 15;
    const auto thumbnail = Bench::timed(runs, [&] { (void)CoverThumbnail::decode(jpeg, 240); });
    const auto full = Bench::timed(runs, [&] { (void)fullRead(jpeg); });
    const auto fullScaled = Bench::timed(runs, [&] {
        (void)fullRead(jpeg).scaled(240, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    });
    const auto pngThumbnail = Bench::timed(5, [&] { (void)CoverThumbnail::decode(png, 240); });
    const QImage made = CoverThumbnail::decode(jpeg, 240);

    std::printf("a 3000 × 3000 cover to a 240-pixel thumbnail (JPEG %.1f MB, PNG %.1f MB)\n", jpeg.size() / 1e6,
                png.size() / 1e6);
    std::printf("  JPEG thumbnail                 median %7.2f ms  fastest %7.2f ms  → %d × %d%s\n",
                1000 * thumbnail.median, 1000 * thumbnail.fastest, made.width(), made.height(),
                thumbnail.median > 0.040 ? "  over the goal" : "");
    std::printf("  reference: full-size read      median %7.2f ms\n", 1000 * full.median);
    std::printf("  reference: full read + scale   median %7.2f ms\n", 1000 * fullScaled.median);
    std::printf("  PNG thumbnail (read whole)     median %7.2f ms\n\n", 1000 * pngThumbnail.median);

    // ---- scrolling with covers
    QTemporaryDir folder;
    UserDefaults defaults(folder.path() + "/settings.json");
    std::vector<Track> tracks = Bench::madeUpTracks(2'000 * 10, {.longNames = true});
    const AlbumGrouping grouping =
        AlbumGrouper::grouping(tracks, allTrackIndices(tracks.size()), std::nullopt, SortDirection::ascending);
    TrackTableValue value;
    value.playlist = &tracks;
    value.order = grouping.order;
    value.groups = grouping.groups;

    // Each album's cover is a 1200-pixel JPEG, decoded on the cache's workers as a real one is.
    const QByteArray cover = encoded(photoLike(1200, 11), "jpeg", 90);
    TrackTableView view(defaults);
    view.resize(1280, 720);
    view.setCoverSource(
        [&cover](const std::vector<QUrl> &, int pixels, std::stop_token) { return CoverThumbnail::decode(cover, pixels); },
        Clock::steady());
    view.show();
    view.updateTable(value);
    QCoreApplication::processEvents();

    const int pageRows = 720 / 24;
    const int framesCount = 300;
    const Frames arriving = scrollFrames(view, 0, framesCount);
    // Back over the last stretch, whose covers the cache now holds.
    const int heldFrom = std::max(0, view.verticalScrollBar()->value() - 60 * pageRows * 24 / 3);
    for (int i = 0; i < 200 && view.coverCache().loadsRunning() > 0; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    const Frames held = scrollFrames(view, heldFrom, 60);
    const qint64 heldBytes = view.coverCache().images().totalCost();

    value.showsCovers = false;
    view.updateTable(value);
    QCoreApplication::processEvents();
    const Frames noCovers = scrollFrames(view, 0, framesCount);

    std::printf("scrolling %zu tracks in %zu albums with covers, %d rows; a 1280 × 720 table\n", tracks.size(),
                grouping.groups.size(), view.model()->rowCount());
    reportFrames("while covers arrive (300 frames)", arriving);
    reportFrames("covers held (60 frames)", held);
    reportFrames("reference: no covers (300 frames)", noCovers);
    std::printf("  covers held: %.1f MB of %.1f MB allowed, %d pixels each\n", heldBytes / 1048576.0,
                CoverCache::costLimit / 1048576.0, view.coverPixels());
    std::printf("\ngoals: a thumbnail under 40 ms, every frame under 16 ms\n");
    return 0;
}
