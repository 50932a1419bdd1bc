#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace moravel {

// What happens at the end of the play order: stop, start again from the top, or play the
// same track again.
enum class RepeatMode { off, all, one };

namespace RepeatModes {

// In this order.
inline constexpr std::array<RepeatMode, 3> allCases{RepeatMode::off, RepeatMode::all, RepeatMode::one};

// "off", "all" or "one", as the "repeatMode" setting stores it.
inline QString rawValue(RepeatMode mode)
{
    switch (mode) {
    case RepeatMode::off:
        return QStringLiteral("off");
    case RepeatMode::all:
        return QStringLiteral("all");
    case RepeatMode::one:
        return QStringLiteral("one");
    }
    return {};
}

// None for any other text, other letter cases included.
inline std::optional<RepeatMode> fromRawValue(QStringView text)
{
    for (RepeatMode mode : allCases)
        if (text == rawValue(mode))
            return mode;
    return std::nullopt;
}

// The cycle of the repeat command: off → all → one → off.
inline RepeatMode next(RepeatMode mode)
{
    switch (mode) {
    case RepeatMode::off:
        return RepeatMode::all;
    case RepeatMode::all:
        return RepeatMode::one;
    case RepeatMode::one:
        return RepeatMode::off;
    }
    return RepeatMode::off;
}

} // namespace RepeatModes

inline size_t qHash(RepeatMode mode, size_t seed = 0)
{
    return ::qHash(int(mode), seed);
}

} // namespace moravel
