#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace moravel {

// How a file goes to a destination: it leaves its folder, or a copy goes and it stays.
enum class TransferMode { move, copy };

inline constexpr std::array<TransferMode, 2> allTransferModes{TransferMode::move, TransferMode::copy};

inline TransferMode opposite(TransferMode mode)
{
    return mode == TransferMode::move ? TransferMode::copy : TransferMode::move;
}

// "move" or "copy": the only text form, as stored.
inline QString rawValue(TransferMode mode)
{
    return mode == TransferMode::move ? QStringLiteral("move") : QStringLiteral("copy");
}

// None for any other text, other letter cases included.
inline std::optional<TransferMode> transferMode(QStringView rawValue)
{
    if (rawValue == u"move")
        return TransferMode::move;
    if (rawValue == u"copy")
        return TransferMode::copy;
    return std::nullopt;
}

} // namespace moravel
