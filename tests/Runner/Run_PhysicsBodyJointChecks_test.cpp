// Bodies' mass data, joints and the calls that wake sleeping bodies, seen by
// game files run through the real runner: each game prints what it reads
// ("RESULT <tag> <value>") and a table of cases compares. The worlds here
// take 10 room pixels to a metre.
#include <gtest/gtest.h>

#include <cmath>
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

const double kPi = 3.14159265358979;

// show_debug_message("RESULT " + tag + " " + string_format(value, 1, 6)).
std::string Out(const std::string& tag, const std::string& value)
{
    return Do("show_debug_message", {Text("RESULT " + tag + " ") +
                                     Call("string_format", {value, Number(1), Number(6)}) + "add.v.v\n"});
}

// A marker line, so that messages can be found between two of them.
std::string Mark(const std::string& name)
{
    return Do("show_debug_message", {Text("MARK " + name)});
}

std::string Phy(const std::string& variable)
{
    return "push.v self.@" + variable + "\n";
}

std::string SetPhy(const std::string& variable, double value)
{
    return Number(value) + "pop.v.v self.@" + variable + "\n";
}

// Runs body as the instance held in global.<name>.
std::string With(const std::string& name, const std::string& body)
{
    static int blocks = 0;
    const std::string n = std::to_string(++blocks);
    return Var(name) + "conv.v.i\npushenv done" + n + "\nbody" + n + ":\n" + body + "done" + n + ":\npopenv body" +
           n + "\n";
}

// global.<name> = a new instance of the plain object (1) at (x, y).
std::string Make(const std::string& name, double x, double y)
{
    return Set(name, Call("instance_create", {Number(x), Number(y), Number(1)}));
}

struct Template {
    double density = 1;
    bool awake = true;
    bool kinematic = false;
};

// global.<name> = a fixture template of the given shape code (run with the
// template's id on the stack top as the last argument pushed).
std::string Fixture(const std::string& name, const std::string& shape, const Template& t)
{
    std::string code = Set(name, Call("physics_fixture_create", {})) + shape +
                       Do("physics_fixture_set_density", {Var(name), Number(t.density)});
    if (!t.awake) code += Do("physics_fixture_set_awake", {Var(name), Number(0)});
    if (t.kinematic) code += Do("physics_fixture_set_kinematic", {Var(name)});
    return code;
}

// A 16 x 16 box centred on the body's origin.
std::string Box(const std::string& name, const Template& t = {})
{
    return Fixture(name, Do("physics_fixture_set_box_shape", {Var(name), Number(8), Number(8)}), t);
}

std::string Bind(const std::string& fixture, const std::string& instance)
{
    return Do("physics_fixture_bind", {Var(fixture), Var(instance)});
}

// global.<name> = a new instance at (x, y) with a 16 x 16 box body.
std::string Body(const std::string& name, double x, double y, const Template& t = {})
{
    return Make(name, x, y) + Box("fix_" + name, t) + Bind("fix_" + name, name);
}

struct Game {
    std::string create;              // after the world is made
    std::map<int, std::string> steps;  // code for given steps (1 = the first)
    int endStep = 2;
    double roomSpeed = 1000;
};

struct Observed {
    ProcessRun run;
    std::map<std::string, std::string> values;

    std::string operator[](const std::string& tag) const
    {
        const auto it = values.find(tag);
        return it == values.end() ? "<not printed>" : it->second;
    }
    // The output between the marker lines from and to.
    std::string Between(const std::string& from, const std::string& to) const
    {
        const size_t start = run.output.find("MARK " + from + "\n");
        const size_t end = run.output.find("MARK " + to + "\n");
        if (start == std::string::npos || end == std::string::npos || end < start) return "<markers missing>";
        return run.output.substr(start, end - start);
    }
};

// A game whose obj_main makes a world in its create event, then runs the
// game's code; object 1 is a plain object for the bodies.
Observed Play(const Game& g)
{
    testgames::BytecodeGameParts parts;
    std::string steps = Set("frame", Var("frame") + Number(1) + "add.v.v\n");
    std::map<int, std::string> atStep = g.steps;
    atStep[g.endStep] += Do("game_end", {});
    for (const auto& [step, body] : atStep) {
        const std::string skip = "skip" + std::to_string(step);
        steps += Var("frame") + Number(step) + "set.v.v eq\nbf " + skip + "\n" + body + skip + ":\n";
    }
    const std::string create = Set("frame", Number(0)) + SetPhy("room_speed", g.roomSpeed) +
                               Do("physics_world_create", {Number(0.1)}) + g.create;
    const int32_t made = parts.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t step = parts.code.Add("gml_Object_obj_main_Step_0", steps);
    EXPECT_GE(made, 0) << parts.code.Error();
    EXPECT_GE(step, 0) << parts.code.Error();
    parts.events[0] = {{0, made}};
    parts.events[3] = {{0, step}};
    gamedata::ObjectEntry plain;
    plain.name = "obj_plain";
    parts.moreObjects = {plain};
    Observed seen;
    TempFolder dir;
    seen.run = testgames::RunLogged(dir, testgames::WriteBytecodeGame(parts));
    for (const std::string& line : seen.run.Lines("RESULT ")) {
        const std::string rest = line.substr(7);
        const size_t space = rest.find(' ');
        if (space == std::string::npos) continue;
        std::string value = rest.substr(space + 1);
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
        seen.values[rest.substr(0, space)] = value;
    }
    return seen;
}

