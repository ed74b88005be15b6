// A room's layers through the room's life: checked and built from the room's
// layer data, made live when the room starts, released when it ends, copied
// into another room, freed, and animated once per step.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Base/MemoryManager.h"
#include "Code/Code_Value.h"
#include "Background/Background_Main.h"
#include "World/Instance.h"
#include "World/Room_Class.h"
#include "Sprite/Sprite_Main.h"
#include "World/Room_Layers.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"

namespace {
// Layer types of the room data.
enum : int32_t {
    // The type is the word at byte 8 of a layer record. Other values pass the check and give a
    // layer with its head settings and no elements.
    kLayerBackground = 1,
    kLayerInstances = 2,
    kLayerAssets = 3,
    kLayerTilemap = 4,
};
// Every layer record starts with these bytes: name, id, type, depth, x, y, horizontal speed,
// vertical speed and visible, four bytes each. What follows depends on the type.
constexpr uint32_t kLayerHead = 36;
constexpr uint32_t kBackgroundRecord = kLayerHead + 40;
constexpr uint32_t kTileRecord = 48;
constexpr uint32_t kSpriteRecord = 44;

// Neither this nor F32 checks bounds, so the record must have passed Layer_CheckRoomLayers, or the
// part being read must have just been checked.
int32_t I32(const uint8_t* p, uint32_t at)
{
    return static_cast<int32_t>(GameData_U32(p + at));
}

float F32(const uint8_t* p, uint32_t at)
{
    return GameData_F32(p + at);
}

// The top byte holds the alpha, so 0x80FFFFFF gives 128 / 255, about 0.5.
float AlphaOf(uint32_t colour)
{
    return static_cast<float>(colour >> 24) / 255.0f;
}

// Only the verdict counts here and the text is dropped. Reading fetches the same string again and
// can then ignore the result.
bool CheckName(uint32_t ref)
{
    const char* text = nullptr;
    return GameData_String("ROOM", ref, &text);
}

// A "count, then count u32 offsets" list of records of one size.
bool CheckRecordList(const uint8_t* payload, uint32_t length, uint32_t room, uint32_t listAt, uint32_t recordSize,
                     const char* what, bool named)
{
    // Offset 0 means the layer has no such list; ReadAssets skips it on the same test.
    if (listAt == 0) return true;
    if (!GameData_CheckRecord("ROOM", payload, length, listAt, 4, what, room)) return false;
    const uint32_t count = GameData_U32(GameData + listAt);
    // Bounding the count first keeps 4 * count from wrapping in 32 bits. A count of 0x40000001
    // would otherwise multiply to 4 and pass the size check below.
    if (count > length / 4)
        return GameData_Fail("ROOM", "room %u: %s count %u is out of range", room, what, count);
    if (!GameData_CheckRecord("ROOM", payload, length, listAt + 4, 4 * count, what, room)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Offsets count from the start of the game data, not from the chunk or the list, so each
        // record is checked at its own place.
        const uint32_t at = GameData_U32(GameData + listAt + 4 + 4 * i);
        if (!GameData_CheckRecord("ROOM", payload, length, at, recordSize, what, i)) return false;
        if (named && !CheckName(GameData_U32(GameData + at))) return false;
    }
    return true;
}

// Checks in stages, because each size depends on a field that must itself be readable: first the
// common head, then the fixed part of the type, then the length that its counts ask for.
bool CheckLayer(const uint8_t* payload, uint32_t length, uint32_t room, uint32_t index, uint32_t at)
{
    if (at == 0) return GameData_Fail("ROOM", "room %u: layer %u has no record", room, index);
    if (!GameData_CheckRecord("ROOM", payload, length, at, kLayerHead, "layer", index)) return false;
    const uint8_t* record = GameData + at;
    if (!CheckName(GameData_U32(record))) return false;
    switch (I32(record, 8)) {
    case kLayerBackground:
        return GameData_CheckRecord("ROOM", payload, length, at, kBackgroundRecord, "background layer", index);
    case kLayerInstances: {
        // Covers the count word itself, which the next statement reads.
        if (!GameData_CheckRecord("ROOM", payload, length, at, kLayerHead + 4, "instance layer", index)) return false;
        const uint32_t count = GameData_U32(record + kLayerHead);
        if (count > length / 4)
            return GameData_Fail("ROOM", "room %u: layer %u lists %u instances, more than the chunk holds", room,
                                 index, count);
        return GameData_CheckRecord("ROOM", payload, length, at, kLayerHead + 4 + 4 * count, "instance layer", index);
    }
    // The two words after the head are offsets of a tile list and a sprite list. Only sprite
    // records begin with a name, so only they have one checked.
    case kLayerAssets:
        return GameData_CheckRecord("ROOM", payload, length, at, kLayerHead + 8, "asset layer", index) &&
               CheckRecordList(payload, length, room, GameData_U32(record + kLayerHead), kTileRecord, "tile",
                               false) &&
               CheckRecordList(payload, length, room, GameData_U32(record + kLayerHead + 4), kSpriteRecord,
                               "sprite", true);
    case kLayerTilemap: {
        if (!GameData_CheckRecord("ROOM", payload, length, at, kLayerHead + 12, "tilemap layer", index)) return false;
        const int32_t width = I32(record, kLayerHead + 4);
        const int32_t height = I32(record, kLayerHead + 8);
        // The product is taken in 64 bits with negative sizes counted as 0. In 32 bits a map of
        // 65536 x 65536 cells would wrap to 0 and look empty.
        const uint64_t cells = static_cast<uint64_t>(width < 0 ? 0 : width) * static_cast<uint64_t>(height < 0 ? 0 : height);
        if (width < 0 || height < 0 || cells > length / 4)
            return GameData_Fail("ROOM", "room %u: layer %u has a tilemap of %d x %d cells, more than the chunk holds",
                                 room, index, width, height);
        // The cast loses nothing, since the cell count is at most a quarter of the chunk length by
        // now.
        return GameData_CheckRecord("ROOM", payload, length, at, kLayerHead + 12 + 4 * static_cast<uint32_t>(cells),
                                    "tilemap layer", index);
    }
    default:
        return true;
    }
}

void ReadBackground(CGameRoom* room, RoomLayer* layer, const uint8_t* record)
{
    LayerElement_Background* element = Layer_NewBackgroundElement();
    if (!element) return;
    LayerBackgroundData& data = *element->data;
    const uint8_t* p = record + kLayerHead;
    data.visible = I32(p, 0) != 0;
    data.foreground = I32(p, 4) != 0;
    data.sprite = I32(p, 8);
    data.tileX = I32(p, 12) != 0;
    data.tileY = I32(p, 16) != 0;
    const uint32_t colour = GameData_U32(p + 24);
    data.blend = colour & 0xFFFFFFu;
    data.alpha = AlphaOf(colour);
    data.imageIndex = F32(p, 28);
    data.imageSpeed = F32(p, 32);
    data.speedType = I32(p, 36);
    // A non-zero word stretches the sprite over the room: a 320 wide sprite in a 1280 wide room
    // gets xscale 4. The room's width and height must therefore be set before its layers are read.
    // With no such sprite, or a sprite size of 0, the element keeps the scale it was made with.
    if (I32(p, 20) != 0) {
        if (const CSprite* sprite = Sprite_Exists(data.sprite) ? Sprite_Get(data.sprite) : nullptr) {
            if (sprite->width > 0) data.xscale = static_cast<float>(room->width) / static_cast<float>(sprite->width);
            if (sprite->height > 0)
                data.yscale = static_cast<float>(room->height) / static_cast<float>(sprite->height);
        }
    }
    element->name = layer->name;
    Layer_AddElement(room, layer, element, false);
}

// The elements each take their id now, in file order; they are made later
// (Layer_MakeDataElements, or directly in a copy).
void ReadInstances(CGameRoom* room, RoomLayer* layer, const uint8_t* record)
{
    const auto count = static_cast<int32_t>(GameData_U32(record + kLayerHead));
    // An empty layer keeps a null dataInstances and is not counted in dataLayers, so nothing later
    // looks for elements in it.
    if (count == 0) return;
    layer->dataInstances = record + kLayerHead;
    // Reserves a run of ids without making the elements. With the counter at 10 and three
    // instances, the elements will be 10, 11 and 12 and the counter moves on to 13.
    layer->dataFirstElementId = Layer_NextElementId;
    Layer_NextElementId += count;
    ++room->layers.dataLayers;
}

int32_t DataInstanceCount(const RoomLayer* layer)
{
    return static_cast<int32_t>(GameData_U32(layer->dataInstances));
}

// Instance element k of a layer whose elements are still in the data, or null when out of memory.
LayerElement_Instance* DataInstanceElement(const RoomLayer* layer, int32_t k)
{
    LayerElement_Instance* element = Layer_NewInstanceElement();
    if (element) {
        element->id = layer->dataFirstElementId + k;
        // The list starts with its count, so instance id k lies one word further on.
        element->instanceId = I32(layer->dataInstances, 4 + 4 * static_cast<uint32_t>(k));
    }
    return element;
}

// Files the element under its own id, and an instance element also under its instance id. Both ids
// must be set before the call.
void RegisterElement(RoomLayers& layers, LayerElement* element)
{
    layers.elementMap.Insert(element->id, element);
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* instanceElement = static_cast<LayerElement_Instance*>(element);
        layers.instanceMap.Insert(instanceElement->instanceId, instanceElement);
    }
}

