// Built-ins of tilemap elements: creating and finding them, their cells by
// position or by pixel, masks, and drawing a map or a tile on demand.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Base/MemoryManager.h"
#include "Code/Code_Arguments.h"
#include "Function/Function_LayerCommon.h"
#include "Draw/Draw_Tilemap.h"
#include "Background/Background_Main.h"
#include "World/Instance.h"
#include "World/Room_Class.h"
#include "World/TileData.h"

namespace {
// Larger maps are refused: their cells would not fit in memory anyway.
constexpr int64_t kMaxTilemapCells = int64_t{1} << 26;

struct Tileset {
    int32_t tileWidth, tileHeight, tileCount;
};

bool FindTileset(int32_t index, Tileset* out)
{
    return Background_GetTileset(index, &out->tileWidth, &out->tileHeight, &out->tileCount);
}

// Cells that stand in the game data may be unaligned and are never written.
TileData ReadCell(const LayerElement_Tilemap* map, int64_t i)
{
    // The four bytes are copied instead of reading through the pointer, because a 32-bit load from
    // an unaligned address is undefined. The index counts cells, so cell 10 starts at byte 40.
    // Callers must have checked the index and that the map has cells.
    TileData v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(map->cells) + i * 4, 4);
    return v;
}

// A map whose cells lie in the game data (a room that has not run) gets its
// own copy before the first write; false when that fails.
bool OwnCells(LayerElement_Tilemap* map)
{
    if (!GameData_Contains(map->cells)) return true;
    // Both factors are widened before they are multiplied, so the byte count is not worked out in
    // 32-bit arithmetic. A map of 1000 x 500 cells needs 2,000,000 bytes.
    const size_t bytes = static_cast<size_t>(map->width) * static_cast<size_t>(map->height) * 4;
    auto* copy = static_cast<uint32_t*>(QS_ALLOC(bytes, false));
    if (!copy) return false;
    std::memcpy(copy, map->cells, bytes);
    // The pointer changes only once the copy is complete, so a failed allocation leaves the map
    // readable where it was. The old block is not freed, since it is part of the game data. Later
    // writes find cells outside the game data and skip the copy.
    map->cells = copy;
    return true;
}

// False when a copy of the cells could not be made (nothing written).
bool WriteCell(LayerElement_Tilemap* map, int64_t i, TileData v)
{
    // This must run before cells is used for the write, since it may replace that pointer.
    if (!OwnCells(map)) return false;
    std::memcpy(reinterpret_cast<uint8_t*>(map->cells) + i * 4, &v, 4);
    return true;
}

// Resolves argument 0 in the target room and adds no message of its own, so callers that use it
// directly leave on null without a word from here. The layer is handed back only when asked for;
// pixel lookups need it for the layer's offset.
LayerElement_Tilemap* MapArg(ScriptValue* args, RoomLayer** layer = nullptr)
{
    return LayerFn_ElementArg<LayerElement_Tilemap>(Layer_GetTargetRoom(), args, 0, layer);
}

// Puts the built-in's script name before the text and sends it as a log line or as an error,
// depending on log. A text longer than the array is cut off by snprintf, not written past its end.
void Message(const char* name, const char* what, bool log)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s() - %s", name, what);
    if (log)
        LayerFn_Log(text);
    else
        LayerFn_Error(text);
}

// The map of argument 0 or null with the not-found log line.
LayerElement_Tilemap* FoundMap(ScriptValue* args, const char* name, RoomLayer** layer = nullptr)
{
    LayerElement_Tilemap* map = MapArg(args, layer);
    if (!map) Message(name, "couldn't find specified tilemap\n", true);
    return map;
}

// ------------------------------------------------------------ elements