struct Expect {
    std::string tag;
    double value;
};

void Check(const Observed& seen, const std::vector<Expect>& expected)
{
    EXPECT_EQ(seen.run.exitCode, 0) << seen.run.Describe();
    for (const Expect& e : expected) {
        const std::string text = seen[e.tag];
        char* end = nullptr;
        const double got = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0') {
            ADD_FAILURE() << e.tag << ": " << text << "\n" << seen.run.Describe();
            continue;
        }
        EXPECT_NEAR(got, e.value, std::max(1e-4, std::fabs(e.value) * 1e-4)) << e.tag;
    }
}

// Reads of the mass data of the instance in global.<name>, tagged <name>.<variable>.
std::string MassOf(const std::string& name)
{
    std::string code;
    for (const char* v : {"phy_mass", "phy_inertia", "phy_com_x", "phy_com_y"})
        code += Out(name + "." + v, Phy(v));
    return With(name, code);
}

}  // namespace

// Mass, inertia about the body's origin and centre of mass as the fixtures
// give them and as physics_mass_properties and the density setters change
// them (the library's rules for bodies that are not dynamic or have no mass).
TEST(RunPhysicsBodyJointChecks, MassDataFollowsTheFixturesAndTheMassBuiltins)
{
    // A 16 x 16 box of density 1: 1.6 m x 1.6 m, 2.56 kg, I = m (w² + h²) / 12.
    const double boxMass = 2.56, boxInertia = 2.56 * (2.56 + 2.56) / 12;
    Game g;
    g.create =
        Body("box", 100, 100) + MassOf("box") +
        // A 20 x 10 rectangle from the origin: its centre at (1, 0.5) m.
        Make("rect", 300, 100) + Set("fix_rect", Call("physics_fixture_create", {})) +
        Do("physics_fixture_set_polygon_shape", {Var("fix_rect")}) +
        Do("physics_fixture_add_point", {Var("fix_rect"), Number(0), Number(0)}) +
        Do("physics_fixture_add_point", {Var("fix_rect"), Number(20), Number(0)}) +
        Do("physics_fixture_add_point", {Var("fix_rect"), Number(20), Number(10)}) +
        Do("physics_fixture_add_point", {Var("fix_rect"), Number(0), Number(10)}) +
        Do("physics_fixture_set_density", {Var("fix_rect"), Number(1)}) + Bind("fix_rect", "rect") +
        MassOf("rect") + With("rect", SetPhy("phy_rotation", 90)) + Set("rect_turned", Var("rect")) +
        MassOf("rect_turned") +
        // A circle of radius 10 px and density 2.
        Make("disc", 500, 100) + Set("fix_disc", Call("physics_fixture_create", {})) +
        Do("physics_fixture_set_circle_shape", {Var("fix_disc"), Number(10)}) +
        Do("physics_fixture_set_density", {Var("fix_disc"), Number(2)}) + Bind("fix_disc", "disc") +
        MassOf("disc") +
        // Mass data given: mass 5, centre (1, 0) m, inertia 7 about the origin.
        Body("given", 100, 300) +
        With("given", Do("physics_mass_properties", {Number(5), Number(10), Number(0), Number(7)})) +
        MassOf("given") +
        // No mass takes the library's 1 kg; the inertia stays the one given.
        Body("massless", 200, 300) +
        With("massless", Do("physics_mass_properties", {Number(-3), Number(0), Number(0), Number(4)})) +
        MassOf("massless") + Body("massless_off", 300, 300) +
        With("massless_off", Do("physics_mass_properties", {Number(0), Number(10), Number(0), Number(7)})) +
        MassOf("massless_off") +
        // Static and kinematic bodies keep no mass; a fixed rotation no inertia.
        Body("static", 400, 300, {0, true, false}) +
        With("static", Do("physics_mass_properties", {Number(5), Number(0), Number(0), Number(7)})) +
        MassOf("static") + Body("kinematic", 500, 300, {0, true, true}) +
        With("kinematic", Do("physics_mass_properties", {Number(5), Number(0), Number(0), Number(7)})) +
        MassOf("kinematic") + Body("fixed", 600, 300) +
        With("fixed", SetPhy("phy_fixed_rotation", 1) +
                          Do("physics_mass_properties", {Number(5), Number(0), Number(0), Number(7)})) +
        MassOf("fixed") +
        // Density: the fixture's own, read back and written.
        Body("dense", 100, 500) +
        With("dense", Do("physics_set_density", {Number(0), Number(2)}) +
                          Out("dense.density", Call("physics_get_density", {Number(0)})) +
                          Out("dense.unknown_density", Call("physics_get_density", {Number(9)})) +
                          Out("dense.set_unknown", Call("physics_set_density", {Number(9), Number(5)})) +
                          Out("dense.friction", Call("physics_get_friction", {Number(0)})) +
                          Out("dense.restitution", Call("physics_get_restitution", {Number(0)})) +
                          Do("physics_set_friction", {Number(0), Number(0.7)}) +
                          Out("dense.friction_set", Call("physics_get_friction", {Number(0)}))) +
        MassOf("dense") +
        // A density written after given mass data takes the fixtures' again.
        Body("reset", 200, 500) +
        With("reset", Do("physics_mass_properties", {Number(5), Number(10), Number(0), Number(7)}) +
                          Do("physics_set_density", {Number(0), Number(1)})) +
        MassOf("reset") +
        // A dynamic body whose fixtures weigh nothing weighs nothing (the library's rule).
        Body("emptied", 300, 500) + With("emptied", Do("physics_set_density", {Number(0), Number(0)})) +
        MassOf("emptied") +
        // A second fixture adds its mass (bound where the first was); removing it takes it away.
        Body("two", 400, 500) +
        Do("physics_fixture_bind_ext", {Var("fix_two"), Var("two"), Number(50), Number(0)}) + MassOf("two") +
        With("two", Out("two.removed", Call("physics_remove_fixture", {Var("two"), Number(1)})) +
                        Out("two.removed_again", Call("physics_remove_fixture", {Var("two"), Number(1)}))) +
        Set("two_less", Var("two")) + MassOf("two_less");
    const Observed seen = Play(g);
    Check(seen, {
        {"box.phy_mass", boxMass}, {"box.phy_inertia", boxInertia}, {"box.phy_com_x", 100}, {"box.phy_com_y", 100},
        {"rect.phy_mass", 2}, {"rect.phy_inertia", 2 * (4 + 1) / 12.0 + 2 * (1 + 0.25)},
        {"rect.phy_com_x", 310}, {"rect.phy_com_y", 105},
        // Turned a quarter (body convention), the centre (1, 0.5) m lies at (-0.5, 1) m.
        {"rect_turned.phy_com_x", 295}, {"rect_turned.phy_com_y", 110},
        {"rect_turned.phy_inertia", 2 * (4 + 1) / 12.0 + 2 * (1 + 0.25)},
        {"disc.phy_mass", 2 * kPi}, {"disc.phy_inertia", 2 * kPi * 0.5},
        {"given.phy_mass", 5}, {"given.phy_inertia", 7}, {"given.phy_com_x", 110}, {"given.phy_com_y", 300},
        {"massless.phy_mass", 1}, {"massless.phy_inertia", 4},
        {"massless_off.phy_mass", 1}, {"massless_off.phy_inertia", 7}, {"massless_off.phy_com_x", 310},
        {"static.phy_mass", 0}, {"static.phy_inertia", 0}, {"kinematic.phy_mass", 0},
        {"fixed.phy_mass", 5}, {"fixed.phy_inertia", 0},
        {"dense.density", 2}, {"dense.unknown_density", 0}, {"dense.set_unknown", 0}, {"dense.friction", 0.2},
        {"dense.restitution", 0}, {"dense.friction_set", 0.7}, {"dense.phy_mass", 2 * boxMass},
        {"dense.phy_inertia", 2 * boxInertia},
        {"reset.phy_mass", boxMass}, {"reset.phy_inertia", boxInertia}, {"reset.phy_com_x", 200},
        {"emptied.phy_mass", 0},
        {"two.phy_mass", 2 * boxMass}, {"two.phy_com_x", 400}, {"two.removed", 1}, {"two.removed_again", 0},
        {"two_less.phy_mass", boxMass},
    });
}

