// The rename sheet's preview of a large selection: every row's new name or reason, the counts
// and the summary, as they are rebuilt on each keystroke in the pattern field. Goal: a full
// preview of 5,000 tracks under 16 ms (one frame). Reference in the same run: building the
// names alone with the rename pattern, without the rows.
//
// Then the sheet itself: one keystroke in its pattern field until the preview list has been
// laid out and painted again.
//
//     bench_rename_preview [tracks]
//
// Runs on the platform Qt picks (QT_QPA_PLATFORM=offscreen works).
#include "app/look/Theme.h"
#include "app/sheets/RenamePreview.h"
#include "app/sheets/RenameSheet.h"
#include "bench/BenchSupport.h"
#include "core/base/FileName.h"
#include "core/tags/RenamePattern.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <random>

using namespace moravel;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const QString patternText = QStringLiteral("{artist} - {title} [{key}] {bpm}");

    // Tracks with the tags a crate of new music has: most complete, some without a key or tempo.
    const QStringList words{"love", "night", "Café", "river", "Dream", "fire", "Ångström", "city", "light", "Blue"};
    const QStringList keys{"A minor", "8A", "C major", "Ebm", "11B", "F#m"};
    std::mt19937 random(46);
    auto word = [&] { return words[int(random() % words.size())]; };
    std::vector<QUrl> urls;
    QHash<QUrl, EditableTags> tags;
    for (int i = 0; i < count; ++i) {
        const QUrl url = QUrl::fromLocalFile(QString("/home/user/Music/Inbox %1/%2 %3 %4.mp3").arg(i / 100).arg(i).arg(word(), word()));
        EditableTags t;
        t.values[TagField::artist] = word() + ' ' + word();
        t.values[TagField::title] = word() + ' ' + word() + ' ' + QString::number(i);
        if (i % 7 != 0)
            t.values[TagField::key] = keys[int(random() % keys.size())];
        if (i % 11 != 0)
            t.values[TagField::bpm] = QString::number(90 + (random() % 600) / 10.0);
        urls.push_back(url);
        tags.insert(url, t);
    }

    const RenamePattern pattern{patternText};
    int named = 0;
    const Bench::Timing reference = Bench::timed<Bench::ThreadCpuClock>(15, [&] {
        named = 0;
        for (const QUrl &url : urls)
            named += pattern.fileName(*tags.constFind(url), FileName::extension(FileName::pathOf(url))).has_value();
    });
    RenamePreview::Preview preview;
    const Bench::Timing full = Bench::timed<Bench::ThreadCpuClock>(15, [&] {
        preview = RenamePreview::make(urls, patternText, tags, true);
    });
    std::printf("rename preview of %d tracks, pattern \"%s\" (%d renamed: %s)\n", count, qPrintable(patternText),
                preview.renameCount, qPrintable(preview.summary));
    std::printf("  reference, names alone:  %8.2f ms  (%6.2f µs per row; median %.2f ms)\n", reference.fastest * 1e3,
                reference.fastest * 1e6 / count, reference.median * 1e3);
    std::printf("  full preview:            %8.2f ms  (%6.2f µs per row; median %.2f ms)  goal < 16 ms  %s\n",
                full.fastest * 1e3, full.fastest * 1e6 / count, full.median * 1e3,
                full.median * 1e3 < 16 ? "met" : "MISSED");
    std::printf("  preview / reference:     %8.2f\n", full.fastest / reference.fastest);

    // The sheet: one keystroke to a painted list.
    Theme::applyScheme(ColourScheme::dark);
    RenameSheet sheet(urls, patternText, {});
    sheet.setTracks(urls);
    sheet.tagsRead(tags);
    sheet.show();
    QApplication::processEvents();
    sheet.patternField()->setFocus();
    sheet.patternField()->end(false);
    std::vector<double> keystrokes;
    for (int i = 0; i < 20; ++i) {
        const auto start = Bench::Clock::now();
        QTest::keyClick(sheet.patternField(), i % 2 == 0 ? Qt::Key_X : Qt::Key_Backspace);
        sheet.previewList()->repaint();
        keystrokes.push_back(Bench::secondsSince(start));
    }
    std::sort(keystrokes.begin(), keystrokes.end());
    std::printf("  sheet keystroke to painted list: fastest %.2f ms, median %.2f ms (wall clock)\n", keystrokes.front() * 1e3,
                keystrokes[keystrokes.size() / 2] * 1e3);
    return named > 0 ? 0 : 1;
}
