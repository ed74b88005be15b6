// Every built-in that takes a target (an object, an instance id, all, self,
// other), and variables read and written through an object, against every
// state an instance can be put in by the event that calls it, in one game
// file run by the real runner; and the queries that search the collision
// index, in a second game with the index on.
//
// The subject S is an instance of obj_a (16 x 16 box at 100, 100, solid)
// watched by the controller (obj_main at 400, 300, with the same mask and a
// physics body). Each cell runs in frames of the controller's step:
//   0  remove what the last cell left, make S (unless the state makes it
//      later), give it v = 7 and what the row needs (a physics body);
//   1  changes made "a frame earlier";
//   2  changes made in this event, then the row's built-in ("act"); a row
//      that only reads ends here, with instance_activate_all;
//   3  what the row changed, read with the lists settled ("after"); then
//      instance_activate_all;
//   4  what the row changed, read once S is active again ("later").
//
// What each cell expects: a change is seen at once by every reader. An
// instance made, activated or changed into obj_a in the event reads as a
// live instance of obj_a; one deactivated in the event reads as one
// deactivated a frame earlier; one changed into obj_b in the event is an
// instance of obj_b, found by its id and no longer by obj_a. The deferred
// lists the room applies after the event are no reason for a reader to see
// the instance as it was: an instance is visited once, by its own state,
// whichever list holds it. Walking an object's own list, or the room's
// active list, as the collision, nearest, counting and `all` queries would,
// misses an instance activated or changed into the object in the event and
// still finds one changed away from it; those cells expect what the same
// state shows a frame later. An instance destroyed in the event stays in the
// room until the step ends, skipped by every reader, though its id still
// reaches its variables (variable_instance_get); a deactivated one keeps its
// variables reachable by id too. The "earlier" states are the controls: each
// must read as its same-event state does.
//
// Left out: event_perform_object, which runs an object's event on the caller
// and addresses no instance; instances of child objects (an instance
// changed into or activated as a child of the target, which the tests of
// the target walk itself hold); the collision queries with -1 and -2, which
// take those as object indexes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/CellTables.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

constexpr int kObjA = 1, kObjB = 2;
const std::string kS = Var("s");
const std::string A = Number(kObjA), B = Number(kObjB), All = Number(-3), Self = Number(-1), Other = Number(-2);

// How S reads when the row's built-in runs.
enum Kind { LiveA, Off, Marked, Gone, LiveB };

struct State {
    const char* name;
    Kind kind;
    int made;                    // the phase S is made in (0 or 2)
    int object;                  // what S is made of
    std::string phase0, phase1, phase2;
    bool indexOnly = false;      // a state only the collision index may get wrong
};

std::string Deactivate() { return Do("instance_deactivate_object", {kS}); }
std::string Activate() { return Do("instance_activate_object", {kS}); }
std::string Destroy() { return Do("instance_destroy", {kS}); }
std::string ChangeInto(const std::string& object) { return WithTarget(kS, Do("instance_change", {object, Number(0)})); }
std::string MoveTo(double x, double y)
{
    return WithTarget(kS, Number(x) + "pop.v.v self.@x\n" + Number(y) + "pop.v.v self.@y\n");
}

const std::vector<State> kStates = {
    {"live", LiveA, 0, kObjA, "", "", ""},
    {"made", LiveA, 2, kObjA, "", "", ""},
    {"deactivated", Off, 0, kObjA, "", "", Deactivate()},
    {"deactivated earlier", Off, 0, kObjA, "", Deactivate(), ""},
    {"activated", LiveA, 0, kObjA, "", Deactivate(), Activate()},
    {"activated earlier", LiveA, 0, kObjA, Deactivate(), Activate(), ""},
    {"deactivated and activated again", LiveA, 0, kObjA, "", "", Deactivate() + Activate()},
    {"destroyed", Marked, 0, kObjA, "", "", Destroy()},
    {"destroyed earlier", Gone, 0, kObjA, "", Destroy(), ""},
    {"changed into obj_a", LiveA, 0, kObjB, "", "", ChangeInto(A)},
    {"changed into obj_a earlier", LiveA, 0, kObjB, "", ChangeInto(A), ""},
    {"changed into obj_b", LiveB, 0, kObjA, "", "", ChangeInto(B)},
    {"changed into obj_b earlier", LiveB, 0, kObjA, "", ChangeInto(B), ""},
    // S is made far away (where the index enters it), brought back in the
    // event that deactivates it and activated a frame later.
    {"activated where it moved while deactivated", LiveA, 0, kObjA, MoveTo(300, 300), MoveTo(100, 100) + Deactivate(),
     Activate(), true},
};

