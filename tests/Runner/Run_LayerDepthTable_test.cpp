// Every road an instance takes onto a layer, through the real runner: on a
// layer an instance has the layer's depth, read in its Create event and in
// the steps after, and its place among the room's instances (the order of
// `with (all)`) and in the drawing follows from it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace gamecode;
using testgames::InstanceLayer;

constexpr int32_t kObjD = 1, kObjE = 3;
const std::string kSelfId = "push.v self.@id\n";

// A road, and what the instance it leads (the subject) shows. The game:
// obj_main (object 0, the controller, persistent) and obj_ref (object 2,
// depth 0, the reference) stand on "Mid" (depth 0) in room 0, between "Top"
// (-10) and "Low" (50); room 1 has "Top1", "Mid1" (with an obj_ref) and
// "Low1" at the same depths. obj_d (object 1) is of depth 25, obj_e (object
// 3, depth 60) its child. The controller's create event and its steps run
// the road, set global subject and show it; at step 4 it asks every instance
// in the order of `with (all)` and the frame drawn shows its order; at step 5
// it destroys the subject, and a frame is drawn without it; at step 6 the
// game ends.
struct Road {
    const char* name;
    std::vector<int32_t> top;           // obj_d instances room 0 lists on "Top"
    std::vector<int32_t> low1;          // obj_d instances room 1 lists on "Low1"
    std::string create;                 // the controller's create event, after its own start
    std::map<int, std::string> steps;   // the controller's code at step k
    // The subject's depth and layer name (-1 for a layer the room made for
    // a depth) as its last Create event and its last step read them; whether
    // `with (all)`, which runs the deepest first, meets it before the
    // reference; whether it is drawn over it.
    std::string expected;
};

std::string SetSubject(const std::string& value)
{
    return Set("subject", value) + Show("subject ", Var("subject"));
}

std::string MadeOnTop(const std::string& layer)
{
    return SetSubject(Call("instance_create_layer", {Number(0), Number(0), layer, Number(kObjD)}));
}

std::string ToRoom(int room) { return Do("room_goto", {Number(room)}); }

std::string MakePersistent(int32_t id) { return WithTarget(Number(id), Number(1) + "pop.v.v self.@persistent\n"); }

const std::string kTop = Text("Top");

