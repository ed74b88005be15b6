// The tables of particle types and systems, their records and settings, and
// what the room start and end do to systems on layers.
#include "Particle/Particle_Main.h"

#include <cmath>
#include <cstring>

#include "Base/MemoryManager.h"
#include "GameData/GameHeader.h"
#include "Particle/Particle_Internal.h"
#include "Particle/Particle_Room.h"

namespace {

// Stamps of the records of both tables; never 0, and never reset, so that a
// holder from before the tables were emptied finds nothing after.
uint32_t s_lastStamp = 0;

// A table of record pointers; an empty slot holds null. Each record is
// stamped when placed, for the holders that keep its id (ParticleHeld).
template <typename T>
struct IdTable {
    T** slots = nullptr;
    // Runs parallel to slots: stamps[i] belongs to the record last placed at slot i.
    uint32_t* stamps = nullptr;
    int32_t count = 0;

    T* At(int32_t id) const { return id >= 0 && id < count ? slots[id] : nullptr; }
    ParticleHeld Hold(int32_t id) const { return At(id) ? ParticleHeld{id, stamps[id]} : ParticleHeld{}; }
    int32_t HeldId(ParticleHeld held) const
    {
        // The stamp tells a record from its successor in the same slot: a hold on id 3 with stamp
        // 8 gives -1 once that record is destroyed and another, with a later stamp, sits at 3.
        return At(held.id) && stamps[held.id] == held.stamp ? held.id : -1;
    }
    // The lowest empty slot, or the one a growth by one slot would add.
    int32_t FreeSlot() const
    {
        // Ids of destroyed records are thus used again, lowest first: with slots 0 and 2 filled
        // the answer is 1, with 0, 1 and 2 filled it is 3.
        for (int32_t i = 0; i < count; ++i)
            if (!slots[i]) return i;
        return count;
    }
    // Puts a record at a slot FreeSlot gave; false when the table cannot grow.
    bool Place(int32_t id, T* record)
    {
        if (id == count) {
            // count goes up only when both arrays have room. If the second growth fails, the table
            // keeps its old count and still works.
            if (!MemoryManager::ReallocPtr(reinterpret_cast<void**>(&slots), sizeof(T*) * (count + 1), __FILE__,
                                           __LINE__) ||
                !MemoryManager::ReallocPtr(reinterpret_cast<void**>(&stamps), sizeof(uint32_t) * (count + 1),
                                           __FILE__, __LINE__))
                return false;
            slots[count++] = nullptr;
        }
        slots[id] = record;
        // Steps over 0 when the counter wraps round, so a hold with stamp 0 matches no record.
        if (++s_lastStamp == 0) ++s_lastStamp;
        stamps[id] = s_lastStamp;
        return true;
    }
    // Frees the arrays only; the records themselves must be gone before this, or they are lost.
    void Free()
    {
        QS_FREE(slots);
        QS_FREE(stamps);
        *this = {};
    }
};

IdTable<ParticleType> s_types;
IdTable<ParticleSystem> s_systems;

int32_t TruncatedDepth(float depth)
{
    // Cuts toward zero: 10.9 gives 10 and -10.9 gives -10. Depths outside the range, and NaN, give
    // 0 instead of an undefined cast.
    const double t = std::trunc(static_cast<double>(depth));
    return t > -2147483648.0 && t < 2147483647.0 ? static_cast<int32_t>(t) : 0;
}

// Resets everything but the additive flag and the last three colour entries. They are read before
// the record is wiped and put back after, so they outlive ParticleType_Clear.
void SetTypeDefaults(ParticleType* t)
{
    const bool additive = t->additive;
    int32_t keep[3];
    std::memcpy(keep, t->colour + 3, sizeof keep);
    *t = ParticleType{};
    t->sprite = -1;
    t->animate = true;
    t->sizeMin = t->sizeMax = 1;
    t->xscale = t->yscale = 1;
    t->lifeMin = t->lifeMax = 100;
    t->gravDir = 270;
    t->colour[0] = t->colour[1] = t->colour[2] = 0xFFFFFF;
    std::memcpy(t->colour + 3, keep, sizeof keep);
    t->alphaStart = t->alphaMiddle = t->alphaEnd = 1;
    t->additive = additive;
}

// An elementId of -1 means the system has no element in the room, so a second call does nothing.
void RemoveElement(ParticleSystem* s)
{
    if (s->elementId != -1) ParticleRoom_RemoveElement(s->elementId);
    s->elementId = -1;
}

int32_t AddAtDepth(int32_t id, float depth)
{
    return ParticleRoom_AddAtDepth(id, TruncatedDepth(depth));
}

// Brings a system back to its starting state while keeping its id and stamp. In layer mode it also
// leaves the room, and has no element until ParticleSystem_RoomStart, ParticleSystem_SetDepth or
// ParticleSystem_SetLayer gives it one.
void ClearSystem(ParticleSystem* s)
{
    QS_FREE(s->particles);
    s->particles = nullptr;
    s->capacity = s->count = 0;
    QS_FREE(s->emitters);
    s->emitters = nullptr;
    s->emitterCount = 0;
    s->oldToNew = true;
    s->depth = 0;
    s->x = s->y = 0;
    s->autoUpdate = s->autoDraw = true;
    if (LayerMode) {
        RemoveElement(s);
        s->layerId = -1;
        // A cleared system therefore outlives the room, even if it was created as not persistent.
        s->transient = false;
    }
}

// Leaves an empty slot rather than moving the others, since ids are slot numbers. FreeSlot hands
// the slot out again.
void FreeSystemAt(int32_t id)
{
    ParticleSystem* s = s_systems.At(id);
    if (!s) return;
    ClearSystem(s);
    QS_FREE(s);
    s_systems.slots[id] = nullptr;
}

void DestroyAllTypes()
{
    for (int32_t i = 0; i < s_types.count; ++i) QS_FREE(s_types.slots[i]);
    s_types.Free();
    // The ready-made effects hold types of this table and must make new ones.
    Effect_ForgetTypes();
}

void DestroyAllSystems()
{
    // The records go before the table, as FreeSystemAt finds them through its slots.
    for (int32_t i = 0; i < s_systems.count; ++i) FreeSystemAt(i);
    s_systems.Free();
}

}  // namespace

