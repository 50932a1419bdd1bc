#pragma once

#include <QHashFunctions>

#include <functional>
#include <optional>

namespace moravel {

// Feeds values into one hash in order, the way the records' hashing is defined: field by
// field, an empty optional hashing differently from any value.
class Hasher {
public:
    explicit Hasher(size_t seed = 0) : m_seed(seed) {}

    template<typename T>
    Hasher &add(const T &value)
    {
        using ::qHash;
        const size_t h = qHash(value);
        m_seed ^= h + 0x9e3779b97f4a7c15ULL + (m_seed << 6) + (m_seed >> 2);
        return *this;
    }

    template<typename T>
    Hasher &add(const std::optional<T> &value)
    {
        add(value.has_value());
        if (value)
            add(*value);
        return *this;
    }

    // Anything read as an optional (has_value, *): Boxed, say.
    template<typename B>
        requires requires(const B &b) { b.has_value(); *b; }
    Hasher &add(const B &value)
    {
        add(value.has_value());
        if (value.has_value())
            add(*value);
        return *this;
    }

    size_t result() const { return m_seed; }

private:
    size_t m_seed;
};

} // namespace moravel

// Lets the records that define qHash serve as keys of the standard unordered containers.
#define MORAVEL_STD_HASH(Type)                                                                  \
    template<>                                                                                  \
    struct std::hash<Type> {                                                                    \
        size_t operator()(const Type &value) const noexcept { using ::qHash; return qHash(value); }  \
    };
