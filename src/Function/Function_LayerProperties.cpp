// Built-ins on whole layers: finding, creating, destroying and moving layers,
// their position, motion, visibility, scripts and shader, the target room and
// the forced drawing depth.
#include <vector>

#include "Code/Code_Arguments.h"
#include "Function/Function_Layer.h"
#include "Function/Function_LayerCommon.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/Room_Class.h"

namespace {
// The layer of argument 0 in the target room after the count check, or null.
RoomLayer* LayerOf(ScriptValue* result, double preset, int argc, ScriptValue* args, int count, const char* name)
{
    // A wrong count and a missing layer both come back as null. The callers need not tell them
    // apart, because the preset is already in the result in either case.
    if (!LayerFn_Begin(result, preset, argc, count, name)) return nullptr;
    return LayerFn_LayerArg(Layer_GetTargetRoom(), args, 0);
}

QS_BUILTIN(F_LayerGetId)
{
    if (!LayerFn_Begin(result, -1, argc, 1, "layer_get_id")) return;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    // The argument is read as a name only; an id is not tried. An unknown name leaves -1 without a
    // log line.
    if (const RoomLayer* layer = Layer_FindByName(room, Arg_String(args, 0))) ScriptValue_SetReal(result, layer->id);
}

QS_BUILTIN(F_LayerGetIdAtDepth)
{
    // Failure is answered with an array holding the single value -1, not with a bare number. A
    // script can thus read the first entry of the result whatever happened.
    const int32_t none = -1;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return LayerFn_IdArray(result, &none, 1);
    if (argc != 1) {
        LayerFn_Error("layer_get_id_at_depth() - takes a single argument");
        return LayerFn_IdArray(result, &none, 1);
    }
    const int32_t depth = Arg_Int32(args, 0);
    std::vector<int32_t> ids;
    for (const RoomLayer* layer = room->layers.first; layer; layer = layer->next) {
        // Dynamic layers are included, unlike in layer_get_all. With layers at depths 100, 0 and
        // 100, asking for 100 gives two ids in the order of the room's list.
        if (layer->depth == depth) ids.push_back(layer->id);
    }
    if (ids.empty()) return LayerFn_IdArray(result, &none, 1);
    LayerFn_IdArray(result, ids.data(), static_cast<int32_t>(ids.size()));
}

QS_BUILTIN(F_LayerGetDepth)
{
    if (!LayerFn_Begin(result, -1, argc, 1, "layer_get_depth")) return;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    if (const RoomLayer* layer = LayerFn_LayerArg(room, args, 0))
        ScriptValue_SetReal(result, layer->depth);
    else
        LayerFn_Log("layer_get_depth() - layer not found in current room\n");
}

QS_BUILTIN(F_LayerGetAll)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 0) return LayerFn_Error("layer_get_all() - doesn't take any arguments");
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    std::vector<int32_t> ids;
    for (const RoomLayer* layer = room->layers.first; layer; layer = layer->next) {
        // Layers marked dynamic are left out of the answer. A room that has only such layers gives
        // an empty array, while -1 means a wrong count or no room.
        if (!layer->dynamic) ids.push_back(layer->id);
    }
    LayerFn_IdArray(result, ids.data(), static_cast<int32_t>(ids.size()));
}

QS_BUILTIN(F_LayerGetName)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 1) return LayerFn_Error("layer_get_name() - takes a layer name or ID");
    // A layer without a name gives an empty string, but a missing layer leaves the number -1, so
    // the two cases can be told apart by type.
    if (const RoomLayer* layer = LayerFn_LayerArg(Layer_GetTargetRoom(), args, 0))
        ScriptValue_SetString(result, layer->name ? layer->name : "");
}

QS_BUILTIN(F_LayerExists)
{
    if (LayerOf(result, 0, argc, args, 1, "layer_exists")) ScriptValue_SetReal(result, 1);
}

QS_BUILTIN(F_LayerCreate)
{
    ScriptValue_SetReal(result, -1);
    // Only the lower limit is checked: the name is optional, and arguments after the second are
    // ignored.
    if (argc < 1) return LayerFn_Error("layer_create() - must have at least 1 argument");
    const int32_t depth = Arg_Int32(args, 0);
    // With a single argument the layer is created with a null name, the case layer_get_name turns
    // into an empty string.
    const char* name = argc >= 2 ? Arg_String(args, 1) : nullptr;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) {
        // No room to link a layer into: the id is handed out and used up, but no
        // record is taken that nothing could ever return.
        ScriptValue_SetReal(result, Layer_TakeCreatedId());
        return;
    }
    const RoomLayer* layer = Layer_Create(room, depth, name);
    if (!layer) return LayerFn_Error("layer_create() - can't create layer");
    ScriptValue_SetReal(result, layer->id);
}

