#pragma once

#include <QAbstractButton>
#include <QString>

namespace moravel {

class Updater;

// The small capsule the status bar shows while an update waits: "Version 2.1 is ready" after a
// download symbol, with "See what’s new in 2.1 and install it" as its tooltip. A click runs the
// update check, which then offers the waiting update. It follows the updater's reminder: hidden
// while none is pending. It never takes keyboard focus.
class UpdateChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal symbolSize = 13;
    static constexpr int spacing = 4;
    static constexpr int horizontalPadding = 6;
    static constexpr int verticalPadding = 2;

    explicit UpdateChip(Updater &updater, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void follow();

    Updater &m_updater;
    bool m_hovered = false;
};

} // namespace moravel
