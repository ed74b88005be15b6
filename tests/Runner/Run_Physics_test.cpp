// End-to-end physics games through the real runner (the physics test runner,
// tests/runners/physics.cpp): a box falls onto a static ground, its place is
// written back to the instance and its collision event sees the contact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "runners/physics_codes.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace gamedata;

namespace {
void On(ObjectEntry& object, uint32_t kind, uint32_t subKind, PhysicsCode code)
{
    object.events[kind].push_back(EventEntry{subKind, static_cast<int32_t>(code)});
}

ObjectEntry PhysicsObject(const char* name, float width, float height, float density)
{
    ObjectEntry o;
    o.name = name;
    o.sprite = 0;
    o.usesPhysics = 1;
    o.shape = 1;  // a box by its corners, clockwise on the screen
    o.shapePoints = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    o.density = density;
    o.restitution = 0;
    o.linearDamping = o.angularDamping = 0;
    return o;
}

RoomInstanceEntry At(int32_t object, int32_t id, int32_t x, int32_t y)
{
    RoomInstanceEntry i;
    i.objectIndex = object;
    i.id = id;
    i.x = x;
    i.y = y;
    return i;
}

// Runs the game on the physics runner; its standard output's lines.
std::vector<std::string> RunGame(FormWriter& writer, int* exitCode)
{
    TempFolder dir;
    const std::string path = dir / "game.win";
    EXPECT_TRUE(WriteFile(path, writer.Finish()));
    const std::string command = std::string("'") + QS_TEST_RUNNER_DIR + "/qs_runner_physics' -headless -game '" + path + "'";
    ProcessWait stdoutOnly;
    stdoutOnly.mergeStderr = false;
    const ProcessRun process = RunProcess(command, stdoutOnly);
    EXPECT_FALSE(process.timedOut) << process.Describe();
    *exitCode = process.exitCode;
    return process.Lines();
}

// A room with a world (gravity 100 px/s², 10 pixels a metre) at a millisecond
// a frame, and one sub-step a frame, run with the objects.
std::vector<std::string> RunPhysicsRoom(const std::vector<std::optional<ObjectEntry>>& objects,
                                        const std::vector<RoomInstanceEntry>& instances, int* exitCode)
{
    RoomEntry room;
    room.name = "room";
    room.speed = 1000;
    room.physicsWorld = 1;
    room.gravityY = 100;
    room.pixelsToMetres = 0.1f;
    room.instances = instances;
    FormWriter writer;
    const GeneralHeader header = testgames::WriteOneRoomStart(writer);
    writer.Sprt({testgames::SquareSprite()}, header.major);
    writer.Objt(objects);
    writer.Room({room});
    writer.Strg();
    return RunGame(writer, exitCode);
}

// Two grounds (object 0, 320 x 16 at y 200, side by side), a box (object 1,
// 16 x 16) dropped onto the first and, with a changer, a box (object 2)
// resting across both that changes into a plain object (3) in its first
// collision event.
std::vector<std::string> RunDrop(bool halfSpeed, bool changer, int* exitCode, bool water = false)
{
    ObjectEntry ground = PhysicsObject("ground", 320, 16, 0);
    ObjectEntry box = PhysicsObject("box", 16, 16, 0.5f);
    On(box, 4, 0, PHYSICS_HIT);
    On(box, 3, 2, PHYSICS_END);
    if (halfSpeed) On(box, 0, 0, PHYSICS_HALF_SPEED);
    if (water) On(box, 0, 0, PHYSICS_WATER);
    ObjectEntry changing = PhysicsObject("changer", 16, 16, 0.5f);
    On(changing, 4, 0, PHYSICS_CHANGE);
    ObjectEntry plain;
    plain.name = "plain";

    std::vector<RoomInstanceEntry> instances = {At(0, 100001, 0, 200), At(0, 100002, 320, 200),
                                                At(1, 100003, 100, 170)};
    if (changer) instances.push_back(At(2, 100004, 312, 184));
    return RunPhysicsRoom({ground, box, changing, plain}, instances, exitCode);
}

std::string Field(const std::string& line, const std::string& name)
{
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + name.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}

// Bytecode that calls a built-in with these pushes (the last argument
// first) and shows its result, or drops it.
std::string Call(const std::string& name, const std::vector<std::string>& arguments, bool show = false)
{
    std::string code;
    for (size_t i = arguments.size(); i-- > 0;) code += "push.d " + arguments[i] + "\nconv.d.v\n";
    code += "call.i @" + name + " " + std::to_string(arguments.size()) + "\n";
    return code + (show ? "call.i @show_debug_message 1\npopz.v\n" : "popz.v\n");
}

// A bytecode game run by quillstep_plain: its create event makes a world of
// 10 pixels a metre, then runs create; its step event counts the steps in
// self.100000 and from step 1 on runs each, by default ending the game on
// the third step. The room holds that many plain instances (ids 100001 on,
// at x = 100, 200, ... on y = 100) before obj_main's. Its output log, then
// what it wrote on standard output.
std::string RunWorldGame(const std::string& create, ProcessRun* run, const std::string& each = "", int plain = 0)
{
    testgames::BytecodeGameParts game;
    const std::string start = "push.d 0\nconv.d.v\npop.v.v self.100000\n" + Call("physics_world_create", {"0.1"});
    const int32_t made = game.code.Add("gml_Object_obj_main_Create_0", start + create);
    const int32_t step = game.code.Add(
        "gml_Object_obj_main_Step_0",
        each.empty() ? testgames::FromStep(3, "call.i @game_end 0\npopz.v") : testgames::FromStep(1, each));
    if (plain > 0) {
        ObjectEntry body;
        body.name = "obj_plain";
        game.moreObjects = {body};
        std::vector<RoomInstanceEntry> instances;
        for (int i = 0; i < plain; ++i) instances.push_back(RoomInstanceEntry{100 * (i + 1), 100, 1, 100001 + i});
        instances.push_back(RoomInstanceEntry{0, 0, 0, 100001 + plain});
        game.instances = instances;
    }
    EXPECT_GE(made, 0) << game.code.Error();
    EXPECT_GE(step, 0) << game.code.Error();
    game.events[0] = {{0, made}};
    game.events[3] = {{0, step}};
    TempFolder dir;
    *run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "-output " + ShellQuote(dir / "out.log"));
    return dir.Read("out.log") + run->output;
}

