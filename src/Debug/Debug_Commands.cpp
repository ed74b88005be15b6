#include "Debug/Debug_Commands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Value.h"
#include "Debug/Debug_GameData.h"
#include "Debug/Debug_Main.h"
#include "Debug/Debug_Watch.h"
#include "Debug/Debug_Wire.h"
#include "Debug/Profiler.h"
#include "Graphics/Graphics_Snapshot.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/TexturesM.h"
#include "Host/Host_Memory.h"
#include "Interpreter/VM_Interpreter.h"
#include "Network/kvSocket.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"

namespace {
constexpr int32_t kBufferPage = 1024;
constexpr int32_t kMaxArrayRows = 10;
constexpr int64_t kMaxReplyBytes = int64_t(128) << 20;
// An image is read back a band of rows of about this size a piece.
constexpr int32_t kImageBandBytes = 1 << 20;
constexpr int32_t kPieceStartBytes = 4096;

enum ItemResult {
    kItemDone,
    kItemMore,  // not whole yet: an image's rows still to read
    kItemStop,  // the request ran out: its later items are not answered
    kItemWait,  // not begun: a watch waits for a service of its own
};

uint32_t MemoryInUse()
{
    const int64_t used = int64_t(HostMemory_HeapInUse()) - Debug_OwnBytes();
    return uint32_t(std::clamp<int64_t>(used, 0, INT64_C(0xFFFFFFFF)));
}

void Status(DebugRequest& in, IBuffer* out)
{
    const uint32_t echo = in.U32();
    const int32_t flags = in.S32();
    DW_U32(out, Debug_IsPaused() ? 1 : 0);
    DW_U32(out, echo);
    DW_S32(out, Debug_TakeAverageFrameTime());
    DW_U32(out, MemoryInUse());
    DW_U64(out, 0);
    Debug_SendOutput(out);
    CProfiler::SetEnabled((flags & 1) != 0);
    Debug_SetFramePacingOff((flags & 2) != 0);
    CProfiler::WriteToBuffer(out);
}

// A count read from the request, capped by the items of itemBytes each that
// can still follow it.
uint32_t Count(DebugRequest& in, int32_t itemBytes)
{
    const uint32_t count = in.U32();
    return std::min<uint32_t>(count, uint32_t(in.Remaining() / itemBytes));
}

// Writes a count read from the request (capped as Count does); the items
// that follow.
uint32_t WriteCount(DebugRequest& in, IBuffer* out, int32_t itemBytes)
{
    const uint32_t count = Count(in, itemBytes);
    DW_U32(out, count);
    return count;
}

void Instance(DebugRequest& in, IBuffer* out)
{
    const int32_t id = in.S32();
    DW_S32(out, id);
    CInstance* instance = id >= 0 ? Instance_Find(id) : nullptr;
    DW_U32(out, instance ? 1 : 0);
    if (instance) Debug_WriteInstance(out, instance);
}

void Object(DebugRequest& in, IBuffer* out)
{
    const uint64_t handle = in.U64();
    DW_U64(out, handle);
    KVObjectBase* object = Debug_ObjectOf(handle);
    DW_U32(out, object ? 1 : 0);
    if (object) Debug_WriteObjectProperties(out, object);
}

void State(DebugRequest& in, IBuffer* out)
{
    const int32_t flags = in.S32();
    const bool paused = Debug_IsPaused();
    DW_U32(out, paused ? 1 : 0);
    if (!paused) {
        Debug_WriteSummary(out, flags);
        return;
    }
    DW_U32(out, MemoryInUse());
    DW_U64(out, 0);
    Debug_WritePausedState(out, flags);
}

void Array(DebugRequest& in, IBuffer* out)
{
    const uint64_t handle = in.U64();
    const int32_t first = in.S32();
    const RefArray* array = Debug_ArrayOf(handle);
    const int32_t rows = array && array->rows ? array->rowCount : 0;
    int32_t sent;
    if (first < 0) sent = rows <= kMaxArrayRows ? rows : 0;
    else sent = std::clamp(rows - first, 0, kMaxArrayRows);
    const int32_t from = first < 0 ? 0 : first;
    DW_U64(out, handle);
    DW_U32(out, uint32_t(rows));
    DW_U32(out, uint32_t(from));
    DW_U32(out, uint32_t(sent));
    for (int32_t r = from; r < from + sent; ++r) {
        const RefArrayRow& row = array->rows[r];
        const int32_t length = row.elements ? row.length : 0;
        DW_U32(out, uint32_t(length));
        for (int32_t c = 0; c < length; ++c) DW_Value(out, &row.elements[c]);
    }
}

void Structure(DebugRequest& in, IBuffer* out)
{
    const uint32_t kind = in.U32();
    const int32_t index = in.S32();
    const int32_t start = in.S32();
    DW_U32(out, kind);
    DW_U32(out, uint32_t(index));
    DW_U32(out, uint32_t(start < 0 ? 0 : start));
    Debug_WriteDsPage(out, kind, index, start);
}

void BufferPage(DebugRequest& in, IBuffer* out)
{
    const int32_t index = in.S32();
    const uint32_t page = in.U32();
    DW_S32(out, index);
    const IBuffer* buffer = Buffer_Get(index);
    if (!buffer) {
        DW_U32(out, 0xFFFFFFFFu);
        return;
    }
    const int32_t size = buffer->Size();
    int64_t offset = int64_t(page) * kBufferPage;
    if (offset >= size) offset = size > 0 ? int64_t((size - 1) / kBufferPage) * kBufferPage : 0;
    const int32_t bytes = int32_t(std::clamp<int64_t>(size - offset, 0, kBufferPage));
    DW_U32(out, uint32_t(size));
    DW_U32(out, uint32_t(buffer->Kind()));
    DW_U32(out, uint32_t(buffer->Alignment()));
    DW_U32(out, uint32_t(buffer->Position()));
    DW_U32(out, uint32_t(offset));
    DW_U32(out, uint32_t(bytes));
    if (bytes > 0) out->WriteBytes(buffer->Data() + offset, 1, bytes);
}

void SetValue(DebugRequest& in, IBuffer* out)
{
    const uint32_t kind = in.U32();
    const int32_t index = in.S32();
    const int32_t position = in.S32();
    const int32_t row = in.S32();
    const uint32_t valueKind = in.U32();
    ScriptValue value = ScriptValue_Undefined();
    if (valueKind == 1) {
        const std::string text = in.Text();
        ScriptValue_SetString(&value, text.c_str());
    } else {
        value = ScriptValue_Real(in.F64());
    }
    const bool set = !in.failed && Debug_SetDsValue(kind, index, position, row, &value);
    ScriptValue_SetUndefined(&value);
    DW_U32(out, set ? 1 : 0);
}

// The reply's length so far.
int64_t Position(const DebugReplyJob& job) { return job.stored + job.piece->Position(); }

// Moves the piece's bytes to the end of the blocks.
void Store(DebugReplyJob& job)
{
    const uint8_t* bytes = job.piece->Data();
    int32_t left = job.piece->Position();
    while (left > 0) {
        if (job.blocks.empty() || job.blocks.back()->Position() == kDebugReplyBlock)
            job.blocks.push_back(std::make_unique<IBuffer>(kDebugReplyBlock, eBuffer_Fixed, 1));
        IBuffer& block = *job.blocks.back();
        const int32_t n = std::min(left, kDebugReplyBlock - block.Position());
        block.WriteBytes(bytes, 1, n);
        bytes += n;
        left -= n;
        job.stored += n;
    }
    job.piece->Seek(eBuffer_SeekStart, 0);
}

// Overwrites the u32 at a reply's offset, in the blocks or the piece.
void Patch(DebugReplyJob& job, int64_t offset, uint32_t value)
{
    if (offset >= job.stored) {
        DW_PatchU32(job.piece.get(), int32_t(offset - job.stored), value);
        return;
    }
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    int64_t start = 0;
    int i = 0;
    for (const std::unique_ptr<IBuffer>& block : job.blocks) {
        const int64_t end = start + block->Position();
        for (; i < 4 && offset + i < end; ++i) block->Data()[offset + i - start] = bytes[i];
        if (i == 4) return;
        start = end;
    }
}

// Cuts the reply back to its first length bytes.
void Truncate(DebugReplyJob& job, int64_t length)
{
    if (length >= job.stored) {
        job.piece->Seek(eBuffer_SeekStart, int32_t(length - job.stored));
        return;
    }
    job.piece->Seek(eBuffer_SeekStart, 0);
    while (job.stored > length) {
        IBuffer& last = *job.blocks.back();
        const int64_t before = job.stored - last.Position();
        if (before >= length) {
            job.stored = before;
            job.blocks.pop_back();
        } else {
            last.Seek(eBuffer_SeekStart, int32_t(length - before));
            job.stored = length;
        }
    }
}

// The next band of the image's rows, read back into the reply; false when
// it cannot be read (its copy went with the device).
bool ReadBand(IBuffer* out, DebugImageRead& image)
{
    const int32_t rowBytes = image.width * 4;
    const int32_t rows = std::min(std::max(1, kImageBandBytes / rowBytes), image.height - image.row);
    uint32_t* pixels = GR_Snapshot_ReadRows(image.copy.handle, image.row, rows);
    if (!pixels) return false;
    out->WriteBytes(pixels, 4, image.width * rows);
    MemoryManager::Free(pixels);
    image.row += rows;
    return true;
}

// One image read back: the texture of a texture id, or of a surface with
// the surface flag, as it stands when its read begins (a copy is read), a
// band of rows a piece. The first piece writes the image's record and its
// first band. An image that would take the reply past its limit (so that no
// request makes it grow without bound), or that cannot be read, is answered
// as missing (-1).
ItemResult Image(DebugReplyJob& job)
{
    DebugRequest& in = job.in;
    IBuffer* out = job.piece.get();
    DebugImageRead& image = job.image;
    if (!image.copy.handle) {
        const int32_t id = in.S32();
        const bool texture = in.U32() != 0;
        int32_t textureId = id;
        int32_t surfaceId = -1;
        if (!texture) {
            const SSurface* surface = GR_Surface_Get(id);
            textureId = surface ? surface->texture : -1;
            surfaceId = id;
        }
        D3DTexture* d3d = textureId >= 0 ? GR_Texture_GetD3D(textureId) : nullptr;
        const int64_t bytes = d3d ? int64_t(d3d->width) * d3d->height * 4 : 0;
        image = DebugImageRead{};
        if (bytes > 0 && Position(job) + 20 + bytes <= kMaxReplyBytes) image.copy.handle = GR_Snapshot_Take(d3d);
        if (!image.copy.handle) {
            DW_S32(out, -1);
            return kItemDone;
        }
        image.width = d3d->width;
        image.height = d3d->height;
        image.itemAt = Position(job);
        DW_S32(out, textureId);
        DW_S32(out, surfaceId);
        DW_U32(out, uint32_t(image.width));
        DW_U32(out, uint32_t(image.height));
        DW_U32(out, uint32_t(bytes));
    }
    if (!ReadBand(out, image)) {
        Truncate(job, image.itemAt);
        DW_S32(out, -1);
        image = DebugImageRead{};
        return kItemDone;
    }
    if (image.row < image.height) return kItemMore;
    image = DebugImageRead{};
    return kItemDone;
}

// Writes what comes before a request's items; the items that follow.
uint32_t Begin(uint32_t sub, DebugRequest& in, IBuffer* out, DebugReplyJob& job)
{
    switch (sub) {
    case 1: Status(in, out); return 0;
    case 7: return WriteCount(in, out, 4);
    case 8: case 16: case 18: return WriteCount(in, out, 8);
    case 10:
        // The count is of the watches answered, known once they are.
        job.countAt = Position(job);
        job.answered = 0;
        DW_U32(out, 0);
        return in.U32();
    case 11: State(in, out); return 0;
    case 12: case 13: return WriteCount(in, out, 12);
    case 17: SetValue(in, out); return 0;
    default:
        LogConsole->Output("Debug_ReadCommand: unknown command %d\n", int(sub));
        return 0;
    }
}

ItemResult Item(uint32_t sub, DebugRequest& in, IBuffer* out, DebugReplyJob& job)
{
    switch (sub) {
    case 7: Instance(in, out); break;
    case 8: Object(in, out); break;
    case 10:
        if (job.watchMicroseconds <= 0) return kItemWait;
        if (in.failed || !Debug_ReadWatch(in, out, job.watchMicroseconds)) return kItemStop;
        Patch(job, job.countAt, ++job.answered);
        break;
    case 12: Array(in, out); break;
    case 13: Structure(in, out); break;
    case 16: BufferPage(in, out); break;
    case 18: return Image(job);
    default: break;
    }
    return kItemDone;
}

// Begins the job's next request (the batch's next); false when none is left.
bool NextRequest(DebugReplyJob& job)
{
    IBuffer* out = job.piece.get();
    if (job.command != 19) {
        if (job.begun) return false;
        job.begun = true;
        job.sub = job.command;
    } else {
        if (!job.begun) {
            job.begun = true;
            job.batchCountAt = Position(job);
            DW_U32(out, 0);
            job.batchLeft = job.in.S32();
        }
        if (job.batchLeft <= 0) return false;
        --job.batchLeft;
        job.sub = job.in.U32();
        if (job.in.failed || job.sub == 19) {
            job.batchLeft = 0;
            return false;
        }
        DW_U32(out, job.sub);
        Patch(job, job.batchCountAt, ++job.batchAnswered);
    }
    job.itemsLeft = Begin(job.sub, job.in, out, job);
    return true;
}
}  // namespace

