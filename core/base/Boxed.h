#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace moravel {

// An optional value kept apart from its owner and shared by its copies, read like
// std::optional: for a big field most records leave empty, so that an empty one costs a
// pointer's room in each record instead of the value's. The value never changes in place;
// a new one is assigned whole, so copies sharing the old one keep it.
template<class T>
class Boxed {
public:
    Boxed() = default;
    Boxed(std::nullopt_t) {}
    Boxed(const T &value) : m_value(std::make_shared<const T>(value)) {}
    Boxed(T &&value) : m_value(std::make_shared<const T>(std::move(value))) {}
    Boxed(const std::optional<T> &value)
    {
        if (value)
            m_value = std::make_shared<const T>(*value);
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return m_value.get(); }
    void reset() { m_value.reset(); }

    std::optional<T> optional() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

    friend bool operator==(const Boxed &a, const Boxed &b)
    {
        if (a.m_value == b.m_value)
            return true;
        return a && b && *a == *b;
    }
    friend bool operator==(const Boxed &a, const T &b) { return a && *a == b; }
    friend bool operator==(const Boxed &a, const std::optional<T> &b)
    {
        return a ? b && *a == *b : !b;
    }

private:
    std::shared_ptr<const T> m_value;
};

} // namespace moravel
