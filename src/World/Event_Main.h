#pragma once
// Events: the handler record of an object or timeline moment, the numbering of
// event kinds, the current-event globals, and the dispatchers through which
// every part of the runner raises events on instances.
#include <cstdint>

#include "Code/VM_Main.h"

class CCode;
class CInstance;

enum EventKind : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_TRIGGER = 11,
    EVENT_CLEANUP = 12,
    EVENT_GESTURE = 13,
};

// Sub-kinds used by the runner itself.
enum : int32_t {
    EVENT_STEP_NORMAL = 0,
    EVENT_STEP_BEGIN = 1,
    EVENT_STEP_END = 2,
    EVENT_OTHER_ANIMATION_END = 7,
    EVENT_OTHER_END_OF_PATH = 8,
    EVENT_OTHER_USER0 = 10,
    EVENT_OTHER_ANIMATION_UPDATE = 58,
    EVENT_OTHER_ANIMATION_EVENT = 59,
    EVENT_DRAW_GUI = 64,
};

// Nested PerformEvent runs allowed; one more is refused.
constexpr int32_t EVENT_MAX_DEPTH = 32;

class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Reads a checked event code record (u32 action count, action offsets).
    bool LoadFromChunk(const uint8_t* codeRecord);
    void Execute(CInstance* self, CInstance* other);
    // object_event_clear keeps the event.
    void Clear() {}
    // Present when it has a name (its code entry was made).
    bool IsPresent() const { return m_name != nullptr; }

    CCode* m_code = nullptr;
    const char* m_name = nullptr;
};

// Checks the event code record at absolute offset against the chunk payload:
// its action list and the first action record. False with a message otherwise.
bool EventCode_Check(const char* chunk, const uint8_t* payload, uint32_t length, uint32_t offset,
                     const char* what, uint32_t index);

extern int Event_CurrentObject;  // object index, the timeline index, or a script's layer or camera id
extern int Event_CurrentKind;    // event kind, 100000 for a timeline moment
extern int Event_CurrentNumber;  // sub-kind, or the moment's time
extern int Event_Depth;          // PerformEvent calls in progress
extern bool ArgumentRelative;    // argument_relative, cleared around each event
// Set while a layer's or a camera's script runs: Event_CurrentObject then
// names that layer or camera, no object whose parent an event could inherit.
extern bool Event_OwnerIsScript;

// The current event for a scope: the one before it is kept and put back at
// its end; the second form also makes (object, kind, number) current, an
// object's event or, with script, a layer's or camera's script.
class EventScope {
public:
    EventScope()
        : m_object(Event_CurrentObject), m_kind(Event_CurrentKind), m_number(Event_CurrentNumber),
          m_script(Event_OwnerIsScript)
    {
    }
    EventScope(int object, int kind, int number, bool script = false) : EventScope()
    {
        Event_CurrentObject = object;
        Event_CurrentKind = kind;
        Event_CurrentNumber = number;
        Event_OwnerIsScript = script;
    }
    ~EventScope()
    {
        Event_CurrentObject = m_object;
        Event_CurrentKind = m_kind;
        Event_CurrentNumber = m_number;
        Event_OwnerIsScript = m_script;
    }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

private:
    int m_object, m_kind, m_number;
    bool m_script;
};

// By object index; *owner is the index of the object holding the handler.
CEvent* Object_FindEvent(int32_t objectIndex, int32_t kind, int32_t subKind, int32_t* owner);
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t kind, int32_t subKind);
// The instance's own object's handler, unless suppressed by a pending room change.
void PerformEventForInstance(CInstance* instance, CInstance* other, int32_t kind, int32_t subKind);
// A handler looked up once for a walk over many instances of the same
// object, with the plan of its code's runs; looked up again when an
// instance's object differs or the objects' events changed (Object_EventsStamp).
struct EventLookup {
    int32_t object = -1;
    uint32_t stamp = 0;
    int32_t owner = -1;
    CEvent* event = nullptr;
    VMRunPlan plan;
};
// As above, the handler taken from lookup when it still holds.
void PerformEventForInstance(CInstance* instance, CInstance* other, int32_t kind, int32_t subKind,
                             EventLookup& lookup);
// A walk running one event over many instances through one lookup, as
// PerformEventForInstance would for each. What every run would set and put
// back the same way (the depth, the event's kind and number, the flag of its
// arguments) is set once for the walk and put back at its end; for each run
// only what a run may leave changed: the running object and the flag.
class EventWalk {
public:
    EventWalk(int32_t kind, int32_t subKind);
    ~EventWalk();
    EventWalk(const EventWalk&) = delete;
    EventWalk& operator=(const EventWalk&) = delete;
    void Perform(CInstance* instance, CInstance* other, EventLookup& lookup);

private:
    EventScope m_scope;
    int32_t m_kind, m_subKind;
    bool m_relative;
    bool m_entered;  // false at the depth limit: each run then reports it, as on its own
};
// The handler as seen from objectIndex, same rules.
void PerformEventForObject(CInstance* instance, CInstance* other, int32_t objectIndex, int32_t kind,
                           int32_t subKind);
// The running event as the parent of its object defines it (or the parent's
// parents); nothing in a timeline moment, which belongs to no object.
void PerformInheritedEvent(CInstance* instance, CInstance* other);
// Every live instance of the current room.
void PerformEventAll(int32_t kind, int32_t subKind);
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t moment);
