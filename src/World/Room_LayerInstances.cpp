// Instances on layers: every instance of the running room sits on exactly one
// layer, held by an instance element, and follows its depth and activation.
#include <cmath>

#include "Base/Console.h"
#include "World/Instance.h"
#include "World/Room_Class.h"
#include "World/Room_Layers.h"
#include "GameData/GameHeader.h"

namespace {
// Depths are compared and stored as whole numbers, toward zero.
int32_t LayerDepthOf(float depth)
{
    // NaN passes neither range test below and cannot be converted to an integer, so it is caught
    // first and counts as depth 0.
    if (std::isnan(depth)) return 0;
    // As a float this literal rounds up to 2147483648, one past INT32_MAX, and casting that would
    // be undefined. The largest float below it, 2147483520, still converts.
    if (depth >= 2147483647.0f) return INT32_MAX;
    if (depth <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(depth);
}

// The instance map's element for the id when it lies on a layer.
LayerElement_Instance* PlacedElement(CGameRoom* room, int32_t instanceId)
{
    LayerElement_Instance* element = room->layers.instanceMap.Find(instanceId);
    return element && element->layer ? element : nullptr;
}

// Takes an element out of both id maps and its layer's list, then gives it back. The map keys are
// read from the element itself, so the return comes last. A lastFound left pointing here would
// name a record that may be reused for another element.
void DropElement(CGameRoom* room, RoomLayer* layer, LayerElement_Instance* element)
{
    room->layers.elementMap.Delete(element->id);
    room->layers.instanceMap.Delete(element->instanceId);
    Layer_UnlinkElement(layer, element);
    if (room->layers.lastFound == element) room->layers.lastFound = nullptr;
    Layer_ReturnElement(element);
}
}  // namespace

void Layer_AddInstanceToDefault(CGameRoom* room, CInstance* instance)
{
    if (!LayerMode || !room || !instance || instance->m_onLayer) return;
    // The layer named by the instance wins, whatever its depth. Failing that, one is sought by
    // depth and a dynamic one made if none is found: depth 50.8 looks for a layer at 50.
    RoomLayer* layer = Layer_FindByID(room, instance->layer);
    if (!layer) {
        const int32_t depth = LayerDepthOf(instance->depth);
        layer = Layer_FindAtDepth(room, depth, true);
        if (!layer) layer = Layer_CreateDynamic(room, depth);
    }
    Layer_AddInstance(room, layer, instance);
}

void Layer_AddInstance(CGameRoom* room, RoomLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || instance->m_onLayer) return;
    // A mapped element without an instance is a place held for this id and is filled in; one that
    // already has an instance is refused.
    LayerElement_Instance* element = room->layers.instanceMap.Find(instance->id);
    const bool reused = element != nullptr;
    if (element && element->instance) {
        LogConsole->Output("Attempting to add instance %d multiple times to a layer\n", instance->id);
        return;
    }
    if (!element) {
        element = Layer_NewInstanceElement();
        if (!element) return;
        element->id = Layer_NextElementId++;
        element->instanceId = instance->id;
    }
    // A reused element stays where it stands, so the instance follows its layer.
    RoomLayer* home = reused && element->layer ? element->layer : layer;
    element->instance = instance;
    instance->layer = home->id;
    instance->m_onLayer = true;
    Layer_TakeDepth(instance, home);
    element->ready = true;
    // A reused element came from the instance map, so it is not inserted again. Moving a
    // deactivated instance relies on m_onLayer and layer having been set above.
    if (reused) {
        if (instance->m_deactivated) Layer_UpdateInstanceActivation(room, instance);
        return;
    }
    if (instance->m_deactivated)
        Layer_LinkElementBack(home, element);
    else
        Layer_LinkElementFront(home, element);
    room->layers.elementMap.Insert(element->id, element);
    room->layers.instanceMap.Insert(element->instanceId, element);
}

// Copies the id and depth of the layer whose element holds this instance's id. It links nothing,
// leaves m_onLayer alone and does not queue the depth change.
void Layer_AddInstanceById(CGameRoom* room, CInstance* instance)
{
    if (!room || !instance) return;
    const int32_t layerId = Layer_FindInstanceLayerID(room, instance->id);
    if (layerId < 0) return;
    instance->layer = layerId;
    if (LayerMode) instance->depth = static_cast<float>(Layer_FindByID(room, layerId)->depth);
}