// ---------------------------------------------------------------- module

void Particle_Init()
{
    // Empties both tables but, unlike ParticleSystem_FreeAll, keeps the shape textures.
    DestroyAllTypes();
    DestroyAllSystems();
}

void ParticleSystem_FreeAll()
{
    DestroyAllSystems();
    DestroyAllTypes();
    Particle_FreeTextures();
}

void ParticleSystem_RoomStart()
{
    if (!LayerMode) return;
    for (int32_t i = 0; i < s_systems.count; ++i) {
        ParticleSystem* s = s_systems.slots[i];
        // A system that already has an element is in this room and must not be added twice.
        if (!s || s->elementId != -1) continue;
        int32_t depth = 0;
        // The system's own layer is tried first. If that layer is not in this room, or the adding
        // fails, the system goes in at its depth instead. layerId is kept, so a later room that
        // has the layer gets it there.
        if (s->layerId != -1 && ParticleRoom_FindLayer(s->layerId) == PARTICLE_LAYER_CURRENT_ROOM)
            s->elementId = ParticleRoom_AddToLayer(i, s->layerId, &depth);
        if (s->elementId == -1) s->elementId = AddAtDepth(i, s->depth);
    }
}

void ParticleSystem_RoomEnd()
{
    if (!LayerMode) return;
    for (int32_t i = 0; i < s_systems.count; ++i) {
        ParticleSystem* s = s_systems.slots[i];
        if (!s) continue;
        // Done for persistent systems too: ParticleSystem_RoomStart adds only those whose
        // elementId is -1, so a leftover id would keep the system out of the next room.
        RemoveElement(s);
        // The slot becomes null and count stays, so freeing inside the loop does not disturb it.
        if (s->transient) FreeSystemAt(i);
    }
}

// ---------------------------------------------------------------- types

int32_t ParticleType_Create()
{
    // The slot is only chosen here and not taken until Place, so no other type may be created in
    // between.
    const int32_t id = s_types.FreeSlot();
    auto* t = static_cast<ParticleType*>(QS_ALLOC(sizeof(ParticleType), true));
    if (!t) return -1;
    SetTypeDefaults(t);
    if (!s_types.Place(id, t)) {
        QS_FREE(t);
        return -1;
    }
    return id;
}

// Living particles keep the id of their type. They are skipped in drawing until a new type takes
// the slot, and then are drawn with that one.
void ParticleType_Destroy(int32_t id)
{
    ParticleType* t = s_types.At(id);
    if (!t) return;
    QS_FREE(t);
    s_types.slots[id] = nullptr;
}

void ParticleType_Clear(int32_t id)
{
    if (ParticleType* t = s_types.At(id)) SetTypeDefaults(t);
}

