// The built-ins that reach variables by name, in an object-mode game run
// by the real runner, over every kind of name the global object and an
// instance hold: variable_global_get reads the game's variables whichever
// way they were written, and none of the runner's own members of the global
// object, which variable_global_exists still finds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCode.h"

namespace QS_FILE_ID {

namespace {
using gamecode::Call;
using gamecode::Number;
using gamecode::Text;

const std::string kGlobal = "call.i @@@GlobalScope@@ 0\n";
const std::string kId = "push.v self.@id\n";

struct Cell {
    std::string name;
    std::string value;  // code that pushes what the cell shows
    const char* shown;
};
}  // namespace

TEST(RunVariablesByName, OnlyTheGamesVariablesAreReadFromTheGlobalObject)
{
    const auto globalGet = [](const char* name) { return Call("variable_global_get", {Text(name)}); };
    const auto globalExists = [](const char* name) { return Call("variable_global_exists", {Text(name)}); };
    // The game's globals, each written another way; gk defined as a member
    // that is neither enumerable nor configurable; this["m"] a member of the instance.
    const std::string setup =
        gamecode::Set("gd", Number(1)) + Number(3) + "pop.v.v -11.$gz\n" +
        objectcode::SetMember(kGlobal, "gw", Number(9)) + gamecode::Do("variable_global_set", {Text("gv"), Number(4)}) +
        objectcode::Drop(objectcode::ObjectFn("defineProperty",
                                              {kGlobal, Text("gk"), objectcode::Obj({{"value", Number(5)}})})) +
        objectcode::SetByKey("call.i @@@This@@ 0\n", Text("m"), Number(6));
    const std::vector<Cell> cells = {
        // The runner's own members: no variables.
        {"get Math", globalGet("Math"), "undefined"},
        {"get JSON", globalGet("JSON"), "undefined"},
        {"get parseInt", globalGet("parseInt"), "undefined"},
        {"get NaN", globalGet("NaN"), "undefined"},
        {"get global", globalGet("global"), "undefined"},
        {"get gk", globalGet("gk"), "undefined"},
        // The game's variables, whichever way written.
        {"get gd", globalGet("gd"), "1"},
        {"get gz", globalGet("gz"), "3"},
        {"get gw", globalGet("gw"), "9"},
        {"get gv", globalGet("gv"), "4"},
        {"get never", globalGet("never"), "undefined"},
        // Existence takes in every member.
        {"exists Math", globalExists("Math"), "1"},
        {"exists gk", globalExists("gk"), "1"},
        {"exists gw", globalExists("gw"), "1"},
        {"exists never", globalExists("never"), "0"},
        // An instance's own member is a variable of the instance.
        {"instance get m", Call("variable_instance_get", {kId, Text("m")}), "6"},
        {"instance exists m", Call("variable_instance_exists", {kId, Text("m")}), "1"},
        {"instance get Math", Call("variable_instance_get", {kId, Text("Math")}), "undefined"},
    };
    std::string body = setup;
    for (const Cell& cell : cells) body += gamecode::Show(cell.name + ": ", cell.value);
    testgames::BytecodeGameParts game;
    const std::map<std::string, std::string> seen = testgames::RunCells(game, body);
    for (const Cell& cell : cells) {
        const auto found = seen.find(cell.name);
        EXPECT_EQ(found == seen.end() ? "<no line>" : found->second, cell.shown) << cell.name;
    }
}

}  // namespace QS_FILE_ID
