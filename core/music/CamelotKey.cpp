/*
 * Reads keys written in Camelot, Open Key or note notation into one form, a number from 1 to 12
 * with a mode, and works out which keys go together. Parsing tries the notations on the whole text
 * and then on its separate words. Note names pass through a pitch class and two lookup tables,
 * while the other notations carry the number themselves. Shifting and comparing keys is arithmetic
 * on a ring where 12 is followed by 1.
 */
#include "core/music/CamelotKey.h"

#include "core/base/Text.h"

#include <array>
#include <cstdlib>

namespace moravel {

namespace {

// Both tables are indexed by pitch class, 0 for C up to 11 for B. C major is 8, and so is A minor
// at index 9. A fifth up adds one: G major, at index 7, is 9.
constexpr std::array<int, 12> majorNumbers{8, 3, 10, 5, 12, 7, 2, 9, 4, 11, 6, 1};
constexpr std::array<int, 12> minorNumbers{5, 12, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10};

int wrap(int value, int modulus)
{
    // The remainder keeps the sign of value, so wrap(-1, 12) starts as -1 and becomes 11.
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// A whole decimal integer with an optional sign and leading zeros; nothing else, no spaces.
std::optional<int> decimalInteger(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > 1'000'000)
            return std::nullopt; // far out of any key's range; also keeps clear of overflow
    }
    return int(negative ? -value : value);
}

std::optional<CamelotKey> parseOpenKey(QStringView text)
{
    const QString lower = text.toString().toLower();
    if (lower.isEmpty())
        return std::nullopt;
    const QChar last = lower.back();
    if (last != u'm' && last != u'd')
        return std::nullopt;
    const auto n = decimalInteger(QStringView(lower).chopped(1));
    if (!n || *n < 1 || *n > 12)
        return std::nullopt;
    // Open Key 1 sits at Camelot 8: 1 to 5 become 8 to 12, and 6 to 12 become 1 to 7.
    const int number = *n <= 5 ? *n + 7 : *n - 5;
    return CamelotKey{number, last == u'm' ? CamelotKey::Mode::a : CamelotKey::Mode::b};
}

std::optional<CamelotKey> parseMusical(QStringView text)
{
    const QString lower = text.toString().toLower();
    if (lower.isEmpty())
        return std::nullopt;
    int pitch = 0;
    switch (lower[0].unicode()) {
    case u'c': pitch = 0; break;
    case u'd': pitch = 2; break;
    case u'e': pitch = 4; break;
    case u'f': pitch = 5; break;
    case u'g': pitch = 7; break;
    case u'a': pitch = 9; break;
    case u'b': pitch = 11; break;
    default: return std::nullopt;
    }
    qsizetype pos = 1;
    if (pos < lower.size()) {
        // A b in second place is a flat, so "bb" gives 11 - 1 = 10. The pitch may leave 0 to 11,
        // as "cb" does at -1; fromPitchClass wraps that to 11.
        const char16_t c = lower[pos].unicode();
        if (c == u'#' || c == u'\u266F') {
            pitch += 1;
            ++pos;
        } else if (c == u'\u266D' || c == u'b') {
            pitch -= 1;
            ++pos;
        }
    }
    const QString rest = Text::trimmedBlanks(QStringView(lower).mid(pos));
    bool minor = false;
    if (rest == u"m" || rest == u"min" || rest == u"minor")
        minor = true;
    else if (rest.isEmpty() || rest == u"maj" || rest == u"major")
        minor = false;
    else
        return std::nullopt;
    return CamelotKey::fromPitchClass(pitch, minor);
}

std::optional<CamelotKey> parseAnyNotation(QStringView text)
{
    if (auto k = CamelotKey::parseCamelot(text))
        return k;
    if (auto k = parseOpenKey(text))
        return k;
    return parseMusical(text);
}

} // namespace

QString CamelotKey::description() const
{
    return QString::number(number) + rawValue(mode);
}

