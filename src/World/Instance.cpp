#include "World/Instance.h"

#include <unordered_set>

#include "Code/GCRegistry.h"
#include "Code/VariableList.h"
#include "Code/Code_Variable.h"
#include "World/Collision.h"
#include "World/Event_Drivers.h"
#include "World/Room_Layers.h"
#include "World/Object_Main.h"
#include "Physics/PhysicsWorld.h"
#include "World/Room_Class.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Sprite/Sprite_Main.h"
#include "GameData/GameHeader.h"

namespace {
// Instances disposed of while game code could still reach them, not yet
// freed by the collector.
std::unordered_set<CInstance*> s_disposed;

void NoAccessors(KVObjectBase*, bool) {}
void (*s_addAccessors)(KVObjectBase* object, bool globalNames) = NoAccessors;

// A skeleton shows a sprite while it was made from that very sprite.
bool Shows(const CSkeletonInstance* skeleton, const CSkeletonSprite* sprite)
{
    return sprite && skeleton->sourceSerial == sprite->serial;
}

// The step's walks rely on the record's layout: the room walks read one line
// of a still instance, the walk over an object's instances another.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t LineOf(size_t offset) { return offset / 64; }
static_assert(LineOf(offsetof(CInstance, m_next)) == LineOf(offsetof(CInstance, m_extra)) &&
                  LineOf(offsetof(CInstance, m_next)) == LineOf(offsetof(CInstance, x)) &&
                  LineOf(offsetof(CInstance, m_next)) == LineOf(offsetof(CInstance, sprite_index)) &&
                  LineOf(offsetof(CInstance, m_next)) == LineOf(offsetof(CInstance, image_speed)),
              "the room walks' fields share a line");
static_assert(LineOf(offsetof(CInstance, m_objectNext)) == LineOf(offsetof(CInstance, m_marked)) &&
                  LineOf(offsetof(CInstance, m_objectNext)) == LineOf(offsetof(CInstance, m_creationStep)) &&
                  LineOf(offsetof(CInstance, m_objectNext)) == LineOf(offsetof(CInstance, object_index)),
              "the object walk's fields share a line");
#pragma GCC diagnostic pop
}  // namespace

void Instance_SetAccessorHook(void (*addAccessors)(KVObjectBase* object, bool globalNames))
{
    s_addAccessors = addAccessors ? addAccessors : NoAccessors;
}

CInstance::CInstance(float px, float py, int32_t instanceId, int32_t objectIndex, bool joinLists)
    : KVObjectBase(Variable_InstanceCount(), VALUE_UNSET)
{
    m_creationStep = EventPassCounter;
    SetObjectIndex(objectIndex, joinLists);
    x = xstart = xprevious = px;
    y = ystart = yprevious = py;
    id = instanceId;
    m_registryIndex = GCRegistry::Add(this);
    // The instance's own built-in variables, as accessor properties.
    if (ObjectMode) s_addAccessors(this, false);
    m_kind = OBJECT_KIND_INSTANCE;
}

CInstance::~CInstance()
{
    Unlink();
    GCRegistry::Remove(this);
    if (!s_disposed.empty()) s_disposed.erase(this);
}

void CInstance::Unlink()
{
    LeaveObjectLists();
    m_object = nullptr;
    if (m_extra) {
        delete m_extra->physicsBody;
        SkeletonInstance_Release(m_extra->skeleton);
        delete m_extra;
        m_extra = nullptr;
    }
    Collision_RemoveInstance(this);
    // Nothing may reach a deleted instance through a deferred change or a with-block.
    InstanceQueues_Forget(this);
    WithInstanceList::Unlink(this);
}

CInstance* CInstance::NewOfNoObject()
{
    auto* instance = new CInstance(0, 0, 0, -1, false);
    // The constructor reads -1 as object 0, which would make a game's first
    // object take this self for one of its instances.
    instance->object_index = -1;
    return instance;
}

void CInstance::Dispose(CInstance* instance)
{
    if (!instance) return;
    // A global, an array or an object member may hold it: the collector,
    // which sees those, frees the record.
    if (ObjectMode && instance->m_registryIndex >= 0) {
        instance->Unlink();
        s_disposed.insert(instance);
        return;
    }
    delete instance;
}