QS_BUILTIN(F_LayerTilemapCreate)
{
    if (!LayerFn_Begin(result, -1, argc, 6, "layer_tilemap_create")) return;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    RoomLayer* layer = LayerFn_LayerArg(room, args, 0);
    if (!layer) return LayerFn_Log("layer_tilemap_create() - could not find specified layer in current room\n");
    const int32_t tileset = Arg_Int32(args, 3);
    const float x = Arg_Float(args, 1);
    const float y = Arg_Float(args, 2);
    const int32_t width = Arg_Int32(args, 4);
    const int32_t height = Arg_Int32(args, 5);
    // The product is taken in 64 bits, so a huge width and height cannot wrap round to a small,
    // acceptable number.
    const int64_t cells = static_cast<int64_t>(width) * height;
    // Negative sides need their own test because two of them give a positive product: -4 x -4
    // would pass as 16 cells. The limit itself is allowed, so 8192 x 8192, exactly 67,108,864
    // cells, is accepted and 8193 x 8192 is refused.
    if (width < 0 || height < 0 || cells > kMaxTilemapCells) {
        char text[160];
        std::snprintf(text, sizeof text, "layer_tilemap_create() - invalid tilemap size %d x %d", width, height);
        return LayerFn_Error(text);
    }
    // A map with a side of 0 keeps a null block. The cell routines test for null cells before they
    // touch any, so this state has to stay distinct from an allocation that failed.
    uint32_t* block = nullptr;
    if (cells > 0) {
        block = static_cast<uint32_t*>(QS_ALLOC(static_cast<size_t>(cells) * 4, true));
        if (!block) return LayerFn_Error("layer_tilemap_create() - out of memory for the tilemap's cells");
    }
    // The cells are allocated before the element, so running out of memory for them leaves no
    // element behind. If the element cannot be made, the block still belongs to this routine and
    // has to be freed here.
    LayerElement_Tilemap* map = Layer_NewTilemapElement();
    if (!map) {
        QS_FREE(block);
        return;
    }
    map->tileset = tileset;
    map->x = x;
    map->y = y;
    map->width = width;
    map->height = height;
    // From here the block belongs to the map.
    map->cells = block;
    // The element joins the layer only after its fields are filled, so the layer is never handed a
    // half-built map. The id that comes back is the script's handle.
    ScriptValue_SetReal(result, LayerFn_AddElement(room, layer, map));
}

QS_BUILTIN(F_LayerTilemapDestroy)
{
    if (LayerFn_Begin(result, -1, argc, 1, "layer_tilemap_destroy")) LayerFn_DestroyElement(args);
}

QS_BUILTIN(F_LayerTilemapExists)
{
    if (!LayerFn_Begin(result, 0, argc, 2, "layer_tilemap_exists")) return;
    RoomLayer* layer = LayerFn_LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return LayerFn_Log("layer_tilemap_exists() - specified tilemap not found\n");
    // The search covers the given layer only, so the id of a map on another layer does not count.
    // The kind is tested as well, because an element found by its id may be something other than a
    // tilemap.
    const LayerElement* element = Layer_FindElementInLayer(layer, Arg_Int32(args, 1));
    if (element && element->kind == LAYER_ELEMENT_TILEMAP) ScriptValue_SetReal(result, 1);
}

QS_BUILTIN(F_LayerTilemapGetId)
{
    if (!LayerFn_Begin(result, -1, argc, 1, "layer_tilemap_get_id")) return;
    RoomLayer* layer = LayerFn_LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return LayerFn_Log("layer_tilemap_get_id() - specified tilemap not found\n");
    // The map is looked up by the layer's own name, so it is found only when the element carries
    // the same name as its layer. A tilemap named otherwise leaves the result as it was.
    const LayerElement* element = Layer_FindElementByName(layer, layer->name);
    if (element && element->kind == LAYER_ELEMENT_TILEMAP) ScriptValue_SetReal(result, element->id);
}

// The second parameter is never read; its pointer type lets overload resolution pick the integer
// or the float conversion for the field that F_Set is writing.
int32_t ReadValue(ScriptValue* args, int32_t*) { return Arg_Int32(args, 1); }
float ReadValue(ScriptValue* args, float*) { return Arg_Float(args, 1); }

// One setter body serves every plain field: Field is a pointer to member and Name the script name
// used in the argument check. The value is stored as it comes, so a tileset index is not verified
// here but when a later call looks the tileset up.
template <const char* Name, auto Field>
QS_BUILTIN(F_Set)
{
    if (!LayerFn_Begin(result, -1, argc, 2, Name)) return;
    if (LayerElement_Tilemap* map = MapArg(args)) map->*Field = ReadValue(args, &(map->*Field));
}

