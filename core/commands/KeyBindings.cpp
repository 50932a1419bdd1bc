/*
 * Converts key bindings between the built-in stroke map, the lists of strokes per action id, the
 * stored JSON and the map used for key presses. At the start of a session, load decodes the stored
 * JSON, upgrades it, writes it back and then marks its version; without readable data it returns
 * the defaults. The editing methods change only the object in memory, so a change lasts only once
 * store has written it. The order inside a list matters, because its first stroke is the one shown
 * as the shortcut.
 */
#include "core/commands/KeyBindings.h"

#include "core/base/JsonText.h"
#include "core/base/Text.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <cmath>

namespace moravel {

const QString KeyBindings::defaultsKey = QStringLiteral("keyBindings");
const QString KeyBindings::versionKey = QStringLiteral("keyBindingsVersion");

KeyBindingsDecodingError::KeyBindingsDecodingError(Kind kind, QString codingPath, QString description)
    : m_kind(kind)
    , m_codingPath(std::move(codingPath))
    , m_description(std::move(description))
{
    // Reads the members because the parameters have been moved from by now. The text is built once
    // here, so what() can return a pointer that stays valid as long as the exception does.
    m_what = ("Key bindings cannot be read at " + m_codingPath + ": " + m_description).toStdString();
}

namespace {

using Key = KeyStroke::Key;

const KeyStroke optionCommandBackspace{Key::deleteKey(), KeyModifiers::option() | KeyModifiers::command()};
const KeyStroke commandBackspace{Key::deleteKey(), KeyModifiers::command()};

// Keeps character keys apart from named ones: a stored "space" is the space bar, while a character
// key is stored as "char:f".
const QString characterPrefix = QStringLiteral("char:");

struct NamedKey {
    Key::Kind kind;
    const char *text;
};
// Used for both writing and reading, so the two directions agree. The texts are part of the stored
// data and of exported files: renaming one makes existing bindings that use it unreadable.
constexpr NamedKey namedKeys[] = {
    {Key::Kind::space, "space"}, {Key::Kind::left, "left"},       {Key::Kind::right, "right"},
    {Key::Kind::up, "up"},       {Key::Kind::down, "down"},       {Key::Kind::enter, "enter"},
    {Key::Kind::deleteKey, "delete"}, {Key::Kind::escape, "escape"},
};

QString storedText(const Key &key)
{
    if (key.kind == Key::Kind::character)
        return characterPrefix + key.character;
    for (const NamedKey &named : namedKeys) {
        if (named.kind == key.kind)
            return QString::fromLatin1(named.text);
    }
    return {};
}

// Counts what a reader sees as one character, not code units. An "e" followed by a combining
// accent has size 2 and its first boundary is at 2, so it passes; "ab" has its first boundary at 1
// and fails.
bool isOneCharacter(const QString &text)
{
    if (text.isEmpty())
        return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    return graphemes.toNextBoundary() == text.size();
}

// Reverses storedText. The match is case-sensitive, and a bare "f" without the prefix names no
// key, nor does the prefix with nothing after it.
std::optional<Key> keyFromStoredText(const QString &text)
{
    for (const NamedKey &named : namedKeys) {
        if (text == QLatin1String(named.text))
            return Key::named(named.kind);
    }
    if (text.startsWith(characterPrefix)) {
        const QString character = text.mid(characterPrefix.size());
        if (isOneCharacter(character))
            return Key::characterKey(character);
    }
    return std::nullopt;
}

bool contains(const std::vector<KeyStroke> &list, const KeyStroke &stroke)
{
    return std::find(list.begin(), list.end(), stroke) != list.end();
}

// The key in which the default strokes of an action are ordered: the modifiers as one sign each
// in the order control, option, shift, command, then the key as one sign or its upper-cased
// character. This order decides which default stroke comes first, so it is part of the
// defaults (and of bindings stored from them) and stays as it is, apart from how strokes are
// shown.
QString orderingText(const KeyStroke &stroke)
{
    QString text;
    const KeyModifiers m = stroke.modifiers;
    // The order of these checks fixes the order of the signs, whatever order the modifiers were
    // combined in: Shift+Command+Z always gives ⇧⌘Z.
    if (m.contains(KeyModifiers::control()))
        text += QChar(0x2303);
    if (m.contains(KeyModifiers::option()))
        text += QChar(0x2325);
    if (m.contains(KeyModifiers::shift()))
        text += QChar(0x21E7);
    if (m.contains(KeyModifiers::command()))
        text += QChar(0x2318);
    switch (stroke.key.kind) {
    case Key::Kind::space:
        return text + QStringLiteral("Space");
    case Key::Kind::left:
        return text + QChar(0x2190);
    case Key::Kind::right:
        return text + QChar(0x2192);
    case Key::Kind::up:
        return text + QChar(0x2191);
    case Key::Kind::down:
        return text + QChar(0x2193);
    case Key::Kind::enter:
        return text + QStringLiteral("Return");
    case Key::Kind::deleteKey:
        return text + QChar(0x232B);
    case Key::Kind::escape:
        return text + QStringLiteral("Esc");
    case Key::Kind::character:
        return text + stroke.key.character.toUpper();
    }
    return text;
}

// Reads one stroke and throws at the first fault, with the path of the field concerned. Missing
// fields are told apart from fields of the wrong type, which is why contains is asked before the
// value is read.
KeyStroke decodedStroke(const QJsonValue &value, const QString &path)
{
    using Error = KeyBindingsDecodingError;
    if (!value.isObject())
        throw Error(Error::Kind::typeMismatch, path, QStringLiteral("Expected a key stroke object"));
    const QJsonObject object = value.toObject();

    const QString keyPath = path + QStringLiteral(".key");
    if (!object.contains(QStringLiteral("key")))
        throw Error(Error::Kind::keyNotFound, keyPath, QStringLiteral("No value for \"key\""));
    const QJsonValue keyValue = object.value(QStringLiteral("key"));
    if (!keyValue.isString())
        throw Error(Error::Kind::typeMismatch, keyPath, QStringLiteral("Expected text for \"key\""));

    const QString modifiersPath = path + QStringLiteral(".modifiers");
    if (!object.contains(QStringLiteral("modifiers")))
        throw Error(Error::Kind::keyNotFound, modifiersPath, QStringLiteral("No value for \"modifiers\""));
    const QJsonValue modifiersValue = object.value(QStringLiteral("modifiers"));
    if (!modifiersValue.isDouble())
        throw Error(Error::Kind::typeMismatch, modifiersPath, QStringLiteral("Expected an integer for \"modifiers\""));
    const double raw = modifiersValue.toDouble();
    // JSON numbers arrive as doubles, so 2.5 or 3000000000 can get this far. The range must be
    // checked before the conversion below, as converting a double that does not fit an int is
    // undefined behaviour.
    if (raw != std::trunc(raw) || raw < double(INT_MIN) || raw > double(INT_MAX))
        throw Error(Error::Kind::dataCorrupted, modifiersPath, QStringLiteral("Modifiers out of range"));

    const QString text = keyValue.toString();
    const std::optional<Key> key = keyFromStoredText(text);
    if (!key)
        throw Error(Error::Kind::dataCorrupted, keyPath, QStringLiteral("Unknown key ") + text);
    return KeyStroke{*key, KeyModifiers{int(raw)}};
}

} // namespace

// Regroups the built-in map, which goes from stroke to command, into lists of strokes per action
// id. An action without a built-in stroke gets no entry.
const KeyBindings &KeyBindings::defaults()
{
    static const KeyBindings bindings = [] {
        struct Entry {
            QString text;
            KeyStroke stroke;
            Command command;
        };
        std::vector<Entry> strokes;
        const QHash<KeyStroke, Command> &map = CommandMap::defaults().bindings;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            strokes.push_back({orderingText(it.key()), it.key(), it.value()});
        // QHash iterates in no fixed order, so without sorting the first stroke of an action could
        // change from run to run. Removing from the playlist has two strokes: ⌘⌫ comes before ⌫
        // because U+2318 is less than U+232B, so the one with Command is shown as its shortcut.
        std::sort(strokes.begin(), strokes.end(),
                  [](const Entry &a, const Entry &b) { return Text::codePointLess(a.text, b.text); });

        KeyBindings result;
        for (const Entry &entry : strokes) {
            // A command that no catalog action has is skipped, and its stroke is then missing from
            // the defaults.
            if (const auto action = ActionCatalog::action(entry.command))
                result.keys[action->id].push_back(entry.stroke);
        }
        return result;
    }();
    return bindings;
}

std::vector<KeyStroke> KeyBindings::strokes(const QString &id) const
{
    return keys.value(id);
}

std::optional<QString> KeyBindings::shortcutText(const QString &id) const
{
    const auto it = keys.constFind(id);
    if (it == keys.cend() || it->empty())
        return std::nullopt;
    return it->front().displayText();
}

// Takes the prefix from the first send key and requires the other eight to be that prefix plus
// their own digit. With "Ctrl+1" the prefix is "Ctrl+", so the second must read "Ctrl+2"; one
// unbound or different key gives none.
std::optional<QString> KeyBindings::sendKeysText() const
{
    std::optional<QString> texts[9];
    for (int n = 1; n <= 9; ++n)
        texts[n - 1] = shortcutText(QStringLiteral("send.") + QString::number(n));
    if (!texts[0] || !texts[0]->endsWith(QLatin1Char('1')))
        return std::nullopt;
    const QString prefix = texts[0]->chopped(1);
    for (int n = 1; n <= 9; ++n) {
        if (!texts[n - 1] || *texts[n - 1] != prefix + QString::number(n))
            return std::nullopt;
    }
    // The escape takes exactly four hex digits, 2013 for the en dash, so the final 9 is a
    // character of its own.
    return prefix + QStringLiteral("1\u20139");
}

CommandMap KeyBindings::commandMap() const
{
    CommandMap map;
    // Walks the catalog and not the hash, so that the winner of a shared stroke is fixed: the
    // first action to insert it keeps it. Ids the catalog lacks are never visited.
    for (const BindableAction &action : ActionCatalog::all()) {
        const auto it = keys.constFind(action.id);
        if (it == keys.cend())
            continue;
        for (const KeyStroke &stroke : *it) {
            if (!map.bindings.contains(stroke))
                map.bindings.insert(stroke, action.command);
        }
    }
    return map;
}

void KeyBindings::assign(const KeyStroke &stroke, const QString &id)
{
    // Replaces the whole list, so earlier strokes of the id are lost, and creates the entry if
    // there is none. Other actions are not checked here; conflicts reports a clash and
    // removeConflicts resolves it.
    keys[id] = {stroke};
}

void KeyBindings::unbind(const QString &id)
{
    // Goes through operator[] so that an id without an entry gets an empty one too, which upgrade
    // then respects.
    keys[id].clear();
}

std::vector<KeyBindings::Conflict> KeyBindings::conflicts(const QString &id) const
{
    const std::vector<KeyStroke> own = strokes(id);
    std::vector<Conflict> result;
    if (own.empty())
        return result;
    for (const BindableAction &action : ActionCatalog::all()) {
        if (action.id == id)
            continue;
        const auto it = keys.constFind(action.id);
        if (it == keys.cend())
            continue;
        for (const KeyStroke &stroke : *it) {
            if (contains(own, stroke)) {
                result.push_back({action, stroke});
                // One entry per action is enough, even when it shares several strokes with the id.
                break;
            }
        }
    }
    return result;
}

void KeyBindings::removeConflicts(const KeyStroke &stroke, const QString &keepingId)
{
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (it.key() == keepingId)
            continue;
        std::vector<KeyStroke> &list = it.value();
        // A list that becomes empty keeps its entry, so the action counts as unbound and a later
        // upgrade does not give it default keys.
        list.erase(std::remove(list.begin(), list.end(), stroke), list.end());
    }
}

