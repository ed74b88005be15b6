// Game code builds a chain of 200,000 maps and lists, each holding the next
// (a map holds a list under a key, the list a map marked as one), and the
// runner destroys it with one ds_map_destroy or at the game's end.
#include <gtest/gtest.h>

#include <string>

#include "support/GameCode.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

constexpr int kLinks = 100000;  // each a map and a list

std::string BuildChain()
{
    return Set("top", Call("ds_map_create", {})) + Set("cur", Var("top")) +
           Repeat("i", kLinks,
                  Set("m", Call("ds_map_create", {})) + Set("l", Call("ds_list_create", {})) +
                      Do("ds_map_add_list", {Var("cur"), Text("next"), Var("l")}) +
                      Do("ds_list_add", {Var("l"), Var("m")}) + Do("ds_list_mark_as_map", {Var("l"), Number(0)}) +
                      Set("cur", Var("m")),
                  "build");
}

ProcessRun RunChainGame(const std::string& afterBuilding)
{
    TempFolder dir;
    return testgames::RunCreateCode(
        dir, BuildChain() + afterBuilding + Show("RESULT built ", Var("i")) + Do("game_end", {}));
}
}  // namespace

TEST(RunDeepStructures, AChainOfTwoHundredThousandIsDestroyedWhole)
{
    // Every structure goes: the deepest map no longer exists, and the next
    // map takes the first handle again.
    const ProcessRun run = RunChainGame(Do("ds_map_destroy", {Var("top")}) +
                                        Show("RESULT deepest ", Call("ds_exists", {Var("cur"), Number(1)})) +
                                        Show("RESULT next ", Call("ds_map_create", {})));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (const char* line : {"RESULT deepest 0\n", "RESULT next 0\n", "RESULT built 100000\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.Describe();
}

TEST(RunDeepStructures, AChainStillAliveWhenTheGameEndsIsDestroyedWithIt)
{
    const ProcessRun run = RunChainGame("");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.output.find("RESULT built 100000\n"), std::string::npos) << run.Describe();
}

}  // namespace QS_FILE_ID
