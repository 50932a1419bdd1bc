#include "core/playback/OutputDevices.h"

#include "platform/AudioDevices.h"

namespace moravel {

size_t qHash(const OutputDevice &device, size_t seed)
{
    return Hasher(seed).add(device.id).add(device.uid).add(device.name).result();
}

namespace OutputDevices {

namespace {
// SDL names a device by the name it shows, so the name is also the identifier to store.
OutputDevice fromPlatform(const AudioDevices::Device &device)
{
    return {device.id, device.name, device.name};
}
} // namespace

std::vector<OutputDevice> list()
{
    std::vector<OutputDevice> devices;
    for (const auto &d : AudioDevices::outputs())
        devices.push_back(fromPlatform(d));
    return devices;
}

std::optional<OutputDevice> defaultDevice()
{
    if (auto d = AudioDevices::defaultOutput())
        return fromPlatform(*d);
    return std::nullopt;
}

std::optional<OutputDevice> find(const QString &uid)
{
    for (OutputDevice &d : list())
        if (d.uid == uid)
            return std::move(d);
    return std::nullopt;
}

} // namespace OutputDevices
} // namespace moravel