// Turns the tile records and then the sprite records into elements. When memory runs out it stops,
// and the layer keeps the elements added so far.
void ReadAssets(CGameRoom* room, RoomLayer* layer, const uint8_t* record)
{
    if (const uint32_t tilesAt = GameData_U32(record + kLayerHead)) {
        const uint32_t count = GameData_U32(GameData + tilesAt);
        for (uint32_t i = 0; i < count; ++i) {
            // The record has the layout of RoomTileDef. Its depth and id, at bytes 28 and 32, are
            // not taken over: the element belongs to a layer, which has a depth of its own.
            const uint8_t* t = GameData + GameData_U32(GameData + tilesAt + 4 + 4 * i);
            LayerElement_Tile* element = Layer_NewTileElement();
            if (!element) return;
            element->visible = true;
            element->x = static_cast<float>(I32(t, 0));
            element->y = static_cast<float>(I32(t, 4));
            element->source = I32(t, 8);
            element->left = I32(t, 12);
            element->top = I32(t, 16);
            element->width = I32(t, 20);
            element->height = I32(t, 24);
            element->xscale = F32(t, 36);
            element->yscale = F32(t, 40);
            const uint32_t colour = GameData_U32(t + 44);
            element->blend = colour & 0xFFFFFFu;
            element->alpha = AlphaOf(colour);
            Layer_AddElement(room, layer, element, false);
        }
    }
    if (const uint32_t spritesAt = GameData_U32(record + kLayerHead + 4)) {
        const uint32_t count = GameData_U32(GameData + spritesAt);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* s = GameData + GameData_U32(GameData + spritesAt + 4 + 4 * i);
            LayerElement_Sprite* element = Layer_NewSpriteElement();
            if (!element) return;
            const char* name = nullptr;
            // The result can be ignored because CheckRecordList has already accepted this name.
            GameData_String("ROOM", GameData_U32(s), &name);
            element->name = name;
            element->sprite = I32(s, 4);
            element->x = static_cast<float>(I32(s, 8));
            element->y = static_cast<float>(I32(s, 12));
            element->xscale = F32(s, 16);
            element->yscale = F32(s, 20);
            const uint32_t colour = GameData_U32(s + 24);
            element->blend = colour & 0xFFFFFFu;
            element->alpha = AlphaOf(colour);
            element->imageSpeed = F32(s, 28);
            element->speedType = I32(s, 32);
            element->imageIndex = F32(s, 36);
            element->angle = F32(s, 40);
            Layer_AddElement(room, layer, element, false);
        }
    }
}