// A value per kind of state.
struct ByKind {
    std::string liveA, off, marked, gone, liveB;
    const std::string& operator[](Kind k) const
    {
        const std::string* all[] = {&liveA, &off, &marked, &gone, &liveB};
        return *all[k];
    }
};
ByKind Same(const std::string& v) { return {v, v, v, v, v}; }
// What a row shows when S is found both by obj_a and by its id, by neither,
// and by its id only (an instance of obj_b).
ByKind Found(const std::string& yes, const std::string& no, const std::string& byIdOnly)
{
    return {yes, no, no, no, byIdOnly};
}

struct Row {
    std::string name;
    std::string act;                 // code pushing the value the act line shows
    ByKind actShown;
    std::string after;               // code pushing the after line's value, or none
    ByKind afterShown;
    std::string later;               // code pushing the later line's value, or none
    ByKind laterShown;
    std::string prep;                // run on S as it is made
    std::vector<std::string> only;   // the states the row runs in, when not all
    bool searchesIndex = false;      // with the collision index on, its built-ins search the index
    std::map<std::string, std::string> actFor;    // what a state shows in place of its kind's
    std::map<std::string, std::string> laterFor;
};

// A row of one act line.
Row Reading(const std::string& name, const std::string& act, const ByKind& shown)
{
    Row r;
    r.name = name;
    r.act = act;
    r.actShown = shown;
    return r;
}

// Text of who an instance id is: "S", "none" (-4) or "other".
std::string Who(const std::string& value) { return Call("scr_who", {value}); }

// The count of instances a with-block over target visits.
std::string CountWith(const std::string& target, const std::string& into)
{
    return Set(into, Number(0)) + WithTarget(target, Set(into, Var(into) + Number(1) + "add.v.v\n"));
}

std::string Exists(const std::string& target) { return Call("instance_exists", {target}); }
// 1 when the distance to the target is a real one, 0 for its "none" value.
std::string Reaches(const std::string& target)
{
    return Call("distance_to_object", {target}) + Number(1000000) + "set.v.v lt\nconv.b.v\n";
}
// physics_get_density of S's bindings 0 and 1, or "gone" when S is.
std::string Densities()
{
    return Set("t", Text("gone")) +
           WithTarget(kS, Set("t", SpaceJoined({Call("physics_get_density", {Number(0)}),
                                                Call("physics_get_density", {Number(1)})}))) +
           Var("t");
}
std::string Bind() { return Do("physics_fixture_bind", {Var("f"), kS}); }

