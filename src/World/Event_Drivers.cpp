/*
 * Raises the events that follow from game state: steps, alarms, timelines, room and view bounds,
 * asynchronous results and joysticks. Apart from the joystick part, a driver takes a value from
 * EventPassCounter, walks instances and passes those that belong to the pass on to Event_Main.
 * HandleOther turns the enabled views into ViewRegion records once and shares them between its two
 * view passes. The joystick part polls the host and raises its events through Event_Input, keeping
 * the connection bits and the answer to whether any object listens until Joystick_Reset.
 */
#include "World/Event_Drivers.h"

#include <algorithm>
#include <cmath>

#include "Code/Code_Profiler.h"
#include "Host/Host_Joystick.h"
#include "World/Camera.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Object_Lists.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"
#include "Sprite/Sprite_Main.h"
#include "World/TimeLine_Main.h"
#include "GameData/GameHeader.h"
#include "Options/Options_Runner.h"
#include "World/Collision.h"
#include "World/Event_Input.h"

uint64_t EventPassCounter = 0;
int32_t async_load = -1;
int32_t IapDataMapId = -1;

namespace {
constexpr uint32_t kJoystickCheck = 0x10000;
// Bits 0 and 1 say that joystick 0 or 1 is connected. The kJoystickCheck bit asks Joystick_Step
// for a fresh lookup; it starts set so that the first step with a listening object does one.
uint32_t g_JoystickBits = kJoystickCheck;
bool g_AnyJoystickEvent = false;
// Tells "counted and found none" apart from "not counted yet", so that a game without joystick
// events counts its lists just once.
bool g_AnyJoystickEventKnown = false;

// Visits the instances of every object in list (kind, sub) that existed when the pass began.
template <typename Visit>
void WalkObjectList(int32_t kind, int32_t subKind, uint64_t pass, Visit visit)
{
    Event_WalkListed(kind, subKind, [&](CInstance* instance) {
        if (instance->InPass(pass)) visit(instance);
    });
}

bool HasShape(const CInstance* instance)
{
    // Either index is enough. Without a shape the callers fall back to the x, y point, or skip the
    // instance where only a box makes sense.
    return Sprite_Exists(instance->sprite_index) || Sprite_Exists(instance->mask_index);
}

void FreshBox(CInstance* instance)
{
    // The box is brought up to date lazily, so this must run before any bbox field is read;
    // otherwise the tests could use the box of an earlier position.
    if (instance->m_bboxDirty) instance->ComputeBoundingBox();
}

// A view's area in room coordinates. The min and max fields are the box around it. Corners and
// edges are filled only when turned is not 0, and only then may the edge tests be used. turned is
// -1 for a camera, the angle for a turned view and 0 for an upright one, where the box alone
// decides.
struct ViewRegion {
    int32_t minX, minY, maxX, maxY;
    float cx[4], cy[4];  // corners
    float ex[4], ey[4];  // edges: corner k+1 minus corner k
    float turned;
};

bool OuterSide(const ViewRegion& r, int k, float px, float py)
{
    // The sign of the cross product of the edge and the vector from its first corner to the point.
    // For an edge from (0, 100) to (200, 100), the point (50, 120) gives 200 * 20 = 4000, which is
    // outside as y grows downwards, and (50, 80) gives -4000. A point on the line gives 0 and
    // counts as outer.
    return r.ex[k] * (py - r.cy[k]) - r.ey[k] * (px - r.cx[k]) >= 0;
}

// A view of any size (a saved game or a script may set one far beyond the
// room) gives bounds held within the s32 range.
int32_t BoundOf(float v)
{
    // Clamping leaves a NaN as it is, and converting that to an integer is undefined. The clamp
    // works in double because float cannot hold 2147483647 and would round it up, out of range.
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0));
}

