/*
 * Runs the drivers that walk a room's instances and raise their alarm, step, outside, boundary,
 * timeline and asynchronous events. A test gives objects handlers with a code number, builds the
 * event lists, creates instances and calls a driver, then reads what ran from eventmodule::Trace.
 * The code number comes back in each trace entry and also selects the entry of eventmodule::Hooks
 * that lets a test act in the middle of an event. Handlers must be set before
 * Object_BuildEventLists, and the global lists the tests fill are released after each one.
 */
#include "World/Event_Drivers.h"

#include <utility>
#include <vector>

#include "World/Camera.h"
#include "World/Object_Lists.h"
#include "World/TimeLine_Main.h"
#include "World/WorldFixture.h"
#include "Code/Code_Main.h"
#include "support/TestSprites.h"

namespace QS_FILE_ID {

namespace {
struct EventDriversTest : WorldFixture {
    void TearDown() override
    {
        // Event lists, cameras, sprites and timelines are global and outlive the fixture object,
        // so they are emptied here or the next test would start with them.
        Object_FreeEventLists();
        CameraList::Clear();
        Sprite_Init();
        TimeLine_Free();
        WorldFixture::TearDown();
    }
    // Counts over the whole trace, so without a clear in between the result is a running total and
    // not the count of the last pass.
    int Count(int32_t code) const
    {
        int n = 0;
        for (const auto& call : eventmodule::Trace) n += call.code == code ? 1 : 0;
        return n;
    }
};
}  // namespace

TEST_F(EventDriversTest, OutsideRoomFiresOncePerExitAndBoundaryEveryStepOutside)
{
    const int32_t object = NewObject();
    eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, 0, 0);
    eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, 1, 1);
    Object_BuildEventLists();
    room.width = 100;
    room.height = 100;
    CInstance* instance = room.CreateInstance(50, 50, object);
    instance->sprite_index = instance->mask_index = -1;  // no shape: the point decides

    // Only x changes; y stays at 50, inside the room's height of 100. Each entry is the position
    // for one call of HandleOther.
    const float path[] = {50, -10, -20, 100, 101, 150};
    int outside[6], boundary[6];
    for (int k = 0; k < 6; ++k) {
        instance->x = path[k];
        HandleOther();
        outside[k] = Count(0);
        boundary[k] = Count(1);
    }
    // Leaves at -10, back in at 100 (the edge counts as inside), leaves again at 101.
    EXPECT_EQ((std::vector<int>(outside, outside + 6)), (std::vector<int>{0, 1, 1, 1, 2, 2}));
    // The boundary event runs at -10, -20, 101 and 150, which makes four, while the outside event
    // runs only at -10 and 101, where the instance has just left.
    EXPECT_EQ((std::vector<int>(boundary, boundary + 6)), (std::vector<int>{0, 1, 2, 2, 3, 4}));
}

TEST_F(EventDriversTest, AlarmsFireOnTheNthStepAndAnInstanceMadeInAPassIsNotVisitedByIt)
{
    const int32_t object = NewObject();
    eventmodule::SetHandler(Object_Get(object), EVENT_ALARM, 0, 0);
    eventmodule::SetHandler(Object_Get(object), EVENT_STEP, 0, 1);
    Object_BuildEventLists();
    CInstance* first = room.CreateInstance(0, 0, object);
    // The first alarm pass takes 2 to 1 and the second takes 1 to 0, which is when the event runs.
    first->EditExtra().alarm[0] = 2;
    CInstance* zero = room.CreateInstance(0, 0, object);
    zero->EditExtra().alarm[0] = 0;
    int made = 0;
    // Counts the step events and creates an instance in the first one only, so later events do not
    // keep adding more.
    eventmodule::Hooks[1] = [&](CInstance*, CInstance*) {
        if (made++ == 0) room.CreateInstance(0, 0, object);
    };
    HandleAlarm();
    HandleStep(0);
    EXPECT_EQ(made, 2) << "the new instance is not stepped in the pass that made it";
    EXPECT_EQ(Count(0), 0);
    HandleAlarm();
    HandleStep(0);
    EXPECT_EQ(Count(0), 1);
    // Entries 0 and 1 are the step events of the first round, so entry 2 is the first thing the
    // second round ran: the alarm, ahead of the steps.
    EXPECT_EQ(eventmodule::Trace[2].code, 0);
    EXPECT_EQ(eventmodule::Trace[2].self, first->id);
    EXPECT_EQ(first->Extra().alarm[0], 0);
    // Two passes have run and the value is -1, not -2, so an expired alarm does not go on counting
    // down.
    EXPECT_EQ(zero->Extra().alarm[0], -1) << "an alarm set to 0 never fires";
}

