#pragma once
// Large blocks straight from the system's page mapper. Their pages come
// zeroed, and a block grows by moving its pages rather than copying them.
#include <cstddef>

// A block of size bytes, every byte 0; null when the system has no room.
void* HostMemory_Map(size_t size);
// The block of oldSize bytes (from HostMemory_Map or an earlier grow) grown
// to newSize bytes: the old bytes kept, the new ones 0. It may move; null,
// with the old block untouched, when it cannot grow.
void* HostMemory_Grow(void* block, size_t oldSize, size_t newSize);
void HostMemory_Unmap(void* block, size_t size);
// Bytes the pages of a size-byte block span.
size_t HostMemory_Length(size_t size);
// A ceiling on the bytes the engine's allocator takes from the system, from
// QS_MEMORY_LIMIT (bytes) in the environment: the allocator claims each
// block's bytes before it asks for them and a claim past the ceiling fails
// as the system's refusal would. It lets a test meet the end of memory
// where an address-space limit cannot be used (the sanitizer's shadow
// memory takes terabytes of it). Without the variable every claim is met.
bool HostMemory_Claim(size_t bytes);
void HostMemory_Unclaim(size_t bytes);
// Bytes of the process heap's blocks in use (the debugger's memory figure).
size_t HostMemory_HeapInUse();
// Has the process heap serve blocks up to 32 MiB itself and keep up to 64 MiB
// of freed memory: a block that comes and goes again and again (the index of
// a map built in a loop) then reuses its pages instead of faulting in fresh
// ones from the system each time. False when the heap refuses.
bool HostMemory_KeepFreedPages();
