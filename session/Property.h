#pragma once

#include <utility>

namespace moravel {

// The rule of every observable property of the session's parts: the value is stored, and the
// change is told only when it differs from the one it replaces. Returns whether it differed.
template<typename T>
bool assignProperty(T &field, T value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace moravel
