/*
 * Decides what the shortcut settings show and what a key press means while a shortcut is being
 * recorded. `decide` sorts a press into waiting for more keys, cancelling, refusing with a reason
 * or assigning a stroke; `rowLook` turns a row's state, including such a refusal, into its texts
 * and colours. The rest filters the action list and supplies the wording of questions and toasts.
 * Nothing is stored here: bindings and row states come in as arguments and plain values go out.
 */
#include "app/shortcuts/ShortcutRules.h"

#include "app/look/KeyEvents.h"

#include <QKeySequence>

namespace moravel::ShortcutRules {

namespace {

QString trimmedOfBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The keys that only change what another key means; pressed alone they start a stroke.
bool isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    // X keymaps give Alt with Shift the Meta key symbol: the Alt key, not the Super key.
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
}

// `Key_Meta` alone is ambiguous, because Alt with Shift can report it too, so the key symbol
// settles whether it is Super. `decide` must ask this before `isModifierKey`, which counts
// `Key_Meta` as a modifier and would make it wait.
bool isSuperKey(int qtKey, quint32 keysym)
{
    constexpr quint32 superLeft = 0xffeb, superRight = 0xffec;
    if (qtKey == Qt::Key_Super_L || qtKey == Qt::Key_Super_R)
        return true;
    return qtKey == Qt::Key_Meta && (keysym == superLeft || keysym == superRight);
}

bool isArrow(const KeyStroke::Key &key)
{
    using Kind = KeyStroke::Key::Kind;
    return key.kind == Kind::left || key.kind == Kind::right || key.kind == Kind::up || key.kind == Kind::down;
}

// The held modifiers and the key, written as every stroke is: "Alt+F4", "Ctrl+Alt+Delete".
QString strokeText(KeyModifiers held, const QString &keyName)
{
    const QString modifiers = KeyStroke::modifiersText(held);
    return modifiers.isEmpty() ? keyName : modifiers + QLatin1Char('+') + keyName;
}

KeyDecision refuse(const QString &text, const QString &why)
{
    return {KeyDecision::Kind::refuse, std::nullopt, text + why};
}

} // namespace

// Ignores case and outer blanks, and a query of blanks alone gives the full list. An action is
// kept if its name or the shown text of one of its strokes contains the query, so "ctrl" finds
// actions by their keys. The catalogue's order is kept.
std::vector<BindableAction> visibleActions(const QString &query, const KeyBindings &bindings)
{
    const QString needle = trimmedOfBlanks(query).toLower();
    const std::vector<BindableAction> &all = ActionCatalog::all();
    if (needle.isEmpty())
        return all;
    std::vector<BindableAction> kept;
    for (const BindableAction &action : all) {
        bool matches = action.name.toLower().contains(needle);
        if (!matches) {
            for (const KeyStroke &stroke : bindings.strokes(action.id)) {
                if (stroke.displayText().toLower().contains(needle)) {
                    matches = true;
                    break;
                }
            }
        }
        if (matches)
            kept.push_back(action);
    }
    return kept;
}

// The order of the tests matters: presses with a specific explanation are refused first, and the
// general tests that follow see only what is left.
KeyDecision decide(const RecordedKey &key, KeyEvents::Positions positions)
{
    const KeyModifiers held = KeyEvents::modifierBits(key.modifiers);

    // The desktop keeps the Super key for itself, alone and with any key.
    if (isSuperKey(key.qtKey, key.keysym)) {
        // The `control()` bit stands for Super here and `command()` for Ctrl. It is removed
        // because "Super" is already given as the key's name and would otherwise appear twice.
        KeyModifiers others = held;
        others.remove(KeyModifiers::control());
        return refuse(strokeText(others, QStringLiteral("Super")),
                      QStringLiteral(" belongs to the desktop, which keeps the Super key. Pick another."));
    }
    if (isModifierKey(key.qtKey))
        return {KeyDecision::Kind::wait, std::nullopt, {}};

    // This can be empty, and the refusals down to the log-out keys are tested before that is acted
    // on. Otherwise Alt+F4, which makes no stroke, would cancel the recording without a word.
    const std::optional<KeyStroke> stroke = KeyEvents::stroke(key.qtKey, key.scanCode, key.modifiers, positions);
    // Keys that make no stroke (F4, Print) are named as Qt names them; the erasing key to the
    // right of Return as "Delete", which is how the desktop's log-out keys read.
    const QString keyName = key.qtKey == Qt::Key_Delete ? QStringLiteral("Delete")
                            : stroke                     ? stroke->key.label()
                                                         : QKeySequence(key.qtKey).toString(QKeySequence::PortableText);
    const QString text = strokeText(held, keyName);

    // Catches another key pressed while Super is held; the test above sees only the Super key
    // itself.
    if (held.contains(KeyModifiers::control()))
        return refuse(text, QStringLiteral(" belongs to the desktop, which keeps the Super key. Pick another."));
    if (key.qtKey == Qt::Key_Print || key.qtKey == Qt::Key_SysReq)
        return refuse(text, QStringLiteral(" takes screenshots on the desktop. Pick another."));
    const bool ctrl = held.contains(KeyModifiers::command());
    const bool alt = held.contains(KeyModifiers::option());
    // Ctrl has to be up: Ctrl+Alt+F4 passes this test and, making no stroke, ends as a cancel
    // below.
    if (key.qtKey == Qt::Key_F4 && alt && !ctrl)
        return refuse(text, QStringLiteral(" closes windows on the desktop. Pick another."));
    if (key.qtKey == Qt::Key_Delete && alt && ctrl)
        return refuse(text, QStringLiteral(" opens the desktop’s log-out dialog. Pick another."));

    if (!stroke)
        return {KeyDecision::Kind::cancel, std::nullopt, {}};
    // Only a bare Escape cancels. With a modifier held it goes on through the tests below like
    // other keys.
    if (stroke->key.kind == KeyStroke::Key::Kind::escape && held.isEmpty())
        return {KeyDecision::Kind::cancel, std::nullopt, {}};
    if (stroke->key == KeyStroke::Key::characterKey(QStringLiteral("\t")) && alt && !ctrl)
        return refuse(text, QStringLiteral(" switches windows on the desktop. Pick another."));
    if (isArrow(stroke->key) && alt && ctrl)
        return refuse(text, QStringLiteral(" switches workspaces on the desktop. Pick another."));
    // Comes after the named cases because its text is vaguer; put earlier, it could hide a more
    // exact reason.
    if (stroke->isSystemReserved())
        return refuse(text, QStringLiteral(" belongs to the desktop or the menus. Pick another."));
    return {KeyDecision::Kind::assign, stroke, {}};
}