// The reading twin of F_Set. Integer and float fields both reach the script as a real number.
template <const char* Name, auto Field>
QS_BUILTIN(F_Get)
{
    if (!LayerFn_Begin(result, -1, argc, 1, Name)) return;
    if (const LayerElement_Tilemap* map = MapArg(args)) ScriptValue_SetReal(result, map->*Field);
}

QS_BUILTIN(F_TilemapGetFrame)
{
    if (!LayerFn_Begin(result, -1, argc, 1, "tilemap_get_frame")) return;
    if (const LayerElement_Tilemap* map = FoundMap(args, "tilemap_get_frame")) ScriptValue_SetReal(result, map->frame);
}

// The size is not stored in the map but looked up through its tileset on every call, so it follows
// a change made by tilemap_tileset. A map whose tileset cannot be found gives an error instead of
// a number.
template <const char* Name, int32_t Tileset::*Field>
QS_BUILTIN(F_TileSize)
{
    if (!LayerFn_Begin(result, -1, argc, 1, Name)) return;
    const LayerElement_Tilemap* map = MapArg(args);
    if (!map) return;
    Tileset tileset;
    if (!FindTileset(map->tileset, &tileset)) return Message(Name, "could not find tileset for this map", false);
    ScriptValue_SetReal(result, tileset.*Field);
}

QS_BUILTIN(F_TilemapSetMask)
{
    if (!LayerFn_Begin(result, -1, argc, 2, "tilemap_set_mask")) return;
    if (LayerElement_Tilemap* map = FoundMap(args, "tilemap_set_mask")) map->mask = Arg_UInt32(args, 1);
}

QS_BUILTIN(F_TilemapGetMask)
{
    if (!LayerFn_Begin(result, -1, argc, 1, "tilemap_get_mask")) return;
    // The mask is returned as an unsigned value, so a mask with its top bit set does not come back
    // negative.
    if (const LayerElement_Tilemap* map = MapArg(args)) LayerFn_SetUnsigned(result, map->mask);
}

// This mask is shared by all maps. WriteChecked combines it with the map's own mask by a bitwise
// and, so a bit counts only when it is set in both.
QS_BUILTIN(F_TilemapSetGlobalMask)
{
    if (LayerFn_Begin(result, -1, argc, 1, "tilemap_set_global_mask")) TilemapGlobalMask = Arg_UInt32(args, 0);
}

QS_BUILTIN(F_TilemapGetGlobalMask)
{
    LayerFn_SetUnsigned(result, TilemapGlobalMask);
}

// ------------------------------------------------------------ cells

bool Inside(const LayerElement_Tilemap* map, int32_t x, int32_t y)
{
    // Both ranges are half open: in a map 20 cells wide, column 19 is inside and column 20 is not.
    // A map with a side of 0 contains no cell at all.
    return x >= 0 && x < map->width && y >= 0 && y < map->height;
}

// Cells are stored row after row. In a map 20 cells wide, column 3 of row 2 is cell 2 * 20 + 3 =
// 43. The position must already be inside the map, since a column of 20 would silently name the
// first cell of the next row.
int64_t CellIndex(const LayerElement_Tilemap* map, int32_t x, int32_t y)
{
    return static_cast<int64_t>(y) * map->width + x;
}

// Writes data when its index fits the tileset (when there is one) under the
// effective mask; the cell keeps the data unmasked.
bool WriteChecked(LayerElement_Tilemap* map, int32_t x, int32_t y, TileData data, const Tileset* tileset,
                  const char* indexMessage)
{
    // The mask only decides which index is compared with the tileset. Changing a mask later can
    // therefore bring back bits that were hidden when the cell was written.
    const TileData mask = map->mask & TilemapGlobalMask;
    // Indices run from 0 to tileCount - 1, so with 64 tiles index 63 passes and 64 is refused.
    // Both sides are compared as signed 64-bit numbers, which avoids a mix of signed and unsigned
    // operands.
    if (tileset && static_cast<int64_t>(TileData_Index(data & mask)) >= tileset->tileCount) {
        LayerFn_Log(indexMessage);
        return false;
    }
    return WriteCell(map, CellIndex(map, x, y), data);
}

