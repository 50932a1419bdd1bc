#pragma once

#include <cstdio>
#include <cstdlib>

namespace moravel::fuzz {

// Stops the run, naming the promise, when a promise the code under test makes does not hold:
// the fuzzer keeps the input that broke it.
inline void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace moravel::fuzz
