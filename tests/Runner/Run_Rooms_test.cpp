// Room definitions through the real runner: a game file run by quillstep_plain
// enters its rooms again, edits their definitions at run time and moves layer
// elements, and writes what it finds on standard output.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ImageFixtures.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
// Calls a built-in with arguments already pushed (the last one first) and
// shows its result on a line of its own.
std::string Show(const std::string& pushed, const std::string& call)
{
    return pushed + "call.i @" + call + "\ncall.i @show_debug_message 1\npopz.v\n";
}

std::string Number(double value)
{
    return "push.d " + std::to_string(value) + "\nconv.d.v\n";
}

std::string Text(const std::string& text)
{
    return "push.s \"" + text + "\"\nconv.s.v\n";
}

// Shows instance_number(obj_main) and how many elements the layers
// "Instances" and "Other" of the current room hold.
std::string ShowRoom()
{
    return Show(Number(0), "instance_number 1") +
           Show(Text("Instances") + "call.i @layer_get_id 1\ncall.i @layer_get_all_elements 1\n",
                "array_length_1d 1") +
           Show(Text("Other") + "call.i @layer_get_id 1\ncall.i @layer_get_all_elements 1\n", "array_length_1d 1");
}

// Makes a sprite element on "Other", moves it to "Instances" and destroys it,
// showing how many elements "Instances" holds after the move and after the destruction.
std::string Sprite()
{
    const std::string shown =
        Text("Instances") + "call.i @layer_get_id 1\ncall.i @layer_get_all_elements 1\n";
    return Number(0) + Number(0) + Number(0) + Text("Other") + "call.i @layer_sprite_create 4\npop.v.v global.$sprite\n" +
           Text("Instances") + "call.i @layer_get_id 1\npush.v global.$sprite\ncall.i @layer_element_move 2\npopz.v\n" +
           Show(shown, "array_length_1d 1") + "push.v global.$sprite\ncall.i @layer_sprite_destroy 1\npopz.v\n" +
           Show(shown, "array_length_1d 1");
}

// Code that runs when global $visit (counted before) is n.
std::string OnVisit(int n, const std::string& code)
{
    const std::string skip = "visit" + std::to_string(n);
    return "push.v global.$visit\n" + Number(n) + "set.v.v eq\nbf " + skip + "\n" + code + skip + ":\n";
}
}  // namespace

