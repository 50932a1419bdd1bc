#pragma once

#include <QAbstractButton>

namespace moravel {

// The status bar's "Clear" button: a small symbol and the word, muted until the pointer is over
// it, when a `Theme::rowHover` backdrop lights behind the whole padded button. No bezel, never
// takes keyboard focus. Clicking emits `clicked`.
class ClearPlaylistButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal symbolSize = 12;
    static constexpr int spacing = 4;
    static constexpr int horizontalPadding = 6;
    static constexpr int verticalPadding = 2;
    static constexpr qreal cornerRadius = 4;

    explicit ClearPlaylistButton(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_hovered = false;
};

} // namespace moravel
