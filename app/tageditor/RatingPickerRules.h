#pragma once

#include <QString>

namespace moravel {

// The rules of the rating picker: five stars over the rating field's text ("1" to "5", the
// empty text for no rating).
namespace RatingPickerRules {

inline constexpr int starCount = 5;

// The stars shown: none while the ratings are mixed; else the text read as a whole decimal
// number (an optional sign, digits only, within 64 bits), none when it does not read so.
qint64 shownStars(const QString &text, bool isMixed);
// Whether star `star` (1 to 5) is drawn filled.
bool isFilled(int star, const QString &text, bool isMixed);
// The text a click on star `star` writes: the empty text when it is the count shown (the
// rating is cleared), else the star's number.
QString pick(int star, const QString &text, bool isMixed);
// "1 star", "3 stars".
QString starLabel(int star);
// "star.fill" or "star".
QString symbol(int star, const QString &text, bool isMixed);

} // namespace RatingPickerRules
} // namespace moravel
