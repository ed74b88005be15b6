// Every reader of an instance's state across the ways a game carries an
// instance out of its room or brings a room back: room_goto with a
// persistent instance, game_save and game_load after changes, room_restart,
// and the way back into the first room; and the moves of depth and layer
// that come before. One game file of layers run by the real runner, with the
// collision index on and with it off.
//
// The subject S is a persistent instance of obj_a showing "ell" (16 x 16,
// origin (8, 8), box 4..11, precise: an L whose bar (rows 4..7) is opaque at
// (6, 6)), made at (100, 100) on the room's layer "Instances" (depth 0),
// scaled 2 wide, with alarm 0 at 50, timeline 0 running at speed 1 (its one
// moment far off) and the path p ((0, 0) to (100, 0)) followed at 1 pixel a
// step relative to where S stands; v = 7. N, an instance of obj_a that is not
// persistent, stays in the first room. The controller (obj_main, persistent,
// on "Instances" in the first room's definition) runs the moments in frames
// of its step event, counting them in a list that a load does not take back:
//
//   0  makes S and N; moves S by depth and layer; goes to a room added at
//      run time;
//   1  makes M (obj_b, not persistent) there; reads ("after room_goto");
//      saves; changes S (x, image_xscale, alarm, timeline position, path_end,
//      depth, v), destroys M, makes K (obj_b), moves ell's origin to (6, 6);
//      loads;
//   2  reads ("after game_load"), all of it as saved;
//   3  reads ("a step after game_load"), S one pixel along its path;
//      room_restart;
//   4  reads ("after room_restart"); goes back to the first room;
//   5  nothing, so S moves along its path;
//   6  reads ("back in the first room, a step later").
//
// What each moment expects: a carried or loaded instance is the instance as
// it was, for every reader at once: its place, path and path origin, alarm
// and timeline counting on from where they were (each step counts one, a
// step cut short by a room change or a load's frame start counts as the
// passes it ran), its scale and box, its variables, and its depth on a layer
// of the room it is in (a layer made for its depth, which `layer` reads as
// -1, once it has left the layer it was made on); the collision index, when
// on, holds it, so collision_rectangle of obj_a finds it as collision_point
// does; its
// box is taken from the sprite as it is then, not as it was saved. A
// load brings back what was destroyed after the save and takes away what
// was made after it; a room left, or restarted, keeps only the persistent.
// The controller's create event runs once, though the first room's
// definition holds it again when the game goes back there.
#include <gtest/gtest.h>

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

constexpr int kObjA = 1, kObjB = 2;
const std::string kS = Var("s");

std::string Self(const std::string& field) { return "push.v self.@" + field + "\n"; }
std::string SetSelf(const std::string& field, double value)
{
    return Number(value) + "pop.v.v self.@" + field + "\n";
}
std::string Joined(const std::string& target, const std::vector<std::string>& values)
{
    return WithTarget(target, Set("t", SpaceJoined(values))) + Var("t");
}
std::string Found(const std::string& id) { return id + Number(-4) + "set.v.v ne\nconv.b.v\n"; }
std::string Listed(int at) { return Call("ds_list_find_value", {Var("list"), Number(at)}); }

struct Reader {
    const char* name;
    std::string (*code)();
};

// Built anew for each use: the labels of its code are its own.
const Reader kReaders[] = {
    {"instance_exists(S), instance_number(obj_a), instance_exists(M, K), creates",
     [] {
         return SpaceJoined({Call("instance_exists", {kS}), Call("instance_number", {Number(kObjA)}),
                             Call("instance_exists", {Var("m")}), Call("instance_exists", {Listed(1)}),
                             Var("creates")});
     }},
    {"x, y", [] { return Joined(kS, {Self("x"), Self("y")}); }},
    {"path_index is p, path_position x 100",
     [] {
         return Joined(kS, {Self("path_index") + Var("p") + "set.v.v eq\nconv.b.v\n",
                            Call("round", {Self("path_position") + Number(100) + "mul.v.v\n"})});
     }},
    {"alarm[0]", [] { return Joined(kS, {"push.i 0\npush.v self.@alarm[]\n"}); }},
    {"timeline_index, _position, _running",
     [] { return Joined(kS, {Self("timeline_index"), Self("timeline_position"), Self("timeline_running")}); }},
    {"image_xscale, sprite_width, bbox_left, bbox_right, bbox_top",
     [] {
         return Joined(kS, {Self("image_xscale"), Self("sprite_width"), Self("bbox_left"), Self("bbox_right"),
                            Self("bbox_top")});
     }},
    {"collision_rectangle(obj_a) and precise collision_point(obj_a) over its bar, collision_point(obj_a) at "
     "(109, 104)",
     [] {
         return SpaceJoined({Found(Call("collision_rectangle", {Number(104), Number(96), Number(107), Number(99),
                                                                Number(kObjA), Number(0), Number(0)})),
                             Found(Call("collision_point",
                                        {Number(98), Number(98), Number(kObjA), Number(1), Number(0)})),
                             Found(Call("collision_point",
                                        {Number(109), Number(104), Number(kObjA), Number(0), Number(0)}))});
     }},
    {"depth, layer", [] { return Joined(kS, {Self("depth"), Self("layer")}); }},
    {"v", [] { return Joined(kS, {"push.v self.$v\n"}); }},
    {"place_empty of an obj_a made where S stands",
     [] {
         return WithTarget(kS, Set("t", Call("instance_create_depth", {Self("x"), Self("y"), Number(0), Number(kObjA)}))) +
                WithTarget(Var("t"), Set("t", Call("place_empty", {Self("x"), Self("y")})) + Do("instance_destroy", {})) +
                Var("t") + "call.i @string 1\n";
     }},
};

