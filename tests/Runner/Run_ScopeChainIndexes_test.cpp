// Indexed reads and stores of object-mode game code through the scope
// chain (bare names), beside the same forms through the other scopes, run
// by the real runner: an index reaches the element whichever road the name
// takes (a member of the global object, a declared global, a built-in
// variable), in one dimension or two, and in an increment.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCode.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using gamecode::Number;

using objectcode::kShow;

// The index of element [row, column] as the code pushes it.
std::string At(int row, int column = -1)
{
    return "push.i " + std::to_string(column < 0 ? row : row * 32000 + column) + "\n";
}

// Variable operands: a bare name (the scope chain), global.name, self.name.
std::string Chain(const std::string& name) { return "-11.$" + name; }
std::string Global(const std::string& name) { return "global.$" + name; }
std::string Self(const std::string& name) { return "self.$" + name; }

// variable[index] and its store.
std::string Read(const std::string& variable, const std::string& index)
{
    return index + "push.v " + variable + "[]\n";
}
std::string Store(const std::string& variable, const std::string& index, const std::string& value)
{
    return value + index + "pop.v.v " + variable + "[]\n";
}
std::string ShowRead(const std::string& variable, const std::string& index) { return Read(variable, index) + kShow; }

// variable[index] += 1: the index kept for the store, the sum stored from the top.
std::string Increment(const std::string& variable, const std::string& index)
{
    return index + "dup.i 0\npush.v " + variable + "[]\n" + Number(1) + "add.v.v\npop.i.v " + variable + "[]\n";
}

// The whole variable (no index), and its store.
std::string Whole(const std::string& variable) { return "push.v " + variable + "\n"; }
std::string StoreWhole(const std::string& variable, const std::string& value)
{
    return value + "pop.v.v " + variable + "\n";
}

std::string Length(const std::string& array) { return array + "call.i @array_length_1d 1\n" + kShow; }

// array_create(3) holding 4, 5, 6, made through global.made.
const std::string kArray456 = StoreWhole(Global("made"), Number(3) + "call.i @array_create 1\n") +
                              Store(Global("made"), At(0), Number(4)) + Store(Global("made"), At(1), Number(5)) +
                              Store(Global("made"), At(2), Number(6)) + Whole(Global("made"));

struct Row {
    const char* what;
    std::string body;
    const char* shown;  // the lines shown, in order
    // The code of scripts scr_0, scr_1, ... with two local slots each, which body may call.
    std::vector<std::string> scripts = {};
};

// The function value of script scr_<index>.
std::string ScriptRef(int index)
{
    return Number(100000 + index) + "call.i @@@script_ref@@ 1\n";
}

