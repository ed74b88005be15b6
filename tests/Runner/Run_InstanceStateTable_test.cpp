// Every reader of an instance's state against every way a game changes that
// state in its room, in one game file run by the real runner; and the
// collision readers once more with the collision index on.
//
// The subject S is an instance of obj_a at (100, 100) showing "ell": 16 x 16,
// origin (8, 8), box 4..11 both ways, two frames, precise: frame 0 an L (x
// 4..11 at rows 4..7, x 4..7 at rows 8..11), frame 1 the whole box. S does
// not animate (image_speed 0). The probe P, an instance of obj_probe at
// (112, 100), shows "square" (16 x 16, origin (8, 8), no mask: every pixel
// solid), so its box is 104..119 x 92..107: it touches S only when S grows
// to the right. "wide" is 32 x 8 with its origin at its corner and no mask;
// obj_b shows it. The path p runs straight from (200, 100) to (264, 100).
//
// Each cell runs in three frames of the controller's step: 0 makes S and P;
// 1 changes S ("now": read in the same event, right after the change);
// 2 reads it again ("next": a frame later, after one motion and collision
// pass).
//
// What each cell expects: every reader sees a change at once, as the state
// the change left: the box, and every collision query through it, from the
// sprite, mask, scales and angle as they are now (a precise query from the
// frame image_index names, taken modulo the frames; a box query where the
// mask has no pixels of its own); sprite_width and _height from the sprite
// and the scales; the two forms of the velocity agreeing, a negative speed
// kept until something converts from hspeed and vspeed; a path followed by
// the length it has now, a deleted path stopping the instance where it is;
// an instance changed into obj_b found as one of obj_b, with obj_a's destroy
// event and obj_b's create event seeing it as it was and as it became. With
// the collision index on, a query that searches the index (place_meeting
// and collision_rectangle of an object) finds S by its present box as well:
// those queries run first in each read, before any other reader brings the
// box up to date.
//
// Readers: place_meeting of P at its place with obj_a, obj_b and S;
// collision_rectangle (104, 96)-(107, 99) of obj_a, box only; precise
// collision_point of S at (98, 98), opaque in both frames, at (101, 102),
// clear in frame 0 only, and at (93, 93), outside the box; bbox_left, _top,
// _right, _bottom; sprite_width, sprite_height, image_number, image_index;
// speed, direction, hspeed, vspeed; x, y, xprevious, yprevious; path_index
// (p for the path the row started, none for -1) and path_position;
// object_index, sprite_index, mask_index; and the events of an object change:
// how often obj_a's destroy event and obj_b's create event ran, what the
// destroy event read of object_index, and what the create event read of
// object_index, sprite_index and bbox_left.
//
// The draw is read too, through the application surface's pixels, after
// depth, layer and visibility changes (its own table, below).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "support/CellTables.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

constexpr int kSquare = 0, kEll = 1, kWide = 2;
constexpr int kObjA = 1, kObjB = 2, kProbe = 3;
const std::string kS = Var("s");

enum Reader { Meets, Rect, Hits, Box, Size, Motion, Place, Path, Object, Events, kReaders };

const char* const kReaderNames[kReaders] = {
    "place_meeting(P: obj_a, obj_b, S)", "collision_rectangle(obj_a)", "collision_point(S, precise)",
    "bbox_*",                            "sprite_width, _height, image_number, image_index",
    "speed, direction, hspeed, vspeed",  "x, y, xprevious, yprevious",
    "path_index, path_position",         "object_index, sprite_index, mask_index",
    "object change events"};

// What an unchanged S shows.
const std::string kUnchanged[kReaders] = {"0 0 0", "0", "1 0 0", "96 96 103 103", "16 16 2 0",
                                          "0 0 0 0", "100 100 100 100", "none 0", "1 1 -1", "0 0 - -"};

struct Way {
    const char* name;
    std::string change;                   // run with S as self
    std::map<Reader, std::string> now;    // where it differs from an unchanged S
    std::map<Reader, std::string> next;   // where it differs from now
};

