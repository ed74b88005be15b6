// End-to-end games with a skeleton sprite: written by the game-data writer
// (the JSON and atlas texts scrambled, a PNG page made here) and run through
// the real runner as its own process (the skeleton test runner,
// tests/runners/skeleton.cpp, or the plain runner for bytecode games).
// Drawing the instance poses its skeleton each frame, which runs the
// Animation Update and Animation Event events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "runners/skeleton_codes.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ImageFixtures.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"
#include "support/TestSkeletons.h"

namespace QS_FILE_ID {

using namespace gamedata;

namespace {

// At the room speed of 1000, "walk" lasts 30 frames; its key event at frame
// 10.5 overrides the definition's values, which the event map must not show.
const char kJson[] = R"({"bones":[{"name":"root"},{"name":"arm","parent":"root"}],
    "slots":[{"name":"body","bone":"arm","attachment":"body"}],
    "skins":{"default":{"body":{"body":{"width":8,"height":8}}}},
    "events":{"step":{"int":7,"float":2.5,"string":"left"}},
    "animations":{"idle":{},
                  "walk":{"bones":{"arm":{"rotate":[{"time":0,"angle":0},{"time":0.03,"angle":90}]}},
                          "events":[{"time":0.0105,"name":"step","int":99,"string":"other"}]}}})";

void On(ObjectEntry& object, uint32_t kind, uint32_t subKind, SkeletonCode code)
{
    object.events[kind].push_back(EventEntry{subKind, static_cast<int32_t>(code)});
}

// A one-room game (room speed 1000) whose sprites are the "hero" skeleton
// and the given others, with an instance of each object at (32, 32), ids
// from 100001 on.
std::vector<uint8_t> WriteGame(const std::vector<SpriteEntry>& others, const std::vector<ObjectEntry>& objects)
{
    FormWriter writer;
    const GeneralHeader header = testgames::WriteOneRoomStart(writer);
    SpriteEntry skeleton;
    skeleton.name = "hero";
    skeleton.width = skeleton.height = 32;
    skeleton.skeleton = SkeletonSpriteData{kJson, kTestSkeletonAtlas, TestSkeleton_WhitePage(), 64, 64};
    std::vector<std::optional<SpriteEntry>> sprites = {skeleton};
    sprites.insert(sprites.end(), others.begin(), others.end());
    writer.Sprt(sprites, header.major);
    writer.Objt({objects.begin(), objects.end()});
    RoomEntry room;
    room.name = "room";
    room.speed = 1000;
    for (size_t i = 0; i < objects.size(); ++i) {
        RoomInstanceEntry instance;
        instance.objectIndex = static_cast<int32_t>(i);
        instance.id = 100001 + static_cast<int32_t>(i);
        instance.x = instance.y = 32;
        room.instances.push_back(instance);
    }
    writer.Room({room});
    writer.Strg();
    return writer.Finish();
}

std::vector<uint8_t> SkeletonGame()
{
    ObjectEntry hero;
    hero.name = "hero";
    hero.sprite = 0;
    On(hero, 0, 0, SKELETON_CREATE);
    On(hero, 3, 0, SKELETON_STEP);
    On(hero, 7, 58, SKELETON_UPDATE);
    On(hero, 7, 59, SKELETON_EVENT);
    return WriteGame({}, {hero});
}