void CInstance::FreeDisposed()
{
    while (!s_disposed.empty()) delete *s_disposed.begin();  // the destructor takes it off the set
}

InstanceExtra& CInstance::MakeExtra()
{
    m_extra = new InstanceExtra();
    return *m_extra;
}

void CInstance::LeaveObjectLists()
{
    if (m_extra && m_extra->previousObject) {
        m_extra->previousObject->RemoveInstance(this);
        m_extra->previousObject = nullptr;
    } else if (m_object) {
        m_object->RemoveInstance(this);
    }
}

void CInstance::CopyFrom(const CInstance* source, bool joinLists)
{
    LeaveObjectLists();
    m_skipCreate = false;
    id = source->id;
    sprite_index = source->sprite_index;
    image_index = source->image_index;
    image_speed = source->image_speed;
    image_xscale = source->image_xscale;
    image_yscale = source->image_yscale;
    image_angle = source->image_angle;
    image_alpha = source->image_alpha;
    image_blend = source->image_blend;
    mask_index = source->mask_index;
    depth = source->depth;
    m_precise = source->m_precise;
    x = source->x;
    y = source->y;
    xstart = source->xstart;
    ystart = source->ystart;
    xprevious = source->xprevious;
    yprevious = source->yprevious;
    direction = source->direction;
    speed = source->speed;
    friction = source->friction;
    gravity_direction = source->gravity_direction;
    gravity = source->gravity;
    hspeed = source->hspeed;
    vspeed = source->vspeed;
    m_bboxDirty = source->m_bboxDirty;
    if (m_bboxDirty) Collision_MarkMoved(this);
    bbox_left = source->bbox_left;
    bbox_top = source->bbox_top;
    bbox_right = source->bbox_right;
    bbox_bottom = source->bbox_bottom;
    visible = source->visible;
    solid = source->solid;
    persistent = source->persistent;
    object_index = source->object_index;
    m_object = source->m_object;
    if (joinLists && m_object) m_object->AddInstance(this);
    if (m_properties && source->m_properties) m_properties->CopyFrom(source->m_properties);

    // The copy's variables are exactly the source's: its own go first.
    ReleaseSlots();
    if (source->m_slotHash) {
        const SlotHash* from = source->m_slotHash;
        for (int32_t i = 0; i < from->capacity; ++i) {
            if (from->entries[i].hash == 0) continue;
            ScriptValue* cell = GetSlot(from->entries[i].slot);
            if (cell) cell->Assign(*from->entries[i].cell);
        }
    }

    // A marked copy waits for the removal like its source: it is counted.
    if (source->m_marked && !m_marked) ++MarkedInstanceCount;
    m_marked = source->m_marked;
    m_deactivated = source->m_deactivated;
    m_outsideRoom = source->m_outsideRoom;
    // The alarms, the path fields with the origin (a copy of an instance on
    // a relative path goes on beside its source), the timeline and the
    // creation code; not the physics body or a pending object change.
    if (source->m_extra || m_extra) {
        const InstanceExtra& from = source->Extra();
        InstanceExtra& to = EditExtra();
        for (int32_t i = 0; i < 12; ++i) to.alarm[i] = from.alarm[i];
        to.path_index = from.path_index;
        to.path_stamp = from.path_stamp;
        to.path_position = from.path_position;
        to.path_positionprevious = from.path_positionprevious;
        to.path_speed = from.path_speed;
        to.path_scale = from.path_scale;
        to.path_orientation = from.path_orientation;
        to.path_endaction = from.path_endaction;
        to.path_xorigin = from.path_xorigin;
        to.path_yorigin = from.path_yorigin;
        to.timeline_index = from.timeline_index;
        to.timelinePrevious = from.timelinePrevious;
        to.timeline_position = from.timeline_position;
        to.timeline_speed = from.timeline_speed;
        to.timeline_running = from.timeline_running;
        to.timeline_loop = from.timeline_loop;
        to.creationCode = from.creationCode;
        if (from.skeleton && Shows(from.skeleton, Sprite_GetSkeleton(source->sprite_index))) {
            SkeletonInstance_Release(to.skeleton);
            to.skeleton = CSkeletonInstance::CopyFrom(from.skeleton);
        }
    }
    layer = source->layer;
}

