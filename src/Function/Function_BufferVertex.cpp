// Buffers made from, and filled from, the vertex bytes of vertex buffers.
// The bytes are copied as they are (the platform is little-endian).
#include "Function/Function_BufferVertex.h"

#include <string>

#include "Base/ErrorReport.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Graphics/VertexBuffer.h"
#include "Graphics/VertexFormat.h"

namespace {
// The vertices of a vertex buffer that a built-in may copy.
struct VertexSource {
    // Points into the vertex buffer's own memory, neither copied nor owned here, so it is good
    // only while that vertex buffer keeps its data. Vertices fills all three fields together.
    const uint8_t* data;
    int32_t vertexSize;
    int32_t vertexCount;
};

// Reports "<prefix><message>" and gives false.
bool Fail(const std::string& prefix, const char* message)
{
    // The constant false lets a check report and fail in one expression, as in "return Fail(...)"
    // or after "||".
    ReportRuntimeError((prefix + message).c_str(), false);
    return false;
}

// The first checks the three built-ins share, in their order: the buffer
// exists, is not frozen, and holds vertices in a format.
const VertexBuffer* Usable(int id, const std::string& prefix, const char* missing, const char* frozenText,
                           const char* emptyText)
{
    const VertexBuffer* vb = VertexBuffer_Get(id);
    // The order matters: the null test must come first because the later ones read through vb. A
    // vertex buffer without data gets the frozen message, and one with no vertices or a negative
    // format gets the empty message. Only the first problem found is reported.
    const char* problem = !vb                                     ? missing
                          : vb->frozen || !vb->data               ? frozenText
                          : vb->vertexCount <= 0 || vb->format < 0 ? emptyText
                                                                   : nullptr;
    if (!problem) return vb;
    Fail(prefix, problem);
    return nullptr;
}

// The vertices in their format, which must exist and fit the bytes written.
bool Vertices(const std::string& prefix, const VertexBuffer* vb, VertexSource* out)
{
    const VertexFormat* format = VertexFormat_Get(vb->format);
    // The product is taken in 64 bits so that a large count can't wrap and slip past the test.
    // With a 20-byte format and 100 vertices, 2000 bytes must have been written; 1999 is refused.
    // The copies below rely on this bound.
    if (!format || format->size <= 0 || int64_t(format->size) * vb->vertexCount > int64_t(vb->bytesWritten))
        return Fail(prefix, "vertex format is invalid.");
    *out = VertexSource{vb->data, format->size, vb->vertexCount};
    return true;
}

// The first vertex and the count cut to the vertices after it.
bool Range(const std::string& prefix, const VertexBuffer* vb, int32_t first, int32_t* count)
{
    // Zero or a negative count is an error, not a request for the whole buffer. Too large a count
    // is cut without a message: of 10 vertices, first 7 and count 5 leave 10 - 7 = 3. Comparing
    // with the difference avoids the overflow that first + count could have.
    if (*count <= 0) return Fail(prefix, "Specified number of verts invalid.");
    if (first < 0 || first >= vb->vertexCount) return Fail(prefix, "Specified start vertex out of range.");
    if (*count > vb->vertexCount - first) *count = vb->vertexCount - first;
    return true;
}

// A new buffer holding count vertices from first; its id, or -1.
int32_t CreateFrom(const VertexSource& source, int32_t first, int32_t count, int kind, int32_t alignment)
{
    // Callers pass a count no larger than source.vertexCount, so this stays within the bytes that
    // Vertices checked.
    const int32_t bytes = source.vertexSize * count;
    const int id = Buffer_Create(bytes, kind, alignment);
    // A failed creation is noticed by its id finding no buffer.
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) {
        ReportRuntimeError("buffer_create_from_vertex_buffer: Error occurred created buffer", false);
        return -1;
    }
    // The source pointer is already moved to the first wanted vertex, so the source offset is 0
    // and the source length equals the bytes copied. The new buffer has exactly this size and
    // needs neither growing nor wrapping.
    IBuffer_CopyMemoryIn(buffer, source.data + int64_t(first) * source.vertexSize, bytes, 0, bytes, 0, false, false,
                         false);
    return id;
}

bool AlignmentValid(const std::string& prefix, int32_t alignment)
{
    // Fail runs only for a refused alignment, and its false becomes the result.
    return Buffer_AlignmentAllowed(alignment) || Fail(prefix, "Illegal alignment size");
}

