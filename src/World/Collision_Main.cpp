// The spatial index of instance boxes, the moved and changed lists that say
// which instances a step must query, and the per-step collision events with
// the push-back of solid instances.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Code/Code_Profiler.h"
#include "Base/MemoryManager.h"
#include "GameData/GameOptions.h"
#include "Base/Timing.h"
#include "World/Collision.h"
#include "World/Event_Drivers.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Object_Lists.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"
#include "Sprite/Sprite_Main.h"

namespace {
// Nodes per pool block of the index.
constexpr int32_t kNodesPerBlock = 1024;
// Object flag: the object's instances take part in the index.
constexpr uint32_t kObjectCollisions = 0x10;

// A list of instances linked through a pair of their fields, newest first.
// An instance is on it when it has a previous one or is the first.
template <CInstance* CInstance::*Next, CInstance* CInstance::*Previous>
struct LinkList {
    // The links live in the instances, so one instance can be on the moved and the changed list at
    // once, but only once on each.
    CInstance* first = nullptr;

    CInstance* Front() const { return first; }
    bool Holds(const CInstance* instance) const { return instance->*Previous || first == instance; }
    // Unlinking first makes a repeated push move the instance to the front instead of linking it
    // twice. Marking 1, 2, 3 and then 1 again leaves the order 1, 3, 2.
    void PushFront(CInstance* instance)
    {
        Unlink(instance);
        instance->*Next = first;
        if (first) first->*Previous = instance;
        first = instance;
    }
    // Takes instances off one by one, because dropping only the head would leave old links in them
    // and Holds would still answer true. It writes to the linked instances, so they must still
    // exist.
    void Clear()
    {
        while (first) Unlink(first);
    }
    void Unlink(CInstance* instance)
    {
        if (!Holds(instance)) return;
        if (instance->*Previous)
            (instance->*Previous)->*Next = instance->*Next;
        else
            first = instance->*Next;
        if (instance->*Next) (instance->*Next)->*Previous = instance->*Previous;
        instance->*Next = instance->*Previous = nullptr;
    }
};

// a is the instance that was queried and b the one its search found; the pointers are used only
// within the step that recorded them.
struct CollisionPairEntry {
    CInstance* a;
    CInstance* b;
};

InstanceTree* s_tree = nullptr;
// Goes up with each new tree. An instance is in the index only if it carries the current number,
// so entries of a deleted tree lapse without visiting the instances: one stamped 3 is outside tree
// 4. 0 means not entered.
uint32_t s_treeSerial = 0;
LinkList<&CInstance::m_movedNext, &CInstance::m_movedPrevious> s_moved;
LinkList<&CInstance::m_changedNext, &CInstance::m_changedPrevious> s_changed;
// Number of the current indexed step. An instance whose m_collisionStamp equals it has already
// been queried in this step.
int32_t s_stamp = 0;
CollisionPairEntry* s_pairs = nullptr;
int32_t s_pairCount = 0;
int32_t s_pairCapacity = 0;
std::vector<CInstance*> s_keep;  // animated precise masks, queried again next step
int32_t s_walks = 0;              // index walks in progress

InstanceTree* Tree()
{
    if (!s_tree) {
        s_tree = new InstanceTree(kNodesPerBlock);
        ++s_treeSerial;
    }
    return s_tree;
}

// Marked or deactivated instances stay out, as do those whose object lacks the collision flag.
bool TakesPart(const CInstance* instance)
{
    return !instance->m_marked && !instance->m_deactivated && instance->m_object &&
           (instance->m_object->flags & kObjectCollisions) != 0;
}

bool InTree(const CInstance* instance) { return s_tree && instance->m_indexSerial == s_treeSerial; }

// A box enters the index only at a finite position: its edges mean nothing otherwise.
void Enter(CInstance* instance)
{
    if (!std::isfinite(instance->x) || !std::isfinite(instance->y)) return;
    Tree()->Insert(Collision_BoxRect(instance), instance);
    instance->m_indexSerial = s_treeSerial;
}

void AddPair(CInstance* a, CInstance* b)
{
    if (s_pairCount == s_pairCapacity) {
        // Grows from 0 to 64 entries, then doubles to 128 and so on; the array is kept between
        // steps.
        const int32_t capacity = 2 * (s_pairCapacity > 32 ? s_pairCapacity : 32);
        s_pairs = static_cast<CollisionPairEntry*>(QS_REALLOC(s_pairs, sizeof(CollisionPairEntry) * static_cast<size_t>(capacity)));
        s_pairCapacity = capacity;
    }
    s_pairs[s_pairCount++] = CollisionPairEntry{a, b};
}

bool HasCollisionEvent(CInstance* self, CInstance* other)
{
    return self->m_object && self->m_object->FindEvent(EVENT_COLLISION, other->object_index) != nullptr;
}

// Records a pair if either side has a collision event for the other. Of two changed instances the
// first one queried records the pair and is then stamped, so the second one's search skips it.
// Events wait until the searches are over, since they can move instances and so alter the tree
// being walked.
bool PairCallback(CInstance* found, void* user)
{
    auto* query = static_cast<CInstance*>(user);
    if (found != query && found->m_collisionStamp != s_stamp &&
        (HasCollisionEvent(query, found) || HasCollisionEvent(found, query)))
        AddPair(query, found);
    return true;
}

void GoBack(CInstance* instance)
{
    instance->SetPosition(instance->xprevious, instance->yprevious);
    instance->SetPathPosition(instance->Extra().path_positionprevious);
}

// Both instances touch: solid ones go back, both events run, and a pair
// still solid moves on once more unless that makes them touch again.
void ResolvePair(CInstance* a, CInstance* b)
{
    // One solid instance is enough to send both back, and this happens before the events, which
    // therefore see the previous positions.
    if (a->solid || b->solid) {
        GoBack(a);
        GoBack(b);
    }
    PerformEventForInstance(a, b, EVENT_COLLISION, b->object_index);
    PerformEventForInstance(b, a, EVENT_COLLISION, a->object_index);
    // Solid is read again because the events may have changed it.
    if (!a->solid && !b->solid) return;
    a->AdvancePath();
    b->AdvancePath();
    a->SetPosition(a->x + a->hspeed, a->y + a->vspeed);
    b->SetPosition(b->x + b->hspeed, b->y + b->vspeed);
    // Without a path, an instance sent back from 100 to 96 with hspeed 4 returns to 100 here; if
    // the two touch there again, both end at their previous positions.
    if (a->CollisionInstance(b, true)) {
        GoBack(a);
        GoBack(b);
    }
}

void HandlePair(CInstance* a, CInstance* b, uint64_t pass)
{
    // The search compared only boxes, and events of earlier pairs may have moved either instance
    // since, so the real collision test is made now.
    if (!a->InPass(pass) || !b->InPass(pass) || !a->CollisionInstance(b, true)) return;
    // While they keep touching, b is queried next step and finds a again.
    Collision_MarkChanged(b);
    ResolvePair(a, b);
}

// A skeleton's box follows its pose, whether its polygons or its box decide:
// it is posed again before the searches and searched again every step.
bool ShowsSkeleton(const CInstance* instance)
{
    return Sprite_GetSkeleton(instance->sprite_index) != nullptr;
}

// Such a mask can start touching something without the instance moving, as its frames change, and
// nothing would then put it on the changed list.
bool AnimatedPreciseMask(const CInstance* instance)
{
    if (ShowsSkeleton(instance)) return true;
    const CSprite* sprite = Sprite_Get(instance->MaskSpriteIndex());
    return instance->m_precise && sprite && sprite->frameCount > 1;
}

void StepWithIndex()
{
    s_pairCount = 0;
    s_keep.clear();
    if (s_tree) {
        // The searches compare against the boxes stored in the tree, so pending moves must reach
        // it first.
        Collision_FlushMoved();
        // Every skeleton is posed before the first search: an instance
        // searched before it then finds its box as it is this step.
        std::vector<CInstance*> skeletons;
        // Collected before any is refreshed, so that a refresh may relink the changed list without
        // disturbing this walk.
        for (CInstance* i = s_changed.Front(); i; i = i->m_changedNext)
            if (ShowsSkeleton(i)) skeletons.push_back(i);
        for (CInstance* i : skeletons)
            if (!i->m_marked && !i->m_deactivated) i->RefreshBoundingBox();
        while (CInstance* query = s_changed.Front()) {
            // Taken off before it is handled, so the loop also moves past instances that are
            // skipped.
            s_changed.Unlink(query);
            if (query->m_marked || query->m_deactivated) continue;
            if (std::isfinite(query->x) && std::isfinite(query->y)) {
                const CollisionIndexWalk walk;
                s_tree->Search(Collision_BoxRect(query), PairCallback, query, nullptr);
            }
            // Kept aside rather than marked changed at once, which would put it back on the list
            // this loop is emptying and never let it end.
            if (AnimatedPreciseMask(query)) s_keep.push_back(query);
            // Set after its own search; from now on later queries in this step leave out pairs
            // with this instance.
            query->m_collisionStamp = s_stamp;
        }
    }
    ++s_stamp;
    // Emptied before the events run, so whatever they mark as changed stays listed for the next
    // step.
    s_changed.Clear();
    for (CInstance* instance : s_keep) Collision_MarkChanged(instance);
    // One pass number covers all pairs of this step, while the pair table takes a new one for each
    // object pair.
    const uint64_t pass = EventPassCounter++;
    for (int32_t i = 0; i < s_pairCount; ++i) HandlePair(s_pairs[i].a, s_pairs[i].b, pass);
}

// Tests each direct instance of one object against each of the other, so the cost is the product
// of both counts: 20 and 30 instances mean up to 600 tests.
void StepWithPairTable()
{
    for (int32_t p = 0; p < CollisionPairs.count; ++p) {
        const CollisionPair& pair = CollisionPairs.items[p];
        if (!pair.flag || !pair.objectA || !pair.objectB || pair.objectA->directInstances.count == 0) continue;
        const uint64_t pass = EventPassCounter++;
        for (CInstance* a = pair.objectA->directInstances.first; a;) {
            CInstance* nextA = a->m_objectNext;
            if (a->InPass(pass)) {
                for (CInstance* b = pair.objectB->directInstances.first; b;) {
                    CInstance* nextB = b->m_objectNext;
                    // a is checked again for every b, because the events of an earlier b may have
                    // marked it.
                    if (b->InPass(pass) && !a->m_marked && a->CollisionInstance(b, true)) ResolvePair(a, b);
                    b = nextB;
                }
            }
            a = nextA;
        }
    }
}
}  // namespace

