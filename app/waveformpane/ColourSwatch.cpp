/*
 * Draws the two kinds of round colour button and runs the caller's action on a click. The click
 * handlers leave m_isOn alone, and the painting goes by that field, so the highlight moves when
 * the owner calls setOn or setValue. Those two mirror the on state in the button's checked state,
 * ask for a repaint, and return early when nothing differs. A preset's dot gets its colour from
 * the waveform's palette at paint time, while the custom dot is filled with the stored colour
 * directly.
 */
#include "app/waveformpane/ColourSwatch.h"

#include "app/look/PlainToolTip.h"
#include "app/waveform/WaveformView.h"
#include "core/display/WaveformLook.h"

#include <QConicalGradient>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace moravel {

namespace {

QColor qColour(const HexColour &colour)
{
    return QColor::fromRgbF(float(colour.red()), float(colour.green()), float(colour.blue()));
}

// A ring of `width` drawn inside `frame`.
void ringInside(QPainter &painter, const QRectF &frame, const QBrush &brush, double width)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(brush, width));
    // A pen straddles its path, so the ellipse is inset by half the width to keep the ring's outer
    // edge on the frame: a width of 2 in a 24-point frame draws a 22-point ellipse whose stroke
    // reaches exactly 24.
    painter.drawEllipse(frame.adjusted(width / 2, width / 2, -width / 2, -width / 2));
}

// The 3-point hold of the custom swatch's focus ring around its 24-point dot frame.
constexpr int ringRoom = 3;
constexpr int dotFrameSide = 24;
constexpr int labelGap = 8;

} // namespace

// ---- ColourSwatch

ColourSwatch::ColourSwatch(WaveformColor colour, HexColour custom, bool isOn, std::function<void()> action,
                           QWidget *parent)
    : QAbstractButton(parent)
    , m_colour(colour)
    , m_custom(custom)
    , m_isOn(isOn)
{
    setFocusPolicy(Qt::NoFocus);
    // The virtual call resolves to this class's own sizeHint() during construction, so the size is
    // fixed at 24 by 24.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    const QString name = WaveformColors::label(colour);
    PlainToolTip::set(*this, name);
    setAccessibleName(name);
    setCheckable(true);
    setChecked(isOn);
    // The connection owns the action from here on; an empty function is allowed and makes the
    // click do nothing more.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void ColourSwatch::setOn(bool isOn)
{
    if (isOn == m_isOn)
        return;
    m_isOn = isOn;
    setChecked(isOn);
    update();
}

SwatchRing ColourSwatch::ring(bool isOn)
{
    return isOn ? SwatchRing{ThemeColour::focusRing, 2} : SwatchRing{ThemeColour::line, 1};
}

QColor ColourSwatch::dotColour(WaveformColor colour, const HexColour &custom)
{
    // The palette is asked through a look that carries just the colour choice and the custom
    // colour; other fields keep their defaults. The scheme is read on each call, so a repaint
    // after a scheme change picks up the new shade.
    WaveformLook look;
    look.colour = colour;
    look.custom = custom;
    return qColour(WaveformView::barColours(Theme::scheme()).base(look));
}

void ColourSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, dotFrameSide, dotFrameSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColour(m_colour, m_custom));
    painter.drawEllipse(frame.adjusted(2, 2, -2, -2));
    const SwatchRing border = ring(m_isOn);
    ringInside(painter, frame, Theme::colour(border.colour), border.width);
}

// ---- CustomSwatch

CustomSwatch::CustomSwatch(HexColour custom, bool isOn, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , m_custom(custom)
    , m_isOn(isOn)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setText(QStringLiteral("Custom"));
    PlainToolTip::set(*this, QStringLiteral("Pick your own color"));
    setAccessibleName(QStringLiteral("Custom color. Opens a color picker"));
    setCheckable(true);
    setChecked(isOn);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void CustomSwatch::setValue(const HexColour &custom, bool isOn)
{
    if (custom == m_custom && isOn == m_isOn)
        return;
    const bool resized = isOn != m_isOn;
    m_custom = custom;
    m_isOn = isOn;
    setChecked(isOn);
    if (resized)
        updateGeometry();
    update();
}

QRect CustomSwatch::dotFrame() const
{
    // The offset leaves 3 points on each side for the focus ring, which is drawn outside this
    // frame.
    return QRect(ringRoom, ringRoom, dotFrameSide, dotFrameSide);
}

QSize CustomSwatch::sizeHint() const
{
    // Wide enough for the label in either weight, so the row does not shift when it turns on.
    const int label = std::max(QFontMetrics(Theme::system12Semibold()).horizontalAdvance(text()),
                               QFontMetrics(Theme::system12()).horizontalAdvance(text()));
    // With a label 45 points wide this gives 3 + 24 + 8 + 45 + 1 = 81 by 30; the paint code starts
    // the label at 35, which leaves it one spare point.
    return {ringRoom + dotFrameSide + labelGap + label + 1, dotFrameSide + 2 * ringRoom};
}

void CustomSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(dotFrame());
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColour(m_custom));
    painter.drawEllipse(frame.adjusted(2, 2, -2, -2));

    // The colour wheel, starting at angle 0 and going round as the hue does.
    QConicalGradient wheel(frame.center(), 0);
    // Seven stops sit 60 degrees apart. The last one uses hue 0 again, so the wheel closes on the
    // colour it started with and shows no seam.
    for (int i = 0; i <= 6; ++i)
        wheel.setColorAt(i / 6.0, qColour(HexColour::fromHSB(i == 6 ? 0.0 : i / 6.0, 0.85, 1)));
    ringInside(painter, frame, wheel, 3);
    // Growing the frame by 3 gives a 30-point ring 2 points thick, so 1 clear point remains
    // between it and the wheel.
    if (m_isOn)
        ringInside(painter, frame.adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom), Theme::focusRing(), 2);

    painter.setFont(m_isOn ? Theme::system12Semibold() : Theme::system12());
    painter.setPen(m_isOn ? Theme::ink() : Theme::inkMuted());
    const QRectF label(frame.right() + labelGap, 0, width() - frame.right() - labelGap, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace moravel