// Six instances showing sprite 0 whose skeleton events replace or free the
// skeleton being posed, an instance of the plain object (sprite 2) and a
// controller. With probe, each skeleton instance poses in a collision test
// every step and none is drawn; else each pose is a draw.
std::vector<uint8_t> ReplacingGame(bool probe)
{
    SpriteEntry other, plain;
    other.name = "other";
    other.width = other.height = 32;
    other.skeleton = SkeletonSpriteData{kJson, kTestSkeletonAtlas, TestSkeleton_WhitePage(), 64, 64};
    plain.name = "plain";
    plain.width = plain.height = 4;
    struct Acts {
        int32_t onUpdate, onKey;  // -1 none
    };
    const Acts acts[] = {{SKELETON_SWAP, SKELETON_SWAP}, {-1, SKELETON_PLAIN},    {SKELETON_DESTROY, -1},
                         {-1, SKELETON_DESTROY},        {SKELETON_CHANGE, -1}, {-1, SKELETON_CHANGE}};
    std::vector<ObjectEntry> objects;
    for (const Acts& a : acts) {
        ObjectEntry object;
        object.name = "actor" + std::to_string(objects.size());
        object.sprite = 0;
        object.visible = probe ? 0 : 1;
        On(object, 0, 0, SKELETON_CREATE);
        if (probe) On(object, 3, 0, SKELETON_PROBE);
        if (a.onUpdate >= 0) On(object, 7, 58, static_cast<SkeletonCode>(a.onUpdate));
        if (a.onKey >= 0) On(object, 7, 59, static_cast<SkeletonCode>(a.onKey));
        objects.push_back(object);
    }
    ObjectEntry plainObject;
    plainObject.name = "plain";
    plainObject.sprite = 2;
    objects.push_back(plainObject);
    ObjectEntry controller;
    controller.name = "controller";
    On(controller, 3, 0, SKELETON_STEP);
    On(controller, 3, 2, SKELETON_REPORT);
    objects.push_back(controller);
    return WriteGame({other, plain}, objects);
}

} // namespace

TEST(RunSkeleton, SkeletonEventsMayReplaceOrFreeTheSkeletonBeingPosed)
{
    static_assert(kSkeletonPlainObject == 6 && kSkeletonPlainOnKey == 100002);
    struct Case {
        bool probe;
        const char* report;  // instances of objects 0 .. 6, the sprite of instance 100002
    };
    // Drawn, every event acts; in collision tests only the key events run.
    const Case cases[] = {{false, "report 1 1 0 0 0 0 3 plain=2"}, {true, "report 1 1 1 0 1 0 2 plain=2 swaps=1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probe ? "collision poses" : "draw poses");
        TempFolder dir;
        const ProcessRun run =
            testgames::RunGame(dir, ReplacingGame(c.probe), "-headless", std::string(QS_TEST_RUNNER_DIR) + "/qs_runner_skeleton");
        ASSERT_FALSE(run.timedOut) << run.Describe();
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        const std::vector<std::string> report = run.Lines("report");
        ASSERT_EQ(report.size(), 1u) << run.Describe();
        EXPECT_EQ(report[0].rfind(c.report, 0), 0u) << report[0];
        // Drawn, the swapping instance changes its skeleton at every pose.
        int swaps = 0;
        ASSERT_EQ(std::sscanf(report[0].c_str() + report[0].find("swaps="), "swaps=%d", &swaps), 1) << report[0];
        if (!c.probe) {
            EXPECT_GE(swaps, 30) << report[0];
        }
    }
}

TEST(RunSkeleton, AnAnimationSetByTheGameAdvancesAFrameAStepAndRaisesItsEvents)
{
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, SkeletonGame(), "-headless", std::string(QS_TEST_RUNNER_DIR) + "/qs_runner_skeleton");
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();

    // The record's page became a texture of the record's size; "walk" has 30 frames.
    EXPECT_EQ(run.Lines("create"), std::vector<std::string>{"create set=1 frames=30 page=64 texture=1"}) << run.Describe();

    // Every draw poses the skeleton at the image index, which goes 0 .. 29, 0 ..:
    // the track follows it one frame a step, across the wrap too.
    const std::vector<std::string> updates = run.Lines("update");
    ASSERT_GE(updates.size(), 40u) << run.Describe();
    for (const std::string& line : updates) {
        double index = -1, frame = -1;
        long long step = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "update step=%lld index=%lf frame=%lf", &step, &index, &frame), 3) << line;
        EXPECT_NEAR(std::fmod(frame, 30), index, 1e-2) << line;
    }

    // The key at frame 10.5 fires once in each pass through the animation,
    // with the values of the event's definition.
    const std::vector<std::string> events = run.Lines("event");
    ASSERT_EQ(events.size(), 2u) << run.Describe();
    for (const std::string& line : events)
        EXPECT_NE(line.find("name=\"step\" track=0 integer=7 float=2.5 string=\"left\""), std::string::npos) << line;
}

