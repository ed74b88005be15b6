// Built-ins that take tile data values apart and put them together; pure
// functions of their arguments.
#include "Code/Code_Arguments.h"
#include "Function/Function_LayerCommon.h"
#include "World/TileData.h"

namespace {
TileData DataArg(ScriptValue* args) { return static_cast<TileData>(Arg_Int32(args, 0)); }

void SetData(ScriptValue* result, TileData data) { LayerFn_SetSigned(result, data); }

// Shared start of the built-ins here. The result is -1 before the count is checked, so a wrong
// count leaves -1 plus the message, and the caller must return without reading args.
bool Begin(ScriptValue* result, int argc, int count, const char* message)
{
    ScriptValue_SetReal(result, -1);
    if (argc == count) return true;
    LayerFn_Error(message);
    return false;
}

// Clears the bits outside TILE_KEEP_MASK, which gives the same value as tile_set_index with index
// 0.
QS_BUILTIN(F_SetEmpty)
{
    if (Begin(result, argc, 1, "tile_set_empty() - wrong number of arguments"))
        SetData(result, DataArg(args) & TILE_KEEP_MASK);
}

QS_BUILTIN(F_SetIndex)
{
    if (!Begin(result, argc, 2, "tile_set_index() - wrong number of arguments")) return;
    const TileData data = DataArg(args);
    // The index is not masked: its bits above 18 reach the other fields.
    SetData(result, (data & TILE_KEEP_MASK) | static_cast<TileData>(Arg_Int32(args, 1)));
}

// The flag is read before the data.
template <TileData Bit, const char* Message>
QS_BUILTIN(F_SetBit)
{
    if (!Begin(result, argc, 2, Message)) return;
    // Anything above one half turns the bit on: 1 does, 0.5 and -1 don't.
    const bool on = Arg_Float(args, 1) > 0.5f;
    const TileData data = DataArg(args);
    SetData(result, on ? data | Bit : data & ~Bit);
}

// Shift must be the position of the lowest bit in Mask, so that a flag comes out as 0 or 1: with a
// mask of bit 29, 0x20000000 shifted by 29 gives 1.
template <TileData Mask, int Shift, const char* Message>
QS_BUILTIN(F_GetField)
{
    if (!Begin(result, argc, 1, Message)) return;
    ScriptValue_SetReal(result, 0);
    SetData(result, (DataArg(args) & Mask) >> Shift);
}

QS_BUILTIN(F_GetEmpty)
{
    if (!Begin(result, argc, 1, "tilemap_tile_get_empty() - wrong number of arguments")) return;
    ScriptValue_SetReal(result, 0);
    // Only the index decides; data with flip, mirror or rotate set still counts as empty when its
    // index is 0.
    ScriptValue_SetReal(result, TileData_Index(DataArg(args)) == 0 ? 1 : 0);
}

// Named arrays, because a string literal can't be the template argument for a const char*
// parameter.
constexpr char kSetMirror[] = "tile_set_mirror() - wrong number of arguments";
constexpr char kSetFlip[] = "tile_set_flip() - wrong number of arguments";
constexpr char kSetRotate[] = "tile_set_rotate() - wrong number of arguments";
constexpr char kGetIndex[] = "tilemap_tile_get_index() - wrong number of arguments";
constexpr char kGetMirror[] = "tilemap_tile_get_mirror() - wrong number of arguments";
constexpr char kGetFlip[] = "tilemap_tile_get_flip() - wrong number of arguments";
constexpr char kGetRotate[] = "tilemap_tile_get_rotate() - wrong number of arguments";

// Each count repeats the one the handler passes to Begin; change both together.
const BuiltinRow kRoutines[] = {
    {"tile_set_empty", F_SetEmpty, 1},
    {"tile_set_index", F_SetIndex, 2},
    {"tile_set_flip", F_SetBit<TILE_FLIP, kSetFlip>, 2},
    {"tile_set_mirror", F_SetBit<TILE_MIRROR, kSetMirror>, 2},
    {"tile_set_rotate", F_SetBit<TILE_ROTATE, kSetRotate>, 2},
    {"tile_get_empty", F_GetEmpty, 1},
    {"tile_get_index", F_GetField<TILE_INDEX_MASK, 0, kGetIndex>, 1},
    {"tile_get_flip", F_GetField<TILE_FLIP, 29, kGetFlip>, 1},
    {"tile_get_mirror", F_GetField<TILE_MIRROR, 28, kGetMirror>, 1},
    {"tile_get_rotate", F_GetField<TILE_ROTATE, 30, kGetRotate>, 1},
};
}  // namespace

// The span views the static table without copying it, so it stays valid after the return.
std::span<const BuiltinRow> TileDataRoutines()
{
    return kRoutines;
}
