/*
 * Checks one movement pass over a room's instances by calling HandleInstanceMovement directly and
 * comparing positions afterwards. The fixture builds one object whose end-of-path handler is
 * recorded in eventmodule::Trace, so a test can tell from the trace whether a pass raised the
 * event. Each call is one step, and its result tells whether a physics world took over the
 * movement.
 */
#include "Runner/Run_Movement.h"

#include <gtest/gtest.h>

#include <vector>

#include "World/Event_Drivers.h"
#include "Physics/PhysicsWorld.h"
#include "World/WorldFixture.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/VertexFormat.h"
#include "Sprite/Sprite_Main.h"
#include "World/Collision.h"

namespace QS_FILE_ID {

namespace {
// Instances of one object whose end-of-path event runs code 0.
struct MovementPhase : WorldFixture {
    int32_t object = -1;

    CInstance& Add(float x, float y) { return *room.CreateInstance(x, y, object); }
    void SetUp() override
    {
        WorldFixture::SetUp();
        object = Object_CreateEmpty();
        eventmodule::SetHandler(Object_Get(object), EVENT_OTHER, EVENT_OTHER_END_OF_PATH, 0);
    }
};

TEST_F(MovementPhase, EveryActiveInstanceMovesByItsVelocity)
{
    CInstance& a = Add(10, 10);
    CInstance& b = Add(0, 0);
    a.SetHSpeed(3);
    b.SetDirection(270);
    b.SetSpeed(2);
    // The distance adds up over three passes: a goes from 10 to 10 + 3 * 3 = 19, and b, heading
    // down the screen at 270 degrees, reaches y = 3 * 2 = 6.
    for (int step = 0; step < 3; ++step) EXPECT_FALSE(HandleInstanceMovement(false));
    EXPECT_EQ(a.x, 19.0f);
    EXPECT_EQ(a.y, 10.0f);
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(b.y, 6.0f);
}

TEST_F(MovementPhase, FrictionAndGravityComeBeforeTheMove)
{
    CInstance& a = Add(0, 0);
    a.SetHSpeed(2);
    a.friction = 0.5f;
    a.gravity = 1;
    HandleInstanceMovement(false);
    // Friction has already cut the speed from 2 to 1.5, and gravity has added 1 downwards; moving
    // first would give (2, 0).
    EXPECT_EQ(a.x, 1.5f);
    EXPECT_EQ(a.y, 1.0f);
}

// An instance newer than the pass waits for the next: it neither moves nor
// ends its path.
TEST_F(MovementPhase, APathEndRunsTheEndOfPathEventOnceForInstancesOlderThanThePass)
{
    const int32_t index = Path_Add();
    CGamePath* path = Path_Get(index);
    path->SetClosed(false);
    path->AddPoint(0, 0, 100);
    path->AddPoint(10, 0, 100);

    CInstance& a = Add(0, 0);
    CInstance& young = Add(0, 0);
    a.SetPath(index, 5, 1, 0, false, 0);
    young.SetPath(index, 5, 1, 0, false, 0);
    young.m_creationStep = EventPassCounter + 2;  // as if made during the second pass

    // At 5 a step on a path 10 long, the first pass stops halfway and the second reaches the end.
    HandleInstanceMovement(true);
    EXPECT_TRUE(eventmodule::Trace.empty());
    EXPECT_EQ(a.x, 5.0f);
    HandleInstanceMovement(true);
    ASSERT_EQ(eventmodule::Trace.size(), 1u);
    EXPECT_EQ(eventmodule::Trace[0].self, a.id);
    EXPECT_EQ(eventmodule::Trace[0].kind, 7);
    EXPECT_EQ(eventmodule::Trace[0].number, 8);
    EXPECT_EQ(a.x, 10.0f);
    EXPECT_EQ(a.Extra().path_index, -1);
    EXPECT_EQ(young.Extra().path_index, index);
    EXPECT_EQ(young.x, 0.0f);
    HandleInstanceMovement(true);
    EXPECT_EQ(eventmodule::Trace.size(), 1u);
    EXPECT_EQ(a.x, 10.0f);  // the path left no velocity behind
    EXPECT_EQ(young.x, 5.0f);
}

TEST_F(MovementPhase, APhysicsWorldMovesTheInstancesInstead)
{
    PhysicsWorld world{0.1f, 30};
    room.physics = &world;
    CInstance& a = Add(0, 0);
    a.SetHSpeed(3);
    EXPECT_TRUE(HandleInstanceMovement(false));
    EXPECT_EQ(a.x, 0.0f);  // no body: nothing moves it
    // world is destroyed when this body returns, before the fixture's teardown, so the room must
    // drop its pointer first.
    room.physics = nullptr;  // the test's own world
}
}  // namespace

}  // namespace QS_FILE_ID
