// Every walk the runner makes over instances against every change an event
// may make to the instance it runs on or to another, in one game file run by
// the real runner: with layers and the collision index off, and in a game
// before layers with the index on.
//
// The subjects a, b and c are instances of obj_w, made in that order at one
// depth (on one layer). Every event of obj_w that a walk runs shows which
// subject ran it; only the walk of the cell shows. A cell takes five frames
// of the controller's begin step: 0 makes the subjects (and what the walk
// needs: a wall they all overlap, a path they end each step, an alarm, a
// place across the room's edge or under the mouse); 1 is the baseline, whose
// last subject is the target T; in 2 the change is made, by the first
// subject the walk reaches (to itself, or to T), or by the controller to T
// before the walks of the frame; 3 shows the walk once the change settled.
// The draw events that draw into the application surface also fill a square
// of their subject's own, read back in the frame after.
//
// What each cell expects: a walk keeps its place whatever the visited
// instance does. Every subject present when the walk began gets its event
// once, in the baseline's order, unless it was destroyed, deactivated or
// changed into another object (obj_x, which has no events, or obj_y, which
// has obj_w's) before its turn, or moved away from what the event needs (the
// wall, the mouse); an instance made meanwhile, or changed into obj_y, waits
// for the next frame; a depth or layer change reorders from the next frame.
// A change made before the walk began is seen by all of it. A with-block
// visits what it collected when it began, passing over an instance an
// earlier body destroyed or deactivated; one changed into another object is
// still visited.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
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

constexpr int kObjW = 1, kObjWall = 2, kObjX = 3, kObjY = 4;
const std::string kT = Var("t");
constexpr int kSpotY = 40;

enum Needs { Nothing, Wall, Mouse, Edge, Alarm, Path, Wrap, WithObject, WithAll };

struct Walk {
    const char* name;
    int kind, subKind;  // obj_w's event; -1 for the controller's with-blocks
    Needs needs;
    bool pixels;  // draws into the application surface
};

const std::vector<Walk> kWalks = {
    {"animation end", 7, 7, Wrap, false}, {"begin step", 3, 1, Nothing, false},
    {"alarm", 2, 0, Alarm, false},           {"keyboard (no key)", 5, 0, Nothing, false},
    {"mouse (no button)", 6, 3, Mouse, false}, {"step", 3, 0, Nothing, false},
    {"motion: end of path", 7, 8, Path, false}, {"boundary", 7, 1, Edge, false},
    {"collision", 4, kObjWall, Wall, false}, {"end step", 3, 2, Nothing, false},
    {"pre-draw", 8, 76, Nothing, false},     {"draw begin", 8, 72, Nothing, true},
    {"draw", 8, 0, Nothing, true},           {"draw end", 8, 73, Nothing, true},
    {"post-draw", 8, 77, Nothing, false},    {"draw GUI", 8, 64, Nothing, false},
    {"with (obj_w)", -1, 0, WithObject, false}, {"with (all)", -1, 0, WithAll, false},
};

enum By { BySelf, ByFirst, Before };     // the subject itself, the first subject to T, the controller to T
// What the changed instance does to the walks: one that becomes an obj_x
// still counts for `all`; one that turns into an obj_y gets obj_y's events.
enum Effect { Leaves, Becomes, Turns, Stays, Adds, Moves };

struct Change {
    const char* name;
    By by;
    Effect effect;
    bool layersOnly;
    std::string (*code)(const std::string& target, bool layers);
};

std::string SetOn(const std::string& target, const std::string& field, const std::string& value)
{
    return target == "self" ? value + "pop.v.v self.@" + field + "\n"
                            : WithTarget(target, value + "pop.v.v self.@" + field + "\n");
}
std::string TargetOf(const std::string& target) { return target == "self" ? Number(-1) : target; }

