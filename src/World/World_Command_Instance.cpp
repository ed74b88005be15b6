// Instance creation, change, destruction, counting, activation and
// deactivation.
#include <string>
#include <utility>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "GameData/GameHeader.h"
#include "Sprite/Sprite_Main.h"
#include "World/Collision.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Instance_Destroy.h"
#include "World/Instance_Lookup.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"
#include "World/Room_Layers.h"
#include "World/Room_Main.h"
#include "World/World_CommandInstance.h"
#include "World/World_CommandTargets.h"
#include "World/WithIterator.h"

namespace {
// Appends the number to the message, so a missing object 7 ends the text with "7". A fatal report
// only writes the pending room code: the call returns and the current code runs on.
void Report(const char* message, int32_t number, bool fatal)
{
    const std::string text = message + std::to_string(number);
    ReportRuntimeError(text.c_str(), fatal);
    if (fatal) PendingRoomCode = ROOMCODE_QUIT;
}

// Runs the create event with the new instance as both self and other. Null passes straight
// through, so callers can hand over the room's result unchecked.
CInstance* Created(CInstance* instance)
{
    if (instance) PerformEventForInstance(instance, instance, EVENT_CREATE, 0);
    return instance;
}

bool ObjectExists(int32_t object)
{
    if (Object_IsValid(object)) return true;
    Report("Creating instance for non-existing object: ", object, false);
    return false;
}

// The region of the region built-ins as floats, and whether an instance lies outside it.
struct Region {
    float left, top, right, bottom;
    bool inside;

    // Touching or overlapping the region counts as being within it. With left 0 and right 100, a
    // box from 90 to 120 is not outside: it is selected when inside is true and passed over when
    // inside is false.
    bool Selects(CInstance* instance) const
    {
        bool outside;
        // Either a sprite or a mask is enough to give a usable box; with neither, the instance is
        // judged by its position alone.
        if (Sprite_Exists(instance->sprite_index) || Sprite_Exists(instance->mask_index)) {
            // The box is computed lazily, so a stale one must be refreshed before its edges are
            // compared.
            if (instance->m_bboxDirty) instance->ComputeBoundingBox(true);
            outside = instance->bbox_bottom < top || instance->bbox_top > bottom || instance->bbox_right < left ||
                      instance->bbox_left > right;
        } else {
            outside = instance->y > bottom || top > instance->y || instance->x > right || instance->x < left;
        }
        return outside != inside;
    }
};

// Selects by the flag, not by the list an instance stands on: one deactivated earlier in this
// event is still on the active list, yet belongs to the deactivated result. Callers get a separate
// vector, so they may change flags and queue instances while looping over it.
std::vector<CInstance*> ListRoom(bool deactivated)
{
    std::vector<CInstance*> found;
    if (!Run_Room) return found;
    for (const InstanceDepthList* list : {&Run_Room->activeInstances, &Run_Room->deactivatedInstances}) {
        for (CInstance* instance = list->first; instance; instance = instance->m_next) {
            if (!instance->m_marked && instance->m_deactivated == deactivated) found.push_back(instance);
        }
    }
    return found;
}
}  // namespace

void Instance_Mark(CInstance* instance)
{
    // Without this return a second call would raise the count again for the same instance. Marking
    // only sets the flag; the instance is not taken off any list here.
    if (instance->m_marked) return;
    instance->m_marked = true;
    ++MarkedInstanceCount;
}

// ---------------------------------------------------------------- creation

CInstance* Instance_Create(int32_t object, float x, float y)
{
    // The object is tested first, so a missing one is reported even when there is no room. A
    // missing room gives null silently.
    if (!ObjectExists(object) || !Run_Room) return nullptr;
    return Created(Run_Room->CreateInstance(x, y, object));
}

CInstance* Instance_CreateDepth(int32_t object, float x, float y, int32_t depth)
{
    if (!ObjectExists(object) || !Run_Room) return nullptr;
    return Created(Run_Room->CreateInstanceAtDepth(x, y, static_cast<float>(depth), object));
}

