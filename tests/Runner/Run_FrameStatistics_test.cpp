// The frame-rate statistics that a run of quillstep_plain leaves in its
// debug log when the display shuts down.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

// The statistics count the frames after the first 101 (a step is a frame): a
// run of more, with a window or headless, gives its lowest, highest and
// average rate once, the average between the two (all three alike for the one
// frame a run of 102 counts); one of fewer timed no frame and leaves the
// statistics out, never giving their start values (2147483647, -2147483648)
// as figures.
TEST(RunFrameStatistics, ARunPrintsTheFrameRateStatisticsOnceAtItsEndWhenItTimedFrames)
{
    const struct {
        const char* mode;
        int steps;
        int counted;  // frames in the figures
    } cases[] = {{"", 3, 0},           {"", 150, 49},         {"-headless", 3, 0},   {"-headless", 101, 0},
                 {"-headless", 102, 1}, {"-headless", 103, 2}, {"-headless", 150, 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.steps) + " steps");
        testgames::BytecodeGameParts game;
        game.events[0] = {{0, game.code.Add("gml_Object_obj_main_Create_0", "push.d 0\nconv.d.v\npop.v.v self.100000\n")}};
        game.events[3] = {{0, game.code.Add("gml_Object_obj_main_Step_0",
                                            testgames::FromStep(c.steps, "call.i @game_end 0\npopz.v"))}};
        TempFolder dir;
        const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                                  std::string(c.mode) + " -debugoutput " + ShellQuote(dir / "log.txt"));
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        const std::string log = dir.Read("log.txt");
        const size_t heading = log.find("minFPS, maxFPS, avgFPS\n");
        EXPECT_EQ(log.find("2147483647"), std::string::npos) << log;
        if (c.counted == 0) {
            EXPECT_EQ(heading, std::string::npos) << log;
            EXPECT_EQ(log.find("-----\n"), std::string::npos) << log;
            continue;
        }
        ASSERT_NE(heading, std::string::npos) << log;
        EXPECT_EQ(log.find("minFPS", heading + 1), std::string::npos) << log;
        int lowest = 0, highest = 0, average = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + log.find('\n', heading) + 1, "%d, %d, %d", &lowest, &highest, &average), 3) << log;
        EXPECT_GT(lowest, 0) << log;
        EXPECT_LE(lowest, average) << log;
        EXPECT_LE(average, highest) << log;
        if (c.counted == 1) {
            EXPECT_EQ(lowest, highest) << log;
        }
    }
}

}  // namespace QS_FILE_ID