// Room 0 places 100001-100003 on its layer "Instances" (elements 0-2) and has
// an empty layer "Other". Its creation code runs at every fresh entry.
TEST(RunRooms, EnteringARoomAgainMakesItFromItsDefinitionAndEditsStayWithTheRoomEdited)
{
    testgames::BytecodeGameParts game;
    game.layerMode = true;
    game.instances = std::vector<gamedata::RoomInstanceEntry>(3);
    for (int32_t i = 0; i < 3; ++i) {
        (*game.instances)[static_cast<size_t>(i)].id = 100001 + i;
        (*game.instances)[static_cast<size_t>(i)].x = 10 * i;
    }
    gamedata::RoomLayerEntry instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.instances = {100001, 100002, 100003};
    gamedata::RoomLayerEntry other;
    other.name = "Other";
    other.id = 2;
    other.depth = 100;
    game.layers = std::vector{instances, other};
    // 100003's creation code shows its x, so each entry shows which instance ran it.
    (*game.instances)[2].creationCode =
        game.code.Add("gml_RoomCC_room0_2_Create", "push.v self.@x\ncall.i @show_debug_message 1\npopz.v\n");
    game.initialisers = {game.code.Add("gml_GlobalScript_init", Number(0) + "pop.v.v global.$visit")};
    const std::string count = "push.v global.$visit\n" + Number(1) + "add.v.v\npop.v.v global.$visit\n";
    const std::string toRoom = "call.i @room_goto 1\npopz.v\n";
    game.roomCode = game.code.Add(
        "gml_RoomCC_room0_Create",
        count + ShowRoom() +
            // The first visit destroys one of the room's instances, makes another, and
            // moves element 1 (instance 100002) to "Other" in the room's definition.
            OnVisit(1, Number(100001) + "call.i @instance_destroy 1\npopz.v\n" + Number(0) + Text("Instances") +
                           Number(0) + Number(0) + "call.i @instance_create_layer 4\npopz.v\n" + Number(0) +
                           "call.i @layer_set_target_room 1\npopz.v\n" + Text("Other") +
                           "call.i @layer_get_id 1\n" + Number(1) + "call.i @layer_element_move 2\npopz.v\n" +
                           "call.i @layer_reset_target_room 0\npopz.v\n" + Sprite() +
                           "call.i @room_restart 0\npopz.v\n") +
            // Back from the definition: 100001 again, 100002 on "Other". Room 1 is a
            // duplicate of room 0 with one instance added.
            OnVisit(2, Show(Number(100001), "instance_exists 1") + Number(0) + "call.i @room_duplicate 1\npopz.v\n" +
                           Number(0) + Number(5) + Number(5) + Number(1) + "call.i @room_instance_add 4\npopz.v\n" +
                           Number(1) + toRoom) +
            // An instance added to room 0 after the duplicate was made stays in room 0.
            OnVisit(3, Number(0) + Number(7) + Number(7) + Number(0) + "call.i @room_instance_add 4\npopz.v\n" +
                           Number(0) + toRoom) +
            OnVisit(4, Number(1) + toRoom) + OnVisit(5, "call.i @game_end 0\npopz.v\n"));
    ASSERT_GE(game.roomCode, 0) << game.code.Error();

    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "");
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    // Per visit: 100003's creation code, then instances, elements on "Instances" and on "Other".
    const std::vector<std::string> expected = {
        "20", "3", "3", "0",       // room 0 from its data
        "5", "4",                  // a sprite element moved onto "Instances" (where the destroyed
                                   // instance stays until the step removes it), then destroyed
        "20", "3", "2", "1", "1",  // room 0 again: 100001 back, 100002 on "Other"
        "20", "4", "2", "1",       // room 1, the duplicate, with the instance added to it on a layer of its own
        "20", "4", "2", "1",       // room 0 with the one added to it
        "20", "4", "2", "1",       // room 1 as it was
    };
    std::vector<std::string> shown;
    for (const std::string& line : run.Lines()) {
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) shown.push_back(line);
    }
    EXPECT_EQ(shown, expected) << run.output;
}

// Room 2 places obj_s (object 1) as 100002. Room 0's creation code assigns
// room 2's definition to room 1: nothing of it lives until a room is entered,
// and each room entered then makes its own obj_s once. Room 2's creation
// code, room 1's too from then on, counts the visits.
TEST(RunRooms, AnAssignedDefinitionMakesItsInstancesOnlyInTheRoomEntered)
{
    testgames::BytecodeGameParts game;
    gamedata::ObjectEntry s;
    s.name = "obj_s";
    game.moreObjects = {s};
    // Shows "label value" for a built-in called with arguments pushed.
    const auto row = [](const std::string& label, const std::string& pushed, const std::string& call) {
        return Text(label + " ") + pushed + "call.i @" + call + "\ncall.i @string 1\nadd.v.v\n" +
               "call.i @show_debug_message 1\npopz.v\n";
    };
    std::string counted = row("number", Number(1), "instance_number 1");
    for (int n = 0; n < 3; ++n) counted += row("find", Number(n) + Number(1), "instance_find 2");
    const std::string toRoom = "call.i @room_goto 1\npopz.v\n";
    game.roomCode = game.code.Add(
        "gml_RoomCC_room0_Create",
        Number(0) + "pop.v.v global.$visit\n" + Number(2) + Number(1) + "call.i @room_assign 2\npopz.v\n" +
            row("exists", Number(1), "instance_exists 1") + counted +
            gamecode::WithTarget(Number(1), row("with", "push.v self.@id\n", "real 1")) + Number(1) + toRoom);
    gamedata::RoomEntry one, two;
    one.name = "room1";
    two.name = "room2";
    two.instances = {gamedata::RoomInstanceEntry{0, 0, 1, 100002}};
    two.creationCode = game.code.Add("gml_RoomCC_room2_Create",
                                     "push.v global.$visit\n" + Number(1) + "add.v.v\npop.v.v global.$visit\n" +
                                         counted + OnVisit(1, Number(2) + toRoom) +
                                         OnVisit(2, "call.i @game_end 0\npopz.v\n"));
    ASSERT_GE(game.roomCode, 0) << game.code.Error();
    ASSERT_GE(two.creationCode, 0) << game.code.Error();
    game.moreRooms = {one, two};

    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "");
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::string shown;
    for (const std::string& line : run.Lines()) {
        for (const char* row : {"exists ", "number ", "find ", "with "})
            if (line.rfind(row, 0) == 0) shown += line + "\n";
    }
    const std::string entered = "number 1\nfind 100002\nfind -4\nfind -4\n";
    EXPECT_EQ(shown, "exists 0\nnumber 0\nfind -4\nfind -4\nfind -4\n" + entered + entered) << run.output;
}

