// Built-ins on elements of any kind and on the instances that stand on layers.
#include <vector>

#include "Code/Code_Arguments.h"
#include "Function/Function_LayerCommon.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"

namespace {
// The preset answer of layer_instance_get_instance. It is what a script gets on a wrong argument
// count or when the element isn't found, and it differs from the -1 preset of the other layer
// built-ins here.
constexpr int32_t kNoInstance = -4;
// The border by which layer_has_instance reads its second argument: 100000 and above is looked up
// as an instance id, 99999 and below is compared as an object index.
constexpr int32_t kFirstInstanceId = 100000;

QS_BUILTIN(F_LayerGetAllElements)
{
    // Set before the checks, so that each early return below leaves -1 in the result instead of an
    // array.
    ScriptValue_SetReal(result, -1);
    if (argc != 1) return LayerFn_Error("layer_get_all_elements() - takes one argument");
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const RoomLayer* layer = LayerFn_LayerArg(room, args, 0);
    if (!layer) return LayerFn_Log("layer_get_all_elements() - can't find specified layer\n");
    std::vector<int32_t> ids;
    // Elements of all kinds are listed, in the order of the layer's list. An empty layer hands on
    // a count of 0, with a data pointer that may then be null.
    for (const LayerElement* e = layer->first; e; e = e->next) ids.push_back(e->id);
    LayerFn_IdArray(result, ids.data(), static_cast<int32_t>(ids.size()));
}

// The element of argument 0 whatever its kind, with the log lines of name.
LayerElement* AnyElement(CGameRoom* room, ScriptValue* args, const char* roomInvalid, const char* notFound)
{
    // The null check sits here so that callers can pass Layer_GetTargetRoom() straight in. A null
    // return has already been logged, which is why the callers just return.
    if (!room) {
        LayerFn_Log(roomInvalid);
        return nullptr;
    }
    LayerElement* element = Layer_FindElement(room, Arg_Int32(args, 0), nullptr);
    if (!element) LayerFn_Log(notFound);
    return element;
}

QS_BUILTIN(F_LayerGetElementLayer)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 1) return LayerFn_Error("layer_get_element_layer() - takes a single parameter");
    const LayerElement* element = AnyElement(Layer_GetTargetRoom(), args, "layer_get_element_layer() - room is invalid\n",
                                             "layer_get_element_layer() - can't find specified element\n");
    if (!element) return;
    // An element can be found in the room and still have no layer. The result then stays -1, with
    // its own log line to tell it from an unknown element.
    if (!element->layer) return LayerFn_Log("layer_get_element_layer() - element is not on a valid layer\n");
    ScriptValue_SetReal(result, element->layer->id);
}

QS_BUILTIN(F_LayerGetElementType)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 1) return LayerFn_Error("layer_get_element_type() - takes a single parameter");
    const LayerElement* element = AnyElement(Layer_GetTargetRoom(), args, "layer_get_element_type() - room is invalid\n",
                                             "layer_get_element_type() - can't find specified element\n");
    // The kind goes out as its plain number, so the numeric values of the LAYER_ELEMENT_ constants
    // are visible to game scripts.
    if (element) ScriptValue_SetReal(result, element->kind);
}

QS_BUILTIN(F_LayerElementMove)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 2) return LayerFn_Error("layer_element_move() - takes two parameters");
    CGameRoom* room = Layer_GetTargetRoom();
    LayerElement* element = AnyElement(room, args, "layer_element_move() - room is invalid\n",
                                       "layer_element_move() - can't find specified element\n");
    // This return also covers a null room, since AnyElement answers null for it. The lookup and
    // the move below can therefore use room without a check of their own.
    if (!element) return;
    // The target is read as a plain layer id, not through LayerFn_LayerArg as in most of the other
    // layer built-ins.
    RoomLayer* target = Layer_FindByID(room, Arg_Int32(args, 1));
    if (!target) return LayerFn_Log("layer_element_move() - can't find target layer\n");
    // Nothing is written to the result after the move, so it reads -1 on success too.
    Layer_MoveElement(room, element, target);
}

// Shared by the failure before the instance is taken off its old layer and by those after it, when
// the target turns out to be gone.
constexpr char kAddLayerMissing[] = "layer_add_instance() - could not find specified layer in current room";

