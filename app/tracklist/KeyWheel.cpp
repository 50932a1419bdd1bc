/*
 * Draws the 24 keys as a two-ring wheel and stores what changes its look: the outlined key and the
 * set of keys at full strength. Each paint works the geometry out afresh: the widget's size gives
 * a radius, each key gives a ring and an angle, and the segment turns those into an outline.
 * Angles are radians growing clockwise, with y pointing down; only the path code converts them for
 * Qt. The setters store a changed value and ask for a repaint.
 */
#include "app/tracklist/KeyWheel.h"

#include "app/look/KeyColourTable.h"
#include "app/look/Theme.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace moravel {

namespace {

constexpr double pi = std::numbers::pi;

double degrees(double radians)
{
    return radians * 180 / pi;
}

QRectF circle(const QPointF &centre, double radius)
{
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

} // namespace

QPainterPath KeySegment::path(const QRectF &rect) const
{
    const QPointF c = rect.center();
    const double h = gap / 2;
    // A side set back by h from its spoke takes a smaller angle far out than close in, so each
    // ring edge has its own cut. In a wheel of radius 124 an outer segment runs from 85.56 to 124
    // with h at 0.75: about 0.35° is cut per side at the outer edge and 0.50° at the inner. The
    // max prevents a division by zero, and the min keeps asin in its domain.
    const double aOut = std::asin(std::min(1.0, h / std::max(outer, 1.0)));
    const double aIn = std::asin(std::min(1.0, h / std::max(inner, 1.0)));
    const double theta = KeyWheelLayout::angle(number);
    const double half = pi / 12;
    const double outerRadius = outer - h;
    const double innerRadius = inner + h;
    const double outerFrom = theta - half + aOut;
    const double outerTo = theta + half - aOut;
    const double innerFrom = theta + half - aIn;
    const double innerTo = theta - half + aIn;

    // Angles here grow clockwise on screen; the painter path's grow counter-clockwise.
    QPainterPath path;
    path.moveTo(c + QPointF(std::cos(outerFrom), std::sin(outerFrom)) * outerRadius);
    path.arcTo(circle(c, outerRadius), -degrees(outerFrom), -degrees(outerTo - outerFrom));
    // The inner arc runs back the other way, so the line arcTo adds to reach it forms one side and
    // closeSubpath the other; swept in the same direction, the outline would cross itself.
    path.arcTo(circle(c, innerRadius), -degrees(innerFrom), degrees(innerFrom - innerTo));
    path.closeSubpath();
    return path;
}

namespace KeyWheelLayout {

double angle(int number)
{
    // The modulo puts 12 at 0, and the quarter turn taken off moves 0 from the right to the top. 8
    // gives 240° - 90° = 150°, which is lower left.
    return double(number % 12) * pi / 6 - pi / 2;
}

double radius(QSizeF size)
{
    return std::max(std::min(size.width(), size.height()) / 2, 0.0);
}

Ring ring(CamelotKey::Mode mode, double radius)
{
    if (mode == CamelotKey::Mode::b)
        return {0.69 * radius, radius};
    return {0.4 * radius, 0.69 * radius};
}

KeySegment segment(const CamelotKey &key, double radius)
{
    const Ring r = ring(key.mode, radius);
    return {key.number, r.inner, r.outer, gap};
}

QPointF labelCentre(const CamelotKey &key, const QPointF &centre, double radius)
{
    const Ring r = ring(key.mode, radius);
    const double theta = angle(key.number);
    // Half the gap comes off both ring edges, so the plain mean of the radii is still the middle:
    // 67.58 for 8A at radius 124.
    return centre + QPointF(std::cos(theta), std::sin(theta)) * ((r.inner + r.outer) / 2);
}

bool isLit(const CamelotKey &key, const QSet<CamelotKey> &lit)
{
    return lit.isEmpty() || lit.contains(key);
}

QString accessibleLabel(const std::optional<CamelotKey> &marked)
{
    if (!marked)
        return QStringLiteral("Key wheel");
    return QStringLiteral("Key wheel, ") + marked->description() + QStringLiteral(" marked");
}

} // namespace KeyWheelLayout

KeyWheel::KeyWheel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("KeyWheel"));
    setAccessibleName(KeyWheelLayout::accessibleLabel(m_marked));
}

void KeyWheel::setMarked(std::optional<CamelotKey> key)
{
    if (key == m_marked)
        return;
    m_marked = key;
    setAccessibleName(KeyWheelLayout::accessibleLabel(m_marked));
    update();
}

void KeyWheel::setLit(QSet<CamelotKey> keys)
{
    if (keys == m_lit)
        return;
    m_lit = std::move(keys);
    update();
}

void KeyWheel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    const double r = KeyWheelLayout::radius(frame.size());
    const QPointF centre = frame.center();
    const QRectF square = circle(centre, r);
    for (const CamelotKey &key : CamelotKey::allKeys()) {
        const QPainterPath outline = KeyWheelLayout::segment(key, r).path(square);
        const bool lit = KeyWheelLayout::isLit(key, m_lit);
        // The previous key's label left a text pen set, which would otherwise outline this fill.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(KeyColourTable::keyColour(key), KeyWheelLayout::opacity(key, m_lit)));
        painter.drawPath(outline);
        const bool marked = key == m_marked;
        // The stroke reaches 1.25 to either side of the outline and the neighbours' outlines lie
        // about 1.5 away, so segments filled later do not paint over it.
        if (marked) {
            QPen pen(Theme::ink(), 2.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(outline);
        }
        const QPointF at = KeyWheelLayout::labelCentre(key, centre, r);
        painter.setFont(marked ? Theme::system12Semibold() : Theme::system11());
        painter.setPen(lit ? Theme::keyInk() : Theme::inkMuted());
        painter.drawText(QRectF(at.x() - 30, at.y() - 15, 60, 30), Qt::AlignCenter | Qt::TextSingleLine,
                         key.description());
    }
    if (m_marked) {
        painter.setFont(Theme::system20Semibold());
        painter.setPen(Theme::ink());
        painter.drawText(QRectF(centre.x() - r, centre.y() - 20, 2 * r, 40), Qt::AlignCenter | Qt::TextSingleLine,
                         m_marked->description());
    }
}

} // namespace moravel
