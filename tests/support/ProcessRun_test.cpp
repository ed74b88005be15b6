// The process helper keeps standard error apart when asked, so that a test
// comparing the output line by line still sees why a run failed, and its
// ceiling cuts a run that holds a CPU but not one that waits for one.
#include <gtest/gtest.h>

#include "support/ProcessRun.h"

namespace QS_FILE_ID {

TEST(ProcessRun, StandardErrorIsMergedOrKeptApartAndDescribed)
{
    const ProcessRun merged = RunProcess("echo out; echo err >&2; exit 3");
    EXPECT_EQ(merged.exitCode, 3);
    EXPECT_EQ(merged.output, "out\nerr\n");
    EXPECT_EQ(merged.errors, "");

    ProcessWait apart;
    apart.mergeStderr = false;
    const ProcessRun run = RunProcess("echo out; echo err >&2; exit 3", apart);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.output, "out\n");
    EXPECT_EQ(run.errors, "err\n");
    EXPECT_NE(run.Describe().find("standard error:\nerr\n"), std::string::npos) << run.Describe();
}

TEST(ProcessRun, TheCeilingCountsTheTimeARunHadACpu)
{
    ProcessWait wait;
    wait.ceilingSeconds = 1;
    const ProcessRun spinning = RunProcess("while :; do :; done", wait);
    EXPECT_TRUE(spinning.timedOut) << spinning.Describe();
    EXPECT_GE(spinning.seconds, 1);

    // A small piece of work at the lowest priority on one core that three
    // busy loops share with it: it waits for that core far longer than the
    // ceiling, and that waiting is not held against it.
    wait.ceilingSeconds = 2;
    const ProcessRun starved = RunProcess(
        "core=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//'); busy=; "
        "for i in 1 2 3; do taskset -c $core timeout 120 sh -c 'while :; do :; done' & busy=\"$busy $!\"; done; "
        "taskset -c $core nice -n 19 awk 'BEGIN { for (i = 0; i < 600000; i++) s += i; print \"done\" }'; "
        "kill $busy",
        wait);
    EXPECT_FALSE(starved.timedOut) << starved.Describe();
    EXPECT_EQ(starved.output, "done\n");
    EXPECT_GT(starved.starvedSeconds, 0) << starved.Describe();
}

}  // namespace QS_FILE_ID
