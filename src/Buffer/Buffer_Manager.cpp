#include "Buffer/Buffer_Manager.h"

#include <cstdio>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"

namespace {
IBuffer** s_buffers = nullptr;
int s_capacity = 0;

int Store(IBuffer* buffer)
{
    const int id = Buffer_AllocIndex();
    if (id < 0) {
        delete buffer;
        return -1;
    }
    s_buffers[id] = buffer;
    return id;
}
}  // namespace

int Buffer_AllocIndex()
{
    for (int i = 0; i < s_capacity; ++i)
        if (!s_buffers[i]) return i;
    const int capacity = s_capacity ? s_capacity * 2 : 32;
    auto* grown = static_cast<IBuffer**>(QS_REALLOC(s_buffers, sizeof(IBuffer*) * size_t(capacity)));
    if (!grown) return -1;
    for (int i = s_capacity; i < capacity; ++i) grown[i] = nullptr;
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
}

void Buffer_DeleteAll()
{
    for (int i = 0; i < s_capacity; ++i) delete s_buffers[i];
    QS_FREE(s_buffers);
    s_buffers = nullptr;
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
        if (at >= start && at - start < static_cast<uintptr_t>(buffer->Size())) return true;
    }
    return false;
}