std::string Destroy(const std::string& target, bool) { return Do("instance_destroy", {TargetOf(target)}); }
std::string Deactivate(const std::string& target, bool) { return Do("instance_deactivate_object", {TargetOf(target)}); }
std::string DeactivateActivate(const std::string& target, bool)
{
    return Deactivate(target, false) + Do("instance_activate_object", {TargetOf(target)});
}
std::string ChangeInto(int object, const std::string& target)
{
    const std::string change = Do("instance_change", {Number(object), Number(0)});
    return target == "self" ? change : WithTarget(target, change);
}
std::string ChangeIntoX(const std::string& target, bool) { return ChangeInto(kObjX, target); }
std::string ChangeIntoY(const std::string& target, bool) { return ChangeInto(kObjY, target); }
std::string DepthAhead(const std::string& target, bool) { return SetOn(target, "depth", Number(-10)); }
std::string DepthBehind(const std::string& target, bool) { return SetOn(target, "depth", Number(10)); }
std::string LayerAhead(const std::string& target, bool) { return SetOn(target, "layer", Var("lfront")); }
std::string LayerBehind(const std::string& target, bool) { return SetOn(target, "layer", Var("lback")); }
std::string MoveOut(const std::string& target, bool) { return SetOn(target, "x", Number(-200)); }
// Games of layers make instances at a depth, those before layers without one.
std::string NewInstance(bool layers, int x, int y, int object)
{
    return layers ? Call("instance_create_depth", {Number(x), Number(y), Number(0), Number(object)})
                  : Call("instance_create", {Number(x), Number(y), Number(object)});
}
std::string Create(const std::string&, bool layers)
{
    return Set("n", NewInstance(layers, 100, kSpotY, kObjW)) +
           WithTarget(Var("n"), Text("n") + "pop.v.v self.$nm\n" + Number(100) + "pop.v.v self.$sx\n" +
                                    Number(0) + "pop.v.v self.@image_speed\n");
}
std::string Nothing_(const std::string&, bool) { return ""; }

const std::vector<Change> kChanges = {
    {"nothing", BySelf, Stays, false, Nothing_},
    {"destroys itself", BySelf, Leaves, false, Destroy},
    {"deactivates itself", BySelf, Leaves, false, Deactivate},
    {"changes itself into obj_x", BySelf, Becomes, false, ChangeIntoX},
    {"sets its own depth ahead", BySelf, Stays, false, DepthAhead},
    {"moves itself to a layer ahead", BySelf, Stays, true, LayerAhead},
    {"makes an instance of obj_w", BySelf, Adds, false, Create},
    {"destroys T", ByFirst, Leaves, false, Destroy},
    {"deactivates T", ByFirst, Leaves, false, Deactivate},
    {"deactivates and activates T", ByFirst, Stays, false, DeactivateActivate},
    {"changes T into obj_x", ByFirst, Becomes, false, ChangeIntoX},
    {"changes T into obj_y", ByFirst, Turns, false, ChangeIntoY},
    {"sets T's depth behind", ByFirst, Stays, false, DepthBehind},
    {"sets T's depth ahead", ByFirst, Stays, false, DepthAhead},
    {"moves T to a layer behind", ByFirst, Stays, true, LayerBehind},
    {"moves T out of the room", ByFirst, Moves, false, MoveOut},
    {"destroys T before the walk", Before, Leaves, false, Destroy},
    {"deactivates T before the walk", Before, Leaves, false, Deactivate},
    {"changes T into obj_x before the walk", Before, Becomes, false, ChangeIntoX},
    {"changes T into obj_y before the walk", Before, Turns, false, ChangeIntoY},
    {"sets T's depth behind before the walk", Before, Stays, false, DepthBehind},
};

struct Cell {
    size_t walk, change;
};

// Code run when the global holding an index equals each of the codes' own.
std::string Dispatch(const std::string& global, const std::vector<std::string>& codes)
{
    std::string code;
    for (size_t i = 0; i < codes.size(); ++i)
        if (!codes[i].empty()) code += IfEqual(Var(global), Number(double(i)), codes[i]);
    return code;
}

// The changes of a kind, built afresh (each use has labels of its own).
std::string Changes(const std::vector<By>& bys, const std::string& target, bool layers)
{
    std::vector<std::string> codes;
    for (const Change& c : kChanges)
        codes.push_back(std::find(bys.begin(), bys.end(), c.by) != bys.end()
                            ? c.code(c.by == BySelf ? "self" : target, layers)
                            : "");
    return Dispatch("chg", codes);
}

std::string Field(const std::string& name) { return "push.v self.$" + name + "\n"; }
std::string Plus(const std::string& a, double b) { return a + Number(b) + "add.v.v\n"; }

