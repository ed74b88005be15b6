#include "World/Room_Physics.h"

#include "Code/Code_Profiler.h"
#include "Physics/PhysicsWorld.h"
#include "World/Collision.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Object_Lists.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"

std::vector<int32_t> Physics_CollisionPartners(int32_t object)
{
    std::vector<int32_t> partners;
    for (int32_t i = 0; i < CollisionPairs.count; ++i) {
        const CollisionPair& pair = CollisionPairs.items[i];
        int32_t partner = -1;
        if (pair.a == object)
            partner = pair.b;
        else if (pair.b == object)
            partner = pair.a;
        else
            continue;
        if (partner != -1) partners.push_back(partner);
    }
    return partners;
}

int32_t Physics_FindCategoryKey(int32_t object, int32_t partnerCount)
{
    int32_t key = object;
    // No chain is longer than the objects there are: the bound keeps a
    // parent loop in broken game data from hanging the binding.
    for (int32_t guard = Object_Count(); guard > 0; --guard) {
        const CGameObject* o = Object_Get(key);
        if (!o || o->parent < 0 || !Object_IsValid(o->parent)) break;
        if (static_cast<int32_t>(Physics_CollisionPartners(o->parent).size()) != partnerCount) break;
        key = o->parent;
    }
    return key;
}

int32_t Instance_BindPhysicsFixture(CInstance* instance, PhysicsWorld* world, PhysicsFixture* fixture,
                                    float offsetX, float offsetY)
{
    const int32_t object = instance->object_index;
    const std::vector<int32_t> partners = Physics_CollisionPartners(object);
    const auto count = static_cast<int32_t>(partners.size());
    PhysicsBindTarget target{};
    target.instance = instance;
    target.body = &instance->EditExtra().physicsBody;
    target.x = instance->x;
    target.y = instance->y;
    target.imageAngle = instance->image_angle;
    target.objectName = Object_NameOf(object);
    target.categoryKey = count > 0 ? Physics_FindCategoryKey(object, count) : object;
    target.partners = partners.data();
    target.partnerCount = count;
    const int32_t binding = world->AddFixture(fixture, target, offsetX, offsetY);
    // A body made for an instance that is deactivated waits out of the simulation.
    PhysicsBody* body = instance->Extra().physicsBody;
    if (body && instance->m_deactivated) body->SetSuspended(true);
    return binding;
}

namespace {
void PlaceInstance(void* data, float x, float y, float imageAngle)
{
    auto* instance = static_cast<CInstance*>(data);
    instance->x = x;
    instance->y = y;
    instance->SetImageAngle(imageAngle);
    instance->m_bboxDirty = true;
    Collision_MarkMoved(instance);
}

// A frame's collision handlers, looked up once for each pair of objects that
// touch rather than twice for every touching pair of instances: a large
// world raises thousands of events between a few objects. A pair that meets
// another in its slot, or the objects' events changing, looks it up again.
class CollisionLookups {
public:
    EventLookup& For(int32_t object, int32_t otherObject)
    {
        const auto key = static_cast<uint32_t>(object) * 0x9E3779B1u ^ static_cast<uint32_t>(otherObject);
        Slot& slot = m_slots[(key * 0x85EBCA6Bu) >> (32 - kSlotBits)];
        if (slot.otherObject != otherObject) {
            slot.otherObject = otherObject;
            slot.lookup = EventLookup{};
        }
        return slot.lookup;
    }

private:
    static constexpr int kSlotBits = 6;
    struct Slot {
        int32_t otherObject = -1;
        EventLookup lookup;  // knows its own object
    };
    Slot m_slots[1 << kSlotBits];
};

// The lookups of the events being raised (the collide callback takes no
// context of its own).
CollisionLookups* s_lookups = nullptr;

void Collide(void* a, void* b)
{
    auto* first = static_cast<CInstance*>(a);
    auto* second = static_cast<CInstance*>(b);
    PerformEventForInstance(first, second, EVENT_COLLISION, second->object_index,
                            s_lookups->For(first->object_index, second->object_index));
    // The first event may have changed either object: the indices are read
    // again. One it deactivated gets no event.
    if (second->m_deactivated) return;
    PerformEventForInstance(second, first, EVENT_COLLISION, first->object_index,
                            s_lookups->For(second->object_index, first->object_index));
}

void MovePathInstances(PhysicsWorld* world)
{
    if (!Run_Room) return;
    for (CInstance* instance = Run_Room->activeInstances.first; instance;) {
        CInstance* next = instance->m_next;
        if (instance->Extra().path_index >= 0) {
            if (instance->AdvancePath())
                PerformEventForInstance(instance, instance, EVENT_OTHER, EVENT_OTHER_END_OF_PATH);
            PhysicsBody* body = instance->Extra().physicsBody;
            // Paths move only the bodies the simulation does not.
            if (body && body->world == world && !body->IsDynamic())
                body->SetPosition(instance->x * world->scale, instance->y * world->scale);
        }
        instance = next;
    }
}

void DestroyBodiesIn(CInstance* first, PhysicsWorld* world)
{
    for (CInstance* instance = first; instance; instance = instance->m_next) {
        InstanceExtra* extra = instance->m_extra;
        if (!extra || !extra->physicsBody || extra->physicsBody->world != world) continue;
        world->DestroyBody(extra->physicsBody);
        extra->physicsBody = nullptr;
    }
}
}  // namespace

void PhysicsWorld_Update(PhysicsWorld* world, int32_t roomSpeed, bool movePaths)
{
    const ProfilerSection section(SECTION_PHYSICS_WORLD_UPDATE);
    if (roomSpeed <= 0) return;
    if (movePaths) MovePathInstances(world);
    if (world->paused) return;
    world->SavePreviousPositions();
    world->Step(roomSpeed);
    world->WriteBackPositions(PlaceInstance);
    CollisionLookups lookups;
    CollisionLookups* const outer = s_lookups;
    s_lookups = &lookups;
    world->FireCollisionEvents(Collide);
    s_lookups = outer;
}

void Room_DestroyInstanceBodies(CGameRoom* room)
{
    if (!room->physics) return;
    DestroyBodiesIn(room->activeInstances.first, room->physics);
    DestroyBodiesIn(room->deactivatedInstances.first, room->physics);
}
