// Renders every shared control in each of its states, in both colour schemes, to PNG files,
// and every symbol on a sheet of its own, so that the look can be judged by eye:
//
//     moravel-gallery OUTPUT_FOLDER
//
// writes controls-light.png, controls-dark.png, symbols-light.png and symbols-dark.png.
// Run it under Xvfb (xvfb-run) or with QT_QPA_PLATFORM=offscreen; QT_SCALE_FACTOR=2 gives
// images at twice the size. Exits with 1 when an image cannot be written.
#include "app/Hairline.h"
#include "app/Keycap.h"
#include "app/PlayButton.h"
#include "app/QuietButton.h"
#include "app/SectionLabel.h"
#include "app/SwitchButton.h"
#include "app/Symbols.h"
#include "app/Theme.h"
#include "app/TransportButton.h"
#include "app/ValueSlider.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace moravel;

namespace {

// A panel on the given surface colour.
class Surface : public QWidget {
public:
    // Keeps the colour's role, not a resolved colour, so each paint uses the scheme that is in
    // force at that moment.
    explicit Surface(ThemeColour colour, QWidget *parent = nullptr) : QWidget(parent), m_colour(colour) {}

protected:
    // The temporary painter ends with the statement, so painting is finished before the handler
    // returns.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::colour(m_colour)); }

private:
    ThemeColour m_colour;
};

// A caption in the secondary text style.
class Caption : public QWidget {
public:
    Caption(QString text, const QFont &font, ThemeColour colour, QWidget *parent = nullptr)
        : QWidget(parent), m_text(std::move(text)), m_font(font), m_colour(colour)
    {
        const QFontMetrics metrics(m_font);
        // A plain widget without a layout has no size hint of its own. This minimum is what stops
        // the grid from squeezing the text away.
        setMinimumSize(metrics.horizontalAdvance(m_text), metrics.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(Theme::colour(m_colour));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
    ThemeColour m_colour;
};

// One symbol at a point size, in ink.
class SymbolView : public QWidget {
public:
    SymbolView(QString name, qreal size, QWidget *parent = nullptr) : QWidget(parent), m_name(std::move(name)), m_size(size)
    {
        // The cast drops the fraction of the extent and the 4 makes up for it with a little room
        // to spare: an extent of 17.6 would give a side of 21.
        const int side = int(Symbols::extent(size)) + 4;
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Symbols::paint(painter, rect(), m_name, m_size, Theme::ink());
    }

private:
    QString m_name;
    qreal m_size;
};

// Puts a widget into its hover state by sending it an enter event at its centre, so no real
// pointer is needed. The widget must already be laid out and shown, because the position comes
// from its current size and place on screen.
void hover(QWidget *widget)
{
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(inside, inside, widget->mapToGlobal(inside));
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(widget, &enter);
}

// Lets the given time pass while events are still handled, so that layout, painting and animations
// advance; a plain sleep would freeze them. With 0 the deadline has already expired and nothing is
// processed.
void settle(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // processEvents may return early when nothing is pending, so the loop goes on until the
    // deadline itself is reached.
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One row of the sheet: a name and a cell per state.
struct Row {
    QString name;
    // Each cell pairs a state's caption with a function that makes the control, so the table below
    // can be written out before any widget exists. Every function is called once, while the grid
    // is filled.
    QList<std::pair<QString, std::function<QWidget *()>>> cells;
};

// Builds the sheet of controls and returns it without a parent; the caller deletes it. Controls
// that are to look hovered are only collected in the list here, since the enter event makes sense
// once the sheet is on screen. The pointers in the list do not own anything and are dead as soon
// as the sheet is deleted.
QWidget *sheetOfControls(QList<QWidget *> &hovered)
{
    auto *sheet = new Surface(ThemeColour::surface);
    auto *grid = new QGridLayout(sheet);
    grid->setContentsMargins(24, 20, 24, 24);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(14);

    // Returns a maker for one button state. The settings are copied into the inner function
    // because it runs after this call has returned, while the list is held by reference so that
    // the button lands in the caller's list. Inside, the flag named hover hides the free function
    // of the same name.
    const auto quiet = [&hovered](QString symbol, bool enabled, bool hover, bool down) {
        return [=, &hovered]() -> QWidget * {
            auto *button = new QuietButton(symbol, QStringLiteral("Open a folder or audio files (⌘O)"));
            button->setEnabled(enabled);
            button->setDown(down);
            if (hover)
                hovered << button;
            return button;
        };
    };
    const auto transport = [&hovered](QString symbol, bool enabled, bool hover, bool down) {
        return [=, &hovered]() -> QWidget * {
            auto *button = new TransportButton(symbol, QStringLiteral("Previous track (⌥←)"));
            button->setEnabled(enabled);
            button->setDown(down);
            if (hover)
                hovered << button;
            return button;
        };
    };
    // The third constructor argument sets the on state, which is separate from being pressed:
    // setDown only shows the button as held and is applied on top of either state.
    const auto switcher = [&hovered](QString symbol, bool on, bool hover, bool down) {
        return [=, &hovered]() -> QWidget * {
            auto *button = new SwitchButton(symbol, QStringLiteral("Shuffle (S)"), on);
            button->setDown(down);
            if (hover)
                hovered << button;
            return button;
        };
    };
    // Takes no hover flag and does not touch the list, so play buttons are drawn without the
    // pointer over them.
    const auto play = [](bool playing, bool enabled, bool down) {
        return [=]() -> QWidget * {
            auto *button = new PlayButton(playing);
            button->setEnabled(enabled);
            button->setDown(down);
            return button;
        };
    };
    const auto slider = [](double value) {
        return [=]() -> QWidget * {
            auto *control = new ValueSlider(QStringLiteral("Volume"));
            // The knob's room is cut to whole pixels before it is doubled, so both ends get the
            // same whole number of pixels beside the 84 in the middle.
            control->setFixedWidth(84 + 2 * int(ValueSlider::knobRoom));
            control->setValue(value);
            return control;
        };
    };
    const auto keycap = [](QString text, bool small) { return [=]() -> QWidget * { return new Keycap(text, small); }; };

    // Rows may differ in length: the transport and slider rows have four cells, the others five,
    // and the grid leaves the missing place empty. In the first three rows the pressed cell is
    // also hovered, as it would be under a real mouse press.
    const QList<Row> rows = {
        {QStringLiteral("QuietButton"),
         {{"normal", quiet("folder", true, false, false)},
          {"hover", quiet("folder", true, true, false)},
          {"pressed", quiet("folder", true, true, true)},
          {"disabled", quiet("folder", false, false, false)},
          {"disabled, hover", quiet("folder", false, true, false)}}},
        {QStringLiteral("TransportButton"),
         {{"normal", transport("backward.end.fill", true, false, false)},
          {"hover", transport("backward.end.fill", true, true, false)},
          {"pressed", transport("forward.end.fill", true, true, true)},
          {"disabled", transport("forward.end.fill", false, false, false)}}},
        {QStringLiteral("SwitchButton"),
         {{"off", switcher("shuffle", false, false, false)},
          {"off, hover", switcher("shuffle", false, true, false)},
          {"on", switcher("shuffle", true, false, false)},
          {"on, hover", switcher("shuffle", true, true, false)},
          {"pressed", switcher("repeat.1", true, true, true)}}},
        {QStringLiteral("PlayButton"),
         {{"play", play(false, true, false)},
          {"pause", play(true, true, false)},
          {"pressed", play(false, true, true)},
          {"disabled", play(false, false, false)},
          {"disabled, pause", play(true, false, false)}}},
        {QStringLiteral("ValueSlider"),
         {{"0", slider(0)}, {"0.29", slider(0.29)}, {"0.8", slider(0.8)}, {"1", slider(1)}}},
        {QStringLiteral("Keycap"),
         {{"full", keycap("⌘O", false)},
          {"small", keycap("⌘O", true)},
          {"one letter", keycap("K", false)},
          {"small letter", keycap("1", true)},
          {"word", keycap("Space", false)}}},
    };

    const QFont captionFont = Theme::system11();
    for (int r = 0; r < rows.size(); ++r) {
        // Each entry takes two grid rows, state captions above and controls below, with the name
        // in column 0 beside the controls. Entry 2, for example, has its captions in row 4 and its
        // name and controls in row 5.
        grid->addWidget(new Caption(rows[r].name, Theme::system12Semibold(), ThemeColour::ink), 2 * r + 1, 0,
                        Qt::AlignLeft | Qt::AlignVCenter);
        for (int c = 0; c < rows[r].cells.size(); ++c) {
            const auto &[state, make] = rows[r].cells[c];
            grid->addWidget(new Caption(state, captionFont, ThemeColour::inkMuted), 2 * r, c + 1, Qt::AlignCenter);
            // The maker runs here, and addWidget gives the new control to the sheet, which then
            // owns it.
            grid->addWidget(make(), 2 * r + 1, c + 1, Qt::AlignCenter);
        }
    }

    // Captions and separators, and the controls together as the now-playing header uses them.
    const int below = 2 * int(rows.size());
    // The sample sits on the raised surface, so the controls are also seen against a second
    // background.
    auto *sample = new Surface(ThemeColour::surfaceRaised);
    auto *column = new QVBoxLayout(sample);
    column->setContentsMargins(12, 10, 12, 0);
    column->setSpacing(8);
    column->addWidget(new SectionLabel(QStringLiteral("Destinations")));
    auto *transportRow = new QHBoxLayout;
    transportRow->setSpacing(4);
    transportRow->addWidget(new TransportButton(QStringLiteral("backward.end.fill"), QStringLiteral("Previous track (⌥←)")));
    transportRow->addWidget(new PlayButton(true));
    transportRow->addWidget(new TransportButton(QStringLiteral("forward.end.fill"), QStringLiteral("Next track (⌥→)")));
    transportRow->addSpacing(8);
    transportRow->addWidget(new VerticalHairline);
    transportRow->addSpacing(8);
    transportRow->addWidget(new SwitchButton(QStringLiteral("forward"), QStringLiteral("Skim (K)")));
    transportRow->addWidget(new SwitchButton(QStringLiteral("shuffle"), QStringLiteral("Shuffle (S)"), true));
    transportRow->addWidget(new SwitchButton(QStringLiteral("repeat"), QStringLiteral("Repeat is off (R)")));
    transportRow->addSpacing(8);
    transportRow->addWidget(new QuietButton(QStringLiteral("speaker.wave.2"), QStringLiteral("Mute")));
    auto *volume = new ValueSlider(QStringLiteral("Volume"));
    volume->setFixedWidth(84 + 2 * int(ValueSlider::knobRoom));
    volume->setValue(0.7);
    transportRow->addWidget(volume);
    transportRow->addStretch();
    transportRow->addWidget(new Keycap(QStringLiteral("⇧⌘D"), true));
    // The row's widgets had no parent while it was being filled. Adding the layout hands them to
    // the sample, so they are deleted along with the sheet.
    column->addLayout(transportRow);
    column->addWidget(new Hairline);
    grid->addWidget(new Caption(QStringLiteral("Together"), Theme::system12Semibold(), ThemeColour::ink), below + 1, 0,
                    Qt::AlignLeft | Qt::AlignVCenter);
    // With six entries, below is 12 and the sample goes into row 13. It spans columns 1 to 5, the
    // width of the longest entry.
    grid->addWidget(sample, below + 1, 1, 1, 5);
    return sheet;
}

// Lays out every name that Symbols::names() gives, each in a cell with the symbol at three sizes
// above its name. As with the other sheet, the caller owns the result.
QWidget *sheetOfSymbols()
{
    auto *sheet = new Surface(ThemeColour::surface);
    auto *grid = new QGridLayout(sheet);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    const QStringList names = Symbols::names();
    const int columns = 6;
    for (int i = 0; i < names.size(); ++i) {
        auto *cell = new QWidget;
        auto *stack = new QVBoxLayout(cell);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        auto *sizes = new QHBoxLayout;
        sizes->setSpacing(8);
        // Aligning to the bottom puts the three sizes on a common lower edge, which makes them
        // easy to compare.
        for (qreal size : {11.0, 14.0, 20.0})
            sizes->addWidget(new SymbolView(names[i], size), 0, Qt::AlignBottom);
        stack->addLayout(sizes);
        stack->addWidget(new Caption(names[i], Theme::system11(), ThemeColour::inkMuted));
        // Fills the grid row by row: with six columns, symbol 7 counted from 0 goes to row 1,
        // column 1.
        grid->addWidget(cell, i / columns, i % columns, Qt::AlignCenter);
    }
    return sheet;
}

// Renders the sheet with its children into an image and writes it, the format following from the
// file name's ending. A written path goes to standard output and a failure to standard error, so
// the list of files can be piped on its own.
bool save(QWidget *sheet, const QString &path)
{
    const QPixmap image = sheet->grab();
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an argument the images go into the current folder; arguments after the first are
    // ignored.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // mkpath creates missing parent folders too and also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "Could not make %s\n", qPrintable(folder));
        return 1;
    }
    bool ok = true;
    for (ColourScheme scheme : {ColourScheme::light, ColourScheme::dark}) {
        // The scheme is set before the sheets are built, so that anything a control takes from
        // Theme while being constructed matches what it paints later.
        Theme::applyScheme(scheme);
        const QString suffix = scheme == ColourScheme::light ? QStringLiteral("light") : QStringLiteral("dark");

        // A fresh list for each scheme, because the previous one points to deleted controls.
        QList<QWidget *> hovered;
        QWidget *controls = sheetOfControls(hovered);
        controls->show();
        // Gives the window time to be laid out and shown before the enter events are computed from
        // the controls' positions.
        settle(50);
        for (QWidget *widget : hovered)
            hover(widget);
        // Waits out the hover fade plus a margin, so that the image shows its end and not a step
        // in between.
        settle(QuietButton::hoverFadeMs + 150);
        // save() stands before && so that it runs even after an earlier failure: one unwritable
        // image does not keep the others from being tried, yet the result stays false.
        ok = save(controls, folder + QStringLiteral("/controls-%1.png").arg(suffix)) && ok;
        delete controls;

        QWidget *symbols = sheetOfSymbols();
        symbols->show();
        settle(50);
        ok = save(symbols, folder + QStringLiteral("/symbols-%1.png").arg(suffix)) && ok;
        delete symbols;
    }
    return ok ? 0 : 1;
}
