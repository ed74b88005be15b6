// Every road by which a game or the runner's process ends, each taken by a
// game file run by quillstep_plain right after it saved a file of every kind
// in the same step: once the process has exited, each file is at its name,
// whole (a second run reads it back), and no temporary is left.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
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
           // A file saved and renamed, one saved and deleted: the journal's other changes.
           Set("f", Call("file_text_open_write", {Text("r.txt")})) +
           Do("file_text_write_string", {Var("f"), Text("renamed")}) + Do("file_text_close", {Var("f")}) +
           Do("file_rename", {Text("r.txt"), Text("moved.txt")}) +
           Set("f", Call("file_text_open_write", {Text("gone.txt")})) + Do("file_text_close", {Var("f")}) +
           Do("file_delete", {Text("gone.txt")}) + Do("show_debug_message", {Text("saved")});
}

const std::vector<std::string> kSavedFiles = {"t.txt", "b.dat",       "be.dat",   "s.ini",
                                              "m.dat", "g.sav", "hiscore.dat", "moved.txt"};
// Names the changes above leave empty.
const std::vector<std::string> kChangedAway = {"r.txt", "gone.txt"};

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

// Code stuck in a step for good: only the watchdog ends it, however long a
// loaded machine makes its grace time.
const std::string kStuck = "stuck:\nb stuck\n";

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
        {.name = "SIGHUP past the grace time", .step = save + kStuck, .exitCode = 129, .signals = {"HUP"}},
        {.name = "a second SIGINT before the first was taken", .step = save + kStuck, .exitCode = 130,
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
    // The signals wait for the game to have saved (or to run).
    std::string send;
    for (const std::string& signal : road.signals) send += "kill -" + signal + " $r; sleep 0.2; ";
    const std::string awaited = road.gameEnd.empty() ? "saved" : "running";
    return RunProcess("cd " + ShellQuote(dir.Path()) + "; XDG_DATA_HOME=" + ShellQuote(dir / "save") + " " +
                      ShellQuote(QS_RUNNER_PATH) + " -game game.win " + options + " & r=$!; " +
                      Await("$r", "-m " + awaited + " out.log") + "; " + send + "wait $r");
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
    for (const std::string& file : kChangedAway)
        EXPECT_FALSE(fs::exists(area / file)) << file << "\n" << run.Describe() << output;
    std::string moved;
    std::getline(std::ifstream(area / "moved.txt"), moved);
    EXPECT_EQ(moved, "renamed");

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

namespace {
using SavedFiles = std::map<std::string, std::string>;

// The saved files in dir's save area, by name, and any at a name the game
// changed away; a missing one is absent.
SavedFiles SavedIn(const TempFolder& dir)
{
    SavedFiles files;
    std::vector<std::string> names = kSavedFiles;
    names.insert(names.end(), kChangedAway.begin(), kChangedAway.end());
    for (const std::string& file : names) {
        std::ifstream saved(fs::path(dir / "save/Game") / file, std::ios::binary);
        if (saved) files[file].assign(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>());
    }
    return files;
}

// What a second run of a game reads back of the files, kReadBack when they
// are all whole.
std::string ReadBack(const SavedFiles& files)
{
    TempFolder reading;
    fs::create_directories(reading / "save/Game");
    for (const auto& [name, bytes] : files) std::ofstream(reading / ("save/Game/" + name), std::ios::binary) << bytes;
    const ProcessRun read =
        testgames::RunGame(reading, ReaderGame(), "-headless -output " + ShellQuote(reading / "out.log"));
    const std::string log = reading.Read("out.log");
    return log.find(kReadBack + "\n") != std::string::npos ? kReadBack : read.Describe() + log;
}
}  // namespace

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

namespace {
// A signal sent from outside to a game that saved in its step and is still in it.
struct SignalRow {
    std::string name;
    std::vector<int> signals;  // sent one after the other, while the runner is stopped when more than one
    const char* options = "";  // a window (SDL's dummy video driver) unless -headless
    int killedBy = 0;          // the signal that ends the process, as its parent sees it
    std::vector<int> exitCodes = {};  // else one of these exit codes
    const char* ignored = "";  // a signal the runner is started with ignored
    const char* between = "";  // awaited in the log after the first signal, before the others (not stopped then)
};

// How a row's run ended: the wait status its parent saw, the log, and the
// files it saved.
struct SignalEnd {
    int status = -1;
    std::string log, run;
    std::vector<std::string> temporaries;
    SavedFiles files;
};

// The step saves everything, says "saved" and never ends: the signals come
// inside it.
std::vector<uint8_t> StuckAfterSaving()
{
    Road road{.name = "stuck", .step = SaveEverything() + kStuck,
              .gameEnd = Do("show_debug_message", {Text("game end")})};
    return RoadGame(road, road.room, road.create, road.step, road.gameEnd);
}

// perl starts the runner, writes its id to pid and prints the wait status
// the runner ended with ("status <n>"): a shell tells a signal's end from
// an exit with 128 + its number no better than by a guess.
std::string StartRunner(const TempFolder& dir, const std::string& options)
{
    return "XDG_DATA_HOME=" + ShellQuote(dir / "save") +
           " perl -e '$p = fork; if (!$p) { $SIG{INT} = $SIG{QUIT} = \"DEFAULT\"; exec @ARGV; exit 127 } open(F, \">pid.new\"); print F $p; close F; "
           "rename \"pid.new\", \"pid\"; waitpid($p, 0); print \"\\nstatus $?\\n\"' " +
           ShellQuote(QS_RUNNER_PATH) + " -game game.win -output out.log " + options + " & w=$!; " +
           Await("$w", "-s pid") + "; r=$(cat pid); ";
}

SignalEnd RunSignalRow(const SignalRow& row, const std::vector<uint8_t>& game)
{
    TempFolder dir;
    SignalEnd end;
    if (!gamedata::WriteFile(dir / "game.win", game)) return end;
    // Signals sent together reach the runner together: it is stopped meanwhile.
    const bool together = row.signals.size() > 1 && !*row.between;
    std::string send = together ? "kill -STOP $r; " : "";
    for (size_t i = 0; i < row.signals.size(); ++i) {
        if (i == 1 && *row.between)
            send += Await("$r", "-m " + ShellQuote(row.between) + " out.log") + "; ";
        send += "kill -" + std::to_string(row.signals[i]) + " $r; ";
    }
    if (together) send += "kill -CONT $r; ";
    // No core files: a crash's core is the system's business, not the test's.
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; ulimit -c 0; " +
        (*row.ignored ? std::string("trap '' ") + row.ignored + "; " : std::string()) + StartRunner(dir, row.options) +
        Await("$r", "-m saved out.log") + "; " + send +
        "wait $w";
    const ProcessRun run = RunProcess(script);
    end.run = run.Describe();
    for (const std::string& line : run.Lines("status ")) end.status = std::stoi(line.substr(7));
    end.log = dir.Read("out.log");
    end.temporaries = Temporaries(dir);
    end.files = SavedIn(dir);
    return end;
}

// Runs the rows a few at a time, side by side: each waits for its runner.
std::vector<SignalEnd> RunSignalRows(const std::vector<SignalRow>& rows, const std::vector<uint8_t>& game)
{
    std::vector<SignalEnd> ends(rows.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 6; ++worker) {
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < rows.size();) ends[i] = RunSignalRow(rows[i], game);
        });
    }
    for (std::thread& worker : workers) worker.join();
    return ends;
}

