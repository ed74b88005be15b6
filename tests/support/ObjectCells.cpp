#include "support/ObjectCells.h"

#include <gtest/gtest.h>

#include "support/GameCode.h"
#include "support/ObjectCode.h"

namespace objectcells {

using namespace gamecode;

std::string Note(const std::string& text) { return Set("out", Var("out") + text + "add.v.v\n"); }

std::string Argument(int n) { return "push.v self.@argument" + std::to_string(n) + "\n"; }

namespace {
std::string AddScript(testgames::BytecodeGameParts& game, const std::string& code, uint16_t locals,
                      uint16_t parameters)
{
    const std::string name = "scr_cell" + std::to_string(game.scripts.size());
    const int32_t entry = game.code.AddFunction("gml_Script_" + name, code, locals, parameters);
    EXPECT_GE(entry, 0) << name << ": " << game.code.Error();
    game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    return name;
}
}  // namespace

std::string Function(testgames::BytecodeGameParts& game, const std::string& code, uint16_t parameters)
{
    AddScript(game, code, 1, parameters);  // its local slot holds its arguments object
    return Number(100000.0 + static_cast<double>(game.scripts.size() - 1)) + "call.i @@@script_ref@@ 1\n";
}

// The catch block starts at byte 8, after the function's exit and the jump
// over the block; the handler is unhooked as the block ends and as the
// catch block starts.
std::string Tried(testgames::BytecodeGameParts& game, const std::string& code)
{
    const std::string unhook = "call.i @@@try_unhook@@ 0\npopz.v\n";
    const std::string name = AddScript(
        game,
        "b start\ncatch:\n" + Set("caught", "") + unhook +
            Note(Text("threw ") + objectcode::Member(Var("caught"), "name") + "add.v.v\n") +
            "call.i @@@finish_catch@@ 0\npopz.v\nb after\nstart:\n" + Do("@@try_hook@@", {Number(8), Number(-1)}) +
            code + unhook + "after:\n",
        0, 0);
    return "call.i @" + name + " 0\npopz.v\n";
}

}  // namespace objectcells
