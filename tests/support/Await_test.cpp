// The waits of the tests' scripts (qs_await): each condition against files
// the test writes, a log that grows and one made anew while it is watched,
// and a watched process that ends, a zombie among them.
#include <gtest/gtest.h>

#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

TEST(Await, EachConditionHoldsOrNotOnTheFilesAsTheyAre)
{
    TempFolder dir;
    dir.Write("log.txt", "ending\nstep 1\nthe game saved\nstep 2\n");
    dir.Write("part.txt", "whole\ntail");
    dir.Write("empty.txt", "");
    std::filesystem::create_directories(dir / "save/Game");
    dir.Write("save/Game/end.txt", "");
    const struct {
        const char* condition;
        int status;  // 0: holds; 1: the process ended first
    } rows[] = {
        {"-e log.txt", 0},
        {"-e nothing.txt", 1},
        {"-e 'save/*/end.txt'", 0},
        {"-e 'save/*/start.txt'", 1},
        {"-s log.txt", 0},
        {"-s empty.txt", 1},
        {"-s nothing.txt", 1},
        {"-m saved log.txt", 0},
        {"-m '^saved' log.txt", 1},
        {"-m 'step [0-9]$' log.txt", 0},
        {"-m saved nothing.txt empty.txt log.txt", 0},
        {"-m saved '*.txt'", 0},
        {"-c 2 step log.txt", 0},
        {"-c 3 step log.txt", 1},
        {"-c 3 step log.txt part.txt", 1},
        {"-c 2 '^whole$\\|^step 1$' log.txt part.txt", 0},
        {"-m tail part.txt", 0},
        {"-w -m tail part.txt", 1},
        {"-w -m whole part.txt", 0},
    };
    // Each waits on a process that has ended: it looks once.
    std::string script = "cd " + ShellQuote(dir.Path()) + "; ";
    for (size_t i = 0; i < std::size(rows); ++i)
        script += "true & p=$!; " + Await("$p", rows[i].condition) + "; echo \"" + std::to_string(i) + " $?\"; ";
    const ProcessRun run = RunProcess(script);
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_NE(run.output.find(std::to_string(i) + " " + std::to_string(rows[i].status) + "\n"), std::string::npos)
            << rows[i].condition << "\n" << run.Describe();
    }
}

// A log is read once as it grows; one removed and written anew, shorter, is
// counted from its start.
TEST(Await, AWatchedLogIsCountedAsItGrowsAndAnewWhenItIsMadeAgain)
{
    TempFolder dir;
    dir.Write("log.txt", "step\nother\nother\nother\n");
    const ProcessRun run = RunProcess(
        "cd " + ShellQuote(dir.Path()) + "; sleep 100 & s=$!; " + Await("$s", "-c 2 step log.txt") + " & w=$!; "
        "sleep 0.1; rm log.txt; echo step >log.txt; sleep 0.1; kill -0 $w && echo 'waits for a second step'; "
        "echo step >>log.txt; wait $w; echo \"exit $?\"; kill $s");
    EXPECT_NE(run.output.find("waits for a second step\nexit 0\n"), std::string::npos) << run.Describe();
    EXPECT_FALSE(run.timedOut) << run.Describe();
}

// The wait ends with 1 when the process ends first, and a zombie (a process
// whose parent has not yet seen its end) has ended.
TEST(Await, AWaitEndsWithItsProcessAZombieIncluded)
{
    TempFolder dir;
    // What is left running goes with the group once all is said.
    ProcessWait wait;
    wait.text = "all said\n";
    const ProcessRun run = RunProcess(
        "cd " + ShellQuote(dir.Path()) + "; sleep 0.1 & p=$!; " + Await("$p", "-e never.txt") +
        "; echo \"ended $?\"; " +
        "sh -c 'sleep 0.1 & echo $! >zombie.new; mv zombie.new zombie; exec sleep 100' & h=$!; " +
        Await("$h", "-s zombie") + "; " + Await("$(cat zombie)", "") + "; echo \"zombie $?\"; " +
        "kill -0 $h && echo 'before its parent'; "
        "echo 'all said'",
        wait);
    EXPECT_NE(run.output.find("ended 1\n"), std::string::npos) << run.Describe();
    EXPECT_NE(run.output.find("zombie 0\nbefore its parent\n"), std::string::npos) << run.Describe();
    EXPECT_TRUE(run.reached) << run.Describe();
}

TEST(Await, AWrongCommandLineSaysWhy)
{
    for (const char* arguments : {"", "-m '[' log.txt", "-c x step log.txt", "-e", "-e a.txt -s b.txt", "-q"}) {
        const ProcessRun run = RunProcess(ShellQuote(testpaths::Await()) + " " + arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.Describe();
        EXPECT_NE(run.output.find("usage: qs_await"), std::string::npos) << run.Describe();
    }
}

}  // namespace QS_FILE_ID