// Needs all four corners set, in order around the outline, since each edge runs from one corner to
// the next and the last one returns to corner 0.
void FinishCorners(ViewRegion& r)
{
    float minX = r.cx[0], maxX = r.cx[0], minY = r.cy[0], maxY = r.cy[0];
    for (int k = 1; k < 4; ++k) {
        // fmin and fmax ignore a NaN operand, so a bound is NaN only when that coordinate is NaN
        // in all four corners.
        minX = std::fmin(minX, r.cx[k]);
        maxX = std::fmax(maxX, r.cx[k]);
        minY = std::fmin(minY, r.cy[k]);
        maxY = std::fmax(maxY, r.cy[k]);
    }
    r.minX = BoundOf(minX);
    r.maxX = BoundOf(maxX);
    r.minY = BoundOf(minY);
    r.maxY = BoundOf(maxY);
    for (int k = 0; k < 4; ++k) {
        r.ex[k] = r.cx[(k + 1) % 4] - r.cx[k];
        r.ey[k] = r.cy[(k + 1) % 4] - r.cy[k];
    }
}

ViewRegion MakeRegion(const RoomView& view)
{
    ViewRegion r{};
    const float w = view.viewWidth, h = view.viewHeight;
    if (LayerMode) {
        Camera* camera = CameraList::GetCamera(view.camera);
        // Without a camera the region stays all zero: an upright box holding just the point (0,
        // 0).
        if (!camera) return r;
        // A camera moved this step still holds the matrices of its old place.
        if (camera->IsViewChanged()) camera->Update();
        const Matrix inverse = camera->GetInvViewProjMat();
        const float* m = &inverse.m[0][0];
        static const float kPoints[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (int k = 0; k < 4; ++k) {
            // Takes the corners of clip space back into the room through the inverse matrix. The z
            // terms and the division by w are left out, so the result holds for a flat,
            // orthographic projection.
            r.cx[k] = kPoints[k][0] * m[0] + kPoints[k][1] * m[4] + m[12];
            r.cy[k] = kPoints[k][0] * m[1] + kPoints[k][1] * m[5] + m[13];
        }
        FinishCorners(r);
        r.turned = -1;
    } else if (view.angle > 0.0001f) {
        // Degrees to radians, negated because y grows downwards in the room. With a 200 by 100
        // view at 90 degrees, the corner offset (-100, 50) turns into (50, 100) from the view's
        // centre.
        const float a = view.angle * -0.017453292f;
        const float c = std::cos(a), s = std::sin(a);
        const float centreX = view.viewX + w / 2, centreY = view.viewY + h / 2;
        const float dx[4] = {-w / 2, w / 2, w / 2, -w / 2}, dy[4] = {h / 2, h / 2, -h / 2, -h / 2};
        for (int k = 0; k < 4; ++k) {
            r.cx[k] = centreX + dx[k] * c - dy[k] * s;
            r.cy[k] = centreY + dx[k] * s + dy[k] * c;
        }
        FinishCorners(r);
        r.turned = view.angle;
    } else {
        r.minX = static_cast<int32_t>(std::lround(view.viewX));
        r.minY = static_cast<int32_t>(std::lround(view.viewY));
        // The sum is rounded, not its parts: 10.4 + 320.4 = 330.8 gives 331, where rounding each
        // first would give 330.
        r.maxX = static_cast<int32_t>(std::lround(view.viewX + w));
        r.maxY = static_cast<int32_t>(std::lround(view.viewY + h));
        r.turned = 0;
    }
    return r;
}

bool BoxTouches(const CInstance* i, const ViewRegion& r)
{
    // Bounds are inclusive: a box whose right side equals minX still touches the region.
    return !(i->bbox_right < r.minX || i->bbox_left > r.maxX || i->bbox_bottom < r.minY || i->bbox_top > r.maxY);
}

// Whether all four corners of the box lie on the outer side of one same edge.
bool BoxBeyondOneEdge(const CInstance* i, const ViewRegion& r)
{
    const float px[4] = {float(i->bbox_left), float(i->bbox_right), float(i->bbox_right), float(i->bbox_left)};
    const float py[4] = {float(i->bbox_top), float(i->bbox_top), float(i->bbox_bottom), float(i->bbox_bottom)};
    for (int k = 0; k < 4; ++k) {
        int outside = 0;
        for (int c = 0; c < 4; ++c) outside += OuterSide(r, k, px[c], py[c]) ? 1 : 0;
        // All four corners beyond one edge prove that box and view are apart. Corners beyond
        // different edges prove nothing, as a box that encloses the whole view has them too.
        if (outside == 4) return true;
    }
    return false;
}

// Whether any corner of the box lies strictly on the outer side of any edge.
bool BoxCrossesAnEdge(const CInstance* i, const ViewRegion& r)
{
    const float px[4] = {float(i->bbox_left), float(i->bbox_right), float(i->bbox_right), float(i->bbox_left)};
    const float py[4] = {float(i->bbox_top), float(i->bbox_top), float(i->bbox_bottom), float(i->bbox_bottom)};
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < 4; ++c) {
            if (r.ex[k] * (py[c] - r.cy[k]) - r.ey[k] * (px[c] - r.cx[k]) > 0) return true;
        }
    }
    return false;
}

