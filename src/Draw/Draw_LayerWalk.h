#pragma once
// The walk of a draw pass over the room's layers. The events it runs may
// deactivate an instance (its element goes to its layer's tail), change a
// depth (the element goes to another layer, a layer made or merged for that
// depth, or the layer itself is sorted to its new place), destroy elements
// or whole layers: the walk visits what the layers held when it began, in
// that order, and such changes reorder the drawing from the next pass.
// Instances made meanwhile, or changed into another object, wait for the
// next pass too.
#include <cstdint>
#include <vector>

#include "World/Event_Drivers.h"
#include "World/Instance.h"
#include "World/Room_Class.h"
#include "World/Room_Layers.h"

struct LayerWalkItem {
    RoomLayer* layer;       // the layer it stood on
    LayerElement* element;  // null for the layer's own item, which comes first
    CInstance* instance;    // the instance of an instance element
    int32_t id;             // the layer's or the element's
};

// For every layer visible when the walk begins, deepest first: begin(layer)
// while the layer still exists and is visible, and after its items, when
// begin ran, end(layer), or end(null) when the layer is gone by then; between
// them instance(instance) for each active instance
// it held, unless destroyed, deactivated or changed into another object
// before its turn, and, unless
// instancesOnly, element(element, layer) for each other element still there
// (on the layer that holds it now). Layer and element records come from
// pools that keep them for the process, so a record given back meanwhile is
// told apart by its id.
template <typename Begin, typename Instance, typename Element, typename End>
void Layer_WalkAsBegun(CGameRoom& room, bool instancesOnly, Begin begin, Instance instance, Element element, End end)
{
    const uint64_t pass = EventPassCounter++;
    std::vector<LayerWalkItem> items;
    for (RoomLayer* layer = room.layers.last; layer; layer = layer->prev) {
        if (!layer->visible) continue;
        items.push_back({layer, nullptr, nullptr, layer->id});
        for (LayerElement* e = layer->first; e; e = e->next) {
            CInstance* held = nullptr;
            if (e->kind == LAYER_ELEMENT_INSTANCE) {
                held = static_cast<LayerElement_Instance*>(e)->instance;
                if (!held) continue;
                if (held->m_deactivated) break;  // deactivated instances sit at the tail
            } else if (instancesOnly) {
                continue;
            }
            items.push_back({layer, e, held, e->id});
        }
    }
    const auto there = [&room](RoomLayer* layer, int32_t id) { return Layer_FindByID(&room, id) == layer; };
    RoomLayer* open = nullptr;  // the layer whose begin ran
    int32_t openId = -1;
    bool shown = true;  // the items' layer is gone, or still there and visible
    for (const LayerWalkItem& item : items) {
        if (!item.element) {
            if (open) end(there(open, openId) ? open : nullptr);
            open = there(item.layer, item.id) ? item.layer : nullptr;
            openId = item.id;
            shown = !open || open->visible;
            if (!shown) open = nullptr;
            if (open) begin(*open);
        } else if (!shown) {
            continue;
        } else if (item.instance) {
            if (item.instance->InPass(pass)) instance(item.instance);
        } else if (item.element->id == item.id && item.element->layer) {
            element(item.element, *item.element->layer);
        }
    }
    if (open) end(there(open, openId) ? open : nullptr);
}
