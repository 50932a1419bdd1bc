/*
 * Spells a key in one of three notations and maps each notation to its stored name and back.
 * `text` is the dispatcher: it builds the Camelot form itself and leaves the other two to
 * `openKeyText` and `musicalName`. All three spellings bring the number onto the wheel first, so
 * the table is not read out of range.
 */
#include "core/music/KeyNotation.h"

namespace moravel::KeyNotations {

namespace {

// By Camelot number 1 to 12: the minor key (A), then the major key (B).
constexpr std::array<std::array<const char *, 2>, 12> musicalNames = {{
    {"Abm", "B"},
    {"Ebm", "F#"},
    {"Bbm", "Db"},
    {"Fm", "Ab"},
    {"Cm", "Eb"},
    {"Gm", "Bb"},
    {"Dm", "F"},
    {"Am", "C"},
    {"Em", "G"},
    {"Bm", "D"},
    {"F#m", "A"},
    {"Dbm", "E"},
}};

// A key built elsewhere always has a number from 1 to 12; keep any other on the wheel.
int wheelNumber(int number)
{
    // `%` keeps the sign of its left operand, so 12 is added before the second `%`: 0 gives -1,
    // then 11, then 12; 13 gives 1.
    return ((number - 1) % 12 + 12) % 12 + 1;
}

} // namespace

QString rawValue(KeyNotation notation)
{
    switch (notation) {
    case KeyNotation::musical:
        return QStringLiteral("musical");
    case KeyNotation::camelot:
        return QStringLiteral("camelot");
    case KeyNotation::openKey:
        return QStringLiteral("openKey");
    }
    return {};
}

std::optional<KeyNotation> fromRawValue(const QString &text)
{
    // Case-sensitive. A notation missing from `allCases` would not read back.
    for (KeyNotation notation : allCases)
        if (rawValue(notation) == text)
            return notation;
    return std::nullopt;
}

QString label(KeyNotation notation)
{
    switch (notation) {
    case KeyNotation::musical:
        return QStringLiteral("Musical");
    case KeyNotation::camelot:
        return QStringLiteral("Camelot");
    case KeyNotation::openKey:
        return QStringLiteral("Open Key");
    }
    return {};
}

QString text(KeyNotation notation, CamelotKey key)
{
    switch (notation) {
    case KeyNotation::musical:
        return musicalName(key);
    case KeyNotation::camelot:
        return QString::number(wheelNumber(key.number)) + CamelotKey::rawValue(key.mode);
    case KeyNotation::openKey:
        return openKeyText(key);
    }
    return {};
}

QString openKeyText(CamelotKey key)
{
    // Open Key runs five ahead of Camelot: 8 gives 12 % 12 + 1 = 1, and 1 gives 6.
    const int number = (wheelNumber(key.number) + 4) % 12 + 1;
    return QString::number(number) + (key.mode == CamelotKey::Mode::a ? u'm' : u'd');
}

QString musicalName(CamelotKey key)
{
    const auto &names = musicalNames[size_t(wheelNumber(key.number) - 1)];
    return QString::fromLatin1(names[key.mode == CamelotKey::Mode::a ? 0 : 1]);
}

} // namespace moravel::KeyNotations