bool ParticleType_Exists(int32_t id) { return s_types.At(id) != nullptr; }
ParticleHeld ParticleType_Hold(int32_t id) { return s_types.Hold(id); }
int32_t ParticleType_HeldId(ParticleHeld held) { return s_types.HeldId(held); }
ParticleType* ParticleType_Get(int32_t id) { return s_types.At(id); }
int32_t ParticleType_Count() { return s_types.count; }

void ParticleType_SetShape(int32_t id, int32_t shape)
{
    if (ParticleType* t = s_types.At(id)) {
        t->shape = shape;
        // A sprite that exists is drawn in preference to the shape, so it must go for the shape to
        // show.
        t->sprite = -1;
    }
}

void ParticleType_SetSprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool randomImage)
{
    if (ParticleType* t = s_types.At(id)) {
        // The shape is left as it was, and is drawn whenever the sprite does not exist.
        t->sprite = sprite;
        t->animate = animate;
        t->stretch = stretch;
        t->randomImage = randomImage;
    }
}

void ParticleType_SetSize(int32_t id, float min, float max, float incr, float wiggle)
{
    if (ParticleType* t = s_types.At(id)) {
        t->sizeMin = min;
        t->sizeMax = max;
        t->sizeIncr = incr;
        t->sizeWiggle = wiggle;
    }
}

void ParticleType_SetScale(int32_t id, float x, float y)
{
    if (ParticleType* t = s_types.At(id)) {
        t->xscale = x;
        t->yscale = y;
    }
}

void ParticleType_SetLife(int32_t id, int32_t min, int32_t max)
{
    if (ParticleType* t = s_types.At(id)) {
        t->lifeMin = min;
        t->lifeMax = max;
    }
}

void ParticleType_SetDeath(int32_t id, int32_t number, int32_t type)
{
    if (ParticleType* t = s_types.At(id)) {
        t->deathNumber = number;
        t->deathType = type;
    }
}

void ParticleType_SetStep(int32_t id, int32_t number, int32_t type)
{
    if (ParticleType* t = s_types.At(id)) {
        t->stepNumber = number;
        t->stepType = type;
    }
}

void ParticleType_SetSpeed(int32_t id, float min, float max, float incr, float wiggle)
{
    if (ParticleType* t = s_types.At(id)) {
        t->speedMin = min;
        t->speedMax = max;
        t->speedIncr = incr;
        t->speedWiggle = wiggle;
    }
}

void ParticleType_SetDirection(int32_t id, float min, float max, float incr, float wiggle)
{
    if (ParticleType* t = s_types.At(id)) {
        t->dirMin = min;
        t->dirMax = max;
        t->dirIncr = incr;
        t->dirWiggle = wiggle;
    }
}

void ParticleType_SetGravity(int32_t id, float amount, float direction)
{
    if (ParticleType* t = s_types.At(id)) {
        t->gravAmount = amount;
        t->gravDir = direction;
    }
}

void ParticleType_SetOrientation(int32_t id, float min, float max, float incr, float wiggle, bool relative)
{
    if (ParticleType* t = s_types.At(id)) {
        t->angMin = min;
        t->angMax = max;
        t->angIncr = incr;
        t->angWiggle = wiggle;
        t->angRelative = relative;
    }
}

void ParticleType_SetColour(int32_t id, int32_t mode, const int32_t* parameters)
{
    ParticleType* t = s_types.At(id);
    if (!t) return;
    // How many values each mode reads from parameters, which must hold at least that many: mode 0
    // takes one, modes 3 and 4 take six. Colours beyond that number keep their old values.
    static constexpr int kUsed[6] = {1, 2, 3, 6, 6, 2};
    // Checked before mode is used as an index; an unknown mode leaves the type unchanged.
    if (mode < 0 || mode > 5) return;
    t->colourMode = mode;
    for (int i = 0; i < kUsed[mode]; ++i) t->colour[i] = parameters[i];
}

void ParticleType_SetAlpha(int32_t id, float start, float middle, float end)
{
    if (ParticleType* t = s_types.At(id)) {
        t->alphaStart = start;
        t->alphaMiddle = middle;
        t->alphaEnd = end;
    }
}

void ParticleType_SetAdditive(int32_t id, bool additive)
{
    if (ParticleType* t = s_types.At(id)) t->additive = additive;
}

// ---------------------------------------------------------------- systems

