// Physics bodies in the states a game file puts them in, through the real
// runner: the body of a deactivated instance, and a binding refused for a
// shape of no size. The worlds take 10 room pixels to a metre.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace gamecode;

namespace {
// A number with six decimals.
std::string Fixed(const std::string& value)
{
    return Call("string_format", {value, Number(1), Number(6)});
}

std::string Own(const std::string& variable)
{
    return "push.v self.@" + variable + "\n";
}

// global.<name> = a new instance of object at (x, y) with a box body of that
// half size and density.
std::string Body(const std::string& name, int object, double x, double y, double halfWidth, double halfHeight,
                 double density)
{
    const std::string fixture = "fix_" + name;
    return Set(name, Call("instance_create", {Number(x), Number(y), Number(object)})) +
           Set(fixture, Call("physics_fixture_create", {})) +
           Do("physics_fixture_set_box_shape", {Var(fixture), Number(halfWidth), Number(halfHeight)}) +
           Do("physics_fixture_set_density", {Var(fixture), Number(density)}) +
           Do("physics_fixture_bind", {Var(fixture), Var(name)});
}

// The lines of the run that begin with tag, each without it.
std::vector<std::string> Tagged(const ProcessRun& run, const std::string& tag)
{
    std::vector<std::string> lines;
    for (std::string line : run.Lines(tag)) lines.push_back(line.substr(tag.size()));
    return lines;
}
}  // namespace

// A ball deactivated in the air leaves the world: it does not fall, touches
// nothing and raises no collision event, neither its own nor the floor's,
// while the frames in which it would have landed and rested go by. Activated
// again it comes back as it was, its speed and phy_active included, falls
// on and lands. A second ball, made inactive with phy_active before it was
// deactivated, comes back inactive and stays where it hung. At 50 frames a
// second under a gravity of 100 m/s², a ball that was not deactivated lands
// at about frame 13.
TEST(RunPhysicsBodyStates, ADeactivatedInstancesBodyLeavesTheWorldAndComesBackAsItWas)
{
    testgames::BytecodeGameParts game;
    gamedata::ObjectEntry floor, ball;
    floor.name = "obj_floor";
    ball.name = "obj_ball";
    const int32_t ballHit = game.code.Add("gml_Object_obj_ball_Collision_obj_floor",
                                          Show("hit ", SpaceJoined({Var("frame"), Own("id")})));
    const int32_t floorHit = game.code.Add("gml_Object_obj_floor_Collision_obj_ball",
                                           Show("floorhit ", SpaceJoined({Var("frame"), "push.v other.@id\n"})));
    ball.events[4] = {{1, ballHit}};
    floor.events[4] = {{2, floorHit}};
    game.moreObjects = {floor, ball};

    const std::string create = Set("frame", Number(0)) + Number(50) + "pop.v.v self.@room_speed\n" +
                               Do("physics_world_create", {Number(0.1)}) +
                               Do("physics_world_update_speed", {Number(500)}) +
                               Do("physics_world_gravity", {Number(0), Number(100)}) +
                               Body("floor", 1, 200, 200, 150, 8, 0) + Body("ball", 2, 100, 150, 8, 8, 1) +
                               Body("ball2", 2, 300, 150, 8, 8, 1) + Show("ball ", Var("ball"));
    const std::string state = SpaceJoined({Fixed(Own("y")), Fixed(Own("phy_linear_velocity_y")), Own("phy_active")});
    const std::string atDeactivation =
        WithTarget(Var("ball"), Show("before ", state)) +
        WithTarget(Var("ball2"), Number(0) + "pop.v.v self.@phy_active\n" + Show("before2 ", state)) +
        Do("instance_deactivate_object", {Var("ball")}) + Do("instance_deactivate_object", {Var("ball2")});
    const std::string atActivation = Do("instance_activate_object", {Var("ball")}) +
                                     Do("instance_activate_object", {Var("ball2")}) +
                                     WithTarget(Var("ball"), Show("back ", state)) +
                                     WithTarget(Var("ball2"), Show("back2 ", state));
    const std::string atEnd = WithTarget(Var("ball2"), Show("end2 ", state)) + Do("game_end", {});
    const std::string step = Set("frame", Var("frame") + Number(1) + "add.v.v\n") +
                             IfEqual(Var("frame"), Number(5), atDeactivation) +
                             IfEqual(Var("frame"), Number(30), atActivation) +
                             IfEqual(Var("frame"), Number(45), atEnd);
    const ProcessRun run = testgames::RunCreateAndStep(game, create, step);
    ASSERT_EQ(run.exitCode, 0) << run.Describe();

    const std::vector<std::string> ids = Tagged(run, "ball ");
    ASSERT_EQ(ids.size(), 1u) << run.output;
    const std::vector<std::string> before = Tagged(run, "before ");
    ASSERT_EQ(before.size(), 1u) << run.output;
    // In the air, falling and active; the same place, speed and flag after.
    double y = 0, speed = 0;
    int active = -1;
    ASSERT_EQ(std::sscanf(before[0].c_str(), "%lf %lf %d", &y, &speed, &active), 3) << before[0];
    EXPECT_LT(y, 170) << before[0];
    EXPECT_GT(speed, 50) << before[0];
    EXPECT_EQ(active, 1) << before[0];
    EXPECT_EQ(Tagged(run, "back "), before) << run.output;
    const std::vector<std::string> hung = Tagged(run, "before2 ");
    ASSERT_EQ(hung.size(), 1u) << run.output;
    EXPECT_EQ(hung[0].back(), '0') << hung[0];
    EXPECT_EQ(Tagged(run, "back2 "), hung) << run.output;
    EXPECT_EQ(Tagged(run, "end2 "), hung) << run.output;

    // Events only after the activation (before the deactivation the ball
    // was still in the air), of the first ball only, its own and the
    // floor's alike.
    std::map<std::string, int> hits;
    int early = 0;
    for (const char* tag : {"hit ", "floorhit "}) {
        for (const std::string& hit : Tagged(run, tag)) {
            if (std::stoi(hit) <= 30) ++early;
            ++hits[tag + hit.substr(hit.find(' ') + 1)];
        }
    }
    EXPECT_EQ(early, 0) << run.output;
    EXPECT_GT(hits["hit " + ids[0]], 0) << run.output;
    EXPECT_EQ(hits["floorhit " + ids[0]], hits["hit " + ids[0]]) << run.output;
    EXPECT_EQ(hits.size(), 2u) << run.output;
}