// What a subject does in the event of walk w: shows itself; in the
// baseline, becomes T; the first in frame 2 makes the change.
std::string SubjectBody(size_t w, bool layers)
{
    std::string body =
        Do("show_debug_message", {Text("CELL ") + Var("c") + "call.i @string 1\nadd.v.v\n" + Text(".") +
                                  "add.v.v\n" + Var("p") + "call.i @string 1\nadd.v.v\n" + Text(" ") + "add.v.v\n" +
                                  Field("nm") + "add.v.v\n"}) +
        IfEqual(Var("p"), Number(1), "push.v self.@id\npop.v.v global.$t\n") +
        IfEqual(Var("p"), Number(2),
                IfEqual(Var("acted"), Number(0), Set("acted", Number(1)) + Changes({BySelf, ByFirst}, kT, layers)));
    const Walk& walk = kWalks[w];
    if (walk.pixels)
        body += Do("draw_set_colour", {Number(0xFFFFFF)}) +
                Do("draw_rectangle", {Field("sx"), Number(kSpotY), Plus(Field("sx"), 3), Number(kSpotY + 3),
                                      Number(0)});
    if (walk.needs == Wrap) body += SetOn("self", "image_index", Number(1));
    if (walk.needs == Alarm) body += Do("alarm_set", {Number(0), Number(1)});
    if (walk.needs == Path) body += Do("path_start", {Var("pp"), Number(100), Number(0), Number(0)});
    return IfEqual(Var("walk"), Number(double(w)), body);
}

std::string Pixel(int x)
{
    return Call("surface_getpixel", {"pushb @application_surface\n", Number(x + 1), Number(kSpotY + 1)});
}

