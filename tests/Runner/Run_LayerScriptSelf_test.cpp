// The self of layer and camera scripts through the real runner: a dummy,
// or in object mode the global object, of no object either way, so a game
// whose object 0 has a parent and events never meets a script as one of
// that object's instances, nor does a report of a script's error name it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace gamecode;

const std::string kSelfId = "push.v self.@id\n";
const std::string kObjectIndex = "push.v self.@object_index\n";

// What a report of an error says of where it happened, in one line:
// "<function>: of <event> for object <name>".
std::set<std::string> ReportedPlaces(const std::string& log)
{
    std::set<std::string> places;
    const std::string mark = "ERROR!!! :: ";
    for (size_t at = log.find(mark); at != std::string::npos;) {
        const size_t next = log.find(mark, at + mark.size());
        const std::string report = log.substr(at, next == std::string::npos ? std::string::npos : next - at);
        const auto line = [&](const std::string& start) {
            const size_t from = report.find("\n" + start);
            return from == std::string::npos ? "<no " + start + ">"
                                             : report.substr(from + 1, report.find('\n', from + 1) - from - 1);
        };
        const size_t function = report.find("gml_Script_");
        const std::string name = function == std::string::npos
                                     ? "<no script>"
                                     : report.substr(function, report.find_first_of(" \n", function) - function);
        places.insert(name + ": " + line("of ") + " " + line("for object "));
        at = next;
    }
    return places;
}

// obj_main (object 0, a child of obj_parent) stands on the layer "Instances",
// whose id 0 is also object 0's index, and gives that layer a begin and an
// end script and the view's camera, whose id is obj_third's index (it says
// so: "C <name>"), a begin script. Each script shows what its self reads as
// ("S <what> <value>"), tries on it what runs an object's events or makes,
// changes or destroys an instance, and draws a sprite the game lacks, an
// error; every event of obj_main and obj_parent says on whom it runs
// ("E <event> on <id>"). The game ends at the third step.
ProcessRun RunScriptsGame(const TempFolder& dir, bool objectMode)
{
    testgames::BytecodeGameParts game;
    game.objectMode = objectMode;
    game.layerMode = true;
    game.layers = std::vector{testgames::InstanceLayer("Instances", 0, 0, {100001})};
    game.views = {gamedata::RoomViewEntry{}};
    game.mainParent = 1;
    const auto says = [&](const std::string& name, const std::string& what) {
        return game.code.Add(name, Show("E " + what + " on ", kSelfId));
    };
    gamedata::ObjectEntry parent;
    parent.name = "obj_parent";
    parent.events[8] = {{0, says("gml_Object_obj_parent_Draw_0", "parent draw")}};
    parent.events[1] = {{0, says("gml_Object_obj_parent_Destroy_0", "parent destroy")}};
    parent.events[7] = {{10, says("gml_Object_obj_parent_Other_10", "parent user 0")}};
    gamedata::ObjectEntry third;
    third.name = "obj_third";
    game.moreObjects = {parent, third};
    game.events[7] = {{10, says("gml_Object_obj_main_Other_10", "main user 0")}};

    const auto shown = [](const std::string& what, const std::string& value) { return Show("S " + what + " ", value); };
    const std::string tried =
        shown("id", kSelfId) + shown("object_index", kObjectIndex) +
        shown("x y", SpaceJoined({"push.v self.@x\n", "push.v self.@y\n"})) +
        shown("object name", Call("object_get_name", {kObjectIndex})) +
        shown("ancestor of obj_parent", Call("object_is_ancestor", {kObjectIndex, Number(1)})) +
        shown("exists", Call("instance_exists", {Number(-1)})) +
        shown("obj_main instances", Call("instance_number", {Number(0)})) +
        WithTarget(Number(-2), shown("other", kSelfId)) + WithTarget(Number(-1), shown("with self", kSelfId)) +
        WithTarget(Number(0), shown("with obj_main", kSelfId)) + Do("event_perform", {Number(7), Number(10)}) +
        Do("event_user", {Number(0)}) + Do("event_inherited", {}) +
        shown("copy", Call("instance_copy", {Number(1)})) + Do("instance_change", {Number(1), Number(1)}) +
        shown("object after change", kObjectIndex) + Do("instance_destroy", {}) +
        shown("exists after destroy", Call("instance_exists", {Number(-1)})) +
        Do("draw_sprite", {Number(7), Number(0), Number(0), Number(0)});
    // Entries after an exit, which object mode does not run as the game starts.
    const auto script = [&](const std::string& name, const std::string& header) {
        const int32_t code =
            game.code.AddFunction("gml_Script_" + name, Do("show_debug_message", {Text(header)}) + tried);
        return gamedata::Script{name, static_cast<uint32_t>(code)};
    };
    game.scripts = {script("scr_begin", "BEGIN"), script("scr_end", "END"), script("scr_camera", "CAMERA")};
    const std::string layerId = Call("layer_get_id", {Text("Instances")});
    const std::string camera = Call("view_get_camera", {Number(0)});
    game.events[0] = {{0, game.code.Add("gml_Object_obj_main_Create_0",
                                        Set("k", Number(0)) + Show("C ", Call("object_get_name", {camera})) +
                                            Do("layer_script_begin", {layerId, Number(0)}) +
                                            Do("layer_script_end", {layerId, Number(1)}) +
                                            Do("camera_set_begin_script", {camera, Number(2)}))}};
    game.events[3] = {{0, game.code.Add("gml_Object_obj_main_Step_0",
                                        Set("k", Var("k") + Number(1) + "add.v.v\n") +
                                            IfEqual(Var("k"), Number(3), Do("game_end", {})))}};
    EXPECT_TRUE(game.code.Error().empty()) << game.code.Error();
    ProcessRun run =
        testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "-headless -output " + ShellQuote(dir / "out.log"));
    run.output += dir.Read("out.log");
    return run;
}

