#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

namespace moravel {

// The accent-filled push button of the empty state, the key guide, the About window and the
// sheets: its title in `Theme::system13` at semibold weight in `Theme::onAccent`, 12 points
// either side and 28 points high, on a rounded `Theme::accent` fill (corner radius 6) that
// darkens a little while held. No hover or disabled look of its own. In a dialog it can be the
// default button, so Return presses it. The label may carry a symbol before the title and a
// small keycap after it, 8 points apart, in the title's colour.
class PrimaryButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr int buttonHeight = 28;
    static constexpr int padding = 12;
    static constexpr qreal cornerRadius = 6;
    // How much the fill's brightness drops while the button is held.
    static constexpr qreal pressedDarkening = 0.05;
    static constexpr int labelSpacing = 8;


    explicit PrimaryButton(const QString &title, QWidget *parent = nullptr);

    // A symbol name before the title; empty for none.
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    // The text of a small keycap after the title; empty for none.
    QString keycap() const { return m_keycap; }
    void setKeycap(const QString &keys);

    static QFont font();
    // The fill for a state.
    static QColor fill(bool isDown);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QString m_keycap;
};

} // namespace moravel