// While recording, the prompt takes the place of the keycaps and the outline shows focus even if
// there is a refusal or conflict. The message under the field is chosen separately, so a refusal
// still shows during recording, and it wins over a conflict.
RowLook rowLook(const RowState &state, bool isHovered)
{
    RowLook look;
    if (state.isRecording) {
        look.text = QStringLiteral("Press keys…");
        look.textColour = ThemeColour::accentInk;
        look.outline = ThemeColour::focusRing;
        look.halo = ThemeColour::accentSoft;
    } else {
        for (const KeyStroke &stroke : state.strokes)
            look.keycaps << stroke.displayText();
        if (state.strokes.empty()) {
            look.text = QStringLiteral("None");
            look.textColour = ThemeColour::inkFaint;
        }
        look.outline = state.refusal || state.firstConflict ? ThemeColour::danger : ThemeColour::controlBorder;
    }
    // Offered on hover only when there is a stroke to remove, whether or not the row is recording.
    look.showsRemove = isHovered && !state.strokes.empty();
    if (state.refusal)
        look.refusal = state.refusal;
    else if (state.firstConflict)
        look.conflict = state.firstConflict->stroke.displayText() + QStringLiteral(" is also used by ") +
                        state.firstConflict->action.name;

    if (state.isRecording) {
        look.fieldAccessibleName = QStringLiteral("Recording. Press the new keys, or Esc to cancel");
    } else {
        QStringList texts;
        for (const KeyStroke &stroke : state.strokes)
            texts << stroke.displayText();
        // Several strokes are read out as alternatives: an action "Play" with Space and Ctrl+P
        // gives "Play: Space or Ctrl+P. Change".
        const QString keys = texts.isEmpty() ? QStringLiteral("None") : texts.join(QStringLiteral(" or "));
        look.fieldAccessibleName = state.action.name + QStringLiteral(": ") + keys + QStringLiteral(". Change");
    }
    look.removeAccessibleName = QStringLiteral("Remove the shortcut for ") + state.action.name;
    return look;
}

// Bindings equal to the defaults have nothing to lose, so restoring them needs no question.
bool restoreNeedsAsking(const KeyBindings &bindings)
{
    return bindings != KeyBindings::defaults();
}

RestoreQuestion restoreQuestion()
{
    return {QStringLiteral("Restore the default shortcuts?"),
            QStringLiteral("The shortcuts you changed go back to their defaults."),
            QStringLiteral("Restore defaults")};
}

// The last value is true for a failure, here and in `exportToast`. A failed import explains itself
// in the detail line, while the other toasts give just the file name there.
ToastText importToast(const QString &fileName, bool succeeded)
{
    if (succeeded)
        return {QStringLiteral("Imported the shortcuts"), fileName, false};
    return {QStringLiteral("Couldn’t read the shortcuts"), fileName + QStringLiteral(" isn’t a Moravel shortcuts file"),
            true};
}

ToastText exportToast(const QString &fileName, bool succeeded)
{
    if (succeeded)
        return {QStringLiteral("Exported the shortcuts"), fileName, false};
    return {QStringLiteral("Couldn’t export the shortcuts"), fileName, true};
}

QString exportFileName()
{
    return QStringLiteral("Moravel shortcuts.json");
}

} // namespace moravel::ShortcutRules