bool ViewEnabled(const CGameRoom* room, int v)
{
    // v must be a valid index into the room's views; the callers loop below ROOM_VIEWS.
    return room->enableViews && room->views[v].visible;
}

// Raises the event on leaving the room, not on every step spent outside. m_outsideRoom remembers
// the last result and is cleared once the instance is found inside again, which arms the event for
// the next exit.
void OutsideRoom(CGameRoom* room)
{
    const float W = static_cast<float>(room->width), H = static_cast<float>(room->height);
    const uint64_t pass = EventPassCounter++;
    WalkObjectList(EVENT_OTHER, 0, pass, [&](CInstance* i) {
        bool inside;
        if (HasShape(i)) {
            FreshBox(i);
            inside = i->bbox_right >= 0 && i->bbox_left <= W && i->bbox_bottom >= 0 && i->bbox_top <= H;
        } else {
            inside = i->x >= 0 && i->x <= W && i->y >= 0 && i->y <= H;
        }
        if (inside) {
            i->m_outsideRoom = false;
        } else {
            if (!i->m_outsideRoom) PerformEventForInstance(i, i, EVENT_OTHER, 0);
            // Set after the event, so it stays true for this step even if the event moved the
            // instance back; the next pass sees it inside and clears it.
            i->m_outsideRoom = true;
        }
    });
}

void IntersectBoundary(CGameRoom* room)
{
    const float W = static_cast<float>(room->width), H = static_cast<float>(room->height);
    const uint64_t pass = EventPassCounter++;
    WalkObjectList(EVENT_OTHER, 1, pass, [&](CInstance* i) {
        bool crossing;
        if (HasShape(i)) {
            FreshBox(i);
            // True unless the box lies wholly within the room, so a box completely outside counts
            // as well. Nothing is remembered here: the event repeats each step while this holds.
            crossing = !(i->bbox_left >= 0 && i->bbox_right <= W && i->bbox_top >= 0 && i->bbox_bottom <= H);
        } else {
            crossing = i->x < 0 || i->x > W || i->y < 0 || i->y > H;
        }
        if (crossing) PerformEventForInstance(i, i, EVENT_OTHER, 1);
    });
}

void OutsideViews(CGameRoom* room, const ViewRegion* regions)
{
    // One pass value covers all the views, so an instance made by the event of one view is also
    // left out of the views after it.
    const uint64_t pass = EventPassCounter++;
    for (int v = 0; v < ROOM_VIEWS; ++v) {
        if (!ViewEnabled(room, v)) continue;
        const ViewRegion& r = regions[v];
        WalkObjectList(EVENT_OTHER, 40 + v, pass, [&](CInstance* i) {
            bool run;
            if (HasShape(i)) {
                FreshBox(i);
                // The box test settles most of the area; a turned view also needs the edge test,
                // because its enclosing box has corners that the view itself does not cover.
                run = !BoxTouches(i, r) || (r.turned != 0 && BoxBeyondOneEdge(i, r));
            } else {
                const bool inBox = i->x >= r.minX && i->x <= r.maxX && i->y >= r.minY && i->y <= r.maxY;
                run = !inBox;
                // Runs only for a point within the box of a turned view, and stops at the first
                // edge that has the point on its outer side.
                for (int k = 0; inBox && r.turned != 0 && k < 4 && !run; ++k) run = OuterSide(r, k, i->x, i->y);
            }
            if (run) PerformEventForInstance(i, i, EVENT_OTHER, 40 + v);
        });
    }
}

