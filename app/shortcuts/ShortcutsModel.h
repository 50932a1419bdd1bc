#pragma once

#include "app/look/KeyEvents.h"
#include "app/shortcuts/ShortcutRules.h"
#include "core/commands/KeyBindings.h"
#include "session/WorkerPool.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace moravel {

// What the shortcut editor is given: the bindings it shows, and what it asks of the program.
struct ShortcutsPaneValue {
    KeyBindings bindings;
    // Stores changed bindings (the program rebuilds its key map and writes them to the settings).
    std::function<void(const KeyBindings &)> storeBindings;
    // The file to import from (JSON files only), or none when the user cancelled.
    std::function<std::optional<QString>()> chooseImportFile;
    // The file to export to, proposing `proposedName`, or none when the user cancelled.
    std::function<std::optional<QString>(const QString &proposedName)> chooseExportFile;
    // Asked before Restore defaults replaces bindings the user changed: true to go on.
    std::function<bool()> confirmRestore;
    // Shows a toast where the program shows its toasts.
    std::function<void(const ShortcutRules::ToastText &)> showToast;
};

// The shortcut editor's state and what it does: the filter, which row records, the last refused
// stroke, and the changes to the bindings (record, clear, use it here, restore, import, export).
//
// While a row records, an application event filter of its own sees every key-down of the
// program before any window, dialog, menu or shortcut does (it is installed last, so it runs
// first), takes the one key-down that decides, and swallows it: Tab, Esc and Return included,
// and a menu item bound to the same stroke does not run. Modifier keys pressed on their own
// only start a stroke and are swallowed too.
//
// The import reads and the export writes on a worker of the model's own; the result comes back
// as a queued call. Main thread only.
class ShortcutsModel : public QObject {
    Q_OBJECT

public:
    struct Refusal {
        QString actionID;
        QString text;
        friend bool operator==(const Refusal &, const Refusal &) = default;
    };

    explicit ShortcutsModel(ShortcutsPaneValue value, QObject *parent = nullptr);
    ~ShortcutsModel() override;

    const KeyBindings &bindings() const { return m_value.bindings; }
    // The bindings as the program has them now (after a change made elsewhere).
    void setBindings(const KeyBindings &bindings);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    std::vector<BindableAction> visibleActions() const;

    const std::optional<QString> &recording() const { return m_recording; }
    const std::optional<Refusal> &refusal() const { return m_refusal; }
    bool isMonitoring() const { return m_monitoring; }

    // What the row of an action shows.
    ShortcutRules::RowState row(const BindableAction &action) const;

    // Recording: stops any other recording, clears the refusal and watches the keys.
    void startRecording(const QString &actionID);
    // Safe when nothing records; leaves the refusal as it is.
    void stopRecording();
    // The decision for the key-down a recording looked at.
    void accept(const ShortcutRules::KeyDecision &decision, const QString &actionID);

    void clear(const QString &actionID);
    // Keeps the row's first shared stroke on this action only.
    void useItHere(const QString &actionID);
    void restoreDefaults();
    // Both end a recording before the file panel opens.
    void importShortcuts();
    void exportShortcuts();

    // Where a key's position is read from; the platform's own unless a test says otherwise.
    void setPositions(KeyEvents::Positions positions) { m_positions = positions; }

signals:
    // The bindings changed.
    void bindingsChanged();
    // The filter, the recording row or the refusal changed.
    void stateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void change(KeyBindings bindings);
    void imported(const QString &fileName, const std::optional<KeyBindings> &bindings);
    void toast(const ShortcutRules::ToastText &text);

    ShortcutsPaneValue m_value;
    QString m_query;
    std::optional<QString> m_recording;
    std::optional<Refusal> m_refusal;
    bool m_monitoring = false;
    KeyEvents::Positions m_positions;
    // Last, so that it goes first and waits for a read or write under way while the model
    // still takes its queued result (which is then dropped with the model's events).
    WorkerPool m_files{1};
};

} // namespace moravel
