#pragma once

#include <QList>

#include <cstdint>

namespace moravel {

// What the installed decoding library can read, asked once.
namespace AudioCodecs {

// Four-character file-type codes ('MPG3', 'flac', 'Oggf' …) of the containers whose
// demuxer and at least one matching decoder are present.
QList<std::uint32_t> readableFileTypes();

constexpr std::uint32_t fourCC(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16)
        | (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

} // namespace AudioCodecs
} // namespace moravel
