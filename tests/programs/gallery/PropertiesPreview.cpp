// Shows the views of the properties window over real files, for looking at them under a
// display before the properties window hosts them:
//
//     moravel-properties-preview [--scheme light|dark] [--tab spectrum|details|artwork]
//                                [--cutoff HZ] FILE…
//
// The header names the shown file with its format badge and, beside it, badges of every tone.
// The tabs: Spectrum (the spectrum view of the shown file), Details (its field tables) and
// Artwork (a picture card per embedded picture). Tags, facts and pictures are read before the
// window opens (this is a preview, not the program). Keys: Right and Left show the next or
// previous file (the spectrum of a file left within 0.15 s is never built); Ctrl+Q quits.
// --cutoff gives every track that measured cutoff, as the analysis would. Toasts print on the
// standard output.
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/properties/FieldTable.h"
#include "app/properties/FormatBadgeLabel.h"
#include "app/properties/PictureCard.h"
#include "app/properties/SpectrumView.h"
#include "core/display/FormatBadge.h"
#include "core/tags/PropertiesReader.h"
#include "core/tags/TagReader.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>

using namespace moravel;

namespace {

struct Shown {
    Track track;
    TrackProperties properties;
};

QWidget *section(const QString &heading, const std::vector<TrackProperties::Field> &fields, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new ThemedLabel(heading, Theme::system12Semibold(), ThemeColour::ink, box));
    auto *table = new FieldTable(box);
    table->setFields(fields);
    column->addWidget(table);
    return box;
}

QScrollArea *scrolled(QWidget *content)
{
    auto *area = new QScrollArea();
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"scheme", "light or dark", "scheme", "light"});
    parser.addOption({"tab", "spectrum, details or artwork", "tab", "spectrum"});
    parser.addOption({"cutoff", "a measured cutoff for every track (Hz)", "hz"});
    parser.addPositionalArgument("files", "audio files");
    parser.process(app);
    Theme::applyScheme(parser.value("scheme") == "dark" ? ColourScheme::dark : ColourScheme::light);

    std::vector<Shown> files;
    for (const QString &path : parser.positionalArguments()) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        Shown shown{Track(url, 0), PropertiesReader::read(url)};
        shown.track.applyTags(TagReader::read(url));
        if (parser.isSet("cutoff"))
            shown.track.cutoff = parser.value("cutoff").toDouble();
        files.push_back(std::move(shown));
    }
    if (files.empty()) {
        std::fprintf(stderr, "Give at least one file.\n");
        return 2;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Properties preview"));
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 12, 16, 12);
    auto *header = new QHBoxLayout();
    auto *title = new ThemedLabel(QString(), Theme::system15Semibold(), ThemeColour::ink, &window);
    title->setTextFormat(Qt::PlainText);
    auto *badge = new FormatBadgeLabel({}, &window);
    header->addWidget(title, 1);
    header->addWidget(badge, 0, Qt::AlignVCenter);
    header->addSpacing(24);
    for (const auto &[text, tone] : {std::pair{"MP3 V 190", FormatBadge::Tone::plain}, {"FLAC 24/96", FormatBadge::Tone::lossless},
                                     {"MP3 128", FormatBadge::Tone::low}, {"WAV 16/44", FormatBadge::Tone::cutShort}}) {
        header->addWidget(new FormatBadgeLabel(FormatBadge(QString::fromUtf8(text), tone), &window), 0, Qt::AlignVCenter);
    }
    column->addLayout(header);

    auto *tabs = new QTabWidget(&window);
    auto *spectrum = new SpectrumView();
    tabs->addTab(spectrum, QStringLiteral("Spectrum"));
    auto *details = new QWidget();
    auto *detailsColumn = new QVBoxLayout(details);
    detailsColumn->setSpacing(20);
    tabs->addTab(scrolled(details), QStringLiteral("Details"));
    auto *artwork = new QWidget();
    auto *artworkColumn = new QVBoxLayout(artwork);
    artworkColumn->setSpacing(20);
    tabs->addTab(scrolled(artwork), QStringLiteral("Artwork"));
    column->addWidget(tabs, 1);

    const auto toast = [](const QString &t, const QString &d, bool warning) {
        std::printf("toast: %s — %s%s\n", qPrintable(t), qPrintable(d), warning ? " (warning)" : "");
        std::fflush(stdout);
    };
    size_t current = 0;
    const auto show = [&](size_t index) {
        current = index;
        const Shown &shown = files[index];
        title->setText(shown.track.displayTitle());
        badge->setBadge(FormatBadge(shown.track));
        spectrum->setTrack(shown.track, 0);
        for (QWidget *old : details->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            delete old;
        for (QWidget *old : artwork->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            delete old;
        if (shown.properties.tags.empty())
            detailsColumn->addWidget(new ThemedLabel(QStringLiteral("This file has no tags."), Theme::system13(), ThemeColour::inkMuted, details));
        else
            detailsColumn->addWidget(section(QStringLiteral("Everything in the file"), shown.properties.tags, details));
        detailsColumn->addWidget(section(QStringLiteral("Location"), shown.properties.location, details));
        detailsColumn->addWidget(section(QStringLiteral("Audio"), shown.properties.audio, details));
        detailsColumn->addStretch(1);
        const QString cardTitle = shown.track.album && !shown.track.album->isEmpty() ? *shown.track.album : shown.track.displayTitle();
        for (const TrackProperties::Picture &picture : shown.properties.pictures)
            artworkColumn->addWidget(new PictureCard(picture, cardTitle, toast, {}, artwork));
        artworkColumn->addStretch(1);
    };
    show(0);
    const QString tab = parser.value("tab");
    tabs->setCurrentIndex(tab == "details" ? 1 : tab == "artwork" ? 2 : 0);

    auto *next = new QShortcut(QKeySequence(Qt::Key_Right), &window);
    QObject::connect(next, &QShortcut::activated, [&] { show((current + 1) % files.size()); });
    auto *previous = new QShortcut(QKeySequence(Qt::Key_Left), &window);
    QObject::connect(previous, &QShortcut::activated, [&] { show((current + files.size() - 1) % files.size()); });
    auto *quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &window);
    QObject::connect(quit, &QShortcut::activated, &app, &QApplication::quit);

    window.resize(760, 560);
    window.show();
    return app.exec();
}