// Binds a 16 x 16 box of density 1 to the target (-1: the instance itself).
std::string BindBox(const std::string& target = "-1")
{
    return "call.i @physics_fixture_create 0\npop.v.v self.100001\n"
           "push.d 8\nconv.d.v\npush.d 8\nconv.d.v\npush.v self.100001\ncall.i @physics_fixture_set_box_shape 3\n"
           "popz.v\npush.d 1\nconv.d.v\npush.v self.100001\ncall.i @physics_fixture_set_density 2\npopz.v\n"
           "push.d " + target + "\nconv.d.v\npush.v self.100001\ncall.i @physics_fixture_bind 2\npopz.v\n";
}

// Code that shows the text followed by the values (assembler text pushing
// each), one space apart.
std::string ShowValues(const std::string& text, const std::vector<std::string>& values)
{
    std::string code = "push.s \"" + text + "\"\nconv.s.v\n";
    for (const std::string& value : values)
        code += "push.s \" \"\nconv.s.v\nadd.v.v\n" + value + "call.i @string 1\nadd.v.v\n";
    return code + "call.i @show_debug_message 1\npopz.v\n";
}

std::string All(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}
}  // namespace

TEST(RunPhysics, ABoxFallsOntoTheGroundAndItsEventSeesEachFramesContactOnce)
{
    struct Case {
        bool halfSpeed;
        const char* points;  // two per sub-step of a resting box
    };
    for (const Case c : {Case{false, "2"}, Case{true, "4"}}) {
        int exitCode = -1;
        const std::vector<std::string> lines = RunDrop(c.halfSpeed, false, &exitCode);
        EXPECT_EQ(exitCode, 0) << All(lines);
        std::vector<std::string> hits;
        std::string end;
        for (const std::string& line : lines) {
            if (line.rfind("Hit ", 0) == 0) hits.push_back(line);
            if (line.rfind("End ", 0) == 0) end = line;
        }
        ASSERT_FALSE(hits.empty()) << All(lines);
        // Written back: the box rests on the ground's top edge, unturned.
        ASSERT_NE(end, "") << All(lines);
        EXPECT_NEAR(std::stof(Field(end, "y")), 184.0f, 0.5f) << end;
        EXPECT_NEAR(std::stof(Field(end, "x")), 100.0f, 0.5f) << end;
        EXPECT_NEAR(std::stof(Field(end, "angle")), 0.0f, 0.5f) << end;
        std::string lastStep;
        for (const std::string& hit : hits) {
            EXPECT_EQ(Field(hit, "other"), "100001") << hit;
            EXPECT_NE(Field(hit, "step"), lastStep) << "two events in one step: " << hit;
            lastStep = Field(hit, "step");
        }
        // Resting, each frame's record has every sub-step's two points, the
        // last of them on the ground's top edge.
        const std::string& resting = hits.back();
        EXPECT_EQ(Field(resting, "points"), c.points) << resting;
        EXPECT_NEAR(std::stof(Field(resting, "py")), 200.0f, 0.5f) << resting;
        EXPECT_NEAR(std::stof(Field(resting, "y")), 184.0f, 0.5f) << resting;
    }
}