// What an impulse does to a body at rest: the linear part by the inverse
// mass, the angular part by the lever about the centre of mass; local
// impulses are turned with the body.
TEST(RunPhysicsBodyJointChecks, ImpulsesChangeVelocitiesByMassAndLever)
{
    const double boxMass = 2.56, boxInertia = 2.56 * (2.56 + 2.56) / 12;
    const auto velocities = [](const std::string& name) {
        return With(name, Out(name + ".vx", Phy("phy_linear_velocity_x")) +
                              Out(name + ".vy", Phy("phy_linear_velocity_y")) +
                              Out(name + ".w", Phy("phy_angular_velocity")));
    };
    Game g;
    g.create =
        Do("physics_world_gravity", {Number(0), Number(0)}) + Body("centre", 100, 100) +
        With("centre", Do("physics_apply_impulse", {Number(100), Number(100), Number(boxMass), Number(0)})) +
        velocities("centre") + Body("edge", 200, 100) +
        With("edge", Do("physics_apply_impulse", {Number(208), Number(100), Number(0), Number(boxMass)})) +
        velocities("edge") + Body("local", 300, 100) +
        With("local", SetPhy("phy_rotation", 90) +
                          Do("physics_apply_local_impulse", {Number(0), Number(0), Number(boxMass), Number(0)})) +
        velocities("local") + Body("spin", 400, 100) +
        With("spin", Do("physics_apply_angular_impulse", {Number(boxInertia)})) + velocities("spin");
    const Observed seen = Play(g);
    const double lever = 0.8 * boxMass / boxInertia * 180 / kPi;
    Check(seen, {{"centre.vx", 10}, {"centre.vy", 0}, {"centre.w", 0},
                 {"edge.vx", 0}, {"edge.vy", 10}, {"edge.w", lever},
                 {"local.vx", 0}, {"local.vy", 10}, {"local.w", 0},
                 {"spin.vx", 0}, {"spin.w", 180 / kPi}});
}