// The element borrows its cells from the record instead of copying them. CopyOf gives the tilemap
// of a copied room its own block of cells.
void ReadTilemap(CGameRoom* room, RoomLayer* layer, const uint8_t* record)
{
    LayerElement_Tilemap* element = Layer_NewTilemapElement();
    if (!element) return;
    element->tileset = I32(record, kLayerHead);
    element->width = I32(record, kLayerHead + 4);
    element->height = I32(record, kLayerHead + 8);
    // The cells stay in the game data, which is never written.
    element->cells = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(record + kLayerHead + 12));
    element->name = layer->name;
    Layer_AddElement(room, layer, element, false);
}

template <typename T>
T* CopyElement(const LayerElement* from, T* (*make)())
{
    // Copies the whole element, its id included, and then restores what must stay the new
    // element's own. T and the make function have to match the kind of the source, because the
    // cast below is unchecked.
    T* to = make();
    if (to) {
        const uint32_t kind = to->kind;
        // A background element comes with its own data block. Its pointer is kept across the
        // assignment; otherwise both elements would point at the source's block.
        LayerBackgroundData* keep = nullptr;
        if constexpr (std::is_same_v<T, LayerElement_Background>) keep = to->data;
        *to = *static_cast<const T*>(from);
        to->kind = kind;
        if constexpr (std::is_same_v<T, LayerElement_Background>) to->data = keep;
        to->next = to->prev = nullptr;
        to->layer = nullptr;
        // A copy starts unresolved, so Layer_StartRoom resolves it when its room starts.
        to->ready = false;
    }
    return to;
}

