// The legacy tile built-ins in a game file run by the real runner.
#include <gtest/gtest.h>

#include <string>

#include "support/GameCode.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace gamecode;

// Without tiles there is no list of ids: undefined, not the 0 a call
// otherwise starts from.
TEST(RunTiles, IdListsOfARoomWithoutTilesAreUndefined)
{
    const std::string code = Show("RESULT ids ", Call("tile_get_ids", {})) +
                             Show("RESULT at depth ", Call("tile_get_ids_at_depth", {Number(0)})) +
                             Do("game_end", {});
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (const char* line : {"RESULT ids undefined\n", "RESULT at depth undefined\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.Describe();
}

}  // namespace QS_FILE_ID
