#pragma once

#include "session/SessionHistory.h"
#include "session/UndoStep.h"

#include <QObject>
#include <QUuid>

#include <array>
#include <functional>

namespace moravel {

class ToastCenter;

// The session's history and its undo and redo. Each part records the steps of its own work in
// `history` and takes back (and does again) its own kind of step: it hands this a `Taker` for
// that kind when it is built, and `undo` and `redo` take the newest step off its stack and give
// it to the taker of its kind. The taker puts what held onto the other stack and says so.
// The toast centre's Undo buttons follow the newest step of the history, and `historyChanged`
// tells of every change of either stack.
//
// Main thread only.
class SessionUndo : public QObject {
    Q_OBJECT

public:
    // What takes one kind of step back (`undo`) and does it again (`redo`), given the step
    // already off its stack.
    struct Taker {
        std::function<void(UndoStep)> undo;
        std::function<void(UndoStep)> redo;
    };

    explicit SessionUndo(ToastCenter &toasts, QObject *parent = nullptr);
    SessionUndo(const SessionUndo &) = delete;
    SessionUndo &operator=(const SessionUndo &) = delete;

    SessionHistory &history() { return m_history; }
    const SessionHistory &history() const { return m_history; }

    // The part that takes steps of the kind; one per kind, given as the parts are built.
    void take(UndoStep::Kind kind, Taker taker);

    // The newest step of the undo stack to its taker; "Nothing to undo" when there is none.
    void undo();
    // The newest step of the redo stack to its taker; "Nothing to redo" when there is none.
    void redo();
    // A toast's Undo button: undoes the toast's own step while it is still the newest of the
    // history; otherwise (another step on top, the toast gone) nothing.
    void undoToast(const QUuid &toast);

signals:
    // Either stack of `history` changed: what can be undone or redone.
    void historyChanged();

private:
    static constexpr std::size_t kinds = std::variant_size_v<decltype(UndoStep::value)>;

    ToastCenter &m_toasts;
    SessionHistory m_history;
    std::array<Taker, kinds> m_takers;
};

} // namespace moravel