// Gives null for an unknown kind, a background without data, or when memory runs out;
// Layer_CopyRoomLayers then leaves that element out and goes on with the next.
LayerElement* CopyOf(const LayerElement* from)
{
    switch (from->kind) {
    case LAYER_ELEMENT_BACKGROUND: {
        const auto* source = static_cast<const LayerElement_Background*>(from);
        if (!source->data) return nullptr;
        LayerElement_Background* to = CopyElement(from, &Layer_NewBackgroundElement);
        if (to) *to->data = *source->data;
        return to;
    }
    case LAYER_ELEMENT_INSTANCE: {
        LayerElement_Instance* to = CopyElement(from, &Layer_NewInstanceElement);
        // The live instance belongs to the source element. The copy keeps only the instance id.
        if (to) to->instance = nullptr;
        return to;
    }
    case LAYER_ELEMENT_SPRITE:
        return CopyElement(from, &Layer_NewSpriteElement);
    case LAYER_ELEMENT_PARTICLE_SYSTEM:
        return CopyElement(from, &Layer_NewParticleSystemElement);
    case LAYER_ELEMENT_TILE:
        return CopyElement(from, &Layer_NewTileElement);
    case LAYER_ELEMENT_TILEMAP: {
        const auto* source = static_cast<const LayerElement_Tilemap*>(from);
        LayerElement_Tilemap* to = CopyElement(from, &Layer_NewTilemapElement);
        if (!to) return nullptr;
        to->mask = 0x7FFFFFFFu;
        // The assignment copied the source's pointer. It is cleared before anything else can go
        // wrong, so the two tilemaps never share cells.
        to->cells = nullptr;
        const size_t cells = source->width > 0 && source->height > 0
                                 ? static_cast<size_t>(source->width) * static_cast<size_t>(source->height)
                                 : 0;
        if (cells > 0 && source->cells) {
            to->cells = static_cast<uint32_t*>(QS_ALLOC(cells * 4, false));
            // If the cells could not be allocated, the size becomes 0 x 0, so that it does not
            // promise cells that are absent.
            if (to->cells)
                std::memcpy(to->cells, source->cells, cells * 4);
            else
                to->width = to->height = 0;
        }
        return to;
    }
    default:
        return nullptr;
    }
}

// One step of an animated image index; n frames of the sprite (1 for a skeleton, 0 when none).
float AdvanceIndex(float index, float speed, int32_t speedType, double fps, int32_t sprite)
{
    // Speed type 1 adds the speed on each step; any other type treats it as a rate per second, so
    // 30 at 60 fps adds 0.5.
    if (speedType == 1)
        index += speed;
    else if (fps != 0)
        index = static_cast<float>(index + speed / fps);
    const CSprite* image = Sprite_Exists(sprite) ? Sprite_Get(sprite) : nullptr;
    const int32_t frames = !image ? 0 : image->kind == SPRITE_KIND_SKELETON ? 1 : image->frameCount;
    // Wraps at most once: with 8 frames, 7.75 plus 0.5 gives 8.25 and then 0.25. With no sprite
    // the frame count is 0 and the wrap changes nothing.
    if (index >= static_cast<float>(frames))
        index -= static_cast<float>(frames);
    else if (index < 0)
        index += static_cast<float>(frames);
    return index;
}
}  // namespace

