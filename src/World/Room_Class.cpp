/*
 * Builds a room from its record in the game data, tears it down again and copies one room into
 * another. Load clears the room, reads the fixed words of the record, then follows the offsets in
 * it to the backgrounds, views, instances, tiles and layers. Instance and tile records are read
 * from the game data on demand until Append moves them into a counted block that several rooms can
 * hold. Room_CopyDefinition also starts with Clear, then takes over the settings, clones cameras
 * and physics, and on request turns the records into live instances and tiles.
 */
#include "World/Room_Class.h"

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "Base/MemoryManager.h"
#include "Code/Code_Main.h"
#include "Code/Code_Value.h"
#include "Background/Background_Main.h"
#include "World/Camera.h"
#include "World/Collision.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "Physics/PhysicsWorld.h"
#include "World/Room_Physics.h"
#include "GameData/GameData.h"
#include "World/Room_Layers.h"
#include "GameData/GameHeader.h"

namespace {
// A float of the data as a whole number, toward zero; out of range or NaN stays in range.
int32_t TruncateToInt(float value)
{
    // NaN compares false with both limits below, so it has to be caught first.
    if (std::isnan(value)) return 0;
    // As a float this limit rounds up to 2147483648, so each value that reaches the cast fits an
    // int32_t; casting one outside the range would be undefined.
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Counts in 4-byte words, not bytes: index 9 reads the bytes from 36 on. Load mixes this with
// direct byte offsets into the same record.
int32_t Word(const uint8_t* p, uint32_t index)
{
    return static_cast<int32_t>(GameData_U32(p + 4 * index));
}

// A list of the data that a record's word points to: a count, then the
// offset of each entry. A word of 0 means no list.
struct OffsetList {
    const uint8_t* list = nullptr;
    uint32_t count = 0;
    // Entry offsets count from the start of the game data, not from the list. k is not checked, so
    // callers keep it below count.
    const uint8_t* Entry(uint32_t k) const { return GameData + GameData_U32(list + 4 + 4 * k); }
};

// Here at is a byte offset, unlike the index of Word. With a zero word the result has a null list,
// which callers test before they read entries.
OffsetList ListAt(const uint8_t* record, uint32_t at)
{
    const uint32_t listAt = GameData_U32(record + at);
    if (!listAt) return {};
    return {GameData + listAt, GameData_U32(GameData + listAt)};
}

// Takes the top byte as alpha: 0x80FFFFFF gives 128 / 255, about 0.5.
float AlphaOf(uint32_t colour)
{
    return static_cast<float>(colour >> 24) / 255.0f;
}
}  // namespace

// Returns a copy of the record, from the block once there is one and otherwise straight from the
// game data. i must be from 0 to the count less one; nothing here checks it.
template <typename T>
T RoomDefList<T>::At(int32_t i) const
{
    if (m_block) return m_block->Records()[i];
    T record;
    std::memcpy(&record, GameData + GameData_U32(m_list + 4 + 4 * static_cast<uint32_t>(i)), sizeof record);
    // The code index comes from the record's position, replacing what was copied from the data:
    // with m_firstCode 40, record 3 gets entry 43. A negative m_firstCode means that no instance
    // of the room has code.
    if constexpr (std::is_same_v<T, RoomInstanceDef>) record.creationCode = m_firstCode < 0 ? -1 : m_firstCode + i;
    return record;
}

// Keeps only the pointer, so the game data must outlive the list.
template <typename T>
void RoomDefList<T>::ReadInPlace(const uint8_t* list, int32_t count, int32_t firstCode)
{
    Free();
    m_list = list;
    m_count = count;
    m_firstCode = firstCode;
}

template <typename T>
void RoomDefList<T>::ShareFrom(const RoomDefList& other)
{
    // Without this test, Free would wipe the very fields that are copied next.
    if (&other == this) return;
    // If both lists already hold the same block, the other list's reference keeps it alive here:
    // refs goes from 2 to 1 and back to 2 below.
    Free();
    m_list = other.m_list;
    m_count = other.m_count;
    m_firstCode = other.m_firstCode;
    m_block = other.m_block;
    if (m_block) ++m_block->refs;
}

// Writes only into a block that this list alone holds and that has room; otherwise it grows or
// copies first. When memory runs out it returns false, with the list's own fields unchanged.
template <typename T>
bool RoomDefList<T>::Append(const T& record)
{
    const int32_t count = Count();
    if (count == INT32_MAX) return false;
    if (!m_block || m_block->refs > 1 || m_block->count == m_block->capacity) {
        // Capacity starts at 8 and doubles: 5 records get room for 8, and 8 get room for 16. Past
        // half of INT32_MAX it goes straight to the maximum, as doubling would overflow.
        const int32_t capacity = count < 8 ? 8 : count > INT32_MAX / 2 ? INT32_MAX : count * 2;
        const size_t bytes = sizeof(Block) + sizeof(T) * static_cast<size_t>(capacity);
        Block* block = nullptr;
        if (m_block && m_block->refs == 1) {
            block = static_cast<Block*>(QS_REALLOC(m_block, bytes));
            if (!block) return false;
        } else {
            // A list of the data, or one another room shares: this room's own copy.
            block = static_cast<Block*>(QS_ALLOC(bytes, false));
            if (!block) return false;
            // At reads through the old source and fills in each creation code, so the copies keep
            // their codes after Free resets m_firstCode.
            for (int32_t i = 0; i < count; ++i) block->Records()[i] = At(i);
            block->refs = 1;
            block->count = count;
            block->unused = 0;
            // Drops the old source only after the copy is complete; for a shared block this gives
            // up one reference and the other rooms keep theirs.
            Free();
        }
        block->capacity = capacity;
        m_block = block;
    }
    m_block->Records()[m_block->count++] = record;
    return true;
}

// The block goes with its last holder. Records in the game data are merely forgotten, as the list
// never owned them.
template <typename T>
void RoomDefList<T>::Free()
{
    if (m_block && --m_block->refs == 0) QS_FREE(m_block);
    m_block = nullptr;
    m_list = nullptr;
    m_count = 0;
    m_firstCode = 0;
}

// The member templates are defined in this source file, so other files can link only against the
// record types instantiated here.
template class RoomDefList<RoomInstanceDef>;
template class RoomDefList<RoomTileDef>;

CGameRoom::CGameRoom() : self(this)
{
    Clear();
}

// The order matters: bodies go before the physics world they live in, and clean-up events run
// before Clear deletes the instances.
CGameRoom::~CGameRoom()
{
    Room_DestroyInstanceBodies(this);
    delete physics;
    physics = nullptr;
    if (LayerMode) {
        for (CInstance* instance = activeInstances.first; instance;) {
            CInstance* next = instance->m_next;
            // Persistent instances are passed over here; CleanUpPersistent is what runs their
            // clean-up event.
            if (!instance->m_marked && !instance->m_deactivated && !instance->persistent)
                PerformEventForInstance(instance, instance, EVENT_CLEANUP, 0);
            instance = next;
        }
    }
    Clear();
}

// Returns the room to its defaults and deletes its instances, tiles and layers. The name, the
// gravity values and the physics world are not touched here.
void CGameRoom::Clear()
{
    tileDefs.Free();
    instanceDefs.Free();
    definition = nullptr;
    definitionBase = nullptr;
    // Only the private record is owned. The definition pointer may lead into the game data, so it
    // is just set to null.
    QS_FREE(privateDefinition);
    privateDefinition = nullptr;
    QS_FREE(caption);
    caption = nullptr;
    width = 640;
    height = 480;
    speed = 30;
    persistent = false;
    colour = 0xC0C0C0;
    showColour = true;
    QS_FREE(creationCodeName);
    creationCodeName = nullptr;
    creationCode = nullptr;
    physicsWorld = false;
    formatNumber = 0;
    for (RoomBackground& background : backgrounds) background = RoomBackground{};
    for (RoomView& view : views) {
        // The camera has to go before the view is reset, since the reset loses its id.
        if (LayerMode && view.camera >= 0) CameraList::DestroyCamera(view.camera);
        view = RoomView{};
    }
    enableViews = clearViewBackground = clearDisplayBuffer = false;
    DeleteActiveInstances();
    DeleteDeactivatedInstances();
    createdIds.Resize(0);
    FreeTiles();
    Layer_FreeAll(this);
    Layer_FreeMaps(this);
}

// Null leaves the room without a name. The old name is freed first, so text must not point into
// it.
void CGameRoom::SetName(const char* text)
{
    QS_FREE(name);
    name = text ? DupString(text) : nullptr;
}

// Returns false only when the code entries of the instances could not all be made; the room is
// then partly filled, with no instance or tile records.
bool CGameRoom::Load(const uint8_t* record, const uint8_t* base)
{
    Clear();
    definition = record;
    definitionBase = base;
    const char* text = nullptr;
    GameData_String("ROOM", GameData_U32(record), &text);
    SetName(text);
    // Reset so that a caption that can't be read does not end up as a second copy of the name.
    text = nullptr;
    GameData_String("ROOM", GameData_U32(record + 4), &text);
    caption = text ? DupString(text) : nullptr;
    width = Word(record, 2);
    height = Word(record, 3);
    speed = Word(record, 4);
    persistent = Word(record, 5) != 0;
    colour = GameData_U32(record + 24);
    showColour = Word(record, 7) != 0;
    if (CompiledCodeMode || GameTables.codePresent) {
        creationCodeName = DupString("");
        const int32_t code = Word(record, 8);
        // A code word of -1 means the room has no creation code.
        if (code != -1) creationCode = Code_GetEntry(Code_AddEntry(code, 0));
    }
    // One word holds switches and a number. 0x00020003 turns on views and background clearing,
    // leaves clearDisplayBuffer true because bit 2 works inverted, and gives formatNumber 2 from
    // the upper half.
    const uint32_t flags = GameData_U32(record + 36);
    enableViews = (flags & 1) != 0;
    clearViewBackground = (flags & 2) != 0;
    clearDisplayBuffer = (flags & 4) == 0;
    formatNumber = static_cast<int16_t>(flags >> 16);
    if (FormatVersion >= 6) {
        physicsWorld = Word(record, 14) != 0;
        // Gravity is kept in whole numbers, so 9.8 in the data becomes 9, and the physics world
        // gets 9 as well.
        gravityX = TruncateToInt(GameData_F32(record + 76));
        gravityY = TruncateToInt(GameData_F32(record + 80));
        pixelsToMetres = GameData_F32(record + 84);
        if (physicsWorld) {
            // The game-wide speed, when set in layer mode, takes precedence over the room's own
            // speed as the physics update rate.
            const int32_t updateSpeed = LayerMode && GameGeneral.gameSpeed > 0
                                            ? TruncateToInt(static_cast<float>(GameGeneral.gameSpeed))
                                            : speed;
            physics = new (std::nothrow) PhysicsWorld(pixelsToMetres, updateSpeed);
            // Without memory for the world the room still loads, with physicsWorld true but
            // physics null, so users must test the pointer.
            if (physics) physics->SetGravity(static_cast<float>(gravityX), static_cast<float>(gravityY));
        }
    }
    if (const OffsetList list = ListAt(record, 40); list.list) {
        // Entries beyond the fixed slots are ignored, and slots without an entry keep the defaults
        // from Clear.
        for (uint32_t k = 0; k < list.count && k < static_cast<uint32_t>(ROOM_BACKGROUNDS); ++k) {
            const uint8_t* entry = list.Entry(k);
            RoomBackground& background = backgrounds[k];
            background.visible = Word(entry, 0) != 0;
            background.foreground = Word(entry, 1) != 0;
            background.index = Word(entry, 2);
            background.x = static_cast<float>(Word(entry, 3));
            background.y = static_cast<float>(Word(entry, 4));
            background.tileX = Word(entry, 5) != 0;
            background.tileY = Word(entry, 6) != 0;
            background.hspeed = static_cast<float>(Word(entry, 7));
            background.vspeed = static_cast<float>(Word(entry, 8));
            background.blend = 0xFFFFFF;
            background.alpha = 1;
            int32_t w = 0, h = 0;
            // A stretched background is scaled to fill the room: an image 320 wide in a room 640
            // wide gets xscale 2. A zero size leaves the scale alone and avoids a division by
            // zero.
            if (Word(entry, 9) != 0 && Background_GetSize(background.index, &w, &h)) {
                if (w > 0) background.xscale = static_cast<float>(width) / static_cast<float>(w);
                if (h > 0) background.yscale = static_cast<float>(height) / static_cast<float>(h);
            }
        }
    }
    if (const OffsetList list = ListAt(record, 44); list.list) {
        for (uint32_t k = 0; k < list.count && k < static_cast<uint32_t>(ROOM_VIEWS); ++k) {
            const uint8_t* entry = list.Entry(k);
            RoomView& view = views[k];
            view.visible = Word(entry, 0) != 0;
            view.viewX = static_cast<float>(Word(entry, 1));
            view.viewY = static_cast<float>(Word(entry, 2));
            view.viewWidth = static_cast<float>(Word(entry, 3));
            view.viewHeight = static_cast<float>(Word(entry, 4));
            view.portX = Word(entry, 5);
            view.portY = Word(entry, 6);
            view.portWidth = Word(entry, 7);
            view.portHeight = Word(entry, 8);
            view.angle = 0;
            view.borderH = Word(entry, 9);
            view.borderV = Word(entry, 10);
            view.hspeed = Word(entry, 11);
            view.vspeed = Word(entry, 12);
            view.followObject = Word(entry, 13);
            if (LayerMode) {
                // The camera is made from the view, so the fields above must be filled first. An
                // id of -1 marks a view without a camera, which Clear and the copy skip.
                const Camera* camera = CameraList::CreateFromRoomView(&view);
                view.camera = camera ? camera->id : -1;
            }
        }
    }
    // The instance and tile records are read where they lie: the game data is
    // never written. When any instance record has creation code, each gets a
    // code entry, in order; a room whose instances have none needs no entries.
    if (const OffsetList list = ListAt(record, 48); list.list && list.count > 0) {
        bool anyCode = false;
        for (uint32_t i = 0; i < list.count && !anyCode; ++i) anyCode = Word(list.Entry(i), 4) != -1;
        int32_t firstCode = -1;
        if (anyCode) {
            firstCode = Code_EntryCount();
            // Instances without code get an entry too. At finds an entry by adding the position to
            // firstCode, so a gap would shift the code of every later instance.
            for (uint32_t i = 0; i < list.count; ++i) Code_AddEntry(Word(list.Entry(i), 4), 0);
            // The only check that all entries were made: starting at 40, three instances must
            // leave the count at 43.
            if (Code_EntryCount() != firstCode + static_cast<int32_t>(list.count))
                return GameData_Fail("ROOM", "no memory for the instances of room %s", name ? name : "");
        }
        instanceDefs.ReadInPlace(list.list, static_cast<int32_t>(list.count), firstCode);
    }
    // The first code index is unused for tiles; At applies it to instance records only.
    if (const OffsetList list = ListAt(record, 52); list.list)
        tileDefs.ReadInPlace(list.list, static_cast<int32_t>(list.count), 0);
    // The layer offset is read only from format number 2 on, and 0 there means no layers.
    if (formatNumber >= 2) {
        if (const uint32_t layersAt = GameData_U32(record + 88)) Layer_ReadRoomLayers(this, GameData + layersAt);
    }
    return true;
}

// Gives the room a record of its own in place of one from the game data. If the allocation fails,
// definition is null, and a copy made from this room creates nothing from records.
void CGameRoom::MakePrivateDefinition(int32_t definitionSpeed)
{
    QS_FREE(privateDefinition);
    privateDefinition = static_cast<uint8_t*>(QS_ALLOC(ROOM_RECORD_SIZE, true));
    if (privateDefinition) {
        // The list words only mark the lists as present; the lists hang off the room.
        const auto put = [this](uint32_t at, uint32_t value) { std::memcpy(privateDefinition + at, &value, 4); };
        // Byte 16 is the word that Load reads as the speed.
        put(16, static_cast<uint32_t>(definitionSpeed));
        // The 1 is a marker and not an offset, so this record must not be passed to Load, which
        // would follow it into the game data.
        put(48, 1);
        put(52, 1);
    }
    definition = privateDefinition;
    definitionBase = privateDefinition;
}

void CGameRoom::CreateEmptyDefinition()
{
    MakePrivateDefinition(30);
    tileDefs.Free();
}

// Covers the active instances that the destructor leaves out, and does so with or without layer
// mode.
void CGameRoom::CleanUpPersistent()
{
    for (CInstance* instance = activeInstances.first; instance;) {
        CInstance* next = instance->m_next;
        if (instance->persistent) PerformEventForInstance(instance, instance, EVENT_CLEANUP, 0);
        instance = next;
    }
}

// The range is half open: a pointer just past the last byte is outside. Without game data the
// answer is false.
bool GameData_Contains(const void* pointer)
{
    const auto* p = static_cast<const uint8_t*>(pointer);
    return GameData && p >= GameData && p < GameData + GameDataSize;
}

// Replaces the destination's contents, all but its name. The two must be different rooms, since
// Clear would empty the source before it is read. A null source leaves the destination cleared.
void Room_CopyDefinition(CGameRoom* destination, const CGameRoom* source, bool instantiate)
{
    destination->Clear();
    if (!source) return;
    destination->caption = source->caption ? DupString(source->caption) : nullptr;
    destination->width = source->width;
    destination->height = source->height;
    destination->speed = source->speed;
    destination->persistent = source->persistent;
    destination->colour = source->colour;
    destination->showColour = source->showColour;
    destination->creationCodeName = source->creationCodeName ? DupString(source->creationCodeName) : nullptr;
    destination->creationCode = source->creationCode;
    destination->physicsWorld = source->physicsWorld;
    destination->gravityX = source->gravityX;
    destination->gravityY = source->gravityY;
    destination->pixelsToMetres = source->pixelsToMetres;
    destination->formatNumber = source->formatNumber;
    for (int32_t k = 0; k < ROOM_BACKGROUNDS; ++k) destination->backgrounds[k] = source->backgrounds[k];
    destination->enableViews = source->enableViews;
    destination->clearViewBackground = source->clearViewBackground;
    destination->clearDisplayBuffer = source->clearDisplayBuffer;
    for (int32_t k = 0; k < ROOM_VIEWS; ++k) {
        RoomView& to = destination->views[k];
        const RoomView& from = source->views[k];
        // The whole-struct assignment would overwrite spare, so the destination's own value is put
        // back afterwards.
        const int32_t spare = to.spare;
        to = from;
        to.spare = spare;
        // Each room needs its own camera because Clear destroys cameras by id; with a shared id,
        // clearing one room would take the camera from the other.
        const Camera* clone = LayerMode && from.camera >= 0 ? CameraList::CloneCamera(from.camera) : nullptr;
        to.camera = clone ? clone->id : -1;
    }
    if (source->physics) {
        // As in the destructor, the bodies go before their world is deleted.
        Room_DestroyInstanceBodies(destination);
        delete destination->physics;
        destination->physics = new (std::nothrow) PhysicsWorld(*source->physics);
    }
    Layer_CopyRoomLayers(destination, source);
    // A room made at run time keeps a private record, while others point at the same record as the
    // source.
    if (destination->runtimeMade) {
        destination->MakePrivateDefinition(source->speed);
    } else {
        destination->definition = source->definition;
        destination->definitionBase = source->definitionBase;
    }
    // The copy shares the source's records until either edits its own.
    destination->instanceDefs.ShareFrom(source->instanceDefs);
    destination->tileDefs.ShareFrom(source->tileDefs);
    if (instantiate && source->definition) {
        const int32_t defs = source->instanceDefs.Count();
        // One growth of the created list for the whole room: growing it by
        // one id at a time copied the list for every instance.
        cARRAY_STRUCTURE<int32_t>& created = destination->createdIds;
        int32_t listed = created.length;
        // If the list can't grow, the instances are still made and only their ids go unlisted.
        const bool listing = created.Resize(listed + defs);
        for (int32_t i = 0; i < defs; ++i) {
            const RoomInstanceDef def = source->instanceDefs.At(i);
            // Records with a negative object index make no instance, so fewer ids than records may
            // be listed.
            if (def.objectIndex < 0) continue;
            auto* instance = new CInstance(static_cast<float>(def.x), static_cast<float>(def.y), def.id,
                                           def.objectIndex, true);
            if (CCode* code = Code_GetEntry(def.creationCode)) instance->EditExtra().creationCode = code;
            instance->image_xscale = def.xscale;
            instance->image_yscale = def.yscale;
            // One word carries both values: the low 24 bits are the blend colour and the top byte
            // is the alpha.
            instance->image_blend = def.colour & 0xFFFFFF;
            instance->image_alpha = AlphaOf(def.colour);
            instance->image_angle = def.angle;
            Event_CurrentObject = def.objectIndex;
            instance->CreatePhysicsFixture(destination);
            Layer_AddInstanceById(destination, instance);
            destination->activeInstances.Insert(instance);
            Instance_Insert(instance->id, instance);
            Collision_AddInstance(instance);
            if (listing) created.items[listed++] = instance->id;
        }
        // Cuts off the places of skipped records: 10 records with 2 skipped, on an empty list, end
        // at length 8.
        if (listing) created.Resize(listed);
        const int32_t tiles = source->tileDefs.Count();
        for (int32_t i = 0; i < tiles; ++i) {
            const RoomTileDef def = source->tileDefs.At(i);
            STile tile{static_cast<float>(def.x), static_cast<float>(def.y), def.background, def.left, def.top,
                       def.width, def.height, static_cast<float>(def.depth), def.id, def.xscale, def.yscale,
                       static_cast<int32_t>(def.colour & 0xFFFFFF), AlphaOf(def.colour), true};
            destination->AppendTile(tile);
        }
    } else if (!instantiate && !destination->runtimeMade) {
        // Without instantiation the source's live tiles are copied as they stand. In the branch
        // above they come from the records, so copying both would double them.
        for (int32_t i = 0; i < source->tileCount; ++i) destination->AppendTile(source->tiles[i]);
    }
    // Live instances are copied whether or not instantiate is set, in addition to those made from
    // records. Each copy takes the id of its original.
    for (const CInstance* from = source->activeInstances.first; from; from = from->m_next) {
        auto* instance = new CInstance(from->x, from->y, from->id, from->object_index, false);
        instance->CopyFrom(from, true);
        destination->activeInstances.Insert(instance);
        Instance_Insert(instance->id, instance);
    }
    // Deactivated instances stay deactivated in the copy: they go to the matching list and are not
    // added to the active one.
    for (const CInstance* from = source->deactivatedInstances.first; from; from = from->m_next) {
        auto* instance = new CInstance(from->x, from->y, from->id, from->object_index, false);
        instance->CopyFrom(from, false);
        destination->deactivatedInstances.Append(instance);
        Instance_Insert(instance->id, instance);
    }
}
