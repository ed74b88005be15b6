// The vertex-buffer table, filling, freezing and drawing vertex buffers.
#include "Graphics/VertexBuffer.h"

#include <cstring>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/ShaderM.h"
#include "Graphics/TexturePageHandles.h"
#include "Graphics/TexturePages.h"
#include "Graphics/VertexFormat.h"

namespace {

// The table owns its buffers. An index is a slot number, a null slot is free, and growing moves
// the table but not the buffers it points to.
VertexBuffer** g_Buffers = nullptr;
int g_Slots = 0;

// Vertex data is limited to what a 32-bit byte count can hold with room to spare.
constexpr uint64_t kMaxCapacity = 0x7FFFFFFF;

void Report(const char* message) { ReportRuntimeError(message, true); }

// -1 means no texture; so does any other number up to the table's slot count
// that names no game texture; a larger number is a texture-page entry handle,
// followed only when it is live.
D3DTexture* ResolveTexture(int texture)
{
    // Game textures are tried first, so a number that names one is never read as a page-entry
    // handle.
    if (GR_Texture_Exists(texture)) return GR_Texture_GetD3D(texture);
    if (texture >= -1 && texture <= GR_Texture_Count()) return nullptr;
    const STexturePageEntry* entry = TPE_FromHandle(texture);
    return entry ? GR_Texture_GetD3D(entry->texture) : nullptr;
}

// Whole vertices of size bytes that the bytes written hold, at most count.
int32_t HeldVertices(const VertexBuffer* buffer, int32_t count, int32_t size)
{
    if (size <= 0 || count <= 0) return 0;
    // The division drops a partial vertex: 100 bytes at 24 bytes each hold 4, so a count of 6 is
    // cut to 4. This keeps later copies within the bytes written.
    const uint32_t held = buffer->bytesWritten / static_cast<uint32_t>(size);
    return held < static_cast<uint32_t>(count) ? static_cast<int32_t>(held) : count;
}

// The device copy of a frozen buffer, made again from the kept bytes after
// the device was lost.
void MakeHardware(VertexBuffer* buffer)
{
    FrozenVertexBuffer* record = buffer->hardware;
    // Does nothing for a buffer that was never frozen, or whose device copy still exists, or while
    // there is no device; it can therefore run before every frozen draw.
    if (!record || record->buffer || !HGPU_HasDevice()) return;
    GR_D3D_CreateVertexBuffer(record, buffer->format, buffer->vertexCount, 0);
    GR_D3D_UploadVertexBuffer(record, buffer->frozenBytes, HeldVertices(buffer, buffer->vertexCount, record->vertexSize));
}

// Adds whole vertices to the batch. When the builder gives no room, these vertices are dropped
// without a report.
void CopyInto(int kind, D3DTexture* texture, int format, const uint8_t* source, int32_t count, int32_t size)
{
    void* out = GR_VertexBuilder_AllocVerts(kind, texture, format, count);
    if (out) std::memcpy(out, source, static_cast<size_t>(count) * static_cast<size_t>(size));
}

}  // namespace

// Returns the lowest free slot, or -1 on failure. Slots are reused, so the index of a deleted
// buffer may later name another one.
int VertexBuffer_Create(uint32_t size)
{
    int index = 0;
    while (index < g_Slots && g_Buffers[index]) ++index;
    if (index == g_Slots) {
        // The table doubles: 32, 64, 128 slots. At this point index equals the old slot count,
        // which is the first of the new slots.
        const int grown = g_Slots == 0 ? 32 : g_Slots * 2;
        auto** table = static_cast<VertexBuffer**>(QS_REALLOC(g_Buffers, sizeof(VertexBuffer*) * grown));
        if (!table) return -1;
        for (int i = g_Slots; i < grown; ++i) table[i] = nullptr;
        g_Buffers = table;
        g_Slots = grown;
    }
    // The slot is filled only after the allocation succeeded, so a failure leaves it free. A size
    // of 0 is allowed: data stays null until VertexBuffer_ReserveVertex allocates it.
    uint8_t* data = nullptr;
    if (size > 0) {
        if (size > kMaxCapacity) return -1;
        data = static_cast<uint8_t*>(QS_ALLOC(size, true));
        if (!data) return -1;
    }
    auto* buffer = new VertexBuffer{};
    buffer->data = data;
    buffer->capacity = size;
    g_Buffers[index] = buffer;
    return index;
}

VertexBuffer* VertexBuffer_Get(int index) { return index >= 0 && index < g_Slots ? g_Buffers[index] : nullptr; }

