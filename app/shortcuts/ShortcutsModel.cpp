/*
 * Holds the editor's filter, recording and last refusal beside a working copy of the bindings. An
 * edit copies those bindings, alters the copy and hands it to change(), which stores it and
 * signals. A recording runs from startRecording() through eventFilter(), ShortcutRules::decide()
 * and accept(), and ends in stopRecording(). File work runs on m_files, and its result is queued
 * back to the model's own thread, so the worker touches none of the model's state.
 */
#include "app/shortcuts/ShortcutsModel.h"

#include "app/shortcuts/ShortcutsFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>

namespace moravel {

ShortcutsModel::ShortcutsModel(ShortcutsPaneValue value, QObject *parent)
    : QObject(parent)
    , m_value(std::move(value))
    , m_positions(KeyEvents::positionsFor(QGuiApplication::platformName()))
{
}

ShortcutsModel::~ShortcutsModel()
{
    stopRecording();
}

void ShortcutsModel::setBindings(const KeyBindings &bindings)
{
    if (bindings == m_value.bindings)
        return;
    m_value.bindings = bindings;
    emit bindingsChanged();
}

void ShortcutsModel::change(KeyBindings bindings)
{
    // Stored on every change, also when nothing differs, as a setting is.
    const bool differs = bindings != m_value.bindings;
    // Set before storeBindings runs: should that callback call setBindings() with the same value,
    // it finds nothing to change and stops there.
    m_value.bindings = std::move(bindings);
    if (m_value.storeBindings)
        m_value.storeBindings(m_value.bindings);
    if (differs)
        emit bindingsChanged();
}

void ShortcutsModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit stateChanged();
}

std::vector<BindableAction> ShortcutsModel::visibleActions() const
{
    return ShortcutRules::visibleActions(m_query, m_value.bindings);
}

ShortcutRules::RowState ShortcutsModel::row(const BindableAction &action) const
{
    ShortcutRules::RowState state{action, m_value.bindings.strokes(action.id), m_recording == action.id, {}, {}};
    if (m_refusal && m_refusal->actionID == action.id)
        state.refusal = m_refusal->text;
    const std::vector<KeyBindings::Conflict> conflicts = m_value.bindings.conflicts(action.id);
    if (!conflicts.empty())
        state.firstConflict = conflicts.front();
    return state;
}

void ShortcutsModel::startRecording(const QString &actionID)
{
    stopRecording();
    m_recording = actionID;
    m_refusal.reset();
    // Installed last, the filter is asked before every other one (the keyboard host's, the
    // menus', a dialog's).
    qApp->installEventFilter(this);
    m_monitoring = true;
    emit stateChanged();
}

void ShortcutsModel::stopRecording()
{
    // The two conditions are tested apart, so a second call neither removes a filter nor signals.
    // The filter is gone before stateChanged goes out.
    if (m_monitoring) {
        qApp->removeEventFilter(this);
        m_monitoring = false;
    }
    if (m_recording) {
        m_recording.reset();
        emit stateChanged();
    }
}

void ShortcutsModel::accept(const ShortcutRules::KeyDecision &decision, const QString &actionID)
{
    using Kind = ShortcutRules::KeyDecision::Kind;
    switch (decision.kind) {
    case Kind::wait:
        return;
    case Kind::cancel:
        stopRecording();
        return;
    case Kind::refuse:
        // actionID may be the string inside m_recording, as eventFilter() passes it, so it is
        // copied before stopRecording() resets that.
        m_refusal = Refusal{actionID, decision.refusal};
        stopRecording();
        // stopRecording() signals only if a row was recording; this signal makes the refusal show
        // in the other case as well.
        emit stateChanged();
        return;
    case Kind::assign: {
        KeyBindings bindings = m_value.bindings;
        // Done before stopRecording() because actionID may end with m_recording. The decision must
        // carry a stroke here.
        bindings.assign(*decision.stroke, actionID);
        // The row shows the new stroke once it no longer records.
        stopRecording();
        change(std::move(bindings));
        return;
    }
    }
}