CInstance* Instance_CreateOnLayerId(int32_t object, float x, float y, int32_t layerId)
{
    if (!ObjectExists(object) || !Run_Room) return nullptr;
    // An unknown layer id only writes to the console and yields null, whereas an unknown layer
    // name in Instance_CreateOnLayerName ends the game.
    if (!Layer_FindByID(Run_Room, layerId)) {
        LogConsole->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return Created(Run_Room->CreateInstanceOnLayerId(x, y, layerId, object));
}

CInstance* Instance_CreateOnLayerName(int32_t object, float x, float y, const char* layerName)
{
    if (!ObjectExists(object) || !Run_Room) return nullptr;
    // A null name is searched as an empty one; the message below needs the same substitution,
    // since a null pointer cannot be appended to a string.
    RoomLayer* layer = Layer_FindByName(Run_Room, layerName ? layerName : "");
    if (!layer) {
        const std::string text = std::string("instance_create_layer :: specified layer \"") + (layerName ? layerName : "") +
                                 "\" does not exist";
        ReportRuntimeError(text.c_str(), true);
        PendingRoomCode = ROOMCODE_QUIT;
        return nullptr;
    }
    return Created(Run_Room->CreateInstanceOnLayer(x, y, layer, object));
}

CInstance* Instance_Copy(CInstance* self, bool performEvent)
{
    // A script's dummy self (object -1) is no instance to copy.
    if (!self || self->object_index < 0 || !Run_Room) return nullptr;
    // The copy stands on its source's layer: taking over the source's layer
    // id, it would otherwise name a layer other than the one holding it.
    CInstance* copy = Run_Room->CreateInstanceOnLayerId(self->x, self->y, self->layer, self->object_index);
    // Saved before CopyFrom and put back after it, so the copy keeps the identity and layer the
    // room gave it instead of sharing its source's id.
    const int32_t id = copy->id, layer = copy->layer;
    copy->CopyFrom(self, true);
    copy->id = id;
    copy->layer = layer;
    DepthChangeQueue.AddUnique(copy);
    copy->m_bboxDirty = true;
    Collision_MarkMoved(copy);
    // Runs last, so the create event sees the copied values together with the copy's own id and
    // layer.
    if (performEvent) PerformEventForInstance(copy, copy, EVENT_CREATE, 0);
    return copy;
}

// ---------------------------------------------------------------- change and destruction

void Instance_Change(CInstance* instance, int32_t object, bool runEvents)
{
    if (!Object_IsValid(object)) {
        Report("Asking to change into non-existing object: ", object, false);
        return;
    }
    // A script's dummy self stays of no object: changed, it would join the lists.
    if (!instance || instance->object_index < 0 || object == instance->object_index) return;
    // The old object's destroy and clean up events must run before ChangeObject, and the create
    // event after it, so that each belongs to the right object. An instance whose destruction has
    // already begun does not get the first two again.
    if (runEvents && !instance->m_destroyDone) {
        PerformEventForInstance(instance, instance, EVENT_DESTROY, 0);
        PerformEventForInstance(instance, instance, EVENT_CLEANUP, 0);
    }
    instance->ChangeObject(object);
    if (runEvents) PerformEventForInstance(instance, instance, EVENT_CREATE, 0);
}

void Instance_ChangeAtPoint(float x, float y, int32_t object, bool runEvents)
{
    if (!Object_IsValid(object)) {
        Report("Asking to change into non-existing object: ", object, false);
        return;
    }
    // The object was checked once above, so a missing one is reported once and not for each
    // instance hit. Instances that the events create have ids above the walk's last id and are not
    // changed in turn.
    WithIterator it;
    it.Init(TARGET_ALL, nullptr, nullptr, false);
    for (CInstance* instance; (instance = it.Current()); it.Advance())
        if (instance->CollisionPoint(x, y, true)) Instance_Change(instance, object, runEvents);
}

void Instance_Destroy(CInstance* instance)
{
    // A script's dummy self (object -1) is no instance to destroy.
    if (!instance || instance->m_destroyDone || instance->object_index < 0) return;
    // Set before the events, so a destroy call on the same instance from inside them returns at
    // once instead of recursing. The mark comes last, so walks made by those events can still find
    // the instance.
    instance->m_destroyDone = true;
    PerformEventForInstance(instance, instance, EVENT_DESTROY, 0);
    PerformEventForInstance(instance, instance, EVENT_CLEANUP, 0);
    Instance_Mark(instance);
}

void Instance_DestroyByTarget(CInstance* self, CInstance* other, int32_t target, bool runEvents)
{
    // The instances are taken before any event runs, as a with-block takes
    // them: an event may rebuild the object lists a walk would follow (a
    // parent set anew). Each after the first, whose turn comes after events
    // ran, is found again by its id, and one destroyed, deactivated or
    // changed away from the target meanwhile is passed over.
    std::vector<std::pair<CInstance*, int32_t>> found;
    WithIterator it;
    it.Init(target, self, other, false);
    for (CInstance* instance; (instance = it.Current()); it.Advance()) found.emplace_back(instance, instance->id);
    for (size_t i = 0; i < found.size(); ++i) {
        // No event has run before the first instance, so its pointer is used as it is. Self, other
        // and an instance id yield one instance at most, so the Target_Matches test, which does
        // not know self and other, is applied to object targets and all only.
        CInstance* instance = i == 0 ? found[i].first : Instance_Find(found[i].second);
        if (!instance || instance->m_marked || instance->m_deactivated || instance->object_index < 0 ||
            (i > 0 && !Target_Matches(instance, target)))
            continue;
        if (runEvents) {
            Instance_Destroy(instance);
        } else if (!instance->m_destroyDone) {
            // Without events the destroy event is skipped, but clean up still runs, under the same
            // flag and mark as in Instance_Destroy.
            instance->m_destroyDone = true;
            PerformEventForInstance(instance, instance, EVENT_CLEANUP, 0);
            Instance_Mark(instance);
        }
    }
}

void Instance_DestroyAtPoint(float x, float y)
{
    // Destroying during the walk works because Instance_Mark leaves the instance on its list,
    // where Advance reads the link to the next one.
    WithIterator it;
    it.Init(TARGET_ALL, nullptr, nullptr, false);
    for (CInstance* instance; (instance = it.Current()); it.Advance())
        if (instance->CollisionPoint(x, y, true)) Instance_Destroy(instance);
}

// ---------------------------------------------------------------- counting and finding

int32_t Instance_Count(int32_t target)
{
    // Self and other (given as none here) count nothing: they name no object.
    int32_t count = 0;
    // No total is stored: every call walks the whole sequence, so the result reflects marks and
    // flags set earlier in the same event.
    WithIterator it;
    it.Init(target, nullptr, nullptr, false);
    for (; it.Current(); it.Advance()) ++count;
    return count;
}

bool Instance_AnyActive(CInstance* self, CInstance* other, int32_t target)
{
    // Asking for the first instance stops the walk as soon as one is found, unlike a full count.
    return Instance_FindNth(self, other, target, 0) != nullptr;
}

CInstance* Instance_FindNth(CInstance* self, CInstance* other, int32_t target, int32_t n)
{
    if (n < 0) return nullptr;
    WithIterator it;
    it.Init(target, self, other, false);
    while (CInstance* instance = it.Current()) {
        // With n = 2 the first two instances lower n to 1 and then 0, and the third is returned.
        // The walk starts afresh on each call, so looping over n repeats the earlier steps every
        // time.
        if (n-- == 0) return instance;
        it.Advance();
    }
    return nullptr;
}

int32_t Instance_IdAt(int32_t n)
{
    const CInstance* instance = Instance_FindNth(nullptr, nullptr, TARGET_ALL, n);
    return instance ? instance->id : TARGET_NOONE;
}

void Instance_SetSprite(CInstance* instance, int32_t sprite)
{
    // An unknown sprite leaves the instance as it was, and is reported even when the instance is
    // null.
    if (!Sprite_Exists(sprite)) {
        Report("Setting instance to non-existing sprite: ", sprite, false);
        return;
    }
    if (instance) instance->SetSpriteIndex(sprite);
}

// ---------------------------------------------------------------- activation

std::vector<CInstance*> Instance_ListActive() { return ListRoom(false); }
std::vector<CInstance*> Instance_ListDeactivated() { return ListRoom(true); }

void Instance_Activate(CInstance* instance)
{
    // One queue serves both directions and holds an instance once however often it is switched;
    // its flag, as last set, tells which way it goes. WithIterator also reads this queue to find
    // instances activated in the current event.
    ActivationQueue.AddUnique(instance);
    instance->SetDeactivated(false);
}

void Instance_Deactivate(CInstance* instance)
{
    ActivationQueue.AddUnique(instance);
    instance->SetDeactivated(true);
}

void Instance_DeactivateAll(CInstance* self, bool notMe)
{
    for (CInstance* instance : Instance_ListActive()) Instance_Deactivate(instance);
    // Self is deactivated with the rest and then switched back, so it ends up queued with its flag
    // clear. A marked self is left alone.
    if (notMe && self && !self->m_marked) Instance_Activate(self);
}

void Instance_DeactivateObject(CInstance* self, CInstance* other, int32_t target)
{
    WithIterator it;
    it.Init(target, self, other, false);
    while (CInstance* instance = it.Current()) {
        // Deactivating only flags and queues, so the walk can step on from this instance. The walk
        // later reaches the queue this call fills, but skips these entries because their flag is
        // set.
        Instance_Deactivate(instance);
        it.Advance();
    }
}

void Instance_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside, bool notMe)
{
    // Width and height become edges here: left 100 and width 50 give right 150.
    const Region region{left, top, left + width, top + height, inside};
    for (CInstance* instance : Instance_ListActive()) {
        if (region.Selects(instance)) Instance_Deactivate(instance);
    }
    // Self is switched back only if it is deactivated, so a self that the region did not select is
    // not queued needlessly.
    if (notMe && self && !self->m_marked && self->m_deactivated) Instance_Activate(self);
}

