#pragma once

#include "core/base/Hashing.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace moravel {

// One sound output device. `uid` is what is stored to find it again in a later run; `id`
// names it only within this run.
struct OutputDevice {
    std::uint32_t id = 0;
    QString uid;
    QString name;

    bool operator==(const OutputDevice &) const = default;
};

size_t qHash(const OutputDevice &device, size_t seed = 0);

// The system's output devices, asked afresh on every call. Any thread may call these.
namespace OutputDevices {

// The devices with output channels, in the system's order; empty when it cannot be asked.
std::vector<OutputDevice> list();
// The system's default output device, when it is in `list()`.
std::optional<OutputDevice> defaultDevice();
// The first device of `list()` whose uid equals `uid` exactly.
std::optional<OutputDevice> find(const QString &uid);

} // namespace OutputDevices
} // namespace moravel

MORAVEL_STD_HASH(moravel::OutputDevice)
