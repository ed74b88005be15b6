/*
 * Keeps live buffers in a table indexed by small ids, with a second array counting how often each
 * slot was emptied. Creating a buffer builds the object first and then looks for a slot, and
 * deleting one empties the slot and raises its count. Holders inside the runner compare the count
 * they took with the current one, so a reused id does not reach the wrong buffer. The table owns
 * what it stores: deleting by id, or clearing the table, destroys the object.
 */
#include "Buffer/Buffer_Manager.h"

#include <cstdio>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"

namespace {
IBuffer** s_buffers = nullptr;
uint32_t* s_generations = nullptr;  // per slot, how many times it was emptied
int s_capacity = 0;

int Store(IBuffer* buffer)
{
    const int id = Buffer_AllocIndex();
    // Store takes ownership in either case, so a buffer that finds no slot is deleted here and the
    // caller only sees -1.
    if (id < 0) {
        delete buffer;
        return -1;
    }
    s_buffers[id] = buffer;
    return id;
}
}  // namespace

// The slot is found, not reserved: until a pointer is stored in it, a second call returns the same
// id.
int Buffer_AllocIndex()
{
    for (int i = 0; i < s_capacity; ++i)
        if (!s_buffers[i]) return i;
    const int capacity = s_capacity ? s_capacity * 2 : 32;
    auto* grownGenerations = static_cast<uint32_t*>(QS_REALLOC(s_generations, sizeof(uint32_t) * size_t(capacity)));
    if (!grownGenerations) return -1;
    // Kept before the second allocation because the old block may already be gone. If that one
    // fails, s_capacity stays as it was and the extra entries wait for the next try.
    s_generations = grownGenerations;
    auto* grown = static_cast<IBuffer**>(QS_REALLOC(s_buffers, sizeof(IBuffer*) * size_t(capacity)));
    if (!grown) return -1;
    for (int i = s_capacity; i < capacity; ++i) {
        grown[i] = nullptr;
        s_generations[i] = 0;
    }
    s_buffers = grown;
    const int first = s_capacity;
    s_capacity = capacity;
    return first;
}

int Buffer_Create(int32_t size, int kind, int alignment)
{
    // A negative size would become a huge unsigned allocation further down.
    if (size < 0) {
        ReportRuntimeError("buffer_create: Illegal size", false);
        return -1;
    }
    IBuffer* buffer;
    switch (kind) {
    case eBuffer_Fast:
        buffer = new Buffer_Fast(size, alignment);
        break;
    case eBuffer_Fixed:
    case eBuffer_Grow:
    case eBuffer_Wrap:
    case eBuffer_VBuffer:
        buffer = new IBuffer(size, kind, alignment);
        break;
    default:
        FatalRuntimeError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
                          "buffer_fast, buffer_vbuffer");
        return -1;
    }
    // A buffer whose bytes the memory could not give must not pass for one of that size.
    if (buffer->Size() != size) {
        delete buffer;
        char message[128];
        std::snprintf(message, sizeof message, "buffer_create: out of memory (a buffer of %d bytes could not be had)",
                      size);
        ReportRuntimeError(message, false);
        return -1;
    }
    return Store(buffer);
}

int Buffer_CreateWrapped(uint8_t* memory, int32_t size, bool owns)
{
    return Store(new IBuffer(memory, size, eBuffer_Fixed, 1, owns));
}

IBuffer* Buffer_Get(int id)
{
    return id >= 0 && id < s_capacity ? s_buffers[id] : nullptr;
}

void Buffer_Delete(int id)
{
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) return;
    delete buffer;
    s_buffers[id] = nullptr;
    // If a holder took id 3 at generation 0, this makes it 1, and Buffer_GetHeld then gives null
    // even after id 3 is filled again.
    ++s_generations[id];
}

BufferHeld Buffer_Hold(int id)
{
    return {id, id >= 0 && id < s_capacity ? s_generations[id] : 0};
}

IBuffer* Buffer_GetHeld(BufferHeld held)
{
    IBuffer* buffer = Buffer_Get(held.id);
    return buffer && s_generations[held.id] == held.generation ? buffer : nullptr;
}

void Buffer_DeleteHeld(BufferHeld held)
{
    if (Buffer_GetHeld(held)) Buffer_Delete(held.id);
}

// Generations start over as well, so a BufferHeld taken before this call must not be used after
// it.
void Buffer_DeleteAll()
{
    for (int i = 0; i < s_capacity; ++i) delete s_buffers[i];
    QS_FREE(s_buffers);
    QS_FREE(s_generations);
    s_buffers = nullptr;
    s_generations = nullptr;
    s_capacity = 0;
}

int Buffer_Capacity()
{
    return s_capacity;
}

bool Buffer_HoldsAddress(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < s_capacity; ++i) {
        const IBuffer* buffer = s_buffers[i];
        if (!buffer || !buffer->Data() || buffer->Size() <= 0) continue;
        const auto start = reinterpret_cast<uintptr_t>(buffer->Data());
        // The first test keeps the subtraction from wrapping below zero. The address just past the
        // last byte is outside.
        if (at >= start && at - start < static_cast<uintptr_t>(buffer->Size())) return true;
    }
    return false;
}