ProcessRun RunCells(const std::vector<Cell>& cells, bool layers, bool collisionIndex)
{
    testgames::BytecodeGameParts game;
    game.layerMode = layers;
    game.collisionIndex = collisionIndex;
    game.sprites = {testgames::SquareSprite()};
    gamedata::ObjectEntry w = testgames::HiddenSquareObject("obj_w");
    w.visible = 1;
    for (size_t k = 0; k < kWalks.size(); ++k) {
        const Walk& walk = kWalks[k];
        if (walk.kind < 0) continue;
        const std::string name = "gml_Object_obj_w_" + std::to_string(walk.kind) + "_" + std::to_string(walk.subKind);
        const int32_t code = game.code.Add(name, SubjectBody(k, layers));
        EXPECT_GE(code, 0) << game.code.Error();
        w.events[walk.kind].push_back({static_cast<uint32_t>(walk.subKind), code});
    }
    gamedata::ObjectEntry y = testgames::HiddenSquareObject("obj_y");
    y.visible = 1;
    y.events = w.events;
    game.moreObjects = {w, testgames::HiddenSquareObject("obj_wall"), testgames::HiddenSquareObject("obj_x"), y};
    game.roomWidth = 128;
    game.roomHeight = 64;
    game.windowWidth = 128;
    game.windowHeight = 64;

    std::string create = Set("me", "push.v self.@id\n") + Set("c", Number(-1)) + Set("p", Number(4)) + Set("walk", Number(-1)) +
                         Set("pp", Call("path_add", {})) + Do("path_set_closed", {Var("pp"), Number(0)}) +
                         Do("path_add_point", {Var("pp"), Number(0), Number(0), Number(100)}) +
                         Do("path_add_point", {Var("pp"), Number(1), Number(0), Number(100)});
    if (layers)
        create += Set("lfront", Call("layer_create", {Number(-50)})) + Set("lback", Call("layer_create", {Number(50)}));
    for (size_t i = 0; i < cells.size(); ++i)
        create += Number(double(cells[i].walk)) + "push.i " + std::to_string(i) + "\npop.v.v global.$walkOf[]\n" +
                  Number(double(cells[i].change)) + "push.i " + std::to_string(i) + "\npop.v.v global.$chgOf[]\n";

    const auto make = [&](const std::string& name, int x) {
        return Set("i" + name, NewInstance(layers, x, kSpotY, kObjW)) + WithTarget(Var("i" + name), Text(name) + "pop.v.v self.$nm\n" + Number(x) +
                                                                    "pop.v.v self.$sx\n" + Number(0) +
                                                                    "pop.v.v self.@image_speed\n");
    };
    const auto all = [](const std::string& body) { return WithTarget(Number(kObjW), body); };
    const auto needs = [&](Needs n, const std::string& code) {
        std::string any;
        for (size_t k = 0; k < kWalks.size(); ++k)
            if (kWalks[k].needs == n) any += IfEqual(Var("walk"), Number(double(k)), code);
        return any;
    };
    const std::string wall = Set("wall", NewInstance(layers, 0, 0, kObjWall)) +
                             WithTarget(Var("wall"), SetOn("self", "image_xscale", Number(20)) +
                                                         SetOn("self", "image_yscale", Number(10)));
    const std::string setup =
        Do("instance_activate_all", {}) + Do("instance_destroy", {Number(kObjW)}) +
        Do("instance_destroy", {Number(kObjWall)}) + Do("instance_destroy", {Number(kObjX)}) +
        Do("instance_destroy", {Number(kObjY)}) +
        Set("walk", Var("c") + "conv.v.i\npush.v global.$walkOf[]\n") +
        Set("chg", Var("c") + "conv.v.i\npush.v global.$chgOf[]\n") + Set("acted", Number(0)) +
        Set("t", Number(-4)) + make("a", 40) + make("b", 60) + make("c", 80) + needs(Wall, wall) +
        needs(Mouse, all(SetOn("self", "x", Number(-8)) + SetOn("self", "y", Number(-8)))) +
        needs(Edge, all(SetOn("self", "y", Number(-8)))) +
        needs(Wrap, all(SetOn("self", "image_index", Number(1)))) + needs(Alarm, all(Do("alarm_set", {Number(0), Number(1)}))) +
        needs(Path, all(Do("path_start", {Var("pp"), Number(100), Number(0), Number(0)})));
    const std::string pixels = SpaceJoined({Pixel(40), Pixel(60), Pixel(80)});
    const std::string go = NewLabel("go");
    const std::string beginStep =
        Set("p", Plus(Var("p"), 1)) + IfEqual(Var("p"), Number(5), Set("p", Number(0)) + Set("c", Plus(Var("c"), 1))) +
        Var("c") + Number(double(cells.size())) + "set.v.v lt\nbt " + go + "\n" +
        Do("show_debug_message", {Text("CELLS DONE")}) + Do("game_end", {}) + "exit.i\n" + go + ":\n" +
        IfEqual(Var("p"), Number(0), setup) + IfEqual(Var("p"), Number(2), Changes({Before}, kT, layers)) +
        IfEqual(Var("p"), Number(3), Show("CELL " , Var("c") + "call.i @string 1\n" + Text(".px2 ") + "add.v.v\n" +
                                                        pixels + "add.v.v\n")) +
        IfEqual(Var("p"), Number(4), Show("CELL ", Var("c") + "call.i @string 1\n" + Text(".px3 ") + "add.v.v\n" +
                                                       pixels + "add.v.v\n"));
    // The step clears the application surface, so that it holds only what
    // the frame draws, and runs the with-blocks.
    std::string step = Do("surface_set_target", {"pushb @application_surface\n"}) + Do("draw_clear", {Number(0)}) +
                       Do("surface_reset_target", {});
    const std::string skip = NewLabel("controller");
    for (size_t k = 0; k < kWalks.size(); ++k) {
        if (kWalks[k].needs == WithObject) step += IfEqual(Var("walk"), Number(double(k)), all(SubjectBody(k, layers)));
        if (kWalks[k].needs == WithAll)
            step += IfEqual(Var("walk"), Number(double(k)),
                            WithTarget(Number(-3), "push.v self.@id\n" + Var("me") + "set.v.v eq\nbt " +
                                                       skip + "\n" + SubjectBody(k, layers) + skip + ":\n"));
    }
    const int32_t made = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
    const int32_t begun = game.code.Add("gml_Object_obj_main_Step_1", beginStep);
    EXPECT_TRUE(made >= 0 && stepped >= 0 && begun >= 0) << game.code.Error();
    game.events[0] = {{0, made}};
    game.events[3] = {{0, stepped}, {1, begun}};
    const TempFolder dir;
    return testgames::RunLogged(dir, testgames::WriteBytecodeGame(game));
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> names;
    for (size_t at = 0; at < text.size();) {
        const size_t bar = text.find(" | ", at);
        names.push_back(text.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        at = bar == std::string::npos ? text.size() : bar + 3;
    }
    return names;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : " | ") + n;
    return text;
}

