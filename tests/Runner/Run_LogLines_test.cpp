// The lines a game file's run leaves in its log files, through quillstep_plain:
// long messages cut to the file's line length, and the start-up steps in
// their place among what the game's code writes while they run.
#include <gtest/gtest.h>

#include <string>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;
}  // namespace

// A message longer than a log file's line is cut there but keeps its line
// break: the next message starts a line of its own.
TEST(RunLogLines, ALongMessageIsCutAndKeepsItsLineBreak)
{
    struct Case {
        int length;  // of the message, before its line break
        int kept;    // of it in the file
    };
    const Case cases[] = {{4094, 4094}, {4095, 4095}, {4096, 4095}, {9000, 4095}};
    std::string code;
    for (const Case& c : cases) {
        code += Do("show_debug_message", {Call("string_repeat", {Text("x"), Number(c.length)})}) +
                Do("show_debug_message", {Text("after " + std::to_string(c.length))});
    }
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string line = std::string(static_cast<size_t>(c.kept), 'x') + "\n";
        EXPECT_NE(log.find("\n" + line + "after " + std::to_string(c.length) + "\n"), std::string::npos) << log;
    }
}

// Each preparation step's line comes before what the step runs: the global
// initialisers and, in object mode, the scripts' own code.
TEST(RunLogLines, APreparationStepsLineComesBeforeTheCodeItRuns)
{
    testgames::BytecodeGameParts game;
    game.objectMode = true;
    const int32_t script = game.code.Add("gml_Script_scr_top", Do("show_debug_message", {Text("from a script")}));
    const int32_t init =
        game.code.Add("gml_GlobalScript_init", Do("show_debug_message", {Text("from the initialiser")}));
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Do("game_end", {}));
    ASSERT_GE(script, 0) << game.code.Error();
    ASSERT_GE(init, 0) << game.code.Error();
    ASSERT_GE(create, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_top", static_cast<uint32_t>(script)}};
    game.initialisers = {init};
    game.events[0] = {{0, create}};
    TempFolder dir;
    const ProcessRun run = testgames::RunLogged(dir, testgames::WriteBytecodeGame(game));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const char* order[] = {"Code_Constant_Prepare() \n", "Script_Prepare() \n", "from the initialiser\n",
                           "from a script\n", "TimeLine_Prepare() \n"};
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << log;
        at = found + 1;
    }
}

}  // namespace QS_FILE_ID
