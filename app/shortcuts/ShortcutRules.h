#pragma once

#include "app/look/KeyEvents.h"
#include "app/look/Theme.h"
#include "core/commands/ActionCatalog.h"
#include "core/commands/KeyBindings.h"
#include "core/commands/KeyStroke.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>
#include <vector>

namespace moravel {

// What the shortcut editor decides, apart from its widgets: which actions the filter shows, what
// one key-down does while a row records, what a row shows, and the texts of its messages.
namespace ShortcutRules {

// The actions of the catalogue that the filter keeps, in catalogue order: all of them for a
// query that is blank once spaces and tabs are trimmed; otherwise those whose name, or the text
// of one of their strokes, holds the query, ignoring case. Group names are not searched.
std::vector<BindableAction> visibleActions(const QString &query, const KeyBindings &bindings);

// One key-down as the application filter sees it.
struct RecordedKey {
    int qtKey = 0;
    quint32 scanCode = 0;
    Qt::KeyboardModifiers modifiers;
    // The key symbol (XKB keysym) where the platform tells it, else 0: Qt names both the Super
    // key and the Meta symbol of Alt after Shift Key_Meta, and only the symbol tells them apart.
    quint32 keysym = 0;
};

struct KeyDecision {
    enum class Kind {
        // A modifier key on its own (Shift, Ctrl, Alt, Caps Lock …): the stroke is still being
        // typed, so recording goes on.
        wait,
        // Esc without Shift, Ctrl, Alt or Super, or a key that makes no stroke: nothing changes.
        cancel,
        // The desktop or the menus own the keys: the text says so and why.
        refuse,
        // The stroke becomes the action's only one.
        assign,
    };
    Kind kind = Kind::cancel;
    std::optional<KeyStroke> stroke; // for `assign`
    QString refusal;                 // for `refuse`

    friend bool operator==(const KeyDecision &, const KeyDecision &) = default;
};

// The decision for the one key-down a recording looks at. Caps Lock plays no part: Qt reports
// no modifier for it, and the stroke goes by the key, not by the character typed.
KeyDecision decide(const RecordedKey &key, KeyEvents::Positions positions);

// What one row shows.
struct RowState {
    BindableAction action;
    std::vector<KeyStroke> strokes;
    bool isRecording = false;
    std::optional<QString> refusal;
    // The earliest other action in the catalogue that shares a stroke with this one.
    std::optional<KeyBindings::Conflict> firstConflict;

    friend bool operator==(const RowState &, const RowState &) = default;
};

struct RowLook {
    // The field: keycaps for the strokes, or a text ("Press keys…", "None") in `textColour`.
    QStringList keycaps;
    QString text;
    ThemeColour textColour = ThemeColour::inkFaint;
    ThemeColour outline = ThemeColour::controlBorder;
    // The ring just outside the field, while recording.
    std::optional<ThemeColour> halo;
    // The remove button shows (it keeps its place when it does not).
    bool showsRemove = false;
    // The line under the field: the refusal, or the conflict with its "Use it here" button.
    std::optional<QString> refusal;
    std::optional<QString> conflict;
    QString fieldAccessibleName;
    QString removeAccessibleName;

    friend bool operator==(const RowLook &, const RowLook &) = default;
};

RowLook rowLook(const RowState &state, bool isHovered);

// Whether Restore defaults replaces bindings the user changed, and so asks first.
bool restoreNeedsAsking(const KeyBindings &bindings);

// The question Restore defaults asks.
struct RestoreQuestion {
    QString title;
    QString text;
    QString confirm;
};
RestoreQuestion restoreQuestion();

// A toast after an import or an export.
struct ToastText {
    QString title;
    QString detail;
    bool isWarning = false;

    friend bool operator==(const ToastText &, const ToastText &) = default;
};
// `fileName` is the file's last path component.
ToastText importToast(const QString &fileName, bool succeeded);
ToastText exportToast(const QString &fileName, bool succeeded);

// The name the export proposes.
QString exportFileName();

} // namespace ShortcutRules
} // namespace moravel
