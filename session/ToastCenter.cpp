/*
 * Keeps the list of messages and times their removal. Changes are made on a copy of m_toasts and
 * passed to setToasts, which stores it and emits toastsChanged only when something differs. A
 * toast gets its dismissal timer once it has no progress, from show or from update. A history step
 * must reach setNewestStep before the toast offering its undo is shown, because bindUndo ties the
 * toast to the serial that is newest at that moment.
 */
#include "session/ToastCenter.h"

#include <algorithm>

namespace moravel {

ToastCenter::ToastCenter(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

ToastCenter::~ToastCenter()
{
    for (const TimerHandle &timer : std::as_const(m_timers))
        timer->cancel();
}

QUuid ToastCenter::show(const QString &title, const std::optional<QString> &detail, std::optional<double> progress,
                        bool canUndo, bool isWarning)
{
    const QUuid id = QUuid::createUuid();
    std::vector<Toast> shown = m_toasts;
    Toast toast{id, title, detail, progress, false, isWarning, std::nullopt};
    bindUndo(toast, canUndo);
    shown.push_back(std::move(toast));
    setToasts(std::move(shown));

    while (int(m_toasts.size()) > maximumShown) {
        // The new toast is last and never the one that goes.
        const auto older = m_toasts.end() - 1;
        // The oldest finished toast goes first: with A running, B finished and C new, B is
        // dropped. If A and B are both running, the search finds nothing and A goes.
        auto out = std::find_if(m_toasts.begin(), older, [](const Toast &t) { return !t.isRunning(); });
        if (out == older)
            out = m_toasts.begin();
        dismiss(out->id);
    }

    if (!progress)
        scheduleDismiss(id);
    return id;
}

void ToastCenter::update(const QUuid &id, const ToastChange &change)
{
    std::vector<Toast> changed = m_toasts;
    const auto it = std::find_if(changed.begin(), changed.end(), [&](const Toast &t) { return t.id == id; });
    if (it == changed.end())
        return; // dismissed, timed out or pushed out: it does not come back
    if (change.title)
        it->title = *change.title;
    if (change.detail)
        it->detail = *change.detail;
    if (change.isWarning)
        it->isWarning = *change.isWarning;
    it->progress = change.progress;
    // Binds to the step that is newest now, not when the toast was shown, so a job can record its
    // step and then offer Undo as it finishes.
    if (change.canUndo)
        bindUndo(*it, *change.canUndo);
    setToasts(std::move(changed));

    if (!change.progress)
        scheduleDismiss(id);
}

void ToastCenter::dismiss(const QUuid &id)
{
    cancelTimer(id);
    std::vector<Toast> kept = m_toasts;
    // The id may refer to a toast inside m_toasts, as it does when show calls this, so the erasing
    // is done on the copy and the id stays intact while it is compared.
    std::erase_if(kept, [&](const Toast &t) { return t.id == id; });
    setToasts(std::move(kept));
}

void ToastCenter::setNewestStep(std::optional<std::uint64_t> serial)
{
    m_followsSteps = true;
    m_newestStep = serial;
    std::vector<Toast> changed = m_toasts;
    for (Toast &t : changed) {
        // A toast bound to serial 7 loses its button when 8 becomes newest and gets it back if 8
        // is undone and 7 is newest again.
        if (t.undoStep)
            t.canUndo = t.undoStep == serial;
    }
    setToasts(std::move(changed));
}

bool ToastCenter::undoIsLive(const QUuid &id) const
{
    const auto it = std::find_if(m_toasts.begin(), m_toasts.end(), [&](const Toast &t) { return t.id == id; });
    return it != m_toasts.end() && it->canUndo;
}

void ToastCenter::bindUndo(Toast &toast, bool offersUndo) const
{
    if (!offersUndo) {
        toast.canUndo = false;
        toast.undoStep.reset();
        return;
    }
    if (!m_followsSteps) {
        // With no serial bound, later calls of setNewestStep pass this toast by and its button
        // stays.
        toast.canUndo = true;
        return;
    }
    // Following a history with nothing to undo, there is nothing for the button to do.
    toast.undoStep = m_newestStep;
    toast.canUndo = m_newestStep.has_value();
}

void ToastCenter::scheduleDismiss(const QUuid &id)
{
    // Leaves one timer per toast, and each finishing update starts the full delay again.
    cancelTimer(id);
    // The centre is the timer's context, so a timer that outlives it never fires.
    m_timers.insert(id, m_clock.singleShot(dismissDelay, this, [this, id] { dismiss(id); }));
}

void ToastCenter::cancelTimer(const QUuid &id)
{
    // A toast without a timer yields an empty handle here, so dismissing a running one is fine.
    if (const TimerHandle timer = m_timers.take(id))
        timer->cancel();
}

void ToastCenter::setToasts(std::vector<Toast> toasts)
{
    if (toasts == m_toasts)
        return;
    m_toasts = std::move(toasts);
    emit toastsChanged();
}

} // namespace moravel