TEST(RunPhysics, AnInstanceChangedInItsCollisionEventRaisesNoEventForItsOtherContacts)
{
    int exitCode = -1;
    const std::vector<std::string> lines = RunDrop(false, true, &exitCode);
    EXPECT_EQ(exitCode, 0) << All(lines);
    std::vector<std::string> changes;
    for (const std::string& line : lines)
        if (line.rfind("Change ", 0) == 0) changes.push_back(line);
    // It rests on both grounds: two records in its first frame, the second
    // naming fixtures that went with the old body.
    ASSERT_EQ(changes.size(), 1u) << All(lines);
    EXPECT_EQ(Field(changes[0], "step"), "0");
}

// Each touching pair of objects raises the handler of its own: a box with a
// handler for the ground, and a ground with one for a second box, resting
// side by side frame after frame. Neither the ground against the first box
// nor the second box against the ground has a handler to run.
TEST(RunPhysics, EachPairOfObjectsRaisesItsOwnCollisionHandler)
{
    ObjectEntry ground = PhysicsObject("ground", 320, 16, 0);
    ObjectEntry first = PhysicsObject("first", 16, 16, 0.5f);
    ObjectEntry second = PhysicsObject("second", 16, 16, 0.5f);
    On(first, 4, 0, PHYSICS_HIT);
    On(first, 3, 2, PHYSICS_END);
    On(ground, 4, 2, PHYSICS_HIT);
    int exitCode = -1;
    const std::vector<std::string> lines = RunPhysicsRoom(
        {ground, first, second}, {At(0, 100001, 0, 200), At(1, 100002, 100, 184), At(2, 100003, 200, 184)}, &exitCode);
    EXPECT_EQ(exitCode, 0) << All(lines);

    int firstOnGround = 0, groundOnSecond = 0;
    for (const std::string& line : lines) {
        if (line.rfind("Hit ", 0) != 0) continue;
        const std::string pair = Field(line, "id") + "/" + Field(line, "other");
        if (pair == "100002/100001")
            ++firstOnGround;
        else if (pair == "100001/100003")
            ++groundOnSecond;
        else
            ADD_FAILURE() << "no handler should run for " << line;
    }
    EXPECT_GT(firstOnGround, 100) << All(lines);
    EXPECT_EQ(groundOnSecond, firstOnGround);
}

TEST(RunPhysics, WaterPouredByTheBuiltinsSettlesOnTheGround)
{
    int exitCode = -1;
    const std::vector<std::string> lines = RunDrop(false, false, &exitCode, true);
    EXPECT_EQ(exitCode, 0) << All(lines);
    std::string poured, end;
    for (const std::string& line : lines) {
        if (line.rfind("Water ", 0) == 0) poured = line;
        if (line.rfind("End ", 0) == 0) end = line;
    }
    ASSERT_NE(poured, "") << All(lines);
    EXPECT_EQ(Field(poured, "group"), "0");
    const int particles = std::stoi(Field(poured, "particles"));
    EXPECT_GT(particles, 100) << poured;
    ASSERT_NE(end, "") << All(lines);
    // None lost through the ground; the water has fallen onto it.
    EXPECT_EQ(std::stoi(Field(end, "particles")), particles) << end;
    const float y = std::stof(Field(end, "water_y"));
    EXPECT_GT(y, 180.0f) << end;
    EXPECT_LT(y, 200.0f) << end;
}

