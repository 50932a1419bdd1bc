#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace moravel {

// The sound output devices, as SDL lists them. A device is named by SDL's device name (its
// only stable handle) and numbered by its place in SDL's list plus one, a number that holds
// only until the list changes. Each call asks SDL afresh. Any thread may call these.
namespace AudioDevices {

struct Device {
    std::uint32_t id = 0;
    QString name;

    bool operator==(const Device &) const = default;
};

// SDL's output devices in SDL's order; empty when SDL's audio cannot be started. A device
// whose name SDL cannot give is left out (and its number with it).
std::vector<Device> outputs();

// SDL's default output device when it is among `outputs()`. Where the driver names no
// default, the one device of a driver that lists only its default; otherwise none.
std::optional<Device> defaultOutput();

// The name of the device numbered `id` in SDL's list now; none for an unknown number.
std::optional<QString> nameOf(std::uint32_t id);

// Keeps SDL's audio subsystem up for as long as it lives (SDL counts the holders). Safe on
// any thread.
class AudioSystem {
public:
    AudioSystem();
    ~AudioSystem();
    AudioSystem(const AudioSystem &) = delete;
    AudioSystem &operator=(const AudioSystem &) = delete;

    bool isUp() const { return m_up; }

private:
    bool m_up = false;
};

} // namespace AudioDevices
} // namespace moravel