void ViewBoundaries(CGameRoom* room, const ViewRegion* regions)
{
    const uint64_t pass = EventPassCounter++;
    for (int v = 0; v < ROOM_VIEWS; ++v) {
        if (!ViewEnabled(room, v)) continue;
        const ViewRegion& r = regions[v];
        WalkObjectList(EVENT_OTHER, 50 + v, pass, [&](CInstance* i) {
            if (!HasShape(i)) return;
            FreshBox(i);
            if (!BoxTouches(i, r)) return;
            bool run;
            if (r.turned == 0) {
                // Strict comparisons make touching the border count: in a view from 0 to 320, a
                // box with its left side at 0 raises the event and one at 1 to 319 does not.
                run = !(i->bbox_right < r.maxX && i->bbox_left > r.minX && i->bbox_bottom < r.maxY &&
                        i->bbox_top > r.minY);
            } else {
                // First rules out a box that meets only the empty corners of the enclosing box,
                // then asks whether some part sticks out of the view.
                run = !BoxBeyondOneEdge(i, r) && BoxCrossesAnEdge(i, r);
            }
            if (run) PerformEventForInstance(i, i, EVENT_OTHER, 50 + v);
        });
    }
}

// Sums the lists of four directions and eight buttons for each of the two joysticks. Sub-kinds 20
// and 35, between the two groups, are never raised and so are not counted.
int32_t CountJoystickObjects()
{
    int32_t total = 0;
    for (int s = 16; s <= 19; ++s) total += Object_EventListCount(EVENT_MOUSE, s);
    for (int s = 21; s <= 28; ++s) total += Object_EventListCount(EVENT_MOUSE, s);
    for (int s = 31; s <= 34; ++s) total += Object_EventListCount(EVENT_MOUSE, s);
    for (int s = 36; s <= 43; ++s) total += Object_EventListCount(EVENT_MOUSE, s);
    return total;
}

void RaiseJoystickEvents(int id, int32_t firstAxisEvent, int32_t firstButtonEvent)
{
    HostJoystickInfo info;
    if (!HJoy_GetPosEx(id, &info)) return;
    // Positions from 20000 to 44000 are a dead zone without an axis event. The offsets follow the
    // order left, right, up, down, so y = 15000 on joystick 0 raises 16 + 2 = 18. These are
    // levels, not changes: a stick held over raises its event on every call.
    if (info.x < 20000) IO_PerformJoystickEvent(firstAxisEvent);
    if (info.x > 44000) IO_PerformJoystickEvent(firstAxisEvent + 1);
    if (info.y < 20000) IO_PerformJoystickEvent(firstAxisEvent + 2);
    if (info.y > 44000) IO_PerformJoystickEvent(firstAxisEvent + 3);
    for (int b = 0; b < 8; ++b) {
        // Bit b stands for button b: with buttons 0x5 on joystick 0, events 21 and 23 are raised.
        if (info.buttons & (1u << b)) IO_PerformJoystickEvent(firstButtonEvent + b);
    }
}
}  // namespace

int32_t Event_ListPositionAfter(int32_t kind, int32_t subKind, int32_t done)
{
    const int32_t* items = PerEventObjectLists[kind][subKind].items;
    const int32_t count = PerEventObjectCounts[kind][subKind];
    // With the list {2, 5, 9} and done 5, this ends at 2, the place of 9. It works as well when
    // done itself has left the list: done 6 also gives 2.
    int32_t k = 0;
    while (k < count && items[k] <= done) ++k;
    return k;
}