bool Collision_IndexOn() { return GameOptions.collisionMode; }

InstanceTree* Collision_Tree() { return s_tree; }

// The edges may be stored swapped, so they are put in order: left 40 and right 10 become 10 to 40.
// Insertion and removal must both use this ordering to name the same rectangle.
RTreeRect Collision_BoxRect(const CInstance* instance)
{
    return RTreeRect{std::min(instance->bbox_left, instance->bbox_right), std::min(instance->bbox_top, instance->bbox_bottom),
                     std::max(instance->bbox_left, instance->bbox_right), std::max(instance->bbox_top, instance->bbox_bottom)};
}

void Collision_AddInstance(CInstance* instance)
{
    if (!Collision_IndexOn()) return;
    Tree();
    // The box is computed at once, so the instance goes only on the changed list, not on the moved
    // one.
    instance->ComputeBoundingBox(true);
    Collision_MarkChanged(instance);
}

// The moved list brings the box up to date and the changed list causes a query. Nothing is
// computed here, so several moves before a flush cost one recomputation.
void Collision_MarkMoved(CInstance* instance)
{
    if (!Collision_IndexOn()) return;
    s_moved.PushFront(instance);
    Collision_MarkChanged(instance);
}

void Collision_MarkChanged(CInstance* instance)
{
    if (!Collision_IndexOn()) return;
    s_changed.PushFront(instance);
}