// The saves are the same in every run: the first row's are read back by a
// second game, the others' compared with them.
void CheckSignalEnds(const std::vector<SignalRow>& rows, const std::vector<SignalEnd>& ends)
{
    ASSERT_EQ(ends[0].files.size(), kSavedFiles.size()) << ends[0].run << ends[0].log;
    EXPECT_EQ(ends[0].files.count("moved.txt") ? ends[0].files.at("moved.txt") : "", "renamed");
    EXPECT_EQ(ReadBack(ends[0].files), kReadBack) << rows[0].name;
    for (size_t i = 0; i < rows.size(); ++i) {
        const SignalRow& row = rows[i];
        const SignalEnd& end = ends[i];
        SCOPED_TRACE(row.name);
        ASSERT_NE(end.status, -1) << end.run << end.log;
        if (row.killedBy) {
            EXPECT_EQ(end.status & 0x7f, row.killedBy) << "status " << end.status << "\n" << end.run << end.log;
        } else {
            EXPECT_EQ(end.status & 0x7f, 0) << "status " << end.status << "\n" << end.run << end.log;
            bool expected = false;
            for (const int code : row.exitCodes) expected = expected || (end.status >> 8) == code;
            EXPECT_TRUE(expected) << "exit " << (end.status >> 8) << "\n" << end.run << end.log;
        }
        EXPECT_NE(end.log.find("saved\n"), std::string::npos) << end.log;
        EXPECT_EQ(end.log.find("game end"), std::string::npos) << end.log;
        EXPECT_EQ(end.temporaries, std::vector<std::string>{});
        EXPECT_TRUE(end.files == ends[0].files) << end.files.size() << " files";
    }
}
}  // namespace

