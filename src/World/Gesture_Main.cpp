/*
 * Turns held pointer buttons into gesture events. Each touch is followed by an object in g_Active
 * whose Update waits, queues events in g_Events, or starts a successor object and finishes. An
 * unknown gesture becomes a tap on release, or a drag when held too long or moved fast; a tap
 * waits for a second press, which may become a double tap. Each frame drops the previous events,
 * updates the gestures, fires what they queued, erases the finished ones and then starts an
 * unknown gesture for every held touch nothing follows.
 */
#include "World/Gesture_Main.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Base/Timing.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Native.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_GuiMapping.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "IO/IO_Main.h"
#include "World/Event_Drivers.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/Object_Lists.h"
#include "World/Object_Main.h"

GestureSettings Gesture_Settings;
float Gesture_DpiX = 96.0f, Gesture_DpiY = 96.0f;
int32_t Gesture_EventData = -1;

namespace {
enum GestureKind { KIND_UNKNOWN = 0, KIND_TAP = 1, KIND_DOUBLE_TAP = 2, KIND_DRAG = 3 };
// Start makes a gesture active before its first Update; only a drag goes on to the dragging state.
// A finished gesture stays in g_Active until the frame's events have run.
enum GestureState { STATE_NEW = -2, STATE_ACTIVE = 0, STATE_DRAGGING = 1, STATE_FINISHED = -1 };

struct GestureEvent {
    int32_t subKind;
    DsHeld map;  // the game may destroy it in the event and reuse its slot
    int32_t x, y;
    std::vector<int32_t> targets;
};

class CGesture;
// Held by pointer because Update may append a successor to this list while it runs: the vector may
// move its elements, but the gesture being updated stays where it is.
std::vector<std::unique_ptr<CGesture>> g_Active;
std::vector<GestureEvent> g_Events;
int32_t g_Created = 0;

bool TouchHeld(int touch) { return IO_CheckButton(1, touch) != 0; }

// Each axis is scaled by its own resolution first. Given pixels per second instead of pixels, the
// result is inches per second, as the flick test uses it.
float Inches(float dx, float dy)
{
    const float x = dx / Gesture_DpiX, y = dy / Gesture_DpiY;
    return std::sqrt(x * x + y * y);
}

// Keeps the order of first finding, so an instance collected for several sub-kinds still gets each
// event once.
void AddUnique(std::vector<int32_t>* list, int32_t id)
{
    if (std::find(list->begin(), list->end(), id) == list->end()) list->push_back(id);
}

// Without the precise shapes, an instance is under a point inside its bounding box.
bool UnderPoint(CInstance* instance, float x, float y)
{
    // The box is computed lazily, so a stale one must be refreshed before the test. All four edges
    // count as inside.
    if (instance->m_bboxDirty) instance->ComputeBoundingBox();
    return x >= instance->bbox_left && x <= instance->bbox_right && y >= instance->bbox_top &&
           y <= instance->bbox_bottom;
}

// Instances of the objects listed for (13, subKind) under the point, skipping
// those marked, deactivated or made during this collection.
void CollectUnder(int32_t subKind, int32_t x, int32_t y, std::vector<int32_t>* targets)
{
    // Found instances are appended, so a caller can gather several sub-kinds into one list and
    // must clear it itself when starting afresh.
    const uint64_t pass = EventPassCounter++;
    int32_t roomX = x, roomY = y;
    GR_Window_WindowToRoom(x, y, &roomX, &roomY);
    const int32_t count = Object_EventListCount(EVENT_GESTURE, subKind);
    for (int32_t k = 0; k < count; ++k) {
        CGameObject* object = Object_Get(PerEventObjectLists[EVENT_GESTURE][subKind].items[k]);
        if (!object) continue;
        for (CInstance* instance = object->directInstances.first; instance; instance = instance->m_objectNext) {
            if (!instance->InPass(pass)) continue;
            if (UnderPoint(instance, static_cast<float>(roomX), static_cast<float>(roomY)))
                AddUnique(targets, instance->id);
        }
    }
}

// Base of the recognisers. Each object takes a new id, so a drag that grew out of an unknown
// gesture reports its own number under "gesture", not its predecessor's.
class CGesture {
public:
    explicit CGesture(int32_t kind_) : id(g_Created++), kind(kind_) {}
    virtual ~CGesture() = default;
    virtual void Update(int64_t now) = 0;
    bool IsTouch(int index) const { return touch == index; }

