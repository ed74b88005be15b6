// The line an error report names and the source text it prints, read from
// the debug information beside the game file, through the real runner.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
// The debug information of a game whose code entry `entry` has source and
// one debug entry, from code offset 0, at byte sourceOffset of it.
std::vector<uint8_t> DebugInformation(uint32_t entry, const std::string& source, uint32_t sourceOffset)
{
    gamedata::FormWriter debug;
    const uint32_t listEnd = 4 + 4 * (entry + 1);
    gamedata::Chunk& tables = debug.Add("DBGI").U32(entry + 1);
    for (uint32_t i = 0; i < entry; ++i) tables.U32(0);
    tables.Offset(listEnd).U32(2).U32(0).U32(sourceOffset);
    gamedata::Chunk& sources = debug.Add("SCPT").U32(entry + 1);
    for (uint32_t i = 0; i < entry; ++i) sources.U32(0);
    sources.Offset(listEnd).Offset(listEnd + 4).Bytes(source.c_str(), source.size() + 1);
    return debug.Finish();
}
}  // namespace

// Characters of several bytes before the error, on an earlier line or on the
// error's own: the report's line number and the text it prints are the same
// line's, the one the debug entry's position (in bytes) lies on.
TEST(RunErrorSourceLine, TheLineNumberAndItsTextAgreeAfterCharactersOfSeveralBytes)
{
    const struct {
        const char* what;
        std::string source;
        std::string errorAt;  // the text the debug entry points at
        std::string report;
    } cases[] = {
        {"a comment of 2-byte characters above", "// ééééééééé\r\na=1/0;\r\nb = 2;\r\n", "a=1/0;",
         "(line 2) - a=1/0;"},
        {"3- and 4-byte characters before it on its line", "x = 1;\r\ns = \"€€😀😀\" + 1/0;\r\ny;\r\nz;\r\n", "1/0",
         "(line 2) - s = \"€€😀😀\" + 1/0;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testgames::BytecodeGameParts game;
        const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", "push.i 7\npush.i 0\ndiv.i.i\npopz.i\n");
        ASSERT_GE(create, 0) << game.code.Error();
        game.events[0] = {{0, create}};
        TempFolder dir;
        const size_t at = c.source.find(c.errorAt);
        ASSERT_NE(at, std::string::npos);
        const auto debug = DebugInformation(static_cast<uint32_t>(create), c.source, static_cast<uint32_t>(at));
        ASSERT_TRUE(gamedata::WriteFile(dir / "game.kvdebug", debug));
        const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "-headless");
        EXPECT_NE(run.output.find("DoDiv :: Divide by zero"), std::string::npos) << run.Describe();
        EXPECT_NE(run.output.find(" at gml_Object_obj_main_Create_0 " + c.report + "\n"), std::string::npos)
            << run.Describe();
    }
}

}  // namespace QS_FILE_ID