// Every signal that ends a process by its default action, sent while a step
// that saved goes on: the saves are whole at their names after the end, the
// game end does not run, and the process ends as the signal ends one (a
// crash in a -headless run with 1, as it reports the crash).
TEST(ExitRoadsSignal, EverySignalThatEndsTheProcessKeepsTheStepsSaves)
{
    if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "perl is not installed: it tells how the runner ended";
    std::vector<SignalRow> rows;
    for (const int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGSTKFLT,
                             SIGSYS, SIGTRAP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        rows.push_back({.name = strsignal(signal), .signals = {signal}, .killedBy = signal});
    rows.push_back({.name = "QUIT, -headless", .signals = {SIGQUIT}, .options = "-headless", .killedBy = SIGQUIT});
    rows.push_back({.name = "SEGV, -headless", .signals = {SIGSEGV}, .options = "-headless", .exitCodes = {1}});
    rows.push_back({.name = "ABRT, -headless", .signals = {SIGABRT}, .options = "-headless", .exitCodes = {1}});
    // A request the game cannot take: the grace time passes.
    rows.push_back({.name = "TERM past the grace time", .signals = {SIGTERM}, .exitCodes = {128 + SIGTERM}});
    // Ignored at the start: the signal does nothing, the request after it ends the run.
    rows.push_back({.name = "USR1 ignored, then TERM", .signals = {SIGUSR1, SIGTERM}, .exitCodes = {128 + SIGTERM},
                    .ignored = "USR1"});
    rows.push_back({.name = "HUP ignored, then INT", .signals = {SIGHUP, SIGINT}, .exitCodes = {128 + SIGINT},
                    .ignored = "HUP"});
    // Two signals at once: the second comes while the first's end finishes
    // the saves, and the process ends with 128 + the number of the one
    // handled second, without the game end.
    rows.push_back({.name = "USR1 and TERM together", .signals = {SIGUSR1, SIGTERM},
                    .exitCodes = {128 + SIGTERM, 128 + SIGUSR1}});
    rows.push_back({.name = "INT and TERM together", .signals = {SIGINT, SIGTERM},
                    .exitCodes = {128 + SIGTERM, 128 + SIGINT}});
    rows.push_back({.name = "QUIT and HUP together, -headless", .signals = {SIGHUP, SIGQUIT}, .options = "-headless",
                    .exitCodes = {128 + SIGHUP, 128 + SIGQUIT}});
    // A signal that ends at once, after a request the game did not take: a second signal too.
    rows.push_back({.name = "TERM, then USR1 before it was taken", .signals = {SIGTERM, SIGUSR1},
                    .exitCodes = {128 + SIGUSR1, 128 + SIGTERM}, .between = "waits 3 seconds"});
    CheckSignalEnds(rows, RunSignalRows(rows, StuckAfterSaving()));
}

// Under a file-size limit a save past it fails with its reason, the game is
// told (-1), and the step's other saves are kept; the run goes on to its end.
TEST(ExitRoadsSignal, ASavePastTheFileSizeLimitFailsAloneAndTheRunGoesOn)
{
    constexpr double kBig = 4 << 20;  // past the limit whether the shell counts it in 512 or 1024 bytes
    const std::string step =
        SaveEverything() + Set("r", Call("buffer_create", {Number(kBig), Number(0), Number(1)})) +
        Show("big save ", Call("buffer_save", {Var("r"), Text("big.dat")})) + Do("game_end", {});
    testgames::BytecodeGameParts game;
    NameTheGlobals(game);
    const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
    ASSERT_GE(stepped, 0) << game.code.Error();
    game.events[3] = {{0, stepped}};
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(game)));
    const ProcessRun run = RunProcess("cd " + ShellQuote(dir.Path()) + "; ulimit -f 2048; XDG_DATA_HOME=" +
                                      ShellQuote(dir / "save") + " " + ShellQuote(QS_RUNNER_PATH) +
                                      " -game game.win -headless -output out.log -debugoutput debug.log");
    const std::string log = dir.Read("out.log") + dir.Read("debug.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    EXPECT_NE(log.find("big save -1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("File too large"), std::string::npos) << run.Describe() << log;
    EXPECT_FALSE(fs::exists(dir / "save/Game/big.dat"));
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    EXPECT_EQ(ReadBack(SavedIn(dir)), kReadBack);
}