    // Follows the touch while it is held.
    void UpdateMotion(int64_t)
    {
        // After release the position and the previous position stay as the last held frame left
        // them, which lets a drag's end still work out its speed.
        if (!TouchHeld(touch)) return;
        previousX = x;
        previousY = y;
        x = IO_Input.deviceX[touch];
        y = IO_Input.deviceY[touch];
        dx = x - previousX;
        dy = y - previousY;
        // The first view found is kept for the gesture's life; until then each held frame looks
        // again.
        if (view == -1) view = GR_Window_ViewAtPoint(x, y);
    }

    // The event's data map at point (ex, ey) with previous point (px, py):
    // room, raw and GUI positions and differences; the room ones through the
    // gesture's view once it has one, else through the views drawn last
    // frame, the GUI ones through the window-to-GUI mapping.
    int32_t FillEvent(int32_t ex, int32_t ey, int32_t px, int32_t py) const
    {
        const int32_t map = DsMap_Create();
        // The negative handle is passed on and the event is still queued, so whoever adds more
        // keys must check the handle first.
        if (map < 0) return map;
        int32_t rx = ex, ry = ey, rpx = px, rpy = py;
        if (view >= 0) {
            GR_Window_PortToRoom(view, ex, ey, &rx, &ry);
            GR_Window_PortToRoom(view, px, py, &rpx, &rpy);
        } else {
            GR_Window_WindowToRoom(ex, ey, &rx, &ry);
            GR_Window_WindowToRoom(px, py, &rpx, &rpy);
        }
        float gx, gy, gdx, gdy;
        GR_WindowToGUI(static_cast<float>(ex), static_cast<float>(ey), &gx, &gy);
        GR_WindowDiffToGUI(static_cast<float>(ex - px), static_cast<float>(ey - py), &gdx, &gdy);
        const double raw[][2] = {{ex * 1.0, ey * 1.0}, {(ex - px) * 1.0, (ey - py) * 1.0}};
        // Both points are converted before subtracting, so an offset in the view's mapping cancels
        // out of the difference.
        const double room[][2] = {{rx * 1.0, ry * 1.0}, {(rx - rpx) * 1.0, (ry - rpy) * 1.0}};
        const double gui[][2] = {{gx, gy}, {gdx, gdy}};
        DsMap_AddRealValue(map, "gesture", id);
        DsMap_AddRealValue(map, "touch", touch);
        // The first pass writes positions, the second differences, giving keys such as posX and
        // rawposY, then diffX and guidiffY.
        for (int k = 0; k < 2; ++k) {
            const char* const names[3] = {k ? "diff" : "pos", k ? "rawdiff" : "rawpos", k ? "guidiff" : "guipos"};
            const double* values[3] = {room[k], raw[k], gui[k]};
            for (int n = 0; n < 3; ++n) {
                DsMap_AddRealValue(map, (std::string(names[n]) + "X").c_str(), values[n][0]);
                DsMap_AddRealValue(map, (std::string(names[n]) + "Y").c_str(), values[n][1]);
            }
        }
        return map;
    }

    // An event at (ex, ey) with previous point (px, py); the targets are the
    // instances under the point unless the gesture keeps its own list.
    GestureEvent& AddEvent(int32_t subKind, int32_t ex, int32_t ey, int32_t px, int32_t py, bool keepTargets)
    {
        if (!keepTargets) {
            targets.clear();
            CollectUnder(subKind, ex, ey, &targets);
        }
        // The event gets its own copy of the targets, so later changes to the gesture's list don't
        // reach events already queued.
        g_Events.push_back(GestureEvent{subKind, DsMap_Hold(FillEvent(ex, ey, px, py)), ex, ey, targets});
        // The reference holds only until the next event is queued, which may move the vector's
        // elements.
        return g_Events.back();
    }

    // Measures the movement since the previous update, not the distance from the start. At 96 dots
    // per inch and a limit of 0.1 inch, 10 pixels in one frame pass and 9 do not.
    bool Moved() const { return Inches(static_cast<float>(dx), static_cast<float>(dy)) > Gesture_Settings.dragDistance; }

