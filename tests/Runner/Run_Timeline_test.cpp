// Timelines through the real runner: a game file run by quillstep_plain
// starts a timeline in its create event and each moment logs its time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
std::string Set(const std::string& variable, double value)
{
    return "push.d " + std::to_string(value) + "\nconv.d.v\npop.v.v self.@" + variable + "\n";
}

// Timeline 0 with a moment at each time, which shows "moment <time>"; the
// instance runs it from position at speed for steps steps, then the game ends.
std::vector<uint8_t> TimelineGame(const std::vector<int32_t>& times, double position, double speed, bool loop,
                                  int steps)
{
    testgames::BytecodeGameParts game;
    gamedata::TimelineEntry timeline;
    timeline.name = "tl";
    for (const int32_t time : times) {
        const int32_t code = game.code.Add("gml_Timeline_tl_moment" + std::to_string(time),
                                           "push.s \"moment " + std::to_string(time) +
                                               "\"\nconv.s.v\ncall.i @show_debug_message 1\npopz.v\n");
        timeline.moments.push_back({time, {0, code}});
    }
    game.timelines = {timeline};
    const int32_t create =
        game.code.Add("gml_Object_obj_main_Create_0", "push.d 0\nconv.d.v\npop.v.v self.100000\n" +
                                                          Set("timeline_index", 0) + Set("timeline_position", position) +
                                                          Set("timeline_speed", speed) + Set("timeline_loop", loop) +
                                                          Set("timeline_running", 1));
    const int32_t step =
        game.code.Add("gml_Object_obj_main_Step_0", testgames::FromStep(steps, "call.i @game_end 0\npopz.v"));
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    return testgames::WriteBytecodeGame(game);
}
}  // namespace

// Run backwards, a timeline runs every moment it passes, as forwards: each
// step the moments with position + speed < time <= position, latest first.
TEST(RunTimeline, ATimelineRunBackwardsRunsEveryMomentItPassesLatestFirst)
{
    struct Case {
        const char* what;
        std::vector<int32_t> times;
        double position, speed;
        bool loop;
        int steps;
        std::vector<int32_t> ran;
    };
    const Case cases[] = {
        // Below 0 the position wraps to the last moment's time, which runs on the next step.
        {"looping past the start", {0, 2, 4}, 5, -1, true, 9, {4, 2, 0, 4, 2}},
        {"down to the moment at 0", {0, 1, 2, 3, 4}, 4, -1, false, 8, {4, 3, 2, 1, 0}},
        {"two moments a step", {0, 1, 2, 3, 4}, 4, -2, false, 4, {4, 3, 2, 1, 0}},
        {"half speed", {0, 1, 2}, 2, -0.5, false, 6, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const ProcessRun run =
            testgames::RunGame(dir, TimelineGame(c.times, c.position, c.speed, c.loop, c.steps),
                               "-headless -output " + ShellQuote(dir / "out.log"));
        ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.Describe();
        std::vector<std::string> expected;
        for (const int32_t time : c.ran) expected.push_back("moment " + std::to_string(time));
        ProcessRun log;
        log.output = dir.Read("out.log");
        EXPECT_EQ(log.Lines("moment "), expected) << c.what;
    }
}

}  // namespace QS_FILE_ID