TEST(RunLayerScriptSelf, AScriptsSelfIsNoInstanceOfAnyObject)
{
    const std::vector<std::string> expected = {
        "S id 0",
        "S object_index -1",
        "S x y 0 0",
        "S object name <undefined>",
        "S ancestor of obj_parent 0",
        "S exists 1",
        "S obj_main instances 1",
        "S other 0",
        "S with self 0",
        "S with obj_main 100001",
        "S copy -4",
        "S object after change -1",
        "S exists after destroy 1",
    };
    // The report of a script's error names no object, not the one whose
    // index is the layer's or the camera's id; a layer's scripts run in the
    // draw events, a camera's in none.
    const std::set<std::string> reported = {
        "gml_Script_scr_begin: of Draw Event for object <undefined>:",
        "gml_Script_scr_end: of Draw Event for object <undefined>:",
        "gml_Script_scr_camera: of <Unknown Event> for object <undefined>:",
    };
    for (const bool objectMode : {false, true}) {
        SCOPED_TRACE(objectMode ? "object mode" : "a dummy self");
        TempFolder dir;
        const ProcessRun run = RunScriptsGame(dir, objectMode);
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_EQ(run.Lines("C "), std::vector<std::string>{"C obj_third"}) << run.output;
        // Every run of a script, each script's runs alike, the last as the first.
        std::set<std::string> scripts;
        std::vector<std::string> block;
        const auto check = [&] {
            if (!block.empty()) EXPECT_EQ(block, expected) << run.output;
            block.clear();
        };
        for (const std::string& line : run.Lines()) {
            if (line == "BEGIN" || line == "END" || line == "CAMERA") {
                check();
                scripts.insert(line);
            } else if (line.rfind("S ", 0) == 0) {
                block.push_back(line);
            }
        }
        check();
        EXPECT_EQ(scripts, (std::set<std::string>{"BEGIN", "CAMERA", "END"})) << run.output;
        // No event ran on a script's self (id 0); obj_main's instance still
        // draws through the Draw event it inherits.
        std::set<std::string> events;
        for (const std::string& line : run.Lines())
            if (line.rfind("E ", 0) == 0) events.insert(line);
        EXPECT_EQ(events, (std::set<std::string>{"E parent draw on 100001"})) << run.output;
        EXPECT_EQ(ReportedPlaces(run.output), reported) << run.output;
    }
}

}  // namespace QS_FILE_ID
