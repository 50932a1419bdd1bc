#pragma once

#include "app/look/ToastLayout.h"
#include "session/Toast.h"

#include <QAbstractButton>
#include <QTextLayout>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;

namespace moravel {

class Keycap;

// The Undo button of a toast card: "Undo" and a small Ctrl+Z keycap, without chrome, lit in
// `accentSoft` under the pointer. It never takes keyboard focus.
class ToastUndoButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToastUndoButton(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Keycap *m_keycap;
    bool m_hovered = false;
};

// One toast as a card: the badge with the toast's symbol, the title (wrapping), the detail on
// one line shortened in the middle, a thin progress bar while the job runs, and the Undo button
// when the toast offers one. Its widget reaches past the card by the shadow's extent. Every
// text is drawn as plain text. The card has no other interaction.
class ToastView : public QWidget {
    Q_OBJECT

public:
    // `onUndo` runs with the toast's id when its Undo button is clicked.
    ToastView(const Toast &toast, std::function<void(const QUuid &)> onUndo, QWidget *parent = nullptr);

    const Toast &toast() const { return m_toast; }
    // Changes the card in place for an update of its toast.
    void setToast(const Toast &toast);

    // The card's own size (without the shadow) at its content's width.
    QSize cardSize() const { return m_cardSize; }
    // The widget's geometry for a card whose top left lies at `cardTopLeft`.
    QRect geometryFor(QPoint cardTopLeft) const;
    QPoint cardTopLeft() const;

    // 0 hidden … 1 shown, while it comes and goes.
    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }

    ToastUndoButton *undoButton() const { return m_undo; }
    // The detail as shown, after shortening.
    QString shownDetail() const;
    // The width of the progress fill as drawn.
    qreal progressFillWidth() const;
    int columnWidth() const { return m_columnWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void measure();
    QRect cardRect() const;
    QRect columnRect() const;

    Toast m_toast;
    ToastUndoButton *m_undo;
    QGraphicsOpacityEffect *m_fade = nullptr;
    qreal m_opacity = 1;
    QSize m_cardSize;
    int m_columnWidth = 0;
    int m_titleHeight = 0;
    // The title, wrapped at the column's width; plain text.
    QTextLayout m_titleLayout;
};

} // namespace moravel
