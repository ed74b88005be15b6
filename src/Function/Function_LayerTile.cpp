// Built-ins of single-tile elements: one region of a sprite's first image at
// a position on a layer.
#include <cstdio>

#include "Code/Code_Arguments.h"
#include "Code/Code_ValueConvert.h"
#include "Function/Function_LayerCommon.h"

namespace {
// Answers null when argument 0 doesn't name a tile element, so the callers test once and then use
// the tile fields.
LayerElement_Tile* TileArg(ScriptValue* args)
{
    return LayerFn_ElementArg<LayerElement_Tile>(Layer_GetTargetRoom(), args, 0);
}

// These setters and getters name themselves in double quotes in their count message.
bool Begin(ScriptValue* result, int argc, int count, const char* name)
{
    // Used by the F_Set and F_Get templates; the other tile built-ins go through LayerFn_Begin,
    // whose preset can be chosen. Here it is fixed at -1.
    ScriptValue_SetReal(result, -1);
    if (argc == count) return true;
    // Built on the stack for this one call. snprintf never writes past the 128 bytes, cutting a
    // longer text and still ending it with a null.
    char text[128];
    std::snprintf(text, sizeof text, "\"%s\"() - wrong number of arguments", name);
    LayerFn_Error(text);
    return false;
}

// The overload is chosen by the pointer's type and the pointer itself is not used. Each type of
// tile field that has a setter needs one here.
int32_t ReadValue(ScriptValue* args, int32_t*) { return Arg_Int32(args, 1); }
float ReadValue(ScriptValue* args, float*) { return Arg_Float(args, 1); }
// Read as a float and truncated toward zero, so colours above 2^24 lose low bits.
uint32_t ReadValue(ScriptValue* args, uint32_t*) { return static_cast<uint32_t>(DoubleToInt64(Arg_Float(args, 1))); }
// Any value but 0 shows the tile (a NaN too).
bool ReadValue(ScriptValue* args, bool*) { return !(Arg_Float(args, 1) == 0.0f); }

// Turns each field type into the double a script value holds. Both 32-bit integer types and float
// fit a double exactly, so nothing is lost; a bool becomes 1 or 0.
double Widen(bool v) { return v ? 1 : 0; }
double Widen(int32_t v) { return v; }
double Widen(uint32_t v) { return v; }
double Widen(float v) { return v; }

template <const char* Name, auto Field>
QS_BUILTIN(F_Set)
{
    if (!Begin(result, argc, 2, Name)) return;
    // The address of the field serves only to pick the ReadValue overload. When the tile isn't
    // found nothing is stored or logged.
    if (LayerElement_Tile* tile = TileArg(args)) tile->*Field = ReadValue(args, &(tile->*Field));
}

template <const char* Name, auto Field, int Default>
QS_BUILTIN(F_Get)
{
    if (!Begin(result, argc, 1, Name)) return;
    // Replaces the -1 set by Begin once the count is right. For layer_tile_get_alpha, a wrong
    // count thus gives -1 and an unknown tile 0.
    ScriptValue_SetReal(result, Default);
    if (const LayerElement_Tile* tile = TileArg(args)) ScriptValue_SetReal(result, Widen(tile->*Field));
}

QS_BUILTIN(F_Create)
{
    if (!LayerFn_Begin(result, -1, argc, 8, "layer_tile_create")) return;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    RoomLayer* layer = LayerFn_LayerArg(room, args, 0);
    if (!layer) return LayerFn_Log("layer_tile_create() - could not find specified layer in current room\n");
    // The values are converted before a tile is taken, so once it exists nothing can end the call
    // before it is added to the layer.
    const float x = Arg_Float(args, 1);
    const float y = Arg_Float(args, 2);
    const int32_t sprite = Arg_Int32(args, 3);
    const int32_t left = Arg_Int32(args, 4);
    const int32_t top = Arg_Int32(args, 5);
    const int32_t width = Arg_Int32(args, 6);
    const int32_t height = Arg_Int32(args, 7);
    LayerElement_Tile* tile = Layer_NewTileElement();
    if (!tile) return;
    // The sprite index is kept in source, the same field that layer_tile_change writes and
    // layer_tile_get_sprite reads.
    tile->source = sprite;
    tile->x = x;
    tile->y = y;
    tile->left = left;
    tile->top = top;
    tile->width = width;
    tile->height = height;
    // Set explicitly, so a new tile is shown from the start; layer_tile_visible can change it
    // later. Scale, blend and alpha are left as Layer_NewTileElement set them.
    tile->visible = true;
    ScriptValue_SetReal(result, LayerFn_AddElement(room, layer, tile));
}

QS_BUILTIN(F_Destroy)
{
    // The result stays at the preset -1 whether or not there was a tile to destroy.
    if (LayerFn_Begin(result, -1, argc, 1, "layer_tile_destroy")) LayerFn_DestroyElement(args);
}

QS_BUILTIN(F_Exists)
{
    ScriptValue_SetReal(result, 0);
    // The count changes the meaning of argument 0: alone it is an element id, but with a second
    // argument it is the layer to search and the element id comes second.
    if (argc != 1 && argc != 2) return LayerFn_Error("layer_tile_exists() - takes one or two parameters");
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    if (argc == 1) {
        // Any element of the room, whatever its kind.
        if (Layer_FindElement(room, Arg_Int32(args, 0), nullptr)) ScriptValue_SetReal(result, 1);
        return;
    }
    RoomLayer* layer = LayerFn_LayerArg(room, args, 0);
    if (!layer) return;
    const LayerElement* element = Layer_FindElementInLayer(layer, Arg_Int32(args, 1));
    // The form with a layer is the stricter one. If element 40 is a sprite on that layer, asking
    // with 40 alone gives 1, but asking with the layer and 40 gives 0.
    if (element && element->kind == LAYER_ELEMENT_TILE) ScriptValue_SetReal(result, 1);
}

QS_BUILTIN(F_Region)
{
    if (!LayerFn_Begin(result, -1, argc, 5, "layer_tile_region")) return;
    LayerElement_Tile* tile = TileArg(args);
    if (!tile) return;
    // The four values replace the whole region and are stored as given; they are not compared with
    // the size of the sprite.
    tile->left = Arg_Int32(args, 1);
    tile->top = Arg_Int32(args, 2);
    tile->width = Arg_Int32(args, 3);
    tile->height = Arg_Int32(args, 4);
}

QS_BUILTIN(F_GetRegion)
{
    // A missing tile leaves the number -1 where a found one gives an array, so a script must check
    // before it indexes the result.
    if (!LayerFn_Begin(result, -1, argc, 1, "layer_tile_get_region")) return;
    const LayerElement_Tile* tile = TileArg(args);
    if (!tile) return;
    // The order is that of arguments 1 to 4 of layer_tile_region, so a region read here can be
    // passed back unchanged. A region at 16, 32 of size 8 by 8 reads as 16, 32, 8, 8.
    const int32_t region[4] = {tile->left, tile->top, tile->width, tile->height};
    LayerFn_IdArray(result, region, 4);
}

using T = LayerElement_Tile;
// Each name is a static array so that it can be a template argument and appear in the wrong-count
// message.
constexpr char kChange[] = "layer_tile_change";
constexpr char kXscale[] = "layer_tile_xscale";
constexpr char kYscale[] = "layer_tile_yscale";
constexpr char kBlend[] = "layer_tile_blend";
constexpr char kAlpha[] = "layer_tile_alpha";
constexpr char kX[] = "layer_tile_x";
constexpr char kY[] = "layer_tile_y";
constexpr char kVisible[] = "layer_tile_visible";
constexpr char kGetSprite[] = "layer_tile_get_sprite";
constexpr char kGetXscale[] = "layer_tile_get_xscale";
constexpr char kGetYscale[] = "layer_tile_get_yscale";
constexpr char kGetBlend[] = "layer_tile_get_blend";
constexpr char kGetAlpha[] = "layer_tile_get_alpha";
constexpr char kGetX[] = "layer_tile_get_x";
constexpr char kGetY[] = "layer_tile_get_y";
constexpr char kGetVisible[] = "layer_tile_get_visible";

// The row for layer_tile_exists says 2 although its function also accepts one argument. Left, top,
// width and height have no setters of their own and are changed together by layer_tile_region.
const BuiltinRow kRoutines[] = {
    {"layer_tile_exists", F_Exists, 2},
    {"layer_tile_create", F_Create, 8},
    {"layer_tile_destroy", F_Destroy, 1},
    {kChange, F_Set<kChange, &T::source>, 2},
    {kXscale, F_Set<kXscale, &T::xscale>, 2},
    {kYscale, F_Set<kYscale, &T::yscale>, 2},
    {kBlend, F_Set<kBlend, &T::blend>, 2},
    {kAlpha, F_Set<kAlpha, &T::alpha>, 2},
    {kX, F_Set<kX, &T::x>, 2},
    {kY, F_Set<kY, &T::y>, 2},
    {"layer_tile_region", F_Region, 5},
    {kVisible, F_Set<kVisible, &T::visible>, 2},
    {kGetSprite, F_Get<kGetSprite, &T::source, -1>, 1},
    {kGetXscale, F_Get<kGetXscale, &T::xscale, 1>, 1},
    {kGetYscale, F_Get<kGetYscale, &T::yscale, 1>, 1},
    {kGetBlend, F_Get<kGetBlend, &T::blend, 0>, 1},
    {kGetAlpha, F_Get<kGetAlpha, &T::alpha, 0>, 1},
    {kGetX, F_Get<kGetX, &T::x, 0>, 1},
    {kGetY, F_Get<kGetY, &T::y, 0>, 1},
    {"layer_tile_get_region", F_GetRegion, 1},
    {kGetVisible, F_Get<kGetVisible, &T::visible, 0>, 1},
};
}  // namespace

// The table has static storage, so the returned view doesn't expire and must not be freed.
std::span<const BuiltinRow> LayerTileRoutines()
{
    return kRoutines;
}