namespace {
// Events (7, 40) and (7, 50) of one instance against view 0, as code 0 and 1.
struct ViewCase {
    const char* what;
    bool layerMode;
    // The view's rectangle in room coordinates and its turn in degrees. With layerMode set, the
    // same numbers are given to a camera as well.
    float viewX, viewY, viewWidth, viewHeight, angle;
    float x, y;
    bool shape;  // a 10 x 10 sprite with its origin at the top left
    // How often each event must run in one pass: 0 or 1, as there is a single instance.
    int outside, boundary;
};
}  // namespace

// The step pass looks a handler up once for the instances of an object, and
// again when an instance's object differs or a handler changed the events.
TEST_F(EventDriversTest, TheStepPassRunsEachInstanceTheHandlerItsObjectHasWhenItsTurnComes)
{
    const int32_t parent = NewObject();
    const int32_t child = NewObject(parent);
    const int32_t other = NewObject();
    eventmodule::SetHandler(Object_Get(parent), EVENT_STEP, 0, 0);
    eventmodule::SetHandler(Object_Get(other), EVENT_STEP, 0, 1);
    Object_BuildEventLists();
    for (int k = 0; k < 3; ++k) room.CreateInstance(0, 0, child);
    for (int k = 0; k < 2; ++k) room.CreateInstance(0, 0, other);
    HandleStep(0);
    EXPECT_EQ(Count(0), 3) << "the child's instances run the handler inherited from the parent";
    EXPECT_EQ(Count(1), 2);
    // The child's instances are recorded under the parent, because the current object is the one
    // that holds the handler and not the one the instance belongs to.
    for (const auto& call : eventmodule::Trace)
        EXPECT_EQ(call.object, call.code == 0 ? parent : other) << "the object holding the handler is current";

    // The first child instance's step unsets the child's parent: the rest of
    // the pass finds no handler for the child any more.
    eventmodule::Trace.clear();
    // Clears both the parent's index and the pointer to it, then rebuilds the lists, so that
    // nothing inherited is left for the child while the pass is still running.
    eventmodule::Hooks[0] = [&](CInstance*, CInstance*) {
        Object_Get(child)->parent = -1;
        Object_Get(child)->parentObject = nullptr;
        Object_BuildEventLists();
    };
    HandleStep(0);
    // The first child instance ran its event before the change. The other two would make this 3 if
    // the pass kept the handler it had looked up at the start.
    EXPECT_EQ(Count(0), 1);
}

// The step pass sets the event's state once for all its instances: a run
// that leaves the relative flag set or another object current must not pass
// them on to the next run, and the pass puts back what was current before it.
TEST_F(EventDriversTest, EachStepRunStartsFromTheEventsOwnStateAndThePassPutsTheOuterOneBack)
{
    const int32_t object = NewObject();
    eventmodule::SetHandler(Object_Get(object), EVENT_STEP, 0, 0);
    Object_BuildEventLists();
    for (int k = 0; k < 3; ++k) room.CreateInstance(0, 0, object);
    std::vector<std::pair<bool, int>> seen;  // the flag and the depth as each run found them
    // Records the state first and spoils it afterwards, so whatever one run leaves behind would
    // show up in the next run's record.
    eventmodule::Hooks[0] = [&](CInstance*, CInstance*) {
        seen.emplace_back(ArgumentRelative, Event_Depth);
        ArgumentRelative = true;
        Event_CurrentObject = 77;
    };
    // The outer state is given values that the step event does not use, so the checks after the
    // pass can tell a restored value from a leftover one such as 77.
    ArgumentRelative = true;
    Event_CurrentObject = 5;
    Event_CurrentKind = 6;
    Event_CurrentNumber = 7;
    HandleStep(0);
    ASSERT_EQ(eventmodule::Trace.size(), 3u);
    for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_FALSE(seen[k].first) << "run " << k;
        // Depth is 1 in every run and 0 after the pass: the runs stand side by side and do not
        // nest.
        EXPECT_EQ(seen[k].second, 1) << "run " << k;
        EXPECT_EQ(eventmodule::Trace[k].object, object) << "run " << k;
        EXPECT_EQ(eventmodule::Trace[k].kind, EVENT_STEP) << "run " << k;
    }
    EXPECT_TRUE(ArgumentRelative);
    EXPECT_EQ(Event_CurrentObject, 5);
    EXPECT_EQ(Event_CurrentKind, 6);
    EXPECT_EQ(Event_CurrentNumber, 7);
    EXPECT_EQ(Event_Depth, 0);
    // The flag is global and was set by this test, so it is cleared for the next one.
    ArgumentRelative = false;
}

