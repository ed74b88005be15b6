// A game file's paths keep the precision they are stored with, as game code
// reads it back, while their curves are sampled at a depth of 0 to 8: run
// through the real runner.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCode.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// "name: value" of code that leaves a value.
std::string Cell(const std::string& name, const std::string& value)
{
    return objectcode::Shown(Text(name + ": ") + Call("string", {value}) + "add.v.v\n");
}
std::string Of(const char* builtin, const std::string& path) { return Call(builtin, {path}); }
std::string Of(const char* builtin, double path) { return Of(builtin, Number(path)); }
}  // namespace

TEST(RunPathPrecision, StoredPrecisionReadsBackWhileTheSamplingUsesZeroToEight)
{
    testgames::BytecodeGameParts game;
    // One smooth open corner whose legs are long enough for every level, at
    // four precisions: 12, -1, and the 8 and 0 they are sampled as.
    for (const int32_t precision : {12, -1, 8, 0}) {
        gamedata::PathEntry path;
        path.name = "p" + std::to_string(precision);
        path.kind = 1;
        path.closed = 0;
        path.precision = precision;
        path.points = {{0, 0, 100}, {2000, 0, 100}, {2000, 2000, 100}};
        game.paths.push_back(path);
    }
    const std::string body =
        Cell("stored 12", Of("path_get_precision", 0)) + Cell("stored -1", Of("path_get_precision", 1)) +
        Cell("copy of 12", Of("path_get_precision", Call("path_duplicate", {Number(0)}))) +
        Cell("length at 12", Of("path_get_length", 0)) + Cell("length at 8", Of("path_get_length", 2)) +
        Cell("length at -1", Of("path_get_length", 1)) + Cell("length at 0", Of("path_get_length", 3)) +
        Do("path_set_precision", {Number(3), Number(12)}) + Cell("set 12", Of("path_get_precision", 3));
    const std::map<std::string, std::string> cells = testgames::RunCells(game, body);
    const auto seen = [&](const std::string& name) {
        const auto it = cells.find(name);
        return it == cells.end() ? "<not shown>" : it->second;
    };
    EXPECT_EQ(seen("stored 12"), "12");
    EXPECT_EQ(seen("stored -1"), "-1");
    EXPECT_EQ(seen("copy of 12"), "12");
    EXPECT_EQ(seen("length at 12"), seen("length at 8"));
    EXPECT_EQ(seen("length at -1"), seen("length at 0"));
    EXPECT_NE(seen("length at 8"), seen("length at 0"));
    EXPECT_EQ(seen("set 12"), "8");
}

}  // namespace QS_FILE_ID
