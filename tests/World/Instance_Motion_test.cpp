/*
 * Checks how an instance moves: the link between hspeed and vspeed on one side and direction and
 * speed on the other, friction and gravity, and path following. Directions are in degrees,
 * counterclockwise from the right, while y grows downward, so 90 means a negative vspeed. Some
 * tests go through the script functions by way of Call, others use the instance's methods
 * directly. For paths, SetPath or F_PathStart places the instance, then each AdvancePath moves it
 * one step and reports whether an end was reached. State carries over between the steps of a test,
 * but each test gets a fresh self.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Code_Value.h"
#include "World/Instance.h"
#include "Function/Function_InstanceMotion.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"

namespace QS_FILE_ID {

namespace {
// GoogleTest builds a new fixture for each test, so self starts at (0, 0) without motion or path
// every time.
struct Motion : ::testing::Test {
    CInstance self{0, 0, 100000, -1, false};


    // Returns the index and not the path, because SetPath and F_PathStart take an index. A point's
    // speed is a percentage: 100 moves at the full path speed, 50 at half.
    static int32_t NewPath(std::initializer_list<PathPoint> points, int32_t kind = PATH_KIND_STRAIGHT, bool closed = false)
    {
        const int32_t index = Path_Add();
        CGamePath* path = Path_Get(index);
        path->SetKind(kind);
        path->SetClosed(closed);
        for (const PathPoint& p : points) path->AddPoint(p.x, p.y, p.speed);
        return index;
    }
    // An open straight path from (0, 0) to (100, 0) at full speed.
    static int32_t Line() { return NewPath({{0, 0, 100}, {100, 0, 100}}); }

    // Runs a script function with self as both instances. args has four slots, so values may hold
    // at most four numbers. The result starts undefined and must stay so, which shows that the
    // function returns nothing.
    void Call(void (*routine)(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*), std::initializer_list<double> values)
    {
        ScriptValue args[4];
        int n = 0;
        for (double v : values) args[n++] = ScriptValue_Real(v);
        ScriptValue result = ScriptValue_Undefined();
        routine(&result, &self, &self, n, args);
        EXPECT_EQ(result.kind, VALUE_UNDEFINED);
    }
};

TEST_F(Motion, DirectionAndSpeedFollowTheComponents)
{
    struct Case {
        float h, v, direction, speed;
    } cases[] = {
        {1, 0, 0, 1}, {0, 0, 0, 0}, {0, 2, 270, 2}, {0, -2, 90, 2}, {-3, 0, 180, 3}, {3, -4, 53.130104f, 5}, {-1, 1, 225, 1.4142135f},
    };
    for (const Case& c : cases) {
        self.hspeed = c.h;
        self.vspeed = c.v;
        self.ComputeDirectionSpeed();
        EXPECT_NEAR(self.direction, c.direction, 1e-4) << c.h << "," << c.v;
        // Negative zero equals zero in the comparison above, so only the sign bit can tell them
        // apart. Negating the angle of a rightward motion could produce it.
        EXPECT_FALSE(std::signbit(self.direction)) << c.h << "," << c.v;
        EXPECT_NEAR(self.speed, c.speed, 1e-5) << c.h << "," << c.v;
    }
}

TEST_F(Motion, MotionSetSnapsNearIntegersOnly)
{
    // The cosine of 90 degrees is not exactly zero in floating point, so the exact comparisons
    // below need the snap to whole numbers.
    Call(F_MotionSet, {90, 3});
    EXPECT_EQ(self.hspeed, 0.0f);
    EXPECT_FALSE(std::signbit(self.hspeed));
    EXPECT_EQ(self.vspeed, -3.0f);
    Call(F_MotionSet, {45, 2});
    EXPECT_NEAR(self.hspeed, 1.41421f, 1e-5);
    EXPECT_NEAR(self.vspeed, -1.41421f, 1e-5);
    // 1.41421 is too far from a whole number to be snapped; plain rounding would have given 1.
    EXPECT_NE(self.hspeed, 1.0f);
    // The angle is wrapped into the circle, -90 to 270, which points down.
    Call(F_MotionSet, {-90, 1});
    EXPECT_EQ(self.direction, 270.0f);
    EXPECT_EQ(self.vspeed, 1.0f);
}

TEST_F(Motion, MotionAddAddsAVector)
{
    Call(F_MotionSet, {0, 2});
    Call(F_MotionAdd, {90, 2});
    // (2, 0) plus (0, -2) gives (2, -2): direction 45 and speed the square root of 8.
    EXPECT_NEAR(self.hspeed, 2.0f, 1e-6);
    EXPECT_EQ(self.vspeed, -2.0f);
    EXPECT_EQ(self.direction, 45.0f);
    EXPECT_NEAR(self.speed, 2.8284271f, 1e-6);
}

TEST_F(Motion, FrictionStopsAtZeroAndNeverReverses)
{
    struct Case {
        float speed, friction, after;
    } cases[] = {{3, 5, 0}, {-3, 1, -2}, {3, 1, 2}, {2, -1, 3}, {0, 1, 0}, {-1, 4, 0}};
    // Friction moves speed toward zero by its amount and stops there: 3 - 5 gives 0, not -2, and
    // -3 with friction 1 gives -2. A negative friction speeds the instance up, from 2 to 3.
    for (const Case& c : cases) {
        self.direction = 0;
        // Both fields are set by hand, so they must agree with direction 0, where hspeed equals
        // speed.
        self.speed = self.hspeed = c.speed;
        self.friction = c.friction;
        self.ApplyFrictionGravity();
        EXPECT_EQ(self.speed, c.after) << c.speed << " - " << c.friction;
        EXPECT_EQ(self.hspeed, c.after) << c.speed << " - " << c.friction;
    }
}

TEST_F(Motion, GravityPullsAlongItsDirection)
{
    self.gravity = 0.5f;
    self.ApplyFrictionGravity();  // the default direction is down
    EXPECT_EQ(self.vspeed, 0.5f);
    // Gravity changes the components, and direction and speed are then worked out from them.
    EXPECT_EQ(self.direction, 270.0f);
    EXPECT_EQ(self.speed, 0.5f);

    CInstance other(0, 0, 100001, -1, false);
    other.gravity = 1;
    other.gravity_direction = 0;
    other.ApplyFrictionGravity();
    other.ApplyFrictionGravity();
    EXPECT_EQ(other.hspeed, 2.0f);
    EXPECT_EQ(other.direction, 0.0f);
}

TEST_F(Motion, ANegativeSpeedLastsUntilTheComponentsAreConverted)
{
    self.SetSpeed(-2);
    EXPECT_EQ(self.speed, -2.0f);
    EXPECT_EQ(self.hspeed, -2.0f);
    // Adding nothing still converts the components back. (-2, 0) becomes speed 2 at 180 degrees,
    // the same motion written another way.
    self.AddMotion(0, 0);
    EXPECT_EQ(self.speed, 2.0f);
    EXPECT_EQ(self.direction, 180.0f);
}

TEST_F(Motion, PathStartPlacesTheInstanceByDirectionAndMode)
{
    const int32_t line = Line();
    self.x = 7;
    self.y = 9;
    // The arguments are path, speed, end action and the absolute flag. A negative speed starts at
    // position 1, the far end, so x becomes 100.
    Call(F_PathStart, {static_cast<double>(line), -5, 0, 1});  // absolute, backwards
    EXPECT_EQ(self.Extra().path_index, line);
    EXPECT_EQ(self.Extra().path_position, 1.0f);
    EXPECT_EQ(self.x, 100.0f);
    EXPECT_EQ(self.Extra().path_xorigin, 0.0f);

    self.x = 7;
    self.y = 9;
    Call(F_PathStart, {static_cast<double>(line), 5, 1, 0});  // relative
    EXPECT_EQ(self.Extra().path_position, 0.0f);
    // In relative mode the path is shifted to begin at the instance, so x stays 7 and the origin
    // takes (7, 9).
    EXPECT_EQ(self.x, 7.0f);
    EXPECT_EQ(self.Extra().path_xorigin, 7.0f);
    EXPECT_EQ(self.Extra().path_yorigin, 9.0f);
    EXPECT_EQ(self.Extra().path_endaction, 1);

    // Path_Add must not have given out index 99 in this run. The failed start also drops the path
    // set just before.
    Call(F_PathStart, {99, 5, 0, 1});  // no such path
    EXPECT_EQ(self.Extra().path_index, -1);
}

TEST_F(Motion, PathEndOnlyForgetsThePath)
{
    Call(F_PathStart, {static_cast<double>(Line()), 10, 0, 1});
    self.AdvancePath();
    const float position = self.Extra().path_position;
    // Following a path leaves hspeed at 0, so a value is set here to show that F_PathEnd keeps it.
    self.hspeed = 4;
    Call(F_PathEnd, {});
    EXPECT_EQ(self.Extra().path_index, -1);
    EXPECT_EQ(self.Extra().path_position, position);
    EXPECT_EQ(self.Extra().path_speed, 10.0f);
    EXPECT_EQ(self.hspeed, 4.0f);
}

TEST_F(Motion, FollowingAPathMovesByItsSpeedAndLeavesNoVelocity)
{
    Call(F_PathStart, {static_cast<double>(Line()), 10, 0, 1});
    // Ten pixels on a path of 100 advance the position by 0.1. Nine steps stay short of the end;
    // the tenth reaches it and returns true.
    for (int step = 1; step <= 9; ++step) {
        EXPECT_FALSE(self.AdvancePath());
        EXPECT_NEAR(self.x, 10.0f * step, 1e-3);
    }
    EXPECT_EQ(self.direction, 0.0f);
    // The path moves x and y itself. A speed left here would move the instance a second time.
    EXPECT_EQ(self.speed, 0.0f);
    EXPECT_EQ(self.hspeed, 0.0f);
    EXPECT_TRUE(self.AdvancePath());
    EXPECT_EQ(self.Extra().path_index, -1);
    EXPECT_EQ(self.x, 100.0f);
}

TEST_F(Motion, EachEndActionAtEitherEnd)
{
    struct Case {
        float position, speed;
        int32_t action;
        bool keepsPath;
        float afterPosition, afterSpeed, afterX, afterOrigin;
    } cases[] = {
        {0.9f, 30, 0, false, 1.0f, 30, 100, 0},     // stop at the far end
        {0.1f, -30, 0, false, 1.0f, -30, 100, 0},   // stop at the start: placed on the last point
        {0.9f, 30, 1, true, 0.2f, 30, 20, 0},       // restart
        {0.1f, -30, 1, true, 0.8f, -30, 80, 0},     // restart backwards
        {0.9f, 30, 2, true, 0.2f, 30, 120, 100},    // continue: laid end to end
        {0.1f, -30, 2, true, 0.8f, -30, -20, -100}, // continue backwards
        {0.9f, 30, 3, true, 0.8f, -30, 80, 0},      // reverse at the far end
        {0.1f, -30, 3, true, 0.2f, 30, 20, 0},      // reverse at the start
        {0.9f, 30, 7, false, 1.0f, 30, 100, 0},     // unknown action stops
    };
    const int32_t line = Line();
    // A speed of 30 is 0.3 of the path. From 0.9 that gives 1.2: restart wraps it to 0.2, reverse
    // reflects it to 0.8, and continue wraps to 0.2 and moves the origin by 100, so x is 120. From
    // 0.1 backwards it gives -0.2, handled likewise.
    for (const Case& c : cases) {
        // Sets everything anew, since the case before may have dropped the path or moved its
        // origin. The position must come after it, because SetPath places the instance at an end.
        self.SetPath(line, c.speed, 1, 0, false, c.action);
        self.EditExtra().path_position = c.position;
        EXPECT_TRUE(self.AdvancePath()) << c.action;
        EXPECT_EQ(self.Extra().path_index, c.keepsPath ? line : -1) << c.action;
        EXPECT_NEAR(self.Extra().path_position, c.afterPosition, 1e-5) << c.action;
        EXPECT_EQ(self.Extra().path_speed, c.afterSpeed) << c.action;
        EXPECT_NEAR(self.x, c.afterX, 1e-3) << c.action;
        EXPECT_NEAR(self.Extra().path_xorigin, c.afterOrigin, 1e-5) << c.action;
    }
}

TEST_F(Motion, ContinueMovesOnWithoutAJump)
{
    self.SetPath(Line(), 30, 1, 0, false, 2);
    float previous = self.x;
    // Twelve steps cover 360 pixels and pass the joins at 100, 200 and 300. Shifting the origin
    // there keeps each step at 30.
    for (int step = 0; step < 12; ++step) {
        self.AdvancePath();
        EXPECT_NEAR(self.x - previous, 30.0f, 1e-3) << step;
        previous = self.x;
    }
}

TEST_F(Motion, AtSpeedZeroTheEndActionRunsWithoutAnEvent)
{
    const int32_t line = Line();
    // restart: the position alternates between -1 and 0
    self.SetPath(line, 0, 1, 0, false, 1);
    // Position 0 counts as an end here, so restart runs its wrap without any movement: 0 - 1 gives
    // -1, and the next step adds 1. The result is false because speed is 0.
    EXPECT_FALSE(self.AdvancePath());
    EXPECT_EQ(self.Extra().path_position, -1.0f);
    EXPECT_FALSE(self.AdvancePath());
    EXPECT_EQ(self.Extra().path_position, 0.0f);
    // reverse: between 2 (the last point) and 0 (the first)
    self.SetPath(line, 0, 1, 0, false, 3);
    // Reflecting 0 about the far end gives 2 - 0 = 2, and the next step gives 2 - 2 = 0. Positions
    // past 1 place the instance on the last point.
    EXPECT_FALSE(self.AdvancePath());
    EXPECT_EQ(self.Extra().path_position, 2.0f);
    EXPECT_EQ(self.x, 100.0f);
    EXPECT_FALSE(self.AdvancePath());
    EXPECT_EQ(self.Extra().path_position, 0.0f);
    EXPECT_EQ(self.x, 0.0f);
    // stop: nothing changes
    self.SetPath(line, 0, 1, 0, false, 0);
    EXPECT_FALSE(self.AdvancePath());
    EXPECT_EQ(self.Extra().path_index, line);
    EXPECT_EQ(self.Extra().path_position, 0.0f);
}

TEST_F(Motion, ScaleAndOrientationMapThePathIntoTheRoom)
{
    self.x = 50;
    self.y = 50;
    self.SetPath(Line(), 25, 2, 90, true, 0);  // 200 pixels long, pointing up
    self.AdvancePath();
    // The step is measured on the scaled length: 25 / 200 = 0.125. With the path turned upward, y
    // falls from 50 to 25.
    EXPECT_NEAR(self.Extra().path_position, 0.125f, 1e-6);
    EXPECT_NEAR(self.x, 50.0f, 1e-3);
    EXPECT_NEAR(self.y, 25.0f, 1e-3);
    EXPECT_EQ(self.direction, 90.0f);
}

TEST_F(Motion, ANegativeScaleIsRefusedAndAZeroScaleHoldsTheInstanceOnTheOrigin)
{
    const int32_t line = Line();
    self.SetPath(line, 10, -1, 0, false, 0);
    EXPECT_EQ(self.Extra().path_index, -1);

    self.x = 40;
    self.y = 60;
    self.SetPath(line, 10, 0, 0, true, 1);
    // With scale 0 the path has no length to divide the speed by. The position stays at 0, and
    // restart neither runs nor reports an end.
    for (int step = 0; step < 3; ++step) {
        EXPECT_FALSE(self.AdvancePath());
        EXPECT_EQ(self.Extra().path_position, 0.0f);
        EXPECT_EQ(self.x, 40.0f);
        EXPECT_EQ(self.y, 60.0f);
    }
}

TEST_F(Motion, ClosedAndSmoothPathsAlongMotion)
{
    // A closed square: 400 long; a quarter is one side.
    self.SetPath(NewPath({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}, PATH_KIND_STRAIGHT, true), 100,
                 1, 0, false, 1);
    // The closing side back to (0, 0) is part of the length, so 100 of 400 pixels is one side. The
    // fourth step lands on the start and the fifth goes round again.
    const float square[][2] = {{100, 0}, {100, 100}, {0, 100}, {0, 0}, {100, 0}};
    for (const auto& corner : square) {
        self.AdvancePath();
        EXPECT_NEAR(self.x, corner[0], 1e-2);
        EXPECT_NEAR(self.y, corner[1], 1e-2);
    }

    // A smooth path through collinear points stays on their line, halfway at the middle point.
    self.SetPath(NewPath({{0, 0, 100}, {100, 0, 100}, {200, 0, 100}}, PATH_KIND_SMOOTH), 0, 1, 0, false, 0);
    self.EditExtra().path_position = 0.5f;
    // Not zero, but too small to change 0.5 in a float, so the instance is placed exactly at the
    // middle.
    self.EditExtra().path_speed = 1e-9f;
    self.AdvancePath();
    EXPECT_NEAR(self.x, 100.0f, 1e-2);
    EXPECT_NEAR(self.y, 0.0f, 1e-4);
}

TEST_F(Motion, PointSpeedsScaleTheAdvance)
{
    self.SetPath(NewPath({{0, 0, 50}, {100, 0, 50}}), 10, 1, 0, false, 0);
    self.AdvancePath();
    // 10 at 50 percent moves 5 pixels.
    EXPECT_NEAR(self.x, 5.0f, 1e-4);
}
}  // namespace

}  // namespace QS_FILE_ID
