/*
 * Each change goes to m_steps first; changes to the undo stack then push, pop or clear serials at
 * the back of m_serials, so the two lists line up entry for entry. Those changes end in
 * undoStackChanged, which evens out the lengths before it tells the listener. Redo changes leave
 * the serials alone and call the listener directly.
 */
#include "session/SessionHistory.h"

namespace moravel {

void SessionHistory::record(UndoStep step)
{
    m_steps.record(std::move(step));
    m_serials.push_back(m_nextSerial++);
    undoStackChanged();
}

std::optional<UndoStep> SessionHistory::popUndo()
{
    std::optional<UndoStep> step = m_steps.popUndo();
    if (!step)
        return step;
    m_serials.pop_back();
    undoStackChanged();
    return step;
}

std::optional<UndoStep> SessionHistory::popRedo()
{
    std::optional<UndoStep> step = m_steps.popRedo();
    if (step && m_onChange)
        m_onChange();
    return step;
}

void SessionHistory::pushRedo(UndoStep step)
{
    m_steps.pushRedo(std::move(step));
    if (m_onChange)
        m_onChange();
}

void SessionHistory::pushUndo(UndoStep step)
{
    m_steps.pushUndo(std::move(step));
    m_serials.push_back(m_nextSerial++);
    undoStackChanged();
}

void SessionHistory::clear()
{
    m_steps = {};
    // m_nextSerial keeps counting, so a serial held from before the clear can't match a later
    // step.
    m_serials.clear();
    undoStackChanged();
}

std::optional<SessionHistory::Serial> SessionHistory::newestSerial() const
{
    if (m_serials.empty())
        return std::nullopt;
    return m_serials.back();
}

void SessionHistory::undoStackChanged()
{
    // Both UndoHistory::record and pushUndo drop the oldest steps beyond the limit.
    const std::size_t kept = m_steps.undoStack().size();
    // With 50 steps kept, a 51st serial makes the list one too long, and the front one goes with
    // the oldest step.
    if (m_serials.size() > kept)
        m_serials.erase(m_serials.begin(), m_serials.begin() + std::ptrdiff_t(m_serials.size() - kept));
    if (m_onChange)
        m_onChange();
}

} // namespace moravel