// Each call that acts on a body wakes it when it sleeps: a body made asleep
// (its template's awake flag clear) reads phy_sleeping 1 until then. Bodies
// that are not dynamic take no force, impulse or torque, and stay asleep.
TEST(RunPhysicsBodyJointChecks, ForcesImpulsesAndVelocityWritesWakeASleepingBody)
{
    struct Case {
        const char* name;
        std::string act;  // run as the instance
        Template body;
        std::vector<Expect> more;  // read with the same instance after the act
    };
    const Template asleep{1, false, false}, asleepKinematic{0, false, true}, staticBody{0, true, false};
    const std::vector<Case> cases = {
        {"force", Do("physics_apply_force", {Number(0), Number(0), Number(0), Number(5)}), asleep, {}},
        {"impulse", Do("physics_apply_impulse", {Number(0), Number(0), Number(1), Number(0)}), asleep, {}},
        {"local_force", Do("physics_apply_local_force", {Number(0), Number(0), Number(0), Number(5)}), asleep, {}},
        {"local_impulse", Do("physics_apply_local_impulse", {Number(0), Number(0), Number(1), Number(0)}), asleep, {}},
        {"torque", Do("physics_apply_torque", {Number(3)}), asleep, {}},
        {"angular_impulse", Do("physics_apply_angular_impulse", {Number(1)}), asleep, {}},
        {"velocity_x", SetPhy("phy_linear_velocity_x", 4), asleep, {}},
        {"velocity_zero", SetPhy("phy_linear_velocity_y", 0), asleep, {}},
        {"speed_x", SetPhy("phy_speed_x", 1), asleep, {}},
        {"angular_velocity", SetPhy("phy_angular_velocity", 30), asleep, {}},
        {"angular_velocity_zero", SetPhy("phy_angular_velocity", 0), asleep, {}},
        {"position_x", SetPhy("phy_position_x", 55), asleep, {}},
        {"rotation", SetPhy("phy_rotation", 45), asleep, {}},
        {"kinematic_impulse", Do("physics_apply_impulse", {Number(0), Number(0), Number(1), Number(0)}),
         asleepKinematic, {{"kinematic_impulse.sleeping", 1}, {"kinematic_impulse.vx", 0}}},
        {"kinematic_force", Do("physics_apply_force", {Number(0), Number(0), Number(5), Number(0)}) +
                                Do("physics_apply_torque", {Number(5)}),
         asleepKinematic, {{"kinematic_force.sleeping", 1}}},
        {"kinematic_velocity", SetPhy("phy_linear_velocity_x", 3), asleepKinematic,
         {{"kinematic_velocity.sleeping", 0}, {"kinematic_velocity.vx", 3}}},
        {"static_velocity", SetPhy("phy_linear_velocity_x", 5), staticBody,
         {{"static_velocity.kinematic", 1}, {"static_velocity.sleeping", 0}, {"static_velocity.vx", 5}}},
        {"static_no_velocity", SetPhy("phy_linear_velocity_x", 0), staticBody,
         {{"static_no_velocity.kinematic", 0}, {"static_no_velocity.dynamic", 0}}},
        {"static_spin", SetPhy("phy_angular_velocity", 30), staticBody,
         {{"static_spin.kinematic", 0}, {"static_spin.w", 0}}},
    };
    Game g;
    std::vector<Expect> expected;
    double x = 0;
    for (const Case& c : cases) {
        const std::string n = c.name;
        x += 100;
        g.create += Body(n, x, 200, c.body) +
                    With(n, Out(n + ".before", Phy("phy_sleeping")) + c.act + Out(n + ".sleeping", Phy("phy_sleeping")) +
                                Out(n + ".kinematic", Phy("phy_kinematic")) + Out(n + ".dynamic", Phy("phy_dynamic")) +
                                Out(n + ".vx", Phy("phy_linear_velocity_x")) + Out(n + ".w", Phy("phy_angular_velocity")));
        if (c.body.awake) continue;
        expected.push_back({n + ".before", 1});
        if (c.more.empty()) expected.push_back({n + ".sleeping", 0});
        for (const Expect& e : c.more) expected.push_back(e);
    }
    for (const Case& c : cases)
        if (c.body.awake)
            for (const Expect& e : c.more) expected.push_back(e);
    // Creating a joint wakes both of its bodies.
    g.create += Body("joined_a", 100, 400, asleep) + Body("joined_b", 200, 400, asleep) +
                With("joined_a", Out("joined_a.before", Phy("phy_sleeping"))) +
                Do("physics_joint_distance_create",
                   {Var("joined_a"), Var("joined_b"), Number(100), Number(400), Number(200), Number(400), Number(0)}) +
                With("joined_a", Out("joined_a.sleeping", Phy("phy_sleeping"))) +
                With("joined_b", Out("joined_b.sleeping", Phy("phy_sleeping")));
    expected.insert(expected.end(), {{"joined_a.before", 1}, {"joined_a.sleeping", 0}, {"joined_b.sleeping", 0}});
    Check(Play(g), expected);
}