void KeyBindings::upgrade(qint64 storedVersion)
{
    // The steps build on each other and run oldest first: version 0 or 1 passes through both,
    // version 2 only through the second, version 3 through neither. The second step must see the
    // strokes the first one has moved.
    if (storedVersion <= 1) {
        // The Trash key moved from Ctrl+Backspace to Ctrl+Alt+Backspace, and Ctrl+Backspace went
        // to removing from the playlist. Only bindings that still hold the old default are
        // touched.
        const QString trash = QStringLiteral("trash");
        const QString remove = QStringLiteral("remove");
        // Compares the whole list, so a Trash action with a second stroke, or with none, counts as
        // changed by the user and is left alone.
        if (strokes(trash) == std::vector<KeyStroke>{commandBackspace}) {
            bool taken = false;
            for (auto it = keys.cbegin(); it != keys.cend() && !taken; ++it)
                taken = it.key() != trash && contains(*it, optionCommandBackspace);
            // If another action already has the new stroke, Trash ends up with an empty list and
            // not without an entry, so the next step does not treat it as unknown.
            keys[trash] = taken ? std::vector<KeyStroke>{} : std::vector<KeyStroke>{optionCommandBackspace};
            // Taken only after the write to the Trash entry, because inserting into a QHash can
            // invalidate references to its values. The stroke is appended, so an existing first
            // stroke stays the one shown.
            std::vector<KeyStroke> &removeKeys = keys[remove];
            if (!contains(removeKeys, commandBackspace))
                removeKeys.push_back(commandBackspace);
        }
    }
    if (storedVersion <= 2) {
        // Actions added since get their defaults, but never a stroke the user already uses.
        QSet<KeyStroke> used;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            for (const KeyStroke &stroke : *it)
                used.insert(stroke);
        }
        const KeyBindings &standard = defaults();
        for (auto it = standard.keys.cbegin(); it != standard.keys.cend(); ++it) {
            if (keys.contains(it.key()))
                continue;
            std::vector<KeyStroke> list;
            for (const KeyStroke &stroke : *it) {
                if (!used.contains(stroke))
                    list.push_back(stroke);
            }
            // Inserted even when every default was taken. If Ctrl+F already belongs to another
            // action, a missing "filter" gets an empty list.
            keys.insert(it.key(), list);
        }
    }
}