TEST(RunPhysics, APendulumBuiltByTheBuiltinsSwingsAsThePendulumEquationSays)
{
    // An anchor (object 0) at (100, 100) and a bob (object 1) at (200, 100):
    // a rod of 10 m, released level, under 10 m/s/s, at 60 frames a second.
    ObjectEntry anchor;
    anchor.name = "anchor";
    On(anchor, 0, 0, PHYSICS_ANCHOR);
    ObjectEntry bob;
    bob.name = "bob";
    On(bob, 0, 0, PHYSICS_BOB);
    On(bob, 3, 0, PHYSICS_SWING);
    RoomEntry room;
    room.name = "room";
    room.speed = 60;
    room.instances = {At(0, 100001, 100, 100), At(1, 100002, 200, 100)};
    FormWriter writer;
    const GeneralHeader header = testgames::WriteOneRoomStart(writer);
    writer.Objt({anchor, bob});
    writer.Room({room});
    writer.Strg();
    int exitCode = -1;
    const std::vector<std::string> lines = RunGame(writer, &exitCode);
    EXPECT_EQ(exitCode, 0) << All(lines);
    std::string swing;
    for (const std::string& line : lines)
        if (line.rfind("Swing ", 0) == 0) swing = line;
    ASSERT_NE(swing, "") << All(lines);
    EXPECT_EQ(Field(swing, "joint"), "1");
    // The pendulum equation, angle below the level: a'' = g / L cos a.
    double a = 0, w = 0;
    const double h = 1.0 / 60 / 100;
    for (int i = 0; i < 60 * 100; ++i) {
        w += h * cos(a);  // g / L = 1
        a += h * w;
    }
    const double angle = std::stod(Field(swing, "angle"));
    EXPECT_NEAR(angle, a, 0.05) << swing;
    const double x = std::stod(Field(swing, "x")), y = std::stod(Field(swing, "y"));
    EXPECT_NEAR(std::hypot(x - 100, y - 100), 100, 0.5) << swing;
    EXPECT_NEAR(std::atan2(y - 100, x - 100), angle, 0.01) << swing;
    // Both anchors at the hinge; a gear with a distance joint is refused.
    for (const char* key : {"a1x", "a1y", "a2x", "a2y"}) EXPECT_NEAR(std::stod(Field(swing, key)), 100, 0.05) << key;
    EXPECT_EQ(Field(swing, "gear"), "-1");
}

// Update speeds and iteration counts far past what a game uses are cut to
// the bound, with a line in the log, and a frame ends: an update speed of
// 2^31 - 1 used to count its sub-steps down in a float that 1 no longer
// moved, and the frame never ended.
TEST(RunPhysics, AFrameOfAWorldAskedForEndlessStepsAndIterationsEnds)
{
    ProcessRun run;
    const std::string log = RunWorldGame(Call("physics_world_update_speed", {"2147483647"}) +
                                             Call("physics_world_update_iterations", {"1000000000"}) + BindBox(),
                                         &run);
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    EXPECT_NE(log.find("physics_world_update_iterations: 1000000000 iterations are cut to 1000\n"), std::string::npos)
        << log;
    // The test games run at 1000 steps a second: 100 sub-steps a frame.
    EXPECT_NE(log.find("Physics: update speed 2147483647 at room speed 1000 is taken as 100000: a frame makes at most "
                       "100 steps\n"),
              std::string::npos)
        << log;
}

