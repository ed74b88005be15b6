/*
 * Script built-ins that work on the tiles of Run_Room, the room current at the time of the call. A
 * script knows a tile by its id while the room stores tiles by index, so calls turn the one into
 * the other and then read or change the stored tile in place. Getters and setters share one lookup
 * that reports an unknown id; the layer calls hand their numbers straight to the room. The table
 * at the end ties script names to handlers.
 */
#include "Function/Function_Tile.h"

#include <vector>

#include "Background/Background_Main.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "World/Room_Class.h"

namespace {
// The live tile named by argument 0 of the current room; null, with the
// message, when there is none.
STile* FoundTile(ScriptValue* args)
{
    // Having no current room ends in index -1 as well, so it gives the same message as an unknown
    // id.
    CGameRoom* room = Run_Room;
    const int32_t index = room ? room->FindTile(Arg_Int32(args, 0)) : -1;
    if (index < 0) {
        ReportRuntimeError("Tile does not exist.", false);
        return nullptr;
    }
    // This points into the room's own array, so a setter's write changes the live tile without any
    // storing back.
    return &room->tiles[index];
}

// The result becomes an array of one row holding the ids.
void SetIdArray(ScriptValue* result, const std::vector<int32_t>& ids)
{
    RefArray* array = RefArray_New(result);
    if (!array) return;
    result->arr = array;
    result->kind = VALUE_ARRAY;
    const int32_t n = static_cast<int32_t>(ids.size());
    // n is tested first so that the last column, n - 1, can't become -1. Three ids ask for column
    // 2 and fill elements 0 to 2; with no ids, or when a row or column can't be made, the result
    // stays an array with nothing written to it here.
    if (n == 0 || !RefArray_EnsureRow(array, 0, "tile_get_ids") ||
        !RefArray_EnsureColumn(array, 0, n - 1, "tile_get_ids"))
        return;
    for (int32_t k = 0; k < n; ++k) ScriptValue_SetReal(&array->rows[0].elements[k], ids[static_cast<size_t>(k)]);
}

QS_BUILTIN(F_TileAdd)
{
    // Preset for the early exits: a missing background, no current room or a failed add all leave
    // the script with -1.
    ScriptValue_SetReal(result, -1);
    const int32_t background = Arg_Int32(args, 0);
    if (!Background_Exists(background)) return ReportRuntimeError("Background does not exist.", false);
    CGameRoom* room = Run_Room;
    if (!room) return;
    STile tile{};
    tile.background = background;
    tile.left = Arg_Int32(args, 1);
    tile.top = Arg_Int32(args, 2);
    tile.width = Arg_Int32(args, 3);
    tile.height = Arg_Int32(args, 4);
    tile.x = Arg_Float(args, 5);
    tile.y = Arg_Float(args, 6);
    tile.depth = Arg_Float(args, 7);
    // tile_add takes no arguments for these, so a new tile starts unscaled, opaque and visible;
    // the tile_set_ built-ins change them later.
    tile.xscale = tile.yscale = 1;
    tile.blend = 0xFFFFFF;
    tile.alpha = 1;
    tile.visible = true;
    const int32_t index = room->AddTile(tile);
    // AddTile gives an index, but scripts need the id, which is read back from the stored tile
    // rather than from the local copy.
    if (index >= 0 && index < room->tileCount) ScriptValue_SetReal(result, room->tiles[index].id);
}

QS_BUILTIN(F_TileDelete)
{
    // Called for its check and message only. DeleteTile takes an index, not a pointer, so the id
    // is looked up a second time.
    if (!FoundTile(args)) return;
    Run_Room->DeleteTile(Run_Room->FindTile(Arg_Int32(args, 0)));
}

QS_BUILTIN(F_TileExists)
{
    ScriptValue_SetReal(result, Run_Room && Run_Room->FindTile(Arg_Int32(args, 0)) >= 0 ? 1 : 0);
}

QS_BUILTIN(F_TileGetCount) { ScriptValue_SetReal(result, Run_Room ? Run_Room->tileCount : 0); }

QS_BUILTIN(F_TileGetId)
{
    // A position from 0 to tileCount - 1, not an id: with three tiles, 0 to 2 give ids while -1
    // and 3 give -1.
    const int32_t index = Arg_Int32(args, 0);
    const bool inside = Run_Room && index >= 0 && index < Run_Room->tileCount;
    ScriptValue_SetReal(result, inside ? Run_Room->tiles[index].id : -1);
}

// A room without tiles gives undefined, not the caller's preset 0: no list
// of ids, where an array would be one.
bool HasTiles(ScriptValue* result)
{
    if (Run_Room && Run_Room->tileCount > 0) return true;
    ScriptValue_SetUndefined(result);
    return false;
}

QS_BUILTIN(F_TileGetIds)
{
    // Goes before the argument check, so in a room without tiles a wrong argument count gives
    // undefined and no message.
    if (!HasTiles(result)) return;
    CGameRoom* room = Run_Room;
    if (argc != 0) return ReportRuntimeError("Incorrect argument count", false);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < room->tileCount; ++i) ids.push_back(room->tiles[i].id);
    SetIdArray(result, ids);
}

