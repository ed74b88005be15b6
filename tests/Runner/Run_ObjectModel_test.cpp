// An object-mode game (tests/runners/objectmodel.cpp) starts through the
// real runner: every built-in object exists and the resource object names
// every asset, deleted ones left out and later tables winning a shared name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

using namespace gamedata;

TEST(RunObjectModel, AnObjectModeGameHasEveryBuiltInObjectAndAResourceObjectNamingItsAssets)
{
    FormWriter w;
    GeneralHeader header;
    header.infoFlags = 0x8000;  // object mode
    header.roomOrder = {0};
    w.Gen8(header);
    w.Optn(Options{});
    ObjectEntry player;
    player.name = "obj_player";
    ObjectEntry other;
    other.name = "Other";
    w.Objt({player, std::nullopt, other});
    w.Scpt({Script{"Thing", 0}, std::nullopt, Script{"Other", 0}});
    RoomEntry room;
    room.name = "room_start";
    room.creationCode = 0;
    w.Room({room});
    w.Strg();
    TempFolder dir;
    const std::string path = dir / "game.win";
    ASSERT_TRUE(WriteFile(path, w.Finish()));
    ProcessWait wait;
    wait.mergeStderr = true;
    const ProcessRun run = RunProcess("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null '" +
                                          std::string(QS_TEST_RUNNER_DIR) + "/qs_runner_objectmodel' -headless -game '" +
                                          path + "'",
                                      wait);
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> lines = run.Lines();
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("missing: none")) << run.Describe();
    // The script "Other" (index 2) replaces the object of that name (index 1).
    EXPECT_TRUE(has("resource: Other=2 Thing=0 obj_player=0 room_start=0")) << run.Describe();
}
