#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace moravel {

// The on/off form of the quiet button: a 13-point symbol in the 28 × 28 point square, in
// `Theme::accentInk` while on, else `Theme::ink` hovered and `Theme::inkMuted` idle; the
// `Theme::rowHover` backdrop shows under the pointer, on or off, without a fade. Clicking only
// emits `clicked`: the on state is the caller's, set with `setOn`, and accessibility reads it
// as checked. `label` is the tooltip and accessibility name; it never takes keyboard focus.
class SwitchButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 28;
    static constexpr qreal symbolSize = 13;
    static constexpr qreal cornerRadius = 6;

    SwitchButton(const QString &symbol, const QString &label, bool isOn = false, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }

    bool isHovered() const { return m_hovered; }

    static bool showsBackdrop(bool isHovered) { return isHovered; }
    static QColor contentColour(bool isOn, bool isHovered);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // A click leaves the on state to the caller.
    void nextCheckState() override {}

private:
    QString m_symbol;
    QString m_label;
    bool m_hovered = false;
};

} // namespace moravel
