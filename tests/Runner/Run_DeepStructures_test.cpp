// Game code builds a chain of 200,000 maps and lists, each holding the next
// (a map holds a list under a key, the list a map marked as one), and the
// runner destroys it with one ds_map_destroy or at the game's end. A nested
// structure has one owner: the list or map that marked it.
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

// What game code reads from a marked entry is a plain number: stored
// elsewhere, it makes no second owner; nor does a copy of the list. Only the
// list that marked the map destroys it.
TEST(RunDeepStructures, AMarkedEntryHasOneOwnerWhateverReadsOrCopiesIt)
{
    const std::string code =
        Set("l", Call("ds_list_create", {})) + Set("m", Call("ds_map_create", {})) +
        Do("ds_list_add", {Var("l"), Var("m")}) +
        Show("RESULT marked ", Call("is_real", {Call("ds_list_mark_as_map", {Var("l"), Number(0)})})) +
        Show("RESULT read ", Call("is_real", {Call("ds_list_find_value", {Var("l"), Number(0)})})) +
        Show("RESULT kind ", Call("typeof", {Call("ds_list_find_value", {Var("l"), Number(0)})})) +
        Set("outer", Call("ds_map_create", {})) + Set("inner", Call("ds_map_create", {})) +
        Do("ds_map_add_map", {Var("outer"), Text("k"), Var("inner")}) +
        Show("RESULT map entry ", Call("is_real", {Call("ds_map_find_value", {Var("outer"), Text("k")})})) +
        Set("other", Call("ds_list_create", {})) +
        Do("ds_list_add", {Var("other"), Call("ds_list_find_value", {Var("l"), Number(0)})}) +
        Do("ds_list_destroy", {Var("other")}) + Set("copy", Call("ds_list_create", {})) +
        Do("ds_list_copy", {Var("copy"), Var("l")}) + Show("RESULT copy text ", Call("ds_list_write", {Var("copy")})) +
        Do("ds_list_destroy", {Var("copy")}) + Show("RESULT kept ", Call("ds_exists", {Var("m"), Number(1)})) +
        Do("ds_list_destroy", {Var("l")}) + Show("RESULT owner gone ", Call("ds_exists", {Var("m"), Number(1)})) +
        Do("game_end", {});
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // The copy holds one entry of kind word 0: the map's handle, unmarked.
    for (const char* line : {"RESULT marked 1\n", "RESULT read 1\n", "RESULT kind number\n", "RESULT map entry 1\n",
                             "RESULT copy text 2E0100000100000000000000", "RESULT kept 1\n",
                             "RESULT owner gone 0\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.Describe();
}

}  // namespace QS_FILE_ID