DebugSnapshot& DebugSnapshot::operator=(DebugSnapshot&& other) noexcept
{
    if (this != &other) {
        GR_Snapshot_Release(handle);
        handle = other.handle;
        other.handle = 0;
    }
    return *this;
}

DebugSnapshot::~DebugSnapshot() { GR_Snapshot_Release(handle); }

void Debug_BeginReply(IBuffer* reply, uint32_t command)
{
    reply->Seek(eBuffer_SeekStart, 0);
    DW_U32(reply, kDebugFrameMagic);
    DW_U32(reply, 0);
    DW_U32(reply, command);
}

void Debug_EndReply(IBuffer* reply) { DW_PatchU32(reply, 4, uint32_t(reply->Position())); }

void Debug_BeginJob(DebugReplyJob& job, uint32_t command, const uint8_t* request, int32_t size)
{
    job = DebugReplyJob{};
    job.request.assign(request, request + size);
    job.in = DebugRequest(job.request.data(), size);
    for (int i = 0; i < 4; ++i) job.in.U32();
    job.command = command;
    job.piece = std::make_unique<IBuffer>(kPieceStartBytes, eBuffer_Grow, 1);
    Debug_BeginReply(job.piece.get(), command);
}

bool Debug_StepJob(DebugReplyJob& job)
{
    if (job.done) return true;
    job.waiting = false;
    if (job.itemsLeft > 0) {
        const ItemResult result = Item(job.sub, job.in, job.piece.get(), job);
        if (result == kItemWait) {
            job.waiting = true;
            return false;
        }
        if (result != kItemMore) job.itemsLeft = result == kItemStop ? 0 : job.itemsLeft - 1;
    } else {
        NextRequest(job);
    }
    // The reply ends with the piece that leaves nothing to do, so that it
    // goes out in the service that wrote its last piece (one that ends the
    // game too).
    const bool more = job.command == 19 ? job.batchLeft > 0 : !job.begun;
    if (job.itemsLeft == 0 && !more) {
        Patch(job, 4, uint32_t(Position(job)));
        job.done = true;
    }
    Store(job);
    return job.done;
}

int64_t Debug_JobBytes(const DebugReplyJob& job)
{
    if (!job.piece) return 0;
    const DebugImageRead& image = job.image;
    const int64_t toCome = image.copy.handle ? int64_t(image.height - image.row) * image.width * 4 : 0;
    return Position(job) + toCome;
}

void Debug_SetBreakpoints(const uint8_t* request, int32_t size)
{
    DebugRequest in(request, size);
    for (int i = 0; i < 4; ++i) in.U32();
    const uint32_t count = Count(in, 12);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t reference = in.U64();
        const uint32_t set = in.U32();
        uint32_t* word = Debug_InstructionAt(reference);
        if (!word) {
            LogConsole->Output("Debug_SetBreakpoints: no instruction at 0x%llx\n",
                               static_cast<unsigned long long>(reference));
            continue;
        }
        if (set) VM_AddBreakpoint(word);
        else VM_RemoveBreakpoint(word);
    }
}
