#pragma once

#include "core/commands/ActionCatalog.h"
#include "core/commands/CommandMap.h"
#include "core/commands/KeyStroke.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace moravel {

class UserDefaults;

// Stored key bindings that cannot be read: the JSON is broken, a field is missing or of the
// wrong type, or a key text names no key.
class KeyBindingsDecodingError : public std::exception {
public:
    enum class Kind {
        invalidJson,   // not JSON, or not an object at the top
        keyNotFound,   // a required field is missing
        typeMismatch,  // a field holds the wrong type of value
        dataCorrupted, // a "key" text that names no key
    };

    KeyBindingsDecodingError(Kind kind, QString codingPath, QString description);

    Kind kind() const noexcept { return m_kind; }
    // Where the fault is, for example "keys.trash[0].key".
    const QString &codingPath() const noexcept { return m_codingPath; }
    // For `dataCorrupted`: "Unknown key " followed by the text.
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    QString m_codingPath;
    QString m_description;
    std::string m_what;
};

// The user's key bindings: action ids to their strokes, in order. An id with an empty list
// and an id with no entry both have no keys, but they differ: the empty list records that the
// user took the keys away, so an upgrade leaves it alone, while a missing id gets its default
// keys. Ids outside the catalog are kept and stored but never reach the command map.
struct KeyBindings {
    // The layout of stored bindings that this program writes.
    static constexpr qint64 currentVersion = 3;
    // The user-defaults keys: the bindings as JSON data, and their layout version.
    static const QString defaultsKey;  // "keyBindings"
    static const QString versionKey;   // "keyBindingsVersion"

    QHash<QString, std::vector<KeyStroke>> keys;

    // Every catalog action's default strokes, built once from the default key map: the strokes
    // in the fixed order of their ordering texts (see KeyBindings.cpp), which stored bindings
    // rely on, each going to the first action with its command. Any thread may read it.
    static const KeyBindings &defaults();

    // The id's strokes; empty when it has none.
    std::vector<KeyStroke> strokes(const QString &id) const;
    // The display text of the id's first stroke, or none.
    std::optional<QString> shortcutText(const QString &id) const;
    // The nine send keys in one text when they run in order with one prefix ("Ctrl+1–9"), else none.
    std::optional<QString> sendKeysText() const;
    // The map for key presses: catalog order decides which action gets a shared stroke.
    CommandMap commandMap() const;

    // The id's keys become exactly this stroke; other actions keep theirs, even this one.
    void assign(const KeyStroke &stroke, const QString &id);
    // The id's keys become none (its entry stays, empty).
    void unbind(const QString &id);

    struct Conflict {
        BindableAction action;
        KeyStroke stroke;
        friend bool operator==(const Conflict &, const Conflict &) = default;
    };
    // The other catalog actions that share a stroke with the id, in catalog order, each with the
    // first of its strokes that the id also has.
    std::vector<Conflict> conflicts(const QString &id) const;
    // Takes the stroke away from every id but `keepingId`; the other strokes keep their order.
    void removeConflicts(const KeyStroke &stroke, const QString &keepingId);

    // Brings bindings stored under an older layout version (0 when none was stored) to the
    // current one: version 1 and below move the Trash key from Ctrl+Backspace to
    // Ctrl+Alt+Backspace and give Ctrl+Backspace to "remove"; version 2 and below give actions
    // the stored bindings don't know their default keys, minus any stroke already in use.
    void upgrade(qint64 storedVersion);

    // {"keys":{"filter":[{"key":"char:f","modifiers":4}],…}}: compact, ids in code-point order.
    // The exported shortcuts file holds the same text.
    QByteArray encoded() const;
    // Reads that form. Unknown fields are ignored; any modifier bits are taken as they are.
    // Throws KeyBindingsDecodingError; one bad stroke makes the whole value unreadable.
    static KeyBindings decode(const QByteArray &json);

    // The bindings for this run, as the session starts: stored bindings that can be read are
    // brought to the current layout and written back, and only then is the version marked
    // current, so a run that stops between the two writes upgrades again next time. When
    // nothing readable is stored the defaults are used and the stored data is left as it is.
    static KeyBindings load(UserDefaults &defaults);
    // What `load` finds, brought to the current layout in memory only: none when nothing
    // readable is stored. Writes nothing.
    static std::optional<KeyBindings> readStored(const UserDefaults &defaults);
    // Stores the bindings (not the version); false when they could not be written.
    bool store(UserDefaults &defaults) const;

    friend bool operator==(const KeyBindings &, const KeyBindings &) = default;
};

} // namespace moravel
