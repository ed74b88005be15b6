#include "World/WithIterator.h"

#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"

namespace {
enum : int32_t {
    STATE_ROOM = -2,
    STATE_SINGLE = -1,
    STATE_OBJECT = 0,
    STATE_CHANGED = 1,
    STATE_ACTIVATED = 2,
    STATE_DEACTIVATED = 3,
};

// Instance ids start here; anything below that is not self, other or all is an object.
constexpr int32_t kFirstInstanceId = 100000;

bool IsTargetOrDescendant(const CInstance* instance, int32_t target)
{
    if (instance->object_index == target) return true;
    return instance->m_object && instance->m_object->HasAncestor(target);
}

// Whether the instance is on the lists the walk of the target visits first:
// the target object's all-instances list, or for all the room's active list
// (every active instance is on its object's list, a deactivated one on none).
bool OnTargetLists(const CInstance* instance, int32_t target)
{
    const CGameObject* listed = instance->m_objectList ? instance->m_objectList->owner : nullptr;
    if (target == TARGET_ALL) return listed != nullptr;
    return listed && (listed->index == target || listed->HasAncestor(target));
}

bool Queued(const List<CInstance*>& queue, const CInstance* instance)
{
    for (int32_t i = 0; i < queue.count; ++i)
        if (queue.items[i] == instance) return true;
    return false;
}
}  // namespace

void WithIterator::Init(int32_t newTarget, CInstance* self, CInstance* other, bool deactivated)
{
    objectCursor = ObjectInstanceCursor();
    roomCursor = nullptr;
    deactivatedCursor = nullptr;
    object = nullptr;
    single = nullptr;
    target = newTarget;
    state = STATE_SINGLE;
    queueIndex = 0;
    includeDeactivated = deactivated;
    lastId = Room_LastInstanceId;
    if (target == TARGET_SELF) {
        single = self;
    } else if (target == TARGET_OTHER) {
        single = other;
    } else if (target == TARGET_ALL) {
        roomCursor = Run_Room ? Run_Room->activeInstances.first : nullptr;
        state = STATE_ROOM;
    } else if (target >= kFirstInstanceId) {
        single = Instance_Find(target);
    } else {
        state = STATE_OBJECT;
        object = Object_Get(target);
        // A target naming no object yields nothing, not even queued instances.
        if (!object) return;
        objectCursor = ObjectInstanceCursor(object);
        if (!objectCursor.Get()) state = STATE_CHANGED;
    }
}

CInstance* WithIterator::FromQueue(int32_t queue)
{
    const List<CInstance*>& list = queue == STATE_CHANGED ? ObjectChangeQueue : ActivationQueue;
    for (; queueIndex < list.count; ++queueIndex) {
        if (target == TARGET_ALL || IsTargetOrDescendant(list.items[queueIndex], target)) return list.items[queueIndex];
    }
    return nullptr;
}

CInstance* WithIterator::Current()
{
    for (;;) {
        CInstance* instance = Candidate();
        if (!instance || Visits(instance)) return instance;
        Advance();
    }
}

bool WithIterator::Visits(const CInstance* instance) const
{
    if (instance->m_marked || (instance->m_deactivated && !includeDeactivated)) return false;
    if (state == STATE_SINGLE) return true;
    if (instance->id > lastId) return false;
    // A queued instance may have been a candidate of an earlier state: on
    // the object's lists (deactivated, or deactivated and activated again,
    // in this event; changed from a descendant), or in the object-change
    // queue as well.
    switch (state) {
    case STATE_OBJECT:
        // Still on the lists of the object it was changed from in this event.
        return IsTargetOrDescendant(instance, target);
    case STATE_CHANGED:
        return !OnTargetLists(instance, target);
    case STATE_ACTIVATED:
        return !OnTargetLists(instance, target) && (target == TARGET_ALL || !Queued(ObjectChangeQueue, instance));
    case STATE_DEACTIVATED:
        return !OnTargetLists(instance, target) && !Queued(ObjectChangeQueue, instance) &&
               !Queued(ActivationQueue, instance);
    default:
        return true;
    }
}

CInstance* WithIterator::Candidate()
{
    switch (state) {
    case STATE_ROOM:
        if (roomCursor) return roomCursor;
        // Then the instances activated in this event, still on the
        // deactivated list.
        queueIndex = 0;
        state = STATE_ACTIVATED;
        return Candidate();
    case STATE_SINGLE:
        return single;
    case STATE_OBJECT:
        if (!object) return nullptr;
        if (CInstance* instance = objectCursor.Get()) return instance;
        queueIndex = 0;
        state = STATE_CHANGED;
        [[fallthrough]];
    case STATE_CHANGED:
        if (CInstance* found = FromQueue(STATE_CHANGED)) return found;
        queueIndex = 0;
        state = STATE_ACTIVATED;
        [[fallthrough]];
    case STATE_ACTIVATED:
        if (CInstance* found = FromQueue(STATE_ACTIVATED)) return found;
        queueIndex = 0;
        state = STATE_DEACTIVATED;
        if (!includeDeactivated || target == TARGET_ALL) return nullptr;
        deactivatedCursor = Run_Room ? Run_Room->deactivatedInstances.first : nullptr;
        [[fallthrough]];
    case STATE_DEACTIVATED:
        if (!includeDeactivated || target == TARGET_ALL) return nullptr;
        while (deactivatedCursor && !IsTargetOrDescendant(deactivatedCursor, target))
            deactivatedCursor = deactivatedCursor->m_next;
        return deactivatedCursor;
    default:
        return nullptr;
    }
}

void WithIterator::Advance()
{
    switch (state) {
    case STATE_ROOM:
        if (roomCursor) roomCursor = roomCursor->m_next;
        break;
    case STATE_SINGLE:
        single = nullptr;
        break;
    case STATE_OBJECT:
        objectCursor.Next();
        if (!objectCursor.Get()) {
            state = STATE_CHANGED;
            queueIndex = 0;
        }
        break;
    case STATE_CHANGED:
    case STATE_ACTIVATED: {
        const List<CInstance*>& list = state == STATE_CHANGED ? ObjectChangeQueue : ActivationQueue;
        if (queueIndex < list.count) {
            ++queueIndex;
        } else {
            queueIndex = 0;
            ++state;
        }
        break;
    }
    case STATE_DEACTIVATED:
        if (deactivatedCursor) deactivatedCursor = deactivatedCursor->m_next;
        break;
    default:
        break;
    }
}
