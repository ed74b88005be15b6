#pragma once
// The process-wide free-list pools that layer records are recycled through.
// Records come from the memory manager in batches that double at each refill,
// each batch one block with no allocator header per record, and are given
// back to it only when the pool is cleared at exit.
#include <cstdint>
#include <new>

#include "Base/MemoryManager.h"

template <typename T>
struct ObjectPool {
    T* firstFree = nullptr;
    int32_t freeCount = 0;  // returned records and those of the newest batch never taken
    int32_t batch = 0;

    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    ~ObjectPool() { Clear(); }

    // Pre-fills the pool with its first batch (once per process).
    void SetUp(int32_t firstBatch)
    {
        batch = firstBatch;
        Refill();
    }

    // A record at its initial values; null only when out of memory. Returned
    // records come first; then the newest batch's in address order, so its
    // pages are written only as its records are taken.
    T* Take()
    {
        T* record = firstFree;
        if (record) {
            firstFree = static_cast<T*>(record->next);
            *record = T{};
        } else {
            if (m_fresh == m_freshEnd && !Refill()) return nullptr;
            record = new (m_fresh++) T{};
        }
        --freeCount;
        return record;
    }

    // The caller has released what the record owns.
    void Return(T* record)
    {
        *record = T{};
        record->next = firstFree;
        firstFree = record;
        ++freeCount;
    }

    void Clear()
    {
        while (Batch* block = m_batches) {
            m_batches = block->next;
            QS_FREE(block);
        }
        firstFree = nullptr;
        m_fresh = m_freshEnd = nullptr;
        freeCount = 0;
    }

private:
    struct alignas(T) Batch {
        Batch* next;
        T* Records() { return reinterpret_cast<T*>(this + 1); }
    };

    bool Refill()
    {
        const int32_t n = batch > 0 ? batch : 1;
        auto* block = static_cast<Batch*>(QS_ALLOC(sizeof(Batch) + sizeof(T) * static_cast<size_t>(n), false));
        if (!block) return false;
        block->next = m_batches;
        m_batches = block;
        m_fresh = block->Records();
        m_freshEnd = m_fresh + n;
        freeCount += n;
        batch = n > INT32_MAX / 2 ? n : n * 2;
        return true;
    }

    Batch* m_batches = nullptr;
    T* m_fresh = nullptr;
    T* m_freshEnd = nullptr;
};