// Room 0 has the layers "Instances" (depth 0, holding obj_main's instance) and
// "Other" (depth 100, empty). Its creation code makes instances by depth and
// moves them, showing where they sit.
TEST(RunRooms, InstancesMadeByDepthSitOnLayersTheRoomMakesForTheirDepth)
{
    testgames::BytecodeGameParts game;
    game.layerMode = true;
    gamedata::RoomLayerEntry instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.instances = {100001};
    gamedata::RoomLayerEntry other;
    other.name = "Other";
    other.id = 2;
    other.depth = 100;
    game.instances = std::vector<gamedata::RoomInstanceEntry>(1);
    (*game.instances)[0].id = 100001;
    game.layers = std::vector{instances, other};
    const auto global = [](const char* name) { return std::string("push.v global.$") + name + "\n"; };
    const auto with = [](const char* name, const std::string& body) {
        return std::string("push.v global.$") + name + "\nconv.v.i\npushenv done_" + name + "\nbody_" + name +
               ":\n" + body + "done_" + name + ":\npopenv body_" + name + "\n";
    };
    const auto setDepth = [](double depth) { return Number(depth) + "pop.v.v self.@depth\n"; };
    // The first layer at a depth, and whether layer (global) holds instance (global).
    const auto firstAt = [](double depth) {
        return Number(0) + Number(depth) + "call.i @layer_get_id_at_depth 1\ncall.i @array_get 2\n";
    };
    const auto holds = [&](const std::string& layer, const char* instance) {
        return Show(global(instance) + layer, "layer_has_instance 2");
    };
    const std::string layerCount = Show("call.i @layer_get_all 0\n", "array_length_1d 1");
    const std::string atDepth = "call.i @layer_get_id_at_depth 1\n";
    game.roomCode = game.code.Add(
        "gml_RoomCC_room0_Create",
        layerCount + Number(0) + Number(50) + Number(0) + Number(0) +
            "call.i @instance_create_depth 4\npop.v.v global.$made\n" + firstAt(50) + "pop.v.v global.$dynamic\n" +
            Show(Number(50) + atDepth, "array_length_1d 1") + Show(global("dynamic"), "layer_get_depth 1") +
            holds(global("dynamic"), "made") + with("made", Show("push.v self.@layer\n", "string 1")) + layerCount +
            // Alone on its layer, the instance takes the layer along to a depth no layer has,
            with("made", setDepth(70)) + Show(global("dynamic"), "layer_get_depth 1") + holds(global("dynamic"), "made") +
            // and to the depth of the room's "Other", which it does not join.
            with("made", setDepth(100)) + Show(Number(100) + atDepth, "array_length_1d 1") +
            holds(Text("Other") + "call.i @layer_get_id 1\n", "made") + holds(global("dynamic"), "made") +
            // Made at 100, another instance joins the first layer the room made there;
            Number(0) + Number(100) + Number(0) + Number(0) +
            "call.i @instance_create_depth 4\npop.v.v global.$second\n" + holds(global("dynamic"), "second") +
            // moved from that shared layer, it goes onto a new one at its depth, and the first stays.
            with("second", setDepth(30)) + Show(Number(30) + atDepth, "array_length_1d 1") + holds(firstAt(30), "second") +
            holds(global("dynamic"), "second") + holds(global("dynamic"), "made") + layerCount +
            "call.i @game_end 0\npopz.v\n");
    ASSERT_GE(game.roomCode, 0) << game.code.Error();

    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "");
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> expected = {
        "2",              // the room's layers
        "1", "50", "1",   // one layer at 50, holding the new instance
        "-1", "2",        // `layer` and layer_get_all leave out the layers the room makes for depths
        "70", "1",        // the layer moved to 70 with its instance
        "2", "-1", "1",   // at 100 beside "Other", not on it
        "1",              // the second instance on the same layer
        "1", "1", "-1",   // on a new layer at 30, off the shared one
        "1", "2",         // which keeps the first instance
    };
    std::vector<std::string> shown;
    for (const std::string& line : run.Lines()) {
        if (line.find_first_of("0123456789") != std::string::npos &&
            line.find_first_not_of("-0123456789") == std::string::npos)
            shown.push_back(line);
    }
    EXPECT_EQ(shown, expected) << run.output;
}

