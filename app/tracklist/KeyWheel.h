#pragma once

#include "core/music/CamelotKey.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

namespace moravel {

// One segment of the key wheel: the ring piece of a Camelot number between two radii, with a
// straight gap of `gap` points kept to its neighbours and to the other ring.
struct KeySegment {
    int number = 1; // 1…12: fixes the angle
    double inner = 0;
    double outer = 0;
    double gap = 0;

    // The outline in `rect`, round the rectangle's centre: a 30° piece centred on the number's
    // angle, each ring edge shrunk by half the gap, the sides cut so that the gap to the
    // neighbours stays as wide at both radii.
    QPainterPath path(const QRectF &rect) const;
};

// Where the wheel puts things: the 24 keys as two rings of twelve, numbers round the circle like
// a clock face (12 at the top, 3 at the right), major keys (B) outside, minor keys (A) inside.
namespace KeyWheelLayout {

inline constexpr double gap = 1.5;

struct Ring {
    double inner = 0;
    double outer = 0;
};

// The number's angle in radians from the positive x axis, growing clockwise on screen.
double angle(int number);
// The wheel's radius in a frame: half the shorter side, so it stays round and centred.
double radius(QSizeF size);
// B from 0.69 R to R, A from 0.4 R to 0.69 R.
Ring ring(CamelotKey::Mode mode, double radius);
// The key's segment in a wheel of `radius`.
KeySegment segment(const CamelotKey &key, double radius);
// The middle of the key's segment, where its label is centred.
QPointF labelCentre(const CamelotKey &key, const QPointF &centre, double radius);
// Whether a key is drawn at full strength: all are while `lit` is empty.
bool isLit(const CamelotKey &key, const QSet<CamelotKey> &lit);
inline double opacity(const CamelotKey &key, const QSet<CamelotKey> &lit) { return isLit(key, lit) ? 1.0 : 0.45; }
// "Key wheel", or "Key wheel, 8A marked".
QString accessibleLabel(const std::optional<CamelotKey> &marked);

} // namespace KeyWheelLayout

// The wheel of the 24 keys in their colours: the `lit` keys at full strength (all of them while
// the set is empty) and the rest dimmed, the `marked` key outlined and named in the middle.
// Display only: it takes no clicks or keys. Main thread.
class KeyWheel : public QWidget {
    Q_OBJECT

public:
    explicit KeyWheel(QWidget *parent = nullptr);

    const std::optional<CamelotKey> &marked() const { return m_marked; }
    void setMarked(std::optional<CamelotKey> key);
    const QSet<CamelotKey> &lit() const { return m_lit; }
    void setLit(QSet<CamelotKey> keys);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<CamelotKey> m_marked;
    QSet<CamelotKey> m_lit;
};

} // namespace moravel
