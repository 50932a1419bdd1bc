/*
 * Puts key text into NFC so differently encoded accents compare equal.
 */
#include "core/KeyStroke.h"

namespace moravel {

KeyStroke::Key KeyStroke::Key::characterKey(const QString &text)
{
    return {Kind::character, text.normalized(QString::NormalizationForm_C)};
}

} // namespace moravel