bool ShortcutsModel::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride ahead of the KeyPress. Accepting it makes the key arrive again as
    // a KeyPress, and that second event is the one decided below.
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // Taken as a key press, so that no shortcut or menu item runs for it.
        event->accept();
        return true;
    }
    if (type != QEvent::KeyPress || !m_recording)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<const QKeyEvent *>(event);
    const ShortcutRules::KeyDecision decision =
        ShortcutRules::decide({key->key(), key->nativeScanCode(), key->modifiers(), key->nativeVirtualKey()}, m_positions);
    // A wait leaves m_recording set for the next key; the other three kinds end the recording. The
    // key is swallowed in each case.
    accept(decision, *m_recording);
    return true;
}

void ShortcutsModel::clear(const QString &actionID)
{
    KeyBindings bindings = m_value.bindings;
    bindings.unbind(actionID);
    change(std::move(bindings));
}

void ShortcutsModel::useItHere(const QString &actionID)
{
    // One stroke is settled per call: an action that shares two strokes with others needs two
    // calls.
    const std::vector<KeyBindings::Conflict> conflicts = m_value.bindings.conflicts(actionID);
    if (conflicts.empty())
        return;
    KeyBindings bindings = m_value.bindings;
    bindings.removeConflicts(conflicts.front().stroke, actionID);
    change(std::move(bindings));
}

void ShortcutsModel::restoreDefaults()
{
    // The confirmation may be a dialog, and a running recording would swallow the keys meant for
    // it. Without a confirmRestore callback the defaults go in unasked.
    stopRecording();
    if (ShortcutRules::restoreNeedsAsking(m_value.bindings) && m_value.confirmRestore && !m_value.confirmRestore())
        return;
    change(KeyBindings::defaults());
}

void ShortcutsModel::toast(const ShortcutRules::ToastText &text)
{
    if (m_value.showToast)
        m_value.showToast(text);
}

void ShortcutsModel::importShortcuts()
{
    if (!m_value.chooseImportFile)
        return;
    // The file panel is a window of this program: a recording would take the first key typed
    // into it.
    stopRecording();
    const std::optional<QString> path = m_value.chooseImportFile();
    if (!path || path->isEmpty())
        return;
    m_files.start([this, path = *path](std::stop_token) {
        std::optional<KeyBindings> bindings = ShortcutsFile::read(path);
        const QString name = QFileInfo(path).fileName();
        QMetaObject::invokeMethod(this, [this, name, bindings = std::move(bindings)] { imported(name, bindings); },
                                  Qt::QueuedConnection);
    });
}

void ShortcutsModel::imported(const QString &fileName, const std::optional<KeyBindings> &bindings)
{
    // A failed read leaves the bindings as they are; a good one replaces them as a whole, with no
    // merging.
    if (!bindings) {
        toast(ShortcutRules::importToast(fileName, false));
        return;
    }
    change(*bindings);
    toast(ShortcutRules::importToast(fileName, true));
}

void ShortcutsModel::exportShortcuts()
{
    if (!m_value.chooseExportFile)
        return;
    stopRecording();
    const std::optional<QString> path = m_value.chooseExportFile(ShortcutRules::exportFileName());
    if (!path || path->isEmpty())
        return;
    // The bindings are copied here, before the worker starts, so an edit made during the write
    // does not get into the file.
    m_files.start([this, path = *path, bindings = m_value.bindings](std::stop_token) {
        const bool written = ShortcutsFile::write(path, bindings);
        const QString name = QFileInfo(path).fileName();
        QMetaObject::invokeMethod(this, [this, name, written] { toast(ShortcutRules::exportToast(name, written)); },
                                  Qt::QueuedConnection);
    });
}

} // namespace moravel