std::string SetSelf(const std::string& field, double value)
{
    return Number(value) + "pop.v.v self.@" + field + "\n";
}
std::string Self(const std::string& field) { return "push.v self.@" + field + "\n"; }
std::string N(const std::string& value) { return Call("scr_n", {value}); }

// A path from (200, 100) to (264, 100) in global pp, followed by S.
std::string NewPath()
{
    return Set("pp", Call("path_add", {})) + Do("path_set_closed", {Var("pp"), Number(0)}) +
           Do("path_add_point", {Var("pp"), Number(200), Number(100), Number(100)}) +
           Do("path_add_point", {Var("pp"), Number(264), Number(100), Number(100)});
}
std::string StartPath(const std::string& path, double speed, bool absolute)
{
    return Set("pp", path) + Do("path_start", {path, Number(speed), Number(0), Number(absolute)});
}

std::vector<Way> Ways()
{
    const std::string boxAfterPath = "196 96 203 103", awayFromS = "0 0 0";
    return {
        {"nothing", "", {}, {}},
        {"image_xscale 2", SetSelf("image_xscale", 2),
         {{Meets, "1 0 1"}, {Rect, "1"}, {Box, "92 96 107 103"}, {Size, "32 16 2 0"}}, {}},
        // Mirrored, the L's stem covers (101, 102); the box stays where it was.
        {"image_xscale -1", SetSelf("image_xscale", -1), {{Hits, "1 1 0"}, {Size, "-16 16 2 0"}}, {}},
        // No width: the box's right edge lies left of its left one, and nothing touches it.
        {"image_xscale 0", SetSelf("image_xscale", 0),
         {{Hits, "0 0 0"}, {Box, "100 96 99 103"}, {Size, "0 16 2 0"}}, {}},
        {"image_yscale -2", SetSelf("image_yscale", -2),
         {{Hits, "1 1 0"}, {Box, "96 92 103 107"}, {Size, "16 -32 2 0"}}, {}},
        // Turned a quarter, the L's bar stands at the left and its stem at
        // the bottom right: (101, 102) is opaque; a square box stays as it was.
        {"image_angle 90", SetSelf("image_angle", 90), {{Hits, "1 1 0"}}, {}},
        // Turned an eighth, the box grows to reach P, but no opaque pixel does.
        {"image_angle 45", SetSelf("image_angle", 45),
         {{Rect, "1"}, {Hits, "1 1 0"}, {Box, "94 94 105 105"}}, {}},
        {"mask_index wide", SetSelf("mask_index", kWide),
         {{Meets, "1 0 1"}, {Hits, "0 1 0"}, {Box, "100 100 131 107"}, {Object, "1 1 2"}}, {}},
        {"sprite_index -1", SetSelf("sprite_index", -1),
         {{Hits, "0 0 0"}, {Box, "100 100 100 100"}, {Size, "0 0 0 0"}, {Object, "1 -1 -1"}}, {}},
        {"sprite_index -1, then mask_index wide", SetSelf("sprite_index", -1) + SetSelf("mask_index", kWide),
         {{Meets, "1 0 1"}, {Hits, "0 1 0"}, {Box, "100 100 131 107"}, {Size, "0 0 0 0"}, {Object, "1 -1 2"}}, {}},
        {"sprite_index wide", SetSelf("sprite_index", kWide),
         {{Meets, "1 0 1"}, {Hits, "0 1 0"}, {Box, "100 100 131 107"}, {Size, "32 8 1 0"}, {Object, "1 2 -1"}},
         {}},
        // Frame 3 of two is frame 1 for the mask; the next step's animation
        // brings the index back into the frames, 3 - 2.
        {"image_index 3, past the frames", SetSelf("image_index", 3), {{Hits, "1 1 0"}, {Size, "16 16 2 3"}},
         {{Size, "16 16 2 1"}}},
        // Below the frames, frame -1 of two is frame 1 too.
        {"image_index -1, below the frames", SetSelf("image_index", -1), {{Hits, "1 1 0"}, {Size, "16 16 2 -1"}},
         {{Size, "16 16 2 1"}}},
        {"instance_change(obj_b, false)", Do("instance_change", {Number(kObjB), Number(0)}),
         {{Meets, "0 1 1"}, {Hits, "0 1 0"}, {Box, "100 100 131 107"}, {Size, "32 8 1 0"}, {Object, "2 2 -1"}}, {}},
        {"instance_change(obj_b, true)", Do("instance_change", {Number(kObjB), Number(1)}),
         {{Meets, "0 1 1"},
          {Hits, "0 1 0"},
          {Box, "100 100 131 107"},
          {Size, "32 8 1 0"},
          {Object, "2 2 -1"},
          {Events, "1 1 1 2 2 100"}},
         {}},
        // Absolute: S is on the path's first point at once, and 4 pixels on a step later.
        {"path_start(p, 4, absolute)", NewPath() + StartPath(Var("pp"), 4, true),
         {{Hits, awayFromS}, {Box, boxAfterPath}, {Place, "200 100 100 100"}, {Path, "p 0"}},
         {{Box, "200 96 207 103"}, {Place, "204 100 204 100"}, {Path, "p 0.0625"}}},
        {"path_start(p, 4, absolute), then path_end",
         NewPath() + StartPath(Var("pp"), 4, true) + Do("path_end", {}),
         {{Hits, awayFromS}, {Box, boxAfterPath}, {Place, "200 100 100 100"}},
         {{Place, "200 100 200 100"}}},
        // Relative at speed 0: S stays until the step lays it on the path's middle.
        {"path_start(p, 0, relative), then path_position 0.5",
         NewPath() + StartPath(Var("pp"), 0, false) + SetSelf("path_position", 0.5), {{Path, "p 0.5000"}},
         {{Hits, awayFromS}, {Box, "128 96 135 103"}, {Place, "132 100 132 100"}}},
        {"path_start(p, 4, absolute), then path_speed 8",
         NewPath() + StartPath(Var("pp"), 4, true) + SetSelf("path_speed", 8),
         {{Hits, awayFromS}, {Box, boxAfterPath}, {Place, "200 100 100 100"}, {Path, "p 0"}},
         {{Box, "204 96 211 103"}, {Place, "208 100 208 100"}, {Path, "p 0.1250"}}},
        {"motion_set(90, 3)", Do("motion_set", {Number(90), Number(3)}), {{Motion, "3 90 0 -3"}},
         {{Box, "96 93 103 100"}, {Place, "100 97 100 97"}}},
        // From rest to the right: direction 0, never a negative zero.
        {"motion_add(0, 2)", Do("motion_add", {Number(0), Number(2)}), {{Motion, "2 0 2 0"}},
         {{Meets, "1 0 1"}, {Rect, "1"}, {Hits, "1 1 0"}, {Box, "98 96 105 103"}, {Place, "102 100 102 100"}}},
        {"speed -3", SetSelf("speed", -3), {{Motion, "-3 0 -3 0"}},
         {{Box, "93 96 100 103"}, {Place, "97 100 97 100"}}},
        {"speed -3, friction 1", SetSelf("speed", -3) + SetSelf("friction", 1), {{Motion, "-3 0 -3 0"}},
         {{Motion, "-2 0 -2 0"}, {Box, "94 96 101 103"}, {Place, "98 100 98 100"}}},
        // A new direction turns the negative speed with it: S goes down.
        {"speed -3, then direction 90", SetSelf("speed", -3) + SetSelf("direction", 90), {{Motion, "-3 90 0 3"}},
         {{Hits, "0 1 0"}, {Box, "96 99 103 106"}, {Place, "100 103 100 103"}}},
        {"speed -3, then hspeed -2", SetSelf("speed", -3) + SetSelf("hspeed", -2), {{Motion, "2 180 -2 0"}},
         {{Box, "94 96 101 103"}, {Place, "98 100 98 100"}}},
        // Converting from hspeed and vspeed gives the positive length and the opposite direction.
        {"speed -3, then motion_add(0, 0)", SetSelf("speed", -3) + Do("motion_add", {Number(0), Number(0)}),
         {{Motion, "3 180 -3 0"}}, {{Box, "93 96 100 103"}, {Place, "97 100 97 100"}}},
        // The path grows to 128 pixels after S started it: 8 pixels a step are 1/16 of it.
        {"path_start(r, 8, absolute), then a point added to r",
         NewPath() + StartPath(Var("pp"), 8, true) +
             Do("path_add_point", {Var("pp"), Number(328), Number(100), Number(100)}),
         {{Hits, awayFromS}, {Box, boxAfterPath}, {Place, "200 100 100 100"}, {Path, "p 0"}},
         {{Box, "204 96 211 103"}, {Place, "208 100 208 100"}, {Path, "p 0.0625"}}},
        // A deleted path moves nothing: S stays where the path left it.
        {"path_start(q, 4, absolute), then path_delete(q)",
         NewPath() + StartPath(Var("pp"), 4, true) + Do("path_delete", {Var("pp")}),
         {{Hits, awayFromS}, {Box, boxAfterPath}, {Place, "200 100 100 100"}, {Path, "p 0"}},
         {{Place, "200 100 200 100"}}},
    };
}