void HandleStep(int32_t subKind)
{
    const ProfilerSection section(SECTION_HANDLE_STEP);
    const uint64_t pass = EventPassCounter++;
    // Kept for the whole pass, so instances of the same object that follow each other share one
    // search for the handler.
    EventLookup lookup;
    EventWalk walk(EVENT_STEP, subKind);
    WalkObjectList(EVENT_STEP, subKind, pass, [&](CInstance* instance) { walk.Perform(instance, instance, lookup); });
}

void HandleAlarm()
{
    const ProfilerSection section(SECTION_HANDLE_ALARM);
    const uint64_t pass = EventPassCounter++;
    for (int32_t a = 0; a < 12; ++a) {
        WalkObjectList(EVENT_ALARM, a, pass, [&](CInstance* instance) {
            InstanceExtra* extra = instance->m_extra;
            if (!extra || extra->alarm[a] < 0) return;
            // Counts down before the event, so the event's code can set the alarm again. A value
            // of 1 fires in this pass and 3 in the third; 0 drops to -1, which means off, without
            // firing. Only objects listed for alarm a get here, so an alarm of any other object
            // does not count down.
            extra->alarm[a] -= 1;
            if (extra->alarm[a] == 0) PerformEventForInstance(instance, instance, EVENT_ALARM, a);
        });
    }
}

void Timeline_Step()
{
    if (!Run_Room) return;
    const uint64_t pass = EventPassCounter++;
    for (CInstance* instance = Run_Room->activeInstances.first; instance;) {
        // Taken before any moment runs, since a moment may destroy the instance and its link.
        CInstance* next = instance->m_next;
        InstanceExtra* e = instance->m_extra;
        if (!instance->InPass(pass) || !e || !e->timeline_running) {
            instance = next;
            continue;
        }
        const int32_t t = e->timeline_index;
        CTimeLine* timeline = t >= 0 ? TimeLine_Get(t) : nullptr;
        if (!timeline || timeline->GetMomentCount() == 0) {
            instance = next;
            continue;
        }
        // Copied first, so that a moment which changes position or speed does not alter the range
        // of moments being run.
        const float p = e->timeline_position, s = e->timeline_speed, q = e->timelinePrevious;
        if (s > 0) {
            const int32_t end = timeline->FirstMomentFrom(static_cast<double>(p + s));
            // The range takes in p and leaves out p + s: at position 4 and speed 2, moments at 4
            // and 5 run, and one at 6 waits for the next step, which starts there.
            for (int32_t k = timeline->FirstMomentFrom(p); k < end; ++k) PerformTimelineMoment(instance, instance, t, k);
        } else if (s == 0) {
            const int32_t end = timeline->FirstMomentFrom(p);
            // At speed 0 only a position set by code can pass moments: going from 3 to 8 runs
            // those from 3 up to but not including 8. As the previous position is then set to p,
            // the next step finds an empty range.
            for (int32_t k = timeline->FirstMomentFrom(q); k < end; ++k) PerformTimelineMoment(instance, instance, t, k);
        } else {
            // Backwards mirrors forwards: the moments with p + s < time <= p, descending.
            const int32_t end = timeline->LastMomentUpTo(static_cast<double>(p + s));
            for (int32_t k = timeline->LastMomentUpTo(p); k > end; --k) PerformTimelineMoment(instance, instance, t, k);
        }
        // The moments may have deleted the timeline or changed the instance's.
        if (e->timeline_position == p) e->timeline_position = p + s;
        e->timelinePrevious = p;
        // The wrap follows the timeline that ran, even when a moment switched
        // the instance to another; a moment that deleted it leaves none to wrap at.
        if (e->timeline_loop && TimeLine_Get(t) == timeline && timeline->GetMomentCount() > 0) {
            const float last = static_cast<float>(timeline->GetMomentTime(timeline->GetMomentCount() - 1));
            // The position must be past the last moment, not on it: with the last at 10, position
            // 10 is kept so that this moment still runs in the next step, and 11 wraps to 0.
            if (s >= 0 && e->timeline_position > last) e->timeline_position = 0;
            if (s < 0 && e->timeline_position < 0) e->timeline_position = last;
        }
        instance = next;
    }
}