// Every kind of joint built from the creators' arguments, read and written
// through physics_joint_get_value and physics_joint_set_value by key, in
// room units; keys a kind does not have read 0. Ids count from 1 in a run
// and are not used again after a delete.
TEST(RunPhysicsBodyJointChecks, JointsOfEveryKindAnswerTheirKeysInRoomUnits)
{
    const auto pair = [](const std::string& name, double y) {
        return Body(name + "_a", 100, y) + Body(name + "_b", 200, y);
    };
    const auto id = [](const std::string& name, const std::string& creator, const std::vector<std::string>& args) {
        std::vector<std::string> all = {Var(name + "_a"), Var(name + "_b")};
        all.insert(all.end(), args.begin(), args.end());
        return Set(name, Call(creator, all)) + Out(name + ".id", Var(name));
    };
    const auto get = [](const std::string& name, int key, const std::string& tag) {
        return Out(name + "." + tag, Call("physics_joint_get_value", {Var(name), Number(key)}));
    };
    const auto set = [](const std::string& name, int key, double value) {
        return Do("physics_joint_set_value", {Var(name), Number(key), Number(value)});
    };
    const auto n = [](double v) { return Number(v); };
    Game g;
    g.create =
        Do("physics_world_gravity", {n(0), n(0)}) +
        pair("dist", 100) + id("dist", "physics_joint_distance_create", {n(100), n(100), n(200), n(100), n(0)}) +
        get("dist", 0, "a1x") + get("dist", 1, "a1y") + get("dist", 2, "a2x") + get("dist", 3, "a2y") +
        get("dist", 15, "length") + get("dist", 11, "translation") + get("dist", 22, "max_length") +
        get("dist", 8, "angle") + set("dist", 15, 50) + get("dist", 15, "length_set") + set("dist", 17, 0.5) +
        set("dist", 18, 4) + get("dist", 17, "damping") + get("dist", 18, "frequency") +
        pair("rope", 200) +
        id("rope", "physics_joint_rope_create", {n(100), n(200), n(200), n(200), n(150), n(0)}) +
        get("rope", 22, "max_length") + get("rope", 15, "length") + get("rope", 17, "damping") +
        set("rope", 22, 80) + get("rope", 22, "max_length_set") +
        pair("rev", 300) +
        id("rev", "physics_joint_revolute_create",
           {n(150), n(300), n(-45), n(45), n(1), n(10), n(2), n(1), n(0)}) +
        get("rev", 0, "a1x") + get("rev", 2, "a2x") + get("rev", 19, "lower") + get("rev", 20, "upper") +
        get("rev", 21, "limited") + get("rev", 7, "speed") + get("rev", 10, "max_torque") + get("rev", 8, "angle") +
        get("rev", 13, "motor_force") + get("rev", 15, "length") + set("rev", 19, -30) +
        get("rev", 19, "lower_set") + get("rev", 20, "upper_kept") + set("rev", 21, 0.4) +
        get("rev", 21, "limited_04") + set("rev", 21, 0.6) + get("rev", 21, "limited_06") + set("rev", 10, 25) +
        get("rev", 10, "max_torque_set") + set("rev", 7, -1) + get("rev", 7, "speed_set") +
        pair("pri", 400) +
        id("pri", "physics_joint_prismatic_create",
           {n(150), n(400), n(1), n(0), n(-10), n(20), n(1), n(30), n(1), n(1), n(0)}) +
        get("pri", 14, "max_force") + get("pri", 7, "speed") + get("pri", 11, "translation") +
        get("pri", 12, "joint_speed") + get("pri", 9, "motor_torque") + get("pri", 10, "max_torque") +
        set("pri", 14, 40) + get("pri", 14, "max_force_set") +
        Body("pul_a", 100, 600) + Body("pul_b", 200, 650) +
        id("pul", "physics_joint_pulley_create",
           {n(100), n(500), n(200), n(500), n(0), n(0), n(0), n(0), n(1), n(0)}) +
        get("pul", 15, "length_a") + get("pul", 16, "length_b") + get("pul", 0, "a1x") + get("pul", 1, "a1y") +
        get("pul", 3, "a2y") +
        pair("wheel", 800) +
        id("wheel", "physics_joint_wheel_create",
           {n(200), n(800), n(0), n(1), n(1), n(10), n(3), n(4), n(0.7), n(0)}) +
        get("wheel", 7, "speed") + get("wheel", 10, "max_torque") + get("wheel", 18, "frequency") +
        get("wheel", 17, "damping") + get("wheel", 11, "translation") + set("wheel", 18, 2) +
        get("wheel", 18, "frequency_set") + set("wheel", 10, 12) + get("wheel", 10, "max_torque_set") +
        pair("weld", 900) +
        id("weld", "physics_joint_weld_create", {n(150), n(900), n(90), n(0), n(0), n(0)}) +
        get("weld", 8, "angle") + get("weld", 18, "frequency") + set("weld", 18, 3) + set("weld", 17, 0.25) +
        get("weld", 18, "frequency_set") + get("weld", 17, "damping_set") +
        pair("fric", 1000) +
        id("fric", "physics_joint_friction_create", {n(150), n(1000), n(3), n(5), n(0)}) +
        get("fric", 23, "max_torque") + get("fric", 24, "max_force") + set("fric", 23, 7) + set("fric", 24, 9) +
        get("fric", 23, "max_torque_set") + get("fric", 24, "max_force_set") +
        // A gear couples two revolute joints of a static hub.
        Body("hub", 400, 100, {0, true, false}) + Body("cog1", 400, 150) + Body("cog2", 400, 200) +
        Set("rev1", Call("physics_joint_revolute_create",
                         {Var("hub"), Var("cog1"), n(400), n(150), n(0), n(0), n(0), n(0), n(0), n(0), n(0)})) +
        Set("rev2", Call("physics_joint_revolute_create",
                         {Var("hub"), Var("cog2"), n(400), n(200), n(0), n(0), n(0), n(0), n(0), n(0), n(0)})) +
        Out("gear.id", Call("physics_joint_gear_create", {Var("cog1"), Var("cog2"), Var("rev1"), Var("rev2"), n(2)})) +
        // A deleted joint is gone, and its id is not given again.
        Do("physics_joint_delete", {Var("fric")}) + Mark("deleted") +
        Do("physics_joint_get_value", {Var("fric"), n(23)}) + Mark("unknown") +
        Do("physics_joint_get_value", {n(999), n(0)}) + Do("physics_joint_set_value", {n(999), n(7), n(1)}) +
        Do("physics_joint_enable_motor", {n(999), n(1)}) + Mark("delete_unknown") +
        Do("physics_joint_delete", {n(999)}) + Do("physics_joint_delete", {Var("fric")}) + Mark("end") +
        pair("next", 1100) +
        id("next", "physics_joint_distance_create", {n(100), n(1100), n(200), n(1100), n(0)});
    const Observed seen = Play(g);
    Check(seen, {
        {"dist.id", 1}, {"dist.a1x", 100}, {"dist.a1y", 100}, {"dist.a2x", 200}, {"dist.a2y", 100},
        {"dist.length", 100}, {"dist.translation", 0}, {"dist.max_length", 0}, {"dist.angle", 0},
        {"dist.length_set", 50}, {"dist.damping", 0.5}, {"dist.frequency", 4},
        {"rope.id", 2}, {"rope.max_length", 150}, {"rope.length", 0}, {"rope.damping", 0},
        {"rope.max_length_set", 80},
        {"rev.id", 3}, {"rev.a1x", 150}, {"rev.a2x", 150}, {"rev.lower", -45}, {"rev.upper", 45},
        {"rev.limited", 1}, {"rev.speed", 2}, {"rev.max_torque", 10}, {"rev.angle", 0}, {"rev.motor_force", 0},
        {"rev.length", 0}, {"rev.lower_set", -30}, {"rev.upper_kept", 45}, {"rev.limited_04", 0},
        {"rev.limited_06", 1}, {"rev.max_torque_set", 25}, {"rev.speed_set", -1},
        {"pri.id", 4}, {"pri.max_force", 30}, {"pri.speed", 1}, {"pri.translation", 0}, {"pri.joint_speed", 0},
        {"pri.motor_torque", 0}, {"pri.max_torque", 0}, {"pri.max_force_set", 40},
        {"pul.id", 5}, {"pul.length_a", 100}, {"pul.length_b", 150}, {"pul.a1x", 100}, {"pul.a1y", 600},
        {"pul.a2y", 650},
        {"wheel.id", 6}, {"wheel.speed", 3}, {"wheel.max_torque", 10}, {"wheel.frequency", 4},
        {"wheel.damping", 0.7}, {"wheel.translation", 0}, {"wheel.frequency_set", 2}, {"wheel.max_torque_set", 12},
        {"weld.id", 7}, {"weld.angle", -1.5707964}, {"weld.frequency", 0}, {"weld.frequency_set", 3},
        {"weld.damping_set", 0.25},
        {"fric.id", 8}, {"fric.max_torque", 5}, {"fric.max_force", 3}, {"fric.max_torque_set", 7},
        {"fric.max_force_set", 9},
        {"gear.id", 11}, {"next.id", 12},
    });
    const auto count = [](const std::string& text, const std::string& what) {
        int found = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
        return found;
    };
    const std::string gone = "A joint does not exist";
    EXPECT_GE(count(seen.Between("deleted", "unknown"), gone), 1) << seen.run.Describe();
    const std::string unknown = seen.Between("unknown", "delete_unknown");
    EXPECT_GE(count(unknown, gone), 3) << unknown;
    EXPECT_EQ(count(seen.Between("delete_unknown", "end"), gone), 0) << seen.run.Describe();
}