// Precise tests against a skeleton's bounding polygon, a diamond of radius
// 40 around (100, 100): a shape that lies inside it, or holds it, meets it
// as one that crosses its edges does. The second instance shows the same
// skeleton at a quarter of the size, nested in the first.
TEST(RunSkeleton, AShapeInsideTheBoundingPolygonOrAroundItMeetsIt)
{
    using namespace gamecode;
    SpriteEntry diamond;
    diamond.name = "diamond";
    diamond.width = diamond.height = 32;
    diamond.precise = 1;
    const char json[] = R"({"bones":[{"name":"root"}],
        "slots":[{"name":"hit","bone":"root","attachment":"box"}],
        "skins":{"default":{"hit":{"box":{"type":"boundingbox","vertexCount":4,"vertices":[0,-40,40,0,0,40,-40,0]}}}}})";
    diamond.skeleton = SkeletonSpriteData{json, kTestSkeletonAtlas, TestSkeleton_WhitePage(), 64, 64};

    struct Case {
        const char* test;  // collision_rectangle or collision_line
        double x1, y1, x2, y2;
        const char* found;
    };
    const Case cases[] = {
        {"collision_rectangle", 90, 90, 110, 110, "100001"},    // inside
        {"collision_rectangle", 55, 50, 2000, 150, "100001"},   // around it, its diagonal clear of it
        {"collision_rectangle", 20, 95, 70, 105, "100001"},     // across an edge
        {"collision_rectangle", 62, 62, 70, 70, "-4"},          // in the box, outside the diamond
        {"collision_line", 95, 100, 105, 100, "100001"},        // inside
        {"collision_line", 20, 100, 70, 100, "100001"},         // across an edge
        {"collision_line", 62, 62, 70, 62, "-4"},               // in the box, outside the diamond
    };
    std::string code;
    for (const Case& c : cases)
        code += Show(std::string(c.test) + " ", Call(c.test, {Number(c.x1), Number(c.y1), Number(c.x2), Number(c.y2),
                                                              Number(1), Number(1), Number(0)}));

    testgames::BytecodeGameParts game;
    game.sprites = {diamond};
    ObjectEntry big, small;
    big.name = "obj_big";
    small.name = "obj_small";
    big.sprite = small.sprite = 0;
    const std::string meets = Call("place_meeting", {"push.v self.@x\n", "push.v self.@y\n", Number(1)});
    small.events[0] = {{0, game.code.Add("gml_Object_obj_small_Create_0", Show("nested ", meets))}};
    game.moreObjects = {big, small};
    RoomInstanceEntry nested{100, 100, 2, 100002};
    nested.xscale = nested.yscale = 0.25f;
    game.instances = std::vector<RoomInstanceEntry>{{100, 100, 1, 100001}, nested, {0, 0, 0, 100003}};
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code + Do("game_end", {}));
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    TempFolder dir;
    const ProcessRun run =
        testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "-headless -output " + ShellQuote(dir / "out.log"));
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();

    std::string expected = "nested 1\n";
    for (const Case& c : cases) expected += std::string(c.test) + " " + c.found + "\n";
    EXPECT_NE(dir.Read("out.log").find(expected), std::string::npos) << dir.Read("out.log");
}

