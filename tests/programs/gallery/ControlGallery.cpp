// Renders every shared control in each of its states, in both colour schemes, to PNG files,
// and every symbol on a sheet of its own, so that the look can be judged by eye:
//
//     moravel-gallery OUTPUT_FOLDER
//
// writes controls-, symbols- and colours-light.png and -dark.png: the controls in their states
// (with a few standard widgets in the program's palette), every symbol at three sizes, and
// every named colour with the fonts.
// Run it under Xvfb (xvfb-run) or with QT_QPA_PLATFORM=offscreen; QT_SCALE_FACTOR=2 gives
// images at twice the size. Exits with 1 when an image cannot be written.
#include "app/look/Hairline.h"
#include "app/look/Keycap.h"
#include "app/look/PlayButton.h"
#include "app/look/QuietButton.h"
#include "app/look/SectionLabel.h"
#include "app/look/SwitchButton.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/settings/SettingsControls.h"
#include "app/look/TransportButton.h"
#include "app/look/ValueSlider.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace moravel;

namespace {

// A panel on the given surface colour.
class Surface : public QWidget {
public:
    explicit Surface(ThemeColour colour, QWidget *parent = nullptr) : QWidget(parent), m_colour(colour) {}

protected:
    // The token is looked up in Theme at each paint, so the widget stores the name of a colour and
    // not its value.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::colour(m_colour)); }

private:
    ThemeColour m_colour;
};

// A caption in the secondary text style.
class Caption : public QWidget {
public:
    // Keeps its own copy of the font, so the caller's need not outlive the widget.
    Caption(QString text, const QFont &font, ThemeColour colour, QWidget *parent = nullptr)
        : QWidget(parent), m_text(std::move(text)), m_font(font), m_colour(colour)
    {
        // A plain QWidget without a layout has no size hint, so the minimum size is what makes the
        // layouts leave room for the text.
        const QFontMetrics metrics(m_font);
        setMinimumSize(metrics.horizontalAdvance(m_text), metrics.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(Theme::colour(m_colour));
        // Where a layout aligns the caption, the widget is only as large as its text and centring
        // changes nothing. Where it fills a wider cell, as under the symbols, the text stands in
        // the middle.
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
        // int() drops the fraction and the 4 pixels more than make up for it: an extent of 14.6
        // gives a side of 18.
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

// Puts a widget into its hover state without a real pointer, by sending it an enter event at its
// centre. The widget must be shown and laid out first, because the point comes from its current
// size and position. sendEvent delivers before it returns, so the event can live on the stack.
void hover(QWidget *widget)
{
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(inside, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &enter);
}

// Runs the event loop for the whole time given, so that layouts, paints and animation timers get
// their turn; a plain sleep would hold them all up. processEvents can return early when nothing is
// waiting, hence the loop around it.
void settle(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One row of the sheet: a name and a cell per state.
struct Row {
    // The cells hold functions that make a widget, not widgets, so nothing is created until the
    // grid places it.
    QString name;
    QList<std::pair<QString, std::function<QWidget *()>>> cells;
};

// Builds the sheet of controls and adds to hovered the buttons that should look hovered. The enter
// events can't be sent here, because the buttons have no final size before the sheet is shown. The
// caller owns the returned sheet; the listed buttons are its children and die with it, so the list
// must not be used after the sheet is deleted.
QWidget *sheetOfControls(QList<QWidget *> &hovered)
{
    auto *sheet = new Surface(ThemeColour::surface);
    auto *grid = new QGridLayout(sheet);
    grid->setContentsMargins(24, 20, 24, 24);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(14);

    // Returns a function that makes the button later. That function copies the symbol and the
    // flags, since these parameters are gone by the time it runs, but refers to the caller's list.
    // The hover parameter hides the hover() function in here; it only decides whether the button
    // is listed.
    const auto quiet = [&hovered](QString symbol, bool enabled, bool hover, bool down) {
        return [=, &hovered]() -> QWidget * {
            auto *button = new QuietButton(symbol, QStringLiteral("Open a folder or audio files (Ctrl+O)"));
            button->setEnabled(enabled);
            // setDown holds the pressed look without a mouse press, so it lasts until the image is
            // taken.
            button->setDown(down);
            if (hover)
                hovered << button;
            return button;
        };
    };
    const auto transport = [&hovered](QString symbol, bool enabled, bool hover, bool down) {
        return [=, &hovered]() -> QWidget * {
            auto *button = new TransportButton(symbol, QStringLiteral("Previous track (Alt+←)"));
            button->setEnabled(enabled);
            button->setDown(down);
            if (hover)
                hovered << button;
            return button;
        };
    };
    // Has no enabled flag, unlike the two above; on is handed to the constructor as the starting
    // state.
    const auto switcher = [&hovered](QString symbol, bool on, bool hover, bool down) {
        return [=, &hovered]() -> QWidget * {
            auto *button = new SwitchButton(symbol, QStringLiteral("Shuffle (S)"), on);
            button->setDown(down);
            if (hover)
                hovered << button;
            return button;
        };
    };
    // Takes no hover flag, so it needs no access to the list and its buttons are drawn without
    // hover.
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
            // knobRoom is added once for each end. It is cut to a whole number before it is
            // doubled, so a room of 6.5 would add 12 pixels and not 13.
            control->setFixedWidth(84 + 2 * int(ValueSlider::knobRoom));
            control->setValue(value);
            return control;
        };
    };
    const auto keycap = [](QString text, bool small) { return [=]() -> QWidget * { return new Keycap(text, small); }; };

    // The pressed cells of the first three rows set hover as well as down, because a real press
    // happens with the pointer over the button. No row has more than five cells, which is the
    // number of columns that the wide rows further down span.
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
         {{"full", keycap("Ctrl+O", false)},
          {"small", keycap("Ctrl+O", true)},
          {"one letter", keycap("K", false)},
          {"small letter", keycap("1", true)},
          {"word", keycap("Space", false)}}},
    };

