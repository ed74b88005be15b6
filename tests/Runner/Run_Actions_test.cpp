// An end-to-end game made only of action calls, run through the real runner
// as its own process (the action test runner, tests/runners/actions.cpp): a
// timeline places a ball that bounces between two walls, each hit scoring,
// costing a life and bursting particles; the lives run out once, and an
// alarm ends the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "runners/actions_codes.h"
#include "support/AudioFixtures.h"
#include "support/GameFiles.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace gamedata;

namespace {
void On(ObjectEntry& object, uint32_t kind, uint32_t subKind, ActionsCode code)
{
    object.events[kind].push_back(EventEntry{subKind, static_cast<int32_t>(code)});
}

// Object 0 the controller (at x 0), whose timeline places the ball (object 1,
// 16 × 16) at x 100 between the solid walls (object 2) at x 60 and 140, and
// whose alarm ends the game at step 40; the audio engine on with one sound.
std::vector<uint8_t> BallGame()
{
    ObjectEntry controller, ball, wall;
    controller.name = "controller";
    controller.sprite = 0;
    On(controller, 0, 0, ACTIONS_SETUP);
    On(controller, 7, 6, ACTIONS_NO_LIVES);
    On(controller, 2, 0, ACTIONS_END);
    On(controller, 7, 3, ACTIONS_GAME_END);
    ball.name = "ball";
    ball.sprite = 0;
    On(ball, 0, 0, ACTIONS_LAUNCH);
    On(ball, 4, 2, ACTIONS_HIT);
    wall.name = "wall";
    wall.sprite = 0;
    wall.solid = 1;
    TimelineEntry timeline;
    timeline.name = "placing";
    timeline.moments = {{1, {0, ACTIONS_PLACE}}, {2, {0, ACTIONS_PLACE}}};

    RoomEntry room;
    room.name = "room";
    room.speed = 1000;  // a few frames take no time
    const struct {
        int32_t object;
        float x;
    } placed[] = {{0, 0}, {2, 60}, {2, 140}};
    int32_t id = 100001;
    for (const auto& p : placed) {
        RoomInstanceEntry instance;
        instance.objectIndex = p.object;
        instance.id = id++;
        instance.x = p.x;
        instance.y = 100;
        room.instances.push_back(instance);
    }

    FormWriter writer;
    GeneralHeader header;
    header.major = 1;
    header.roomOrder = {0};
    writer.Gen8(header);
    Options options;
    options.flags |= 0x4;  // the audio engine
    writer.Optn(options);
    const SpriteEntry square = testgames::SquareSprite();
    writer.Sprt({square}, header.major);
    SoundEntry beep;
    beep.name = "beep";
    writer.Sond({beep});
    writer.Audo({audiotest::Wav16(audiotest::Square(audiotest::kRate, {1}), 1)});  // one second
    writer.Objt({controller, ball, wall});
    writer.Tmln({timeline});
    writer.Room({room});
    writer.Strg();
    return writer.Finish();
}

// "<tag> ev=<k>,<s> ... lives=<n>" without the id and step.
std::string Summary(const std::string& line)
{
    const size_t ev = line.find(" ev=");
    const size_t step = line.find(" step=");
    const size_t score = line.find(" score=");
    if (ev == std::string::npos || step == std::string::npos || score == std::string::npos) return line;
    return line.substr(0, line.find(' ')) + line.substr(ev, step - ev) + line.substr(score);
}
}  // namespace

TEST(RunActions, ABallBouncesBetweenWallsScoringAndLosingLivesUntilTheyRunOutOnce)
{
    TempFolder dir;
    const std::string path = dir / "game.win";
    ASSERT_TRUE(WriteFile(path, BallGame()));
    ProcessWait stdoutOnly;
    stdoutOnly.mergeStderr = false;
    const ProcessRun process = RunProcess(
        "ALSOFT_DRIVERS=null '" + std::string(QS_TEST_RUNNER_DIR) + "/qs_runner_actions' -headless -game '" + path + "'",
        stdoutOnly);
    ASSERT_FALSE(process.timedOut) << process.Describe();
    EXPECT_EQ(process.exitCode, 0) << process.Describe();

    std::vector<std::string> events;
    for (const std::string& line : process.Lines()) events.push_back(Summary(line));
    const std::vector<std::string> expected = {
        "sound playing=1",
        "Setup ev=0,0 score=0 lives=2",
        // Moment 1 finds the place free and creates the ball there; moment 2 finds it taken.
        "occupied=0",
        "Launch ev=0,0 score=0 lives=2",
        "Place ev=100000,1 score=0 lives=2",
        "occupied=1",
        "Place ev=100000,2 score=0 lives=2",
        // Right into the wall at 140, back into the one at 60, right again.
        "Hit ev=4,2 score=10 lives=1",
        "NoLives ev=7,6 score=20 lives=0",
        "Hit ev=4,2 score=20 lives=0",
        "Hit ev=4,2 score=30 lives=-1",
        "End ev=2,0 score=30 lives=-1",
        "particles=15",
        "GameEnd ev=7,3 score=30 lives=-1",
    };
    EXPECT_EQ(events, expected) << process.Describe();
}

}  // namespace QS_FILE_ID