std::vector<Row> Rows()
{
    // The instance as a scope: its id, pushed as an int.
    const std::string byId = "push.v self.@id\nconv.v.i\n";
    const std::string builtin = "builtin.@view_xview";
    return {
        // sa: a name only the scope chain uses, so a member of the global object.
        {"an element stored through the chain is read back by element",
         Store(Chain("sa"), At(1), Number(7)) + ShowRead(Chain("sa"), At(1)) + ShowRead(Chain("sa"), At(0)) +
             Length(Whole(Chain("sa"))),
         "7\n0\n2\n"},
        {"a whole array stored through the chain is read by element",
         StoreWhole(Chain("sa"), kArray456) + ShowRead(Chain("sa"), At(2)) + ShowRead(Chain("sa"), At(0)),
         "6\n4\n"},
        {"an element of two dimensions through the chain",
         Store(Chain("sa"), At(1, 2), Number(9)) + ShowRead(Chain("sa"), At(1, 2)) + ShowRead(Chain("sa"), At(1, 0)),
         "9\n0\n"},
        {"an element increased through the chain",
         Store(Chain("sa"), At(1), Number(7)) + Increment(Chain("sa"), At(1)) + ShowRead(Chain("sa"), At(1)), "8\n"},
        // ga: a name the code also uses as global.ga, so a declared global.
        {"a declared global's element through the chain and through global",
         StoreWhole(Global("ga"), kArray456) + ShowRead(Chain("ga"), At(1)) + Store(Chain("ga"), At(2), Number(8)) +
             ShowRead(Global("ga"), At(2)),
         "5\n8\n"},
        {"a declared global's element of two dimensions through the chain",
         Store(Chain("ga"), At(1, 1), Number(3)) + ShowRead(Global("ga"), At(1, 1)) + ShowRead(Chain("ga"), At(1, 1)),
         "3\n3\n"},
        {"a declared global's element increased through the chain",
         StoreWhole(Global("ga"), kArray456) + Increment(Chain("ga"), At(0)) + ShowRead(Global("ga"), At(0)), "5\n"},
        // view_xview: a built-in variable, reached through the chain's object of built-ins.
        {"a built-in variable's element through the chain",
         Store(builtin, At(1), Number(40)) + ShowRead(Chain("view_xview"), At(1)) +
             Store(Chain("view_xview"), At(2), Number(50)) + ShowRead(builtin, At(2)) + ShowRead(builtin, At(0)),
         "40\n50\n0\n"},
        // The other scopes, with the same forms.
        {"an element through self",
         Store(Self("ia"), At(1), Number(7)) + ShowRead(Self("ia"), At(1)) + ShowRead(Self("ia"), At(0)), "7\n0\n"},
        {"an element through other", Store("other.$ia", At(1, 1), Number(7)) + ShowRead("other.$ia", At(1, 1)),
         "7\n"},
        {"an element through the instance's id",
         Number(7) + byId + At(1) + "pop.v.v stack.$ia[]\n" + Increment(Self("ia"), At(1)) + byId + At(1) +
             "push.v stack.$ia[]\n" + kShow,
         "8\n"},
        {"an element through global",
         Store(Global("ga"), At(1), Number(7)) + Increment(Global("ga"), At(1)) + ShowRead(Global("ga"), At(1)),
         "8\n"},
        // acc: an accessor of the global object whose getter and setter are scripts over global.store.
        {"an element through the chain of a global whose accessor is scripts",
         StoreWhole(Global("store"), kArray456) +
             objectcode::Drop(objectcode::ObjectFn(
                 "defineProperty", {"call.i @@@GlobalScope@@ 0\n", gamecode::Text("acc"),
                                    objectcode::Obj({{"get", ScriptRef(0)}, {"set", ScriptRef(1)}})})) +
             ShowRead(Chain("acc"), At(1)) + Store(Chain("acc"), At(2), Number(8)) + ShowRead(Global("store"), At(2)) +
             ShowRead(Global("store"), At(0)),
         "5\n8\n4\n",
         {"push.v global.$store\nret.v\n",
          Number(0) + "push.v local.100000\npush.v -10.$key\npop.v.v global.$store\n"}},
        {"an element through a local and the chain of locals",
         "call.i @scr_0 0\npopz.v\n", "8\n3\n4\n",
         {Store("local.100000", At(1), Number(7)) + Increment("local.100000", At(1)) +
             ShowRead("local.100000", At(1)) + "pop.v.decl -12.100001\n" + Store("-12.100001", At(1, 1), Number(3)) +
             ShowRead("-12.100001", At(1, 1)) + Increment("-12.100001", At(1, 1)) + ShowRead("-12.100001", At(1, 1))}},
    };
}
}  // namespace

TEST(RunScopeChainIndexes, AnIndexReadsAndStoresTheElementOnEveryRoad)
{
    const std::vector<Row> rows = Rows();
    std::deque<testgames::BytecodeGameParts> games(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        for (const std::string& code : rows[i].scripts) {
            const std::string name = "scr_" + std::to_string(games[i].scripts.size());
            const int32_t entry = games[i].code.AddFunction("gml_Script_" + name, code, 2);
            ASSERT_GE(entry, 0) << rows[i].what << ": " << games[i].code.Error();
            games[i].scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
        }
    }
    std::deque<TempFolder> dirs(rows.size());
    const std::vector<ProcessRun> runs = testgames::RunSideBySide(rows.size(), [&](size_t i) {
        return testgames::RunObjectModeCreate(dirs[i], games[i],
                                              rows[i].body + gamecode::Text("done") + kShow + "call.i @game_end 0\npopz.v\n");
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string log = dirs[i].Read("out.log");
        EXPECT_EQ(runs[i].exitCode, 0) << rows[i].what << "\n" << runs[i].Describe();
        EXPECT_NE(log.find(std::string(rows[i].shown) + "done\n"), std::string::npos) << rows[i].what << "\n" << log;
    }
}

}  // namespace QS_FILE_ID