    int32_t id;
    int32_t kind;
    std::vector<int32_t> targets;
    int32_t state = STATE_NEW;
    int64_t startTime = -1, lastUpdate = 0;
    int32_t touch = -1;
    int32_t view = -1;  // the drawn view the touch moved in, once known
    int32_t x = 0, y = 0, previousX = 0, previousY = 0, dx = 0, dy = 0, startX = 0, startY = 0;
};

// Appends a gesture that takes over the touch. When called from an Update, the new gesture is
// reached by the same walk and gets its first Update in the same frame.
template <typename T>
T* Start(int32_t touch, int64_t now, int32_t x, int32_t y, int32_t startX, int32_t startY)
{
    auto gesture = std::make_unique<T>();
    gesture->state = STATE_ACTIVE;
    gesture->startTime = gesture->lastUpdate = now;
    gesture->touch = touch;
    gesture->x = gesture->previousX = x;
    gesture->y = gesture->previousY = y;
    gesture->startX = startX;
    gesture->startY = startY;
    T* raw = gesture.get();
    g_Active.push_back(std::move(gesture));
    return raw;
}

// The first Update raises only the drag start. Later ones raise a dragging event when the touch
// has moved, or on release the drag end and perhaps a flick.
class CGestureDrag : public CGesture {
public:
    CGestureDrag() : CGesture(KIND_DRAG) {}
    void Update(int64_t now) override
    {
        UpdateMotion(now);
        if (state == STATE_ACTIVE) {
            // Whoever can take part in the drag is chosen at its start.
            targets.clear();
            // Having any one of these events is enough to be listed; Fire checks the object again
            // for each sub-kind.
            for (int32_t sub : {GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK})
                CollectUnder(sub, startX, startY, &targets);
            AddEvent(GESTURE_DRAG_START, startX, startY, startX, startY, true);
            state = STATE_DRAGGING;
            return;
        }
        if (TouchHeld(touch)) {
            if (x != previousX || y != previousY) AddEvent(GESTURE_DRAGGING, x, y, previousX, previousY, true);
            return;
        }
        // Speed is the last held movement over the time since the previous update: 5 pixels in
        // 15625 microseconds give 320 pixels per second, about 3.3 inches at 96 dots per inch,
        // above the default flick speed of 2. With no time elapsed the speed is 0 and there is no
        // flick.
        const float t = static_cast<float>(now - lastUpdate) / 1000000.0f;
        const int32_t vx = t != 0 ? static_cast<int32_t>(static_cast<float>(x - previousX) / t) : 0;
        const int32_t vy = t != 0 ? static_cast<int32_t>(static_cast<float>(y - previousY) / t) : 0;
        const bool flick = Inches(static_cast<float>(vx), static_cast<float>(vy)) > Gesture_Settings.flickSpeed;
        GestureEvent& end = AddEvent(GESTURE_DRAG_END, x, y, previousX, previousY, true);
        // Written before the flick is queued, as that may invalidate the reference.
        if (end.map.handle >= 0) DsMap_AddRealValue(end.map.handle, "isflick", flick ? 1 : 0);
        if (flick) {
            // Instances under the release point join those chosen at the start, for the flick
            // only.
            CollectUnder(GESTURE_FLICK, x, y, &targets);
            AddEvent(GESTURE_FLICK, x, y, previousX, previousY, true);
        }
        state = STATE_FINISHED;
    }
};

// A completed press waiting for a second one; its startTime is the frame in which the release was
// seen.
class CGestureTap : public CGesture {
public:
    CGestureTap() : CGesture(KIND_TAP) {}
    explicit CGestureTap(int32_t kind_) : CGesture(kind_) {}
    void Update(int64_t now) override;
};

// Follows the second press. A release gives a double tap and no separate tap; holding or moving it
// turns it into a drag, and the pending tap is then raised by itself.
class CGestureDoubleTap : public CGestureTap {
public:
    CGestureDoubleTap() : CGestureTap(KIND_DOUBLE_TAP) {}
    void Update(int64_t now) override
    {
        UpdateMotion(now);
        if (TouchHeld(touch)) {
            if (now - startTime <= Gesture_Settings.dragTime && !Moved()) return;
            Start<CGestureDrag>(touch, now, startX, startY, startX, startY);
            // The new drag queues its start only when the walk reaches it, so this tap fires
            // before the drag start.
            AddEvent(GESTURE_TAP, startX, startY, previousX, previousY, false);
        } else {
            AddEvent(GESTURE_DOUBLE_TAP, x, y, previousX, previousY, false);
        }
        state = STATE_FINISHED;
    }
};

void CGestureTap::Update(int64_t now)
{
    UpdateMotion(now);
    // Tested before the touch, so a press seen after the wait has run out ends this tap. That
    // press is then followed by a new unknown gesture later in the same frame.
    if (now - startTime > Gesture_Settings.doubleTapTime) {
        AddEvent(GESTURE_TAP, x, y, previousX, previousY, false);
        state = STATE_FINISHED;
        return;
    }
    if (!TouchHeld(touch)) return;
    // UpdateMotion has just moved x and y to the second press, while startX and startY are still
    // those of the first, so this is the distance between the two presses.
    const float apart = Inches(static_cast<float>(x - startX), static_cast<float>(y - startY));
    if (apart < Gesture_Settings.doubleTapDistance) Start<CGestureDoubleTap>(touch, now, x, y, x, y);
    else AddEvent(GESTURE_TAP, x, y, previousX, previousY, false);
    state = STATE_FINISHED;
}

class CGestureUnknown : public CGesture {
public:
    CGestureUnknown() : CGesture(KIND_UNKNOWN) {}
    void Update(int64_t now) override
    {
        UpdateMotion(now);
        if (TouchHeld(touch)) {
            // With the default time, a still touch held for exactly 160000 microseconds waits on;
            // one microsecond more makes it a drag.
            if (now - startTime <= Gesture_Settings.dragTime && !Moved()) return;
            Start<CGestureDrag>(touch, now, startX, startY, startX, startY);
        } else {
            // The press's starting point is handed on, because the tap compares the next press
            // with it.
            Start<CGestureTap>(touch, now, x, y, startX, startY);
        }
        state = STATE_FINISHED;
    }
};

void DestroyEvents()
{
    DsMutexLock lock;
    for (GestureEvent& event : g_Events) DsMap_DestroyHeld(event.map);
    g_Events.clear();
}

bool Eligible(CInstance* instance, uint64_t pass)
{
    return instance && instance->InPass(pass);
}

void Fire(const GestureEvent& event)
{
    // One pass number covers both the targets and the global event, so an instance made by a
    // handler of this event gets a later creation step.
    const uint64_t pass = EventPassCounter++;
    Gesture_EventData = event.map.handle;
    for (int32_t id : event.targets) {
        // Looked up by id at each turn, since an earlier handler may have removed the instance.
        CInstance* instance = Instance_Find(id);
        if (!Eligible(instance, pass)) continue;
        CGameObject* object = Object_Get(instance->object_index);
        if (object && object->HasEvent(EVENT_GESTURE, event.subKind))
            PerformEventForInstance(instance, instance, EVENT_GESTURE, event.subKind);
    }
    const int32_t global = GESTURE_GLOBAL + event.subKind;
    Event_WalkListed(EVENT_GESTURE, global, [&](CInstance* instance) {
        if (Eligible(instance, pass)) PerformEventForInstance(instance, instance, EVENT_GESTURE, global);
    });
    Gesture_EventData = -1;
}
}  // namespace