CollisionIndexWalk::CollisionIndexWalk() { ++s_walks; }
CollisionIndexWalk::~CollisionIndexWalk() { --s_walks; }

void Collision_UpdateInstanceBox(CInstance* instance, const CollisionBox& old)
{
    if (!Collision_IndexOn() || !TakesPart(instance)) return;
    if (s_walks > 0) {
        s_moved.PushFront(instance);
        return;
    }
    Tree();
    if (InTree(instance)) {
        const RTreeRect rect{std::min(old.left, old.right), std::min(old.top, old.bottom), std::max(old.left, old.right),
                             std::max(old.top, old.bottom)};
        // The instance already holds its new box, so the entry has to be looked up by the old one.
        s_tree->Remove(rect, instance, true);
        // Cleared before Enter, which does nothing at a position that is not finite; the instance
        // then correctly counts as outside the index.
        instance->m_indexSerial = 0;
    }
    Enter(instance);
}

void Collision_FlushMoved()
{
    if (!Collision_IndexOn()) return;
    while (CInstance* instance = s_moved.Front()) {
        if (!instance->m_marked && !instance->m_deactivated) instance->ComputeBoundingBox(true);
        // Unlinked after the computation, so an instance that the computation put back on the list
        // comes off as well.
        s_moved.Unlink(instance);
    }
}