// Must succeed before Layer_ReadRoomLayers gets the same list, because the reader follows the
// offsets and counts without testing them again.
bool Layer_CheckRoomLayers(const uint8_t* payload, uint32_t length, uint32_t roomIndex, uint32_t listAt)
{
    if (listAt == 0) return true;
    if (!GameData_CheckRecord("ROOM", payload, length, listAt, 4, "layer list", roomIndex)) return false;
    const uint32_t count = GameData_U32(GameData + listAt);
    if (count > length / 4)
        return GameData_Fail("ROOM", "room %u: layer count %u is out of range", roomIndex, count);
    if (!GameData_CheckRecord("ROOM", payload, length, listAt + 4, 4 * count, "layer list", roomIndex)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!CheckLayer(payload, length, roomIndex, i, GameData_U32(GameData + listAt + 4 + 4 * i))) return false;
    }
    return true;
}

void Layer_ReadRoomLayers(CGameRoom* room, const uint8_t* list)
{
    if (!room || !list) return;
    Layer_SetUpPools();
    const uint32_t count = GameData_U32(list);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = GameData + GameData_U32(list + 4 + 4 * i);
        RoomLayer* layer = Layer_NewLayer();
        // Out of memory ends the reading; layers linked so far stay in the room.
        if (!layer) return;
        const char* name = nullptr;
        GameData_String("ROOM", GameData_U32(record), &name);
        // The name is not duplicated. The cast only fits the field's type, and the text must not
        // be written to or freed through it.
        layer->name = const_cast<char*>(name);
        layer->id = I32(record, 4);
        layer->depth = I32(record, 12);
        layer->x = F32(record, 16);
        layer->y = F32(record, 20);
        layer->hspeed = F32(record, 24);
        layer->vspeed = F32(record, 28);
        layer->visible = I32(record, 32) != 0;
        // The contents are read before the layer is linked, but after its head, since background
        // and tilemap elements take over the layer's name.
        switch (I32(record, 8)) {
        case kLayerBackground:
            ReadBackground(room, layer, record);
            break;
        case kLayerInstances:
            ReadInstances(room, layer, record);
            break;
        case kLayerAssets:
            ReadAssets(room, layer, record);
            break;
        case kLayerTilemap:
            ReadTilemap(room, layer, record);
            break;
        default:
            break;
        }
        // Linking comes after the depth is set, because the layer's place in the list depends on
        // it.
        Layer_LinkSorted(room, layer);
        if (layer->id > Layer_HighestDataId) Layer_HighestDataId = layer->id;
    }
}

// Makes the instance elements that ReadInstances only reserved ids for. Afterwards no layer has a
// dataInstances pointer, so a second call finds nothing to do.
void Layer_MakeDataElements(CGameRoom* room)
{
    if (!room) return;
    RoomLayers& layers = room->layers;
    // In file order, as reading made them: a later id of the same instance wins its map entry.
    while (layers.dataLayers > 0) {
        RoomLayer* next = nullptr;
        // The layer list is not in file order, but the reserved ids are, so each round picks the
        // waiting layer with the lowest first id. If layers reserved 10 to 12 and 13 to 14, the
        // one with 10 goes first wherever it is linked.
        for (RoomLayer* layer = layers.first; layer; layer = layer->next) {
            if (layer->dataInstances && (!next || layer->dataFirstElementId < next->dataFirstElementId)) next = layer;
        }
        // Ends the loop should the counter ever exceed the layers that are really waiting.
        if (!next) break;
        const int32_t count = DataInstanceCount(next);
        for (int32_t k = 0; k < count; ++k) {
            LayerElement_Instance* element = DataInstanceElement(next, k);
            if (!element) break;
            // Each element goes to the front, so the last instance of the file ends up first.
            // Layer_CopyRoomLayers relies on this order.
            Layer_LinkElementFront(next, element);
            RegisterElement(layers, element);
        }
        // Marks the layer as done; without this the search above would pick it again.
        next->dataInstances = nullptr;
        --layers.dataLayers;
    }
}

