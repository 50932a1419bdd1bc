#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>
#include <vector>

namespace moravel {

// A musical key on the Camelot wheel: a number 1–12 and A (minor) or B (major).
struct CamelotKey {
    enum class Mode { a, b };

    int number = 1;
    Mode mode = Mode::a;

    // "8A", "12B".
    QString description() const;
    // 0 for 1A up to 23 for 12B; the order of keys.
    int index() const { return (number - 1) * 2 + (mode == Mode::b ? 1 : 0); }

    // The 24 keys in index order.
    static const std::vector<CamelotKey> &allKeys();
    // Pitch class 0 = C … 11 = B, taken modulo 12.
    static CamelotKey fromPitchClass(int pitchClass, bool isMinor);
    // Any key text: Camelot ("8A"), Open Key ("1m") or a musical name ("F♯m", "Bb").
    static std::optional<CamelotKey> parse(QStringView text);
    // Camelot notation only.
    static std::optional<CamelotKey> parseCamelot(QStringView text);
    // "A" or "B" exactly.
    static std::optional<Mode> modeFromRawValue(QStringView text);
    static QString rawValue(Mode mode) { return mode == Mode::a ? QStringLiteral("A") : QStringLiteral("B"); }

    static CamelotKey shifted(CamelotKey key, int steps);
    static CamelotKey relative(CamelotKey key);
    // The key itself, one lower, one higher, the relative; with energy boost also two lower and two higher.
    static std::vector<CamelotKey> compatibleKeys(CamelotKey key, bool energyBoost);
    static bool isCompatible(CamelotKey a, CamelotKey b, bool energyBoost);

    friend bool operator==(const CamelotKey &, const CamelotKey &) = default;
    friend std::strong_ordering operator<=>(const CamelotKey &x, const CamelotKey &y) { return x.index() <=> y.index(); }
};

inline size_t qHash(const CamelotKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.number, CamelotKey::rawValue(key.mode));
}

} // namespace moravel
