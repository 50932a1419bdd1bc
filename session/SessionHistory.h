#pragma once

#include "core/files/UndoHistory.h"
#include "session/UndoStep.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace moravel {

// The session's undo and redo stacks (an UndoHistory of UndoStep, 50 steps deep, lost at
// quit), with a serial number for each step on the undo stack: a toast's Undo belongs to the
// step that was newest when the toast was shown, and stays live only while that step is still
// the newest. A step that is undone and redone again comes back under a new serial, as a new
// doing.
//
// Main thread only. Not copyable: the session tells its toasts of every change.
class SessionHistory {
public:
    using Serial = std::uint64_t;
    static constexpr std::size_t limit = UndoHistory<UndoStep>::limit;

    SessionHistory() = default;
    SessionHistory(const SessionHistory &) = delete;
    SessionHistory &operator=(const SessionHistory &) = delete;

    // Oldest first: the last element is the next to undo.
    const std::vector<UndoStep> &undoStack() const { return m_steps.undoStack(); }
    // The last element is the next to redo.
    const std::vector<UndoStep> &redoStack() const { return m_steps.redoStack(); }
    bool canUndo() const { return m_steps.canUndo(); }
    bool canRedo() const { return m_steps.canRedo(); }

    // A new action (UndoHistory::record): nothing can be redone any more.
    void record(UndoStep step);
    std::optional<UndoStep> popUndo();
    std::optional<UndoStep> popRedo();
    void pushRedo(UndoStep step);
    // A step that was just redone; the redo stack stays.
    void pushUndo(UndoStep step);
    // Forgets every step.
    void clear();

    // The serial of the next step to undo; none when there is none.
    std::optional<Serial> newestSerial() const;
    // Called after every change of either stack.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    // Drops the serials of steps that fell off the bottom, then tells.
    void undoStackChanged();

    UndoHistory<UndoStep> m_steps;
    // One per step of the undo stack, in the same order.
    std::vector<Serial> m_serials;
    Serial m_nextSerial = 1;
    std::function<void()> m_onChange;
};

} // namespace moravel
