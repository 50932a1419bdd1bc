/*
 * Shows a colour picker made of a saturation and brightness square, a hue strip and a hex field,
 * and writes the choice through a binding. A gesture on the square or strip first moves the
 * markers in the shared m_state, then hands the resulting colour to store(), which sets the
 * binding, refreshes the hex field and dot, and repaints both controls. A typed text takes the
 * same path once Return is pressed and it parses. A colour changed from elsewhere comes in through
 * refresh(), which leaves the markers where they are. The square and strip hold a reference to the
 * picker and are its children, so they do not outlive it.
 */
#include "app/waveformpane/SimpleColourPicker.h"

#include "app/look/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace moravel {

namespace {

QColor qColour(const HexColour &colour)
{
    return QColor::fromRgbF(float(colour.red()), float(colour.green()), float(colour.blue()));
}

QColor pureHue(double hue)
{
    return qColour(HexColour::fromHSB(hue, 1, 1));
}

// A 14-point white ring of 2 points over a 16-point black ring of 1 point at half opacity,
// centred on `centre`.
void paintMarker(QPainter &painter, QPointF centre)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The black stroke covers radius 7 to 8 and the white one 5 to 7, so they meet without
    // overlapping and the marker stands out on light and dark colours alike.
    painter.setPen(QPen(QColor(0, 0, 0, 128), 1));
    painter.drawEllipse(centre, 7.5, 7.5);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(centre, 6, 6);
}

} // namespace

// The saturation and brightness square.
class ColourSquare : public QWidget {
public:
    explicit ColourSquare(SimpleColourPicker &picker)
        : QWidget(&picker)
        , m_picker(picker)
    {
        setFixedSize(SimpleColourPicker::squareWidth, SimpleColourPicker::squareHeight);
        setAccessibleName(QStringLiteral("Saturation and brightness"));
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 2, 2);
        painter.setClipPath(clip);
        const ColourPickerState &state = m_picker.m_state;
        // Three layers make the square: the pure hue, white fading out to the right for
        // saturation, then black fading in downward for brightness. Black has to come last, or the
        // white layer would lighten the bottom edge, where brightness is 0.
        painter.fillRect(rect(), pureHue(state.hue));
        QLinearGradient white(0, 0, width(), 0);
        white.setColorAt(0, QColor(255, 255, 255, 255));
        white.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(rect(), white);
        QLinearGradient black(0, 0, 0, height());
        black.setColorAt(0, QColor(0, 0, 0, 0));
        black.setColorAt(1, QColor(0, 0, 0, 255));
        painter.fillRect(rect(), black);
        // The inverse of dragSquare, so the marker lands under the pointer. The rounded clip is
        // still set, which cuts the marker off at the square's edges.
        paintMarker(painter, QPointF(state.saturation * width(), (1 - state.brightness) * height()));
    }
    void mousePressEvent(QMouseEvent *event) override { drag(event->position()); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() & Qt::LeftButton)
            drag(event->position());
    }

private:
    void drag(QPointF at)
    {
        // dragSquare updates the markers before store() runs, so the repaint that store() asks for
        // already sees them. A drag that leaves the square keeps reporting positions, which are
        // clamped to its edges.
        m_picker.store(m_picker.m_state.dragSquare(at.x(), at.y(), QSizeF(size())));
    }

    SimpleColourPicker &m_picker;
};

// The hue strip: the colour wheel unrolled, red at both ends.
class HueStrip : public QWidget {
public:
    explicit HueStrip(SimpleColourPicker &picker)
        : QWidget(&picker)
        , m_picker(picker)
    {
        // The marker reaches 8 points past the strip's ends and edges; nothing clips it.
        setFixedSize(SimpleColourPicker::squareWidth + 2 * overhang, SimpleColourPicker::stripHeight + 2);
        // These margins make contentsRect() the visible strip, inset 8 points at the sides and 1
        // above and below; the painting relies on that.
        setContentsMargins(overhang, 1, overhang, 1);
        setAccessibleName(QStringLiteral("Hue"));
        // Focus comes by the Tab key and not by a click; the arrow keys below need it.
        setFocusPolicy(Qt::TabFocus);
    }

    static constexpr int overhang = 8;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF strip = QRectF(contentsRect());
        QLinearGradient gradient(strip.left(), 0, strip.right(), 0);
        // The stops are a sixth of a turn apart, and the last uses hue 0 in place of 1 so that
        // both ends get the same red.
        for (int i = 0; i <= 6; ++i)
            gradient.setColorAt(i / 6.0, pureHue(i / 6.0 == 1 ? 0.0 : i / 6.0));
        QPainterPath capsule;
        capsule.addRoundedRect(strip, strip.height() / 2, strip.height() / 2);
        painter.fillPath(capsule, gradient);
        // At hue 0 the centre is at x 8, so the marker's 8-point radius just reaches the widget's
        // left edge.
        paintMarker(painter, QPointF(strip.left() + m_picker.m_state.hue * strip.width(), strip.center().y()));
    }
    void mousePressEvent(QMouseEvent *event) override { drag(event->position().x()); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() & Qt::LeftButton)
            drag(event->position().x());
    }
    // Right and Up raise the hue, Left and Down lower it. Other keys go to the base class so that
    // the parent can still handle them.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up)
            m_picker.stepHue(true);
        else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down)
            m_picker.stepHue(false);
        else
            QWidget::keyPressEvent(event);
    }

