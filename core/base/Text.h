#pragma once

#include <QString>
#include <QStringView>

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace moravel {

// Small text rules shared by every list the program shows or sorts.
namespace Text {

// Space separators (Unicode Zs) and the horizontal tab; line breaks are not blank.
bool isBlankChar(char32_t c);

// True when trimming blank characters from both ends leaves nothing.
bool isBlank(QStringView text);

// The text with blank characters removed from both ends (line breaks stay).
QString trimmedBlanks(QStringView text);

// The order of the desktop's file browser: case does not count, runs of digits count by
// their numeric value ("Track 2" before "Track 10"), accented letters sort right after their
// base letters. It is fixed, so it is the same whatever locale the process starts in.
// Returns <0, 0 or >0; texts that differ only in case (or in leading zeros) compare equal.
int compare(QStringView a, QStringView b);

inline bool lessThan(QStringView a, QStringView b) { return compare(a, b) < 0; }

// Code-point order, which UTF-16 code-unit order differs from above the basic plane: a fixed
// order for what is stored, whatever the locale.
bool codePointLess(const QString &a, const QString &b);

// For sorting long lists: appends the text's first-level key (case and accents left out,
// digit runs by value, ended by 0). Two keys compared as sequences order their texts as
// `compare` does whenever they differ; when they are equal, `compare` decides.
void appendSortKey(QStringView text, std::vector<quint32> &key);
// Two keys made by appendSortKey, word by word: <0, 0 or >0. Inline, as sorts call it for
// most of their comparisons.
inline int compareSortKeys(const quint32 *a, const quint32 *b)
{
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

// The whole text as one number of type T (an integer, or a floating-point literal with a
// point), read the same in every locale: ASCII only, nothing around it, one sign at most ("+" as
// well as "-"). None when anything else is there or the value is out of T's range.
template <typename T>
std::optional<T> plainNumber(QStringView text)
{
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
        bytes.push_back(char(c.unicode()));
    }
    const char *begin = bytes.data();
    const char *end = begin + bytes.size();
    // from_chars takes a minus sign but no plus sign.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin == end || *begin == '+' || *begin == '-')
            return std::nullopt;
    }
    T value{};
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace Text
} // namespace moravel