TEST_F(EventDriversTest, ViewRegionsDecideTheOutsideAndBoundaryEventsOfView0)
{
    // For the 45 degree cases a point is inside when its x and y distances from (50, 50) add up to
    // at most 70.7. (-15, -15) gives 65 + 65 = 130, outside, though it lies within the diamond's
    // bounding box of -20.7..120.7. The box at (10, 10) has one corner at 40 + 40 = 80, outside,
    // and the opposite one at about 31 + 31 = 62, inside, so it crosses the edge.
    static const ViewCase kCases[] = {
        {"point inside an unturned view", false, 100, 100, 200, 100, 0, 150, 150, false, 0, 0},
        {"point left of an unturned view", false, 100, 100, 200, 100, 0, 50, 150, false, 1, 0},
        {"point on the edge counts as inside", false, 100, 100, 200, 100, 0, 300, 200, false, 0, 0},
        {"box across the left edge", false, 100, 100, 200, 100, 0, 95, 150, true, 0, 1},
        {"box strictly inside", false, 100, 100, 200, 100, 0, 150, 150, true, 0, 0},
        {"box wholly outside", false, 100, 100, 200, 100, 0, 400, 150, true, 1, 0},
        // Turned by 45 degrees the view is a diamond around (50, 50) reaching 70.7 along each axis.
        {"point in the middle of a turned view", false, 0, 0, 100, 100, 45, 50, 50, false, 0, 0},
        {"point in a corner of the turned view's box", false, 0, 0, 100, 100, 45, -15, -15, false, 1, 0},
        {"box in a corner of the turned view's box", false, 0, 0, 100, 100, 45, -19, -19, true, 1, 0},
        {"box across a turned edge", false, 0, 0, 100, 100, 45, 10, 10, true, 0, 1},
        {"point inside a camera's view", true, 100, 100, 200, 100, 0, 150, 150, false, 0, 0},
        {"point outside a camera's view", true, 100, 100, 200, 100, 0, 50, 150, false, 1, 0},
        {"box across a camera's edge", true, 100, 100, 200, 100, 0, 295, 150, true, 0, 1},
        {"point beyond a turned camera's edge", true, 0, 0, 100, 100, 45, -15, -15, false, 1, 0},
    };
    const int32_t sprite = TestSprite_Add({1, 10, 10, 0, nullptr});
    const int32_t object = NewObject();
    eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, 40, 0);
    eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, 50, 1);
    Object_BuildEventLists();
    room.enableViews = true;
    for (const ViewCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // The room, the object and its handlers serve all the cases, but the trace and the cameras
        // start empty for each one, or the counts would add up.
        eventmodule::Reset();
        CameraList::Clear();
        LayerMode = c.layerMode;
        RoomView& view = room.views[0];
        view = RoomView{};
        view.visible = true;
        view.viewX = c.viewX;
        view.viewY = c.viewY;
        view.viewWidth = c.viewWidth;
        view.viewHeight = c.viewHeight;
        view.angle = c.angle;
        // In layer mode the view takes its region from the camera whose ID it carries, so one is
        // made and linked.
        if (c.layerMode) {
            Camera* camera = CameraList::CreateFromRoomView(&view);
            ASSERT_NE(camera, nullptr);
            camera->angle = c.angle;
            // The matrices are built around the centre of the view: for 100, 100, 200, 100 that is
            // (200, 150).
            camera->BuildOrthoMatrices(c.viewX + c.viewWidth / 2, c.viewY + c.viewHeight / 2);
            view.camera = camera->GetID();
        }
        CInstance* instance = room.CreateInstance(c.x, c.y, object);
        instance->sprite_index = c.shape ? sprite : -1;
        instance->mask_index = -1;
        // The sprite was written straight to its field after creation, so the box has to be marked
        // for recomputing or a stale one could be tested.
        instance->m_bboxDirty = true;
        HandleOther();
        EXPECT_EQ(Count(0), c.outside);
        EXPECT_EQ(Count(1), c.boundary);
        // An instance left over from this case would raise its own events in the next one and
        // spoil the counts.
        room.DeleteActiveInstances();
    }
}

