// Built-ins of sprite elements: an animated sprite placed on a layer without
// an instance behind it.
#include "Code/Code_Arguments.h"
#include "Function/Function_LayerCommon.h"

namespace {
// Null covers both an unknown id and an element of another kind, so the callers can use the sprite
// fields after a single test.
LayerElement_Sprite* SpriteArg(ScriptValue* args)
{
    return LayerFn_ElementArg<LayerElement_Sprite>(Layer_GetTargetRoom(), args, 0);
}

// The second parameter is never read; its type alone picks the overload, so the field being set
// decides how argument 1 is converted.
int32_t ReadValue(ScriptValue* args, int32_t*) { return Arg_Int32(args, 1); }
// The cast wraps modulo 2^32: an argument of -1 is stored as 4294967295.
uint32_t ReadValue(ScriptValue* args, uint32_t*) { return static_cast<uint32_t>(Arg_Int32(args, 1)); }
float ReadValue(ScriptValue* args, float*) { return Arg_Float(args, 1); }

template <const char* Name, auto Field>
QS_BUILTIN(F_Set)
{
    if (!LayerFn_Begin(result, -1, argc, 2, Name)) return;
    // The field's address is passed only to select the ReadValue overload. An unknown element is
    // ignored quietly, and the result is -1 whether or not a value was stored.
    if (LayerElement_Sprite* sprite = SpriteArg(args)) sprite->*Field = ReadValue(args, &(sprite->*Field));
}

// Every field reads back as it is stored; the blend, being unsigned, as unsigned.
template <const char* Name, auto Field, int Default>
QS_BUILTIN(F_Get)
{
    if (!LayerFn_Begin(result, -1, argc, 1, Name)) return;
    // This second preset separates two failures. For layer_sprite_get_xscale a wrong count gives
    // -1, while a missing element gives 1, the Default in its row.
    ScriptValue_SetReal(result, Default);
    if (const LayerElement_Sprite* sprite = SpriteArg(args)) ScriptValue_SetReal(result, sprite->*Field);
}

QS_BUILTIN(F_Create)
{
    if (!LayerFn_Begin(result, -1, argc, 4, "layer_sprite_create")) return;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    RoomLayer* layer = LayerFn_LayerArg(room, args, 0);
    if (!layer) return LayerFn_Log("layer_sprite_create() - could not find specified layer in current room\n");
    // The arguments are read before an element is taken, so only plain assignments stand between
    // taking it and adding it to the layer.
    const float x = Arg_Float(args, 1);
    const float y = Arg_Float(args, 2);
    const int32_t sprite = Arg_Int32(args, 3);
    LayerElement_Sprite* element = Layer_NewSpriteElement();
    // With no element to be had, the call ends without a message and the script sees -1.
    if (!element) return;
    // Just the sprite and the position are set here; scale, speed, blend and the rest keep what
    // Layer_NewSpriteElement gave them.
    element->sprite = sprite;
    element->x = x;
    element->y = y;
    ScriptValue_SetReal(result, LayerFn_AddElement(room, layer, element));
}

QS_BUILTIN(F_Destroy)
{
    // The result isn't handed on, so it reads -1 even when the element was destroyed.
    if (LayerFn_Begin(result, -1, argc, 1, "layer_sprite_destroy")) LayerFn_DestroyElement(args);
}

QS_BUILTIN(F_Exists)
{
    if (!LayerFn_Begin(result, 0, argc, 2, "layer_sprite_exists")) return;
    // The search is limited to the layer in argument 0. A sprite element that stands on another
    // layer of the same room gives 0.
    RoomLayer* layer = LayerFn_LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    const LayerElement* element = Layer_FindElementInLayer(layer, Arg_Int32(args, 1));
    if (element && element->kind == LAYER_ELEMENT_SPRITE) ScriptValue_SetReal(result, 1);
}

QS_BUILTIN(F_GetId)
{
    if (!LayerFn_Begin(result, -1, argc, 2, "layer_sprite_get_id")) return;
    RoomLayer* layer = LayerFn_LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    const LayerElement* element = Layer_FindElementByName(layer, Arg_String(args, 1));
    // The kind is tested after the search by name, so if the element found is not a sprite, the
    // answer is -1.
    if (element && element->kind == LAYER_ELEMENT_SPRITE) ScriptValue_SetReal(result, element->id);
}

using S = LayerElement_Sprite;
// These arrays serve as template arguments as well as table names, which a string literal could
// not do.
constexpr char kChange[] = "layer_sprite_change";
constexpr char kIndex[] = "layer_sprite_index";
constexpr char kSpeed[] = "layer_sprite_speed";
constexpr char kXscale[] = "layer_sprite_xscale";
constexpr char kYscale[] = "layer_sprite_yscale";
constexpr char kAngle[] = "layer_sprite_angle";
constexpr char kBlend[] = "layer_sprite_blend";
constexpr char kAlpha[] = "layer_sprite_alpha";
constexpr char kX[] = "layer_sprite_x";
constexpr char kY[] = "layer_sprite_y";
constexpr char kGetSprite[] = "layer_sprite_get_sprite";
constexpr char kGetIndex[] = "layer_sprite_get_index";
constexpr char kGetSpeed[] = "layer_sprite_get_speed";
constexpr char kGetXscale[] = "layer_sprite_get_xscale";
constexpr char kGetYscale[] = "layer_sprite_get_yscale";
constexpr char kGetAngle[] = "layer_sprite_get_angle";
constexpr char kGetBlend[] = "layer_sprite_get_blend";
constexpr char kGetAlpha[] = "layer_sprite_get_alpha";
constexpr char kGetX[] = "layer_sprite_get_x";
constexpr char kGetY[] = "layer_sprite_get_y";

// The last template argument of a getter is its answer for a missing element: 1 for the scales, -1
// for the sprite and image index, 0 for the others. A new field needs a ReadValue overload for its
// type if it is to have a setter.
const BuiltinRow kRoutines[] = {
    {"layer_sprite_get_id", F_GetId, 2},
    {"layer_sprite_exists", F_Exists, 2},
    {"layer_sprite_create", F_Create, 4},
    {"layer_sprite_destroy", F_Destroy, 1},
    {kChange, F_Set<kChange, &S::sprite>, 2},
    {kIndex, F_Set<kIndex, &S::imageIndex>, 2},
    {kSpeed, F_Set<kSpeed, &S::imageSpeed>, 2},
    {kXscale, F_Set<kXscale, &S::xscale>, 2},
    {kYscale, F_Set<kYscale, &S::yscale>, 2},
    {kAngle, F_Set<kAngle, &S::angle>, 2},
    {kBlend, F_Set<kBlend, &S::blend>, 2},
    {kAlpha, F_Set<kAlpha, &S::alpha>, 2},
    {kX, F_Set<kX, &S::x>, 2},
    {kY, F_Set<kY, &S::y>, 2},
    {kGetSprite, F_Get<kGetSprite, &S::sprite, -1>, 1},
    {kGetIndex, F_Get<kGetIndex, &S::imageIndex, -1>, 1},
    {kGetSpeed, F_Get<kGetSpeed, &S::imageSpeed, 0>, 1},
    {kGetXscale, F_Get<kGetXscale, &S::xscale, 1>, 1},
    {kGetYscale, F_Get<kGetYscale, &S::yscale, 1>, 1},
    {kGetAngle, F_Get<kGetAngle, &S::angle, 0>, 1},
    {kGetBlend, F_Get<kGetBlend, &S::blend, 0>, 1},
    {kGetAlpha, F_Get<kGetAlpha, &S::alpha, 0>, 1},
    {kGetX, F_Get<kGetX, &S::x, 0>, 1},
    {kGetY, F_Get<kGetY, &S::y, 0>, 1},
};
}  // namespace

// The span points into the static table, so it may be kept as long as the program runs.
std::span<const BuiltinRow> LayerSpriteRoutines()
{
    return kRoutines;
}