struct Moment {
    const char* name;
    int frame;
    std::vector<std::string> shown;  // by reader
};

const std::vector<Moment> kMoments = {
    {"after room_goto", 1, {"1 1 1 0 1", "100 100", "1 0", "49", "0 1 1", "2 32 92 107 96", "1 1 0", "10 -1", "7", "0"}},
    {"after game_load", 2, {"1 1 1 0 1", "100 100", "1 0", "48", "0 2 1", "2 32 96 111 98", "1 1 1", "10 -1", "7", "0"}},
    {"a step after game_load",
     3,
     {"1 1 1 0 1", "101 100", "1 1", "47", "0 3 1", "2 32 97 112 98", "1 1 1", "10 -1", "7", "0"}},
    {"after room_restart", 4, {"1 1 0 0 1", "101 100", "1 1", "46", "0 4 1", "2 32 97 112 98", "1 1 1", "10 -1", "7", "0"}},
    {"back in the first room, a step later",
     6,
     {"1 1 0 0 1", "102 100", "1 2", "44", "0 6 1", "2 32 98 113 98", "1 1 1", "10 -1", "7", "0"}},
};

// Shows "CELL <moment>.<reader> <value>" for every reader.
std::string ShowMoment(size_t moment)
{
    std::string code;
    for (size_t r = 0; r < std::size(kReaders); ++r)
        code += Do("show_debug_message", {Text("CELL " + std::to_string(moment) + "." + std::to_string(r) + " ") +
                                          kReaders[r].code() + "add.v.v\n"});
    return code;
}

std::string OnFrame(int frame, const std::string& code) { return IfEqual(Var("k"), Number(frame), code); }

gamedata::SpriteEntry Ell()
{
    gamedata::SpriteEntry s;
    s.name = "ell";
    s.width = s.height = 16;
    s.bboxLeft = s.bboxTop = 4;
    s.bboxRight = s.bboxBottom = 11;
    s.xOrigin = s.yOrigin = 8;
    s.precise = 1;
    s.frames = {std::nullopt};
    s.plainForm = true;
    std::vector<uint8_t> rows(16 * 2, 0);
    for (int y = 4; y <= 11; ++y)
        for (int x = 4; x <= (y <= 7 ? 11 : 7); ++x) rows[size_t(y * 2 + x / 8)] |= uint8_t(0x80 >> (x % 8));
    s.masks = {rows};
    return s;
}