std::string Joined(const std::string& target, const std::vector<std::string>& values)
{
    return WithTarget(target, Set("t", SpaceJoined(values))) + Var("t");
}
std::string Found(const std::string& id) { return id + Number(-4) + "set.v.v ne\nconv.b.v\n"; }

// The code of a reader, built anew for each use (its labels are its own).
std::string ReaderCode(Reader reader)
{
    const auto meeting = [](const std::string& target) {
        return Call("place_meeting", {Self("x"), Self("y"), target});
    };
    const auto hit = [](int x, int y) {
        return Found(Call("collision_point", {Number(x), Number(y), kS, Number(1), Number(0)}));
    };
    switch (reader) {
    case Meets: return Joined(Var("probe"), {meeting(Number(kObjA)), meeting(Number(kObjB)), meeting(kS)});
    case Rect:
        return Found(Call("collision_rectangle", {Number(104), Number(96), Number(107), Number(99), Number(kObjA),
                                                  Number(0), Number(0)}));
    case Hits: return SpaceJoined({hit(98, 98), hit(101, 102), hit(93, 93)});
    case Box: return Joined(kS, {Self("bbox_left"), Self("bbox_top"), Self("bbox_right"), Self("bbox_bottom")});
    case Size:
        return Joined(kS, {Self("sprite_width"), Self("sprite_height"), Self("image_number"), Self("image_index")});
    case Motion: return Joined(kS, {N(Self("speed")), N(Self("direction")), N(Self("hspeed")), N(Self("vspeed"))});
    case Place: return Joined(kS, {N(Self("x")), N(Self("y")), N(Self("xprevious")), N(Self("yprevious"))});
    case Path: return Joined(kS, {Call("scr_path", {Self("path_index")}), N(Self("path_position"))});
    case Object: return Joined(kS, {Self("object_index"), Self("sprite_index"), Self("mask_index")});
    case Events:
    case kReaders: break;
    }
    return SpaceJoined({Var("dA"), Var("cB"), Var("seenD"), Var("seenC")});
}

