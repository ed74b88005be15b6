// Every road by which a game or the runner's process ends, each taken by a
// game file run by quillstep_plain right after it saved a file of every kind
// in the same step: once the process has exited, each file is at its name,
// whole (a second run reads it back), and no temporary is left.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;

// A file of each kind a game saves, then "saved" in the log.
std::string SaveEverything()
{
    return Set("f", Call("file_text_open_write", {Text("t.txt")})) +
           Do("file_text_write_string", {Var("f"), Text("text file")}) + Do("file_text_close", {Var("f")}) +
           Set("b", Call("buffer_create", {Number(2), Number(1), Number(1)})) +
           Do("buffer_write", {Var("b"), Number(1), Number(66)}) +
           Do("buffer_write", {Var("b"), Number(1), Number(67)}) + Do("buffer_save", {Var("b"), Text("b.dat")}) +
           Do("buffer_save_ext", {Var("b"), Text("be.dat"), Number(0), Number(2)}) +
           Do("ini_open", {Text("s.ini")}) + Do("ini_write_string", {Text("sec"), Text("key"), Text("ini value")}) +
           Do("ini_close", {}) + Set("m", Call("ds_map_create", {})) +
           Do("ds_map_add", {Var("m"), Text("k"), Text("map value")}) +
           Do("ds_map_secure_save", {Var("m"), Text("m.dat")}) + Set("mark", Number(7)) +
           Do("game_save", {Text("g.sav")}) + Do("highscore_add", {Text("ann"), Number(77)}) +
           Do("show_debug_message", {Text("saved")});
}

const std::vector<std::string> kSavedFiles = {"t.txt", "b.dat", "be.dat", "s.ini", "m.dat", "g.sav", "hiscore.dat"};

// What the reading run prints of the files: each read back in its create
// event, then the global of the saved game, loaded, in the step after.
const std::string kReadBack = "text file|BC|BC|ini value|map value|77 ann\nmark 7";

// A saved game loads only into a game of the same globals: the writing and
// the reading games name them all first, in this order, in code never run.
void NameTheGlobals(testgames::BytecodeGameParts& game)
{
    std::string code;
    for (const char* name : {"f", "b", "m", "mark", "until", "never_set", "r", "line", "i"})
        code += Var(name) + "popz.v\n";
    EXPECT_GE(game.code.Add("gml_Script_globals", code), 0) << game.code.Error();
}

std::vector<uint8_t> ReaderGame()
{
    testgames::BytecodeGameParts game;
    NameTheGlobals(game);
    const auto loaded = [](const std::string& file) {
        return Set("r", Call("buffer_load", {Text(file)})) + Call("chr", {Call("buffer_read", {Var("r"), Number(1)})}) +
               Call("chr", {Call("buffer_read", {Var("r"), Number(1)})}) + "add.v.v\n";
    };
    const auto bar = [](const std::string& value) { return value + Text("|") + "add.v.v\n"; };
    const std::string create =
        Set("f", Call("file_text_open_read", {Text("t.txt")})) +
        Set("line", bar(Call("file_text_read_string", {Var("f")}))) + Do("file_text_close", {Var("f")}) +
        Set("line", Var("line") + bar(loaded("b.dat")) + "add.v.v\n") +
        Set("line", Var("line") + bar(loaded("be.dat")) + "add.v.v\n") + Do("ini_open", {Text("s.ini")}) +
        Set("line", Var("line") + bar(Call("ini_read_string", {Text("sec"), Text("key"), Text("none")})) +
                        "add.v.v\n") +
        Do("ini_close", {}) + Set("m", Call("ds_map_secure_load", {Text("m.dat")})) +
        Set("line", Var("line") + bar(Call("ds_map_find_value", {Var("m"), Text("k")})) + "add.v.v\n") +
        Set("line", Var("line") + Call("string", {Call("highscore_value", {Number(1)})}) + "add.v.v\n" + Text(" ") +
                        "add.v.v\n" + Call("highscore_name", {Number(1)}) + "add.v.v\n") +
        Do("show_debug_message", {Var("line")}) + Set("mark", Number(0)) + Do("game_load", {Text("g.sav")});
    const std::string step =
        Do("show_debug_message", {Text("mark ") + Call("string", {Var("mark")}) + "add.v.v\n"}) + Do("game_end", {});
    const int32_t created = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
    EXPECT_GE(created, 0) << game.code.Error();
    EXPECT_GE(stepped, 0) << game.code.Error();
    game.events[0] = {{0, created}};
    game.events[3] = {{0, stepped}};
    return testgames::WriteBytecodeGame(game);
}

// Temporaries of saves anywhere in the save area.
std::vector<std::string> Temporaries(const TempFolder& dir)
{
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "save", ignored))
        if (entry.path().extension() == ".qssave") found.push_back(entry.path().string());
    return found;
}