QS_BUILTIN(F_LayerDestroy)
{
    if (!LayerFn_Begin(result, -1, argc, 1, "layer_destroy")) return;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    RoomLayer* layer = LayerFn_LayerArg(room, args, 0);
    if (!layer) return LayerFn_Log("layer_destroy() - layer not found in current room\n");
    // Removing the instance elements first, without destroying instances, leaves Layer_Destroy
    // none to act on. In the running room they stay on the layer and are left to that call.
    if (room != Run_Room) {
        // The instance elements of a room that is not running hold ids of instances
        // to be made when it starts: a live instance with such an id is another's.
        for (LayerElement* e = layer->first; e;) {
            // Read before the removal, because e may no longer be a valid element afterwards.
            LayerElement* next = e->next;
            if (e->kind == LAYER_ELEMENT_INSTANCE) Layer_RemoveElement(room, layer, e, false);
            e = next;
        }
    }
    // Passed by id instead of by pointer. The result stays -1 after a successful destroy as well.
    Layer_Destroy(room, layer->id);
}

QS_BUILTIN(F_LayerDepth)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 2) return LayerFn_Error("layer_depth() - wrong number of parameters");
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    RoomLayer* layer = LayerFn_LayerArg(room, args, 0);
    if (!layer) return LayerFn_Log("layer_depth() - can't find specified layer\n");
    const int32_t depth = Arg_Int32(args, 1);
    // An unchanged depth ends the call before the loop, so instances on the layer whose own depth
    // differs from it are not pulled back. Asking for 50 on a layer already at 50 touches nothing.
    if (depth == layer->depth) return;
    // The layer takes its new depth first; the instances on it follow in the loop below.
    Layer_SetDepth(room, layer, depth, false);
    for (LayerElement* e = layer->first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* instance = static_cast<LayerElement_Instance*>(e)->instance;
        // Only an instance that the lookup by its id gives back is changed. Elements not bound yet
        // are skipped, and so is an instance whose id now finds nothing or a different one.
        if (!instance || Instance_Find(instance->id) != instance) continue;
        instance->depth = static_cast<float>(depth);
        // Writing the depth isn't enough on its own: the instance is also queued as changed.
        // AddUnique keeps it from being entered twice.
        DepthChangeQueue.AddUnique(instance);
    }
}

// One body serves several setters. Name supplies the text for a wrong count and Field is a pointer
// to the RoomLayer member to write. A missing layer is ignored without a log line, and the result
// is -1 in all cases.
template <const char* Name, auto Field>
QS_BUILTIN(F_LayerSetFloat)
{
    if (RoomLayer* layer = LayerOf(result, -1, argc, args, 2, Name)) layer->*Field = Arg_Float(args, 1);
}

template <const char* Name, auto Field>
QS_BUILTIN(F_LayerSetInt)
{
    // Differs from the float setter only in how the argument is read, so a member must be given to
    // the template that suits its type.
    if (RoomLayer* layer = LayerOf(result, -1, argc, args, 2, Name)) layer->*Field = Arg_Int32(args, 1);
}

// Preset is the answer when the count is wrong or the layer is missing. The table gives 0 for
// position and speed, and -1 for scripts and the shader.
template <const char* Name, auto Field, int Preset>
QS_BUILTIN(F_LayerGet)
{
    if (const RoomLayer* layer = LayerOf(result, Preset, argc, args, 1, Name)) ScriptValue_SetReal(result, layer->*Field);
}

QS_BUILTIN(F_LayerSetVisible)
{
    if (!LayerFn_Begin(result, -1, argc, 2, "layer_set_visible")) return;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    RoomLayer* layer = LayerFn_LayerArg(room, args, 0);
    if (!layer) return LayerFn_Log("layer_set_visible() - could not find specified layer in current room\n");
    layer->visible = Arg_Bool(args, 1);
}

QS_BUILTIN(F_LayerGetVisible)
{
    // With 0 as the preset, a layer that can't be found reads the same as a hidden one; only the
    // log line tells them apart.
    if (!LayerFn_Begin(result, 0, argc, 1, "layer_get_visible")) return;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const RoomLayer* layer = LayerFn_LayerArg(room, args, 0);
    if (!layer) return LayerFn_Log("layer_get_visible() - could not find specified layer in current room\n");
    ScriptValue_SetReal(result, layer->visible ? 1 : 0);
}

// The target-room built-ins check no count; a call without the room index
// has nothing to store.
QS_BUILTIN(F_LayerSetTargetRoom)
{
    // The index is stored as given, without a check that such a room exists. It stays in force for
    // later calls until it is set again or reset.
    if (argc >= 1) LayerTargetRoom = Arg_Int32(args, 0);
}

QS_BUILTIN(F_LayerGetTargetRoom)
{
    ScriptValue_SetReal(result, LayerTargetRoom);
}