void ExpectCarried(bool collisionIndex)
{
    testgames::BytecodeGameParts game;
    game.layerMode = true;
    game.collisionIndex = collisionIndex;
    game.sprites = {Ell()};
    gamedata::ObjectEntry a = testgames::HiddenSquareObject("obj_a");
    a.events[2] = {{0, game.code.Add("gml_Object_obj_a_Alarm_0", Do("show_debug_message", {Text("alarm")}))}};
    gamedata::ObjectEntry b = testgames::HiddenSquareObject("obj_b");
    b.sprite = 0xFFFFFFFFu;
    game.moreObjects = {a, b};
    gamedata::TimelineEntry timeline;
    timeline.name = "tl";
    timeline.moments = {{1000, {0, game.code.Add("gml_Timeline_tl_moment1000", Do("show_debug_message",
                                                                                  {Text("moment")}))}}};
    game.timelines = {timeline};
    gamedata::RoomLayerEntry instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.instances = {100001};
    game.layers = std::vector{instances};
    game.instances = std::vector{gamedata::RoomInstanceEntry{}};
    game.roomWidth = game.roomHeight = 32;
    game.windowWidth = game.windowHeight = 32;
    // The frame count and K live in a list: a load takes back the globals, not the lists.
    game.initialisers = {game.code.Add("gml_GlobalScript_init",
                                       Set("creates", Number(0)) + Set("list", Call("ds_list_create", {})) +
                                           Do("ds_list_add", {Var("list"), Number(0), Number(-4)}))};

    const std::string make =
        Set("s", Call("instance_create_layer", {Number(100), Number(100), Text("Instances"), Number(kObjA)})) +
        Set("n", Call("instance_create_layer", {Number(300), Number(300), Text("Instances"), Number(kObjA)})) +
        WithTarget(kS, SetSelf("persistent", 1) + SetSelf("image_speed", 0) + SetSelf("image_xscale", 2) +
                           "push.d 50\nconv.d.v\npush.i 0\npop.v.v self.@alarm[]\n" + SetSelf("timeline_index", 0) +
                           SetSelf("timeline_running", 1) + "push.d 7\nconv.d.v\npop.v.v self.$v\n" +
                           Do("path_start", {Var("p"), Number(1), Number(0), Number(0)}) +
                           // Off "Instances" to a layer for depth -20, back, and with the layer to depth 10.
                           SetSelf("depth", -20) +
                           Call("layer_get_id", {Text("Instances")}) + "pop.v.v self.@layer\n" +
                           Do("layer_depth", {Call("layer_get_id", {Text("Instances")}), Number(10)}));
    const std::string changeAfterSave =
        WithTarget(kS, SetSelf("x", 400) + SetSelf("image_xscale", -1) +
                           "push.d 5\nconv.d.v\npush.i 0\npop.v.v self.@alarm[]\n" +
                           SetSelf("timeline_position", 40) + Do("path_end", {}) + SetSelf("depth", -20) +
                           "push.d 9\nconv.d.v\npop.v.v self.$v\n") +
        Do("instance_destroy", {Var("m")}) +
        Do("ds_list_replace", {Var("list"), Number(1),
                               Call("instance_create_depth", {Number(310), Number(310), Number(0), Number(kObjB)})}) +
        Do("sprite_set_offset", {Number(0), Number(6), Number(6)});
    const std::string step =
        Set("k", Listed(0)) + Do("ds_list_replace", {Var("list"), Number(0), Var("k") + Number(1) + "add.v.v\n"}) +
        OnFrame(0, make + Do("room_goto", {Var("away")})) +
        OnFrame(1, Set("m", Call("instance_create_depth", {Number(300), Number(300), Number(0), Number(kObjB)})) +
                       ShowMoment(0) + Do("game_save", {Text("carry.sav")}) + changeAfterSave +
                       Do("game_load", {Text("carry.sav")})) +
        OnFrame(2, ShowMoment(1)) + OnFrame(3, ShowMoment(2) + Do("room_restart", {})) +
        OnFrame(4, ShowMoment(3) + Do("room_goto", {Number(0)})) +
        OnFrame(6, ShowMoment(4) + Do("show_debug_message", {Text("CELLS DONE")}) + Do("game_end", {}));
    const std::string create =
        Set("creates", Var("creates") + Number(1) + "add.v.v\n") + SetSelf("persistent", 1) +
        Set("m", Number(-4)) + Set("away", Call("room_add", {})) + Set("p", Call("path_add", {})) +
        Do("path_set_closed", {Var("p"), Number(0)}) +
        Do("path_add_point", {Var("p"), Number(0), Number(0), Number(100)}) +
        Do("path_add_point", {Var("p"), Number(100), Number(0), Number(100)});
    std::vector<testgames::ExpectedCell> expected;
    for (size_t m = 0; m < kMoments.size(); ++m)
        for (size_t r = 0; r < std::size(kReaders); ++r)
            expected.push_back({std::to_string(m) + "." + std::to_string(r),
                                std::string(kReaders[r].name) + " x " + kMoments[m].name, kMoments[m].shown[r]});
    testgames::ExpectCells(testgames::RunCreateAndStep(game, create, step), expected);
}
}  // namespace

TEST(RunRoomCarryTable, ACarriedOrLoadedInstanceIsReadAsItWas) { ExpectCarried(true); }

TEST(RunRoomCarryTable, ACarriedOrLoadedInstanceIsReadAsItWasWithoutTheCollisionIndex) { ExpectCarried(false); }

}  // namespace QS_FILE_ID
