/*
 * Lists SDL's output devices and holds its audio subsystem up while they are queried. The listing
 * functions work under a local AudioSystem, so SDL's audio is released on return unless another
 * holder remains. Starts and stops share one mutex, which is not held during the queries.
 */
#include "platform/AudioDevices.h"

#include <SDL.h>

#include <mutex>

namespace moravel::AudioDevices {

namespace {

// SDL's subsystem counting is not thread-safe; every start and stop goes through here.
std::mutex &systemMutex()
{
    static std::mutex mutex;
    return mutex;
}

void ignoreLog(void *, int, SDL_LogPriority, const char *) {}

} // namespace

AudioSystem::AudioSystem()
{
    std::lock_guard lock(systemMutex());
    static const bool configured = [] {
        // The program keeps no log, and a sound library must not take over Ctrl-C.
        SDL_LogSetOutputFunction(ignoreLog, nullptr);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Moravel Player");
        return true;
    }();
    (void)configured;
    m_up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

AudioSystem::~AudioSystem()
{
    // A failed start added no count, so quitting here would take away another holder's.
    if (!m_up)
        return;
    std::lock_guard lock(systemMutex());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<Device> outputs()
{
    AudioSystem system;
    std::vector<Device> devices;
    if (!system.isUp())
        return devices;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char *name = SDL_GetAudioDeviceName(i, 0);
        if (!name || !*name)
            continue;
        // Index 0 becomes id 1. A skipped entry leaves a gap, so an id is not a position in the
        // result.
        devices.push_back({std::uint32_t(i + 1), QString::fromUtf8(name)});
    }
    return devices;
}

std::optional<Device> defaultOutput()
{
    AudioSystem system;
    if (!system.isUp())
        return std::nullopt;
    // The nested AudioSystem inside outputs() only raises SDL's count; the one above keeps audio
    // up for the query below.
    const std::vector<Device> devices = outputs();
    char *name = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name) {
        const QString wanted = QString::fromUtf8(name);
        SDL_free(name);
        for (const Device &d : devices)
            if (d.name == wanted)
                return d;
        // A named default missing from the list gives none, even when just one device is listed.
        return std::nullopt;
    }
    if (devices.size() == 1)
        return devices.front();
    return std::nullopt;
}

std::optional<QString> nameOf(std::uint32_t id)
{
    for (const Device &d : outputs())
        if (d.id == id)
            return d.name;
    return std::nullopt;
}

} // namespace moravel::AudioDevices