// The game of a road: where the saves are made and what ends it.
struct Road {
    const char* name = "";
    std::string room = {};     // the room's creation code
    std::string create = {};   // obj_main's create event
    std::string step = {};     // obj_main's step event
    std::string gameEnd = {};  // obj_main's game-end event
    const char* options = "-headless";
    int exitCode = 0;
    bool crashes = false;      // calls the test library's function that crashes
    std::string child = {};    // child.win's create event, when the road needs that game
    const char* area = "";     // the folder of the save area where the files land
    // Sent once "saved" (or "running") is in the log, a fifth of a second apart.
    std::vector<std::string> signals = {};
    bool brokenPipe = false;  // standard output goes to a program that stops reading once the game saved
};

std::vector<uint8_t> RoadGame(const Road& road, const std::string& room, const std::string& create,
                              const std::string& step, const std::string& gameEnd)
{
    testgames::BytecodeGameParts game;
    NameTheGlobals(game);
    const auto add = [&](const char* name, const std::string& code) {
        if (code.empty()) return -1;
        const int32_t entry = game.code.Add(name, code);
        EXPECT_GE(entry, 0) << road.name << ": " << game.code.Error();
        return entry;
    };
    game.roomCode = add("gml_RoomCC_room0_Create", room);
    if (const int32_t entry = add("gml_Object_obj_main_Create_0", create); entry >= 0) {
        game.events[0] = {{0, entry}};
    }
    if (const int32_t entry = add("gml_Object_obj_main_Step_0", step); entry >= 0) {
        game.events[3] = {{0, entry}};
    }
    if (const int32_t entry = add("gml_Object_obj_main_Other_3", gameEnd); entry >= 0) {
        game.events[7] = {{3, entry}};
    }
    if (road.crashes) {
        gamedata::ExtensionFileEntry library;
        library.fileName = QS_TEST_EXTENSION;
        library.functions = {testgames::ExtensionFunction("ext_crash", 1, "ext_crash")};
        gamedata::ExtensionPackageEntry package;
        package.folderName = "pkg";
        package.files = {library};
        game.extensions = {package};
    }
    return testgames::WriteBytecodeGame(game);
}

// The error an integer division by zero raises in the interpreter itself.
const std::string kDivideByZero = "pushi.e 1\npushi.e 0\ndiv.i.i\npopz.i\n";

// Code that spins for the given seconds.
std::string Spin(int seconds)
{
    return Set("until", Call("get_timer", {}) + Number(seconds * 1000000.0) + "add.v.v\n") + "spin:\n" +
           Call("get_timer", {}) + Var("until") + "set.v.v lt\nbt spin\n";
}

std::vector<Road> Roads()
{
    const std::string save = SaveEverything();
    const std::string end = Do("game_end", {});
    const std::string fatal = Do("show_error", {Text("stop"), Number(1)});
    // The first game, started again after the child's end, ends at once.
    const auto once = [&](const std::string& code) {
        return Call("kvw_player_restarted", {}) + "conv.v.b\nbt back\n" + code + "b done\nback:\n" + end + "done:\n";
    };
    const std::string change = Do("kvw_player_run", {Text("child.win"), Text("sub"), Number(0), Number(0)});
    const std::string running = Do("show_debug_message", {Text("running")});
    return {
        {.name = "headless end after the room's creation code", .room = save},
        {.name = "game_end in a headless creation code", .room = save + end},
        {.name = "game_end in a step", .step = save + end, .options = ""},
        {.name = "saves in the game end", .step = end, .gameEnd = save, .options = ""},
        {.name = "fatal error in a headless run", .step = save + fatal, .exitCode = 1},
        {.name = "fatal error answered Abort in its dialog", .step = save + fatal, .options = "", .exitCode = 1},
        {.name = "saves after a fatal error in the same step", .step = fatal + save, .exitCode = 1},
        {.name = "saves in the game end after a fatal error", .step = fatal, .gameEnd = save, .exitCode = 1},
        {.name = "undefined variable", .step = save + Do("show_debug_message", {Var("never_set")}), .exitCode = 255},
        {.name = "interpreter error", .step = save + kDivideByZero, .exitCode = 255},
        {.name = "crash caught by the runner", .step = save + Do("ext_crash", {}), .exitCode = 1, .crashes = true},
        {.name = "the exit option's game follows", .create = save + end, .options = "-headless -exit child.win",
         .child = end},
        {.name = "a game change", .create = once(save + change + end), .child = end},
        {.name = "a child game's end", .create = once(change + end), .child = save + end, .area = "sub"},
        {.name = "SIGTERM taken by the game", .step = running, .gameEnd = save, .signals = {"TERM"}},
        {.name = "a broken pipe", .step = save + Repeat("i", 1000, Do("show_debug_message", {Call("string_repeat",
                                                                  {Text("x"), Number(100000)})}), "more"),
         .options = "", .exitCode = 141, .brokenPipe = true},
        {.name = "SIGHUP past the grace time", .step = save + Spin(20), .exitCode = 129, .signals = {"HUP"}},
        {.name = "a second SIGINT before the first was taken", .step = save + Spin(20), .exitCode = 130,
         .signals = {"INT", "INT"}},
    };
}

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