QS_BUILTIN(F_TileGetIdsAtDepth)
{
    if (!HasTiles(result)) return;
    CGameRoom* room = Run_Room;
    const float depth = Arg_Float(args, 0);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < room->tileCount; ++i) {
        // Exact comparison works for depths set by script, as tile_add and tile_set_depth store
        // the same float conversion that is applied to this argument.
        if (room->tiles[i].depth == depth) ids.push_back(room->tiles[i].id);
    }
    // No tile at that depth still gives one element, holding 0.
    if (ids.empty()) ids.push_back(0);
    SetIdArray(result, ids);
}

// Getters: the field as a real; 0 with the message for an unknown id.
template <typename F>
void GetField(ScriptValue* result, ScriptValue* args, F field)
{
    const STile* tile = FoundTile(args);
    ScriptValue_SetReal(result, tile ? static_cast<double>(field(*tile)) : 0.0);
}

// The expression is pasted into a lambda that captures nothing and takes the tile as t, so it must
// use that name and can't reach result or args.
#define TILE_GETTER(name, expression) \
    QS_BUILTIN(name) { GetField(result, args, [](const STile& t) { return expression; }); }
TILE_GETTER(F_TileGetX, t.x)
TILE_GETTER(F_TileGetY, t.y)
TILE_GETTER(F_TileGetLeft, t.left)
TILE_GETTER(F_TileGetTop, t.top)
TILE_GETTER(F_TileGetWidth, t.width)
TILE_GETTER(F_TileGetHeight, t.height)
TILE_GETTER(F_TileGetBackground, t.background)
TILE_GETTER(F_TileGetDepth, t.depth)
TILE_GETTER(F_TileGetXscale, t.xscale)
TILE_GETTER(F_TileGetYscale, t.yscale)
TILE_GETTER(F_TileGetBlend, t.blend)
TILE_GETTER(F_TileGetAlpha, t.alpha)
TILE_GETTER(F_TileGetVisible, t.visible ? 1 : 0)
#undef TILE_GETTER

QS_BUILTIN(F_TileSetPosition)
{
    if (STile* t = FoundTile(args)) {
        t->x = Arg_Float(args, 1);
        t->y = Arg_Float(args, 2);
    }
}

QS_BUILTIN(F_TileSetRegion)
{
    if (STile* t = FoundTile(args)) {
        t->left = Arg_Int32(args, 1);
        t->top = Arg_Int32(args, 2);
        t->width = Arg_Int32(args, 3);
        t->height = Arg_Int32(args, 4);
    }
}

QS_BUILTIN(F_TileSetBackground)
{
    if (STile* t = FoundTile(args)) t->background = Arg_Int32(args, 1);
}

QS_BUILTIN(F_TileSetDepth)
{
    if (STile* t = FoundTile(args)) t->depth = Arg_Float(args, 1);
}

QS_BUILTIN(F_TileSetScale)
{
    if (STile* t = FoundTile(args)) {
        t->xscale = Arg_Float(args, 1);
        t->yscale = Arg_Float(args, 2);
    }
}

QS_BUILTIN(F_TileSetBlend)
{
    if (STile* t = FoundTile(args)) t->blend = Arg_Int32(args, 1);
}