std::vector<Row> Rows()
{
    const std::string p = Number(105), q = Number(100), none = Number(0), notMe = Number(1);
    const std::string near = Number(98), far = Number(120), line = Number(108);
    const auto point = [&](const char* fn, const std::string& target) {
        return Who(Call(fn, {p, p, target, none, notMe}));
    };
    const auto rectangle = [&](const char* fn, const std::string& target) {
        return Who(Call(fn, {near, near, far, far, target, none, notMe}));
    };
    const auto across = [&](const std::string& target) {
        return Who(Call("collision_line", {Number(90), line, Number(130), line, target, none, notMe}));
    };
    const auto place = [&](const char* fn, const std::string& target) { return Call(fn, {q, q, target}); };
    const auto cell = [](const std::string& target) {
        return Do("mp_grid_clear_all", {Var("grid")}) + Do("mp_grid_add_instances", {Var("grid"), target, Number(0)}) +
               Call("mp_grid_get_cell", {Var("grid"), Number(6), Number(6)});
    };
    std::vector<Row> rows;
    const auto reading = [&](const std::string& name, const std::vector<std::string>& values, const ByKind& shown) {
        rows.push_back(Reading(name, SpaceJoined(values), shown));
    };
    reading("instance_exists(obj_a, S)", {Exists(A), Exists(kS)}, Found("1 1", "0 0", "0 1"));
    reading("instance_number(obj_a, all)", {Call("instance_number", {A}), Call("instance_number", {All})},
            Found("1 2", "0 1", "0 2"));
    // The controller comes first in the room (same depth, made first), S
    // second, or after the room's list when activated in the event.
    reading("instance_count, instance_id[1]",
            {"push.v self.@instance_count\n", Who(Call("instance_id_get", {Number(1)}))},
            Found("2 S", "1 none", "2 S"));
    reading("instance_find(obj_a, 0 and 1)",
            {Who(Call("instance_find", {A, Number(0)})), Who(Call("instance_find", {A, Number(1)}))},
            Found("S none", "none none", "none none"));
    reading("instance_nearest, instance_furthest(obj_a)",
            {Who(Call("instance_nearest", {Number(0), Number(0), A})),
             Who(Call("instance_furthest", {Number(0), Number(0), A}))},
            Found("S S", "none none", "none none"));
    reading("instance_position(obj_a, S, all)",
            {Who(Call("instance_position", {p, p, A})), Who(Call("instance_position", {p, p, kS})),
             Who(Call("instance_position", {p, p, All}))},
            Found("S S S", "none none none", "none S S"));
    reading("collision_point(obj_a, S, all)",
            {point("collision_point", A), point("collision_point", kS), point("collision_point", All)},
            Found("S S S", "none none none", "none S S"));
    // The queries that search the collision index when it is on.
    const auto searching = [&] { rows.back().searchesIndex = true; };
    reading("collision_rectangle, _circle, _ellipse, _line(obj_a)",
            {rectangle("collision_rectangle", A),
             Who(Call("collision_circle", {line, line, Number(10), A, none, notMe})),
             rectangle("collision_ellipse", A), across(A)},
            Found("S S S S", "none none none none", "none none none none"));
    searching();
    reading("collision_rectangle(S), collision_line(all)", {rectangle("collision_rectangle", kS), across(All)},
            Found("S S", "none none", "S S"));
    searching();
    reading("instance_place(obj_a, S, all)",
            {Who(place("instance_place", A)), Who(place("instance_place", kS)), Who(place("instance_place", All))},
            Found("S S S", "none none none", "none S S"));
    searching();
    reading("place_meeting(obj_a, S, all)",
            {place("place_meeting", A), place("place_meeting", kS), place("place_meeting", All)},
            Found("1 1 1", "0 0 0", "0 1 1"));
    searching();
    // obj_a is solid, obj_b is not.
    reading("place_free, place_empty", {Call("place_free", {q, q}), Call("place_empty", {q, q})},
            Found("0 0", "1 1", "1 0"));
    searching();
    reading("position_meeting(obj_a, S), position_empty",
            {Call("position_meeting", {p, p, A}), Call("position_meeting", {p, p, kS}), Call("position_empty", {p, p})},
            Found("1 1 0", "0 0 1", "0 1 0"));
    searching();
    reading("distance_to_object(obj_a, S)", {Reaches(A), Reaches(kS)}, Found("1 1", "0 0", "0 1"));
    reading("variable_instance_exists(obj_a, S), variable_instance_get(S)",
            {Call("variable_instance_exists", {A, Text("v")}), Call("variable_instance_exists", {kS, Text("v")}),
             Call("variable_instance_get", {kS, Text("v")})},
            {"1 1 7", "0 0 7", "0 0 7", "0 0 undefined", "0 1 7"});
    // obj_a.v read and obj_a.w written: R, an instance of obj_a made first
    // (far from S, v = 3), keeps the target from naming none. The read
    // shows the first instance of obj_a (S's 7, or R's 3 when S is not
    // there or waits in a queue behind obj_a's list); the write shows on S
    // only when the target names it.
    Row throughObject = Reading(
        "obj_a.v, obj_a.w = 5",
        Set("r", Call("instance_create", {Number(200), Number(200), A})) +
            WithTarget(Var("r"), "push.d 3\nconv.d.v\npop.v.v self.$v\n") + Number(5) + "pop.v.v 1.$w\n" +
            SpaceJoined({"push.v 1.$v\n", Call("variable_instance_get", {kS, Text("w")})}),
        {"7 5", "3 undefined", "3 undefined", "3 undefined", "3 undefined"});
    throughObject.actFor = {{"activated", "3 5"}, {"changed into obj_a", "3 5"}};
    rows.push_back(throughObject);
    rows.push_back(Reading("with (obj_a, S, all)",
                           CountWith(A, "n1") + CountWith(kS, "n2") + CountWith(All, "n3") +
                               SpaceJoined({Var("n1"), Var("n2"), Var("n3")}),
                           Found("1 1 2", "0 0 1", "0 1 2")));
    // -1 is the forbidden mark of the grid cell under S.
    rows.push_back(Reading("mp_grid_add_instances(obj_a, S)",
                           Set("g1", cell(A)) + SpaceJoined({Var("g1"), cell(kS)}), Found("-1 -1", "0 0", "0 -1")));
    Row set = Reading("variable_instance_set(S)",
                      Do("variable_instance_set", {kS, Text("w"), Number(5)}) + Text("done"), Same("done"));
    set.later = Call("variable_instance_get", {kS, Text("w")});
    set.laterShown = {"5", "5", "undefined", "undefined", "5"};
    rows.push_back(set);
    // Built-ins that change instances: read back once the lists are
    // settled, then once S is active again.
    const ByKind back = {"1", "1", "0", "0", "1"};  // S once everything is active again
    const auto acting = [&](const std::string& name, const std::string& code, const std::string& after,
                            const ByKind& afterShown, const std::string& later, const ByKind& laterShown) {
        Row r = Reading(name, code + Text("done"), Same("done"));
        r.after = after;
        r.afterShown = afterShown;
        r.later = later;
        r.laterShown = laterShown;
        rows.push_back(r);
    };
    acting("instance_destroy(obj_a)", Do("instance_destroy", {A}), "", {}, Exists(kS), {"0", "1", "0", "0", "1"});
    acting("instance_destroy(S)", Do("instance_destroy", {kS}), "", {}, Exists(kS), {"0", "1", "0", "0", "0"});
    acting("position_destroy(at S)", Do("position_destroy", {p, p}), "", {}, Exists(kS), {"0", "1", "0", "0", "0"});
    acting("position_change(at S, obj_b)", Do("position_change", {p, p, B, Number(0)}), "", {},
           Call("instance_number", {B}), {"1", "0", "0", "0", "1"});
    acting("instance_deactivate_object(obj_a)", Do("instance_deactivate_object", {A}), Exists(kS),
           Found("0", "0", "1"), Exists(kS), back);
    acting("instance_deactivate_object(S)", Do("instance_deactivate_object", {kS}), Exists(kS), Same("0"),
           Exists(kS), back);
    acting("instance_activate_object(obj_a)", Do("instance_activate_object", {A}), Exists(kS),
           back, "", {});
    acting("instance_activate_object(S)", Do("instance_activate_object", {kS}), Exists(kS), back, "", {});
    acting("instance_activate_all", Do("instance_activate_all", {}), Exists(kS), back, "", {});
    acting("instance_deactivate_all(true)", Do("instance_deactivate_all", {Number(1)}), Exists(kS), Same("0"), "", {});
    acting("instance_deactivate_region(inside)",
           Do("instance_deactivate_region", {Number(96), Number(96), Number(24), Number(24), Number(1), Number(1)}),
           Exists(kS), Same("0"), Exists(kS), back);
    acting("instance_activate_region(inside)",
           Do("instance_activate_region", {Number(96), Number(96), Number(24), Number(24), Number(1)}), Exists(kS),
           back, "", {});
    // Physics: the template f is a 16 x 16 box of density 1; a body's
    // first binding is 0, its second 1 (density 0 for a binding it lacks,
    // -1 without a body). S is bound once when addressed.
    const auto binding = [&](const std::string& name, const std::string& code, const ByKind& bound,
                             const ByKind& densities) {
        Row r = Reading(name, code, bound);
        r.later = Densities();
        r.laterShown = densities;
        rows.push_back(r);
    };
    const ByKind byObject = {"0", "-1", "-1", "-1", "-1"}, byId = {"0", "-1", "-1", "-1", "0"};
    const ByKind densitiesByObject = {"1 0", "-1 -1", "gone", "gone", "-1 -1"};
    const ByKind densitiesById = {"1 0", "-1 -1", "gone", "gone", "1 0"};
    binding("physics_fixture_bind(obj_a)", Call("physics_fixture_bind", {Var("f"), A}), byObject, densitiesByObject);
    binding("physics_fixture_bind(S)", Call("physics_fixture_bind", {Var("f"), kS}), byId, densitiesById);
    binding("physics_fixture_bind_ext(obj_a)", Call("physics_fixture_bind_ext", {Var("f"), A, Number(0), Number(0)}),
            byObject, densitiesByObject);
    // S has a body from its making; changing its object takes it away.
    const std::map<std::string, std::string> noBodyOnChange = {{"changed into obj_a", "0 0"},
                                                               {"changed into obj_a earlier", "0 0"},
                                                               {"changed into obj_b", "0 0"},
                                                               {"changed into obj_b earlier", "0 0"}};
    Row overlap = Reading("physics_test_overlap(obj_a, S)",
                          SpaceJoined({Call("physics_test_overlap", {q, q, Number(0), A}),
                                       Call("physics_test_overlap", {q, q, Number(0), kS})}),
                          Found("1 1", "0 0", "0 1"));
    overlap.prep = Bind();
    overlap.actFor = noBodyOnChange;
    rows.push_back(overlap);
    for (const auto& [name, target] : std::vector<std::pair<std::string, std::string>>{{"obj_a", A}, {"S", kS}}) {
        Row remove = Reading("physics_remove_fixture(" + name + ", 0)",
                             Call("physics_remove_fixture", {target, Number(0)}), {"1", "-1", "-1", "-1", "-1"});
        remove.later = Densities();
        remove.laterShown = {"0 0", "1 0", "gone", "gone", "-1 -1"};
        remove.prep = Bind();
        remove.actFor = {{"changed into obj_a", "-1"}, {"changed into obj_a earlier", "-1"}};
        remove.laterFor = {{"changed into obj_a", "-1 -1"}, {"changed into obj_a earlier", "-1 -1"}};
        rows.push_back(remove);
    }
    // S itself, in a with-block, deactivating, destroying or changing
    // itself; -1 and -2 are S and the controller.
    const auto selfRow = [&](const std::string& name, const std::string& change, const std::string& shown,
                             const std::string& laterShown) {
        Row r = Reading(name,
                        Set("t", Text("not run")) +
                            WithTarget(kS, change + Set("t", SpaceJoined({Exists(Self), Call("instance_number", {Self}),
                                                                         Exists(A), Call("instance_number", {A}),
                                                                         Exists(Other),
                                                                         Call("instance_number", {Other})}))) +
                            Var("t"),
                        Same(shown));
        r.later = Exists(kS);
        r.laterShown = Same(laterShown);
        r.only = {"live"};
        rows.push_back(r);
    };
    selfRow("S deactivates itself", Do("instance_deactivate_object", {Self}), "0 0 0 0 1 1", "1");
    selfRow("S destroys itself", Do("instance_destroy", {}), "0 0 0 0 1 1", "0");
    selfRow("S changes itself into obj_b", Do("instance_change", {B, Number(0)}), "1 1 0 0 1 1", "1");
    selfRow("S unchanged", "", "1 1 1 1 1 1", "1");
    return rows;
}

