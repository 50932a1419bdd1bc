#include "core/commands/KeyStroke.h"

#include <QStringList>

namespace moravel {

KeyStroke::Key KeyStroke::Key::characterKey(const QString &text)
{
    return {Kind::character, text.normalized(QString::NormalizationForm_C)};
}

QString KeyStroke::Key::label() const
{
    switch (kind) {
    case Kind::space:
        return QStringLiteral("Space");
    case Kind::left:
        return QStringLiteral("\u2190");
    case Kind::right:
        return QStringLiteral("\u2192");
    case Kind::up:
        return QStringLiteral("\u2191");
    case Kind::down:
        return QStringLiteral("\u2193");
    case Kind::enter:
        return QStringLiteral("Return");
    case Kind::deleteKey:
        return QStringLiteral("Backspace");
    case Kind::escape:
        return QStringLiteral("Esc");
    case Kind::character:
        if (character == QLatin1String("\t"))
            return QStringLiteral("Tab");
        return character.toUpper();
    }
    return {};
}

QString KeyStroke::modifiersText(KeyModifiers modifiers)
{
    // The bits keep their stored meaning; on this desktop the command bit is Ctrl, the option
    // bit Alt and the control bit the Super key.
    QStringList names;
    if (modifiers.contains(KeyModifiers::command()))
        names << QStringLiteral("Ctrl");
    if (modifiers.contains(KeyModifiers::option()))
        names << QStringLiteral("Alt");
    if (modifiers.contains(KeyModifiers::shift()))
        names << QStringLiteral("Shift");
    if (modifiers.contains(KeyModifiers::control()))
        names << QStringLiteral("Super");
    return names.join(QLatin1Char('+'));
}

QString KeyStroke::displayText() const
{
    const QString held = modifiersText(modifiers);
    return held.isEmpty() ? key.label() : held + QLatin1Char('+') + key.label();
}

bool KeyStroke::isSystemReserved() const
{
    const bool command = modifiers.contains(KeyModifiers::command());
    switch (key.kind) {
    case Key::Kind::space:
        // Spotlight, the input-source switch and the character viewer live here.
        return command || modifiers.contains(KeyModifiers::control());
    case Key::Kind::character: {
        if (!command || !modifiers.isSubset(KeyModifiers::shift() | KeyModifiers::command()))
            return false;
        // Quit, close, hide, minimise, settings, open, window cycling, new, and the edit menu.
        static const QString owned[] = {
            QStringLiteral("q"), QStringLiteral("w"), QStringLiteral("h"), QStringLiteral("m"),
            QStringLiteral(","), QStringLiteral("o"), QStringLiteral("`"), QStringLiteral("\t"),
            QStringLiteral("n"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("v"),
            QStringLiteral("x"),
        };
        // Characters are kept composed, and these are all plain ASCII.
        for (const QString &c : owned) {
            if (key.character == c)
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace moravel
