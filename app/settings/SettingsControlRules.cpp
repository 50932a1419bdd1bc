/*
 * Holds the decisions behind the settings controls as functions without state. The look functions
 * turn a control's state into colours and positions that its painting code uses as they are.
 * Numbers pass through in both directions: `numberText` formats a value for a field,
 * `committedNumber` reads back what was typed, and the two setting functions read stored values.
 * Typed numbers out of range are clamped, while stored ones out of range give way to the fallback.
 */
#include "app/settings/SettingsControlRules.h"

#include "app/look/Theme.h"
#include "platform/UserDefaults.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace moravel::SettingsControlRules {

ToggleLook toggleLook(qreal on, bool isEnabled)
{
    // Keeps the knob inside its track whatever fraction comes in.
    on = std::clamp(on, 0.0, 1.0);
    ToggleLook look;
    look.trackFill = Theme::mix(Theme::line(), Theme::accent(), on);
    look.trackBorder = Theme::mix(Theme::controlBorder(), Theme::accent(), on);
    look.knobFill = Theme::mix(Theme::inkMuted(), Theme::surfaceRaised(), on);
    const qreal leading = knobMargin;
    // With the present sizes the knob's left edge runs from 1 to 28 - 1 - 12 = 15, so halfway
    // through the slide it is at 1 + 14 * 0.5 = 8.
    const qreal trailing = switchWidth - knobMargin - knobSide;
    look.knobX = leading + (trailing - leading) * on;
    look.labelInk = isEnabled ? Theme::ink() : Theme::inkFaint();
    return look;
}

SegmentLook segmentLook(bool isOn)
{
    if (isOn)
        return {true, Theme::ink(), Theme::surfaceRaised(), Theme::controlBorder()};
    // A border with alpha 0 makes `strokeRoundedRect` draw without a pen.
    return {false, Theme::inkMuted(), QColor(Qt::transparent), QColor(Qt::transparent)};
}

QString numberText(qint64 value, const QLocale &locale)
{
    QLocale plain = locale;
    // Adds the flag to the locale's other number options instead of replacing them.
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(value);
}

qint64 committedNumber(const QString &text, qint64 current, IntegerRange range, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    qint64 number = locale.toLongLong(trimmed, &ok);
    // Plain digits count even where the user's locale writes numbers differently.
    if (!ok)
        number = QLocale::c().toLongLong(trimmed, &ok);
    if (!ok) {
        // Digits beyond what 64 bits hold are still a number, just out of range.
        QString digits = trimmed;
        const bool negative = digits.startsWith(u'-') || digits.startsWith(locale.negativeSign());
        if (negative || digits.startsWith(u'+'))
            digits.remove(0, 1);
        const bool allDigits = !digits.isEmpty()
            && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!allDigits)
            return current;
        // The extreme value stands in for the typed one, so the clamping below treats it as usual:
        // with a range of 1 to 100, twenty nines become 100, and the same with a minus become 1.
        number = negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    if (number < range.lower)
        return range.lower;
    if (number > range.upper)
        return range.upper;
    return number;
}

qint64 integerSetting(const UserDefaults &defaults, const QString &key, qint64 fallback, IntegerRange range)
{
    const QJsonValue value = defaults.value(key);
    // A stored text or boolean isn't converted; it gives the fallback.
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // The check comes before the fraction is cut off: with a range of 1 to 100, 12.9 gives 12, but
    // 0.5 and 100.5 give the fallback. It must also precede the cast, because converting a double
    // that qint64 can't hold is undefined.
    if (!std::isfinite(number) || number < double(range.lower) || number > double(range.upper))
        return fallback;
    return qint64(std::trunc(number));
}

double numberSetting(const UserDefaults &defaults, const QString &key, double fallback, double lower, double upper)
{
    const QJsonValue value = defaults.value(key);
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // NaN compares false with both bounds, so it needs the separate `isfinite` test.
    if (!std::isfinite(number) || number < lower || number > upper)
        return fallback;
    return number;
}

} // namespace moravel::SettingsControlRules
