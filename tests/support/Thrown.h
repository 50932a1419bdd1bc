#pragma once

#include "platform/SystemError.h"

#include <optional>

namespace moravel::test {

// The error of type `Error` that a piece of work throws; none when it throws nothing.
// Anything else it throws passes on.
template<typename Error, typename Work>
std::optional<Error> thrown(Work &&work)
{
    try {
        work();
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

// The system error number a piece of work throws as SystemError; 0 when it throws nothing.
template<typename Work>
int systemErrorOf(Work &&work)
{
    const auto error = thrown<SystemError>(work);
    return error ? error->code() : 0;
}

} // namespace moravel::test