void Gesture_Update() { Gesture_UpdateAt(static_cast<int64_t>(Timing_Microseconds())); }

void Gesture_UpdateAt(int64_t now)
{
    if (!LayerMode) return;
    // The maps of the previous update are destroyed here rather than after firing, so they last
    // until this call unless the game destroys them itself.
    DestroyEvents();
    // Gestures started during the walk are updated in it too.
    for (size_t i = 0; i < g_Active.size(); ++i) {
        CGesture* gesture = g_Active[i].get();
        gesture->Update(now);
        // Set after Update, which needs the previous frame's time to work out a drag's speed.
        gesture->lastUpdate = now;
    }
    // Fired only once the walk is over, so the handlers don't run in the middle of a gesture's
    // Update.
    for (size_t i = 0; i < g_Events.size(); ++i) Fire(g_Events[i]);
    // Must come before the search below: a finished gesture would otherwise still count as
    // following its touch.
    std::erase_if(g_Active, [](const std::unique_ptr<CGesture>& g) { return g->state == STATE_FINISHED; });
    for (int touch = 0; touch < IO_DEVICE_COUNT; ++touch) {
        if (!TouchHeld(touch)) continue;
        const bool followed = std::any_of(g_Active.begin(), g_Active.end(),
                                          [touch](const std::unique_ptr<CGesture>& g) { return g->IsTouch(touch); });
        if (!followed) {
            const int32_t x = IO_Input.deviceX[touch], y = IO_Input.deviceY[touch];
            // Added after the walk, so its first Update comes in the next frame.
            Start<CGestureUnknown>(touch, now, x, y, x, y);
        }
    }
}

// Gesture ids start again from 0; the dots per inch are left as they are.
void Gesture_Reset()
{
    DestroyEvents();
    g_Active.clear();
    g_Created = 0;
    Gesture_EventData = -1;
    Gesture_Settings = GestureSettings{};
}

void Gesture_PerformEventWithData(CInstance* instance, int32_t kind, int32_t number, int32_t map)
{
    // The map remains the caller's: it is neither held nor destroyed here.
    Gesture_EventData = map;
    PerformEventForInstance(instance, instance, kind, number);
    Gesture_EventData = -1;
}
