/*
 * Finds a Camelot key's colour in three steps: number and mode give an index, the index gives a
 * token, and Theme gives the token's colour.
 */
#include "app/look/KeyColourTable.h"

namespace moravel::KeyColourTable {

const std::array<ThemeColour, size> &tokens()
{
    // The order must match indexOf. A missing entry would still compile, leaving the last place
    // with the enum's zero value.
    static const std::array<ThemeColour, size> table{
        ThemeColour::key1a,  ThemeColour::key1b,  ThemeColour::key2a,  ThemeColour::key2b,  ThemeColour::key3a,
        ThemeColour::key3b,  ThemeColour::key4a,  ThemeColour::key4b,  ThemeColour::key5a,  ThemeColour::key5b,
        ThemeColour::key6a,  ThemeColour::key6b,  ThemeColour::key7a,  ThemeColour::key7b,  ThemeColour::key8a,
        ThemeColour::key8b,  ThemeColour::key9a,  ThemeColour::key9b,  ThemeColour::key10a, ThemeColour::key10b,
        ThemeColour::key11a, ThemeColour::key11b, ThemeColour::key12a, ThemeColour::key12b};
    return table;
}

int indexOf(int number, CamelotKey::Mode mode)
{
    Q_ASSERT_X(number >= 1 && number <= 12, "KeyColourTable", "a Camelot number is 1 to 12");
    // For 8B this is 2 × 7 + 1 = 15. Where asserts are compiled out, the bound keeps the index
    // within 0 to 23.
    return 2 * (qBound(1, number, 12) - 1) + (mode == CamelotKey::Mode::b ? 1 : 0);
}

ThemeColour tokenFor(int number, CamelotKey::Mode mode)
{
    return tokens()[size_t(indexOf(number, mode))];
}

const QColor &keyColour(int number, CamelotKey::Mode mode)
{
    return Theme::colour(tokenFor(number, mode));
}

} // namespace moravel::KeyColourTable