// With the collision index on, the queries find the instances of the room
// being run and no other: the persistent room 0 holds the wall W (obj_a at
// 100, 100); the persistent P (obj_b at 200, 200) and the controller go to
// a room made at run time and back, and the controller asks at each place
// what lies under W's and P's places.
TEST(RunRooms, TheCollisionIndexHoldsTheInstancesOfTheRoomBeingRun)
{
    using gamecode::Call;
    using gamecode::Do;
    using gamecode::IfEqual;
    using gamecode::Set;
    using gamecode::Var;
    using gamecode::WithTarget;
    const auto n = [](double value) { return gamecode::Number(value); };
    testgames::BytecodeGameParts game;
    game.collisionIndex = true;
    game.sprites = {testgames::SquareSprite()};
    game.moreObjects = {testgames::HiddenSquareObject("obj_a"), testgames::HiddenSquareObject("obj_b")};
    const std::string argument = "pushb @argument0\n";
    const int32_t who = game.code.Add("gml_Script_scr_who",
                                      IfEqual(argument, Var("w"), gamecode::Text("W") + "ret.v\n") +
                                          IfEqual(argument, Var("p"), gamecode::Text("P") + "ret.v\n") +
                                          IfEqual(argument, n(-4), gamecode::Text("none") + "ret.v\n") +
                                          gamecode::Text("other") + "ret.v\n",
                                      1);
    ASSERT_GE(who, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_who", static_cast<uint32_t>(who)}};
    const auto under = [&](double at, int32_t object) {
        return Call("scr_who",
                    {Call("collision_rectangle", {n(at - 8), n(at - 8), n(at + 8), n(at + 8), n(object), n(0), n(0)})});
    };
    const auto report = [&](const std::string& where) {
        return Do("show_debug_message", {gamecode::Text(where + " ") + under(100, 1) + "add.v.v\n" +
                                         gamecode::Text(" ") + "add.v.v\n" + under(200, 2) + "add.v.v\n"});
    };
    const int32_t made = game.code.Add(
        "gml_Object_obj_main_Create_0",
        n(1) + "pop.v.v self.@persistent\n" + n(1) + "pop.v.v self.@room_persistent\n" +
            Set("w", Call("instance_create", {n(100), n(100), n(1)})) +
            Set("p", Call("instance_create", {n(200), n(200), n(2)})) +
            WithTarget(Var("p"), n(1) + "pop.v.v self.@persistent\n") + Set("away", Call("room_add", {})) +
            Set("phase", n(0)));
    const int32_t stepped = game.code.Add(
        "gml_Object_obj_main_Step_0",
        Set("phase", Var("phase") + n(1) + "add.v.v\n") + IfEqual(Var("phase"), n(2), Do("room_goto", {Var("away")})) +
            IfEqual(Var("phase"), n(4), report("away") + Do("room_goto", {n(0)})) +
            IfEqual(Var("phase"), n(6), report("back") + Do("game_end", {})));
    ASSERT_GE(made, 0) << game.code.Error();
    ASSERT_GE(stepped, 0) << game.code.Error();
    game.events[0] = {{0, made}};
    game.events[3] = {{0, stepped}};

    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "");
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    // Away, W sleeps with its room and P came along; back, both are there.
    std::vector<std::string> shown;
    for (const std::string& line : run.Lines())
        if (line.rfind("away ", 0) == 0 || line.rfind("back ", 0) == 0) shown.push_back(line);
    EXPECT_EQ(shown, (std::vector<std::string>{"away none P", "back W P"})) << run.output;
}

