#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace moravel {

// The secondary push button of the settings panes and the empty window: its title in
// `Theme::system13`, 12 points either side and 28 points high, on a rounded rectangle (corner
// radius 6) with a 1-point border. Plain: `Theme::ink` on `Theme::surfaceRaised`
// (`Theme::rowHover` under the pointer), bordered `Theme::controlBorder`. Danger: `Theme::danger`
// on no fill (`Theme::dangerSoft` under the pointer), bordered `Theme::danger`. An optional
// symbol goes before the title. It never takes keyboard focus; a click emits `clicked`.
class SettingsButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int buttonHeight = 28;
    static constexpr int padding = 12;
    static constexpr qreal cornerRadius = 6;
    static constexpr int labelSpacing = 8;

    explicit SettingsButton(const QString &title, const QString &symbol = {}, bool isDanger = false,
                            QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isDanger() const { return m_isDanger; }
    bool isHovered() const { return m_hovered; }

    // What the button draws in a state.
    struct Look {
        QColor ink;
        QColor fill; // transparent for none
        QColor border;
    };
    static Look look(bool isDanger, bool isHovered);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    bool m_isDanger;
    bool m_hovered = false;
};

} // namespace moravel