int32_t ParticleSystem_Create(int32_t layerId, bool persistent)
{
    // In layer mode the room element is made first, under this id, since without one there is to
    // be no system. The slot itself is filled only by Place.
    const int32_t id = s_systems.FreeSlot();
    int32_t element = -1;
    int32_t depth = 0;
    if (LayerMode) {
        if (layerId == -1) {
            element = AddAtDepth(id, 0);
        } else {
            const ParticleLayerPlace place = ParticleRoom_FindLayer(layerId);
            if (place == PARTICLE_LAYER_NO_ROOM || place == PARTICLE_LAYER_MISSING) return -1;
            // A layer outside the current room is accepted. The system goes in at depth 0 for now,
            // and its layerId is stored below so that ParticleSystem_RoomStart can find the layer
            // later.
            element = place == PARTICLE_LAYER_CURRENT_ROOM ? ParticleRoom_AddToLayer(id, layerId, &depth)
                                                           : AddAtDepth(id, 0);
        }
        if (element == -1) return -1;
    }
    auto* s = static_cast<ParticleSystem*>(QS_ALLOC(sizeof(ParticleSystem), true));
    if (s) {
        // Must come before ClearSystem, which in layer mode removes the element of any id other
        // than -1.
        s->elementId = s->layerId = -1;
        ClearSystem(s);
    }
    if (!s || !s_systems.Place(id, s)) {
        QS_FREE(s);
        // Takes back the element made above, so that a failed creation leaves nothing in the room.
        if (element != -1) ParticleRoom_RemoveElement(element);
        return -1;
    }
    // Set only now because ClearSystem resets these fields. Outside layer mode the layer and the
    // persistent flag have no effect.
    if (LayerMode) {
        s->elementId = element;
        s->transient = !persistent;
        if (layerId != -1) {
            s->layerId = layerId;
            s->depth = static_cast<float>(depth);
        }
    }
    return id;
}

void ParticleSystem_Destroy(int32_t id) { FreeSystemAt(id); }

void ParticleSystem_Clear(int32_t id)
{
    if (ParticleSystem* s = s_systems.At(id)) ClearSystem(s);
}

bool ParticleSystem_Exists(int32_t id) { return s_systems.At(id) != nullptr; }
ParticleHeld ParticleSystem_Hold(int32_t id) { return s_systems.Hold(id); }
int32_t ParticleSystem_HeldId(ParticleHeld held) { return s_systems.HeldId(held); }
ParticleSystem* ParticleSystem_Get(int32_t id) { return s_systems.At(id); }
int32_t ParticleSystem_Count() { return s_systems.count; }

void ParticleSystem_SetDrawOrder(int32_t id, bool oldToNew)
{
    if (ParticleSystem* s = s_systems.At(id)) s->oldToNew = oldToNew;
}

void ParticleSystem_SetPosition(int32_t id, float x, float y)
{
    if (ParticleSystem* s = s_systems.At(id)) {
        s->x = x;
        s->y = y;
    }
}

void ParticleSystem_SetAutoUpdate(int32_t id, bool on)
{
    if (ParticleSystem* s = s_systems.At(id)) s->autoUpdate = on;
}

void ParticleSystem_SetAutoDraw(int32_t id, bool on)
{
    if (ParticleSystem* s = s_systems.At(id)) s->autoDraw = on;
}

void ParticleSystem_SetDepth(int32_t id, float depth)
{
    ParticleSystem* s = s_systems.At(id);
    if (!s) return;
    s->depth = depth;
    // Outside layer mode the stored depth is all that places a system; the drawing compares it
    // directly.
    if (!LayerMode) return;
    RemoveElement(s);
    // Giving a depth takes the system off its layer, so later rooms place it by depth as well.
    s->layerId = -1;
    s->elementId = AddAtDepth(id, depth);
}

void ParticleSystem_SetLayer(int32_t id, int32_t layerId)
{
    ParticleSystem* s = s_systems.At(id);
    if (!s || !LayerMode) return;
    RemoveElement(s);
    // Kept even if the current room lacks the layer, for ParticleSystem_RoomStart to try again.
    s->layerId = layerId;
    const ParticleLayerPlace place = ParticleRoom_FindLayer(layerId);
    // Without a room there is nothing to join; elementId stays -1 and the next room start adds the
    // system.
    if (place == PARTICLE_LAYER_NO_ROOM) return;
    int32_t depth = 0;
    if (place == PARTICLE_LAYER_CURRENT_ROOM) s->elementId = ParticleRoom_AddToLayer(id, layerId, &depth);
    // The layer is not in this room or the adding failed: the system is placed at its own depth
    // meanwhile.
    if (s->elementId == -1) s->elementId = AddAtDepth(id, s->depth);
}

int32_t ParticleSystem_GetLayer(int32_t id)
{
    const ParticleSystem* s = s_systems.At(id);
    // -1 stands both for a system without a layer and for an id without a system.
    return s ? s->layerId : -1;
}