QByteArray KeyBindings::encoded() const
{
    QStringList ids = keys.keys();
    // Sorting makes equal bindings give the same bytes, since the order of a QHash is not fixed.
    // The strokes of an id are written in list order, which carries meaning.
    std::sort(ids.begin(), ids.end(), Text::codePointLess);
    QByteArray out = "{\"keys\":{";
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += ',';
        out += JsonText::string(ids[i]) + ":[";
        const std::vector<KeyStroke> &list = keys[ids[i]];
        for (size_t j = 0; j < list.size(); ++j) {
            if (j > 0)
                out += ',';
            out += "{\"key\":" + JsonText::string(storedText(list[j].key))
                   + ",\"modifiers\":" + QByteArray::number(list[j].modifiers.rawValue) + '}';
        }
        out += ']';
    }
    out += "}}";
    return out;
}

// Builds a complete object or throws; the caller never gets part of the bindings. Ids are not
// checked against the catalog, so unknown ones survive a round trip.
KeyBindings KeyBindings::decode(const QByteArray &json)
{
    using Error = KeyBindingsDecodingError;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw Error(Error::Kind::invalidJson, QString(), parseError.errorString());
    if (!doc.isObject())
        throw Error(Error::Kind::invalidJson, QString(), QStringLiteral("Expected an object"));
    const QJsonObject top = doc.object();
    if (!top.contains(QStringLiteral("keys")))
        throw Error(Error::Kind::keyNotFound, QStringLiteral("keys"), QStringLiteral("No value for \"keys\""));
    const QJsonValue keysValue = top.value(QStringLiteral("keys"));
    if (!keysValue.isObject())
        throw Error(Error::Kind::typeMismatch, QStringLiteral("keys"), QStringLiteral("Expected an object for \"keys\""));

    KeyBindings bindings;
    const QJsonObject keysObject = keysValue.toObject();
    for (auto it = keysObject.begin(); it != keysObject.end(); ++it) {
        const QString path = QStringLiteral("keys.") + it.key();
        if (!it.value().isArray())
            throw Error(Error::Kind::typeMismatch, path, QStringLiteral("Expected a list of key strokes"));
        const QJsonArray array = it.value().toArray();
        std::vector<KeyStroke> list;
        list.reserve(size_t(array.size()));
        // The index goes into the path, so a fault in the first Trash stroke is reported under
        // "keys.trash[0]".
        for (qsizetype i = 0; i < array.size(); ++i)
            list.push_back(decodedStroke(array.at(i), path + '[' + QString::number(i) + ']'));
        bindings.keys.insert(it.key(), std::move(list));
    }
    return bindings;
}