QS_BUILTIN(F_LayerAddInstance)
{
    if (!LayerFn_Begin(result, -1, argc, 2, "layer_add_instance")) return;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const RoomLayer* found = LayerFn_LayerArg(room, args, 0);
    if (!found) return LayerFn_Error(kAddLayerMissing);
    // Only the id is kept for later. Taking the instance off its old layer can destroy a dynamic
    // layer, so found must not be read after a removal; the layer is looked up again by this id.
    const int32_t layerId = found->id;
    const int32_t id = Arg_Int32(args, 1);
    // The running room works on the live instance and its depth and layer fields. In another room
    // there is no instance to find yet, only elements that carry an instance id.
    if (room == Run_Room) {
        CInstance* instance = Instance_Find(id);
        if (!instance) return LayerFn_Error("layer_add_instance() - could not find specified instance");
        // Alone on a dynamic layer, taking it off would destroy the very layer
        // it is to go on: it stays where it is, at that layer's depth.
        if (instance->m_onLayer && instance->layer == layerId && found->dynamic && found->count == 1) {
            instance->depth = static_cast<float>(found->depth);
            return;
        }
        Layer_RemoveInstance(room, instance);
        // A destroyed layer is never used, and the instance is not left without one.
        RoomLayer* layer = Layer_FindByID(room, layerId);
        if (!layer) {
            // The old layer id is cleared before the fallback, so the instance doesn't name a
            // layer it has left while the default one is being found for it.
            instance->layer = -1;
            Layer_AddInstanceToDefault(room, instance);
            return LayerFn_Error(kAddLayerMissing);
        }
        Layer_AddInstance(room, layer, instance);
        return;
    }
    // A room that is not running: only its elements change; they bind when it starts.
    const int32_t holder = Layer_FindInstanceLayerID(room, id);
    // The same exception as in the running room, but with no depth to set. With id 100005 alone on
    // dynamic layer 7, a request to add 100005 to layer 7 changes nothing, as removing it first
    // would take layer 7 away.
    if (holder == layerId && found->dynamic && found->count == 1) return;
    if (holder >= 0) Layer_RemoveInstanceElement(room, Layer_FindByID(room, holder), id);
    // Looked up after the removal, not before, because the removal may have changed the room's
    // layers.
    RoomLayer* layer = Layer_FindByID(room, layerId);
    if (!layer) return LayerFn_Error(kAddLayerMissing);
    LayerElement_Instance* element = Layer_NewInstanceElement();
    if (!element) return;
    // Just the id is stored. The instance pointer is not set here, which is why code walking the
    // elements has to expect a null one.
    element->instanceId = id;
    Layer_AddElement(room, layer, element, false);
}

// The instance's own object is compared first, then its ancestors, so an instance of a child
// object counts for the parent as well. If object 12 has ancestor 5, its instances match both 12
// and 5. An unknown object index gives false.
bool IsOfObject(const CInstance* instance, int32_t objectIndex)
{
    if (instance->object_index == objectIndex) return true;
    const CGameObject* object = Object_Get(instance->object_index);
    return object && object->HasAncestor(objectIndex);
}

QS_BUILTIN(F_LayerHasInstance)
{
    if (!LayerFn_Begin(result, -1, argc, 2, "layer_has_instance")) return;
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const RoomLayer* layer = LayerFn_LayerArg(room, args, 0);
    if (!layer) return LayerFn_Log("layer_has_instance() - could not find specified layer in current room\n");
    const int32_t value = Arg_Int32(args, 1);
    if (value >= kFirstInstanceId) {
        const CInstance* instance = Instance_Find(value);
        if (!instance) return LayerFn_Log("layer_has_instance() - could not find specified instance\n");
        // Both tests are needed: the layer id alone doesn't show that the instance is standing on
        // a layer at the moment.
        if (instance->m_onLayer && instance->layer == layer->id) ScriptValue_SetReal(result, 1);
        return;
    }
    for (const LayerElement* e = layer->first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
        const CInstance* instance = static_cast<const LayerElement_Instance*>(e)->instance;
        // The first match settles the answer. Elements whose instance isn't bound yet are passed
        // over, and with no match the preset -1 remains.
        if (instance && IsOfObject(instance, value)) return ScriptValue_SetReal(result, 1);
    }
}