// Shows "CELL <way>.<reader> <line> <value>".
std::string ShowCell(size_t reader, const std::string& line, const std::string& value)
{
    return Do("show_debug_message", {Text("CELL ") + Var("c") + "call.i @string 1\nadd.v.v\n" +
                                     Text("." + std::to_string(reader) + " " + line + " ") + "add.v.v\n" + value +
                                     "call.i @string 1\nadd.v.v\n"});
}

// Code run when global c equals the index of each of codes.
std::string Dispatch(const std::vector<std::string>& codes)
{
    std::string code;
    for (size_t i = 0; i < codes.size(); ++i) code += IfEqual(Var("c"), Number(double(i)), codes[i]);
    return code;
}

// Runs game with a controller that takes each of its rows (global c) through
// three frames of its step, running inFrame[p] in frame p (0, 1, 2), and
// shows "CELLS DONE" after the last row.
ProcessRun RunRows(testgames::BytecodeGameParts& game, size_t rows, const std::array<std::string, 3>& inFrame)
{
    const std::string go = NewLabel("go");
    std::string step = Var("c") + Number(double(rows)) + "set.v.v lt\nbt " + go + "\n" +
                       Do("show_debug_message", {Text("CELLS DONE")}) + Do("game_end", {}) + "exit.i\n" + go + ":\n";
    for (size_t p = 0; p < inFrame.size(); ++p) step += IfEqual(Var("p"), Number(double(p)), inFrame[p]);
    step += Set("p", Var("p") + Number(1) + "add.v.v\n") +
            IfEqual(Var("p"), Number(3), Set("p", Number(0)) + Set("c", Var("c") + Number(1) + "add.v.v\n"));
    return testgames::RunCreateAndStep(game, Set("c", Number(0)) + Set("p", Number(0)), step);
}

