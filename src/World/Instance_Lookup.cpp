/*
 * Finds instances by id, keeps them on linked lists, and applies list changes that were held back
 * in queues. The lists run through link fields inside the instances themselves, so an instance can
 * be on one depth list and one object list at a time and leaves either without a search. The depth
 * order rests on m_listDepth, the depth recorded at insertion, so changing an instance's depth
 * moves nothing until DepthChangeQueue_Apply relinks it. UpdateActiveLists drains the three queues
 * in a fixed order. The with-block list stands apart: a shared vector in which each instance
 * remembers its own slot.
 */
#include "World/Instance_Lookup.h"

#include <cmath>
#include <vector>

#include "Code/Code_Profiler.h"
#include "Base/MemoryManager.h"
#include "World/Instance.h"
#include "World/Room_Class.h"

// ---------------------------------------------------------------- id table

namespace {
Hash<CInstance>* s_idTable = nullptr;
}  // namespace

Hash<CInstance>& Instance_IdTable()
{
    // Created on the first call; finding, deleting and clearing test the pointer instead, so they
    // never create a table.
    if (!s_idTable) s_idTable = new Hash<CInstance>(512);
    return *s_idTable;
}

bool Instance_Insert(int32_t id, CInstance* instance)
{
    Hash<CInstance>& table = Instance_IdTable();
    if (!table.Insert(id, instance)) return false;
    // More than two per bucket: double the buckets (a failed rehash just keeps longer chains).
    const int32_t buckets = table.mask + 1;
    // With 512 buckets the 1025th entry is the first to exceed two per bucket, giving 1024. From 1
    // << 24 buckets on the table stops growing and only the chains lengthen.
    if (table.count > 2 * buckets && buckets < (1 << 24)) table.Rehash(buckets * 2);
    return true;
}

CInstance* Instance_Find(int32_t id)
{
    if (id < 0 || !s_idTable) return nullptr;
    return s_idTable->Find(id);
}

bool Instance_Delete(int32_t id)
{
    return s_idTable && s_idTable->Delete(id, HASH_KEEP_VALUE);
}

void Instance_ClearTable(int32_t mode)
{
    if (s_idTable) s_idTable->Clear(mode);
}

void Instance_DeleteAll()
{
    Instance_ClearTable(HASH_DELETE_VALUE);
}

// ---------------------------------------------------------------- depth lists

namespace {
// The two lists linked through the instances share their tail append and
// their unlink; each passes its own pair of link fields.
using Link = CInstance* CInstance::*;

template <Link Next, Link Previous>
void LinkAtTail(CInstance*& first, CInstance*& last, CInstance* instance)
{
    instance->*Next = nullptr;
    instance->*Previous = last;
    if (last)
        last->*Next = instance;
    else
        first = instance;
    last = instance;
}

template <Link Next, Link Previous>
void Unlink(CInstance*& first, CInstance*& last, CInstance* instance)
{
    if (instance->*Previous)
        (instance->*Previous)->*Next = instance->*Next;
    else
        first = instance->*Next;
    if (instance->*Next)
        (instance->*Next)->*Previous = instance->*Previous;
    else
        last = instance->*Previous;
    // Cleared links matter beyond tidiness: InstanceDepthList::Remove reads a null previous link
    // on an instance that isn't first as "not on the list".
    instance->*Next = instance->*Previous = nullptr;
}
}  // namespace

// Searches from the tail, so an instance that belongs near the end is placed in a few steps. Equal
// depths stop the walk, which puts the newcomer after them: depth 5 into 0, 5, 10 gives 0, 5, new
// 5, 10. A NaN depth compares false at once and lands at the tail.
void InstanceDepthList::Insert(CInstance* instance)
{
    ++count;
    ++changes;
    CInstance* at = last;
    while (at && instance->depth < at->m_listDepth) at = at->m_previous;
    instance->m_previous = at;
    instance->m_next = at ? at->m_next : first;
    if (instance->m_next)
        instance->m_next->m_previous = instance;
    else
        last = instance;
    if (at)
        at->m_next = instance;
    else
        first = instance;
    instance->m_listDepth = instance->depth;
}

bool InstanceDepthList::Remove(CInstance* instance)
{
    // An instance with a previous link is taken to be on this list without checking which list
    // that is, so the caller must ask the list that holds it.
    if (!instance->m_previous && first != instance) return false;  // not on this list
    Unlink<&CInstance::m_next, &CInstance::m_previous>(first, last, instance);
    --count;
    ++changes;
    return true;
}