void Instance_ActivateAll()
{
    for (CInstance* instance : Instance_ListDeactivated()) Instance_Activate(instance);
}

void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target)
{
    // Handled apart because the loop below would take these negative values for object indices.
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        CInstance* instance = target == TARGET_SELF ? self : other;
        if (instance && !instance->m_marked) Instance_Activate(instance);
        return;
    }
    // An id names one instance, so it is looked up directly without listing the room.
    if (target >= 100000) {
        CInstance* instance = Instance_Find(target);
        if (instance && !instance->m_marked && instance->m_deactivated) Instance_Activate(instance);
        return;
    }
    // Descendants count as well: if object 5 has object 3 as an ancestor, target 3 also activates
    // instances of 5. The list leaves out marked instances and includes those deactivated earlier
    // in this event.
    for (CInstance* instance : Instance_ListDeactivated()) {
        if (target == TARGET_ALL || instance->object_index == target ||
            (instance->m_object && instance->m_object->HasAncestor(target)))
            Instance_Activate(instance);
    }
}

void Instance_ActivateRegion(float left, float top, float width, float height, bool inside)
{
    const Region region{left, top, left + width, top + height, inside};
    // Uses the same rule as Instance_DeactivateRegion on the deactivated instances, so with inside
    // false it activates those lying wholly outside the region.
    for (CInstance* instance : Instance_ListDeactivated()) {
        if (region.Selects(instance)) Instance_Activate(instance);
    }
}