void Layer_TakeDepth(CInstance* instance, const RoomLayer* layer)
{
    const auto depth = static_cast<float>(layer->depth);
    // An unchanged depth is not queued, so joining a layer at 100 with depth 100 costs nothing.
    if (instance->depth == depth) return;
    instance->depth = depth;
    DepthChangeQueue.AddUnique(instance);
}

void Layer_RemoveInstance(CGameRoom* room, CInstance* instance)
{
    if (!instance || !instance->m_onLayer) return;
    RoomLayer* layer = Layer_FindByID(room, instance->layer);
    // With the layer gone there is no list to unlink from, so only the instance's own state is
    // cleared.
    if (!layer) {
        instance->m_onLayer = false;
        instance->layer = -1;
        return;
    }
    Layer_RemoveInstanceFromLayer(room, layer, instance);
}

void Layer_RemoveInstanceFromLayer(CGameRoom* room, RoomLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || !instance->m_onLayer) return;
    LayerElement_Instance* element = PlacedElement(room, instance->id);
    if (!element) return;
    if (element->layer != layer) {
        LogConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->id,
                           layer->id);
        return;
    }
    DropElement(room, layer, element);
    instance->m_onLayer = false;
    instance->layer = -1;
    // Runs last because it may destroy the layer. The count covers elements of every kind, so a
    // dynamic layer that still holds a sprite stays.
    if (layer->dynamic && layer->count == 0) Layer_Destroy(room, layer->id);
}

// Works from the id alone, for when there is no instance at hand; an instance's m_onLayer and
// layer fields are therefore not updated here.
void Layer_RemoveInstanceElement(CGameRoom* room, RoomLayer* layer, int32_t instanceId)
{
    if (!room || !layer) return;
    LayerElement_Instance* element = PlacedElement(room, instanceId);
    if (!element) return;
    if (element->layer != layer) {
        LogConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instanceId, layer->id);
        return;
    }
    DropElement(room, layer, element);
    if (layer->dynamic && layer->count == 0) Layer_Destroy(room, layer->id);
}

int32_t Layer_FindInstanceLayerID(CGameRoom* room, int32_t instanceId)
{
    if (!room) return -1;
    LayerElement_Instance* element = PlacedElement(room, instanceId);
    return element ? element->layer->id : -1;
}

void Layer_UpdateInstanceDepth(CGameRoom* room, CInstance* instance)
{
    if (!room || !instance || !instance->m_onLayer) return;
    RoomLayer* layer = Layer_FindByID(room, instance->layer);
    // Compared after truncation, so an instance at -5.9 still belongs on a layer at -5 and is not
    // moved.
    const int32_t depth = LayerDepthOf(instance->depth);
    if (!layer || layer->depth == depth) return;
    // When this instance is the layer's sole element, the layer itself changes depth instead of
    // being left for another one.
    if (layer->count == 1) {
        const LayerElement* only = layer->first;
        if (only->kind == LAYER_ELEMENT_INSTANCE && static_cast<const LayerElement_Instance*>(only)->instance == instance)
            Layer_SetDepth(room, layer, depth, true);
        return;
    }
    // Removal resets the instance's layer to -1 and clears m_onLayer, which lets the add below
    // accept it and choose a layer by the new depth.
    Layer_RemoveInstance(room, instance);
    instance->layer = -1;
    Layer_AddInstanceToDefault(room, instance);
}

void Layer_UpdateInstanceActivation(CGameRoom* room, CInstance* instance)
{
    if (!LayerMode || !room || !instance || !instance->m_onLayer) return;
    RoomLayer* layer = Layer_FindByID(room, instance->layer);
    LayerElement_Instance* element = PlacedElement(room, instance->id);
    if (!layer || !element || element->layer != layer) return;
    // Only the position in the list changes: deactivated instances go to the back, active ones to
    // the front. The element keeps its ids, so the maps need no update.
    Layer_UnlinkElement(layer, element);
    if (instance->m_deactivated)
        Layer_LinkElementBack(layer, element);
    else
        Layer_LinkElementFront(layer, element);
}