// Bodies joined and left at rest fall asleep; then each joint call either
// wakes both (the motor switches and setters of the library, deleting the
// joint, destroying one of its instances) or writes the joint's own fields
// and wakes neither (lengths, frequency, damping).
TEST(RunPhysicsBodyJointChecks, JointCallsOnSleepingBodiesWakeBothOrNeitherByKind)
{
    struct Case {
        const char* name;
        const char* creator;  // between (100, y) and (140, y)
        std::string act;      // with the joint in global.<name>
        bool wakes;
    };
    const auto joint = [](const std::string& name) { return Var(name); };
    const auto setValue = [&](const std::string& name, int key, double value) {
        return Do("physics_joint_set_value", {joint(name), Number(key), Number(value)});
    };
    const auto motor = [&](const std::string& name, double on) {
        return Do("physics_joint_enable_motor", {joint(name), Number(on)});
    };
    const std::vector<Case> cases = {
        {"motor_again", "revolute", motor("motor_again", 1), true},
        {"motor_off", "revolute", motor("motor_off", 0), true},
        {"motor_on", "revolute_free", motor("motor_on", 1), true},
        {"speed", "revolute", setValue("speed", 7, 2), true},
        {"speed_same", "revolute", setValue("speed_same", 7, 0), true},
        {"torque", "revolute", setValue("torque", 10, 25), true},
        {"torque_same", "revolute", setValue("torque_same", 10, 10), true},
        {"force", "prismatic", setValue("force", 14, 40), true},
        {"wheel_speed", "wheel", setValue("wheel_speed", 7, 1), true},
        {"spring", "distance", setValue("spring", 18, 4) + setValue("spring", 17, 0.5), false},
        {"length", "distance", setValue("length", 15, 30), false},
        {"rope", "rope", setValue("rope", 22, 80), false},
        {"delete", "distance", Do("physics_joint_delete", {joint("delete")}), true},
        {"still", "distance", "", false},
    };
    const int kAsleep = 40;  // steps of 1/30 s: well past the library's half a second at rest
    Game g;
    g.roomSpeed = 30;
    g.endStep = kAsleep + 3;
    g.create = Do("physics_world_gravity", {Number(0), Number(0)});
    std::string act, after;
    std::vector<Expect> expected;
    double y = 0;
    for (const Case& c : cases) {
        const std::string n = c.name, a = n + "_a", b = n + "_b", creator = c.creator;
        y += 100;
        g.create += Body(a, 100, y) + Body(b, 140, y);
        const auto num = [](double v) { return Number(v); };
        std::vector<std::string> args;
        if (creator == "revolute" || creator == "revolute_free")
            args = {num(120), num(y), num(0), num(0), num(0), num(10), num(0), num(creator == "revolute"), num(0)};
        else if (creator == "prismatic")
            args = {num(120), num(y), num(1), num(0), num(0), num(0), num(0), num(10), num(0), num(1), num(0)};
        else if (creator == "wheel")
            args = {num(120), num(y), num(0), num(1), num(1), num(10), num(0), num(4), num(0.7), num(0)};
        else if (creator == "rope")
            args = {num(100), num(y), num(140), num(y), num(60), num(0)};
        else
            args = {num(100), num(y), num(140), num(y), num(0)};
        args.insert(args.begin(), {Var(a), Var(b)});
        const std::string function = creator == "revolute_free" ? "revolute" : creator;
        const std::string name = function == "rope" ? "physics_joint_rope_create" : "physics_joint_" + function + "_create";
        g.create += Set(n, Call(name, args));
        const auto sleeping = [&](const std::string& inst, const std::string& tag) {
            return With(inst, Out(inst + "." + tag, Phy("phy_sleeping")));
        };
        act += sleeping(a, "before") + sleeping(b, "before") + c.act + sleeping(a, "after") + sleeping(b, "after");
        expected.insert(expected.end(), {{a + ".before", 1}, {b + ".before", 1}, {a + ".after", c.wakes ? 0.0 : 1.0},
                                         {b + ".after", c.wakes ? 0.0 : 1.0}});
    }
    // Destroying one instance of a joint deletes the joint, which wakes the other.
    g.create += Body("gone_a", 100, y + 100) + Body("gone_b", 140, y + 100) +
                Set("gone", Call("physics_joint_distance_create", {Var("gone_a"), Var("gone_b"), Number(100),
                                                                   Number(y + 100), Number(140), Number(y + 100),
                                                                   Number(0)}));
    act += With("gone_a", Out("gone_a.before", Phy("phy_sleeping"))) +
           With("gone_b", Do("instance_destroy", {}));
    after = With("gone_a", Out("gone_a.after", Phy("phy_sleeping"))) + Mark("gone") +
            Do("physics_joint_get_value", {Var("gone"), Number(0)}) + Mark("gone_end");
    expected.insert(expected.end(), {{"gone_a.before", 1}, {"gone_a.after", 0}});
    g.steps = {{kAsleep, act}, {kAsleep + 2, after}};
    const Observed seen = Play(g);
    Check(seen, expected);
    EXPECT_NE(seen.Between("gone", "gone_end").find("A joint does not exist"), std::string::npos)
        << seen.run.Describe();
}