// A game's end keeps the changes of its Game End event and of the Clean Up
// events that run after it (game_end called in the first step): a save, a
// delete, a rename, a folder made and one destroyed, each answered as made,
// all land.
TEST(ExitRoads, TheGameEndAndCleanUpEventsOfAGamesEndKeepTheirChanges)
{
    const TempFolder dir;
    const std::string area = dir / "save/Game/";
    fs::create_directories(area + "gone");
    dir.Write("save/Game/del.txt", "del");
    dir.Write("save/Game/ren.txt", "ren");
    const auto save = [](const std::string& name) {
        return Set("f", Call("file_text_open_write", {Text(name)})) +
               Do("file_text_write_string", {Var("f"), Text(name)}) + Do("file_text_close", {Var("f")});
    };
    const std::string cleanUp = save("cleanup.txt") + Show("DELETE ", Call("file_delete", {Text("del.txt")})) +
                                Show("RENAME ", Call("file_rename", {Text("ren.txt"), Text("renamed.txt")})) +
                                Do("directory_create", {Text("made")}) + Do("directory_destroy", {Text("gone")}) +
                                Show("CLEANED", Text(""));
    testgames::BytecodeGameParts game;
    game.layerMode = true;  // games of room layers have Clean Up events
    const int32_t created = game.code.Add("gml_Object_obj_main_Step_0", Do("game_end", {}));
    const int32_t ended = game.code.Add("gml_Object_obj_main_Other_3", save("gameend.txt"));
    const int32_t cleaned = game.code.Add("gml_Object_obj_main_CleanUp_0", cleanUp);
    ASSERT_GE(std::min({created, ended, cleaned}), 0) << game.code.Error();
    game.events[3] = {{0, created}};
    game.events[7] = {{3, ended}};
    game.events[12] = {{0, cleaned}};
    const ProcessRun run = testgames::RunLogged(dir, testgames::WriteBytecodeGame(game));
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    for (const char* line : {"DELETE 1\n", "RENAME 1\n", "CLEANED\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.Describe();
    EXPECT_EQ(dir.Read("save/Game/gameend.txt"), "gameend.txt");
    EXPECT_EQ(dir.Read("save/Game/cleanup.txt"), "cleanup.txt");
    EXPECT_EQ(dir.Read("save/Game/renamed.txt"), "ren");
    EXPECT_FALSE(fs::exists(area + "del.txt"));
    EXPECT_FALSE(fs::exists(area + "ren.txt"));
    EXPECT_TRUE(fs::is_directory(area + "made"));
    EXPECT_FALSE(fs::exists(area + "gone"));
}

}  // namespace QS_FILE_ID
