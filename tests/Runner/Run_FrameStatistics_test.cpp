// The frame-rate statistics that a run of quillstep_plain leaves in its
// debug log when the display shuts down.
#include <gtest/gtest.h>

#include <string>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

TEST(RunFrameStatistics, ARunPrintsTheFrameRateStatisticsOnceAtItsEnd)
{
    // A few frames, then the game ends itself.
    testgames::BytecodeGameParts game;
    game.events[0] = {{0, game.code.Add("gml_Object_obj_main_Create_0", "push.d 0\nconv.d.v\npop.v.v self.100000\n")}};
    game.events[3] = {{0, game.code.Add("gml_Object_obj_main_Step_0",
                                        testgames::FromStep(3, "call.i @game_end 0\npopz.v"))}};
    for (const char* mode : {"", "-headless"}) {
        TempFolder dir;
        const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                                  std::string(mode) + " -debugoutput " + ShellQuote(dir / "log.txt"));
        ASSERT_EQ(run.exitCode, 0) << mode << "\n" << run.Describe();
        ProcessRun log;
        log.output = dir.Read("log.txt");
        EXPECT_EQ(log.Lines("minFPS, maxFPS, avgFPS").size(), 1u) << mode << "\n" << log.output;
    }
}

}  // namespace QS_FILE_ID
