#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace moravel {

// The steps that can be undone and redone, at most 50 deep. It only keeps the steps: the
// owner performs and reverses them, and hands each one back as the performance left it.
//
// Calling order: a new action is `record`ed (which forgets what could have been redone);
// undo is `popUndo`, reverse, `pushRedo`; redo is `popRedo`, perform, `pushUndo`.
//
// A plain value for one thread; it is never stored.
template<typename Step>
class UndoHistory {
public:
    static constexpr std::size_t limit = 50;

    // Oldest first: the last element is the next to undo.
    const std::vector<Step> &undoStack() const { return m_undo; }
    // The last element is the next to redo.
    const std::vector<Step> &redoStack() const { return m_redo; }

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }

    // A new action: it goes on top, the oldest steps beyond the limit fall off, and nothing
    // can be redone any more.
    void record(Step step)
    {
        m_undo.push_back(std::move(step));
        if (m_undo.size() > limit)
            m_undo.erase(m_undo.begin(), m_undo.begin() + std::ptrdiff_t(m_undo.size() - limit));
        std::vector<Step>().swap(m_redo); // releases the storage too
    }

    // The next step to undo, taken off; none when there is none.
    std::optional<Step> popUndo() { return pop(m_undo); }
    // The next step to redo, taken off; none when there is none.
    std::optional<Step> popRedo() { return pop(m_redo); }

    // A step that was just undone.
    void pushRedo(Step step) { m_redo.push_back(std::move(step)); }

    // A step that was just redone; the redo stack stays as it is. At the limit the single
    // oldest step falls off.
    void pushUndo(Step step)
    {
        m_undo.push_back(std::move(step));
        if (m_undo.size() > limit)
            m_undo.erase(m_undo.begin());
    }

    friend bool operator==(const UndoHistory &, const UndoHistory &) = default;

private:
    static std::optional<Step> pop(std::vector<Step> &stack)
    {
        if (stack.empty())
            return std::nullopt;
        std::optional<Step> step(std::move(stack.back()));
        stack.pop_back();
        return step;
    }

    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
};

} // namespace moravel