std::vector<uint8_t> RoadGame(const Road& road)
{
    testgames::BytecodeGameParts game;
    game.layerMode = true;
    const std::vector<int32_t> none;
    std::vector<gamedata::RoomInstanceEntry> instances = {{0, 0, 0, 100001}, {0, 0, 2, 100003}};
    for (int32_t id : road.top) instances.push_back({0, 0, kObjD, id});
    game.instances = instances;
    game.layers = std::vector{InstanceLayer("Top", 1, -10, road.top), InstanceLayer("Mid", 2, 0, {100001, 100003}),
                              InstanceLayer("Low", 3, 50, none)};
    gamedata::RoomEntry one;
    one.name = "room1";
    one.speed = game.roomSpeed;
    one.flags = 2u << 16;
    one.instances = {{0, 0, 2, 100011}};
    for (int32_t id : road.low1) one.instances.push_back({0, 0, kObjD, id});
    one.layers = std::vector{InstanceLayer("Top1", 11, -10, none), InstanceLayer("Mid1", 12, 0, {100011}),
                             InstanceLayer("Low1", 13, 50, road.low1)};
    game.moreRooms = {one};

    const std::string layerName = Call("layer_get_name", {"push.v self.@layer\n"});
    const auto reads = [&](const char* tag) {
        return Show(tag, SpaceJoined({kSelfId, "push.v self.@depth\n", layerName}));
    };
    const auto drawn = [&](const std::string& what) { return IfEqual(Var("shown"), Number(1), Show("D ", what)); };
    gamedata::ObjectEntry d;
    d.name = "obj_d";
    d.depth = 25;
    d.events[0] = {{0, game.code.Add("gml_Object_obj_d_Create_0", reads("C "))}};
    d.events[3] = {{0, game.code.Add("gml_Object_obj_d_Step_0", reads("S "))}};
    d.events[8] = {{0, game.code.Add("gml_Object_obj_d_Draw_0", drawn(kSelfId))}};
    d.events[7] = {{11, game.code.Add("gml_Object_obj_d_Other_11", Show("W ", kSelfId))}};
    gamedata::ObjectEntry ref;
    ref.name = "obj_ref";
    ref.events[8] = {{0, game.code.Add("gml_Object_obj_ref_Draw_0", drawn(Text("ref")))}};
    ref.events[7] = {{11, game.code.Add("gml_Object_obj_ref_Other_11", Show("W ", Text("ref")))}};
    gamedata::ObjectEntry e;
    e.name = "obj_e";
    e.depth = 60;
    e.parent = kObjD;
    game.moreObjects = {d, ref, e};

    game.initialisers = {game.code.Add("gml_GlobalScript_init", Set("k", Number(0)) + Set("shown", Number(0)) +
                                                                    Set("subject", Number(-4)))};
    game.events[0] = {{0, game.code.Add("gml_Object_obj_main_Create_0",
                                        Number(1) + "pop.v.v self.@persistent\n" + road.create)}};
    std::string steps = Set("k", Var("k") + Number(1) + "add.v.v\n");
    for (const auto& [k, code] : road.steps) steps += IfEqual(Var("k"), Number(k), code);
    steps += IfEqual(Var("k"), Number(4),
                     Set("shown", Number(1)) + WithTarget(Number(-3), Do("event_user", {Number(1)})));
    steps += IfEqual(Var("k"), Number(5), Set("shown", Number(0)) + Do("instance_destroy", {Var("subject")}));
    steps += IfEqual(Var("k"), Number(6), Do("game_end", {}));
    game.events[3] = {{0, game.code.Add("gml_Object_obj_main_Step_0", steps)}};
    EXPECT_TRUE(game.code.Error().empty()) << road.name << ": " << game.code.Error();
    return testgames::WriteBytecodeGame(game);
}

// What the run shows of its subject, in the form of Road::expected.
std::string Shown(const ProcessRun& run)
{
    std::string subject = "?";
    std::vector<std::string> order, drawn;
    for (const std::string& line : run.Lines()) {
        if (line.rfind("subject ", 0) == 0) subject = line.substr(8);
        if (line.rfind("W ", 0) == 0) order.push_back(line.substr(2));
        if (line.rfind("D ", 0) == 0) drawn.push_back(line.substr(2));
    }
    const auto after = [&](const char* tag) {
        const std::string prefix = std::string(tag) + subject + " ";
        std::string last = "none";
        for (const std::string& line : run.Lines())
            if (line.rfind(prefix, 0) == 0) last = line.substr(prefix.size());
        return last;
    };
    const auto before = [&](const std::vector<std::string>& seen) {
        for (const std::string& item : seen) {
            if (item == subject) return std::string("subject first");
            if (item == "ref") return std::string("ref first");
        }
        return std::string("neither");
    };
    const std::string drawnFirst = before(drawn);
    const std::string over = drawnFirst == "ref first" ? "over" : drawnFirst == "subject first" ? "under" : "unseen";
    return "C " + after("C ") + " | S " + after("S ") + " | with all: " + before(order) + " | drawn " + over;
}

