#pragma once

#include <exception>
#include <stop_token>

namespace moravel {

// Long work that can be stopped (folder scans, copies, conversions, analysis, spectrograms)
// takes a std::stop_token, a default one never stopping. It looks at the token between pieces
// of its work and, finding a stop requested, takes back what it made and throws Cancelled,
// unless its own error family has a case for it (ConvertError::cancelled).
class Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

inline void throwIfStopped(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw Cancelled();
}

} // namespace moravel