// A binding of a shape of no size is refused with the reason, as a fatal
// error naming the object, and makes no body; a circle of radius 0 binds as
// a point, static or dynamic, weighing nothing (the library's rule for a
// body whose fixtures weigh nothing).
TEST(RunPhysicsBodyStates, AShapeOfNoSizeIsRefusedWithItsReasonAndACircleOfRadiusZeroBinds)
{
    const struct {
        const char* name;
        std::string shape;  // on the template in global.f
        double density;
        const char* refusal;  // null: binds
        const char* mass;     // and phy_dynamic, of a body that binds
    } cases[] = {
        {"static box of 0 x 0", Do("physics_fixture_set_box_shape", {Var("f"), Number(0), Number(0)}), 0,
         "Degenerate polygon shape fixture for obj_main", nullptr},
        {"dynamic box of 0 x 0", Do("physics_fixture_set_box_shape", {Var("f"), Number(0), Number(0)}), 1,
         "Degenerate polygon shape fixture for obj_main", nullptr},
        {"edge of no length",
         Do("physics_fixture_set_edge_shape", {Var("f"), Number(5), Number(5), Number(5), Number(5)}), 0,
         "Degenerate edge shape fixture for obj_main", nullptr},
        {"circle of a negative radius", Do("physics_fixture_set_circle_shape", {Var("f"), Number(-5)}), 1,
         "Degenerate circle shape fixture for obj_main", nullptr},
        {"static circle of radius 0", Do("physics_fixture_set_circle_shape", {Var("f"), Number(0)}), 0, nullptr,
         "0.000000 0"},
        {"dynamic circle of radius 0", Do("physics_fixture_set_circle_shape", {Var("f"), Number(0)}), 1, nullptr,
         "0.000000 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string code = Do("physics_world_create", {Number(0.1)}) +
                           Set("f", Call("physics_fixture_create", {})) + c.shape +
                           Do("physics_fixture_set_density", {Var("f"), Number(c.density)}) +
                           Show("bind ", Call("physics_fixture_bind", {Var("f"), Number(-1)}));
        if (c.mass) code += Show("mass ", SpaceJoined({Fixed(Own("phy_mass")), Own("phy_dynamic")}));
        TempFolder dir;
        const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
        EXPECT_FALSE(run.timedOut) << run.Describe();
        if (c.refusal) {
            EXPECT_EQ(Tagged(run, "bind "), std::vector<std::string>{"-1"}) << run.output;
            EXPECT_NE(run.output.find("FATAL ERROR"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(std::string("\n") + c.refusal + "\n"), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.Describe();
            EXPECT_EQ(Tagged(run, "bind "), std::vector<std::string>{"0"}) << run.output;
            EXPECT_EQ(Tagged(run, "mass "), std::vector<std::string>{c.mass}) << run.output;
            EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
        }
    }
}

// The circle of a physics object, on an instance mirrored on both axes, is
// the same circle: its radius takes the size of the instance's scale, and
// the body weighs what the unmirrored one does (8 px at density 1: pi 0.8²
// kg). Each instance takes the object by instance_change, with its scale
// set before.
TEST(RunPhysicsBodyStates, AMirroredInstanceOfACircleObjectGetsItsCircle)
{
    testgames::BytecodeGameParts game;
    gamedata::ObjectEntry plain, circle;
    plain.name = "obj_plain";
    circle.name = "obj_circle";
    circle.sprite = 0;
    circle.usesPhysics = 1;
    circle.shape = 0;  // centre, then a point whose x is the radius
    circle.shapePoints = {{8, 8}, {8, 8}};
    circle.density = 1;
    game.moreObjects = {plain, circle};
    game.sprites = {testgames::SquareSprite()};
    std::string code = Do("physics_world_create", {Number(0.1)});
    for (const double scale : {1.0, -1.0}) {
        code += WithTarget(Call("instance_create", {Number(100), Number(100), Number(1)}),
                           Number(scale) + "pop.v.v self.@image_xscale\n" + Number(scale) +
                               "pop.v.v self.@image_yscale\n" + Do("instance_change", {Number(2), Number(0)}) +
                               Show("mass ", SpaceJoined({Own("image_xscale"), Fixed(Own("phy_mass"))})));
    }
    TempFolder dir;
    const ProcessRun run = testgames::RunWithCreate(dir, game, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(dir.Read("out.log").find("\nmass 1 2.010619\nmass -1 2.010619\n"), std::string::npos)
        << dir.Read("out.log");
}

}  // namespace QS_FILE_ID
