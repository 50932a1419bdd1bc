#pragma once

#include <QHash>
#include <QtGlobal>

#include <optional>

namespace moravel {

// A key–value cache bounded by the total cost of its items (bytes, for decoded cover
// thumbnails) that evicts the least recently used first. A use clock stamps every hit and
// insertion, so no two items share a stamp and no separate use-order list is kept; an eviction
// is one pass over the items, which suits the few hundred thumbnails the list holds.
//
// A plain value without locks: its owner keeps it on one thread.
template<typename Key, typename Value>
class CostLimitedCache {
public:
    struct Item {
        Value value;
        qint64 cost = 0;    // never negative
        qint64 lastUse = 0; // the clock at the item's last insertion or hit
    };

    explicit CostLimitedCache(qint64 limit) : m_limit(limit) {}

    qint64 limit() const { return m_limit; }
    qint64 totalCost() const { return m_totalCost; }
    qint64 clock() const { return m_clock; }
    qsizetype count() const { return m_items.size(); }
    const QHash<Key, Item> &items() const { return m_items; }

    // The value held for the key, or none. A hit makes the item the most recently used; a
    // miss changes nothing.
    std::optional<Value> value(const Key &key)
    {
        const auto it = m_items.find(key);
        if (it == m_items.end())
            return std::nullopt;
        it->lastUse = ++m_clock;
        return it->value;
    }

    // Stores the value as the most recently used item, replacing any under the key (a cost of
    // 0 or less counts as 0), then evicts the least recently used others while the total is
    // over the limit. The new item itself stays even when its cost alone is over the limit;
    // a later insertion evicts it in turn.
    void insert(Value value, const Key &key, qint64 cost)
    {
        remove(key);
        const qint64 kept = cost > 0 ? cost : 0;
        m_items.insert(key, Item{std::move(value), kept, ++m_clock});
        m_totalCost += kept;
        while (m_totalCost > m_limit && m_items.size() >= 2) {
            auto oldest = m_items.end();
            for (auto it = m_items.begin(); it != m_items.end(); ++it) {
                if (it.key() == key)
                    continue;
                if (oldest == m_items.end() || it->lastUse < oldest->lastUse)
                    oldest = it;
            }
            if (oldest == m_items.end())
                break;
            m_totalCost -= oldest->cost;
            m_items.erase(oldest);
        }
    }

    void remove(const Key &key)
    {
        const auto it = m_items.find(key);
        if (it == m_items.end())
            return;
        m_totalCost -= it->cost;
        m_items.erase(it);
    }

private:
    qint64 m_limit;
    qint64 m_totalCost = 0;
    qint64 m_clock = 0;
    QHash<Key, Item> m_items;
};

} // namespace moravel
