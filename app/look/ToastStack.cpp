/*
 * Keeps a column of card widgets in step with a toast centre. Each change of the list runs sync(),
 * which matches cards to toasts by id, reuses or creates them, and hands over to place() for the
 * targets. An animated change is recorded in m_motions, which step() plays for each value of the
 * one shared animation and finish() clears. m_cards holds the listed cards; a leaving card lives
 * only in m_motions until finish() deletes it.
 */
#include "app/look/ToastStack.h"

#include "app/look/ToastLayout.h"
#include "app/look/ToastView.h"
#include "session/ToastCenter.h"

#include <QEasingCurve>
#include <QEvent>
#include <QSet>
#include <QVariantAnimation>
#include <QWidget>

namespace moravel {

namespace L = ToastLayout;

ToastStack::ToastStack(ToastCenter &toasts, QWidget *host, std::function<void(const QUuid &)> onUndo,
                       std::function<bool()> reducesMotion, QObject *parent)
    : QObject(parent)
    , m_toasts(toasts)
    , m_host(host)
    , m_onUndo(std::move(onUndo))
    , m_reducesMotion(std::move(reducesMotion))
    , m_animation(new QVariantAnimation(this))
{
    // The animation yields only a progress from 0 to 1; step() maps it onto every motion, so one
    // timer drives all cards.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { step(value.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, &ToastStack::finish);
    connect(&m_toasts, &ToastCenter::toastsChanged, this, &ToastStack::sync);
    host->installEventFilter(this);
    // A host shown again shows the centre's list at once.
    for (const Toast &toast : L::cardOrder(m_toasts.toasts())) {
        auto *card = new ToastView(toast, m_onUndo, host);
        card->show();
        m_cards.emplace_back(card);
    }
    place(false, {});
}

ToastStack::~ToastStack()
{
    // The cards are the host's children: if the host went first, they went with it and the guarded
    // pointers are null, which delete accepts.
    if (m_host)
        m_host->removeEventFilter(this);
    m_animation->stop();
    for (const QPointer<ToastView> &card : m_cards)
        delete card.data();
    // Leaving cards are no longer in m_cards, so the loop above missed them.
    for (const Motion &motion : m_motions) {
        if (motion.leaves)
            delete motion.card.data();
    }
}

std::vector<ToastView *> ToastStack::cards() const
{
    std::vector<ToastView *> shown;
    for (const QPointer<ToastView> &card : m_cards) {
        if (card)
            shown.push_back(card);
    }
    return shown;
}

bool ToastStack::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ToastStack::raiseCards()
{
    // The oldest card lies over the one above it, so that its shadow falls on nothing it covers.
    for (const QPointer<ToastView> &card : m_cards) {
        if (card)
            card->raise();
    }
}

bool ToastStack::eventFilter(QObject *watched, QEvent *event)
{
    // The host already has its new size when this event arrives, so place() can read it. Returning
    // false lets the host handle the resize too.
    if (watched == m_host && event->type() == QEvent::Resize && !isAnimating())
        place(false, {});
    return false;
}

void ToastStack::sync()
{
    if (!m_host)
        return;
    // Cards still moving end where they were going before the new change starts.
    if (isAnimating()) {
        // An animation stopped midway does not emit finished(), so the last step and the clean-up
        // are run by hand.
        m_animation->stop();
        step(1);
        finish();
    }

    QHash<QUuid, ToastView *> existing;
    for (const QPointer<ToastView> &card : m_cards) {
        if (card)
            existing.insert(card->toast().id, card);
    }
    std::vector<QPointer<ToastView>> cards;
    QSet<const ToastView *> fresh;
    for (const Toast &toast : L::cardOrder(m_toasts.toasts())) {
        // take() removes each card that is still wanted, so what remains in the map afterwards are
        // the cards whose toasts have gone.
        if (ToastView *kept = existing.take(toast.id)) {
            kept->setToast(toast);
            cards.emplace_back(kept);
        } else {
            auto *card = new ToastView(toast, m_onUndo, m_host);
            fresh.insert(card);
            cards.emplace_back(card);
        }
    }
    // An empty reducesMotion function counts as full motion.
    const bool animate = !(m_reducesMotion && m_reducesMotion()) && L::animationDuration(false) > 0;
    m_motions.clear();
    for (ToastView *gone : std::as_const(existing)) {
        if (animate) {
            // A leaving card drops straight down from where it stands and fades out from its
            // present opacity.
            const QPoint from = gone->cardTopLeft();
            m_motions.push_back({gone, from, QPoint(from.x(), m_host->height()), gone->opacity(), 0.0, true});
        } else {
            delete gone;
        }
    }
    m_cards = std::move(cards);
    place(animate, fresh);
}

void ToastStack::place(bool animate, const QSet<const ToastView *> &fresh)
{
    if (!m_host)
        return;
    std::vector<int> heights;
    // A card that is gone counts as 0 high but keeps its entry, so that tops[i] still belongs to
    // m_cards[i].
    for (const QPointer<ToastView> &card : m_cards)
        heights.push_back(card ? card->cardSize().height() : 0);
    const std::vector<int> tops = L::cardTops(heights, m_host->height());

    for (size_t i = 0; i < m_cards.size(); ++i) {
        ToastView *card = m_cards[i];
        if (!card)
            continue;
        const QPoint target(L::cardLeft(card->cardSize().width(), m_host->width()), tops[i]);
        if (!animate) {
            card->setGeometry(card->geometryFor(target));
            card->setOpacity(1);
            card->show();
            continue;
        }
        // A new card comes up from the bottom edge; a card that stays moves to its new place.
        const bool isNew = fresh.contains(card);
        const QPoint from = isNew ? QPoint(target.x(), m_host->height()) : card->cardTopLeft();
        m_motions.push_back({card, from, target, isNew ? 0.0 : card->opacity(), 1.0, false});
        // The start position and opacity are set before show(), so a new card does not flash at
        // its target first.
        card->setGeometry(card->geometryFor(from));
        card->setOpacity(isNew ? 0.0 : card->opacity());
        card->show();
    }
    // Leaving cards are not raised, so they pass beneath the ones that stay.
    raiseCards();
    if (animate && !m_motions.empty()) {
        m_animation->setDuration(L::animationDuration(false));
        m_animation->start();
    }
}

void ToastStack::step(qreal progress)
{
    for (const Motion &motion : m_motions) {
        if (!motion.card)
            continue;
        // The progress is already eased: halfway through the time it is 0.875, so a new card
        // rising from y 600 to 486 stands at 500.
        const QPoint at = motion.fromTopLeft + (motion.toTopLeft - motion.fromTopLeft) * progress;
        motion.card->setGeometry(motion.card->geometryFor(at));
        motion.card->setOpacity(motion.fromOpacity + (motion.toOpacity - motion.fromOpacity) * progress);
    }
}

void ToastStack::finish()
{
    for (const Motion &motion : m_motions) {
        // Motions of staying cards end here too, but those cards are still in m_cards and must
        // live on.
        if (motion.leaves)
            delete motion.card.data();
    }
    m_motions.clear();
}

} // namespace moravel