QS_BUILTIN(F_LayerResetTargetRoom)
{
    // The value layer_get_target_room reports when no room has been chosen.
    LayerTargetRoom = -1;
}

QS_BUILTIN(F_LayerForceDrawDepth)
{
    // The result is not preset here, so this call leaves it as it was on entry, on the error path
    // as well.
    if (argc != 2) return LayerFn_Error("layer_force_draw_depth() - takes two parameters");
    // Flag and depth are stored together, even when forcing is switched off. After a call with
    // false and 50, layer_is_draw_depth_forced gives 0 but layer_get_forced_depth still gives 50.
    LayerForceDrawDepth = Arg_Bool(args, 0);
    LayerForcedDepth = Arg_Int32(args, 1);
}

QS_BUILTIN(F_LayerIsDrawDepthForced)
{
    ScriptValue_SetReal(result, LayerForceDrawDepth ? 1 : 0);
}

QS_BUILTIN(F_LayerGetForcedDepth)
{
    ScriptValue_SetReal(result, LayerForcedDepth);
}

// The names are arrays because a string literal can't be used as a template argument, while an
// array with static storage can.
constexpr char kX[] = "layer_x";
constexpr char kY[] = "layer_y";
constexpr char kHspeed[] = "layer_hspeed";
constexpr char kVspeed[] = "layer_vspeed";
constexpr char kGetX[] = "layer_get_x";
constexpr char kGetY[] = "layer_get_y";
constexpr char kGetHspeed[] = "layer_get_hspeed";
constexpr char kGetVspeed[] = "layer_get_vspeed";
constexpr char kScriptBegin[] = "layer_script_begin";
constexpr char kScriptEnd[] = "layer_script_end";
constexpr char kShader[] = "layer_shader";
constexpr char kGetScriptBegin[] = "layer_get_script_begin";
constexpr char kGetScriptEnd[] = "layer_get_script_end";
constexpr char kGetShader[] = "layer_get_shader";

// Where a template is used, the same constant serves as the row's script name and as the template
// argument, so the error text can't drift from the registered name. The count for layer_create is
// 2 although its function accepts one argument.
const BuiltinRow kRoutines[] = {
    {"layer_get_id", F_LayerGetId, 1},
    {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1},
    {"layer_get_depth", F_LayerGetDepth, 1},
    {"layer_create", F_LayerCreate, 2},
    {"layer_destroy", F_LayerDestroy, 1},
    {"layer_set_visible", F_LayerSetVisible, 2},
    {"layer_get_visible", F_LayerGetVisible, 1},
    {"layer_exists", F_LayerExists, 1},
    {kX, F_LayerSetFloat<kX, &RoomLayer::x>, 2},
    {kY, F_LayerSetFloat<kY, &RoomLayer::y>, 2},
    {kGetX, F_LayerGet<kGetX, &RoomLayer::x, 0>, 1},
    {kGetY, F_LayerGet<kGetY, &RoomLayer::y, 0>, 1},
    {kHspeed, F_LayerSetFloat<kHspeed, &RoomLayer::hspeed>, 2},
    {kVspeed, F_LayerSetFloat<kVspeed, &RoomLayer::vspeed>, 2},
    {kGetHspeed, F_LayerGet<kGetHspeed, &RoomLayer::hspeed, 0>, 1},
    {kGetVspeed, F_LayerGet<kGetVspeed, &RoomLayer::vspeed, 0>, 1},
    {kScriptBegin, F_LayerSetInt<kScriptBegin, &RoomLayer::beginScript>, 2},
    {kScriptEnd, F_LayerSetInt<kScriptEnd, &RoomLayer::endScript>, 2},
    {kShader, F_LayerSetInt<kShader, &RoomLayer::shader>, 2},
    {kGetScriptBegin, F_LayerGet<kGetScriptBegin, &RoomLayer::beginScript, -1>, 1},
    {kGetScriptEnd, F_LayerGet<kGetScriptEnd, &RoomLayer::endScript, -1>, 1},
    {kGetShader, F_LayerGet<kGetShader, &RoomLayer::shader, -1>, 1},
    {"layer_set_target_room", F_LayerSetTargetRoom, 1},
    {"layer_get_target_room", F_LayerGetTargetRoom, 0},
    {"layer_reset_target_room", F_LayerResetTargetRoom, 0},
    {"layer_get_all", F_LayerGetAll, 0},
    {"layer_get_name", F_LayerGetName, 1},
    {"layer_depth", F_LayerDepth, 2},
    {"layer_force_draw_depth", F_LayerForceDrawDepth, 2},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0},
    {"layer_get_forced_depth", F_LayerGetForcedDepth, 0},
};
}  // namespace

// A view of the static table above, valid for the whole run; the caller gets no ownership.
std::span<const BuiltinRow> LayerPropertyRoutines()
{
    return kRoutines;
}