// A sprite changed while a persistent room sleeps reaches the instances the
// room keeps: back in it, each has the box of its sprite as it is now, for
// bbox_*, collision_point and the collision index alike, one deactivated
// when the room was left too; and one deactivated, changed and activated
// again in the room being run has it as well. Persistent room 0 holds, each
// with a sprite of its own made from an 8 x 8 red image at the start:
//   O at (20, 20), origin (4, 4), which sprite_set_offset makes (2, 2);
//   R at (20, 40), which sprite_replace makes an 8 x 4 image;
//   M at (40, 20), whose mask sprite_collision_mask makes (2, 2)-(5, 3);
//   E at (60, 40), as O, deactivated when the room is left, activated on return;
//   D at (60, 20), as O, deactivated, changed and activated in room 0 itself.
// Every box is read, and the index filled, before the change. Each row: the
// box, then collision_point of the instance at a point of its old box only
// and at one of its new box; O is drawn with draw_self too.
TEST(RunRooms, ASpriteChangedInAnotherRoomGivesThePersistentRoomsInstancesTheirNewBoxes)
{
    using gamecode::Call;
    using gamecode::Do;
    using gamecode::IfEqual;
    using gamecode::Set;
    using gamecode::SpaceJoined;
    using gamecode::Var;
    using gamecode::WithTarget;
    constexpr int kRed = 0x0000FF;  // as surface_getpixel answers it
    const auto n = [](double value) { return Number(value); };
    const auto self = [](const char* field) { return std::string("push.v self.@") + field + "\n"; };
    const auto row = [&](const std::string& name, std::pair<int, int> stale, std::pair<int, int> fresh) {
        const auto at = [&](std::pair<int, int> p) {
            return Call("collision_point", {n(p.first), n(p.second), Var(name), n(0), n(0)}) + n(-4) +
                   "set.v.v ne\nconv.b.v\n";
        };
        return WithTarget(Var(name), Set("t", SpaceJoined({self("bbox_left"), self("bbox_top"), self("bbox_right"),
                                                           self("bbox_bottom")}))) +
               Do("show_debug_message",
                  {Text("ROW " + name + " ") + SpaceJoined({Var("t"), at(stale), at(fresh)}) + "add.v.v\n"});
    };
    const auto make = [&](const std::string& name, int x, int y, int origin) {
        return Set("s" + name, Call("sprite_add", {Text("red8.png"), n(1), n(0), n(0), n(origin), n(origin)})) +
               Set(name, Call("instance_create", {n(x), n(y), n(1)})) +
               WithTarget(Var(name), Var("s" + name) + "pop.v.v self.@sprite_index\n");
    };
    const auto offset = [&](const std::string& name) { return Do("sprite_set_offset", {Var("s" + name), n(2), n(2)}); };
    const std::string rows = row("o", {17, 17}, {25, 25}) + row("r", {22, 45}, {22, 42}) +
                             row("m", {41, 21}, {43, 23}) + row("e", {57, 37}, {65, 45});
    const std::string drawn =
        Set("probe", Call("surface_create", {n(32), n(32)})) + Do("surface_set_target", {Var("probe")}) +
        Do("draw_clear_alpha", {n(0), n(0)}) + WithTarget(Var("o"), Do("draw_self", {})) +
        Do("surface_reset_target", {}) +
        Do("show_debug_message",
           {Text("ROW drawn ") +
            SpaceJoined({Call("surface_getpixel", {Var("probe"), n(17), n(17)}),
                         Call("surface_getpixel", {Var("probe"), n(18), n(18)}),
                         Call("surface_getpixel", {Var("probe"), n(25), n(25)}),
                         Call("surface_getpixel", {Var("probe"), n(26), n(26)})}) +
            "add.v.v\n"});
    const auto onStep = [&](int k, const std::string& code) { return IfEqual(Var("k"), n(k), code); };

    for (const bool index : {false, true}) {
        SCOPED_TRACE(index ? "collision index on" : "collision index off");
        testgames::BytecodeGameParts game;
        game.collisionIndex = index;
        game.sprites = {testgames::SquareSprite()};
        game.moreObjects = {testgames::HiddenSquareObject("obj_a")};
        const int32_t created = game.code.Add(
            "gml_Object_obj_main_Create_0",
            n(1) + "pop.v.v self.@persistent\n" + n(1) + "pop.v.v self.@room_persistent\n" + make("o", 20, 20, 4) +
                make("r", 20, 40, 0) + make("m", 40, 20, 0) + make("e", 60, 40, 4) + make("d", 60, 20, 4) +
                Set("away", Call("room_add", {})) + Set("k", n(0)) + row("d", {57, 17}, {65, 25}) + rows);
        const std::string changes =
            offset("o") +
            Do("sprite_replace", {Var("sr"), Text("red8x4.png"), n(1), n(0), n(0), n(0), n(0)}) +
            Do("sprite_collision_mask", {Var("sm"), n(0), n(2), n(2), n(2), n(5), n(3), n(1), n(0)}) + offset("e");
        const int32_t stepped = game.code.Add(
            "gml_Object_obj_main_Step_0",
            Set("k", Var("k") + n(1) + "add.v.v\n") +
                onStep(1, Do("instance_deactivate_object", {Var("d")}) + offset("d") +
                              Do("instance_activate_object", {Var("d")}) + row("d", {57, 17}, {65, 25}) +
                              Do("instance_deactivate_object", {Var("e")}) + Do("room_goto", {Var("away")})) +
                onStep(2, changes + Do("room_goto", {n(0)})) +
                onStep(3, Do("instance_activate_object", {Var("e")}) + rows + drawn + Do("game_end", {})));
        ASSERT_GE(created, 0) << game.code.Error();
        ASSERT_GE(stepped, 0) << game.code.Error();
        game.events[0] = {{0, created}};
        game.events[3] = {{0, stepped}};

        TempFolder dir;
        const auto red = [&](const std::string& file, int w, int h) {
            ImageFixtures::Bytes rgba;
            for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {255, 0, 0, 255});
            const ImageFixtures::Bytes png = ImageFixtures::EncodeRgbaPng(w, h, rgba);
            dir.Write(file, std::string(png.begin(), png.end()));
        };
        red("red8.png", 8, 8);
        red("red8x4.png", 8, 4);
        const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "");
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        std::vector<std::string> shown;
        for (std::string line : run.Lines("ROW ")) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            shown.push_back(line.substr(4));
        }
        const std::string r = std::to_string(kRed);
        EXPECT_EQ(shown, (std::vector<std::string>{
                             // at the start: every point of an old box only is inside
                             "d 56 16 63 23 1 0", "o 16 16 23 23 1 0", "r 20 40 27 47 1 1", "m 40 20 47 27 1 1",
                             "e 56 36 63 43 1 0",
                             // changed while deactivated in the room being run
                             "d 58 18 65 25 0 1",
                             // back in room 0
                             "o 18 18 25 25 0 1", "r 20 40 27 43 0 1", "m 42 22 45 23 0 1", "e 58 38 65 45 0 1",
                             "drawn 0 " + r + " " + r + " 0"}))
            << run.output;
    }
}

}  // namespace QS_FILE_ID