// A skeleton sprite loaded from a file is tested by its bounding polygon
// whatever precise flag sprite_add was given (none in the six-argument form,
// 0 or 1 in the eight-argument one): a point or an instance in the
// skeleton's box but clear of its polygon (a diamond of radius 40 around
// (100, 100)) does not meet it. The other instance shows a 4 x 4 opaque
// sprite at (62, 62), in the box's corner, imprecise or precise, or the
// same skeleton at (176, 176), whose box overlaps the corner of the first
// one's.
TEST(RunSkeleton, ASkeletonSpriteFromAFileIsTestedByItsPolygonWhateverPreciseFlagItWasAddedWith)
{
    using namespace gamecode;
    TempFolder dir;
    dir.Write("diamond.json", R"({"bones":[{"name":"root"}],
        "slots":[{"name":"hit","bone":"root","attachment":"box"}],
        "skins":{"default":{"hit":{"box":{"type":"boundingbox","vertexCount":4,"vertices":[0,-40,40,0,0,40,-40,0]}}}}})");
    dir.Write("diamond.atlas", kTestSkeletonAtlas);
    const std::vector<uint8_t> page = TestSkeleton_WhitePage(), dot = ImageFixtures::EncodeRgbaPng(4, 4, std::vector<uint8_t>(64, 255));
    dir.Write("page.png", std::string(page.begin(), page.end()));
    dir.Write("dot.png", std::string(dot.begin(), dot.end()));

    const auto add = [](const std::string& file, const std::vector<double>& args) {
        std::vector<std::string> pushed = {Text(file)};
        for (double a : args) pushed.push_back(Number(a));
        return Call("sprite_add", pushed);
    };
    std::string code = Set("skel6", add("diamond.json", {0, 0, 0, 0, 0})) + Set("skel8", add("diamond.json", {0, 1, 0, 0, 0, 0, 0})) +
                       Set("skel80", add("diamond.json", {0, 0, 0, 0, 0, 0, 0})) +
                       Set("dot0", add("dot.png", {1, 0, 0, 0, 0, 0, 0})) + Set("dot1", add("dot.png", {1, 1, 0, 0, 0, 0, 0}));
    struct Case {
        const char* skeleton;  // the first instance's sprite
        const char* other;     // the second instance's sprite
        double x, y;           // the second instance's position
        // collision_point, position_meeting, collision_rectangle, collision_line, collision_circle, each instance's place_meeting
        const char* found;
    };
    const Case cases[] = {
        {"skel6", "dot0", 62, 62, "-4 0 -4 -4 -4 0 0"},
        {"skel6", "skel6", 176, 176, "-4 0 -4 -4 -4 0 0"},
        {"skel6", "dot1", 62, 62, "-4 0 -4 -4 -4 0 0"},
        {"skel80", "dot0", 62, 62, "-4 0 -4 -4 -4 0 0"},
        {"skel80", "skel80", 176, 176, "-4 0 -4 -4 -4 0 0"},
        {"skel8", "dot0", 62, 62, "-4 0 -4 -4 -4 0 0"},
        {"skel8", "skel8", 176, 176, "-4 0 -4 -4 -4 0 0"},
        {"skel8", "dot1", 62, 62, "-4 0 -4 -4 -4 0 0"},
    };
    const std::string x = "push.v self.@x\n", y = "push.v self.@y\n";
    std::string expected;
    for (const Case& c : cases) {
        const std::string label = std::string(c.skeleton) + " " + c.other;
        code += Set("a", Call("instance_create", {Number(100), Number(100), Number(1)})) +
                WithTarget(Var("a"), Var(c.skeleton) + "pop.v.v self.@sprite_index\n") +
                Set("b", Call("instance_create", {Number(c.x), Number(c.y), Number(2)})) +
                WithTarget(Var("b"), Var(c.other) + "pop.v.v self.@sprite_index\n") +
                Show(label + " ", SpaceJoined({Call("collision_point", {Number(62), Number(62), Number(1), Number(1), Number(0)}),
                                               Call("position_meeting", {Number(62), Number(62), Number(1)}),
                                               Call("collision_rectangle", {Number(62), Number(62), Number(64), Number(64), Number(1), Number(1), Number(0)}),
                                               Call("collision_line", {Number(62), Number(62), Number(64), Number(62), Number(1), Number(1), Number(0)}),
                                               Call("collision_circle", {Number(63), Number(63), Number(1), Number(1), Number(1), Number(0)}),
                                               WithTarget(Var("a"), Set("r", Call("place_meeting", {x, y, Number(2)}))) + Var("r"),
                                               WithTarget(Var("b"), Set("r", Call("place_meeting", {x, y, Number(1)}))) + Var("r")})) +
                WithTarget(Var("a"), Do("instance_destroy", {})) + WithTarget(Var("b"), Do("instance_destroy", {}));
        expected += label + " " + c.found + "\n";
    }
    testgames::BytecodeGameParts game;
    ObjectEntry first, second;
    first.name = "obj_first";
    second.name = "obj_second";
    game.moreObjects = {first, second};
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code + Do("game_end", {}));
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    const ProcessRun run =
        testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "-headless -output " + ShellQuote(dir / "out.log"));
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(dir.Read("out.log").find(expected), std::string::npos) << dir.Read("out.log");
}