TEST(RunLayerDepthTable, AnInstanceOnALayerHasTheLayersDepthWhateverRoadTookItThere)
{
    const std::string topId = Call("layer_get_id", {kTop});
    const std::string onTop = "C -10 Top | S -10 Top | with all: ref first | drawn over";
    const std::vector<Road> roads = {
        {"listed on a layer by the room's data", {100002}, {}, SetSubject(Number(100002)), {}, onTop},
        {"instance_create_layer by name", {}, {}, MadeOnTop(kTop), {}, onTop},
        {"instance_create_layer by id", {}, {}, MadeOnTop(topId), {}, onTop},
        {"layer_add_instance",
         {},
         {},
         SetSubject(Call("instance_create_depth", {Number(0), Number(0), Number(25), Number(kObjD)})) +
             Do("layer_add_instance", {kTop, Var("subject")}),
         {},
         "C 25 -1 | S -10 Top | with all: ref first | drawn over"},
        {"the `layer` variable set",
         {},
         {},
         SetSubject(Call("instance_create_depth", {Number(0), Number(0), Number(25), Number(kObjD)})) +
             WithTarget(Var("subject"), topId + "pop.v.v self.@layer\n"),
         {},
         "C 25 -1 | S -10 Top | with all: ref first | drawn over"},
        // Room 1's instance, moved from room 0 onto "Top1", binds there as room 1 starts.
        {"layer_add_instance into a room not running",
         {},
         {100010},
         SetSubject(Number(100010)),
         {{1, Do("layer_set_target_room", {Number(1)}) + Do("layer_add_instance", {Text("Top1"), Number(100010)}) +
                  Do("layer_reset_target_room", {}) + ToRoom(1)}},
         "C -10 Top1 | S -10 Top1 | with all: ref first | drawn over"},
        {"a persistent room entered again",
         {100002},
         {},
         Number(1) + "pop.v.v self.@room_persistent\n" + SetSubject(Number(100002)),
         {{1, ToRoom(1)}, {2, ToRoom(0)}},
         onTop},
        // Carried, it goes onto a layer the room makes for its depth.
        {"a persistent instance carried into the next room",
         {100002},
         {},
         SetSubject(Number(100002)),
         {{1, MakePersistent(100002) + ToRoom(1)}},
         "C -10 Top | S -10 -1 | with all: ref first | drawn over"},
        // Room 1's own instance of that id takes the carried state but stays
        // on the layer room 1 gives it.
        {"a persistent instance carried onto its own id in the next room",
         {100002},
         {100002},
         SetSubject(Number(100002)),
         {{1, MakePersistent(100002) + ToRoom(1)}},
         "C -10 Top | S 50 Low1 | with all: subject first | drawn under"},
        {"instance_change", {}, {}, MadeOnTop(kTop),
         {{1, WithTarget(Var("subject"), Do("instance_change", {Number(kObjE), Number(1)}))}}, onTop},
        {"layer_depth afterwards", {}, {}, MadeOnTop(kTop), {{1, Do("layer_depth", {kTop, Number(60)})}},
         "C -10 Top | S 60 Top | with all: subject first | drawn under"},
        // The copy stands on its source's layer, and destroyed leaves no element behind.
        {"instance_copy",
         {},
         {},
         Set("source", Call("instance_create_layer", {Number(0), Number(0), kTop, Number(kObjD)})),
         {{1, WithTarget(Var("source"), SetSubject(Call("instance_copy", {Number(1)})))}},
         onTop},
        // The element moves alone: its instance keeps the depth it had.
        {"layer_element_move",
         {},
         {},
         MadeOnTop(kTop),
         {{1, Do("layer_element_move", {Call("array_get", {Call("layer_get_all_elements", {kTop}), Number(0)}),
                                        Call("layer_get_id", {Text("Low")})})}},
         "C -10 Top | S -10 Low | with all: ref first | drawn under"},
    };
    const std::vector<ProcessRun> runs = testgames::RunSideBySide(roads.size(), [&](size_t i) {
        TempFolder dir;
        return testgames::RunGame(dir, RoadGame(roads[i]), "");
    });
    for (size_t i = 0; i < roads.size(); ++i) {
        SCOPED_TRACE(roads[i].name);
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].Describe();
        EXPECT_EQ(Shown(runs[i]), roads[i].expected) << runs[i].output;
        EXPECT_EQ(runs[i].output.find("Layer system integrity"), std::string::npos) << runs[i].output;
    }
}

}  // namespace QS_FILE_ID