// Makes the layers live in a fixed order: elements are resolved, then the instances of the id
// table are offered to the default layer, then deactivated instances move to the tail of each
// layer. The last step needs the instance pointers, so it follows the other two.
void Layer_StartRoom(CGameRoom* room)
{
    if (!LayerMode || !room) return;
    for (RoomLayer* layer = room->layers.first; layer; layer = layer->next) {
        layer->timer.Reset();
        // Resolving may drop another element of the same instance, so the
        // successor is read afterwards; the resolved element itself stays.
        for (LayerElement* element = layer->first; element; element = element->next) {
            if (!element->ready) Layer_ResolveElement(room, layer, element);
        }
    }
    Hash<CInstance>& table = Instance_IdTable();
    // The mask is the highest bucket index, so the loop includes it. A table without buckets is
    // skipped.
    for (int32_t b = 0; table.buckets && b <= table.mask; ++b) {
        for (auto* node = table.buckets[b].first; node; node = node->next) Layer_AddInstanceToDefault(room, node->value);
    }
    // One instance serves all layers and is held in a global. It is made only if absent, and
    // Layer_UnresolveAll disposes of it.
    if (!LayerScriptInstance) LayerScriptInstance = CInstance::NewOfNoObject();
    for (RoomLayer* layer = room->layers.first; layer; layer = layer->next) {
        // Deactivated instances go to the end, each once, keeping their order.
        LayerElement* stop = nullptr;
        // Layer_AnimateRoom stops at the first deactivated instance, which is why they are
        // gathered at the tail. The first one moved becomes the stop mark, so the walk ends on
        // meeting it again. With d for deactivated, the list A, d1, B, d2 becomes A, B, d1, d2.
        for (LayerElement* element = layer->first; element && element != stop;) {
            // Read before the move, because relinking at the back changes the element's next
            // pointer.
            LayerElement* next = element->next;
            const auto* instanceElement = static_cast<const LayerElement_Instance*>(element);
            if (element->kind == LAYER_ELEMENT_INSTANCE && instanceElement->instance &&
                instanceElement->instance->m_deactivated) {
                Layer_UnlinkElement(layer, element);
                Layer_LinkElementBack(layer, element);
                if (!stop) stop = element;
            }
            element = next;
        }
    }
}

void Layer_UnresolveAll(CGameRoom* room)
{
    if (!room) return;
    for (RoomLayer* layer = room->layers.first; layer; layer = layer->next) {
        // The elements stay linked in their layers; only their tie to the running room is undone.
        // The walk reads next after the call, so unresolving must not free the element.
        for (LayerElement* element = layer->first; element; element = element->next) Layer_UnresolveElement(element);
    }
    CInstance::Dispose(LayerScriptInstance);
    // Cleared so that the next room start makes a new instance instead of using the disposed one.
    LayerScriptInstance = nullptr;
}

void Layer_FreeAll(CGameRoom* room)
{
    if (!room) return;
    RoomLayers& layers = room->layers;
    // Elements go before their layer, and both loops take the head again each time, so every
    // removal has to unlink it for them to end.
    while (RoomLayer* layer = layers.first) {
        while (LayerElement* element = layer->first) Layer_RemoveElement(room, layer, element, false);
        Layer_UnlinkLayer(room, layer);
        Layer_ReturnLayer(layer);
    }
    // The remembered layer has just been returned and must not be found again.
    layers.lastFound = nullptr;
    layers.dataLayers = 0;
    layers.layerMap.Free();
}

// Drops only the lookup maps and the remembered layer; the layers and their elements remain in
// their lists.
void Layer_FreeMaps(CGameRoom* room)
{
    if (!room) return;
    room->layers.layerMap.Reset();
    room->layers.elementMap.Reset();
    room->layers.instanceMap.Reset();
    room->layers.lastFound = nullptr;
}