// A particle group past the world's bound is refused (a box of 400 x 400
// metres at a particle radius of 2.5 cm would be some 114 million
// particles); one within it is made. Particles and overlap tests at places
// that are not numbers are refused.
TEST(RunPhysics, ParticleGroupsPastTheBoundAndPlacesThatAreNotNumbersAreRefused)
{
    const auto group = [](const char* half) {
        return Call("physics_particle_group_begin", {"0", "0", "0", "0", "0", "0", "0", "0", "0", "1", "1", "0"}) +
               Call("physics_particle_group_box", {half, half}) + Call("physics_particle_group_end", {}, true);
    };
    ProcessRun run;
    const std::string log =
        RunWorldGame(Call("physics_particle_set_radius", {"0.25"}) + group("2000") + Call("physics_particle_count", {}, true) +
                         group("20") + Call("physics_particle_count", {}, true) +
                         Call("physics_particle_create", {"0", "nan", "nan", "0", "0", "0", "1", "0"}, true) +
                         Call("physics_particle_create", {"0", "inf", "0", "0", "0", "0", "1", "0"}, true) + BindBox() +
                         Call("physics_test_overlap", {"nan", "nan", "nan", "0"}, true) +
                         // At its own place the instance's body overlaps itself.
                         "push.d 0\nconv.d.v\npush.d 0\nconv.d.v\npushb @y\npushb @x\n"
                         "call.i @physics_test_overlap 4\ncall.i @show_debug_message 1\npopz.v\n",
                     &run);
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    EXPECT_NE(log.find("Physics: a particle group of up to 113806224 particles would pass the world's 1000000 particles "
                       "(it holds 0): it is not made\n"),
              std::string::npos)
        << run.Describe();
    // No group, no particles; then the box of 4 x 4 metres: 107 x 107
    // particles at 3.75 cm, in group 0; neither particle; no overlap at no
    // place, one at the instance's own.
    EXPECT_NE(log.find("\n-1\n0\n0\n11449\n-1\n-1\n0\n1\n"), std::string::npos) << log;
}

// The inertia given with the mass data is about the body origin, as
// phy_inertia reads it: it comes back unchanged, whatever the centre of
// mass. A body whose mass comes from an off-centre square (1.6 m a side,
// density 1, its centre at (0.8, 0.8) m) reads its inertia about the centre
// of mass, m (w^2 + h^2) / 12, plus m |c|^2: 1.092 + 3.277.
TEST(RunPhysics, TheInertiaOfTheMassDataIsAboutTheBodyOrigin)
{
    // Each call on the fixture kept in self.100002, its other arguments pushed before it.
    const auto onSquare = [](const std::string& name, const std::vector<std::string>& arguments) {
        std::string code;
        for (size_t i = arguments.size(); i-- > 0;) code += "push.d " + arguments[i] + "\nconv.d.v\n";
        return code + "push.v self.100002\ncall.i @" + name + " " + std::to_string(arguments.size() + 1) + "\npopz.v\n";
    };
    const std::string square = "call.i @physics_fixture_create 0\npop.v.v self.100002\n" +
                               onSquare("physics_fixture_set_polygon_shape", {}) +
                               onSquare("physics_fixture_add_point", {"0", "0"}) +
                               onSquare("physics_fixture_add_point", {"16", "0"}) +
                               onSquare("physics_fixture_add_point", {"16", "16"}) +
                               onSquare("physics_fixture_add_point", {"0", "16"}) +
                               onSquare("physics_fixture_set_density", {"1"}) +
                               onSquare("physics_fixture_bind", {"100001"});
    ProcessRun run;
    const std::string set = BindBox() + Call("physics_mass_properties", {"5", "10", "0", "7"}) +
                            ShowValues("set", {"push.v self.@phy_mass\n", "push.v self.@phy_inertia\n"});
    const std::string log = RunWorldGame(
        set + square + ShowValues("square", {"push.v 100001.@phy_mass\n", "push.v 100001.@phy_inertia\n"}), &run, "", 1);
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    EXPECT_NE(log.find("set 5 7\n"), std::string::npos) << log;
    EXPECT_NE(log.find("square 2.56 4.37\n"), std::string::npos) << log;
}

