// Built-ins of background elements: one sprite behind or among a layer's
// other elements, tiled, scaled, tinted, faded and animated.
#include "Code/Code_Arguments.h"
#include "Function/Function_LayerCommon.h"

namespace {
// The settings of the background element of argument 0, or null.
LayerBackgroundData* BackgroundArg(ScriptValue* args)
{
    // An id that belongs to another kind of element gives null just like an unknown id or a
    // missing room, so a setter then does nothing and a getter keeps its default.
    const auto* element = LayerFn_ElementArg<LayerElement_Background>(Layer_GetTargetRoom(), args, 0);
    return element ? element->data : nullptr;
}

// The unnamed pointer is never followed; its type alone picks the overload, so argument 1 is
// converted to suit the field being set.
bool ReadValue(ScriptValue* args, bool*) { return Arg_Bool(args, 1); }
int32_t ReadValue(ScriptValue* args, int32_t*) { return Arg_Int32(args, 1); }
// Read as signed first, so that -1 from game code becomes 0xFFFFFFFF with all bits kept.
uint32_t ReadValue(ScriptValue* args, uint32_t*) { return static_cast<uint32_t>(Arg_Int32(args, 1)); }
float ReadValue(ScriptValue* args, float*) { return Arg_Float(args, 1); }

// The reverse of ReadValue: the field's type picks how it becomes a real. A blend of 0xFFFFFFFF
// comes out as -1, the number that would set it again.
double Widen(bool v) { return v ? 1 : 0; }
double Widen(int32_t v) { return v; }
double Widen(uint32_t v) { return static_cast<int32_t>(v); }  // the blend reads back signed
double Widen(float v) { return v; }

// One setter serves every field: Field is a pointer to the member, and Name is needed only for the
// message about a wrong count. The result stays at the preset -1 even when the field was written.
template <const char* Name, auto Field>
QS_BUILTIN(F_Set)
{
    if (!LayerFn_Begin(result, -1, argc, 2, Name)) return;
    if (LayerBackgroundData* data = BackgroundArg(args)) data->*Field = ReadValue(args, &(data->*Field));
}

// Two different fallbacks apply: a wrong argument count leaves -1, while an element that is not
// found gives Default. So layer_background_get_alpha yields -1 in the first case and 0 in the
// second.
template <const char* Name, auto Field, int Default>
QS_BUILTIN(F_Get)
{
    if (!LayerFn_Begin(result, -1, argc, 1, Name)) return;
    ScriptValue_SetReal(result, Default);
    if (const LayerBackgroundData* data = BackgroundArg(args)) ScriptValue_SetReal(result, Widen(data->*Field));
}

QS_BUILTIN(F_Create)
{
    if (!LayerFn_Begin(result, -1, argc, 2, "layer_background_create")) return;
    CGameRoom* room = Layer_GetTargetRoom();
    // Each early return from here on leaves the result at -1. Only a missing layer is logged; a
    // missing room passes silently.
    if (!room) return;
    RoomLayer* layer = LayerFn_LayerArg(room, args, 0);
    if (!layer) return LayerFn_Log("layer_background_create() - could not find specified layer in current room\n");
    // The sprite is read before the element is made, so no argument handling is left once there is
    // an element to place.
    const int32_t sprite = Arg_Int32(args, 1);
    LayerElement_Background* element = Layer_NewBackgroundElement();
    if (!element) return;
    LayerBackgroundData& data = *element->data;
    // The settings are put back to the struct's own defaults first, so nothing from before can
    // remain. The fields not set below, such as the tiling and the image index, keep those
    // defaults.
    data = LayerBackgroundData{};
    data.visible = true;
    data.sprite = sprite;
    data.xscale = data.yscale = 1;
    data.blend = 0xFFFFFFFFu;
    data.alpha = 1;
    data.imageSpeed = 1;
    // The element is attached last, once its settings are complete, because adding it in the
    // running room also resolves it at once.
    ScriptValue_SetReal(result, LayerFn_AddElement(room, layer, element));
}

QS_BUILTIN(F_Destroy)
{
    // The id is not checked for being a background, and the result stays -1 even after a removal.
    if (LayerFn_Begin(result, -1, argc, 1, "layer_background_destroy")) LayerFn_DestroyElement(args);
}

QS_BUILTIN(F_Exists)
{
    // The preset is 0 and not -1, so a wrong count, an unknown layer and an element of another
    // kind all read as "does not exist". The search covers the given layer only: a background in a
    // different layer also gives 0.
    if (!LayerFn_Begin(result, 0, argc, 2, "layer_background_exists")) return;
    RoomLayer* layer = LayerFn_LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    const LayerElement* element = Layer_FindElementInLayer(layer, Arg_Int32(args, 1));
    if (element && element->kind == LAYER_ELEMENT_BACKGROUND) ScriptValue_SetReal(result, 1);
}

QS_BUILTIN(F_GetId)
{
    if (!LayerFn_Begin(result, -1, argc, 1, "layer_background_get_id")) return;
    RoomLayer* layer = LayerFn_LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    // Looks for the element that bears the same name as its layer. If the one found is not a
    // background, the result stays -1 and the search does not go on.
    const LayerElement* element = Layer_FindElementByName(layer, layer->name);
    if (element && element->kind == LAYER_ELEMENT_BACKGROUND) ScriptValue_SetReal(result, element->id);
}

using D = LayerBackgroundData;
// These names are arrays because a string literal cannot be a template argument, while a constexpr
// array at namespace scope can. Each is used twice in its row, so the registered name and the one
// in the count message cannot differ.
constexpr char kVisible[] = "layer_background_visible";
constexpr char kChange[] = "layer_background_change";
constexpr char kHtiled[] = "layer_background_htiled";
constexpr char kVtiled[] = "layer_background_vtiled";
constexpr char kXscale[] = "layer_background_xscale";
constexpr char kYscale[] = "layer_background_yscale";
constexpr char kBlend[] = "layer_background_blend";
constexpr char kAlpha[] = "layer_background_alpha";
constexpr char kIndex[] = "layer_background_index";
constexpr char kSpeed[] = "layer_background_speed";
constexpr char kGetVisible[] = "layer_background_get_visible";
constexpr char kGetSprite[] = "layer_background_get_sprite";
constexpr char kGetHtiled[] = "layer_background_get_htiled";
constexpr char kGetVtiled[] = "layer_background_get_vtiled";
constexpr char kGetXscale[] = "layer_background_get_xscale";
constexpr char kGetYscale[] = "layer_background_get_yscale";
constexpr char kGetBlend[] = "layer_background_get_blend";
constexpr char kGetAlpha[] = "layer_background_get_alpha";
constexpr char kGetIndex[] = "layer_background_get_index";
constexpr char kGetSpeed[] = "layer_background_get_speed";

// The order here is free, since registration finds rows by name. The last template argument of a
// getter is its value for a missing element.
const BuiltinRow kRoutines[] = {
    {"layer_background_get_id", F_GetId, 1},
    {"layer_background_exists", F_Exists, 2},
    {"layer_background_create", F_Create, 2},
    {"layer_background_destroy", F_Destroy, 1},
    {kVisible, F_Set<kVisible, &D::visible>, 2},
    {kChange, F_Set<kChange, &D::sprite>, 2},
    {kHtiled, F_Set<kHtiled, &D::tileX>, 2},
    {kVtiled, F_Set<kVtiled, &D::tileY>, 2},
    {kXscale, F_Set<kXscale, &D::xscale>, 2},
    {kYscale, F_Set<kYscale, &D::yscale>, 2},
    {kBlend, F_Set<kBlend, &D::blend>, 2},
    {kAlpha, F_Set<kAlpha, &D::alpha>, 2},
    {kIndex, F_Set<kIndex, &D::imageIndex>, 2},
    {kSpeed, F_Set<kSpeed, &D::imageSpeed>, 2},
    {kGetVisible, F_Get<kGetVisible, &D::visible, 1>, 1},
    {kGetSprite, F_Get<kGetSprite, &D::sprite, -1>, 1},
    {kGetHtiled, F_Get<kGetHtiled, &D::tileX, 0>, 1},
    {kGetVtiled, F_Get<kGetVtiled, &D::tileY, 0>, 1},
    {kGetXscale, F_Get<kGetXscale, &D::xscale, 1>, 1},
    {kGetYscale, F_Get<kGetYscale, &D::yscale, 1>, 1},
    {kGetBlend, F_Get<kGetBlend, &D::blend, 0>, 1},
    {kGetAlpha, F_Get<kGetAlpha, &D::alpha, 0>, 1},
    {kGetIndex, F_Get<kGetIndex, &D::imageIndex, -1>, 1},
    {kGetSpeed, F_Get<kGetSpeed, &D::imageSpeed, 0>, 1},
};
}  // namespace

std::span<const BuiltinRow> LayerBackgroundRoutines()
{
    return kRoutines;
}
