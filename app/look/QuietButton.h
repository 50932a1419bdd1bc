#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

class QVariantAnimation;

namespace moravel {

// A square symbol button without a bezel: the symbol (14 points) in a 28 × 28 point square
// whose rounded backdrop lights in `Theme::rowHover` under the pointer. Idle symbols are
// `Theme::inkMuted`, hovered ones `Theme::ink`, disabled ones `Theme::inkFaint`; the hover
// change fades over 0.12 s. `label` is its tooltip and accessibility name at once, so callers
// put the shortcut in it ("Previous track (Alt+←)"). It never takes keyboard focus, so keys keep
// reaching the window. Clicking emits `clicked`.
class QuietButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 28;
    static constexpr qreal symbolSize = 14;
    static constexpr qreal cornerRadius = 6;
    static constexpr int hoverFadeMs = 120;

    QuietButton(const QString &symbol, const QString &label, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    QString label() const { return m_label; }
    void setLabel(const QString &label);

    // The pointer is over the button (also while it is disabled).
    bool isHovered() const { return m_hovered; }

    // What the button shows for a state, once any fade has settled.
    static bool showsBackdrop(bool isEnabled, bool isHovered) { return isEnabled && isHovered; }
    static QColor contentColour(bool isEnabled, bool isHovered);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);

    QString m_symbol;
    QString m_label;
    bool m_hovered = false;
    // 0 idle … 1 hovered, moving over the fade.
    qreal m_hoverLevel = 0;
    QVariantAnimation *m_fade;
};

} // namespace moravel