void VertexBuffer_Delete(int index)
{
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (!buffer) return;
    if (buffer->hardware) {
        // The batch may still draw from it.
        GR_VertexBuilder_Flush();
        GR_D3D_ReleaseVertexBuffer(buffer->hardware);
        delete buffer->hardware;
    }
    // Freezing moves the bytes from data to frozenBytes, so the two never own the same block and
    // both can be released here.
    QS_FREE(buffer->data);
    QS_FREE(buffer->frozenBytes);
    delete buffer;
    g_Buffers[index] = nullptr;
}

void VertexBuffer_FreeAll()
{
    for (int i = 0; i < g_Slots; ++i) VertexBuffer_Delete(i);
    QS_FREE(g_Buffers);
    // Reset so that a later VertexBuffer_Create builds a new table from 32 slots.
    g_Buffers = nullptr;
    g_Slots = 0;
}

// Starts a new build from the first byte. The memory and its capacity are kept for reuse; only the
// counters and the building format change, while the format used for drawing stays.
void VertexBuffer_Begin(VertexBuffer* buffer, const VertexFormat* format)
{
    buffer->writtenMask = 0;
    buffer->buildingFormat = format->id;
    buffer->bytesWritten = 0;
    buffer->vertexCount = 0;
    buffer->elementCounter = 0;
    buffer->elementsPerVertex = static_cast<int32_t>(format->elements.size());
    buffer->vertexSize = format->size;
}

// Makes room for one whole vertex, or for size bytes if that is more. It may move the data, so
// pointers taken earlier from VertexBuffer_ElementPointer no longer hold after a successful
// growth.
bool VertexBuffer_ReserveVertex(VertexBuffer* buffer, uint32_t size)
{
    const uint64_t vertex = static_cast<uint64_t>(buffer->vertexSize > 0 ? buffer->vertexSize : 0);
    const uint64_t need = static_cast<uint64_t>(buffer->bytesWritten) + (vertex > size ? vertex : size);
    if (buffer->data && buffer->capacity >= need) return true;
    // Grows by half plus one vertex, so that long builds reallocate rarely. With capacity 100, 96
    // bytes written and 24-byte vertices, 120 are needed and 100 + 50 + 24 = 174 are allocated.
    // The sums are 64-bit so they cannot wrap before the limit is tested.
    uint64_t capacity = static_cast<uint64_t>(buffer->capacity) + buffer->capacity / 2 + vertex;
    if (capacity < need) capacity = need;
    if (capacity > kMaxCapacity) return false;
    auto* data = static_cast<uint8_t*>(QS_REALLOC(buffer->data, static_cast<size_t>(capacity)));
    if (!data) return false;
    buffer->data = data;
    buffer->capacity = static_cast<uint32_t>(capacity);
    return true;
}

