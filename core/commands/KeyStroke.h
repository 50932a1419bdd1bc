#pragma once

#include "core/base/Hashing.h"

#include <QString>

namespace moravel {

// The modifier keys of a stroke. Bits outside the four known ones are kept as they are.
struct KeyModifiers {
    int rawValue = 0;

    static constexpr int shiftBit = 1;
    static constexpr int optionBit = 2;
    static constexpr int commandBit = 4;
    static constexpr int controlBit = 8;

    static constexpr KeyModifiers none() { return {0}; }
    static constexpr KeyModifiers shift() { return {shiftBit}; }
    static constexpr KeyModifiers option() { return {optionBit}; }
    static constexpr KeyModifiers command() { return {commandBit}; }
    static constexpr KeyModifiers control() { return {controlBit}; }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(KeyModifiers other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isSubset(KeyModifiers of) const { return (rawValue & ~of.rawValue) == 0; }
    constexpr bool isSuperset(KeyModifiers of) const { return contains(of); }
    constexpr bool isDisjoint(KeyModifiers other) const { return (rawValue & other.rawValue) == 0; }
    constexpr void insert(KeyModifiers other) { rawValue |= other.rawValue; }
    constexpr void remove(KeyModifiers other) { rawValue &= ~other.rawValue; }

    friend constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) { return {a.rawValue | b.rawValue}; }
    friend constexpr KeyModifiers operator&(KeyModifiers a, KeyModifiers b) { return {a.rawValue & b.rawValue}; }
    friend constexpr KeyModifiers operator^(KeyModifiers a, KeyModifiers b) { return {a.rawValue ^ b.rawValue}; }
    friend constexpr bool operator==(KeyModifiers, KeyModifiers) = default;
};

inline size_t qHash(KeyModifiers m, size_t seed = 0) { return ::qHash(m.rawValue, seed); }

// One key press with the modifier keys held.
struct KeyStroke {
    struct Key {
        enum class Kind { space, left, right, up, down, enter, deleteKey, escape, character };

        Kind kind = Kind::space;
        // For `character`: one user-perceived character, kept in canonical composed form so
        // that canonically equivalent characters compare equal.
        QString character;

        static Key named(Kind kind) { return {kind, {}}; }
        static Key space() { return named(Kind::space); }
        static Key left() { return named(Kind::left); }
        static Key right() { return named(Kind::right); }
        static Key up() { return named(Kind::up); }
        static Key down() { return named(Kind::down); }
        static Key enter() { return named(Kind::enter); }
        static Key deleteKey() { return named(Kind::deleteKey); }
        static Key escape() { return named(Kind::escape); }
        static Key characterKey(const QString &text);

        // The key's name as every view shows it: "Space", the arrows ← → ↑ ↓, "Return",
        // "Backspace", "Esc", "Tab", or the character upper-cased (which may then be longer than
        // one character).
        QString label() const;

        friend bool operator==(const Key &, const Key &) = default;
    };

    Key key;
    KeyModifiers modifiers;

    // The one text every view shows a stroke by: the names of the modifiers held, always in the
    // order Ctrl, Alt, Shift, Super, then the key's label, joined by "+": "Ctrl+Alt+Backspace",
    // "Shift++", "Ctrl+L", "Space". Bits other than the four known ones add nothing.
    QString displayText() const;
    // The names of the modifiers alone, in the same order and joined the same way ("Alt",
    // "Ctrl+Shift"); empty for none.
    static QString modifiersText(KeyModifiers modifiers);

    // Whether the shortcut editor must refuse to record the stroke because the desktop or the
    // application's menus own it (quit, close, hide, preferences, select all, the clipboard …).
    // Nothing else consults it: defaults and stored bindings may hold such strokes.
    bool isSystemReserved() const;

    friend bool operator==(const KeyStroke &, const KeyStroke &) = default;
};

inline size_t qHash(const KeyStroke::Key &key, size_t seed = 0)
{
    return Hasher(seed).add(int(key.kind)).add(key.character).result();
}

inline size_t qHash(const KeyStroke &stroke, size_t seed = 0)
{
    return Hasher(seed).add(stroke.key).add(stroke.modifiers.rawValue).result();
}

} // namespace moravel

MORAVEL_STD_HASH(moravel::KeyStroke)