TEST_F(EventDriversTest, AMovedCameraIsUpdatedBeforeItsViewIsTested)
{
    const int32_t object = NewObject();
    eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, 40, 0);
    Object_BuildEventLists();
    LayerMode = true;
    room.enableViews = true;
    room.views[0].visible = true;
    Camera* camera = CameraList::CreateFromRoomView(&room.views[0]);
    ASSERT_NE(camera, nullptr);
    camera->viewX = 0;
    camera->viewY = 0;
    camera->viewWidth = camera->viewHeight = 100;
    // The camera shows 0..100 both ways, so the centre is (50, 50), exactly where the instance
    // stands.
    camera->BuildOrthoMatrices(50, 50);
    room.views[0].camera = camera->GetID();
    CInstance* instance = room.CreateInstance(50, 50, object);
    instance->sprite_index = instance->mask_index = -1;
    HandleOther();
    EXPECT_EQ(Count(0), 0);

    // What camera_set_view_pos does in a step event: the position only.
    camera->SetViewX(200);
    // The matrices are not rebuilt here. The flag is the only sign that they are out of date, and
    // HandleOther has to act on it before testing the instance at 50 against a view that now
    // begins at 200.
    camera->viewChanged = 1;
    HandleOther();
    EXPECT_EQ(Count(0), 1) << "the instance is outside the camera's new view";
}

namespace {
// A new timeline whose moments at the given times each run the code index.
int32_t TimelineOf(std::initializer_list<int32_t> times, int32_t code)
{
    const int32_t index = TimeLine_Add();
    CTimeLine* timeline = TimeLine_Get(index);
    for (const int32_t time : times) {
        // The moment has to be added before FindMoment is asked for its slot below. The slot holds
        // the event's pointer stored as an integer.
        timeline->AddMoment(time, 0);
        auto* event = new CEvent();
        event->m_code = new CCode(code, 0);
        event->m_name = "";
        timeline->m_entries.items[timeline->FindMoment(time)] = reinterpret_cast<intptr_t>(event);
    }
    return index;
}
}  // namespace

TEST_F(EventDriversTest, ALoopingTimelineWrapsAtTheEndOfTheTimelineTheStepStartedWith)
{
    const int32_t object = NewObject();
    const int32_t shortOne = TimelineOf({0, 1}, 0);
    const int32_t longOne = TimelineOf({0, 10}, 1);
    CInstance* instance = room.CreateInstance(0, 0, object);
    instance->EditExtra().timeline_index = shortOne;
    instance->EditExtra().timeline_position = 1;
    instance->EditExtra().timeline_speed = 1;
    instance->EditExtra().timeline_running = true;
    instance->EditExtra().timeline_loop = true;
    // The last moment of the short timeline switches to the long one, as timeline_index = ... does.
    eventmodule::Hooks[0] = [&](CInstance* self, CInstance*) { self->EditExtra().timeline_index = longOne; };
    // The moment at 1 runs and switches timelines, then the position becomes 1 + 1 = 2. That is
    // past the short timeline's last moment, 1, so it wraps to 0; measured against the long one's
    // last moment, 10, it would have stayed at 2.
    Timeline_Step();
    ASSERT_EQ(eventmodule::Trace.size(), 1u);
    EXPECT_EQ(instance->Extra().timeline_index, longOne);
    EXPECT_EQ(instance->Extra().timeline_position, 0) << "past the last moment (1) of the timeline that ran";

    // A moment that deletes its own timeline leaves nothing to wrap at: the position goes on.
    const int32_t doomed = TimelineOf({0, 1}, 2);
    // Speed, running and loop are still set from the first half, so only the timeline and the
    // position need to be given again.
    instance->EditExtra().timeline_index = doomed;
    instance->EditExtra().timeline_position = 1;
    eventmodule::Hooks[2] = [&](CInstance*, CInstance*) { TimeLine_Delete(doomed); };
    Timeline_Step();
    EXPECT_EQ(instance->Extra().timeline_position, 2);
}

TEST_F(EventDriversTest, OnlyTheAsynchronousSubKindsRunAsAsynchronousEvents)
{
    const int32_t object = NewObject();
    for (int32_t sub = 0; sub <= 80; ++sub) eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, sub, 0);
    Object_BuildEventLists();
    room.CreateInstance(0, 0, object);
    // Every sub-kind from 0 to 80 has a handler, so a number absent from the result was turned
    // away by PerformAsyncEvent and not merely left without code. 65, 66 and 68 are such gaps
    // inside the range.
    for (int32_t sub = -1; sub <= 80; ++sub) PerformAsyncEvent(-1, sub);
    std::vector<int> ran;
    for (const auto& call : eventmodule::Trace) ran.push_back(call.number);
    EXPECT_EQ(ran, (std::vector<int>{60, 61, 62, 63, 64, 67, 69, 70, 71, 72, 73, 74, 75}));
}

}  // namespace QS_FILE_ID
