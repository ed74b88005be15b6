// The vertex buffer built-ins with the checked writers: every call is
// validated and every element is put in its place in the vertex, whatever
// order the elements come in.
#include "Function/Function_Vertex.h"

#include <cstdint>
#include <cstdio>

#include "Base/ErrorReport.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Function/Function_VertexWriters.h"
#include "Graphics/VertexBuffer.h"
#include "Graphics/VertexFormat.h"

using namespace vertex_writers;

namespace {
using Args = ScriptValue*;

// Starting size in bytes for vertex_create_buffer, which takes no size from the script.
constexpr uint32_t kDefaultSize = 32768;
// Lower limit in bytes for vertex_create_buffer_ext and vertex_create_buffer_from_buffer: a
// request for 100 bytes gets 256. The form with offset and count does not apply it.
constexpr uint32_t kMinimumSize = 256;

// Callers return right after this and do not count on the report to end the script.
void Report(const char* message) { ReportRuntimeError(message, true); }

// The common check of the writers; the buffer with room for the vertex
// being written, null (reported) when nothing may be written.
VertexBuffer* CheckWrite(ScriptValue* r, int argc, Args a, int count)
{
    ScriptValue_SetReal(r, 0);
    if (argc != count) {
        Report("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    VertexBuffer* buffer = VertexBuffer_Get(Arg_Int32(a, 0));
    if (!buffer || buffer->frozen) {
        Report("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    if (buffer->buildingFormat == -1) {
        Report("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    // A mask of 0 means that no element of the current vertex has been written, so room is
    // reserved once, at the start of each vertex. Later elements of the same vertex go into the
    // space already reserved.
    if (buffer->writtenMask == 0 && !VertexBuffer_ReserveVertex(buffer, 0)) return nullptr;
    return buffer;
}

// The place of an element of that usage (-1: any) and type in the vertex being written.
uint8_t* Place(ScriptValue* r, int argc, Args a, int count, int usage, int type)
{
    // The element's place comes from the format, by usage and type, and not from the order of the
    // calls. When the check fails or no place is found the pointer is null, and the writers below
    // then store nothing.
    VertexBuffer* buffer = CheckWrite(r, argc, a, count);
    return buffer ? VertexBuffer_ElementPointer(buffer, usage, type) : nullptr;
}

// The pattern of all these writers: the count includes the buffer in argument 0, so two floats
// need 3 arguments, and StoreFloats starts reading at argument 1.
QS_BUILTIN(F_Position)
{
    if (uint8_t* p = Place(result, argc, args, 3, VERTEX_USE_POSITION, VERTEX_TYPE_FLOAT2)) StoreFloats(p, args, 1, 2);
}
QS_BUILTIN(F_Position3D)
{
    if (uint8_t* p = Place(result, argc, args, 4, VERTEX_USE_POSITION, VERTEX_TYPE_FLOAT3)) StoreFloats(p, args, 1, 3);
}
QS_BUILTIN(F_Colour)
{
    // Colour and alpha arrive as two arguments but fill one 32-bit element, so they are joined
    // before the store. vertex_argb fills the same element with a word the script has already put
    // together.
    if (uint8_t* p = Place(result, argc, args, 3, VERTEX_USE_COLOUR, VERTEX_TYPE_COLOUR))
        StoreWord(p, ColourWord(Arg_UInt32(args, 1), Arg_Float(args, 2)));
}
QS_BUILTIN(F_Argb)
{
    if (uint8_t* p = Place(result, argc, args, 2, VERTEX_USE_COLOUR, VERTEX_TYPE_COLOUR)) StoreWord(p, Arg_UInt32(args, 1));
}
QS_BUILTIN(F_Texcoord)
{
    if (uint8_t* p = Place(result, argc, args, 3, VERTEX_USE_TEXCOORD, VERTEX_TYPE_FLOAT2)) StoreFloats(p, args, 1, 2);
}
QS_BUILTIN(F_Normal)
{
    if (uint8_t* p = Place(result, argc, args, 4, VERTEX_USE_NORMAL, VERTEX_TYPE_FLOAT3)) StoreFloats(p, args, 1, 3);
}
// N serves as float count and as element type at once, so the float types must be numbered by
// their component count. vertex_float3 thus expects 4 arguments and looks for type 3. The usage of
// -1 lets it fill an element of any usage.
template <int N>
QS_BUILTIN(F_Float)
{
    if (uint8_t* p = Place(result, argc, args, N + 1, -1, N)) StoreFloats(p, args, 1, N);
}
QS_BUILTIN(F_UByte4)
{
    if (uint8_t* p = Place(result, argc, args, 5, -1, VERTEX_TYPE_UBYTE4)) StoreUByte4(p, args);
}

QS_BUILTIN(F_Submit)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 3) {
        Report("vertex_submit: Illegal argument count");
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(Arg_Int32(args, 0));
    if (!buffer) {
        Report("vertex_submit: Illegal vertex buffer specified.");
        return;
    }
    // The format is filled in by vertex_end or by the creation from a byte buffer; while it is -1
    // there is no finished content to draw.
    if (buffer->format == -1) {
        Report("vertex_submit: Must finish with vertex_end() before submitting.");
        return;
    }
    const int kind = Arg_Int32(args, 1);
    // The highest kind allowed depends on the buffer: a frozen one stops at triangle strips, while
    // one that is not frozen may also be drawn as a triangle fan.
    if (kind < PR_POINTLIST || kind > (buffer->frozen ? PR_TRIANGLESTRIP : PR_TRIANGLEFAN)) {
        Report("vertex_submit: Primitive type error.");
        return;
    }
    VertexBuffer_Submit(buffer, kind, TextureArgument(args, 2));
}

QS_BUILTIN(F_Freeze)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 1) {
        Report("vertex_freeze: Illegal argument count");
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(Arg_Int32(args, 0));
    if (!buffer || buffer->frozen) {
        Report("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    // An open vertex_begin has to be closed first, because vertex_end refuses frozen buffers and
    // could no longer finish the job.
    if (buffer->buildingFormat != -1) {
        Report("vertex_freeze: must end the vertex builder first");
        return;
    }
    VertexBuffer_Freeze(buffer);
}

QS_BUILTIN(F_CreateBuffer)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 0) {
        Report("vertex_create_buffer: Illegal argument count");
        return;
    }
    // The script receives the index, which the other built-ins turn back into the buffer with
    // VertexBuffer_Get.
    ScriptValue_SetReal(result, VertexBuffer_Create(kDefaultSize));
}

QS_BUILTIN(F_CreateBufferExt)
{
    ScriptValue_SetReal(result, -1);
    if (!Arg_Need(argc, 1, "vertex_create_buffer_ext")) return;
    const uint32_t size = Arg_UInt32(args, 0);
    ScriptValue_SetReal(result, VertexBuffer_Create(size < kMinimumSize ? kMinimumSize : size));
}

QS_BUILTIN(F_DeleteBuffer)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 1) {
        Report("vertex_delete_buffer: Illegal argument count");
        return;
    }
    const uint32_t index = Arg_UInt32(args, 0);
    // The range is tested before the cast, so a number above 2,147,483,647 cannot turn into a
    // negative index on its way to VertexBuffer_Get.
    if (index > INT32_MAX || !VertexBuffer_Get(static_cast<int>(index))) {
        Report("vertex_delete_buffer: Invalid vertex buffer specified");
        return;
    }
    VertexBuffer_Delete(static_cast<int>(index));
}

QS_BUILTIN(F_Begin)
{
    ScriptValue_SetReal(result, 0);
    if (argc != 2) {
        Report("vertex_begin: Illegal argument count");
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(Arg_Int32(args, 0));
    if (!buffer || buffer->frozen) {
        Report("vertex_begin: Illegal vertex buffer specified.");
        return;
    }
    const VertexFormat* format = VertexFormat_Get(Arg_Int32(args, 1));
    if (!format) {
        Report("vertex_create_buffer: Illegal vertex format specified");
        return;
    }
    // Called only when both buffer and format have been found, so a bad format leaves the buffer
    // as it was. The writers refuse a buffer until its buildingFormat is set.
    VertexBuffer_Begin(buffer, format);
}

QS_BUILTIN(F_End)
{
    ScriptValue_SetReal(result, 0);
    if (argc != 1) {
        Report("vertex_end: Illegal argument count");
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(Arg_Int32(args, 0));
    if (!buffer || buffer->frozen) {
        Report("vertex_end: Illegal vertex buffer specified.");
        return;
    }
    // A mask other than 0 means that the current vertex still lacks elements. The buffer stays
    // open after this report, so the script can write the rest and call vertex_end again.
    if (buffer->writtenMask != 0) {
        Report("vertex_end: Must finish writing vertex before end.");
        return;
    }
    // The format moves from being built to finished: vertex_submit looks at the first field, the
    // writers and vertex_freeze at the second. The order matters, since the second line erases the
    // value that the first one copies.
    buffer->format = buffer->buildingFormat;
    buffer->buildingFormat = -1;
}

QS_BUILTIN(F_GetNumber)
{
    ScriptValue_SetReal(result, 0);
    if (argc != 1) {
        Report("vertex_get_number: Illegal argument count");
        return;
    }
    const VertexBuffer* buffer = VertexBuffer_Get(Arg_Int32(args, 0));
    if (!buffer) {
        Report("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    ScriptValue_SetReal(result, buffer->vertexCount);
}

QS_BUILTIN(F_GetBufferSize)
{
    ScriptValue_SetReal(result, -1);
    // A missing argument and an unknown buffer share one path and one message. Arguments beyond
    // the first are ignored.
    const VertexBuffer* buffer = argc >= 1 ? VertexBuffer_Get(Arg_Int32(args, 0)) : nullptr;
    if (!buffer) {
        FatalRuntimeError("Vertex Buffer index is out of range");
        return;
    }
    // This is the space allocated in bytes, not the part filled with vertices.
    ScriptValue_SetReal(result, buffer->capacity);
}

// The byte buffer and format of the two vertex_create_buffer_from_buffer
// forms, reported in the name of the form.
bool FromBufferSources(Args a, const char* name, IBuffer** bytes, const VertexFormat** format)
{
    // On false the output pointers must not be used. The byte buffer is looked up first, so when
    // both arguments are bad only the buffer is reported.
    char text[160];
    *bytes = Buffer_Get(Arg_Int32(a, 0));
    if (!*bytes) {
        std::snprintf(text, sizeof text, "%s: specified buffer doesn't exists", name);
        Report(text);
        return false;
    }
    *format = VertexFormat_Get(Arg_Int32(a, 1));
    if (!*format) {
        std::snprintf(text, sizeof text, "%s: specified vertex format doesn't exist", name);
        Report(text);
        return false;
    }
    return true;
}

QS_BUILTIN(F_CreateFromBuffer)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 2) {
        Report("vertex_create_buffer_from_buffer: Illegal argument count");
        return;
    }
    IBuffer* bytes;
    const VertexFormat* format;
    if (!FromBufferSources(args, "vertex_create_buffer_from_buffer", &bytes, &format)) return;
    // The smaller of the two sizes is taken so that the copy never reads beyond the source, and a
    // negative one counts as empty.
    int32_t used = bytes->UsedSize() < bytes->Size() ? bytes->UsedSize() : bytes->Size();
    if (used < 0) used = 0;
    const uint32_t size = static_cast<uint32_t>(used);
    const int index = VertexBuffer_Create(size < kMinimumSize ? kMinimumSize : size);
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (!buffer) {
        Report("vertex_create_buffer_from_buffer: could not create vertex buffer");
        return;
    }
    if (size > 0) std::memcpy(buffer->data, bytes->Data(), size);
    // Only whole vertices count: 100 bytes with a format of 24 bytes make 4 vertices, with 4 bytes
    // left over. A format of size 0 gives no vertices and avoids a division by zero.
    const int32_t count = format->size > 0 ? static_cast<int32_t>(size / static_cast<uint32_t>(format->size)) : 0;
    VertexBuffer_SetContents(buffer, size, count, format);
    ScriptValue_SetReal(result, index);
}

QS_BUILTIN(F_CreateFromBufferExt)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 4) {
        Report("vertex_create_buffer_from_buffer_ext: Illegal argument count");
        return;
    }
    IBuffer* bytes;
    const VertexFormat* format;
    if (!FromBufferSources(args, "vertex_create_buffer_from_buffer_ext", &bytes, &format)) return;
    const int32_t offset = Arg_Int32(args, 2), count = Arg_Int32(args, 3);
    // The size is computed in 64 bits so that the range test can see an overflow: 100,000,000
    // vertices of 24 bytes need 2,400,000,000 bytes, more than a 32-bit signed size can hold.
    const int64_t size = static_cast<int64_t>(format->size) * count;
    // A negative count or one beyond any buffer's size makes no buffer.
    const int index = count >= 0 && size <= INT32_MAX ? VertexBuffer_Create(static_cast<uint32_t>(size)) : -1;
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (!buffer) {
        Report("vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
        return;
    }
    // The source's size and whether it is a wrap buffer go along with the offset, since offset and
    // length come from the script and may reach beyond its end. The vertex count set afterwards is
    // the one requested.
    if (size > 0)
        IBuffer_CopyMemoryWrap(buffer->data, static_cast<int32_t>(size), bytes->Data(), bytes->Size(), offset,
                               static_cast<int32_t>(size), 0, false, bytes->Kind() == eBuffer_Wrap);
    VertexBuffer_SetContents(buffer, static_cast<uint32_t>(size), count, format);
    ScriptValue_SetReal(result, index);
}

const BuiltinRow kFunctions[] = {
    {"vertex_create_buffer", F_CreateBuffer, 0},
    {"vertex_create_buffer_ext", F_CreateBufferExt, 1},
    {"vertex_delete_buffer", F_DeleteBuffer, 1},
    {"vertex_begin", F_Begin, 2},
    {"vertex_end", F_End, 1},
};

// The writers, registered checked; the release-mode switch swaps them by name.
const BuiltinRow kCheckedWriters[kVertexWriterCount] = {
    {"vertex_position", F_Position, 3},
    {"vertex_position_3d", F_Position3D, 4},
    {"vertex_colour", F_Colour, 3},
    {"vertex_color", F_Colour, 3},
    {"vertex_argb", F_Argb, 2},
    {"vertex_texcoord", F_Texcoord, 3},
    {"vertex_normal", F_Normal, 4},
    {"vertex_float1", F_Float<1>, 2},
    {"vertex_float2", F_Float<2>, 3},
    {"vertex_float3", F_Float<3>, 4},
    {"vertex_float4", F_Float<4>, 5},
    {"vertex_ubyte4", F_UByte4, 5},
    {"vertex_submit", F_Submit, 3},
    {"vertex_freeze", F_Freeze, 1},
};

const BuiltinRow kQueries[] = {
    {"vertex_get_number", F_GetNumber, 1},
    {"vertex_get_buffer_size", F_GetBufferSize, 1},
    {"vertex_create_buffer_from_buffer", F_CreateFromBuffer, 2},
    {"vertex_create_buffer_from_buffer_ext", F_CreateFromBufferExt, 4},
};

}  // namespace

// The checked writers are in force after this call. It has to come before SetVertexBuilderMode,
// which replaces routines by names that must already be registered.
void InitVertexFunctions()
{
    CodeFunction_RegisterTable(kFunctions, 1);
    CodeFunction_RegisterTable(kCheckedWriters, 1);
    CodeFunction_RegisterTable(kQueries, 1);
}

// Entry i of both arrays must be the same built-in, as nothing but the position links them:
// entries 2 and 3 are the two spellings of vertex_colour in each. A new writer needs a row in both
// arrays and a higher kVertexWriterCount.
void SetVertexBuilderMode(bool checks)
{
    for (int i = 0; i < kVertexWriterCount; ++i)
        CodeFunction_ReplaceRoutine(kCheckedWriters[i].name, checks ? kCheckedWriters[i].routine : FastVertexRoutines[i]);
}
