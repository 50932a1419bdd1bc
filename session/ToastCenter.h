#pragma once

#include "core/base/Clock.h"
#include "session/Toast.h"

#include <QHash>
#include <QObject>
#include <QUuid>

#include <vector>

namespace moravel {

// The toasts shown now, oldest first, and one dismissal timer for each finished toast. A
// finished toast goes 4 s after it was shown, or after the update that finished it; a running
// toast (one with progress) stays until its job finishes it. At most three are shown: a new
// one pushes out the oldest finished toast, and a running one only when all are running, so
// that a job's final summary and its Undo are not lost to quick messages.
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

signals:
    void toastsChanged();

private:
    void scheduleDismiss(const QUuid &id);
    void cancelTimer(const QUuid &id);
    void setToasts(std::vector<Toast> toasts);

    Clock &m_clock;
    std::vector<Toast> m_toasts;
    QHash<QUuid, TimerHandle> m_timers;
};

} // namespace moravel
