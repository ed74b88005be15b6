/*
 * Finds and runs the handler of an event for an instance. PerformEvent searches by object index
 * and runs what it finds; PerformEventForInstance first checks whether the event may run at all.
 * The variants with an EventLookup, and EventWalk around them, keep the handler and its run plan
 * from one instance to the next, so a pass repeats the search only when the object or the event
 * tables change. Event_Depth and ArgumentRelative are shared by all these paths and get their old
 * values back after a run, which lets events nest.
 */
#include "World/Event_Main.h"

#include "Base/ErrorReport.h"
#include "Code/Code_Main.h"
#include "Code/Code_Value.h"
#include "World/Instance.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"
#include "World/TimeLine_Main.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "World/Room_Main.h"
#include "Script/Script_Main.h"

int Event_CurrentObject = 0;
int Event_CurrentKind = 0;
int Event_CurrentNumber = 0;
int Event_Depth = 0;
bool ArgumentRelative = false;
bool Event_OwnerIsScript = false;

namespace {
// The word of the first action record that holds the CODE index.
constexpr uint32_t kActionCodeAt = 32;
// The record is needed only up to the end of its code word: 32 + 4 = 36 bytes.
constexpr uint32_t kActionSize = kActionCodeAt + 4;

bool RoomChangePending()
{
    return PendingRoomCode != -1;
}

// Inlined: the step's walks ask it of every instance.
[[gnu::always_inline]] inline bool Allowed(const CInstance* instance, int32_t kind)
{
    // Clean-up runs even while a room change is pending; only a code error stops it.
    if (kind == EVENT_CLEANUP) return !CodeErrorFlag;
    if (!RoomChangePending()) return true;
    // While a room change is pending, just these four kinds may still run, and only for what
    // outlives the room: a persistent instance, or any instance of a persistent room.
    if (kind != EVENT_CREATE && kind != EVENT_DESTROY && kind != EVENT_ALARM && kind != EVENT_OTHER) return false;
    return instance->persistent || (Run_Room && Run_Room->persistent);
}
}  // namespace

CEvent::~CEvent()
{
    // The event owns its code object, so a CEvent must not be copied member by member.
    delete m_code;
}

bool EventCode_Check(const char* chunk, const uint8_t* payload, uint32_t length, uint32_t offset, const char* what,
                     uint32_t index)
{
    if (!GameData_CheckRecord(chunk, payload, length, offset, 4, what, index)) return false;
    const uint32_t actions = GameData_U32(GameData + offset);
    if (actions == 0) return true;
    // The count is limited first because 4 + 4 * actions can wrap in 32 bits: a count of
    // 0x40000000 would give a size of 4 and pass the record check.
    if (actions > length / 4 || !GameData_CheckRecord(chunk, payload, length, offset, 4 + 4 * actions, what, index))
        return GameData_Fail(chunk, "%s %u: action count %u does not fit the chunk", what, index, actions);
    // Only the first action is checked, as LoadFromChunk reads no other.
    return GameData_CheckRecord(chunk, payload, length, GameData_U32(GameData + offset + 4), kActionSize, what, index);
}

// Follows the offsets without checking them, so the record must have passed EventCode_Check. It
// returns true also when there is nothing to load and m_code stays null. Calling it again replaces
// the earlier code.
bool CEvent::LoadFromChunk(const uint8_t* codeRecord)
{
    delete m_code;
    m_code = nullptr;
    m_name = nullptr;
    if (!CompiledCodeMode && !GameTables.codePresent) return true;
    // An event without actions has no code and counts as absent.
    if (GameData_U32(codeRecord) == 0) return true;
    const uint8_t* action = GameData + GameData_U32(codeRecord + 4);
    m_name = "";
    m_code = new CCode(static_cast<int32_t>(GameData_U32(action + kActionCodeAt)), 0);
    return true;
}

