#pragma once

#include "session/Toast.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QUuid>

#include <functional>
#include <vector>

class QVariantAnimation;
class QWidget;

namespace moravel {

class ToastCenter;
class ToastView;

// Draws the toasts of a centre as a column of cards at the bottom centre of a host widget:
// the newest on top, the oldest nearest the bottom edge, 8 points apart, 16 above the edge.
// Cards are children of the host itself, so clicks beside and between them reach the host's
// content. A card keeps its place while its toast stays listed and changes in place when it
// is updated; every change of the list slides cards from and to the bottom edge with a fade,
// ease-out over 0.18 s, or at once when motion is reduced. The stack keeps no state of its own
// beyond the cards on screen.
//
// Main thread only.
class ToastStack : public QObject {
    Q_OBJECT

public:
    // `onUndo` is what an Undo button runs, with its toast's id (the undo belongs to the toast's
    // own step); `reducesMotion` is asked at each change.
    ToastStack(ToastCenter &toasts, QWidget *host, std::function<void(const QUuid &)> onUndo,
               std::function<bool()> reducesMotion, QObject *parent = nullptr);
    ~ToastStack() override;

    // The cards shown, top card first (leaving cards not included).
    std::vector<ToastView *> cards() const;
    // Puts the cards back above the host's other children.
    void raiseCards();
    bool isAnimating() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Motion {
        QPointer<ToastView> card;
        QPoint fromTopLeft;
        QPoint toTopLeft;
        qreal fromOpacity = 1;
        qreal toOpacity = 1;
        bool leaves = false;
    };

    void sync();
    // Puts every card in its place, sliding `fresh` ones in from the bottom edge.
    void place(bool animate, const QSet<const ToastView *> &fresh);
    void step(qreal progress);
    void finish();

    ToastCenter &m_toasts;
    QPointer<QWidget> m_host;
    std::function<void(const QUuid &)> m_onUndo;
    std::function<bool()> m_reducesMotion;
    // Top card first.
    std::vector<QPointer<ToastView>> m_cards;
    std::vector<Motion> m_motions;
    QVariantAnimation *m_animation;
};

} // namespace moravel