    const QFont captionFont = Theme::system11();
    // Each entry takes two grid rows: the state captions in row 2r, and the name and controls in
    // row 2r + 1. For r = 2, the SwitchButton, these are rows 4 and 5. Column 0 is kept for the
    // names, so cell c goes to column c + 1.
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(new Caption(rows[r].name, Theme::system12Semibold(), ThemeColour::ink), 2 * r + 1, 0,
                        Qt::AlignLeft | Qt::AlignVCenter);
        for (int c = 0; c < rows[r].cells.size(); ++c) {
            const auto &[state, make] = rows[r].cells[c];
            grid->addWidget(new Caption(state, captionFont, ThemeColour::inkMuted), 2 * r, c + 1, Qt::AlignCenter);
            // make() creates the control at this point and, for a hovered state, puts it on the
            // list. Adding it to the grid makes the sheet its parent.
            grid->addWidget(make(), 2 * r + 1, c + 1, Qt::AlignCenter);
        }
    }

    // Captions and separators, and the controls together as the now-playing header uses them.
    const int below = 2 * int(rows.size());
    auto *sample = new Surface(ThemeColour::surfaceRaised);
    auto *column = new QVBoxLayout(sample);
    // The bottom margin is 0 so that the Hairline added last lies at the lower edge of the panel.
    column->setContentsMargins(12, 10, 12, 0);
    column->setSpacing(8);
    column->addWidget(new SectionLabel(QStringLiteral("Destinations")));
    // The row has no parent yet, so its widgets get theirs only when addLayout puts the row into
    // the column of the sample panel.
    auto *transportRow = new QHBoxLayout;
    transportRow->setSpacing(4);
    transportRow->addWidget(new TransportButton(QStringLiteral("backward.end.fill"), QStringLiteral("Previous track (Alt+←)")));
    transportRow->addWidget(new PlayButton(true));
    transportRow->addWidget(new TransportButton(QStringLiteral("forward.end.fill"), QStringLiteral("Next track (Alt+→)")));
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
    // The stretch takes up the spare width and pushes the keycap to the right end.
    transportRow->addStretch();
    transportRow->addWidget(new Keycap(QStringLiteral("Ctrl+Shift+D"), true));
    column->addLayout(transportRow);
    column->addWidget(new Hairline);
    // With six entries below is 12, so this row is 13 and the standard widgets go into row 14. A
    // new entry in rows moves both down by itself.
    grid->addWidget(new Caption(QStringLiteral("Together"), Theme::system12Semibold(), ThemeColour::ink), below + 1, 0,
                    Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(sample, below + 1, 1, 1, 5);

    // Standard widgets take the palette built from the same colours.
    auto *standard = new QHBoxLayout;
    standard->setSpacing(16);
    // Two fields are needed because a placeholder shows only while the field is empty: this one
    // stays empty and the next one has text.
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Filter"));
    // The fonts are set one by one, since these widgets would otherwise use the application's
    // font.
    field->setFont(Theme::system12());
    field->setFixedWidth(140);
    standard->addWidget(field);
    auto *filled = new QLineEdit(QStringLiteral("Moravel"));
    filled->setFont(Theme::system12());
    filled->setFixedWidth(110);
    standard->addWidget(filled);
    auto *push = new QPushButton(QStringLiteral("Cancel"));
    push->setFont(Theme::system13());
    standard->addWidget(push);
    auto *check = new QCheckBox(QStringLiteral("Fades"));
    check->setChecked(true);
    check->setFont(Theme::system13());
    standard->addWidget(check);
    auto *choice = new QComboBox;
    choice->addItems({QStringLiteral("Musical"), QStringLiteral("Camelot")});
    choice->setFont(Theme::system13());
    standard->addWidget(choice);
    standard->addStretch();
    grid->addWidget(new Caption(QStringLiteral("Standard"), Theme::system12Semibold(), ThemeColour::ink), below + 2, 0,
                    Qt::AlignLeft | Qt::AlignVCenter);
    grid->addLayout(standard, below + 2, 1, 1, 5);
    return sheet;
}

// A named colour as a swatch on the window floor, with its name.
class Swatch : public QWidget {
public:
    explicit Swatch(ThemeColour token, QWidget *parent = nullptr) : QWidget(parent), m_token(token)
    {
        // The height is made up of the 26 pixel chip, a gap of about 4 and the 16 pixel line of
        // text that starts at 30.
        setFixedSize(132, 46);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel offset centres the 1 pixel outline on whole pixels, so it stays sharp
        // with antialiasing on. The width is one less for the same reason: 132 gives a chip from
        // 0.5 to 131.5.
        const QRectF chip(0.5, 0.5, width() - 1, 26);
        // See-through colours show over a checked floor of surface and ink.
        painter.fillRect(chip, Theme::surface());
        // Only the left half is painted over, so the floor is bg on the left and surface on the
        // right. A see-through token shows the step between the two; an opaque one hides it.
        painter.fillRect(QRectF(chip.left(), chip.top(), chip.width() / 2, chip.height()), Theme::bg());
        painter.setPen(QPen(Theme::line(), 1));
        // The token is the brush of the rounded rectangle, so it blends with the floor, which has
        // to be painted first.
        painter.setBrush(Theme::colour(m_token));
        painter.drawRoundedRect(chip, 5, 5);
        painter.setFont(Theme::system11());
        painter.setPen(Theme::inkMuted());
        painter.drawText(QRectF(0, 30, width(), 16), Qt::AlignLeft | Qt::AlignVCenter, Theme::name(m_token));
    }

private:
    ThemeColour m_token;
};

// Builds the sheet of colours and fonts; the caller owns it. The swatches come from
// Theme::allColours(), so a colour added to that list appears without a change here, while the
// fonts are listed by hand.
QWidget *sheetOfColours()
{
    auto *sheet = new Surface(ThemeColour::bg);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    const int columns = 8;
    const auto &tokens = Theme::allColours();
    // Fills the grid row by row: with 8 columns, token 10 lands in row 1, column 2.
    for (int i = 0; i < int(tokens.size()); ++i)
        grid->addWidget(new Swatch(tokens[size_t(i)]), i / columns, i % columns);
    column->addLayout(grid);
    column->addWidget(new Hairline);

    // The font is held by reference and copied only when a Caption takes it. The name is printed,
    // and its start also chooses the sample text below.
    struct Sample {
        const char *name;
        const QFont &font;
    };
    const Sample samples[] = {
        {"system20Semibold", Theme::system20Semibold()}, {"system15Semibold", Theme::system15Semibold()},
        {"system13", Theme::system13()},                 {"system12", Theme::system12()},
        {"system12Semibold", Theme::system12Semibold()}, {"system11", Theme::system11()},
        {"system10Semibold", Theme::system10Semibold()}, {"mono13Medium", Theme::mono13Medium()},
        {"mono11Medium", Theme::mono11Medium()},         {"mono10Semibold", Theme::mono10Semibold()},
    };
    auto *type = new QGridLayout;
    type->setHorizontalSpacing(16);
    type->setVerticalSpacing(6);
    for (int i = 0; i < int(std::size(samples)); ++i) {
        const Sample &sample = samples[i];
        // A name starting with mono gets figures and units, any other a sentence. A fixed-width
        // font listed without that prefix would be shown with the sentence.
        const bool mono = QByteArray(sample.name).startsWith("mono");
        type->addWidget(new Caption(QString::fromLatin1(sample.name), Theme::mono11Medium(), ThemeColour::inkMuted), i, 0,
                        Qt::AlignLeft | Qt::AlignVCenter);
        auto *text = new Caption(mono ? QStringLiteral("3:07 / 5:42  −14.2 LUFS  128 BPM")
                                      : QStringLiteral("Moravel sorts “Deep Blue (Extended Mix)” in one key"),
                                 sample.font, ThemeColour::ink);
        type->addWidget(text, i, 1, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Column 2 holds nothing and takes all the spare width, which keeps names and samples close
    // together at the left.
    type->setColumnStretch(2, 1);
    column->addLayout(type);
    return sheet;
}

// Builds one cell for each name that Symbols::names() returns, so a new symbol needs no change
// here. The caller owns the sheet.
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
        // The cell is a plain widget that paints nothing itself, so the surface colour of the
        // sheet shows through between the symbols.
        auto *cell = new QWidget;
        auto *stack = new QVBoxLayout(cell);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        auto *sizes = new QHBoxLayout;
        sizes->setSpacing(8);
        // Aligning at the bottom gives the three sizes a common lower edge, although their boxes
        // differ in height.
        for (qreal size : {11.0, 14.0, 20.0})
            sizes->addWidget(new SymbolView(names[i], size), 0, Qt::AlignBottom);
        stack->addLayout(sizes);
        stack->addWidget(new Caption(names[i], Theme::system11(), ThemeColour::inkMuted));
        // Six cells make a row, so symbol 13 goes to row 2, column 1.
        grid->addWidget(cell, i / columns, i % columns, Qt::AlignCenter);
    }
    return sheet;
}

// Renders the widget with its children into a pixmap and writes it; the format follows from the
// .png ending of the path. Written paths go to standard output and failures to standard error, so
// the two can be told apart. The sheet is left for the caller to delete.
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

// The settings controls as a pane shows them: a group of rows with a picker, a number field, a
// danger button and toggles on, off and disabled.
QWidget *sheetOfSettings()
{
    // The controls read and write these values through lambdas that may run after this function
    // has returned, so the values can't be ordinary locals. Being static, they need no capture,
    // and they carry over from the light pass to the dark one.
    static QString clash = QStringLiteral("keepBoth");
    static qint64 limit = 12000;
    static bool fades = true;
    static bool subfolders = false;
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new SettingRow(
        QStringLiteral("When a name is taken"), QStringLiteral("Keep both adds a number, as in “Track (2).mp3”."),
        new SegmentedPicker<QString>(QStringLiteral("Name clash"),
                                     {{QStringLiteral("keepBoth"), QStringLiteral("Keep both")}, {QStringLiteral("skip"), QStringLiteral("Skip")}},
                                     {[] { return clash; }, [](const QString &v) { clash = v; }})));
    // The starting limit of 12000 lies inside the range of 50 to 100000 that the field is given.
    column->addWidget(new SettingRow(QStringLiteral("Cache limit"), std::nullopt,
                                     new NumberField(QStringLiteral("Cache limit"), {[] { return limit; }, [](qint64 v) { limit = v; }},
                                                     QStringLiteral("MB"), IntegerRange{50, 100000})));
    column->addWidget(new SettingRow(QStringLiteral("A label long enough to wrap inside its column"), std::nullopt,
                                     new SettingsButton(QStringLiteral("Clear cache"), QStringLiteral("trash"), true)));
    column->addWidget(new SettingToggle(QStringLiteral("Fade in and out"), {[] { return fades; }, [](bool v) { fades = v; }}));
    column->addWidget(new SettingToggle(QStringLiteral("Include subfolders"), {[] { return subfolders; }, [](bool v) { subfolders = v; }}));
    // This toggle is disabled by the last argument, so it has no value behind it: the getter
    // always gives true and the setter does nothing.
    column->addWidget(new SettingToggle(QStringLiteral("Follow the system (disabled)"), {[] { return true; }, [](bool) {}}, false));
    auto *pane = new SettingsPane(QStringLiteral("General"),
                                  QStringLiteral("How files open, play and move. Every change is kept at once."),
                                  new SettingsGroup(QStringLiteral("Files"), rows));
    // The pane gets a fixed starting size, whereas the other sheets take theirs from their layouts
    // when shown.
    pane->resize(720, 520);
    return pane;
}