void InstanceDepthList::Append(CInstance* instance)
{
    LinkAtTail<&CInstance::m_next, &CInstance::m_previous>(first, last, instance);
    ++count;
    ++changes;
}

void InstanceObjectList::Append(CInstance* instance)
{
    // Also applies when the instance is already on this list: it then moves to the tail and the
    // count stays right.
    if (instance->m_objectList) instance->m_objectList->Remove(instance);
    instance->m_objectList = this;
    LinkAtTail<&CInstance::m_objectNext, &CInstance::m_objectPrevious>(first, last, instance);
    ++count;
    ++changes;
}

bool InstanceObjectList::Remove(CInstance* instance)
{
    if (instance->m_objectList != this) return false;
    Unlink<&CInstance::m_objectNext, &CInstance::m_objectPrevious>(first, last, instance);
    instance->m_objectList = nullptr;
    --count;
    ++changes;
    return true;
}

void InstanceObjectList::Clear()
{
    for (CInstance* instance = first; instance;) {
        // Read before the links are cleared, or the walk would end after the first instance.
        CInstance* next = instance->m_objectNext;
        instance->m_objectNext = instance->m_objectPrevious = nullptr;
        instance->m_objectList = nullptr;
        instance = next;
    }
    first = last = nullptr;
    count = 0;
    ++changes;
}

// ---------------------------------------------------------------- deferred changes

List<CInstance*> DepthChangeQueue;
List<CInstance*> ActivationQueue;
List<CInstance*> ObjectChangeQueue;

namespace {
// Below this many re-inserts the walk from the tail is cheapest.
constexpr int32_t kMergeThreshold = 8;

// Stable sort by depth (bottom-up merge sort, scratch from the memory manager).
bool SortByDepth(CInstance** items, int32_t n)
{
    auto** scratch = static_cast<CInstance**>(QS_ALLOC(sizeof(CInstance*) * static_cast<size_t>(n), false));
    // Fails before anything is moved, so items keep their queue order for the caller's fallback.
    if (!scratch) return false;
    CInstance** from = items;
    CInstance** to = scratch;
    for (int32_t width = 1; width < n; width *= 2) {
        for (int32_t lo = 0; lo < n; lo += 2 * width) {
            int32_t mid = lo + width < n ? lo + width : n;
            int32_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            // The right run wins only when strictly smaller, so ties keep their order. Depths 3,
            // 1, 2 become 1, 3, 2 at width 1 and 1, 2, 3 at width 2.
            int32_t a = lo, b = mid, k = lo;
            while (a < mid && b < hi) to[k++] = from[b]->depth < from[a]->depth ? from[b++] : from[a++];
            while (a < mid) to[k++] = from[a++];
            while (b < hi) to[k++] = from[b++];
        }
        CInstance** swap = from;
        from = to;
        to = swap;
    }
    // After an odd number of passes the sorted run sits in scratch and must be copied back.
    if (from != items) {
        for (int32_t i = 0; i < n; ++i) items[i] = from[i];
    }
    QS_FREE(scratch);
    return true;
}

// Inserts many instances in one walk of the list. The result equals inserting
// them one by one in queue order; that holds only for a list in depth order
// and comparable depths, so anything else is left to the caller.
bool MergeInsert(InstanceDepthList& list, CInstance** items, int32_t n)
{
    // Both checks come before the sort and the first link change, so a false return leaves list
    // and items as they were.
    for (int32_t i = 0; i < n; ++i) {
        if (std::isnan(items[i]->depth)) return false;
    }
    for (CInstance* at = list.first; at; at = at->m_next) {
        if (std::isnan(at->m_listDepth) || (at->m_next && at->m_next->m_listDepth < at->m_listDepth)) return false;
    }
    if (!SortByDepth(items, n)) return false;
    // This position never moves back, since the items ascend. Items 5 and 7 into 0, 5, 10 both
    // stop at 10; the 7 finds the new 5 as its previous neighbour, giving 0, 5, 5, 7, 10.
    CInstance* at = list.first;
    for (int32_t i = 0; i < n; ++i) {
        CInstance* instance = items[i];
        while (at && at->m_listDepth <= instance->depth) at = at->m_next;
        // Before `at`, or at the tail.
        instance->m_next = at;
        instance->m_previous = at ? at->m_previous : list.last;
        if (instance->m_previous)
            instance->m_previous->m_next = instance;
        else
            list.first = instance;
        if (at)
            at->m_previous = instance;
        else
            list.last = instance;
        instance->m_listDepth = instance->depth;
        ++list.count;
        ++list.changes;
    }
    return true;
}

// Compacts in place, dropping repeated entries of the instance too and keeping the others in
// order.
void Forget(List<CInstance*>& queue, CInstance* instance)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < queue.count; ++i) {
        if (queue.items[i] != instance) queue.items[kept++] = queue.items[i];
    }
    queue.count = kept;
}
}  // namespace