KeyBindings KeyBindings::load(UserDefaults &defaults)
{
    KeyBindings bindings = KeyBindings::defaults();
    bool upToDate = true;
    // Unreadable bindings stay stored as they are until the next change replaces them.
    if (std::optional<KeyBindings> stored = readStored(defaults)) {
        // Must come before the move on the next line, which empties the stored object. If writing
        // fails, this run still uses the upgraded bindings, but the version stays as it was.
        upToDate = stored->store(defaults);
        bindings = std::move(*stored);
    }
    // Marking the layout current before the upgraded bindings are safely written would leave
    // old bindings that no later start upgrades.
    if (upToDate)
        defaults.set(versionKey, currentVersion);
    return bindings;
}

std::optional<KeyBindings> KeyBindings::readStored(const UserDefaults &defaults)
{
    const auto data = defaults.dataValue(defaultsKey);
    if (!data)
        return std::nullopt;
    try {
        KeyBindings stored = decode(*data);
        // A missing version counts as 0, so such bindings go through every upgrade step.
        stored.upgrade(defaults.integerValue(versionKey).value_or(0));
        return stored;
    } catch (const KeyBindingsDecodingError &) {
        // Both callers' cases, nothing stored and nothing readable, look the same from here on.
        return std::nullopt;
    }
}

bool KeyBindings::store(UserDefaults &defaults) const
{
    return defaults.setData(defaultsKey, encoded());
}

} // namespace moravel
