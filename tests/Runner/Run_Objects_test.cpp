// An object-mode game whose compiled code (tests/runners/objects.cpp) builds
// objects with a prototype, an accessor and a constructor script, run as
// its own process through the real runner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace QS_FILE_ID {

namespace {
ProcessRun RunObjectGame(const std::string& environment, bool withStderr)
{
    return testgames::RunModuleGame(testgames::ObjectModeGame("room", {}, {gamedata::Script{"Thing", 1}}),
                                    "qs_runner_objects", environment, withStderr);
}
}  // namespace

TEST(RunObjects, ACompiledGameBuildsObjectsWithAPrototypeAnAccessorAndAConstructorScript)
{
    const ProcessRun run = RunObjectGame("", false);
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(run.Lines(), (std::vector<std::string>{"area=6 kind=shape", "after area=10 w=5", "instanceof=1"}))
        << run.Describe();
}

TEST(RunObjects, AnErrorNoTryBlockTakesEndsTheGameWithTheErrorsText)
{
    const ProcessRun run = RunObjectGame("QS_TEST_THROW=1", true);
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_NE(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.output.find("Unable to find a handler for exception TypeError: Trying to construct something which "
                                  "isn't an object"),
              std::string::npos)
        << run.Describe();
}

}  // namespace QS_FILE_ID