void ObjectChangeQueue_Apply()
{
    for (int32_t i = 0; i < ObjectChangeQueue.count; ++i) ObjectChangeQueue.items[i]->RelinkToObject();
    ObjectChangeQueue.count = 0;
}

void DepthChangeQueue_Apply()
{
    if (Run_Room) {
        InstanceDepthList& list = Run_Room->activeInstances;
        // Only instances actually taken out go back in, each once.
        CInstance** items = DepthChangeQueue.items;
        int32_t n = 0;
        for (int32_t i = 0; i < DepthChangeQueue.count; ++i) {
            CInstance* instance = items[i];
            // The queue's own array collects the removed instances, which works because n never
            // passes i. For a queue of A, B, A the second A is already off the list, so n ends at
            // 2. All leave before any returns, so no insertion is measured against an outdated
            // m_listDepth.
            if (!instance->m_deactivated && list.Remove(instance)) items[n++] = instance;
        }
        if (n < kMergeThreshold || !MergeInsert(list, items, n)) {
            for (int32_t i = 0; i < n; ++i) list.Insert(items[i]);
        }
    }
    DepthChangeQueue.count = 0;
}

void UpdateActiveLists()
{
    const ProfilerSection section(SECTION_UPDATE_ACTIVE_LISTS);
    // The queue's entries are not read here; a non-zero count just triggers the room's update.
    if (ActivationQueue.count > 0) {
        if (Run_Room) Run_Room->UpdateActiveLists();
        ActivationQueue.count = 0;
    }
    if (ObjectChangeQueue.count > 0) ObjectChangeQueue_Apply();
    // Last, because this step selects by m_deactivated and by membership of the active list, which
    // activation changes may affect.
    if (DepthChangeQueue.count > 0) DepthChangeQueue_Apply();
}

// Needed before deletion because the apply functions dereference the queued pointers.
void InstanceQueues_Forget(CInstance* instance)
{
    Forget(DepthChangeQueue, instance);
    Forget(ActivationQueue, instance);
    Forget(ObjectChangeQueue, instance);
}

// ---------------------------------------------------------------- with-blocks

namespace {
// The list in visiting order, each instance at its m_withIndex; an instance
// moved to the tail or taken off leaves a null behind.
std::vector<CInstance*> s_with;
int32_t s_withCount = 0;  // the instances on the list
}  // namespace

void WithInstanceList::Add(CInstance* instance)
{
    AddOnce(instance);
}

bool WithInstanceList::AddOnce(CInstance* instance)
{
    const bool present = instance->m_withIndex >= 0;
    // Nulling the old slot rather than erasing it keeps every other m_withIndex valid. Adding A,
    // B, A leaves null, B, A with a count of 2.
    if (present)
        s_with[static_cast<size_t>(instance->m_withIndex)] = nullptr;
    else
        ++s_withCount;
    instance->m_withIndex = static_cast<int32_t>(s_with.size());
    s_with.push_back(instance);
    return present;
}

// For A, B, C the output receives null, A, B and current ends as C. The output needs room for one
// entry per listed instance; an empty list writes nothing and leaves current unchanged.
CInstance** WithInstanceList::Drain(CInstance** output, CInstance** current)
{
    CInstance* previous = nullptr;
    for (CInstance* instance : s_with) {
        if (!instance) continue;
        *output++ = previous;
        previous = instance;
        *current = previous;
        instance->m_withIndex = -1;
    }
    s_with.clear();
    s_withCount = 0;
    return output;
}

bool WithInstanceList::IsEmpty() { return s_withCount == 0; }

void WithInstanceList::Unlink(CInstance* instance)
{
    if (instance->m_withIndex < 0) return;
    s_with[static_cast<size_t>(instance->m_withIndex)] = nullptr;
    instance->m_withIndex = -1;
    // Once the last instance is gone only nulls remain, so the slots are dropped and indices start
    // from 0 again.
    if (--s_withCount == 0) s_with.clear();
}
