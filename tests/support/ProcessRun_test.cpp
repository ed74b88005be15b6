// The process helper keeps standard error apart when asked, so that a test
// comparing the output line by line still sees why a run failed.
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

}  // namespace QS_FILE_ID