// Joints hold their bodies as their kind says over some frames under
// gravity: a rod keeps its length and takes a new one, a spring stretches,
// a rope only stops its body at the maximum length, a slider stops at its
// upper translation. Each anchor body is static, each other one dynamic.
TEST(RunPhysicsBodyJointChecks, JointsHoldTheirBodiesAsTheirKindSays)
{
    const Template ground{0, true, false};
    const auto place = [](const std::string& name) {
        return With(name, Out(name + ".x", Phy("x")) + Out(name + ".y", Phy("y")));
    };
    const auto n = [](double v) { return Number(v); };
    Game g;
    g.roomSpeed = 30;
    g.endStep = 90;
    g.create =
        // A rod made shorter (to the side, so it swings to its new length).
        Body("short_a", 100, 100, ground) + Body("short_b", 200, 100) +
        Set("short", Call("physics_joint_distance_create",
                          {Var("short_a"), Var("short_b"), n(100), n(100), n(200), n(100), n(0)})) +
        Do("physics_joint_set_value", {Var("short"), n(15), n(50)}) +
        // A rod and a soft spring of 0.5 Hz, critically damped: 10 m/s/s stretch it by 10 px.
        Body("rod_a", 300, 100, ground) + Body("rod_b", 300, 200) +
        Do("physics_joint_distance_create", {Var("rod_a"), Var("rod_b"), n(300), n(100), n(300), n(200), n(0)}) +
        Body("spring_a", 500, 100, ground) + Body("spring_b", 500, 200) +
        Set("spring", Call("physics_joint_distance_create",
                           {Var("spring_a"), Var("spring_b"), n(500), n(100), n(500), n(200), n(0)})) +
        Do("physics_joint_set_value", {Var("spring"), n(18), n(0.5)}) +
        Do("physics_joint_set_value", {Var("spring"), n(17), n(1)}) +
        // A rope of 50 px whose body starts 20 px below its anchor.
        Body("rope_a", 700, 100, ground) + Body("rope_b", 700, 120) +
        Do("physics_joint_rope_create", {Var("rope_a"), Var("rope_b"), n(700), n(100), n(700), n(120), n(50), n(0)}) +
        // A level slider driven right at 2 m/s up to its upper translation of 20 px.
        Body("slide_a", 900, 100, ground) + Body("slide_b", 900, 100) +
        Set("slide", Call("physics_joint_prismatic_create", {Var("slide_a"), Var("slide_b"), n(900), n(100), n(1),
                                                             n(0), n(-10), n(20), n(1), n(1000), n(2), n(1), n(0)})) +
        // A free slider: its translation in room pixels, its speed in metres a second.
        Body("free_a", 100, 400, ground) + Body("free_b", 100, 400) +
        Set("free", Call("physics_joint_prismatic_create", {Var("free_a"), Var("free_b"), n(100), n(400), n(1),
                                                            n(0), n(0), n(0), n(0), n(0), n(0), n(0), n(0)})) +
        With("free_b", SetPhy("phy_position_x", 110) + SetPhy("phy_linear_velocity_x", 10)) +
        Out("free.translation", Call("physics_joint_get_value", {Var("free"), n(11)})) +
        Out("free.speed", Call("physics_joint_get_value", {Var("free"), n(12)})) +
        // A hinge whose second body is turned by 30 degrees.
        Body("hinge_a", 300, 400, ground) + Body("hinge_b", 340, 400) +
        Set("hinge", Call("physics_joint_revolute_create", {Var("hinge_a"), Var("hinge_b"), n(320), n(400), n(0),
                                                            n(0), n(0), n(0), n(0), n(0), n(0)})) +
        With("hinge_b", SetPhy("phy_rotation", 30)) +
        Out("hinge.angle", Call("physics_joint_get_value", {Var("hinge"), n(8)}));
    g.steps = {{89, place("short_b") + place("rod_b") + place("spring_b") + place("rope_b") + place("slide_b") +
                        Out("slide.translation", Call("physics_joint_get_value", {Var("slide"), n(11)}))}};
    const Observed seen = Play(g);
    Check(seen, {{"free.translation", 10}, {"free.speed", 1}, {"hinge.angle", 30 * kPi / 180},
                 {"rod_b.y", 200}, {"rope_b.x", 700}, {"slide_b.x", 920}, {"slide_b.y", 100},
                 {"slide.translation", 20}});
    const auto at = [&](const std::string& tag) { return std::strtod(seen[tag].c_str(), nullptr); };
    EXPECT_NEAR(std::hypot(at("short_b.x") - 100, at("short_b.y") - 100), 50, 1) << seen.run.Describe();
    EXPECT_NEAR(at("rope_b.y"), 150, 1) << seen.run.Describe();
    EXPECT_NEAR(at("spring_b.y"), 210, 3) << seen.run.Describe();
}