// A skeleton that stands still while its animation grows its bounding box
// (a square of 8 pixels scaled up to 80 over 50 frames) meets an instance
// that stands 30 pixels away, or comes slowly nearer: the collision step
// finds the pair once the box reaches it, with the box or the polygon
// deciding, at the same frame with the spatial index of collision queries
// as without it.
TEST(RunSkeleton, ASkeletonWhoseAnimationGrowsItsBoxMeetsWhatTheBoxReaches)
{
    using namespace gamecode;
    const std::vector<uint8_t> dot = ImageFixtures::EncodeRgbaPng(4, 4, std::vector<uint8_t>(64, 255));
    const char json[] = R"({"bones":[{"name":"root"},{"name":"body","parent":"root"}],
        "slots":[{"name":"hit","bone":"body","attachment":"box"}],
        "skins":{"default":{"hit":{"box":{"type":"boundingbox","vertexCount":4,"vertices":[-4,-4,4,-4,4,4,-4,4]}}}},
        "animations":{"grow":{"bones":{"body":{"scale":[{"time":0,"x":1,"y":1},{"time":0.05,"x":10,"y":10}]}}}}})";
    for (const int kind : {0, 1, 2}) {
        const bool precise = kind == 1;
        // A target that moves every step is searched too, before the skeleton.
        const bool moving = kind == 2;
        std::string first;
        for (const bool index : {false, true}) {
            SCOPED_TRACE(std::string(precise ? "precise" : "box") + (moving ? " moving" : "") +
                         (index ? " with the index" : " without the index"));
            TempFolder dir;
            dir.Write("dot.png", std::string(dot.begin(), dot.end()));
            testgames::BytecodeGameParts game;
            SpriteEntry square;
            square.name = "square";
            square.width = square.height = 8;
            square.precise = precise ? 1 : 0;
            square.skeleton = SkeletonSpriteData{json, kTestSkeletonAtlas, TestSkeleton_WhitePage(), 64, 64};
            game.sprites = {square};
            game.collisionIndex = index;
            ObjectEntry grower, target;
            grower.name = "obj_grower";
            grower.sprite = 0;
            target.name = "obj_target";
            grower.events[0] = {{0, game.code.Add("gml_Object_obj_grower_Create_0", Do("skeleton_animation_set", {Text("grow")}))}};
            grower.events[4] = {{2, game.code.Add("gml_Object_obj_grower_Collision_2",
                                                  Show("hit at ", "push.v self.@image_index\n") + Do("game_end", {}))}};
            target.events[0] = {{0, game.code.Add("gml_Object_obj_target_Create_0",
                                                  Call("sprite_add", {Text("dot.png"), Number(1), Number(0), Number(0), Number(0),
                                                                      Number(0), Number(0), Number(0)}) +
                                                      "pop.v.v self.@sprite_index\n" +
                                                      (moving ? Number(-0.2) + "pop.v.v self.@hspeed\n" : ""))}};
            game.moreObjects = {grower, target};
            game.instances = std::vector<RoomInstanceEntry>{{0, 0, 0, 100001}, {100, 100, 1, 100002}, {130, 100, 2, 100003}};
            game.events[0] = {{0, game.code.Add("gml_Object_obj_main_Create_0", "push.d 0\nconv.d.v\npop.v.v self.100000\n")}};
            game.events[3] = {{0, game.code.Add("gml_Object_obj_main_Step_0",
                                                testgames::FromStep(45, Show("missed", Text("")) + Do("game_end", {})))}};
            const ProcessRun run =
                testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "-headless -output " + ShellQuote(dir / "out.log"));
            ASSERT_FALSE(run.timedOut) << run.Describe();
            EXPECT_EQ(run.exitCode, 0) << run.Describe();
            const std::string log = dir.Read("out.log");
            const size_t hit = log.find("hit at ");
            ASSERT_NE(hit, std::string::npos) << log;
            EXPECT_EQ(log.find("missed"), std::string::npos) << log;
            // The index finds the pair at the frame the pair table does.
            const std::string line = log.substr(hit, log.find('\n', hit) - hit);
            if (first.empty()) first = line;
            EXPECT_EQ(line, first);
        }
    }
}

