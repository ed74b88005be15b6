#pragma once
// The walk of the step's passes over a room's or an object's instance list.
// Following each record's link makes every record wait for the one before
// it; where the list's order array is current the walk reads the records
// through it instead, so the processor fetches several records at once.
#include <cstddef>
#include <cstdint>

#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/Instance_Pool.h"

// How many places ahead of the instance visited a walk through the order
// array asks for a record's lines: far enough that a line from memory has
// arrived when a walk with little to do per instance reaches it, near enough
// that the lines asked for (two a record at most, 8 KB) stay in the
// first-level cache.
constexpr int32_t INSTANCE_WALK_AHEAD = 64;

// Visits every instance of list, linked through Next, in list order. The next
// instance is taken before the visit, which may destroy, create or reorder
// instances: from a change of the list on, the walk follows the links from
// there, exactly as a walk that only follows links. fetch(record, ahead) asks
// for the lines the visit reads of the record ahead bytes past record (0 when
// record is the one meant).
template <CInstance* CInstance::*Next, typename List, typename Fetch, typename Visit>
void Instance_WalkList(List& list, Fetch fetch, Visit visit)
{
    InstanceOrder& order = list.order;
    const uint64_t changes = list.changes;
    CInstance* instance = list.first;
    if (order.builtAt == changes) {
        CInstance* const* items = order.items.data();
        const auto n = static_cast<int32_t>(order.items.size());
        for (int32_t i = 0; i < n; ++i) {
            if (i + INSTANCE_WALK_AHEAD < n) fetch(items[i + INSTANCE_WALK_AHEAD], 0);
            instance = items[i];
            CInstance* next = instance->*Next;
            visit(instance);
            if (list.changes != changes) {
                instance = next;
                break;
            }
        }
        if (list.changes == changes) return;
    }
    // The links, from the first instance or from where the list changed. A
    // walk that finds the array stale fills it on the way and keeps it when
    // the list did not change meanwhile; one inside a visit of a walk that
    // fills it leaves it alone. The array keeps its room from walk to walk
    // and grows by doubling.
    bool filling = false;
    if (order.builtAt != changes && !order.filling) {
        order.builtAt = UINT64_MAX;
        order.items.clear();
        order.filling = filling = true;
    }
    while (instance) {
        CInstance* next = instance->*Next;
        fetch(instance, INSTANCE_PREFETCH_AHEAD * INSTANCE_RECORD_SIZE);
        if (filling) order.items.push_back(instance);
        visit(instance);
        instance = next;
        if (filling && list.changes != changes) order.filling = filling = false;
    }
    if (filling) {
        order.filling = false;
        order.builtAt = changes;
    }
}

// The fetch of the walks over a room's list: the line of a record that holds
// the room link, the position, the motion and the image.
inline void Instance_FetchRoomLine(const CInstance* record, size_t ahead)
{
    InstancePool_Prefetch(&record->m_next, ahead);
}