// Runs the road's game in dir; the output log is out.log.
ProcessRun RunRoad(const Road& road, const TempFolder& dir)
{
    const std::vector<uint8_t> game = RoadGame(road, road.room, road.create, road.step, road.gameEnd);
    if (!road.child.empty()) {
        EXPECT_TRUE(gamedata::WriteFile(dir / "child.win", RoadGame(road, "", road.child, "", "")));
    }
    const std::string options = std::string(road.options) + " -output " + ShellQuote(dir / "out.log");
    if (road.brokenPipe) {
        EXPECT_TRUE(gamedata::WriteFile(dir / "game.win", game));
        return RunProcess("cd " + ShellQuote(dir.Path()) + "; { XDG_DATA_HOME=" + ShellQuote(dir / "save") + " " +
                          ShellQuote(QS_RUNNER_PATH) + " -game game.win " + options +
                          "; echo $? >code; } | grep -q -m 1 saved; exit $(cat code)");
    }
    if (road.signals.empty()) return testgames::RunGame(dir, game, options);
    EXPECT_TRUE(gamedata::WriteFile(dir / "game.win", game));
    // The signals wait for the game to have saved (or to run); a runner still
    // there a minute later is killed.
    std::string send;
    for (const std::string& signal : road.signals) send += "kill -" + signal + " $r; sleep 0.2; ";
    const std::string awaited = road.gameEnd.empty() ? "saved" : "running";
    return RunProcess("cd " + ShellQuote(dir.Path()) + "; XDG_DATA_HOME=" + ShellQuote(dir / "save") + " " +
                      ShellQuote(QS_RUNNER_PATH) + " -game game.win " + options + " & r=$!; " +
                      "i=0; while kill -0 $r 2>/dev/null && ! grep -q " + awaited +
                      " out.log 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done; " + send +
                      "(i=0; while kill -0 $r 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done; "
                      "kill -KILL $r 2>/dev/null) >/dev/null 2>&1 & w=$!; "
                      "wait $r; code=$?; kill $w 2>/dev/null; exit $code");
}
}  // namespace

class ExitRoads : public ::testing::TestWithParam<Road> {};

TEST_P(ExitRoads, TheSavesOfTheLastStepAreWholeAtTheirNamesAfterTheProcessEnded)
{
    const Road& road = GetParam();
    TempFolder dir;
    const ProcessRun run = RunRoad(road, dir);
    const std::string output = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, road.exitCode) << run.Describe() << output;
    EXPECT_NE(output.find("saved\n"), std::string::npos) << output;
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    const fs::path area = fs::path(dir / "save/Game") / road.area;
    for (const std::string& file : kSavedFiles)
        EXPECT_TRUE(fs::is_regular_file(area / file)) << file << "\n" << run.Describe() << output;

    // A second run of a game that reads them from its own save area.
    TempFolder reading;
    fs::create_directories(reading / "save/Game");
    for (const std::string& file : kSavedFiles) {
        std::error_code ignored;
        fs::copy_file(area / file, fs::path(reading / "save/Game") / file, ignored);
    }
    const ProcessRun read =
        testgames::RunGame(reading, ReaderGame(), "-headless -output " + ShellQuote(reading / "out.log"));
    const std::string readLog = reading.Read("out.log");
    EXPECT_EQ(read.exitCode, 0) << read.Describe() << readLog;
    EXPECT_NE(readLog.find(kReadBack + "\n"), std::string::npos) << readLog;
}

INSTANTIATE_TEST_SUITE_P(Roads, ExitRoads, ::testing::ValuesIn(Roads()),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });


// A step that saves file after file when a signal comes, and goes on saving
// through the grace time: the process ends with 143, every save finished
// before the end is whole at its name, and no temporary is left, neither of
// a finished save nor of one the step had begun.
TEST(ExitRoadsSignal, AStepStillSavingPastTheGraceTimeKeepsEverySaveItFinished)
{
    const std::string name = Text("n") + Call("string", {Var("i")}) + "add.v.v\n" + Text(".txt") + "add.v.v\n";
    const std::string body = Set("f", Call("file_text_open_write", {name})) +
                             Do("file_text_write_string", {Var("f"), Text("v") + Call("string", {Var("i")}) +
                                                                         "add.v.v\n"}) +
                             Do("file_text_close", {Var("f")});
    Road road{.name = "saving", .step = Do("show_debug_message", {Text("saved")}) + Repeat("i", 1e7, body, "more"),
              .exitCode = 143, .signals = {"TERM"}};
    TempFolder dir;
    const ProcessRun run = RunRoad(road, dir);
    EXPECT_EQ(run.exitCode, 143) << run.Describe() << dir.Read("out.log");
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir / "save/Game")) {
        const std::string file = entry.path().filename().string();
        if (file.size() < 6 || file[0] != 'n' || file.substr(file.size() - 4) != ".txt") continue;
        ++files;
        std::ifstream saved(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, "v" + file.substr(1, file.size() - 5)) << file;
    }
    EXPECT_GT(files, 0) << dir.Read("out.log");
}

}  // namespace QS_FILE_ID
