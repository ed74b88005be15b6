// One table of what script_execute does with each kind of value it may be
// given to call, through both roads (the game file's bytecode in the
// interpreter, and a linked game module's compiled calls: tests/runners/
// scriptcalls.cpp) on the same object-mode game, each row by name and as a
// method (through script_execute's function value). A callable is called
// with the arguments after it; any other value is reported and gives
// undefined; no call runs another script (script 0 says when it runs).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/CellTables.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCode.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

const char* const kRefused = "Trying to execute non-existing script.";
const char* const kZeroRan = "script 0 ran";

struct Row {
    const char* key;
    const char* target;  // as the compiled runner reads it
    const char* shown;   // typeof and string() of the result, and "refused" when reported
};

// Script 0 is scr_zero, script 1 scr_pair(a, b) = a * 10 + b; every call
// passes 4 and 2 after its target.
const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        {"index", "n:1", "number 42"},
        {"script_value", "script:1", "number 42"},
        {"struct_method", "member:1", "number 42"},
        {"builtin_value", "global:Math.max", "number 4"},
        {"constructor", "global:String", "string 4"},
        // Read as numbers these would name script 1 or script 0.
        {"text", "s:1", "undefined undefined refused"},
        {"undefined", "global:undefined", "undefined undefined refused"},
        {"nan", "global:NaN", "undefined undefined refused"},
        {"struct", "struct", "undefined undefined refused"},
        {"past", "n:2", "undefined undefined refused"},
        {"negative", "n:-1", "undefined undefined refused"},
        {"low_bits", "n:4294967297", "undefined undefined refused"},
    };
    return rows;
}
const char* const kForms[] = {"name", "method"};

// Code that leaves the row's target on the stack.
std::string TargetCode(const std::string& target)
{
    const std::string kind = target.substr(0, target.find(':'));
    const std::string rest = target.substr(target.find(':') + 1);
    const auto scriptFunction = [](const std::string& index) {
        return Number(100000 + std::stod(index)) + "call.i @@@script_ref@@ 1\n";
    };
    if (kind == "n") return Number(std::stod(rest));
    if (kind == "s") return Text(rest);
    if (kind == "script") return scriptFunction(rest);
    if (kind == "member") return objectcode::Member(objectcode::Obj({{"m", scriptFunction(rest)}}), "m");
    if (kind == "struct") return objectcode::Obj({});
    const size_t dot = rest.find('.');
    if (dot == std::string::npos) return Var(rest);
    return objectcode::Member(Var(rest.substr(0, dot)), rest.substr(dot + 1));
}

std::string Key(const Row& row, const std::string& form) { return row.key + std::string("/") + form; }

// The create event: each row's call kept in a global, then shown as its cell.
std::string TableCode()
{
    std::string code;
    for (const Row& row : Rows())
        for (const std::string form : kForms) {
            const std::vector<std::string> args = {TargetCode(row.target), Number(4), Number(2)};
            const std::string call = form == "name" ? Call("script_execute", args)
                                                    : objectcode::Apply(Var("script_execute"),
                                                                        Call("@@GlobalScope@@", {}), args);
            code += Set("r", call) +
                    Do("show_debug_message", {Text("CELL " + Key(row, form) + " ") + Call("typeof", {Var("r")}) +
                                              "add.v.v\n" + Text(" ") + "add.v.v\n" + Call("string", {Var("r")}) +
                                              "add.v.v\n"});
        }
    return code + Do("show_debug_message", {Text("CELLS DONE")}) + Do("game_end", {});
}

std::string RowsFile()
{
    std::string text;
    for (const Row& row : Rows())
        for (const std::string form : kForms) text += Key(row, form) + "\t" + form + "\t" + row.target + "\n";
    return text;
}

std::vector<uint8_t> GameFile()
{
    testgames::BytecodeGameParts game;
    game.objectMode = true;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", TableCode());
    EXPECT_EQ(create, 0) << game.code.Error();
    const int32_t zero = game.code.AddFunction(
        "gml_Script_scr_zero", Do("show_debug_message", {Text(kZeroRan)}) + Text("zero") + "ret.v\n", 1);
    const int32_t pair = game.code.AddFunction(
        "gml_Script_scr_pair", "push.v self.@argument0\n" + Number(10) + "mul.v.v\npush.v self.@argument1\nadd.v.v\nret.v\n",
        1, 2);
    EXPECT_EQ(zero, 1) << game.code.Error();
    EXPECT_EQ(pair, 2) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_zero", 1}, gamedata::Script{"scr_pair", 2}};
    game.events[0] = {{0, create}};
    return testgames::WriteBytecodeGame(game);
}

// The log's cells, each marked "refused" when the refusal was reported
// between the cell before it and its own; the log names no run of script 0.
void ExpectTable(const ProcessRun& run, const std::string& log)
{
    EXPECT_EQ(log.find(kZeroRan), std::string::npos) << log;
    std::string marked;
    size_t from = 0;
    for (size_t at = log.find("CELL "); at != std::string::npos; at = log.find("CELL ", at + 1)) {
        const size_t end = log.find('\n', at);
        marked += log.substr(at, end - at);
        if (log.substr(from, at - from).find(kRefused) != std::string::npos) marked += " refused";
        marked += "\n";
        from = end;
    }
    ProcessRun cells = run;
    cells.output = marked + "CELLS DONE\n";
    EXPECT_NE(log.find("CELLS DONE"), std::string::npos) << log;
    std::vector<testgames::ExpectedCell> expected;
    for (const Row& row : Rows())
        for (const std::string form : kForms)
            expected.push_back({Key(row, form), Key(row, form) + " (" + row.target + ")", row.shown});
    testgames::ExpectCells(cells, expected);
}
}  // namespace

TEST(RunScriptExecuteTable, CallablesAreCalledAndOtherValuesRefusedOnBothRoads)
{
    const std::vector<uint8_t> game = GameFile();
    ASSERT_FALSE(game.empty());
    {
        SCOPED_TRACE("interpreter");
        TempFolder dir;
        const ProcessRun run = testgames::RunGame(dir, game, "-headless -output " + ShellQuote(dir / "out.log"));
        ExpectTable(run, dir.Read("out.log"));
    }
    {
        SCOPED_TRACE("compiled code");
        TempFolder dir;
        std::ofstream(dir / "rows.txt") << RowsFile();
        const std::string runner = std::string(QS_TEST_RUNNER_DIR) + "/qs_runner_scriptcalls";
        const ProcessRun run =
            testgames::RunGame(dir, game, "-headless -output " + ShellQuote(dir / "out.log"), runner, "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null");
        ExpectTable(run, dir.Read("out.log"));
    }
}

}  // namespace QS_FILE_ID
