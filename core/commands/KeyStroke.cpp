#include "core/commands/KeyStroke.h"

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
        return QStringLiteral("\u232B");
    case Kind::escape:
        return QStringLiteral("Esc");
    case Kind::character:
        return character.toUpper();
    }
    return {};
}

QString KeyStroke::displayText() const
{
    QString text;
    if (modifiers.contains(KeyModifiers::control()))
        text += QChar(0x2303);
    if (modifiers.contains(KeyModifiers::option()))
        text += QChar(0x2325);
    if (modifiers.contains(KeyModifiers::shift()))
        text += QChar(0x21E7);
    if (modifiers.contains(KeyModifiers::command()))
        text += QChar(0x2318);
    return text + key.label();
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