std::vector<std::string> Without(std::vector<std::string> names, const std::string& gone)
{
    names.erase(std::remove(names.begin(), names.end(), gone), names.end());
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The pixels' text for the subjects drawn.
std::string Drawn(const std::vector<std::string>& names)
{
    std::string text;
    for (const char* n : {"a", "b", "c"})
        text += std::string(text.empty() ? "" : " ") +
                (std::find(names.begin(), names.end(), n) != names.end() ? "16777215" : "0");
    return text;
}

void ExpectWalks(bool layers, bool collisionIndex)
{
    std::vector<Cell> cells;
    for (size_t w = 0; w < kWalks.size(); ++w)
        for (size_t c = 0; c < kChanges.size(); ++c)
            if (!kChanges[c].layersOnly || layers) cells.push_back({w, c});
    const ProcessRun run = RunCells(cells, layers, collisionIndex);
    const std::map<std::string, std::string> shown = testgames::ShownCells(run);
    std::vector<testgames::ExpectedCell> expected;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Walk& walk = kWalks[cells[i].walk];
        const Change& change = kChanges[cells[i].change];
        const std::string key = std::to_string(i), name = std::string(walk.name) + " x " + change.name;
        const auto it = shown.find(key + ".1");
        const std::vector<std::string> baseline = it == shown.end() ? std::vector<std::string>{} : Split(it->second);
        if (Sorted(baseline) != std::vector<std::string>{"a", "b", "c"}) {
            ADD_FAILURE() << name << ": the baseline shows " << Joined(baseline);
            continue;
        }
        // The collision pass with the index visits the pairs in the index's
        // order, which may differ from step to step: the first subject of
        // frame 2 is the one that acts, and only who ran counts.
        const bool unordered = change.by == Before || (collisionIndex && walk.needs == Wall);
        const auto shown2 = shown.find(key + ".2");
        const std::string actor = shown2 == shown.end() ? baseline.front() : Split(shown2->second).front();
        const std::string changed = change.by == BySelf ? actor : baseline.back();
        const bool positional = walk.needs == Wall || walk.needs == Mouse;
        const bool withBlock = walk.kind < 0;
        // A change of object starts the sprite over (an obj_y never ends its
        // animation here) and leaves obj_w's instances for a with-block.
        const bool leaves = change.effect == Leaves || (change.effect == Becomes && walk.needs != WithAll) ||
                            (change.effect == Turns && (walk.needs == WithObject || walk.needs == Wrap)) ||
                            (change.effect == Moves && positional);
        const bool passedOver = withBlock ? change.effect == Leaves : leaves || change.effect == Turns;
        // The controller's begin step, which makes the changes before the
        // walks, is an earlier visit of the begin-step walk itself.
        const bool inWalk = change.by == ByFirst || (change.by == Before && walk.kind == 3 && walk.subKind == 1);
        std::vector<std::string> now = baseline;
        if ((change.by == Before && !inWalk && leaves) || (inWalk && passedOver && changed != actor))
            now = Without(now, changed);
        std::vector<std::string> next = leaves ? Without(baseline, changed) : baseline;
        // The instance made is made where it needs nothing but to exist.
        if (change.effect == Adds && (walk.needs == Nothing || walk.needs == Wall || withBlock)) next.push_back("n");
        const auto byWho = [&](const std::string& frame, const std::vector<std::string>& names) {
            expected.push_back({key + "." + frame, name + ", frame " + frame + " (who)", Joined(Sorted(names))});
            const auto got = shown.find(key + "." + frame);
            if (got != shown.end() && Sorted(Split(got->second)) == Sorted(names)) expected.back().text = got->second;
        };
        if (unordered) byWho("2", now);
        else expected.push_back({key + ".2", name + ", frame 2", Joined(now)});
        byWho("3", next);
        if (walk.pixels) {
            expected.push_back({key + ".px2", name + ", frame 2 drawn", Drawn(now)});
            expected.push_back({key + ".px3", name + ", frame 3 drawn", Drawn(next)});
        }
    }
    testgames::ExpectCells(run, expected);
}
}  // namespace

TEST(RunWalkTable, EveryWalkKeepsItsPlaceWhateverTheEventDoes) { ExpectWalks(true, false); }

// Before layers the draw walks the room's list; the collision pass searches
// the index.
TEST(RunWalkTable, EveryWalkKeepsItsPlaceBeforeLayersWithTheCollisionIndex) { ExpectWalks(false, true); }

}  // namespace QS_FILE_ID