QS_BUILTIN(F_TileSetAlpha)
{
    if (STile* t = FoundTile(args)) t->alpha = Arg_Float(args, 1);
}

QS_BUILTIN(F_TileSetVisible)
{
    if (STile* t = FoundTile(args)) t->visible = Arg_Bool(args, 1);
}

QS_BUILTIN(F_TileLayerHide)
{
    // Without a current room the layer calls do nothing and report nothing, unlike the tile
    // setters.
    if (Run_Room) Run_Room->HideTileLayer(Arg_Float(args, 0));
}

QS_BUILTIN(F_TileLayerShow)
{
    if (Run_Room) Run_Room->ShowTileLayer(Arg_Float(args, 0));
}

QS_BUILTIN(F_TileLayerDelete)
{
    if (Run_Room) Run_Room->DeleteTileLayer(Arg_Float(args, 0));
}

QS_BUILTIN(F_TileLayerDeleteAt)
{
    if (Run_Room) Run_Room->DeleteTilesAt(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2));
}

QS_BUILTIN(F_TileLayerDepth)
{
    if (Run_Room) Run_Room->SetTileLayerDepth(Arg_Float(args, 0), Arg_Float(args, 1));
}

QS_BUILTIN(F_TileLayerShift)
{
    if (Run_Room) Run_Room->ShiftTileLayer(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2));
}

QS_BUILTIN(F_TileLayerFind)
{
    // Finding nothing, or having no room, leaves -1; a hit is turned from index into id, ready for
    // the other tile_ calls.
    ScriptValue_SetReal(result, -1);
    CGameRoom* room = Run_Room;
    if (!room) return;
    const int32_t index = room->FindTileAt(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2));
    if (index >= 0 && index < room->tileCount) ScriptValue_SetReal(result, room->tiles[index].id);
}

// The number in each row is the argument count. Except for F_TileGetIds the handlers don't check
// argc themselves, so it must cover the highest argument they read: F_TileSetRegion reads 0 to 4
// and has 5.
const BuiltinRow kTileFunctions[] = {
    {"tile_add", F_TileAdd, 8},
    {"tile_delete", F_TileDelete, 1},
    {"tile_exists", F_TileExists, 1},
    {"tile_get_x", F_TileGetX, 1},
    {"tile_get_y", F_TileGetY, 1},
    {"tile_get_left", F_TileGetLeft, 1},
    {"tile_get_top", F_TileGetTop, 1},
    {"tile_get_width", F_TileGetWidth, 1},
    {"tile_get_height", F_TileGetHeight, 1},
    {"tile_get_depth", F_TileGetDepth, 1},
    {"tile_get_visible", F_TileGetVisible, 1},
    {"tile_get_xscale", F_TileGetXscale, 1},
    {"tile_get_yscale", F_TileGetYscale, 1},
    {"tile_get_background", F_TileGetBackground, 1},
    {"tile_get_blend", F_TileGetBlend, 1},
    {"tile_get_alpha", F_TileGetAlpha, 1},
    {"tile_set_position", F_TileSetPosition, 3},
    {"tile_set_region", F_TileSetRegion, 5},
    {"tile_set_background", F_TileSetBackground, 2},
    {"tile_set_visible", F_TileSetVisible, 2},
    {"tile_set_depth", F_TileSetDepth, 2},
    {"tile_set_scale", F_TileSetScale, 3},
    {"tile_set_blend", F_TileSetBlend, 2},
    {"tile_set_alpha", F_TileSetAlpha, 2},
    {"tile_layer_hide", F_TileLayerHide, 1},
    {"tile_layer_show", F_TileLayerShow, 1},
    {"tile_layer_delete", F_TileLayerDelete, 1},
    {"tile_layer_shift", F_TileLayerShift, 3},
    {"tile_layer_find", F_TileLayerFind, 3},
    {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
    {"tile_layer_depth", F_TileLayerDepth, 2},
    {"tile_get_count", F_TileGetCount, 0},
    {"tile_get_id", F_TileGetId, 1},
    {"tile_get_ids", F_TileGetIds, 0},
    {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1},
};
}  // namespace

void InitTileFunctions()
{
    CodeFunction_RegisterTable(kTileFunctions);
}
