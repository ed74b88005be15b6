#pragma once
// The per-step event drivers: step, alarm, timeline, outside and boundary,
// asynchronous and joystick events, each raised on the instances of the
// objects that have the event (per-event object lists), and the pass counter
// that keeps instances made during a pass out of that pass.
#include <cstdint>

#include "World/Instance.h"
#include "World/Instance_Pool.h"
#include "World/Instance_Walk.h"
#include "World/Object_Lists.h"
#include "World/Object_Main.h"

// Advanced by every pass over instances; a new instance records its value
// and is skipped by passes that began before it was made, and so is one
// changed into another object (CInstance::InPass).
extern uint64_t EventPassCounter;
// The result map of the asynchronous event being run; -1 outside one.
extern int32_t async_load;
// The result map of the in-app purchase event being run; -1 outside one.
extern int32_t IapDataMapId;

// 0 step, 1 begin step, 2 end step.
void HandleStep(int32_t subKind);
void HandleAlarm();
void Timeline_Step();
// Outside-room, intersect-boundary, outside-view and view-boundary events.
void HandleOther();
// The asynchronous event subKind, with map as async_load (-1 again after it).
void PerformAsyncEvent(int32_t map, int32_t subKind);
// The networking event is none of those: it reaches every instance whose
// object has it, unless a room change is pending; map is its async_load.
constexpr int32_t kNetworkEventSubKind = 68;
void PerformNetworkEvent(int32_t map);
// The in-app purchase event likewise, with its map in IapDataMapId.
constexpr int32_t kIapEventSubKind = 66;
void PerformIapEvent(int32_t map);
void Joystick_Step();
// Looks up which of the two legacy joysticks are connected.
void Joystick_UpdateConnected();
// Back to the start state of a process (the joystick bits and cache).
void Joystick_Reset();

// Where a walk of list (kind, sub-kind) goes on after its lists were rebuilt
// while it visited object index done: the first entry above it.
int32_t Event_ListPositionAfter(int32_t kind, int32_t subKind, int32_t done);

// Visits the instances of the objects listed for (kind, sub-kind); the next
// instance is taken before the visit, which may destroy or create instances.
// A visit may also rebuild the lists (object_set_parent): the walk then goes
// on in the new list after the object it was in, as the lists are ascending.
template <typename Visit>
void Event_WalkListed(int32_t kind, int32_t subKind, Visit visit)
{
    if (Object_EventListCount(kind, subKind) == 0) return;
    uint32_t stamp = Object_EventsStamp;
    for (int32_t k = 0; k < PerEventObjectCounts[kind][subKind]; ++k) {
        const int32_t index = PerEventObjectLists[kind][subKind].items[k];
        CGameObject* object = Object_Get(index);
        if (!object) continue;
        // The walk reads the line of a record's object link, the event's code
        // the first line (where the instance's variables are found).
        Instance_WalkList<&CInstance::m_objectNext>(
            object->directInstances,
            [](const CInstance* record, size_t ahead) {
                InstancePool_Prefetch(&record->m_objectNext, ahead);
                InstancePool_Prefetch(&record->m_slots, ahead);
            },
            visit);
        if (stamp != Object_EventsStamp) {
            stamp = Object_EventsStamp;
            k = Event_ListPositionAfter(kind, subKind, index) - 1;
        }
    }
}
