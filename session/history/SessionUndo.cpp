#include "session/history/SessionUndo.h"

#include "session/ToastCenter.h"

namespace moravel {

SessionUndo::SessionUndo(ToastCenter &toasts, QObject *parent) : QObject(parent), m_toasts(toasts)
{
    m_toasts.setNewestStep(std::nullopt);
    m_history.setOnChange([this] {
        m_toasts.setNewestStep(m_history.newestSerial());
        emit historyChanged();
    });
}

void SessionUndo::take(UndoStep::Kind kind, Taker taker)
{
    m_takers[std::size_t(kind)] = std::move(taker);
}

void SessionUndo::undo()
{
    // A step whose kind no part takes stays where it is.
    if (m_history.canUndo() && !m_takers[std::size_t(m_history.undoStack().back().kind())].undo)
        return;
    std::optional<UndoStep> step = m_history.popUndo();
    if (!step) {
        m_toasts.show(QStringLiteral("Nothing to undo"));
        return;
    }
    const Taker &taker = m_takers[std::size_t(step->kind())];
    taker.undo(std::move(*step));
}

void SessionUndo::redo()
{
    if (m_history.canRedo() && !m_takers[std::size_t(m_history.redoStack().back().kind())].redo)
        return;
    std::optional<UndoStep> step = m_history.popRedo();
    if (!step) {
        m_toasts.show(QStringLiteral("Nothing to redo"));
        return;
    }
    const Taker &taker = m_takers[std::size_t(step->kind())];
    taker.redo(std::move(*step));
}

void SessionUndo::undoToast(const QUuid &toast)
{
    // A live Undo belongs to the newest step, so undoing the newest undoes the toast's own.
    if (m_toasts.undoIsLive(toast))
        undo();
}

} // namespace moravel
