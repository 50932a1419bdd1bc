#pragma once

#include <QColor>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace moravel {

class UserDefaults;

// A value a control shows and changes that its caller owns: how to read it and how to store a
// new one. A control reads it again after every store, and when its caller says the value
// changed elsewhere.
template<typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T &)> set;
};

// A closed range of whole numbers, both bounds included.
struct IntegerRange {
    qint64 lower = 0;
    qint64 upper = 0;

    bool contains(qint64 value) const { return value >= lower && value <= upper; }
    friend bool operator==(const IntegerRange &, const IntegerRange &) = default;
};

// The decisions of the settings controls, apart from their widgets.
namespace SettingsControlRules {

// Which segments of a picker show as chosen: every option whose value equals the selection
// (none when nothing matches, several when equal values repeat).
template<typename T>
std::vector<bool> selectedSegments(const std::vector<std::pair<T, QString>> &options, const T &selection)
{
    std::vector<bool> selected;
    selected.reserve(options.size());
    for (const auto &option : options)
        selected.push_back(option.first == selection);
    return selected;
}

// What the switch of a toggle draws, `on` from 0 (off) to 1 (on) as it slides: the colours
// cross-fade and the knob moves with it.
struct ToggleLook {
    QColor trackFill;
    QColor trackBorder;
    QColor knobFill;
    // The knob's left edge from the track's left edge.
    qreal knobX = 0;
    QColor labelInk;
};
inline constexpr qreal switchWidth = 28;
inline constexpr qreal switchHeight = 16;
inline constexpr qreal knobSide = 12;
inline constexpr qreal knobMargin = 1;
inline constexpr qreal switchLabelSpacing = 8;
// How long the switch takes to slide, eased out.
inline constexpr int toggleAnimationMs = 120;
ToggleLook toggleLook(qreal on, bool isEnabled);

// What a segment draws.
struct SegmentLook {
    bool isSemibold = false;
    QColor ink;
    QColor fill; // transparent for none
    QColor border; // transparent for none
};
SegmentLook segmentLook(bool isOn);

// A whole number as the number field shows it: in the user's locale, never grouped ("12000").
QString numberText(qint64 value, const QLocale &locale);
// What committing `text` stores in a field holding `current`: the number clamped to `range`
// (the lower bound applied first), or `current` when the text is no whole number. A number too
// long for 64 bits is clamped by its sign like any other out of range.
qint64 committedNumber(const QString &text, qint64 current, IntegerRange range, const QLocale &locale);

// A stored whole-number setting as a control shows it: the stored (or registered) value when it
// is a finite number within `range`, else `fallback`. Never converts an infinite or huge number.
qint64 integerSetting(const UserDefaults &defaults, const QString &key, qint64 fallback, IntegerRange range);
// The same for a number with a fraction.
double numberSetting(const UserDefaults &defaults, const QString &key, double fallback, double lower, double upper);

} // namespace SettingsControlRules

} // namespace moravel
