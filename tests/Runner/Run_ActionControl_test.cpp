// An end-to-end game whose event code is made of action calls only, run
// through the real runner as its own process (tests/runners/actioncontrol.cpp):
// creation relative to self, an alarm, a timeline and the place and count
// questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "runners/actioncontrol_codes.h"
#include "support/GameFiles.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace gamedata;

namespace {
void On(ObjectEntry& object, uint32_t kind, uint32_t subKind, ActionControlCode code)
{
    object.events[kind].push_back(EventEntry{subKind, static_cast<int32_t>(code)});
}

// A spawner (object 0) at (10, 20) that makes a solid block (object 1) at
// (64, 0) and a probe (object 2) at (5, 6) from itself, sets alarm 0 to 4
// steps and starts timeline 0, whose moment at time 2 asks and destroys the
// probe; the alarm asks again and ends the game. All three show a 16 x 16
// sprite with its origin at the top left.
std::vector<uint8_t> ActionGame()
{
    ObjectEntry spawner, block, probe;
    spawner.name = "spawner";
    spawner.sprite = 0;
    On(spawner, 0, 0, ACTIONCONTROL_SPAWN);
    On(spawner, 2, 0, ACTIONCONTROL_ALARM);
    block.name = "block";
    block.sprite = 0;
    block.solid = 1;
    probe.name = "probe";
    probe.sprite = 0;
    On(probe, 0, 0, ACTIONCONTROL_PROBE);

    TimelineEntry timeline;
    timeline.name = "timeline";
    timeline.moments.push_back(TimelineMoment{2, EventEntry{0, ACTIONCONTROL_MOMENT}});

    RoomInstanceEntry s;
    s.objectIndex = 0;
    s.id = 100001;
    s.x = 10;
    s.y = 20;
    RoomEntry room;
    room.name = "room";
    room.speed = 1000;
    room.instances = {s};

    FormWriter writer;
    const GeneralHeader header = testgames::WriteOneRoomStart(writer);
    const SpriteEntry square = testgames::SquareSprite();
    writer.Sprt({square}, header.major);
    writer.Objt({spawner, block, probe});
    writer.Tmln({timeline});
    writer.Room({room});
    writer.Strg();
    return writer.Finish();
}

TEST(RunActionControl, ActionsCreateAskAndEndTheGame)
{
    TempFolder dir;
    const std::string path = dir / "game.win";
    ASSERT_TRUE(WriteFile(path, ActionGame()));
    const std::string command =
        std::string("'") + QS_TEST_RUNNER_DIR + "/qs_runner_actioncontrol' -headless -game '" + path + "'";
    ProcessWait stdoutOnly;
    stdoutOnly.mergeStderr = false;
    const ProcessRun process = RunProcess(command, stdoutOnly);
    ASSERT_FALSE(process.timedOut) << process.Describe();
    EXPECT_EQ(process.exitCode, 0) << process.Describe();
    const std::vector<std::string> expected = {
        "Spawn step=0",
        "Probe step=0 x=15 y=26",
        "Moment step=2 blocked=1 free=1 blocks=1 probes=1",
        // Set to 4 before step 0, the alarm counts down in steps 0 to 3.
        "Alarm step=3 blocked=1 free=1 blocks=1 probes=0",
    };
    EXPECT_EQ(process.Lines(), expected);
}
}  // namespace

}  // namespace QS_FILE_ID