// Goes through both schemes and, in each, builds, shows, saves and deletes one sheet after the
// other, which makes eight images in a full run. A failed image doesn't stop the rest; it only
// turns the exit code to 1.
int main(int argc, char **argv)
{
    // Has to exist before any widget or pixmap is made. It also takes Qt's own options, such as
    // -platform, out of argc and argv, so argv[1] below is the first argument left over.
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // mkpath makes missing parent folders too and succeeds when the folder is already there, so a
    // repeated run can use the same one.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "Could not make %s\n", qPrintable(folder));
        return 1;
    }
    bool ok = true;
    for (ColourScheme scheme : {ColourScheme::light, ColourScheme::dark}) {
        // The scheme is set before any sheet is built, so that the widgets are made and painted
        // with its colours and palette.
        Theme::applyScheme(scheme);
        const QString suffix = scheme == ColourScheme::light ? QStringLiteral("light") : QStringLiteral("dark");

        // A new list for each scheme, since the buttons of the previous one were deleted with
        // their sheet.
        QList<QWidget *> hovered;
        QWidget *controls = sheetOfControls(hovered);
        controls->show();
        // Gives the window time to be shown and laid out, so that hover() finds the buttons at
        // their final size.
        settle(50);
        for (QWidget *widget : hovered)
            hover(widget);
        // Waits out the hover fade and 150 ms more, so that the image shows its end and not a step
        // in between.
        settle(QuietButton::hoverFadeMs + 150);
        // save stands on the left of && so that it runs even after an earlier failure; with ok
        // first, one failed image would skip all the later ones.
        ok = save(controls, folder + QStringLiteral("/controls-%1.png").arg(suffix)) && ok;
        // Deletes the buttons in hovered as well, as they are children of the sheet; the list
        // isn't read again in this pass.
        delete controls;

        QWidget *settings = sheetOfSettings();
        settings->show();
        // No hover is sent to this sheet or the two after it, so the short wait for showing and
        // layout is enough.
        settle(50);
        ok = save(settings, folder + QStringLiteral("/settings-%1.png").arg(suffix)) && ok;
        delete settings;

        QWidget *colours = sheetOfColours();
        colours->show();
        settle(50);
        ok = save(colours, folder + QStringLiteral("/colours-%1.png").arg(suffix)) && ok;
        delete colours;

        QWidget *symbols = sheetOfSymbols();
        symbols->show();
        settle(50);
        ok = save(symbols, folder + QStringLiteral("/symbols-%1.png").arg(suffix)) && ok;
        delete symbols;
    }
    return ok ? 0 : 1;
}