// Does not ask whether the index is on. Both lists hold plain pointers, so an instance has to pass
// through here before its memory goes.
void Collision_RemoveInstance(CInstance* instance)
{
    if (InTree(instance)) s_tree->Remove(Collision_BoxRect(instance), instance, true);
    instance->m_indexSerial = 0;
    s_moved.Unlink(instance);
    s_changed.Unlink(instance);
}

void Collision_DeleteIndex()
{
    delete s_tree;
    s_tree = nullptr;
}

void Collision_RebuildIndex(CGameRoom* room)
{
    if (!Collision_IndexOn()) return;
    Collision_DeleteIndex();
    Tree();
    if (!room) return;
    for (CInstance* instance = room->activeInstances.first; instance; instance = instance->m_next) {
        if (!TakesPart(instance)) continue;
        // A stale box would file the instance under the wrong rectangle, so it is recomputed
        // instead of entered as it stands.
        if (instance->m_bboxDirty)
            instance->ComputeBoundingBox(true);
        else
            Enter(instance);
    }
}

void Collision_StartRoom(CGameRoom* room)
{
    if (!Collision_IndexOn()) return;
    // Both lists may still link instances of the room left, so they are emptied before the new
    // room's are marked.
    s_moved.Clear();
    s_changed.Clear();
    Collision_RebuildIndex(room);
    for (CInstance* instance = room ? room->activeInstances.first : nullptr; instance; instance = instance->m_next)
        if (TakesPart(instance)) Collision_MarkChanged(instance);
}

void Collision_Step()
{
    const ProfilerSection section(SECTION_HANDLE_COLLISION);
    // Unlike the profiler section, which ends with the scope, this needs its matching Timing_Pop,
    // so a return added in between must pop too.
    Timing_Push(0xFFFF8000u, "HandleCollision");
    if (Collision_IndexOn())
        StepWithIndex();
    else
        StepWithPairTable();
    Timing_Pop();
}

// The pair array and its capacity are reset together, so the next AddPair allocates afresh. The
// tree serial is left running, so a later tree does not reuse the number of an earlier one.
void Collision_Reset()
{
    Collision_DeleteIndex();
    s_moved.Clear();
    s_changed.Clear();
    s_keep = {};
    QS_FREE(s_pairs);
    s_pairs = nullptr;
    s_pairCount = s_pairCapacity = 0;
    s_stamp = 0;
    s_walks = 0;
}
