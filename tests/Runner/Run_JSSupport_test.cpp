// An object-mode game whose compiled code (tests/runners/jssupport.cpp)
// drives the built-ins compiled code calls by name, run as its own process
// through the real runner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace QS_FILE_ID {

namespace {
ProcessRun RunSupportGame(const std::string& environment)
{
    return testgames::RunModuleGame(testgames::ObjectModeGame("room"), "qs_runner_jssupport", environment);
}

bool HasLine(const ProcessRun& run, const std::string& line)
{
    for (const std::string& l : run.Lines())
        if (l == line) return true;
    return false;
}
}  // namespace

TEST(RunJSSupport, CompiledCodeDrivesTypeofNewDeleteTheLiteralsAndForInThroughTheBuiltInTable)
{
    const ProcessRun run = RunSupportGame("");
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const char* const expected[] = {
        "typeof null=object unset=undefined number=number text=string",
        "typeof builtin-only=object native=function Object=function",
        "instanceof=1 constructed=0 literal=0,1",
        // Named properties come in the list's bucket order, the repeated "a" once;
        // the inherited "b" is hidden by the own one, "d" is not enumerable.
        "a=3 b=2 c=4 for-in=b,a,c",
        "for-in undefined=- null=- text=1,0",
        "delete argument=undefined result=undefined",
        "this=1 global=1 engine array=1,4,5 accessor=1",
    };
    for (const char* line : expected) EXPECT_TRUE(HasLine(run, line)) << line << "\n" << run.Describe();
}

TEST(RunJSSupport, AThrowNoTryBlockTakesEndsTheGame)
{
    const ProcessRun run = RunSupportGame("QS_TEST_THROW=1");
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_NE(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.output.find("Unable to find a handler for exception thrown text"), std::string::npos) << run.Describe();
    EXPECT_EQ(run.output.find("not reached"), std::string::npos) << run.Describe();
}

}  // namespace QS_FILE_ID