const std::vector<CamelotKey> &CamelotKey::allKeys()
{
    static const std::vector<CamelotKey> keys = [] {
        std::vector<CamelotKey> all;
        for (int n = 1; n <= 12; ++n) {
            all.push_back({n, Mode::a});
            all.push_back({n, Mode::b});
        }
        return all;
    }();
    return keys;
}

CamelotKey CamelotKey::fromPitchClass(int pitchClass, bool isMinor)
{
    const int pc = wrap(pitchClass, 12);
    return isMinor ? CamelotKey{minorNumbers[pc], Mode::a} : CamelotKey{majorNumbers[pc], Mode::b};
}

std::optional<CamelotKey::Mode> CamelotKey::modeFromRawValue(QStringView text)
{
    if (text == u"A")
        return Mode::a;
    if (text == u"B")
        return Mode::b;
    return std::nullopt;
}

std::optional<CamelotKey> CamelotKey::parseCamelot(QStringView text)
{
    const QString upper = Text::trimmedBlanks(text).toUpper();
    if (upper.isEmpty())
        return std::nullopt;
    const auto mode = modeFromRawValue(QStringView(upper).right(1));
    if (!mode)
        return std::nullopt;
    const auto n = decimalInteger(QStringView(upper).chopped(1));
    if (!n || *n < 1 || *n > 12)
        return std::nullopt;
    return CamelotKey{*n, *mode};
}

std::optional<CamelotKey> CamelotKey::parse(QStringView text)
{
    const QString trimmed = Text::trimmedBlanks(text);
    // The whole text goes first, so that "C minor" is not split and read as C major from its first
    // word.
    if (auto k = parseAnyNotation(trimmed))
        return k;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= trimmed.size(); ++i) {
        // The end of the text counts as a separator, to close the last word. "128 - 8A" tries 128,
        // skips the empty pieces and returns 8A.
        const bool atSeparator = i == trimmed.size() || trimmed[i] == u' ' || trimmed[i] == u'-'
            || trimmed[i] == u'/' || trimmed[i] == u',';
        if (!atSeparator)
            continue;
        const QStringView word = QStringView(trimmed).mid(start, i - start);
        start = i + 1;
        if (word.isEmpty() || word == trimmed)
            continue;
        if (auto k = parseAnyNotation(word))
            return k;
    }
    return std::nullopt;
}

CamelotKey CamelotKey::shifted(CamelotKey key, int steps)
{
    // Counts from 0 for the wrap and from 1 again after it: one step up from 12 is wrap(12, 12) +
    // 1 = 1, and one down from 1 is 12.
    return {wrap(key.number + steps - 1, 12) + 1, key.mode};
}

CamelotKey CamelotKey::relative(CamelotKey key)
{
    return {key.number, key.mode == Mode::a ? Mode::b : Mode::a};
}

std::vector<CamelotKey> CamelotKey::compatibleKeys(CamelotKey key, bool energyBoost)
{
    // 8A gives 8A, 7A, 9A and 8B, and the boost adds 6A and 10A. isCompatible states the same rule
    // separately, so the two must change together.
    std::vector<CamelotKey> keys{key, shifted(key, -1), shifted(key, 1), relative(key)};
    if (energyBoost) {
        keys.push_back(shifted(key, -2));
        keys.push_back(shifted(key, 2));
    }
    return keys;
}

bool CamelotKey::isCompatible(CamelotKey a, CamelotKey b, bool energyBoost)
{
    if (a.number == b.number)
        return true; // the same key, or its relative
    if (a.mode != b.mode)
        return false;
    // Takes the shorter way round the ring: 12 and 1 are 11 apart one way and 1 the other, so they
    // count as neighbours.
    const int distance = wrap(a.number - b.number, 12);
    const int steps = std::min(distance, 12 - distance);
    return steps == 1 || (energyBoost && steps == 2);
}

} // namespace moravel