// Gives the place of the next element of this type in the vertex being built, and marks it
// written. Capacity is not checked here, so room for the vertex must be reserved first. The caller
// must store the value through the pointer itself.
uint8_t* VertexBuffer_ElementPointer(VertexBuffer* buffer, int usage, int type)
{
    const VertexFormat* format = VertexFormat_Get(buffer->buildingFormat);
    if (!format) {
        Report("VERTEX BUILDER: vertex format invalid\n\n");
        return nullptr;
    }
    bool passedOver = false;
    for (const VertexFormatElement& element : format->elements) {
        // A negative usage accepts any usage, so elements are then chosen by type alone, in the
        // order of the format.
        if (element.type != type || (usage >= 0 && element.usage != usage)) continue;
        // A matching element that is already written is passed over for the next match, so two
        // elements of the same type and usage are filled one after the other.
        if (buffer->writtenMask & element.bit) {
            passedOver = true;
            continue;
        }
        uint8_t* place = buffer->data + buffer->bytesWritten + element.offset;
        buffer->writtenMask |= element.bit;
        // The last missing element completes the vertex: the mask starts again and bytesWritten
        // moves on. The place was worked out before that, so it still points into the finished
        // vertex.
        if (buffer->writtenMask == format->elementMask) {
            buffer->writtenMask = 0;
            ++buffer->vertexCount;
            buffer->bytesWritten += static_cast<uint32_t>(format->size);
        }
        return place;
    }
    // Tells the two failures apart: every match already written in this vertex, or no match in the
    // format.
    Report(passedOver ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                      : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
}

void VertexBuffer_Freeze(VertexBuffer* buffer)
{
    if (!buffer || buffer->frozen) return;
    auto* record = new FrozenVertexBuffer{};
    buffer->hardware = record;
    GR_D3D_CreateVertexBuffer(record, buffer->format, buffer->vertexCount, 0);
    // The vertex size is read from the record after creation, because the fresh record starts at
    // zero and HeldVertices would then give 0.
    GR_D3D_UploadVertexBuffer(record, buffer->data, HeldVertices(buffer, buffer->vertexCount, record->vertexSize));
    buffer->frozen = 1;
    // The bytes are handed over, not copied. They are kept for remaking the device copy and for
    // primitives that cannot be drawn frozen.
    buffer->frozenBytes = buffer->data;
    buffer->data = nullptr;
}

void VertexBuffer_Submit(VertexBuffer* buffer, int kind, int texture)
{
    D3DTexture* d3d = ResolveTexture(texture);
    // A frozen buffer is drawn from the device only for kinds that allow it; other kinds continue
    // below through the batch.
    if (buffer->frozen && GR_D3D_CanFreezePrimitive(kind)) {
        MakeHardware(buffer);
        GR_D3D_DrawVertexBuffer(kind, buffer->vertexCount, 0, buffer->format, d3d, buffer->hardware);
        return;
    }
    const VertexFormat* format = VertexFormat_Get(buffer->format);
    if (!format) {
        Report("vertex_submit: vertex format invalid");
        return;
    }
    // Without a current shader the fixed-function path draws, and it needs position and colour in
    // the format.
    if (Shader_GetCurrent() < 0 && !GR_D3D_FormatHasPositionColour(format->usageMask)) {
        Report("vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
               "position and colour)");
        return;
    }
    // A frozen buffer keeps its bytes aside; fans are drawn from them through the batch.
    const uint8_t* source = buffer->frozen ? buffer->frozenBytes : buffer->data;
    const int32_t size = format->size;
    int32_t remaining = HeldVertices(buffer, buffer->vertexCount, size);
    // A list's leftover vertices (less than a whole line or triangle) stay
    // out: in the batch they would shift every primitive drawn after them.
    const int step = kind == PR_POINTLIST ? 1 : kind == PR_LINELIST ? 2 : kind == PR_TRIANGLELIST ? 3 : 0;
    // A triangle list of 100 vertices keeps 99. Strips and fans have step 0 and are left whole.
    if (step > 1) remaining -= remaining % step;
    if (!source || remaining <= 0) return;
    const int maxVerts = GR_VertexBuilder_GetMaxVerts();
    const int64_t maxBytes = GR_VertexBuilder_GetMaxBytes();
    // Both limits are strict, so a buffer that exactly fills the batch takes the path below. The
    // product is 64-bit to avoid overflow.
    if (static_cast<int64_t>(size) * remaining < maxBytes && remaining < maxVerts) {
        CopyInto(kind, d3d, buffer->format, source, remaining, size);
        return;
    }
    // Only lists can be cut into batches.
    if (step == 0) return;
    // The size cannot be zero here, since HeldVertices would have returned 0 and ended the call
    // above.
    int32_t chunk = static_cast<int32_t>(maxBytes / size);
    if (chunk > maxVerts) chunk = maxVerts;
    // Each batch must end on a whole primitive. If 1000 bytes fit and a vertex takes 24, 41
    // vertices are cut to 39 for triangles, and 99 vertices go out as 39, 39 and 21.
    chunk -= chunk % step;
    if (chunk <= 0) return;
    while (remaining > 0) {
        const int32_t count = remaining < chunk ? remaining : chunk;
        CopyInto(kind, d3d, buffer->format, source, count, size);
        source += static_cast<size_t>(count) * static_cast<size_t>(size);
        remaining -= count;
    }
}

void VertexBuffer_FreeHardwareBuffers()
{
    // Only the device copies go; the records and kept bytes stay, so MakeHardware can build them
    // again at a later draw.
    for (int i = 0; i < g_Slots; ++i)
        if (g_Buffers[i] && g_Buffers[i]->hardware) GR_D3D_ReleaseVertexBuffer(g_Buffers[i]->hardware);
}

// Describes bytes that are already in the buffer: nothing is copied or checked against the
// capacity. Setting buildingFormat to -1 ends any build, so VertexBuffer_Begin must come before
// further elements.
void VertexBuffer_SetContents(VertexBuffer* buffer, uint32_t bytes, int32_t vertexCount, const VertexFormat* format)
{
    buffer->bytesWritten = bytes;
    buffer->vertexCount = vertexCount;
    buffer->format = format->id;
    buffer->buildingFormat = -1;
    buffer->elementsPerVertex = static_cast<int32_t>(format->elements.size());
    buffer->vertexSize = format->size;
    buffer->elementCounter = 0;
    buffer->writtenMask = 0;
}