QS_BUILTIN(F_CreateFromVertexBuffer)
{
    // Set before any check, so that each early return below leaves -1 for the caller.
    ScriptValue_SetReal(result, -1);
    if (!Arg_Need(argc, 3, "buffer_create_from_vertex_buffer")) return;
    const std::string prefix = "buffer_create_from_vertex_buffer: ";
    VertexSource source;
    const int32_t kind = Arg_Int32(args, 1);
    const int32_t alignment = Arg_Int32(args, 2);
    const VertexBuffer* vb = Usable(Arg_Int32(args, 0), prefix, "Specified vertex buffer doesn't exist.",
                                    "Can't create buffer from frozen vertex buffer.",
                                    "Can't create buffer from empty vertex buffer.");
    // Evaluated left to right: vb is known to be non-null before Vertices reads it, and source is
    // filled only when all the checks pass.
    if (!vb || !AlignmentValid(prefix, alignment) || !Vertices(prefix, vb, &source)) return;
    ScriptValue_SetReal(result, CreateFrom(source, 0, source.vertexCount, kind, alignment));
}

QS_BUILTIN(F_CreateFromVertexBufferExt)
{
    ScriptValue_SetReal(result, -1);
    if (!Arg_Need(argc, 5, "buffer_create_from_vertex_buffer_ext")) return;
    const std::string prefix = "buffer_create_from_vertex_buffer_ext: ";
    VertexSource source;
    const int32_t kind = Arg_Int32(args, 1);
    const int32_t alignment = Arg_Int32(args, 2);
    const int32_t first = Arg_Int32(args, 3);
    // Not const, since Range may lower it to the vertices that remain.
    int32_t count = Arg_Int32(args, 4);
    const VertexBuffer* vb = Usable(Arg_Int32(args, 0), prefix, "Specified vertex buffer doesn't exist.",
                                    "Can't create buffer from frozen vertex buffer.",
                                    "Can't create buffer from empty vertex buffer.");
    // The range is checked before the format, so a bad start or count is the fault reported when
    // both are wrong.
    if (!vb || !AlignmentValid(prefix, alignment) || !Range(prefix, vb, first, &count) ||
        !Vertices(prefix, vb, &source))
        return;
    ScriptValue_SetReal(result, CreateFrom(source, first, count, kind, alignment));
}

QS_BUILTIN(F_CopyFromVertexBuffer)
{
    // Unlike the two creating built-ins, this one never sets a result; a failure shows only in the
    // reported message.
    if (!Arg_Need(argc, 5, "buffer_copy_from_vertex_buffer")) return;
    const std::string prefix = "buffer_copy_from_vertex_buffer: ";
    VertexSource source;
    const int32_t first = Arg_Int32(args, 1);
    int32_t count = Arg_Int32(args, 2);
    const VertexBuffer* vb = Usable(Arg_Int32(args, 0), prefix, "Illegal Vertex Buffer Index",
                                    "Can't copy from frozen vertex buffer.", "Can't copy from empty vertex buffer.");
    if (!vb || !Range(prefix, vb, first, &count) || !Vertices(prefix, vb, &source)) return;
    // Looked up after the source checks, so a faulty vertex buffer is reported ahead of a missing
    // destination.
    IBuffer* destination = Buffer_Get(Arg_Int32(args, 3));
    if (!destination) {
        Fail(prefix, "Illegal Destination Buffer Index");
        return;
    }
    // A destination of size 0 may grow whatever its kind, as nothing could be stored in it
    // otherwise.
    const bool grow = destination->Kind() == eBuffer_Grow || destination->Size() == 0;
    // Here the whole vertex block is the source, with the start given as a byte offset. For
    // 20-byte vertices, first 7 and count 3 copy 60 bytes from byte 140.
    IBuffer_CopyMemoryIn(destination, source.data, source.vertexSize * source.vertexCount, first * source.vertexSize,
                         count * source.vertexSize, Arg_Int32(args, 4), grow, destination->Kind() == eBuffer_Wrap,
                         false);
}
}  // namespace

void InitBufferVertexFunctions()
{
    // The last column repeats the argument count that each function asks of Arg_Need.
    static const BuiltinRow kRows[] = {
        {"buffer_create_from_vertex_buffer", F_CreateFromVertexBuffer, 3},
        {"buffer_create_from_vertex_buffer_ext", F_CreateFromVertexBufferExt, 5},
        {"buffer_copy_from_vertex_buffer", F_CopyFromVertexBuffer, 5},
    };
    CodeFunction_RegisterTable(kRows);
}
