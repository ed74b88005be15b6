#include "Debug/Debug_Commands.h"

#include <algorithm>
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
#include "Graphics/Graphics_FunctionsM.h"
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

void Instances(DebugRequest& in, IBuffer* out)
{
    const uint32_t count = Count(in, 4);
    DW_U32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = in.S32();
        DW_S32(out, id);
        CInstance* instance = id >= 0 ? Instance_Find(id) : nullptr;
        DW_U32(out, instance ? 1 : 0);
        if (instance) Debug_WriteInstance(out, instance);
    }
}

void Objects(DebugRequest& in, IBuffer* out)
{
    const uint32_t count = Count(in, 8);
    DW_U32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t handle = in.U64();
        DW_U64(out, handle);
        KVObjectBase* object = Debug_ObjectOf(handle);
        DW_U32(out, object ? 1 : 0);
        if (object) Debug_WriteObjectProperties(out, object);
    }
}

void Watches(DebugRequest& in, IBuffer* out)
{
    const int32_t countAt = out->Position();
    DW_U32(out, 0);
    uint32_t answered = 0;
    const uint32_t count = in.U32();
    for (uint32_t i = 0; i < count && !in.failed; ++i) {
        if (!Debug_ReadWatch(in, out)) break;
        ++answered;
    }
    DW_PatchU32(out, countAt, answered);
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

void Arrays(DebugRequest& in, IBuffer* out)
{
    const uint32_t count = Count(in, 12);
    DW_U32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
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
}

void Structures(DebugRequest& in, IBuffer* out)
{
    const uint32_t count = Count(in, 12);
    DW_U32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = in.U32();
        const int32_t index = in.S32();
        const int32_t start = in.S32();
        DW_U32(out, kind);
        DW_U32(out, uint32_t(index));
        DW_U32(out, uint32_t(start < 0 ? 0 : start));
        Debug_WriteDsPage(out, kind, index, start);
    }
}

void Buffers(DebugRequest& in, IBuffer* out, const uint8_t* request)
{
    const uint32_t count = Count(in, 8);
    DW_U32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t index = in.S32();
        const uint32_t page = in.U32();
        DW_S32(out, index);
        const IBuffer* buffer = Buffer_Get(index);
        if (!buffer || buffer == out || buffer->Data() == request) {
            DW_U32(out, 0xFFFFFFFFu);
            continue;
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

// Textures and surfaces are not read back for the debugger: every image is
// answered as missing.
// One image read back: the texture of a texture id, or of a surface with
// the surface flag. The pixels are refused (-1) when they would take the
// reply past its limit, so that no request makes it grow without bound.
void Image(IBuffer* out, int32_t id, bool texture)
{
    int32_t textureId = id;
    int32_t surfaceId = -1;
    if (!texture) {
        const SSurface* surface = GR_Surface_Get(id);
        textureId = surface ? surface->texture : -1;
        surfaceId = id;
    }
    D3DTexture* d3d = textureId >= 0 ? GR_Texture_GetD3D(textureId) : nullptr;
    const int64_t bytes = d3d ? int64_t(d3d->width) * d3d->height * 4 : 0;
    uint32_t* pixels = bytes > 0 && out->Position() + bytes <= kMaxReplyBytes
                           ? GR_D3D_ReadTextureRegion(d3d, 0, 0, d3d->width, d3d->height)
                           : nullptr;
    if (!pixels) {
        DW_S32(out, -1);
        return;
    }
    DW_S32(out, textureId);
    DW_S32(out, surfaceId);
    DW_U32(out, uint32_t(d3d->width));
    DW_U32(out, uint32_t(d3d->height));
    DW_U32(out, uint32_t(bytes));
    out->WriteBytes(pixels, 4, int32_t(bytes / 4));
    MemoryManager::Free(pixels);
}

void Images(DebugRequest& in, IBuffer* out)
{
    const uint32_t count = Count(in, 8);
    DW_U32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = in.S32();
        const bool texture = in.U32() != 0;
        Image(out, id, texture);
    }
}

void ReadCommand(uint32_t sub, DebugRequest& in, IBuffer* out, const uint8_t* request)
{
    switch (sub) {
    case 1: Status(in, out); break;
    case 7: Instances(in, out); break;
    case 8: Objects(in, out); break;
    case 10: Watches(in, out); break;
    case 11: State(in, out); break;
    case 12: Arrays(in, out); break;
    case 13: Structures(in, out); break;
    case 16: Buffers(in, out, request); break;
    case 17: SetValue(in, out); break;
    case 18: Images(in, out); break;
    default:
        LogConsole->Output("Debug_ReadCommand: unknown command %d\n", int(sub));
        break;
    }
}
}  // namespace

void Debug_BeginReply(IBuffer* reply, uint32_t command)
{
    reply->Seek(eBuffer_SeekStart, 0);
    DW_U32(reply, kDebugFrameMagic);
    DW_U32(reply, 0);
    DW_U32(reply, command);
}

void Debug_EndReply(IBuffer* reply) { DW_PatchU32(reply, 4, uint32_t(reply->Position())); }

void Debug_Reply(uint32_t command, kvSocket* link, IBuffer* reply, const uint8_t* request, int32_t size)
{
    Debug_BeginReply(reply, command);
    DebugRequest in(request, size);
    for (int i = 0; i < 4; ++i) in.U32();
    if (command == 19) {
        const int32_t countAt = reply->Position();
        DW_U32(reply, 0);
        const int32_t count = in.S32();
        int32_t answered = 0;
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t sub = in.U32();
            if (in.failed || sub == 19) break;
            DW_U32(reply, sub);
            ReadCommand(sub, in, reply, request);
            ++answered;
        }
        DW_PatchU32(reply, countAt, uint32_t(answered));
    } else {
        ReadCommand(command, in, reply, request);
    }
    Debug_EndReply(reply);
    Debug_LinkSend(link, reply);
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
