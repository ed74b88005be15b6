// A with-block over an object or over all, run by the real runner, visits
// the instances it collected at its start, each when its turn comes unless
// an earlier body (or anything that body ran) destroyed or deactivated it
// in the meantime. An instance made during the block, or activated during
// it without having been collected, is not visited.
//
// Each row starts from the controller (obj_main, named "main") and a few
// instances of obj_z named z1, z2, ... (made in that order), runs a
// with-block whose body adds the visited instance's name to a text and, in
// the first body only, does the row's act; the row shows the names visited.
// The control row shows the order the block visits them in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

constexpr int kObjZ = 1;

std::string Named(const std::string& name)
{
    return Set(name, Call("instance_create", {Number(0), Number(0), Number(kObjZ)})) +
           WithTarget(Var(name), Text(name) + "pop.v.v self.$name\n");
}

struct Row {
    const char* name;
    const char* target;  // "obj_z" or "all"
    int count;           // instances of obj_z made before the block
    std::string act;     // run by the first body
    const char* visits;
    std::string prep = "";  // run after the instances are made
};

std::string RunRow(const Row& row)
{
    std::string code = Do("instance_activate_all", {}) + Do("instance_destroy", {Number(kObjZ)});
    for (int i = 1; i <= row.count; ++i) code += Named("z" + std::to_string(i));
    const std::string body = Set("seen", Var("seen") + Text(" ") + "add.v.v\npush.v self.$name\nadd.v.v\n") +
                             IfEqual(Var("acted"), Number(0), Set("acted", Number(1)) + row.act);
    const std::string target = std::string(row.target) == "all" ? Number(-3) : Number(kObjZ);
    return code + row.prep + Set("seen", Text("")) + Set("acted", Number(0)) + WithTarget(target, body) +
           Do("show_debug_message", {Text(std::string(row.name) + ":") + Var("seen") + "add.v.v\n"});
}
}  // namespace

TEST(RunWithBlockSkips, AnInstanceDestroyedOrDeactivatedBeforeItsTurnIsNotVisited)
{
    const auto destroy = [](const std::string& target) { return Do("instance_destroy", {target}); };
    const auto deactivate = [](const std::string& target) { return Do("instance_deactivate_object", {target}); };
    const auto activate = [](const std::string& target) { return Do("instance_activate_object", {target}); };
    const std::vector<Row> rows = {
        {"control", "obj_z", 3, "", "z3 z2 z1"},
        {"destroy obj_z", "obj_z", 3, destroy(Number(kObjZ)), "z3"},
        {"deactivate obj_z", "obj_z", 3, deactivate(Number(kObjZ)), "z3"},
        {"destroy z2", "obj_z", 3, destroy(Var("z2")), "z3 z1"},
        {"deactivate z1", "obj_z", 3, deactivate(Var("z1")), "z3 z2"},
        {"destroy itself", "obj_z", 3, Do("instance_destroy", {}), "z3 z2 z1"},
        {"deactivate z2, activate it again", "obj_z", 3, deactivate(Var("z2")) + activate(Var("z2")), "z3 z2 z1"},
        {"make z4, activate z0", "obj_z", 3,
         Set("z4", Call("instance_create", {Number(0), Number(0), Number(kObjZ)})) +
             WithTarget(Var("z4"), Text("z4") + "pop.v.v self.$name\n") + activate(Var("z0")),
         "z3 z2 z1", Named("z0") + deactivate(Var("z0"))},
        // Two instances take a record of another kind in the block.
        {"pair control", "obj_z", 2, "", "z1 z2"},
        {"pair destroy z2", "obj_z", 2, destroy(Var("z2")), "z1"},
        {"pair deactivate z2", "obj_z", 2, deactivate(Var("z2")), "z1"},
        {"all control", "all", 3, "", "z3 z2 z1 main"},
        {"all destroy obj_z", "all", 3, destroy(Number(kObjZ)), "z3 main"},
        {"all deactivate z1", "all", 3, deactivate(Var("z1")), "z3 z2 main"},
        {"all destroy z2, make z4", "all", 3,
         destroy(Var("z2")) + Call("instance_create", {Number(0), Number(0), Number(kObjZ)}) + "popz.v\n",
         "z3 z1 main"},
    };
    std::string code = Text("main") + "pop.v.v self.$name\n";
    for (const Row& row : rows) code += RunRow(row);
    testgames::BytecodeGameParts game;
    game.moreObjects = {testgames::HiddenSquareObject("obj_z")};
    game.sprites = {testgames::SquareSprite()};
    TempFolder dir;
    const ProcessRun run = testgames::RunWithCreate(dir, game, code + Do("game_end", {}));
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const auto shown = testgames::NamedLines(log);
    for (const Row& row : rows) {
        const auto it = shown.find(row.name);
        EXPECT_EQ(it == shown.end() ? "<not shown>" : it->second, row.visits) << row.name << "\n" << log;
    }
}

}  // namespace QS_FILE_ID
