#include "app/look/KeyEvents.h"

#include <QList>

#include <array>

namespace moravel::KeyEvents {

namespace {

// XKB key codes are the Linux evdev codes + 8. The digit row runs 1 … 9, 0 from evdev 2.
constexpr quint32 xkbOffset = 8;
constexpr quint32 firstDigitCode = 2 + xkbOffset;
constexpr quint32 lastDigitCode = 11 + xkbOffset;

// The US letters of the three letter rows, by evdev code from 16 (Q) to 50 (M); a blank is
// a key of those rows that is no letter.
constexpr quint32 firstLetterCode = 16 + xkbOffset;
constexpr std::array<char, 35> lettersFromQ = {
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', ' ', ' ', ' ', ' ',      // 16…29: [ ] Return Ctrl
    'a', 's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', ' ', ' ', ' ', ' ', ' ',      // 30…43: ; ' ` Shift \ .
    'z', 'x', 'c', 'v', 'b', 'n', 'm',                                         // 44…50
};

} // namespace

Positions positionsFor(const QString &platformName)
{
    return platformName == QLatin1String("xcb") ? Positions::xkb : Positions::none;
}

QString digitAt(quint32 scanCode)
{
    if (scanCode < firstDigitCode || scanCode > lastDigitCode)
        return {};
    const quint32 index = scanCode - firstDigitCode; // 0 is the 1 key, 9 the 0 key
    return QString(QChar(u'0' + (index + 1) % 10));
}

QString letterAt(quint32 scanCode)
{
    if (scanCode < firstLetterCode || scanCode >= firstLetterCode + lettersFromQ.size())
        return {};
    const char letter = lettersFromQ[scanCode - firstLetterCode];
    return letter == ' ' ? QString() : QString(QChar::fromLatin1(letter));
}

KeyModifiers modifierBits(Qt::KeyboardModifiers modifiers)
{
    KeyModifiers bits;
    if (modifiers & Qt::ShiftModifier)
        bits.insert(KeyModifiers::shift());
    if (modifiers & Qt::AltModifier)
        bits.insert(KeyModifiers::option());
    if (modifiers & Qt::ControlModifier)
        bits.insert(KeyModifiers::command());
    if (modifiers & Qt::MetaModifier)
        bits.insert(KeyModifiers::control());
    return bits;
}

std::optional<KeyStroke> stroke(int qtKey, quint32 scanCode, Qt::KeyboardModifiers modifiers, Positions positions)
{
    const KeyModifiers bits = modifierBits(modifiers);

    using Key = KeyStroke::Key;
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyStroke{Key::enter(), bits};
    case Qt::Key_Space:
        return KeyStroke{Key::space(), bits};
    // A PC keyboard has the erasing key as Backspace and a Delete key besides; either is the erasing key.
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return KeyStroke{Key::deleteKey(), bits};
    case Qt::Key_Escape:
        return KeyStroke{Key::escape(), bits};
    case Qt::Key_Left:
        return KeyStroke{Key::left(), bits};
    case Qt::Key_Right:
        return KeyStroke{Key::right(), bits};
    case Qt::Key_Down:
        return KeyStroke{Key::down(), bits};
    case Qt::Key_Up:
        return KeyStroke{Key::up(), bits};
    // Qt names Tab with Shift differently; it is the Tab key all the same.
    case Qt::Key_Backtab:
        return KeyStroke{Key::characterKey(QStringLiteral("\t")), bits};
    case Qt::Key_Tab:
        return KeyStroke{Key::characterKey(QStringLiteral("\t")), bits};
    default:
        break;
    }

    if (positions == Positions::xkb) {
        const QString digit = digitAt(scanCode);
        if (!digit.isEmpty())
            return KeyStroke{Key::characterKey(digit), bits};
    }

    // Qt's key is the character the key gives with Shift (upper-cased for letters); keys
    // without one (dead keys, function and modifier keys) lie above the Unicode range.
    if (qtKey <= 0 || qtKey > 0x10FFFF)
        return std::nullopt;
    const char32_t code = char32_t(qtKey);
    const QString character = QString::fromUcs4(&code, 1).toLower();
    if (character.toUcs4().size() != 1)
        return std::nullopt; // lower-casing gave more than one character
    if (character.at(0).unicode() < 0x80)
        return KeyStroke{Key::characterKey(character), bits};
    if (positions == Positions::xkb) {
        const QString letter = letterAt(scanCode);
        if (!letter.isEmpty())
            return KeyStroke{Key::characterKey(letter), bits};
    }
    return KeyStroke{Key::characterKey(character), bits};
}

std::optional<int> functionKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    if (qtKey < Qt::Key_F1 || qtKey > Qt::Key_F35)
        return std::nullopt;
    return qtKey - Qt::Key_F1 + 1;
}

Route routeFunctionKey(const Context &context)
{
    if (!context.isMainWindow || context.isCovered)
        return {};
    return {.toHandler = false, .toMenus = true};
}

bool closesWindow(const std::optional<KeyStroke> &stroke)
{
    if (!stroke)
        return false;
    const KeyStroke escape{KeyStroke::Key::escape(), KeyModifiers::none()};
    const KeyStroke closeWindow{KeyStroke::Key::characterKey(QStringLiteral("w")), KeyModifiers::command()};
    return *stroke == escape || *stroke == closeWindow;
}

Route route(const std::optional<KeyStroke> &stroke, const Context &context)
{
    if (!stroke || !context.isMainWindow || context.isCovered)
        return {};
    return {.toHandler = !context.isEditingText, .toMenus = true};
}

} // namespace moravel::KeyEvents
