#pragma once
// The pool instance records come from (CInstance's own new and delete).
#include <cstddef>
#include <cstdint>

// A free record of at least size bytes on a 64-byte boundary, the lowest in
// memory; null when size exceeds a record or memory runs out.
void* InstancePool_Take(size_t size);
// Gives back a record InstancePool_Take handed out.
void InstancePool_Return(void* record);
// Chunks of records held; none once every record is back.
int32_t InstancePool_ChunkCount();
