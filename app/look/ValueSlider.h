#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace moravel {

// A thin slider over a value 0…1: a 4-point track in `Theme::line`, the part up to the value
// in `Theme::inkMuted`, and a 12-point knob in `Theme::ink` ringed in `Theme::surfaceRaised`,
// centred on the value. It is 16 points high and as wide as its place; the track leaves
// `knobRoom` at either end, where the knob reaches at 0 and 1 (a widget draws only inside
// itself), so a slider whose track should be w wide is w + 2 × `knobRoom` wide. A press
// anywhere in it, and every move of the drag that follows, sets the value from the pointer's
// place along the track, pinned to 0…1; there is no wheel or key handling. Accessibility sees one adjustable element named `label` whose value reads
// as a whole percentage ("80%"), stepped by 0.05.
//
// `setValue` is the owner's side of the binding and emits nothing; the user's changes (drags
// and accessibility steps) come out of `valueEdited`.
class ValueSlider : public QWidget {
    Q_OBJECT

public:
    static constexpr int controlHeight = 16;
    static constexpr qreal trackHeight = 4;
    static constexpr qreal knobSide = 12;
    static constexpr qreal knobRing = 2;
    static constexpr qreal knobRoom = knobSide / 2;
    static constexpr double accessibilityStep = 0.05;

    explicit ValueSlider(const QString &label, QWidget *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    QString label() const { return m_label; }
    void setLabel(const QString &label);

    // The value a pointer at `x` (from the track's left end) gives on a track `trackWidth`
    // wide; none while the track has no width.
    static std::optional<double> valueAt(qreal x, qreal trackWidth);
    // Where the track lies in the widget.
    QRectF trackRect() const;
    // The value for accessibility: the value × 100 without its fraction, and "%" ("28%" for
    // 0.29, whose product is 28.999…).
    static QString accessibleValueText(double value);
    static double incremented(double value);
    static double decremented(double value);

    // Changes made for the user by assistive technology, reported as edits: one step up or
    // down, or a value of its own (pinned to 0…1; not a number is refused).
    void stepUp();
    void stepDown();
    void editValue(double value);

    QSize sizeHint() const override { return {84 + 2 * int(knobRoom), controlHeight}; }
    QSize minimumSizeHint() const override { return {2 * int(knobRoom), controlHeight}; }

signals:
    void valueEdited(double value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void edit(double value);
    void dragTo(qreal x);

    QString m_label;
    double m_value = 0;
    bool m_dragging = false;
};

} // namespace moravel