void CInstance::ChangeObject(int32_t objectIndex)
{
    ObjectChangeQueue.AddUnique(this);
    // Still on its old object's lists, it would otherwise run its new
    // object's events in the passes under way.
    m_creationStep = EventPassCounter;
    if (m_object && !Extra().previousObject) EditExtra().previousObject = m_object;
    object_index = objectIndex;
    m_object = Object_Get(objectIndex);
    if (!m_object) return;
    mask_index = m_object->mask;
    if (!LayerMode) depth = static_cast<float>(m_object->depth);
    solid = (m_object->flags & 1) != 0;
    visible = (m_object->flags & 2) != 0;
    persistent = (m_object->flags & 4) != 0;
    SetSpriteIndex(m_object->sprite);
    if (!LayerMode) DepthChangeQueue.AddUnique(this);
    // The body goes from the world it lives in, its fixtures forgotten by
    // the contact records still to fire.
    if (m_extra) {
        delete m_extra->physicsBody;
        m_extra->physicsBody = nullptr;
    }
    if (m_object->usesPhysics) CreatePhysicsFixture(Run_Room);
    m_bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::RelinkToObject()
{
    if (m_extra && m_extra->previousObject) {
        m_extra->previousObject->RemoveInstance(this);
        m_extra->previousObject = nullptr;
    }
    // A deactivated instance is in no object list; activation joins it later.
    if (m_deactivated) return;
    if (m_object) m_object->AddInstance(this);
    if (Run_Room && Run_Room->activeInstances.Remove(this)) Run_Room->activeInstances.Insert(this);
}

void CInstance::RecreatePhysics(CGameRoom* room)
{
    if (m_extra) {
        delete m_extra->physicsBody;
        m_extra->physicsBody = nullptr;
    }
    if (m_object && m_object->usesPhysics) CreatePhysicsFixture(room);
}

void CInstance::SetDeactivated(bool flag)
{
    // The collision index followed none of its moves while it was
    // deactivated, and left it out when it was built again meanwhile: it
    // takes the instance's present box, and the instance is queried for
    // collisions at the next step, as one that moved.
    if (m_deactivated && !flag) Collision_MarkMoved(this);
    m_deactivated = flag;
    // Its body leaves the simulation with it, and comes back as it was.
    if (m_extra && m_extra->physicsBody) m_extra->physicsBody->SetSuspended(flag);
    if (LayerMode) Layer_UpdateInstanceActivation(Run_Room, this);
}

int32_t CInstance::GetImageNumber()
{
    CSprite* sprite = Sprite_Get(sprite_index);
    if (!sprite) return 0;
    if (sprite->kind == SPRITE_KIND_SKELETON) {
        CSkeletonInstance* skeleton = GetSkeletonInstance();
        return skeleton ? skeleton->GetTrackFrameCount(0) : 0;
    }
    return sprite->frameCount;
}

int32_t CInstance::GetAlarm(int32_t index) const
{
    return index >= 0 && index < 12 && m_extra ? m_extra->alarm[index] : -1;
}

CSkeletonInstance* CInstance::GetSkeletonInstance()
{
    const CSkeletonSprite* source = Sprite_GetSkeleton(sprite_index);
    // The sprite may have been replaced or deleted under the skeleton, whose
    // data went with it.
    if (m_extra && m_extra->skeleton && !Shows(m_extra->skeleton, source)) {
        SkeletonInstance_Release(m_extra->skeleton);
        m_extra->skeleton = nullptr;
    }
    if (source && !Extra().skeleton) EditExtra().skeleton = new CSkeletonInstance(source);
    return Extra().skeleton;
}

bool EllipseContainsPoint(int32_t left, int32_t top, int32_t right, int32_t bottom, float x, float y)
{
    const int64_t cx = (int64_t{left} + right) / 2;
    const int64_t hw = (int64_t{right} - left) / 2;
    const int64_t cy = (int64_t{top} + bottom) / 2;
    const int64_t hh = (int64_t{bottom} - top) / 2;
    // A flat rectangle has no inside.
    if (hw == 0 || hh == 0) return false;
    const double dx = (x - static_cast<double>(cx)) / static_cast<double>(hw);
    const double dy = (y - static_cast<double>(cy)) / static_cast<double>(hh);
    return dx * dx + dy * dy <= 1.0;
}