// The setup data that skeleton_bone_data_set writes is the skeleton's,
// shared by every instance that shows it: one that already exists and one
// made afterwards read what another instance set.
TEST(RunSkeleton, BoneSetupDataSetByOneInstanceIsEveryInstancesOfTheSkeleton)
{
    using namespace gamecode;
    SpriteEntry armed;
    armed.name = "armed";
    armed.width = armed.height = 32;
    const char json[] = R"({"bones":[{"name":"root"},{"name":"c","parent":"root","x":10}]})";
    armed.skeleton = SkeletonSpriteData{json, kTestSkeletonAtlas, TestSkeleton_WhitePage(), 64, 64};

    const auto read = [](const std::string& who) {
        return Set("r", Call("ds_map_create", {})) + Do("skeleton_bone_data_get", {Text("c"), Var("r")}) +
               Show(who + " x ", Call("ds_map_find_value", {Var("r"), Text("x")})) +
               Show(who + " length ", Call("ds_map_find_value", {Var("r"), Text("length")}));
    };
    const std::string set = Set("m", Call("ds_map_create", {})) + Do("ds_map_add", {Var("m"), Text("x"), Number(25)}) +
                            Do("ds_map_add", {Var("m"), Text("length"), Number(7)}) +
                            Show("set ", Call("skeleton_bone_data_set", {Text("c"), Var("m")}));
    testgames::BytecodeGameParts game;
    game.sprites = {armed};
    ObjectEntry setter, other, made;
    setter.name = "obj_setter";
    other.name = "obj_other";
    made.name = "obj_made";
    setter.sprite = other.sprite = made.sprite = 0;
    // The other instance's skeleton is made (by its first read) before the data is set.
    other.events[0] = {{0, game.code.Add("gml_Object_obj_other_Create_0", read("other before"))}};
    setter.events[0] = {{0, game.code.Add("gml_Object_obj_setter_Create_0", set + read("setter"))}};
    other.events[3] = {{0, game.code.Add("gml_Object_obj_other_Step_0",
                                         read("other") + Do("instance_create", {Number(0), Number(0), Number(3)}))}};
    made.events[0] = {{0, game.code.Add("gml_Object_obj_made_Create_0", read("made") + Do("game_end", {}))}};
    game.moreObjects = {setter, other, made};
    game.instances = std::vector<RoomInstanceEntry>{{50, 50, 2, 100001}, {50, 50, 1, 100002}};
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-output " + ShellQuote(dir / "out.log"), QS_RUNNER_PATH,
                                              "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null");
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(dir.Read("out.log").find("other before x 10\nother before length 0\nset 1\nsetter x 25\nsetter length 7\n"
                                       "other x 25\nother length 7\nmade x 25\nmade length 7\n"),
              std::string::npos)
        << dir.Read("out.log");
}

