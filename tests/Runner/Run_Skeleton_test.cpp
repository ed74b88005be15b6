// An end-to-end game with a skeleton sprite: written by the game-data writer
// (the JSON and atlas texts scrambled, a PNG page made here) and run through
// the real runner as its own process (the skeleton test runner,
// tests/runners/skeleton.cpp). Drawing the instance poses its skeleton each
// frame, which runs the Animation Update and Animation Event events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "runners/skeleton_codes.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"
#include "support/TestSkeletons.h"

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

std::vector<uint8_t> SkeletonGame()
{
    FormWriter writer;
    GeneralHeader header;
    header.major = 1;
    header.roomOrder = {0};
    writer.Gen8(header);
    writer.Optn(Options{});
    SpriteEntry skeleton;
    skeleton.name = "hero";
    skeleton.width = skeleton.height = 32;
    skeleton.skeleton = SkeletonSpriteData{kJson, kTestSkeletonAtlas, TestSkeleton_WhitePage(), 64, 64};
    writer.Sprt({skeleton}, header.major);
    ObjectEntry hero;
    hero.name = "hero";
    hero.sprite = 0;
    On(hero, 0, 0, SKELETON_CREATE);
    On(hero, 3, 0, SKELETON_STEP);
    On(hero, 7, 58, SKELETON_UPDATE);
    On(hero, 7, 59, SKELETON_EVENT);
    writer.Objt({hero});
    RoomEntry room;
    room.name = "room";
    room.speed = 1000;
    RoomInstanceEntry instance;
    instance.objectIndex = 0;
    instance.id = 100001;
    instance.x = instance.y = 32;
    room.instances = {instance};
    writer.Room({room});
    writer.Strg();
    return writer.Finish();
}

} // namespace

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
