#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace moravel::LetGo {

// Something handed over to be destroyed.
struct Held {
    virtual ~Held() = default;
};

// Destroys `held` on a thread kept for that, after whatever was handed over before it.
void hand(std::unique_ptr<Held> held);

// Destroys `value` on that thread instead of the caller's. Letting go of a big list whose
// elements hold shared text (URLs, album names) touches each element's shared data and frees
// most of it, which at tens of thousands of elements is milliseconds the caller need not wait
// for. The value must be safe to destroy on another thread: plain data, and Qt's implicitly
// shared types, whose counts are atomic.
template <class T>
    requires(!std::is_lvalue_reference_v<T>)
void later(T &&value)
{
    struct Of : Held {
        explicit Of(T &&v) : value(std::move(v)) {}
        std::remove_reference_t<T> value;
    };
    hand(std::make_unique<Of>(std::move(value)));
}

// Returns once everything handed over so far has been destroyed (for tests).
void waitUntilDone();

} // namespace moravel::LetGo