// Turning a motor on, even one already on, wakes both bodies of its joint;
// a motor setter on a joint without a motor leaves its sleeping bodies
// asleep. A revolute joint with its motor on joins bodies 1 and 2, a rod
// bodies 3 and 4; without gravity all four fall asleep, then the game turns
// the motor on and sets the rod's motor speed.
TEST(RunPhysics, TurningAMotorOnWakesTheBodiesOfItsJointWhateverItWas)
{
    const auto keep = [](const std::string& name, const std::vector<std::string>& arguments, const char* slot) {
        std::string code = Call(name, arguments);
        return code.substr(0, code.size() - std::string("popz.v\n").size()) + "pop.v.v self." + slot + "\n";
    };
    // A frame of a twentieth of a second, in 50 steps of the world's (whose
    // update speed is the room speed it was made at): the bodies sleep
    // after half a second.
    const std::string create =
        "push.d 20\nconv.d.v\npop.v.v self.@room_speed\n" + Call("physics_world_gravity", {"0", "0"}) + BindBox("1") +
        keep("physics_joint_revolute_create", {"100001", "100002", "150", "100", "0", "0", "0", "0", "0", "1", "0"},
             "100002") +
        keep("physics_joint_distance_create", {"100003", "100004", "300", "100", "400", "100", "0"}, "100003");
    const auto sleeping = [](const char* text) {
        std::vector<std::string> values;
        for (const char* id : {"100001", "100002", "100003", "100004"})
            values.push_back(std::string("push.v ") + id + ".@phy_sleeping\n");
        return ShowValues(text, values);
    };
    // Once bodies 1 and 3 sleep, or at the guard's step (ten seconds in).
    const std::string each = "push.v 100001.@phy_sleeping\npush.v 100003.@phy_sleeping\nadd.v.v\n"
                             "push.d 2\nconv.d.v\nset.v.v eq\nbt act\n"
                             "push.v self.100000\npush.d 200\nconv.d.v\nset.v.v lt\nbt done\nact:\n" +
                             sleeping("asleep") +
                             "push.d 1\nconv.d.v\npush.v self.100002\ncall.i @physics_joint_enable_motor 2\npopz.v\n"
                             "push.d 5\nconv.d.v\npush.d 7\nconv.d.v\npush.v self.100003\n"
                             "call.i @physics_joint_set_value 3\npopz.v\n" +
                             sleeping("after") + "call.i @game_end 0\npopz.v\n";
    ProcessRun run;
    const std::string log = RunWorldGame(create, &run, each, 4);
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    EXPECT_NE(log.find("asleep 1 1 1 1\nafter 0 0 1 1\n"), std::string::npos) << log;
}

// The binding built-ins skip an instance deactivated earlier in the same
// event and visit one deactivated and activated again once, though both are
// still on their object's list and in the queue of activation changes.
// Three plain instances (object 1) at x = 100, 200, 300: the first and the
// third get a body in the create event; in step 1 the first is deactivated,
// the second deactivated and activated again, then the built-ins address the
// object; in step 2 a bind by id to each tells how many bindings it has.
TEST(RunPhysics, TheBindingBuiltinsSkipAnInstanceDeactivatedInTheEventAndVisitEachOnce)
{
    const std::string fixture = "push.v self.100001\n";
    const auto bind = [&](const std::string& target) {
        return "push.d " + target + "\nconv.d.v\n" + fixture + "call.i @physics_fixture_bind 2\n";
    };
    const std::string create = BindBox() + bind("100001") + "popz.v\n" + bind("100003") + "popz.v\n";
    const std::string step1 =
        Call("instance_deactivate_object", {"100001"}) + Call("instance_deactivate_object", {"100002"}) +
        Call("instance_activate_object", {"100002"}) +
        ShowValues("overlap",
                   {"push.d 1\nconv.d.v\npush.d 0\nconv.d.v\npush.d 100\nconv.d.v\npush.d 100\nconv.d.v\n"
                    "call.i @physics_test_overlap 4\n"}) +
        ShowValues("remove", {"push.d 0\nconv.d.v\npush.d 1\nconv.d.v\ncall.i @physics_remove_fixture 2\n"}) +
        ShowValues("bind", {bind("1")}) +
        ShowValues("count", {"push.d 1\nconv.d.v\ncall.i @instance_number 1\n",
                             "push.d 1\nconv.d.v\npush.d 1\nconv.d.v\ncall.i @instance_find 2\n",
                             "push.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i @instance_find 2\n"}) +
        Call("instance_activate_object", {"100001"});
    const std::string step2 = ShowValues("next", {bind("100001"), bind("100002"), bind("100003")}) +
                              "call.i @game_end 0\npopz.v\n";
    const std::string each = "push.v self.100000\npush.d 1\nconv.d.v\nset.v.v eq\nbf second\n" + step1 +
                             "b over\nsecond:\n" + step2 + "over:\n";
    ProcessRun run;
    const std::string log = RunWorldGame(create, &run, each, 3);
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    // No overlap with the deactivated first instance; binding 0 goes from
    // the third alone; the bind reaches the second (its binding 0) and the
    // third (its 1). The object counts and finds the second and the third.
    // Then the first still has its one binding, the second one and the
    // third two.
    EXPECT_NE(log.find("overlap 0\nremove 1\nbind 1\ncount 2 100003 -4\nnext 1 1 2\n"), std::string::npos) << log;
}

}  // namespace QS_FILE_ID