std::string ScriptN()
{
    const std::string v = "pushb @argument0\n";
    return IfEqual(Call("floor", {v}), v, Call("string", {v}) + "ret.v\n") +
           Call("string_format", {v, Number(0), Number(4)}) + "ret.v\n";
}
std::string ScriptPath()
{
    const std::string v = "pushb @argument0\n";
    return IfEqual(v, Number(-1), Text("none") + "ret.v\n") + IfEqual(v, Var("pp"), Text("p") + "ret.v\n") +
           Call("string", {v}) + "ret.v\n";
}

gamedata::SpriteEntry Sprite(const char* name, int width, int height, int origin)
{
    gamedata::SpriteEntry s;
    s.name = name;
    s.width = width;
    s.height = height;
    s.bboxRight = width - 1;
    s.bboxBottom = height - 1;
    s.xOrigin = s.yOrigin = origin;
    s.frames = {std::nullopt};
    s.plainForm = true;
    return s;
}

// The mask of one 16 x 16 frame holding the pixels for which solid holds.
std::vector<uint8_t> Mask(bool (*solid)(int x, int y))
{
    std::vector<uint8_t> rows(16 * 2, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (solid(x, y)) rows[size_t(y * 2 + x / 8)] |= uint8_t(0x80 >> (x % 8));
    return rows;
}

// Runs every way with the readers given, in their order.
ProcessRun RunWays(const std::vector<Way>& ways, const std::vector<Reader>& readers, bool collisionIndex)
{
    testgames::BytecodeGameParts game;
    game.collisionIndex = collisionIndex;
    gamedata::SpriteEntry ell = Sprite("ell", 16, 16, 8);
    ell.bboxLeft = ell.bboxTop = 4;
    ell.bboxRight = ell.bboxBottom = 11;
    ell.precise = 1;
    ell.frames = {std::nullopt, std::nullopt};
    ell.masks = {Mask([](int x, int y) { return x >= 4 && y >= 4 && (y <= 7 ? x <= 11 : x <= 7 && y <= 11); }),
                 Mask([](int x, int y) { return x >= 4 && x <= 11 && y >= 4 && y <= 11; })};
    game.sprites = {Sprite("square", 16, 16, 8), ell, Sprite("wide", 32, 8, 0)};
    gamedata::ObjectEntry a = testgames::HiddenSquareObject("obj_a");
    a.sprite = kEll;
    gamedata::ObjectEntry b = testgames::HiddenSquareObject("obj_b");
    b.sprite = kWide;
    gamedata::ObjectEntry probe = testgames::HiddenSquareObject("obj_probe");
    probe.sprite = kSquare;
    a.events[1] = {{0, game.code.Add("gml_Object_obj_a_Destroy_0",
                                      Set("dA", Var("dA") + Number(1) + "add.v.v\n") +
                                          Set("seenD", Call("string", {Self("object_index")})))}};
    b.events[0] = {{0, game.code.Add("gml_Object_obj_b_Create_0",
                                      Set("cB", Var("cB") + Number(1) + "add.v.v\n") +
                                          Set("seenC", SpaceJoined({Self("object_index"), Self("sprite_index"),
                                                                    Self("bbox_left")})))}};
    game.moreObjects = {a, b, probe};
    game.roomWidth = game.roomHeight = 32;
    game.windowWidth = game.windowHeight = 32;
    const int32_t n = game.code.Add("gml_Script_scr_n", ScriptN(), 1);
    const int32_t path = game.code.Add("gml_Script_scr_path", ScriptPath(), 1);
    EXPECT_GE(n, 0) << game.code.Error();
    EXPECT_GE(path, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_n", static_cast<uint32_t>(n)},
                    gamedata::Script{"scr_path", static_cast<uint32_t>(path)}};

    std::vector<std::string> changes, nows, nexts;
    for (const Way& w : ways) {
        changes.push_back(WithTarget(kS, w.change));
        std::string now, next;
        for (const Reader r : readers) {
            now += ShowCell(r, "now", ReaderCode(r));
            next += ShowCell(r, "next", ReaderCode(r));
        }
        nows.push_back(now);
        nexts.push_back(next);
    }
    const std::string make =
        Do("instance_destroy", {Number(kObjA)}) + Do("instance_destroy", {Number(kObjB)}) +
        Do("instance_destroy", {Number(kProbe)}) + Set("dA", Number(0)) + Set("cB", Number(0)) +
        Set("seenD", Text("-")) + Set("seenC", Text("-")) + Set("pp", Number(-1)) +
        Set("s", Call("instance_create", {Number(100), Number(100), Number(kObjA)})) +
        WithTarget(kS, SetSelf("image_speed", 0)) +
        Set("probe", Call("instance_create", {Number(112), Number(100), Number(kProbe)}));
    return RunRows(game, ways.size(), {make, Dispatch(changes) + Dispatch(nows), Dispatch(nexts)});
}

void ExpectWays(const std::vector<Reader>& readers, bool collisionIndex)
{
    const std::vector<Way> ways = Ways();
    std::vector<testgames::ExpectedCell> expected;
    for (size_t w = 0; w < ways.size(); ++w)
        for (const Reader r : readers) {
            const auto nowIt = ways[w].now.find(r);
            const std::string now = nowIt == ways[w].now.end() ? kUnchanged[r] : nowIt->second;
            const auto nextIt = ways[w].next.find(r);
            const std::string next = nextIt == ways[w].next.end() ? now : nextIt->second;
            expected.push_back({std::to_string(w) + "." + std::to_string(r),
                                std::string(kReaderNames[r]) + " x " + ways[w].name, "now " + now + " | next " + next});
        }
    testgames::ExpectCells(RunWays(ways, readers, collisionIndex), expected);
}


// The draw as a reader: R (red) and B (blue) fill the square (8, 8)-(15, 15),
// R at depth 0 over B at depth 10; a row changes them in a step and the
// next step reads the square's middle from the application surface, drawn
// in between. The draw follows a depth, layer or visibility change from the
// frame after it: a copy of the draw order kept from before would show the
// old colour. In a game of layers, R and B sit on layers made at run time,
// L0 (depth 0) and L10 (depth 10).
struct DrawRow {
    const char* name;
    std::string change;
    const char* shown;  // "red" or "blue"
    bool layersOnly;
};

void ExpectDrawOrder(bool layers)
{
    constexpr int kRed = 0x0000FF, kBlue = 0xFF0000;
    const std::string r = Var("r"), b = Var("b");
    const std::vector<DrawRow> rows = {
        {"nothing", "", "red", false},
        {"B.depth -10", WithTarget(b, SetSelf("depth", -10)), "blue", false},
        {"R.depth 20", WithTarget(r, SetSelf("depth", 20)), "blue", false},
        {"B.depth -10, then 10 again", WithTarget(b, SetSelf("depth", -10) + SetSelf("depth", 10)), "red", false},
        {"R.visible false", WithTarget(r, SetSelf("visible", 0)), "blue", false},
        {"B.layer L0's, B.depth -10", WithTarget(b, Var("l0") + "pop.v.v self.@layer\n" + SetSelf("depth", -10)),
         "blue", true},
        {"B.layer a new layer at depth -50",
         WithTarget(b, Call("layer_create", {Number(-50)}) + "pop.v.v self.@layer\n"), "blue", true},
        {"layer_depth(L10, -10)", Do("layer_depth", {Var("l10"), Number(-10)}), "blue", true},
    };
    testgames::BytecodeGameParts game;
    game.layerMode = layers;
    gamedata::ObjectEntry square;
    square.name = "obj_square";
    const std::string fill =
        Do("draw_set_colour", {"push.v self.$col\n"}) +
        Do("draw_rectangle", {Self("x"), Self("y"), Self("x") + Number(7) + "add.v.v\n",
                              Self("y") + Number(7) + "add.v.v\n", Number(0)});
    square.events[8] = {{0, game.code.Add("gml_Object_obj_square_Draw_0", fill)}};
    game.moreObjects = {square};
    game.roomWidth = game.roomHeight = 32;
    game.windowWidth = game.windowHeight = 32;

    std::vector<std::string> changes, reads;
    std::vector<testgames::ExpectedCell> expected;
    for (const DrawRow& row : rows) {
        if (row.layersOnly && !layers) continue;
        const std::string key = std::to_string(changes.size());
        changes.push_back(row.change);
        reads.push_back(Do("show_debug_message", {Text("CELL " + key + " ") +
                                                  Call("surface_getpixel", {"pushb @application_surface\n",
                                                                            Number(12), Number(12)}) +
                                                  "call.i @string 1\nadd.v.v\n"}));
        expected.push_back({key, std::string("the draw x ") + row.name,
                            std::to_string(std::string(row.shown) == "red" ? kRed : kBlue)});
    }
    const auto make = [&](const std::string& name, int depth, int colour) {
        const std::string at = layers ? Call("instance_create_layer", {Number(8), Number(8),
                                                                       Var(depth == 0 ? "l0" : "l10"), Number(1)})
                                      : Call("instance_create", {Number(8), Number(8), Number(1)});
        return Set(name, at) + WithTarget(Var(name), SetSelf("depth", depth) + Number(colour) + "pop.v.v self.$col\n");
    };
    std::string fresh = Do("instance_destroy", {Number(1)}) + make("r", 0, kRed) + make("b", 10, kBlue);
    if (layers)
        fresh = Set("l0", Call("layer_create", {Number(0)})) + Set("l10", Call("layer_create", {Number(10)})) + fresh;
    testgames::ExpectCells(RunRows(game, changes.size(), {fresh, Dispatch(changes), Dispatch(reads)}), expected);
}
}  // namespace

TEST(RunInstanceStateTable, EveryReaderSeesAnInstanceAsTheChangeLeftIt)
{
    ExpectWays({Meets, Rect, Hits, Box, Size, Motion, Place, Path, Object, Events}, false);
}

// The index holds S by the box the change gave it, for the queries that
// search it, before anything else asks for the box.
TEST(RunInstanceStateTable, TheCollisionIndexHoldsAnInstanceAsTheChangeLeftIt)
{
    ExpectWays({Meets, Rect, Hits}, true);
}

TEST(RunInstanceStateTable, TheDrawFollowsADepthLayerOrVisibilityChangeFromTheNextFrame)
{
    ExpectDrawOrder(false);
    ExpectDrawOrder(true);
}

}  // namespace QS_FILE_ID
