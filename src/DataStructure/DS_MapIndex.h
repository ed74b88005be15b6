#pragma once
// A look-up index beside a map's bucket chains: open addressing from a key's
// hash to its chain node, grown with the map, so that finding a key costs
// the same at a million keys as at ten while the chains alone keep the
// iteration order. Linear probing with backward-shift removal (no
// tombstones); at most half the slots are taken. Each slot keeps its node's
// hash, so probing past other keys and growing touch no node. The slot
// arrays come from DsIndexBlocks, which keeps the large ones for the next
// map when this one grows out of its array, is emptied or goes.
#include <cstddef>
#include <cstdint>

#include "DataStructure/DS_IndexBlocks.h"

template <typename Node>
class DsMapIndex {
public:
    DsMapIndex() = default;
    DsMapIndex(const DsMapIndex&) = delete;
    DsMapIndex& operator=(const DsMapIndex&) = delete;
    ~DsMapIndex() { DsIndexBlocks_Give(m_slots, Bytes(Capacity())); }

    struct Slot {
        Node* node;
        uint32_t hash;
    };

    // The first indexed node under hash for which match(node) holds.
    template <typename F>
    Node* Find(uint32_t hash, F&& match) const
    {
        if (!m_slots) return nullptr;
        for (uint32_t i = Home(hash);; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (!slot.node) return nullptr;
            if (slot.hash == hash && match(slot.node)) return slot.node;
        }
    }

    // False, index unchanged, when out of memory.
    bool Insert(Node* node)
    {
        if ((m_count + 1) * 2 > Capacity() && !Grow()) return false;
        Place(m_slots, Slot{node, static_cast<uint32_t>(node->key)});
        ++m_count;
        return true;
    }

    void Erase(Node* node)
    {
        if (!m_slots) return;
        uint32_t hole = Home(static_cast<uint32_t>(node->key));
        while (m_slots[hole].node != node) {
            if (!m_slots[hole].node) return;
            hole = (hole + 1) & m_mask;
        }
        // Pull back each later node of the run whose home does not lie
        // cyclically in (hole, at], so that no probe meets a gap before it.
        for (uint32_t at = (hole + 1) & m_mask; m_slots[at].node; at = (at + 1) & m_mask) {
            const uint32_t home = Home(m_slots[at].hash);
            const bool stays = hole <= at ? hole < home && home <= at : hole < home || home <= at;
            if (stays) continue;
            m_slots[hole] = m_slots[at];
            hole = at;
        }
        m_slots[hole] = Slot{};
        --m_count;
    }

    void Clear()
    {
        DsIndexBlocks_Give(m_slots, Bytes(Capacity()));
        m_slots = nullptr;
        m_mask = 0;
        m_bits = 0;
        m_count = 0;
    }

private:
    static constexpr uint32_t kFirstBits = 4;

    uint32_t Capacity() const { return m_slots ? m_mask + 1 : 0; }
    static size_t Bytes(size_t capacity) { return sizeof(Slot) * capacity; }

    // Fibonacci hashing spreads hashes whose low bits repeat.
    uint32_t Home(uint32_t hash) const
    {
        return static_cast<uint32_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - m_bits));
    }

    void Place(Slot* slots, Slot slot) const
    {
        uint32_t i = Home(slot.hash);
        while (slots[i].node) i = (i + 1) & m_mask;
        slots[i] = slot;
    }

    bool Grow()
    {
        const uint32_t bits = m_slots ? m_bits + 1 : kFirstBits;
        if (bits > 31) return false;
        const size_t capacity = size_t{1} << bits;
        auto* grown = static_cast<Slot*>(DsIndexBlocks_Take(Bytes(capacity)));
        if (!grown) return false;
        Slot* old = m_slots;
        const uint32_t oldCapacity = Capacity();
        m_slots = grown;
        m_bits = bits;
        m_mask = static_cast<uint32_t>(capacity - 1);
        for (uint32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].node) Place(m_slots, old[i]);
        }
        DsIndexBlocks_Give(old, Bytes(oldCapacity));
        return true;
    }

    Slot* m_slots = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_bits = 0;
    uint32_t m_count = 0;
};
