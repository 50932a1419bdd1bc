#pragma once

#include "core/base/Clock.h"
#include "session/Toast.h"

#include <QHash>
#include <QObject>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace moravel {

// The toasts shown now, oldest first, and one dismissal timer for each finished toast. A
// finished toast goes 4 s after it was shown, or after the update that finished it; a running
// toast (one with progress) stays until its job finishes it. At most three are shown: a new
// one pushes out the oldest finished toast, and a running one only when all are running, so
// that a job's final summary and its Undo are not lost to quick messages.
//
// A toast that offers Undo offers it for the step that is the newest of the history when it is
// shown (or finished with Undo): once the centre follows a history (`setNewestStep`), the
// toast's `canUndo` holds only while that step is the newest, so that an old toast never
// undoes a newer, unrelated step.
//
// Main thread only. The timers run on the given clock and end with the centre.
class ToastCenter : public QObject {
    Q_OBJECT

public:
    static constexpr double dismissDelay = 4.0;
    static constexpr int maximumShown = 3;

    explicit ToastCenter(Clock &clock, QObject *parent = nullptr);
    ~ToastCenter() override;

    const std::vector<Toast> &toasts() const { return m_toasts; }

    // Shows a new toast and returns its id; a job keeps it to update the same toast.
    QUuid show(const QString &title, const std::optional<QString> &detail = std::nullopt,
               std::optional<double> progress = std::nullopt, bool canUndo = false, bool isWarning = false);
    // Changes the toast with the id, when it is still shown; finishing it (no progress)
    // starts its 4 s afresh.
    void update(const QUuid &id, const ToastChange &change);
    // Removes the toast at once and stops its timer.
    void dismiss(const QUuid &id);

    // The newest step of the history the Undo buttons belong to (none when nothing can be
    // undone); told on every change of it. Toasts shown with Undo from now on belong to it,
    // and every toast's `canUndo` follows whether its step is the newest.
    void setNewestStep(std::optional<std::uint64_t> serial);
    // Whether the toast is listed and its Undo is live.
    bool undoIsLive(const QUuid &id) const;

signals:
    void toastsChanged();

private:
    void scheduleDismiss(const QUuid &id);
    void cancelTimer(const QUuid &id);
    void setToasts(std::vector<Toast> toasts);
    // Gives a toast that asks for Undo the newest step, or takes Undo away.
    void bindUndo(Toast &toast, bool offersUndo) const;

    Clock &m_clock;
    std::vector<Toast> m_toasts;
    QHash<QUuid, TimerHandle> m_timers;
    // Set once the centre follows a history.
    bool m_followsSteps = false;
    std::optional<std::uint64_t> m_newestStep;
};

} // namespace moravel