// The row's expected text of each line of a state.
std::string Expected(const Row& r, const State& s)
{
    const auto of = [&](const std::map<std::string, std::string>& exceptions, const ByKind& shown) {
        const auto it = exceptions.find(s.name);
        return it != exceptions.end() ? it->second : shown[s.kind];
    };
    std::string text = "act " + of(r.actFor, r.actShown);
    if (!r.after.empty()) text += " | after " + r.afterShown[s.kind];
    if (!r.later.empty()) text += " | later " + of(r.laterFor, r.laterShown);
    return text;
}

// Shows "CELL <cell> <line> <string(value)>".
std::string ShowCell(const std::string& line, const std::string& value)
{
    return Do("show_debug_message", {Text("CELL ") + Var("c") + "call.i @string 1\nadd.v.v\n" + Text(" " + line + " ") +
                                     "add.v.v\n" + SpaceJoined({value}) + "add.v.v\n"});
}

// Code run when the global holding an index equals each of the codes' own.
std::string Dispatch(const std::string& global, const std::vector<std::string>& codes)
{
    std::string code;
    for (size_t i = 0; i < codes.size(); ++i)
        if (!codes[i].empty()) code += IfEqual(Var(global), Number(double(i)), codes[i]);
    return code;
}

struct Cell {
    size_t row, state;
};