QS_BUILTIN(F_LayerDestroyInstances)
{
    ScriptValue_SetReal(result, -1);
    if (argc != 1) return LayerFn_Error("layer_destroy_instances() - takes one argument");
    CGameRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const RoomLayer* found = LayerFn_LayerArg(room, args, 0);
    if (!found) return LayerFn_Log("layer_destroy_instances() - can't find specified layer\n");
    // Destroy events run game code that may change this very layer: the ids
    // are taken first and each is looked up again before it goes.
    const int32_t layerId = found->id;
    // These are element ids, not instance ids, to suit Layer_FindElementInLayer below. Plain
    // numbers stay valid to look up even when the element behind them is gone, which pointers
    // would not.
    std::vector<int32_t> ids;
    for (const LayerElement* e = found->first; e; e = e->next) {
        if (e->kind == LAYER_ELEMENT_INSTANCE) ids.push_back(e->id);
    }
    // In a room that is not running the ids belong to instances still to be made.
    const bool destroy = room == Run_Room;
    for (int32_t id : ids) {
        RoomLayer* layer = Layer_FindByID(room, layerId);
        // An earlier removal may have destroyed the layer itself, and then the remaining ids have
        // nothing left to refer to.
        if (!layer) return;
        LayerElement* element = Layer_FindElementInLayer(layer, id);
        if (element && element->kind == LAYER_ELEMENT_INSTANCE) Layer_RemoveElement(room, layer, element, destroy);
    }
}

// Every bound instance of the layer ends in the requested state, however the
// relinking reorders the layer's list.
void SetLayerActivation(ScriptValue* args, bool deactivate)
{
    const RoomLayer* layer = LayerFn_LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    std::vector<CInstance*> instances;
    for (const LayerElement* e = layer->first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* instance = static_cast<const LayerElement_Instance*>(e)->instance;
        // Instances already in the requested state are left out and so are not queued. On a layer
        // with three active instances and one deactivated, a deactivate call collects three.
        if (instance && instance->m_deactivated != deactivate) instances.push_back(instance);
    }
    for (CInstance* instance : instances) {
        instance->SetDeactivated(deactivate);
        // The room moves it between its active and deactivated lists after the pass.
        ActivationQueue.AddUnique(instance);
    }
}

QS_BUILTIN(F_InstanceDeactivateLayer)
{
    // The result is 0 whether or not the layer was found, since SetLayerActivation has no access
    // to it.
    if (LayerFn_Begin(result, 0, argc, 1, "instance_deactivate_layer"))
        SetLayerActivation(args, true);
}

QS_BUILTIN(F_InstanceActivateLayer)
{
    if (LayerFn_Begin(result, 0, argc, 1, "instance_activate_layer"))
        SetLayerActivation(args, false);
}

QS_BUILTIN(F_LayerInstanceGetInstance)
{
    if (!LayerFn_Begin(result, kNoInstance, argc, 1, "layer_instance_get_instance")) return;
    // The stored id is returned rather than one read through the instance pointer, so the answer
    // doesn't depend on the element being bound.
    if (const auto* element = LayerFn_ElementArg<LayerElement_Instance>(Layer_GetTargetRoom(), args, 0))
        ScriptValue_SetReal(result, element->instanceId);
}

// Each row pairs a script name with its function and an argument count. The functions still check
// argc themselves, so a changed count has to be changed in both places.
const BuiltinRow kRoutines[] = {
    {"layer_destroy_instances", F_LayerDestroyInstances, 1},
    {"layer_add_instance", F_LayerAddInstance, 2},
    {"layer_has_instance", F_LayerHasInstance, 2},
    {"layer_get_all_elements", F_LayerGetAllElements, 1},
    {"layer_get_element_layer", F_LayerGetElementLayer, 1},
    {"layer_get_element_type", F_LayerGetElementType, 1},
    {"layer_element_move", F_LayerElementMove, 2},
    {"instance_activate_layer", F_InstanceActivateLayer, 1},
    {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1},
    {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1},
};
}  // namespace

// The span refers to a static array, so it stays valid for the whole run of the program and
// nothing has to be freed.
std::span<const BuiltinRow> LayerElementRoutines()
{
    return kRoutines;
}
