#pragma once
// The pool instance records come from (CInstance's own new and delete).
#include <cstddef>
#include <cstdint>

#include "World/Instance.h"

// A record's size in the pool: whole cache lines.
constexpr size_t INSTANCE_RECORD_SIZE = (sizeof(CInstance) + 63) / 64 * 64;
// How many records ahead of the one a walk is on it asks to be fetched: one
// page of records, so the fetch has begun before the walk crosses into the
// page (which the processor's own prefetching does not do).
constexpr size_t INSTANCE_PREFETCH_AHEAD = 4096 / INSTANCE_RECORD_SIZE;

// A free record of at least size bytes on a 64-byte boundary, the lowest in
// memory; null when size exceeds a record or memory runs out.
void* InstancePool_Take(size_t size);
// Gives back a record InstancePool_Take handed out.
void InstancePool_Return(void* record);
// Chunks of records held; none once every record is back.
int32_t InstancePool_ChunkCount();

// Asks the processor to start fetching the cache line of field (a field of
// a pool record) in the record some places after it in memory. Instances
// made one after another lie one after another in the pool, so where a list
// runs in creation order that is the record a walk reaches a few steps on,
// and the line is there when the walk gets to it. Only a hint: an address
// outside the pool costs a wasted fetch at most.
// A walk that knows the record it will reach passes 0 for ahead: the field's
// own line is fetched.
inline void InstancePool_Prefetch(const void* field, size_t ahead = INSTANCE_PREFETCH_AHEAD * INSTANCE_RECORD_SIZE)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(field) + ahead;
    __builtin_prefetch(reinterpret_cast<const void*>(at), 1);
}
