// The instance, sprite, room, alarm, pause and timeline actions.
#include <cstdint>
#include <string>

#include "Base/Timing.h"
#include "Function/ActionFixture.h"
#include "World/Instance_Lookup.h"
#include "World/Object_Main.h"
#include "World/Room_Main.h"
#include "World/World_CommandInstance.h"
#include "World/World_CommandRoom.h"
#include "support/EventModule.h"

namespace QS_FILE_ID {

namespace {
// Calls the instance, sprite, alarm, timeline, sleep and room actions by name and checks the
// fields, event trace, pending room code and error reports they leave. SetUp registers one object,
// thing, and the tests place instances of it in the fixture's room to act as self. The relative
// flag is written straight into ArgumentRelative before a call. The sleep test swaps the timing
// clock for a fake one, and RoomActions adds a play order of two rooms and restores the global
// room afterwards.
struct InstanceActions : ActionFixture {
    int32_t thing = -1;
    void SetUp() override
    {
        ActionFixture::SetUp();
        thing = NewObject();
    }
};

TEST_F(InstanceActions, CreateTakesRelativePositionsAndMotionBeforeTheCreateEvent)
{
    float speedSeen = -1, directionSeen = -1;
    eventmodule::SetHandler(Object_Get(thing), EVENT_CREATE, 0, 0);
    // The hook samples speed and direction while the create event runs. Reading them after the
    // action could not tell whether the motion was set before or after the event.
    eventmodule::Hooks[0] = [&](CInstance* self, CInstance*) {
        // speedSeen starts at -1 and becomes 4 in the first event, so the second creation, which
        // has no motion, returns here and cannot overwrite the sample.
        if (speedSeen >= 0) return;  // the first create event only
        speedSeen = self->speed;
        directionSeen = self->direction;
    };
    // Placing self this way runs no create event: the trace below holds two entries, one for each
    // action.
    CInstance* self = room.CreateInstance(40, 30, thing);
    ArgumentRelative = true;
    // Relative to self at (40, 30), the offsets 5 and -5 give (45, 25); 4 and 90 are the speed and
    // direction.
    Act(self, "action_create_object_motion", {R(thing), R(5), R(-5), R(4), R(90)});
    ArgumentRelative = false;
    Act(self, "action_create_object", {R(thing), R(7), R(8)});

    ASSERT_EQ(eventmodule::Trace.size(), 2u);
    CInstance* moving = Instance_Find(eventmodule::Trace[0].self);
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(eventmodule::Trace[0].other, eventmodule::Trace[0].self) << "the new instance is its own other";
    EXPECT_FLOAT_EQ(moving->x, 45);
    EXPECT_FLOAT_EQ(moving->y, 25);
    EXPECT_FLOAT_EQ(speedSeen, 4) << "motion is set before the create event";
    EXPECT_FLOAT_EQ(directionSeen, 90);
    CInstance* still = Instance_Find(eventmodule::Trace[1].self);
    ASSERT_NE(still, nullptr);
    EXPECT_FLOAT_EQ(still->x, 7);
    EXPECT_FLOAT_EQ(still->y, 8);

    // Earlier reports are dropped so that LastReport can only hold what the next call says. The
    // unchanged trace size then shows that no instance ran a create event.
    ForgetErrors();
    Act(self, "action_create_object", {R(77), R(0), R(0)});
    EXPECT_NE(LastReport().find("Creating instance for non-existing object: 77"), std::string::npos);
    EXPECT_EQ(eventmodule::Trace.size(), 2u);
}

TEST_F(InstanceActions, CreateRandomPicksOnlyObjectsThatExist)
{
    CInstance* self = room.CreateInstance(0, 0, thing);
    const int32_t other = NewObject();
    // The pick is random, so it is repeated: if one of the three ids without an object could be
    // picked, 20 calls would hardly ever make 20 instances.
    for (int k = 0; k < 20; ++k)
        Act(self, "action_create_object_random", {R(90), R(-1), R(other), R(91), R(1), R(2)});
    EXPECT_EQ(Instance_Count(other), 20);
    EXPECT_EQ(Instance_Count(thing), 1) << "the others never stand in";

    ForgetErrors();
    Act(self, "action_create_object_random", {R(90), R(-1), R(92), R(91), R(1), R(2)});
    // Counting with -3 covers both objects: 20 of other and the single self of thing, so the last
    // call added nothing.
    EXPECT_EQ(Instance_Count(-3), 21);
    EXPECT_EQ(LastReport(), "") << "none existing: nothing, and no report";
}

TEST_F(InstanceActions, SpriteTransformMirrors)
{
    CInstance* self = room.CreateInstance(0, 0, thing);
    // Mirror 1 negates the x scale, 2 the y scale and 3 both; 4 is out of range and leaves the
    // scales as given, like 0.
    const struct {
        int32_t mirror;
        float xscale, yscale;
    } cases[] = {{0, 2, 3}, {1, -2, 3}, {2, 2, -3}, {3, -2, -3}, {4, 2, 3}};
    for (const auto& c : cases) {
        Act(self, "action_sprite_transform", {R(2), R(3), R(45), R(c.mirror)});
        EXPECT_FLOAT_EQ(self->image_xscale, c.xscale) << c.mirror;
        EXPECT_FLOAT_EQ(self->image_yscale, c.yscale) << c.mirror;
        EXPECT_FLOAT_EQ(self->image_angle, 45);
    }
    // Starting from frame 2 makes a kept frame distinguishable from one reset to 0 or set to -1.
    self->image_index = 2;
    Act(self, "action_sprite_set", {R(-1), R(-1), R(0.5)});
    EXPECT_FLOAT_EQ(self->image_index, 2) << "a negative subimage keeps the frame";
    EXPECT_FLOAT_EQ(self->image_speed, 0.5f);
    Act(self, "action_sprite_color", {R(0x0000FF), R(0.25)});
    EXPECT_EQ(self->image_blend, 0x0000FFu);
    EXPECT_FLOAT_EQ(self->image_alpha, 0.25f);
}

TEST_F(InstanceActions, RelativeAlarmsAddOnlyToARunningAlarm)
{
    CInstance* self = room.CreateInstance(0, 0, thing);
    // Only a counter above 0 is added to: 5 + 10 is 15, while -1 gives 10 and not 9. The last case
    // would pass the largest int32_t, so it stops at 2147483647.
    const struct {
        int32_t before;
        bool relative;
        int32_t after;
    } cases[] = {{5, true, 15}, {-1, true, 10}, {0, true, 10}, {5, false, 10}, {2147483640, true, 2147483647}};
    for (const auto& c : cases) {
        self->SetAlarm(0, c.before);
        ArgumentRelative = c.relative;
        Act(self, "action_set_alarm", {R(10), R(0)});
        EXPECT_EQ(self->GetAlarm(0), c.after) << c.before << (c.relative ? " relative" : "");
    }
}

TEST_F(InstanceActions, TimelineActionsStoreTheFields)
{
    CInstance* self = room.CreateInstance(0, 0, thing);
    // The arguments are index, position, a start choice where 1 means do not start, and the loop
    // choice.
    Act(self, "action_timeline_set", {R(3), R(12), R(1), R(1)});
    EXPECT_EQ(self->Extra().timeline_index, 3);
    EXPECT_FLOAT_EQ(self->Extra().timeline_position, 12);
    EXPECT_FALSE(self->Extra().timeline_running) << "do not start";
    EXPECT_TRUE(self->Extra().timeline_loop);
    Act(self, "action_timeline_start", {});
    EXPECT_TRUE(self->Extra().timeline_running);
    // From here values add to the stored ones: position 12 + 3 is 15, and speed 0.5 on top of the
    // initial 1 is 1.5.
    ArgumentRelative = true;
    Act(self, "action_set_timeline_position", {R(3)});
    Act(self, "action_set_timeline_speed", {R(0.5)});
    EXPECT_FLOAT_EQ(self->Extra().timeline_position, 15);
    EXPECT_FLOAT_EQ(self->Extra().timeline_speed, 1.5f);
    // Stopping also rewinds the position to 0, besides clearing the running flag.
    Act(self, "action_timeline_stop", {});
    EXPECT_FLOAT_EQ(self->Extra().timeline_position, 0);
    EXPECT_FALSE(self->Extra().timeline_running);
    Act(self, "action_timeline_set", {R(4), R(0), R(0), R(2)});
    EXPECT_TRUE(self->Extra().timeline_running);
    EXPECT_FALSE(self->Extra().timeline_loop) << "loop only for 1";
}

// A clock that moves only when waited on, and a microsecond per reading so
// that a spinning wait ends.
uint64_t g_fakeNanoseconds = 0;
uint64_t FakeNow()
{
    return g_fakeNanoseconds += 1000;
}
void FakeWait(int64_t microseconds)
{
    g_fakeNanoseconds += static_cast<uint64_t>(microseconds) * 1000;
}

TEST_F(InstanceActions, SleepWaitsAtMostThreeSeconds)
{
    Timing_SetSleepMargin(nullptr);
    // The clock is shared by the whole process, so the old one is kept and put back after the
    // loop.
    const TimingClock old = Timing_SetClock({FakeNow, FakeWait});
    CInstance* self = room.CreateInstance(0, 0, thing);
    // Waits are capped at 3000 ms, even for 1e300, which fits no integer type. Fractions count, so
    // 1.5 ms is 1500 microseconds, and a negative time waits as long as 0 does.
    const struct {
        double milliseconds;
        double microseconds;
    } cases[] = {{5000, 3000000}, {1.5, 1500}, {0, 0}, {-5, 0}, {1e300, 3000000}};
    for (const auto& c : cases) {
        const uint64_t before = g_fakeNanoseconds;
        Act(self, "action_sleep", {R(c.milliseconds), R(0)});
        // The tolerance of 5 microseconds leaves room for the clock readings, since each of them
        // moves the fake time by one.
        EXPECT_NEAR(static_cast<double>(g_fakeNanoseconds - before) / 1000, c.microseconds, 5) << c.milliseconds;
    }
    Timing_SetClock(old);
}

struct RoomActions : InstanceActions {
    // The fixture's own member room hides the global of that name, hence the ::. The initializer
    // runs at construction, before SetUp or a test can change the global.
    int32_t savedRoom = ::room;
    void SetUp() override
    {
        InstanceActions::SetUp();
        const int32_t first = Room_Add(), second = Room_Add();
        // The play order is handed over as raw bytes of 32-bit ids; the 2 passed with it counts
        // rooms, not bytes.
        const uint32_t order[] = {static_cast<uint32_t>(first), static_cast<uint32_t>(second)};
        Room_LoadOrder(reinterpret_cast<const uint8_t*>(order), 2);
        // Cleared so that a code seen later must come from the action under test.
        PendingRoomCode = -1;
    }
    void TearDown() override
    {
        PendingRoomCode = -1;
        ::room = savedRoom;
        Room_FreeAll();
        InstanceActions::TearDown();
    }
};

TEST_F(RoomActions, RoomQuestionsFollowThePlayOrder)
{
    CInstance* self = room.CreateInstance(0, 0, thing);
    ::room = Room_First();
    EXPECT_EQ(Ask(self, "action_if_previous_room", {}), 0);
    EXPECT_EQ(Ask(self, "action_if_next_room", {}), 1);
    // The action only leaves a request in PendingRoomCode; the current room does not change, so
    // the test moves ::room itself. With two rooms, the one after the first is the last.
    Act(self, "action_next_room", {});
    EXPECT_EQ(PendingRoomCode, Room_Last());
    ::room = Room_Last();
    EXPECT_EQ(Ask(self, "action_if_previous_room", {}), 1);
    EXPECT_EQ(Ask(self, "action_if_next_room", {}), 0);
    Act(self, "action_restart_game", {});
    EXPECT_EQ(PendingRoomCode, ROOMCODE_RESTART);
    Act(self, "action_end_game", {});
    EXPECT_EQ(PendingRoomCode, ROOMCODE_END);
}
}  // namespace

}  // namespace QS_FILE_ID