void HandleOther()
{
    const ProfilerSection section(SECTION_HANDLE_OTHER);
    CGameRoom* room = Run_Room;
    if (!room) return;
    OutsideRoom(room);
    IntersectBoundary(room);
    ViewRegion regions[ROOM_VIEWS];
    // Built after the two room passes, so a view moved by their events is seen at its new place.
    // Both view passes then use these same regions, even if an event of the first moves a view.
    for (int v = 0; v < ROOM_VIEWS; ++v) regions[v] = ViewEnabled(room, v) ? MakeRegion(room->views[v]) : ViewRegion{};
    OutsideViews(room, regions);
    ViewBoundaries(room, regions);
}

void PerformAsyncEvent(int32_t map, int32_t subKind)
{
    switch (subKind) {
    // 66 and 68 are not accepted here, because PerformIapEvent and PerformNetworkEvent raise them
    // and handle their maps differently.
    case 60: case 61: case 62: case 63: case 64: case 67: case 69:
    case 70: case 71: case 72: case 73: case 74: case 75:
        break;
    default:
        return;
    }
    const uint64_t pass = EventPassCounter++;
    async_load = map;
    WalkObjectList(EVENT_OTHER, subKind, pass, [&](CInstance* instance) {
        // Calls PerformEvent directly and so skips the check for a pending room change that
        // PerformEventForInstance makes.
        PerformEvent(instance, instance, instance->object_index, EVENT_OTHER, subKind);
    });
    async_load = -1;
}

void PerformNetworkEvent(int32_t map)
{
    const uint64_t pass = EventPassCounter++;
    // Raised inside another asynchronous event (a connect to the game's own
    // server), it gives that event its async_load back.
    const int32_t outer = async_load;
    async_load = map;
    WalkObjectList(EVENT_OTHER, kNetworkEventSubKind, pass, [](CInstance* instance) {
        PerformEventForInstance(instance, instance, EVENT_OTHER, kNetworkEventSubKind);
    });
    async_load = outer;
}

void PerformIapEvent(int32_t map)
{
    const uint64_t pass = EventPassCounter++;
    IapDataMapId = map;
    WalkObjectList(EVENT_OTHER, kIapEventSubKind, pass, [](CInstance* instance) {
        PerformEventForInstance(instance, instance, EVENT_OTHER, kIapEventSubKind);
    });
    IapDataMapId = -1;  // the caller destroys the map
}

void Joystick_UpdateConnected()
{
    // Replaces just the two connection bits and keeps the others, so a pending lookup request
    // survives a call from elsewhere.
    g_JoystickBits = (g_JoystickBits & ~3u) | (HJoy_GetPos(0) ? 1u : 0u) | (HJoy_GetPos(1) ? 2u : 0u);
}

void Joystick_Step()
{
    if (NoDirectInput) return;
    if (!g_AnyJoystickEventKnown) {
        g_AnyJoystickEvent = CountJoystickObjects() > 0;
        g_AnyJoystickEventKnown = true;
    }
    if (!g_AnyJoystickEvent) return;
    // The lookup is done once per request. After it, a newly connected joystick is noticed only
    // when Joystick_UpdateConnected is called or the state is reset.
    if (g_JoystickBits & kJoystickCheck) {
        g_JoystickBits &= ~kJoystickCheck;
        Joystick_UpdateConnected();
    }
    // The numbers are the first direction and first button codes of each joystick, the same layout
    // that Event_MouseName decodes.
    if (g_JoystickBits & 1u) RaiseJoystickEvents(0, 16, 21);
    if (g_JoystickBits & 2u) RaiseJoystickEvents(1, 31, 36);
}

void Joystick_Reset()
{
    g_JoystickBits = kJoystickCheck;
    g_AnyJoystickEvent = g_AnyJoystickEventKnown = false;
}