// Replaces the destination's layers with copies that keep the source's layer and element ids.
// Instance elements still in the source's data are made directly, so the copy has none waiting for
// Layer_MakeDataElements. If a layer cannot be allocated, the copy ends with the layers made so
// far.
void Layer_CopyRoomLayers(CGameRoom* destination, const CGameRoom* source)
{
    if (!destination || !source) return;
    Layer_FreeAll(destination);
    RoomLayers& to = destination->layers;
    // The maps start at the capacity their inserts would grow them to, so no
    // smaller array is made and dropped on the way.
    int32_t elements = 0, instances = 0;
    for (const RoomLayer* from = source->layers.first; from; from = from->next) {
        // A layer's count covers only elements already made, so those waiting in the data are
        // added to it.
        const int32_t inData = from->dataInstances ? DataInstanceCount(from) : 0;
        elements += from->count + inData;
        instances += inData;
        for (const LayerElement* element = from->first; element; element = element->next)
            instances += element->kind == LAYER_ELEMENT_INSTANCE ? 1 : 0;
    }
    to.layerMap.Init(to.layerMap.capacity);
    to.elementMap.Init(to.elementMap.CapacityFor(elements));
    to.instanceMap.Init(to.instanceMap.CapacityFor(instances));
    for (const RoomLayer* from = source->layers.first; from; from = from->next) {
        RoomLayer* layer = Layer_NewLayer();
        if (!layer) return;
        layer->id = from->id;
        layer->depth = from->depth;
        layer->x = from->x;
        layer->y = from->y;
        layer->hspeed = from->hspeed;
        layer->vspeed = from->vspeed;
        layer->visible = from->visible;
        layer->beginScript = from->beginScript;
        layer->endScript = from->endScript;
        layer->shader = from->shader;
        // A name inside the loaded game data can be shared by both rooms. Any other name is
        // duplicated, so the copy does not depend on the source's string.
        layer->name = from->name && !GameData_Contains(from->name) ? DupString(from->name) : from->name;
        // Elements still in the data come as a copy of the made ones would:
        // the last of the file first.
        for (int32_t k = from->dataInstances ? DataInstanceCount(from) - 1 : -1; k >= 0; --k) {
            // Walking k downwards and linking at the back gives the order that linking at the
            // front gives in Layer_MakeDataElements: ids 10, 11, 12 end up as 12, 11, 10.
            LayerElement_Instance* copy = DataInstanceElement(from, k);
            if (!copy) break;
            Layer_LinkElementBack(layer, copy);
            RegisterElement(to, copy);
        }
        for (const LayerElement* element = from->first; element; element = element->next) {
            LayerElement* copy = CopyOf(element);
            if (!copy) continue;
            // Appending while walking forwards keeps the source's order of elements.
            Layer_LinkElementBack(layer, copy);
            RegisterElement(to, copy);
        }
        // The source list already has its order, so each layer is simply hung at the end with no
        // search for its place.
        layer->prev = to.last;
        layer->next = nullptr;
        (to.last ? to.last->next : to.first) = layer;
        to.last = layer;
        ++to.count;
        to.layerMap.Insert(layer->id, layer);
    }
}

void Layer_AnimateRoom(CGameRoom* room, double fps)
{
    if (!room) return;
    for (RoomLayer* layer = room->layers.first; layer; layer = layer->next) {
        // Layer speeds are added once per call and do not depend on fps, unlike the animation
        // speeds given per second.
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
        for (LayerElement* element = layer->first; element; element = element->next) {
            if (element->kind == LAYER_ELEMENT_INSTANCE) {
                const CInstance* instance = static_cast<LayerElement_Instance*>(element)->instance;
                // Relies on Layer_StartRoom having put deactivated instances at the tail: the
                // first one found ends the walk of this layer.
                if (instance && instance->m_deactivated) break;
            } else if (element->kind == LAYER_ELEMENT_BACKGROUND) {
                LayerBackgroundData* data = static_cast<LayerElement_Background*>(element)->data;
                if (data)
                    data->imageIndex = AdvanceIndex(data->imageIndex, data->imageSpeed, data->speedType, fps, data->sprite);
            } else if (element->kind == LAYER_ELEMENT_SPRITE) {
                auto* sprite = static_cast<LayerElement_Sprite*>(element);
                sprite->imageIndex =
                    AdvanceIndex(sprite->imageIndex, sprite->imageSpeed, sprite->speedType, fps, sprite->sprite);
            } else if (element->kind == LAYER_ELEMENT_TILEMAP) {
                auto* tilemap = static_cast<LayerElement_Tilemap*>(element);
                uint64_t frameTime = 0;
                int32_t frames = 0;
                // The tests on frame time, frame count and fps guard the divisions and the fmod
                // below.
                if (Background_GetTileAnimation(tilemap->tileset, &frameTime, &frames) && frameTime > 0 &&
                    frames > 0 && fps != 0) {
                    // The frame time is taken in microseconds. At 100000 it means 10 frames per
                    // second, or about 0.167 of a frame per step at 60 fps. The remainder wraps
                    // the position into the animation: with 4 frames, 3.9 moves to about 4.067 and
                    // is stored as 0.067.
                    const double frame = tilemap->frame + (1000000.0 / static_cast<double>(frameTime)) / fps;
                    tilemap->frame = static_cast<float>(std::fmod(frame, static_cast<double>(frames)));
                }
            }
        }
    }
}