namespace {
// The event's code on self and other; with a plan of its runs (VM_PlanRun), the run follows it.
[[gnu::always_inline]] inline void RunCode(CCode* code, CInstance* self, CInstance* other, const VMRunPlan* plan)
{
    if (plan) {
        VM_RunPlanned(*plan, self, other);
    } else {
        ScriptValue result = ScriptValue_Undefined();
        Code_RunReportError(self, other, code, &result, 0);
        // The handler's return value is not used, but whatever it holds must still be released.
        ScriptValue_SetUndefined(&result);
    }
}
[[gnu::always_inline]] inline void Execute(CCode* code, CInstance* self, CInstance* other, const VMRunPlan* plan)
{
    // Code starts with the flag off, and the caller gets its own value back, so an event raised in
    // the middle of other code does not disturb it.
    const bool relative = ArgumentRelative;
    ArgumentRelative = false;
    RunCode(code, self, other, plan);
    ArgumentRelative = relative;
}
}  // namespace

void CEvent::Execute(CInstance* self, CInstance* other)
{
    ::Execute(m_code, self, other, nullptr);
}

CEvent* Object_FindEvent(int32_t objectIndex, int32_t kind, int32_t subKind, int32_t* owner)
{
    CGameObject* object = Object_Get(objectIndex);
    return object ? object->FindEvent(kind, subKind, owner) : nullptr;
}

namespace {
[[gnu::always_inline]] inline void RunEvent(CInstance* self, CInstance* other, CEvent* event, int32_t owner,
                                            int32_t kind, int32_t subKind, const VMRunPlan* plan = nullptr)
{
    // The level is counted before the test, so both ways out must take it back. At the limit the
    // error is reported and the handler does not run.
    if (++Event_Depth > EVENT_MAX_DEPTH) {
        ReportRuntimeError(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting", true);
        --Event_Depth;
        return;
    }
    {
        const EventScope scope(owner, kind, subKind);
        Execute(event->m_code, self, other, plan);
    }
    --Event_Depth;
}
}  // namespace

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t kind, int32_t subKind)
{
    // Starts as the object itself; the search can set it to the object that really holds the
    // handler, which PerformInheritedEvent needs to go on from there.
    int32_t owner = objectIndex;
    if (CEvent* event = Object_FindEvent(objectIndex, kind, subKind, &owner))
        RunEvent(self, other, event, owner, kind, subKind);
}

void PerformEventForInstance(CInstance* instance, CInstance* other, int32_t kind, int32_t subKind)
{
    if (!instance || !Allowed(instance, kind)) return;
    PerformEvent(instance, other, instance->object_index, kind, subKind);
}

namespace {
// The lookup of a walk made good for instance: looked up again when it no longer holds.
[[gnu::always_inline]] inline void Refresh(const CInstance* instance, int32_t kind, int32_t subKind,
                                           EventLookup& lookup)
{
    // A kept handler is good only for the same object and unchanged event tables. Instances may
    // change object, and handlers may rebuild the tables, in the middle of a walk.
    if (instance->object_index != lookup.object || lookup.stamp != Object_EventsStamp) {
        lookup.object = instance->object_index;
        lookup.stamp = Object_EventsStamp;
        lookup.owner = lookup.object;
        lookup.event = Object_FindEvent(lookup.object, kind, subKind, &lookup.owner);
        // An empty plan, with a null code, makes the callers use the ordinary run instead.
        if (!lookup.event || !VM_PlanRun(lookup.event->m_code, &lookup.plan)) lookup.plan = VMRunPlan{};
    }
}

// The handler of a walk's lookup; apart from the walk's entry, so that an
// instance with nothing to run leaves before any of the run's set-up.
[[gnu::noinline]] void RunLookedUp(CInstance* instance, CInstance* other, int32_t kind, int32_t subKind,
                                   EventLookup& lookup)
{
    Refresh(instance, kind, subKind, lookup);
    if (lookup.event)
        RunEvent(instance, other, lookup.event, lookup.owner, kind, subKind, lookup.plan.code ? &lookup.plan : nullptr);
}

// The same inside an EventWalk, which holds the rest of the event's state.
[[gnu::noinline]] void RunInWalk(CInstance* instance, CInstance* other, int32_t kind, int32_t subKind,
                                 EventLookup& lookup)
{
    Refresh(instance, kind, subKind, lookup);
    if (!lookup.event) return;
    // The walk's scope sets kind and sub-kind once, but the owner can differ from object to
    // object.
    Event_CurrentObject = lookup.owner;
    // Cleared for each instance, since the code of the one before may have left it on; the walk's
    // destructor restores the outer value.
    ArgumentRelative = false;
    RunCode(lookup.event->m_code, instance, other, lookup.plan.code ? &lookup.plan : nullptr);
}

// The lookup says the instance's object has no handler, and the objects' events are unchanged.
[[gnu::always_inline]] inline bool KnownAbsent(const CInstance* instance, const EventLookup& lookup)
{
    return !lookup.event && instance->object_index == lookup.object && lookup.stamp == Object_EventsStamp;
}
}  // namespace