// Runs every cell in one game, with or without the collision index.
ProcessRun RunCells(const std::vector<Row>& rows, const std::vector<Cell>& cells, bool collisionIndex)
{
    testgames::BytecodeGameParts game;
    game.collisionIndex = collisionIndex;
    game.sprites = {testgames::SquareSprite()};
    gamedata::ObjectEntry a = testgames::HiddenSquareObject("obj_a");
    a.solid = 1;
    game.moreObjects = {a, testgames::HiddenSquareObject("obj_b")};
    gamedata::RoomInstanceEntry controller;
    controller.x = 400;
    controller.y = 300;
    game.instances = std::vector{controller};
    // Nothing is drawn: a small room and window keep each frame cheap.
    game.roomWidth = game.roomHeight = 32;
    game.windowWidth = game.windowHeight = 32;
    const std::string argument = "pushb @argument0\n";
    const int32_t who = game.code.Add("gml_Script_scr_who",
                                      IfEqual(argument, Var("s"), Text("S") + "ret.v\n") +
                                          IfEqual(argument, Number(-4), Text("none") + "ret.v\n") + Text("other") +
                                          "ret.v\n",
                                      1);
    EXPECT_GE(who, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_who", static_cast<uint32_t>(who)}};

    // The controller has obj_a's mask for the place queries (not drawn), a
    // physics body for physics_test_overlap, and the motion grid. With the
    // index on there is no physics world, whose steps stand in for the
    // collision step (which brings the index up to date every frame).
    std::string create =
        Set("c", Number(0)) + Set("p", Number(-1)) + Set("last", Number(99)) +
        "push.d 0\nconv.d.v\npop.v.v self.@sprite_index\npush.d 0\nconv.d.v\npop.v.v self.@visible\n" +
        Set("grid", Call("mp_grid_create", {Number(0), Number(0), Number(40), Number(30), Number(16), Number(16)}));
    if (!collisionIndex)
        create += Do("physics_world_create", {Number(0.1)}) + Do("physics_world_gravity", {Number(0), Number(0)}) +
                  Set("f", Call("physics_fixture_create", {})) +
                  Do("physics_fixture_set_box_shape", {Var("f"), Number(8), Number(8)}) +
                  Do("physics_fixture_set_density", {Var("f"), Number(1)}) +
                  Do("physics_fixture_bind", {Var("f"), Self});
    for (size_t i = 0; i < cells.size(); ++i)
        create += Number(double(cells[i].row)) + "push.i " + std::to_string(i) + "\npop.v.v global.$rowOf[]\n" +
                  Number(double(cells[i].state)) + "push.i " + std::to_string(i) + "\npop.v.v global.$stateOf[]\n" +
                  Number(rows[cells[i].row].later.empty() && rows[cells[i].row].after.empty() ? 2 : 4) + "push.i " +
                  std::to_string(i) + "\npop.v.v global.$lastOf[]\n";

    std::vector<std::string> preps, acts, afters, laters;
    for (const Row& r : rows) {
        preps.push_back(r.prep);
        acts.push_back(ShowCell("act", r.act));
        afters.push_back(r.after.empty() ? "" : ShowCell("after", r.after));
        laters.push_back(r.later.empty() ? "" : ShowCell("later", r.later));
    }
    // Each use has labels of its own.
    const auto make = [&](int object) {
        return Set("s", Call("instance_create", {Number(100), Number(100), Number(object)})) +
               WithTarget(kS, "push.d 7\nconv.d.v\npop.v.v self.$v\n") + Dispatch("row", preps);
    };
    std::vector<std::string> setup0, setup1, setup2;
    for (const State& s : kStates) {
        setup0.push_back((s.made == 0 ? make(s.object) : "") + s.phase0);
        setup1.push_back(s.phase1);
        setup2.push_back((s.made == 2 ? make(s.object) : "") + s.phase2);
    }
    // A cell takes frames 0 to 2, or to 4 when its row reads back what it
    // changed; S and what the row made are active again once it is over.
    const std::string next = NewLabel("next"), go = NewLabel("go");
    const std::string step =
        Set("p", Var("p") + Number(1) + "add.v.v\n") + Var("p") + Var("last") + "set.v.v gt\nbf " + next + "\n" +
        Set("p", Number(0)) + Set("c", Var("c") + Number(1) + "add.v.v\n") + next + ":\n" + Var("c") +
        Number(double(cells.size())) + "set.v.v lt\nbt " + go + "\n" + Do("show_debug_message", {Text("CELLS DONE")}) +
        Do("game_end", {}) + "exit.i\n" + go + ":\n" + Set("row", Var("c") + "conv.v.i\npush.v global.$rowOf[]\n") +
        Set("state", Var("c") + "conv.v.i\npush.v global.$stateOf[]\n") +
        Set("last", Var("c") + "conv.v.i\npush.v global.$lastOf[]\n") +
        IfEqual(Var("p"), Number(0), Do("instance_destroy", {A}) + Do("instance_destroy", {B}) +
                                         Dispatch("state", setup0)) +
        IfEqual(Var("p"), Number(1), Dispatch("state", setup1)) +
        IfEqual(Var("p"), Number(2),
                Dispatch("state", setup2) + Dispatch("row", acts) +
                    IfEqual(Var("last"), Number(2), Do("instance_activate_all", {}))) +
        IfEqual(Var("p"), Number(3), Dispatch("row", afters) + Do("instance_activate_all", {})) +
        IfEqual(Var("p"), Number(4), Dispatch("row", laters));
    const int32_t made = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
    EXPECT_GE(made, 0) << game.code.Error();
    EXPECT_GE(stepped, 0) << game.code.Error();
    game.events[0] = {{0, made}};
    game.events[3] = {{0, stepped}};

    TempFolder dir;
    return testgames::RunLogged(dir, testgames::WriteBytecodeGame(game));
}

// Runs the rows (those that search the collision index, with it on) in
// every state they take, and expects each cell's text.
void ExpectRows(bool collisionIndex)
{
    const std::vector<Row> rows = Rows();
    std::vector<Cell> cells;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (collisionIndex && !rows[r].searchesIndex) continue;
        for (size_t s = 0; s < kStates.size(); ++s) {
            if (kStates[s].indexOnly && !collisionIndex) continue;
            if (rows[r].only.empty() || std::find(rows[r].only.begin(), rows[r].only.end(), kStates[s].name) !=
                                            rows[r].only.end())
                cells.push_back({r, s});
        }
    }
    std::vector<testgames::ExpectedCell> expected;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Row& r = rows[cells[i].row];
        const State& s = kStates[cells[i].state];
        expected.push_back({std::to_string(i), r.name + " x " + s.name, Expected(r, s)});
    }
    testgames::ExpectCells(RunCells(rows, cells, collisionIndex), expected);
}
}  // namespace

TEST(RunTargetStateTable, EveryTargetReadsAnInstanceAsItIsInTheEvent) { ExpectRows(false); }

// The collision queries search the index: it holds an instance as the
// event left it, as the walks of the target find it.
TEST(RunTargetStateTable, TheCollisionIndexHoldsAnInstanceAsItIsInTheEvent) { ExpectRows(true); }

}  // namespace QS_FILE_ID
