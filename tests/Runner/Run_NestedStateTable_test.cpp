// What the outer code reads again after a nested call, through the real
// runner: state that a nested event or walk could overwrite belongs to the
// call that set it up, so the outer code finds its own.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using gamecode::Do;
using gamecode::Number;
using gamecode::Show;
using gamecode::Text;

struct Row {
    const char* what;
    // Adds the row's events and objects to game; gives the code of
    // obj_main's create event.
    std::string (*build)(testgames::BytecodeGameParts& game);
    const char* shown;  // the lines shown, in order
};

// The code entry of an event's code.
int32_t AddEvent(testgames::BytecodeGameParts& game, const std::string& name, const std::string& code)
{
    const int32_t entry = game.code.Add(name, code);
    EXPECT_GE(entry, 0) << name << ": " << game.code.Error();
    return entry;
}

// A field of the current async_load.
std::string Field(const char* key) { return gamecode::Call("ds_map_find_value", {"pushb @async_load\n", Text(key)}); }

// Connects a new socket to the game's own server (its port in global.port):
// the server's networking event runs while network_connect waits.
std::string ConnectToOwnServer()
{
    return gamecode::Set("sock", Number(0) + "call.i @network_create_socket 1\n") +
           Do("network_connect", {gamecode::Var("sock"), Text("127.0.0.1"), gamecode::Var("port")});
}

const Row kRows[] = {
    {"a networking event raised inside a networking event: the outer one reads its own async_load",
     [](testgames::BytecodeGameParts& game) {
         // The server's connect event of the first client connects a second
         // one, whose connect event runs inside it; then it reads its map again.
         const std::string second = gamecode::Set("again", Number(1)) + ConnectToOwnServer() +
                                    Show("after ", Field("socket"));
         game.events[7] = {{68, AddEvent(game, "gml_Object_obj_main_Other_68",
                                         Show("in ", Field("socket")) +
                                             gamecode::IfEqual(gamecode::Var("again"), Number(0), second))}};
         return gamecode::Set("again", Number(0)) + gamecode::OwnServer(false, 4, "global.$port") +
                ConnectToOwnServer();
     },
     "in 2\nin 4\nafter 2\n"},
    {"instance_destroy of a parent object whose destroy event sets a parent anew: every instance is destroyed",
     [](testgames::BytecodeGameParts& game) {
         // The child's destroy event takes obj_child from obj_parent and
         // gives it back, which rebuilds obj_parent's list of instances.
         const int32_t destroy = AddEvent(game, "gml_Object_obj_child_Destroy_0",
                                          Show("destroy ", "push.v self.@id\n") +
                                              Do("object_set_parent", {Number(2), Number(-1)}) +
                                              Do("object_set_parent", {Number(2), Number(1)}));
         gamedata::ObjectEntry parent, child;
         parent.name = "obj_parent";
         child.name = "obj_child";
         child.parent = 1;
         child.events[1] = {{0, destroy}};
         game.moreObjects = {parent, child};
         std::string body;
         for (int i = 0; i < 3; ++i) body += Do("instance_create", {Number(0), Number(0), Number(2)});
         return body + Do("instance_destroy", {Number(1)}) +
                Show("left ", gamecode::Call("instance_number", {Number(2)}));
     },
     "destroy 100002\ndestroy 100003\ndestroy 100004\nleft 0\n"},
    {"layer_destroy whose instances' destroy events destroy the layer again and make an instance on it",
     [](testgames::BytecodeGameParts& game) {
         // Two instances of obj_other on a layer; the layer goes, and each
         // destroy event tries to destroy it again and to make a third there.
         game.layerMode = true;
         const std::string make = Do("instance_create_layer", {Number(0), Number(0), gamecode::Var("lay"), Number(1)});
         const int32_t destroy =
             AddEvent(game, "gml_Object_obj_other_Destroy_0",
                      Show("destroy ", "push.v self.@id\n") + Do("layer_destroy", {gamecode::Var("lay")}) + make);
         gamedata::ObjectEntry other;
         other.name = "obj_other";
         other.events[1] = {{0, destroy}};
         game.moreObjects = {other};
         return gamecode::Set("lay", gamecode::Call("layer_create", {Number(50), Text("lay")})) + make + make +
                Do("layer_destroy", {gamecode::Var("lay")}) +
                Show("left ", gamecode::Call("instance_number", {Number(1)}));
     },
     "destroy 100003\ndestroy 100002\nleft 0\n"},
};
}  // namespace

TEST(RunNestedState, TheOuterCodeReadsItsOwnStateAfterANestedCall)
{
    const size_t count = std::size(kRows);
    std::vector<std::vector<uint8_t>> games(count);
    for (size_t i = 0; i < count; ++i) {
        testgames::BytecodeGameParts game;
        const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                             kRows[i].build(game) + Show("", Text("done")) + Do("game_end", {}));
        ASSERT_GE(create, 0) << kRows[i].what << ": " << game.code.Error();
        game.events[0] = {{0, create}};
        games[i] = testgames::WriteBytecodeGame(game);
    }
    std::deque<TempFolder> dirs(count);
    const std::vector<ProcessRun> runs = testgames::RunSideBySide(count, [&](size_t i) {
        return testgames::RunGame(dirs[i], games[i], "-headless -output " + ShellQuote(dirs[i] / "out.log"));
    });
    for (size_t i = 0; i < count; ++i) {
        const std::string log = dirs[i].Read("out.log");
        EXPECT_EQ(runs[i].exitCode, 0) << kRows[i].what << "\n" << runs[i].Describe();
        EXPECT_NE(log.find(std::string(kRows[i].shown) + "done\n"), std::string::npos) << kRows[i].what << "\n" << log;
    }
}

}  // namespace QS_FILE_ID