void PerformEventForInstance(CInstance* instance, CInstance* other, int32_t kind, int32_t subKind,
                             EventLookup& lookup)
{
    if (!instance || KnownAbsent(instance, lookup)) return;
    if (Allowed(instance, kind)) RunLookedUp(instance, other, kind, subKind, lookup);
}

// Takes one depth level for the whole walk instead of one per instance. At the limit it takes
// none, and Perform then goes through RunEvent, which reports the recursion.
EventWalk::EventWalk(int32_t kind, int32_t subKind)
    : m_scope(Event_CurrentObject, kind, subKind), m_kind(kind), m_subKind(subKind), m_relative(ArgumentRelative),
      m_entered(Event_Depth < EVENT_MAX_DEPTH)
{
    if (m_entered) ++Event_Depth;
}

EventWalk::~EventWalk()
{
    if (m_entered) --Event_Depth;
    ArgumentRelative = m_relative;
}

void EventWalk::Perform(CInstance* instance, CInstance* other, EventLookup& lookup)
{
    // The known-absent test comes first because it is the cheapest and lets instances without a
    // handler leave at once.
    if (!instance || KnownAbsent(instance, lookup) || !Allowed(instance, m_kind)) return;
    if (m_entered) RunInWalk(instance, other, m_kind, m_subKind, lookup);
    else RunLookedUp(instance, other, m_kind, m_subKind, lookup);
}

void PerformEventForObject(CInstance* instance, CInstance* other, int32_t objectIndex, int32_t kind, int32_t subKind)
{
    if (!instance || !Allowed(instance, kind)) return;
    PerformEvent(instance, other, objectIndex, kind, subKind);
}

void PerformInheritedEvent(CInstance* instance, CInstance* other)
{
    // In a timeline moment the current object field holds a timeline index, which must not be read
    // as an object.
    if (Event_OwnerIsScript || Event_CurrentKind == EVENT_KIND_TIMELINE || !Object_IsValid(Event_CurrentObject)) return;
    // Goes on from the handler's owner, not from the instance's object. If object 7 inherits the
    // handler of object 4, starting at 7 would find 4's handler again and recurse without end.
    const int32_t parent = Object_Get(Event_CurrentObject)->parent;
    if (Object_IsValid(parent)) PerformEventForObject(instance, other, parent, Event_CurrentKind, Event_CurrentNumber);
}

void PerformEventAll(int32_t kind, int32_t subKind)
{
    if (RoomChangePending() || !Run_Room) return;
    for (CInstance* instance = Run_Room->activeInstances.first; instance;) {
        // Read before the event, which may unlink the instance. No pass value is used here, so the
        // marked and deactivated flags decide who is skipped.
        CInstance* next = instance->m_next;
        if (!instance->m_marked && !instance->m_deactivated && Allowed(instance, kind))
            PerformEvent(instance, instance, instance->object_index, kind, subKind);
        instance = next;
    }
}

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t moment)
{
    if (RoomChangePending()) return;
    CTimeLine* timeline = TimeLine_Get(timelineIndex);
    if (!timeline) return;
    const intptr_t entry = timeline->GetMomentEvent(moment);
    if (entry == 0) return;
    const EventScope scope(timelineIndex, EVENT_KIND_TIMELINE, timeline->GetMomentTime(moment));
    // The entry is either a script index or a CEvent pointer, told apart by the low bit, which
    // alignment keeps clear in a pointer. An entry of 11 is script 5; 0 means that there is
    // nothing to run.
    if (entry & 1) {
        ScriptValue result = ScriptValue_Undefined();
        Script_Call(static_cast<int32_t>(entry >> 1), self, other, 0, &result, nullptr);
        ScriptValue_SetUndefined(&result);
    } else {
        reinterpret_cast<CEvent*>(entry)->Execute(self, other);
    }
}