// A skeleton turned round is posed anew: an instance drawn mirrored in x or
// in y and then drawn with its scale back at 1 shows its child bone (20
// right of the root and 10 above it, with an 8 x 8 white attachment) on the
// unmirrored side, whether it also moved or went to another frame or
// neither, by the bone's state and by the pixels of the drawing.
TEST(RunSkeleton, ATurnRoundIsANewPoseWithoutAnyOtherChange)
{
    using namespace gamecode;
    SpriteEntry armed;
    armed.name = "armed";
    armed.width = armed.height = 32;
    const char json[] = R"({"bones":[{"name":"root"},{"name":"c","parent":"root","x":20,"y":10}],
        "slots":[{"name":"hand","bone":"c","attachment":"body"}],
        "skins":{"default":{"hand":{"body":{"width":8,"height":8}}}},
        "animations":{"hold":{"bones":{"c":{"translate":[{"time":0,"x":0,"y":0},{"time":1,"x":0,"y":0}]}}}}})";
    armed.skeleton = SkeletonSpriteData{json, kTestSkeletonAtlas, TestSkeleton_WhitePage(), 64, 64};

    struct Case {
        const char* scale;  // the scale turned round
        bool moving;        // x goes from 50 to 54 at the turn
        bool otherFrame;    // image_index goes from 0 to 1 at the turn
    };
    std::vector<Case> cases;
    for (const char* scale : {"image_xscale", "image_yscale"})
        for (const bool moving : {false, true})
            for (const bool otherFrame : {false, true}) cases.push_back({scale, moving, otherFrame});

    std::string code = Set("s", Call("surface_create", {Number(128), Number(128)})) + Set("m", Call("ds_map_create", {}));
    std::string expected;
    for (const Case& c : cases) {
        const std::string scale = c.scale, label = scale + (c.moving ? " moving" : " still") + (c.otherFrame ? " other frame" : " same frame");
        const bool flipX = scale == "image_xscale";
        const double x = c.moving ? 54 : 50;
        std::string turn = Number(0) + "pop.v.v self.@image_speed\n" + Number(-1) + "pop.v.v self.@" + scale + "\n" +
                           Do("draw_self", {}) + Number(1) + "pop.v.v self.@" + scale + "\n";
        if (c.moving) turn += Number(x) + "pop.v.v self.@x\n";
        if (c.otherFrame) turn += Number(1) + "pop.v.v self.@image_index\n";
        turn += Do("surface_set_target", {Var("s")}) + Do("draw_clear_alpha", {Number(0), Number(0)}) + Do("draw_self", {}) +
                Do("surface_reset_target", {}) + Do("skeleton_bone_state_get", {Text("c"), Var("m")});
        // The attachment's centre where it is due and where the mirrored pose put it (y grows upwards in the skeleton).
        const double dueX = x + 20, dueY = 40, mirroredX = flipX ? x - 20 : dueX, mirroredY = flipX ? 40 : 60;
        code += Set("a", Call("instance_create", {Number(50), Number(50), Number(1)})) + WithTarget(Var("a"), turn) +
                Show(label + " ", SpaceJoined({Call("ds_map_find_value", {Var("m"), Text("worldX")}),
                                               Call("ds_map_find_value", {Var("m"), Text("worldY")}),
                                               Call("surface_getpixel", {Var("s"), Number(dueX), Number(dueY)}),
                                               Call("surface_getpixel", {Var("s"), Number(mirroredX), Number(mirroredY)})})) +
                WithTarget(Var("a"), Do("instance_destroy", {}));
        // The bone's world place is the skeleton's own, without the instance's.
        expected += label + " 20 -10 16777215 0\n";
    }
    testgames::BytecodeGameParts game;
    game.sprites = {armed};
    ObjectEntry skeleton;
    skeleton.name = "obj_skeleton";
    skeleton.sprite = 0;
    skeleton.visible = 0;
    game.moreObjects = {skeleton};
    TempFolder dir;
    const ProcessRun run = testgames::RunWithCreate(dir, game, code + Do("game_end", {}));
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(dir.Read("out.log").find(expected), std::string::npos) << dir.Read("out.log");
}

}  // namespace QS_FILE_ID