// The number is stored first and the kind is changed afterwards, because ScriptValue_SetReal is
// the call that fills the value in; in the reverse order it could put the kind back to real.
void SetBool(ScriptValue* result, bool value)
{
    ScriptValue_SetReal(result, value ? 1 : 0);
    result->kind = VALUE_BOOL;
}

QS_BUILTIN(F_TilemapGet)
{
    if (!LayerFn_Begin(result, -1, argc, 3, "tilemap_get")) return;
    const LayerElement_Tilemap* map = FoundMap(args, "tilemap_get");
    if (!map) return;
    if (!map->cells) return LayerFn_Error("tilemap_get() - tilemap element corrupted");
    const int32_t x = Arg_Int32(args, 1);
    const int32_t y = Arg_Int32(args, 2);
    // A position off the map is not an error: the result simply keeps what LayerFn_Begin left in
    // it.
    if (Inside(map, x, y)) LayerFn_SetUnsigned(result, ReadCell(map, CellIndex(map, x, y)));
}

QS_BUILTIN(F_TilemapSet)
{
    // The result is false from the start, so every early exit reports that nothing was written.
    // Only a completed WriteChecked can turn it into true.
    SetBool(result, false);
    if (argc != 4) return LayerFn_Error("tilemap_set() - wrong number of arguments\n");
    LayerElement_Tilemap* map = FoundMap(args, "tilemap_set");
    if (!map) return;
    if (!map->cells) return LayerFn_Log("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    const int32_t x = Arg_Int32(args, 2);
    const int32_t y = Arg_Int32(args, 3);
    if (!Inside(map, x, y)) return;
    const TileData data = static_cast<TileData>(Arg_Int32(args, 1));
    Tileset tileset;
    // A map without a known tileset can still be written: the null pointer makes WriteChecked skip
    // the index test. tilemap_set_at_pixel differs here, since it needs the tile size and fails
    // without a tileset.
    const bool known = FindTileset(map->tileset, &tileset);
    SetBool(result, WriteChecked(map, x, y, data, known ? &tileset : nullptr,
                                 "tilemap_set() - tile index outside tile set size\n"));
}

// The cell under a point of the room. False with the message of name when the
// map has no cells or no tileset; *inside false when the point is off the map.
struct PixelCell {
    LayerElement_Tilemap* map;
    Tileset tileset;
    // Set only when inside is true. Rounding can make them equal to the map's width or height, so
    // they must go through Limit before they select a cell.
    int32_t column, row;  // unlimited
    // Tells a point off the map from a failed lookup: FindPixelCell returns true in this case and
    // reports nothing, so callers have to test both.
    bool inside;
};

// The x coordinate is argument xArg and y the one after it: 1 for the getters, 2 for the setter,
// whose argument 1 is the tile data. corruptedLine only decides whether the error texts end in a
// line break.
bool FindPixelCell(ScriptValue* args, int xArg, const char* name, bool corruptedLine, PixelCell* out)
{
    RoomLayer* layer = nullptr;
    LayerElement_Tilemap* map = MapArg(args, &layer);
    if (!map || !layer) {
        Message(name, "couldn't find specified tilemap\n", true);
        return false;
    }
    if (!map->cells) {
        Message(name, corruptedLine ? "tilemap element corrupted\n" : "tilemap element corrupted", false);
        return false;
    }
    if (!FindTileset(map->tileset, &out->tileset)) {
        Message(name, corruptedLine ? "could not find tileset for this map\n" : "could not find tileset for this map",
                false);
        return false;
    }
    out->map = map;
    // The point is made relative to the map's corner, which is the map's position plus the layer's
    // offset. With the map at 100, the layer at 20 and the point at 170, px is 50; tiles 16 wide
    // then give 50 / 16 = 3.125, so column 3.
    const float px = Arg_Float(args, xArg) - (map->x + layer->x);
    const float py = Arg_Float(args, xArg + 1) - (map->y + layer->y);
    const float right = static_cast<float>(static_cast<int64_t>(out->tileset.tileWidth) * map->width);
    const float bottom = static_cast<float>(static_cast<int64_t>(out->tileset.tileHeight) * map->height);
    // NaN fails every comparison and would count as inside without the separate tests. A tile
    // width or height of 0 makes the edge 0, so every point is outside and the reciprocals below
    // never divide by zero.
    out->inside = !(px < 0 || px >= right || py < 0 || py >= bottom) && !std::isnan(px) && !std::isnan(py);
    if (!out->inside) return true;
    const float rx = 1.0f / static_cast<float>(out->tileset.tileWidth);
    const float ry = 1.0f / static_cast<float>(out->tileset.tileHeight);
    out->column = static_cast<int32_t>(std::floor(static_cast<double>(rx * px)));
    out->row = static_cast<int32_t>(std::floor(static_cast<double>(ry * py)));
    return true;
}

// Far-edge rounding of the reciprocal can give width or height: kept inside.
void Limit(PixelCell* cell)
{
    // In a map 10 cells wide, a column of 10 becomes 9. Without this, the read or write would land
    // in the next row or past the last cell.
    if (cell->column >= cell->map->width) cell->column = cell->map->width - 1;
    if (cell->row >= cell->map->height) cell->row = cell->map->height - 1;
}

QS_BUILTIN(F_TilemapGetAtPixel)
{
    if (!LayerFn_Begin(result, -1, argc, 3, "tilemap_get_at_pixel")) return;
    PixelCell cell;
    if (!FindPixelCell(args, 1, "tilemap_get_at_pixel", false, &cell) || !cell.inside) return;
    Limit(&cell);
    LayerFn_SetUnsigned(result, ReadCell(cell.map, CellIndex(cell.map, cell.column, cell.row)));
}

QS_BUILTIN(F_TilemapSetAtPixel)
{
    SetBool(result, false);
    if (argc != 4) return LayerFn_WrongCount("tilemap_set_at_pixel");
    PixelCell cell;
    if (!FindPixelCell(args, 2, "tilemap_set_at_pixel", true, &cell) || !cell.inside) return;
    Limit(&cell);
    const TileData data = static_cast<TileData>(Arg_Int32(args, 1));
    // The tileset is known at this point, because FindPixelCell fails without one, so the index is
    // checked on every write by pixel.
    SetBool(result, WriteChecked(cell.map, cell.column, cell.row, data, &cell.tileset,
                                 "tilemap_set_at_pixel() - tile index outside tile set count\n"));
}

// One body gives the column or the row, chosen at compile time. The number is reported as
// computed, without Limit; no cell is accessed with it.
template <const char* Name, bool Column>
QS_BUILTIN(F_CellAtPixel)
{
    if (!LayerFn_Begin(result, -1, argc, 3, Name)) return;
    PixelCell cell;
    if (!FindPixelCell(args, 1, Name, false, &cell) || !cell.inside) return;
    ScriptValue_SetReal(result, Column ? cell.column : cell.row);
}

QS_BUILTIN(F_TilemapClear)
{
    if (!LayerFn_Begin(result, -1, argc, 2, "tilemap_clear")) return;
    LayerElement_Tilemap* map = MapArg(args);
    if (!map) return;
    if (!map->cells) return LayerFn_Error("tilemap_clear() - tilemap element corrupted");
    const TileData data = static_cast<TileData>(Arg_Int32(args, 1));
    const int64_t count = static_cast<int64_t>(map->width) * map->height;
    // The data goes into every cell as given, with no mask and no test against the tileset. Only
    // the first pass can fail, when a map still in the game data cannot be copied, and then no
    // cell has been changed.
    for (int64_t i = 0; i < count; ++i) {
        if (!WriteCell(map, i, data)) return;
    }
}

// ------------------------------------------------------------ drawing on demand

QS_BUILTIN(F_DrawTilemap)
{
    if (!LayerFn_Begin(result, -1, argc, 3, "draw_tilemap")) return;
    const LayerElement_Tilemap* map = FoundMap(args, "draw_tilemap");
    if (!map) return;
    if (!map->cells) return LayerFn_Error("draw_tilemap() - tilemap element corrupted");
    // The map is drawn at the position given by the script, and its own x and y stay unchanged.
    // The depth is that of the calling instance, or 0 when there is none.
    DrawTilemap(map, nullptr, Arg_Float(args, 1), Arg_Float(args, 2), self ? self->depth : 0.0f);
}

QS_BUILTIN(F_DrawTile)
{
    if (!LayerFn_Begin(result, -1, argc, 5, "draw_tile")) return;
    const int32_t index = Arg_Int32(args, 0);
    const TileData data = static_cast<TileData>(Arg_Int32(args, 1));
    const int32_t frame = Arg_Int32(args, 2);
    Tileset tileset;
    if (!FindTileset(index, &tileset)) return LayerFn_Log("draw_tile() - couldn't find specified tilemap\n");
    // The index is taken from the data without any mask, since no map is involved whose mask could
    // apply.
    if (static_cast<int64_t>(TileData_Index(data)) >= tileset.tileCount)
        return LayerFn_Log("draw_tile() - tile index outside tile set count\n");
    DrawTile(index, data, frame, Arg_Float(args, 3), Arg_Float(args, 4), self ? self->depth : 0.0f);
}

using M = LayerElement_Tilemap;
// These names are arrays because a string literal cannot be a template argument. The table below
// uses the same arrays, so the registered name and the name in messages cannot drift apart.
constexpr char kTileset[] = "tilemap_tileset";
constexpr char kX[] = "tilemap_x";
constexpr char kY[] = "tilemap_y";
constexpr char kGetTileset[] = "tilemap_get_tileset";
constexpr char kGetWidth[] = "tilemap_get_width";
constexpr char kGetHeight[] = "tilemap_get_height";
constexpr char kGetX[] = "tilemap_get_x";
constexpr char kGetY[] = "tilemap_get_y";
constexpr char kTileWidth[] = "tilemap_get_tile_width";
constexpr char kTileHeight[] = "tilemap_get_tile_height";
constexpr char kCellX[] = "tilemap_get_cell_x_at_pixel";
constexpr char kCellY[] = "tilemap_get_cell_y_at_pixel";

// The last number of a row is the argument count and has to agree with the count the routine
// checks for itself. The templates are instantiated here, one for each field and name.
const BuiltinRow kRoutines[] = {
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1},
    {kTileset, F_Set<kTileset, &M::tileset>, 2},
    {kX, F_Set<kX, &M::x>, 2},
    {kY, F_Set<kY, &M::y>, 2},
    {"tilemap_set", F_TilemapSet, 4},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4},
    {kGetTileset, F_Get<kGetTileset, &M::tileset>, 1},
    {kTileWidth, F_TileSize<kTileWidth, &Tileset::tileWidth>, 1},
    {kTileHeight, F_TileSize<kTileHeight, &Tileset::tileHeight>, 1},
    {kGetWidth, F_Get<kGetWidth, &M::width>, 1},
    {kGetHeight, F_Get<kGetHeight, &M::height>, 1},
    {kGetX, F_Get<kGetX, &M::x>, 1},
    {kGetY, F_Get<kGetY, &M::y>, 1},
    {"tilemap_get", F_TilemapGet, 3},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3},
    {kCellX, F_CellAtPixel<kCellX, true>, 3},
    {kCellY, F_CellAtPixel<kCellY, false>, 3},
    {"tilemap_clear", F_TilemapClear, 2},
    {"draw_tilemap", F_DrawTilemap, 3},
    {"draw_tile", F_DrawTile, 5},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0},
    {"tilemap_set_mask", F_TilemapSetMask, 2},
    {"tilemap_get_mask", F_TilemapGetMask, 1},
    {"tilemap_get_frame", F_TilemapGetFrame, 1},
};
}  // namespace

// The span refers to the static table and owns nothing; it stays valid for the whole run of the
// program.
std::span<const BuiltinRow> TilemapRoutines()
{
    return kRoutines;
}