// A gear couples two joints and, through them, up to four bodies; it must
// not outlive any of them: deleting one of its joints or destroying the
// instance of a body it reaches only through a joint takes the gear along.
TEST(RunPhysicsBodyJointChecks, AGearGoesWithTheJointsAndBodiesItCouples)
{
    const Template ground{0, true, false};
    const auto n = [](double v) { return Number(v); };
    const auto gear = [&](const std::string& p, double x) {
        return Body(p + "hub", x, 100, ground) + Body(p + "cog1", x, 150) + Body(p + "cog2", x, 200) +
               Set(p + "rev1", Call("physics_joint_revolute_create", {Var(p + "hub"), Var(p + "cog1"), n(x), n(150),
                                                                      n(0), n(0), n(0), n(100), n(3), n(1), n(0)})) +
               Set(p + "rev2", Call("physics_joint_revolute_create", {Var(p + "hub"), Var(p + "cog2"), n(x), n(200),
                                                                      n(0), n(0), n(0), n(0), n(0), n(0), n(0)})) +
               Set(p + "gear", Call("physics_joint_gear_create",
                                    {Var(p + "cog1"), Var(p + "cog2"), Var(p + "rev1"), Var(p + "rev2"), n(2)}));
    };
    Game g;
    g.roomSpeed = 30;
    g.endStep = 12;
    g.create = gear("d_", 100) + gear("h_", 300) + Do("physics_joint_delete", {Var("d_rev1")});
    g.steps = {{3, With("h_hub", Do("instance_destroy", {}))},
               {8, Mark("gears") + Do("physics_joint_get_value", {Var("d_gear"), n(0)}) + Mark("second") +
                       Do("physics_joint_get_value", {Var("h_gear"), n(0)}) + Mark("gears_end")}};
    const Observed seen = Play(g);
    EXPECT_EQ(seen.run.exitCode, 0) << seen.run.Describe();
    EXPECT_NE(seen.Between("gears", "second").find("A joint does not exist"), std::string::npos)
        << seen.run.Describe();
    EXPECT_NE(seen.Between("second", "gears_end").find("A joint does not exist"), std::string::npos)
        << seen.run.Describe();
}

}  // namespace QS_FILE_ID
