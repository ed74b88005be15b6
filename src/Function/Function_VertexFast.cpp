// The fast vertex writers of release mode: each element goes after the last
// one written, in the order the calls come, with no check of types or
// usages. They still never write outside a buffer: a call on a buffer that
// is missing, frozen or not being filled, or with too few arguments, does
// nothing.
#include "Function/Function_Vertex.h"
#include "Function/Function_VertexWriters.h"
#include "Graphics/VertexBuffer.h"

using namespace vertex_writers;

namespace {

using Args = ScriptValue*;

// Room for size more bytes; the place to write them, the counters advanced.
uint8_t* Next(int argc, Args a, int count, uint32_t size)
{
    if (argc < count) return nullptr;
    VertexBuffer* buffer = VertexBuffer_Get(Arg_Int32(a, 0));
    if (!buffer || buffer->frozen || buffer->buildingFormat == -1) return nullptr;
    if (!VertexBuffer_ReserveVertex(buffer, size)) return nullptr;
    uint8_t* place = buffer->data + buffer->bytesWritten;
    buffer->bytesWritten += size;
    if (++buffer->elementCounter >= buffer->elementsPerVertex) {
        ++buffer->vertexCount;
        buffer->elementCounter = 0;
    }
    return place;
}

QS_BUILTIN(F_Position)
{
    if (uint8_t* p = Next(argc, args, 3, 8)) StoreFloats(p, args, 1, 2);
}
QS_BUILTIN(F_Position3D)
{
    if (uint8_t* p = Next(argc, args, 4, 12)) StoreFloats(p, args, 1, 3);
}
QS_BUILTIN(F_Colour)
{
    if (uint8_t* p = Next(argc, args, 3, 4)) StoreWord(p, ColourWord(Arg_UInt32(args, 1), Arg_Float(args, 2)));
}
QS_BUILTIN(F_Argb)
{
    if (uint8_t* p = Next(argc, args, 2, 4)) StoreWord(p, Arg_UInt32(args, 1));
}
QS_BUILTIN(F_Texcoord)
{
    if (uint8_t* p = Next(argc, args, 3, 8)) StoreFloats(p, args, 1, 2);
}
QS_BUILTIN(F_Normal)
{
    if (uint8_t* p = Next(argc, args, 4, 12)) StoreFloats(p, args, 1, 3);
}
template <int N>
QS_BUILTIN(F_Float)
{
    if (uint8_t* p = Next(argc, args, N + 1, 4 * N)) StoreFloats(p, args, 1, N);
}
QS_BUILTIN(F_UByte4)
{
    if (uint8_t* p = Next(argc, args, 5, 4)) StoreUByte4(p, args);
}

QS_BUILTIN(F_Submit)
{
    if (argc < 3) return;
    if (VertexBuffer* buffer = VertexBuffer_Get(Arg_Int32(args, 0)))
        VertexBuffer_Submit(buffer, Arg_Int32(args, 1), TextureArgument(args, 2));
}

QS_BUILTIN(F_Freeze)
{
    if (argc >= 1) VertexBuffer_Freeze(VertexBuffer_Get(Arg_Int32(args, 0)));
}

}  // namespace

const BuiltinRoutine FastVertexRoutines[kVertexWriterCount] = {
    F_Position, F_Position3D, F_Colour, F_Colour, F_Argb, F_Texcoord, F_Normal,
    F_Float<1>, F_Float<2>, F_Float<3>, F_Float<4>, F_UByte4, F_Submit, F_Freeze,
};