private:
    void drag(qreal x)
    {
        // The pointer is measured from the widget's edge and the hue from the strip's, so x 8
        // means hue 0. A press in the overhang on either side clamps to the nearest end.
        m_picker.store(m_picker.m_state.dragHue(x - overhang, SimpleColourPicker::squareWidth));
    }

    SimpleColourPicker &m_picker;
};

namespace {

// The current colour in a 20-point circle with a 1-point ring in the line colour.
class ColourDot : public QWidget {
public:
    // The dot keeps a function rather than a colour and calls it at each paint, so an update() is
    // enough to show a new colour.
    ColourDot(std::function<HexColour()> colour, QWidget *parent)
        : QWidget(parent)
        , m_colour(std::move(colour))
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(qColour(m_colour()));
        painter.drawEllipse(QRectF(rect()));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::line(), 1));
        // The half-point inset keeps the 1-point ring inside the widget, where its outer half
        // would otherwise be cut off.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    std::function<HexColour()> m_colour;
};

} // namespace

// The parameter is moved from, so the later initialisers read the member m_colour instead. Members
// are initialised in the order of their declaration, which means m_colour must be declared before
// m_state and m_shown.
SimpleColourPicker::SimpleColourPicker(Binding<HexColour> colour, QWidget *parent)
    : QWidget(parent)
    , m_colour(std::move(colour))
    , m_state(ColourPickerState::from(m_colour.get()))
    , m_shown(m_colour.get())
{
    auto *stack = new QVBoxLayout(this);
    // The strip's marker needs room beyond the square's width on either side.
    stack->setContentsMargins(padding - HueStrip::overhang, padding, padding - HueStrip::overhang, padding);
    // The strip widget has 1 empty point above its visible part, so one less here leaves a visible
    // gap of exactly `spacing` below the square.
    stack->setSpacing(spacing - 1);
    m_square = new ColourSquare(*this);
    m_strip = new HueStrip(*this);
    stack->addWidget(m_square, 0, Qt::AlignHCenter);
    stack->addWidget(m_strip, 0, Qt::AlignHCenter);

    auto *row = new QHBoxLayout;
    // The stack's side margins were reduced by the overhang; adding it back on the left lines the
    // dot up with the square's edge.
    row->setContentsMargins(HueStrip::overhang, 1, 0, 0);
    row->setSpacing(8);
    m_swatch = new ColourDot([this] { return m_colour.get(); }, this);
    m_hex = new QLineEdit(this);
    m_hex->setPlaceholderText(QStringLiteral("Hex"));
    m_hex->setFont(Theme::mono11Medium());
    m_hex->setFixedWidth(90);
    m_hex->setAccessibleName(QStringLiteral("Hex color code"));
    m_hex->setText(m_state.hexText);
    // textEdited reports typing but not setText(), so the texts written by refresh() and
    // commitHex() do not come back through here.
    connect(m_hex, &QLineEdit::textEdited, this, [this](const QString &text) { m_state.hexText = text; });
    connect(m_hex, &QLineEdit::returnPressed, this, &SimpleColourPicker::commitHex);
    row->addWidget(m_swatch);
    row->addWidget(m_hex);
    row->addStretch(1);
    stack->addLayout(row);
    updateAccessibleValues();
}

void SimpleColourPicker::refresh()
{
    // Only a new colour replaces what is being typed.
    const HexColour colour = m_colour.get();
    // m_shown is the colour last put in the hex field. While the binding still holds it, a
    // half-typed text is left alone.
    if (colour == m_shown)
        return;
    m_shown = colour;
    m_state.follow(colour);
    m_hex->setText(m_state.hexText);
    m_swatch->update();
}

void SimpleColourPicker::stepHue(bool up)
{
    store(m_state.stepHue(up));
}

// The binding is set first because refresh() reads the colour back from it. The repaints do not
// depend on refresh() finding a change: at brightness 0 a hue drag gives black again, yet the
// strip's marker and the square's hue have moved. The spoken values are renewed for the same
// reason.
void SimpleColourPicker::store(const HexColour &colour)
{
    m_colour.set(colour);
    refresh();
    updateAccessibleValues();
    m_square->update();
    m_strip->update();
}

void SimpleColourPicker::commitHex()
{
    m_state.hexText = m_hex->text();
    // The state has already taken over the parsed colour when store() runs. A text that does not
    // parse skips store(), so the binding and the markers stay as they were.
    if (const std::optional<HexColour> colour = m_state.commitHex(m_colour.get())) {
        store(*colour);
    }
    // The canonical text of what was stored, or the colour's own when the text was no colour.
    m_hex->setText(m_state.hexText);
}

void SimpleColourPicker::updateAccessibleValues()
{
    m_square->setAccessibleDescription(m_state.squareValueText());
    m_strip->setAccessibleDescription(m_state.hueValueText());
}

} // namespace moravel
