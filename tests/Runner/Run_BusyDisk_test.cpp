// The end of a process that has many saves to finish (by a signal, or by the
// window's close during the game's end), on a quiet file system (the tests'
// folder, in memory under test.sh) and on a disk that another program keeps
// busy with its writes: a slow disk only makes the end take longer. Every game file is run by
// quillstep_plain; once the process has exited, the files at their names are
// a whole prefix of what the game saved (all of them when the game finished
// saving before the end began), and no temporary is left. A disk that stops
// answering (held by the test build's stand-in) ends the process all the
// same, with the old files whole. A close after the game asked to end lets
// the code that asked go on saving to its end, and a request to end is not
// held to its grace while the runner, not the game, finishes the saves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/BusyDisk.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"
#include "support/XServer.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;

// The files anywhere below the save area whose names end with ending (the first five).
std::vector<std::string> Saved(const TempFolder& dir, const std::string& ending)
{
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "save", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            found.push_back(name);
    }
    if (found.size() > 5) found.resize(5);
    return found;
}

// Temporaries of saves anywhere below the save area.
std::vector<std::string> Temporaries(const TempFolder& dir) { return Saved(dir, ".qssave"); }

// The numbers i of the files <prefix><i>.txt in the save area whose content
// is "v<i>"; a file holding anything else is named in torn.
std::set<long> Numbered(const TempFolder& dir, const std::string& prefix, std::vector<std::string>& torn)
{
    std::set<long> numbers;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir / "save/Game", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 5 || name.substr(name.size() - 4) != ".txt")
            continue;
        const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        std::ifstream saved(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        if (bytes == "v" + number) numbers.insert(std::stol(number));
        else torn.push_back(name);
    }
    return numbers;
}

// Code that spins until microseconds have passed (none: nothing).
std::string Pause(double microseconds)
{
    if (microseconds <= 0) return "";
    const std::string again = NewLabel("pause");
    return Set("paused_until", Call("get_timer", {}) + Number(microseconds) + "add.v.v\n") + again + ":\n" +
           Call("get_timer", {}) + Var("paused_until") + "set.v.v lt\nbt " + again + "\n";
}

// Saves <prefix><i>.txt holding "v<i>" for i from 0 to count - 1, in order,
// pausing after each for the given microseconds.
std::string SaveNumbered(const std::string& prefix, double count, const std::string& label, double pause = 0)
{
    const std::string i = Call("string", {Var("i")});
    const std::string body = Set("f", Call("file_text_open_write", {Text(prefix) + i + "add.v.v\n" + Text(".txt") +
                                                                    "add.v.v\n"})) +
                             Do("file_text_write_string", {Var("f"), Text("v") + i + "add.v.v\n"}) +
                             Do("file_text_close", {Var("f")}) + Pause(pause);
    return Repeat("i", count, body, label);
}

// Code that spins for the given seconds.
std::string Spin(int seconds)
{
    return Set("until", Call("get_timer", {}) + Number(seconds * 1000000.0) + "add.v.v\n") + "spin:\n" +
           Call("get_timer", {}) + Var("until") + "set.v.v lt\nbt spin\n";
}

// Code stuck in a step for good: only a signal ends it, however long a
// loaded machine makes the runner's grace time.
const std::string kStuck = "stuck:\nb stuck\n";

std::vector<uint8_t> StepGame(const std::string& step)
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Set("frame", Number(0)));
    const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
    EXPECT_GE(stepped, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, stepped}};
    return testgames::WriteBytecodeGame(game);
}

// How a run ended: the wait status its parent saw (-1: unknown), and its log.
struct End {
    int status = -1;
    std::string log, run;
};

// Runs game.win in dir with the options; once marker is in the log, the
// shell commands of send run ($r is the runner's id). perl tells a signal's
// end from an exit with 128 + its number, and runs under wrapper (a command
// that runs its arguments) when one is given.
End RunAndSend(const TempFolder& dir, const std::string& environment, const std::string& options,
               const std::string& send, const std::string& marker = "saved", const std::string& wrapper = "")
{
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; ulimit -c 0; " + environment + " XDG_DATA_HOME=" +
        ShellQuote(dir / "save") + " " + wrapper +
        " perl -e '$p = fork; if (!$p) { exec @ARGV; exit 127 } open(F, \">pid.new\"); print F $p; close F; "
        "rename \"pid.new\", \"pid\"; waitpid($p, 0); print \"\\nstatus $?\\n\"' " +
        ShellQuote(QS_RUNNER_PATH) + " -game game.win -output out.log " + options + " & w=$!; " +
        Await("$w", "-s pid") + "; r=$(cat pid); " + Await("$r", "-m " + marker + " out.log") + "; " + send +
        "wait $w";
    const ProcessRun run = RunProcess(script);
    End end;
    end.run = run.Describe();
    for (const std::string& line : run.Lines("status ")) end.status = std::stoi(line.substr(7));
    end.log = dir.Read("out.log");
    return end;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string DescribeStatus(int status)
{
    return (status & 0x7f) ? std::string("killed by ") + strsignal(status & 0x7f)
                           : "exit " + std::to_string(status >> 8);
}

// On a disk another program keeps busy each save's sync takes up to seconds
// (the disk's cache is emptied for it): the games there make a hundred saves
// where they make thousands on a quiet one, and a game that saves until it
// is ended pauses after each save, so that what the end has to put in place
// stays about a hundred saves as well. Either is still far more than the
// disk finishes in the moments the tests send their signals.
struct Disk {
    const char* name;
    bool busy;
    double manySaves;  // where a game makes many saves
    double pause;      // microseconds after each save of a game saving until ended
};
const Disk kDisks[] = {{"QuietDisk", false, 10000, 0}, {"BusyDisk", true, 100, 50000}};
// Where a test's folders lie: on the disk when it is busy, else with the
// other tests' (in memory under test.sh), quiet whatever other programs write.
std::string FolderBase(const Disk& disk) { return disk.busy ? TempFolder::OnDisk() : ::testing::TempDir(); }
std::string DiskName(const ::testing::TestParamInfo<Disk>& info) { return info.param.name; }
}  // namespace

class BusyDiskEnd : public ::testing::TestWithParam<Disk> {};
INSTANTIATE_TEST_SUITE_P(Disks, BusyDiskEnd, ::testing::ValuesIn(kDisks), DiskName);

// A step that saves file after file when SIGTERM comes and goes on through
// the grace time: the process ends with 143, the files at their names are
// n0.txt to n<k>.txt with nothing missing between, each whole, and no
// temporary is left, neither of a finished save nor of one the step had begun.
TEST_P(BusyDiskEnd, AStepSavingPastTheGraceTimeKeepsAWholePrefixOfItsSaves)
{
    const TempFolder dir(FolderBase(GetParam()));
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win",
                                    StepGame(Do("show_debug_message", {Text("saved")}) +
                                             SaveNumbered("n", 1e7, "more", GetParam().pause))));
    const BusyDisk disk(dir.Path(), GetParam().busy);
    const End end = RunAndSend(dir, "", "", "kill -TERM $r; ");
    ASSERT_NE(end.status, -1) << end.run << end.log;
    EXPECT_EQ(end.status >> 8, 143) << DescribeStatus(end.status) << "\n" << end.run << end.log;
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    std::vector<std::string> torn;
    const std::set<long> kept = Numbered(dir, "n", torn);
    EXPECT_EQ(torn, std::vector<std::string>{});
    ASSERT_FALSE(kept.empty()) << end.log;
    EXPECT_EQ(*kept.begin(), 0);
    EXPECT_EQ(*kept.rbegin(), long(kept.size()) - 1) << "a save is missing before the last kept";
}

namespace {
// A signal sent while the frame's end puts the many saves of its step at
// their names, and how the process must end.
struct PassRow {
    const char* name;
    std::string send;
    const char* options = "";
    int killedBy = 0;  // the signal that ends the process, as its parent sees it
    std::vector<int> exitCodes = {};  // else one of these exit codes (whichever signal was handled second)
};

}  // namespace

// The first step makes many saves (thousands; a hundred on a busy disk) and
// says "saved"; the next steps spin. The signals come while the frame's end
// renames them: the process ends as the table says for the signal, and
// every one of the saves, all made before the end began, is whole at its
// name, with no temporary left.
TEST_P(BusyDiskEnd, SignalsWhileTheFramesEndPutsManySavesInPlaceKeepThemAll)
{
    if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "perl is not installed: it tells how the runner ended";
    const std::string step = Var("frame") + Number(0) + "set.v.v eq\nbf later\n" +
                             SaveNumbered("m", GetParam().manySaves, "more") +
                             Do("show_debug_message", {Text("saved")}) + "b next\nlater:\n" + kStuck + "next:\n" +
                             Set("frame", Var("frame") + Number(1) + "add.v.v\n");
    const std::vector<uint8_t> game = StepGame(step);
    const std::vector<PassRow> rows = {
        // Stopped meanwhile, so that the game cannot take the request between the two.
        {.name = "TERM and INT", .send = "kill -STOP $r; kill -TERM $r; kill -INT $r; kill -CONT $r; ",
         .exitCodes = {128 + SIGTERM, 128 + SIGINT}},
        {.name = "TERM, then USR1", .send = "kill -STOP $r; kill -TERM $r; kill -USR1 $r; kill -CONT $r; ",
         .exitCodes = {128 + SIGUSR1, 128 + SIGTERM}},
        {.name = "SEGV", .send = "kill -SEGV $r; ", .killedBy = SIGSEGV},
        {.name = "PIPE", .send = "kill -PIPE $r; ", .killedBy = SIGPIPE},
    };
    std::vector<std::unique_ptr<TempFolder>> dirs;
    for (size_t i = 0; i < rows.size(); ++i) {
        dirs.push_back(std::make_unique<TempFolder>(FolderBase(GetParam())));
        ASSERT_TRUE(gamedata::WriteFile(*dirs.back() / "game.win", game));
    }
    const BusyDisk disk(dirs[0]->Path(), GetParam().busy);
    // Side by side: each waits for its runner.
    std::vector<End> ends(rows.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (size_t worker = 0; worker < rows.size(); ++worker) {
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < rows.size();) ends[i] = RunAndSend(*dirs[i], "", rows[i].options, rows[i].send);
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < rows.size(); ++i) {
        const PassRow& row = rows[i];
        const End& end = ends[i];
        SCOPED_TRACE(row.name);
        ASSERT_NE(end.status, -1) << end.run << end.log;
        if (row.killedBy) {
            EXPECT_EQ(end.status & 0x7f, row.killedBy) << DescribeStatus(end.status) << "\n" << end.log;
        }
        else EXPECT_TRUE(std::count(row.exitCodes.begin(), row.exitCodes.end(), end.status >> 8) && !(end.status & 0x7f))
            << DescribeStatus(end.status) << "\n" << end.log;
        EXPECT_EQ(Temporaries(*dirs[i]), std::vector<std::string>{});
        std::vector<std::string> torn;
        const std::set<long> kept = Numbered(*dirs[i], "m", torn);
        EXPECT_EQ(torn, std::vector<std::string>{});
        EXPECT_EQ(kept.size(), size_t(GetParam().manySaves)) << end.log;
    }
}

namespace {
// The test library, whose lib_exit(code) calls the C library's exit.
gamedata::ExtensionPackageEntry LibraryExit()
{
    gamedata::ExtensionFileEntry library;
    library.fileName = QS_TEST_EXTENSION;
    library.functions = {testgames::ExtensionFunction("lib_exit", 1, "ext_exit", {2})};
    gamedata::ExtensionPackageEntry package;
    package.folderName = "lib";
    package.files = {library};
    return package;
}

// The game ends in its first step; its game-end event says "ending", saves
// g0.txt, g1.txt, ... until it has made count saves (or, where seconds is
// given, for that long, pausing after each save), says "half" halfway, then
// saves end.txt and says "saved"; where asked, a library then ends the
// process with exit(0). With waitAfter ("ending" or "half") the event waits
// after saying that word until the file go is in its save area, so that
// what the test does there lands within the event however fast the machine
// saves.
std::vector<uint8_t> GameEndGame(double count, int seconds, double pause, bool libraryExits,
                                 const std::string& waitAfter = "")
{
    testgames::BytecodeGameParts game;
    const std::string i = Call("string", {Var("i")});
    const auto said = [&](const std::string& word) {
        return Do("show_debug_message", {Text(word)}) +
               (word == waitAfter ? "go_wait:\n" + Call("file_exists", {Text("go")}) + Number(1) +
                                        "set.v.v eq\nbf go_wait\n"
                                  : "");
    };
    const std::string until = seconds ? Call("get_timer", {}) + Var("until") + "set.v.v ge\nbt done\n" : "";
    const std::string save =
        until + Set("f", Call("file_text_open_write", {Text("g") + i + "add.v.v\n" + Text(".txt") + "add.v.v\n"})) +
        Do("file_text_write_string", {Var("f"), Text("v") + i + "add.v.v\n"}) + Do("file_text_close", {Var("f")}) +
        (seconds ? Pause(pause) : "") + Var("i") + Number(count / 2) + "set.v.v eq\nbf on\n" + said("half") +
        "on:\n";
    const std::string end = said("ending") +
                            Set("until", Call("get_timer", {}) + Number(seconds * 1e6) + "add.v.v\n") +
                            Repeat("i", count, save, "more") + "done:\n" + Set("f", Call("file_text_open_write", {Text("end.txt")})) +
                            Do("file_text_write_string", {Var("f"), Text("end")}) + Do("file_text_close", {Var("f")}) +
                            Do("show_debug_message", {Text("saved")}) +
                            (libraryExits ? Do("lib_exit", {Number(0)}) : "");
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", Do("game_end", {}));
    const int32_t ended = game.code.Add("gml_Object_obj_main_Other_3", end);
    EXPECT_GE(ended, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    game.events[7] = {{3, ended}};
    if (libraryExits) game.extensions = {LibraryExit()};
    return testgames::WriteBytecodeGame(game);
}

// A signal at one moment of the game's end.
struct GameEndRow {
    const char* name;
    std::string marker;  // sent once the log holds this
    std::string send;
    int signal;
    double saves = 0;  // none: as many as the disk's games make
    int seconds = 0;  // else the game end saves for this long, past the grace
    // The sanitizer build's stand-in for a slow disk: each rename of a save
    // takes a millisecond longer, so that the grace ends while they are put
    // at their names.
    std::string environment = "";
    bool libraryExits = false;  // a library's exit(0) ends the game end
};
}  // namespace

// A request to end that comes during the game's end, at each of its moments:
// as it starts, while its event saves, while its saves are put at their
// names (on this disk, and slowly), after its last save, and one whose game
// end outlasts the grace, ending it from the game end or by a library's
// exit. The process ends with 0 only once every save of the game end is at
// its name, else with 128 + the signal's number once the saves the game end
// made are at their names (a whole prefix); never is a temporary left.
// Neither the return from the runner's main nor a library's exit ends the
// process while an end by signal still puts the saves at their names.
TEST_P(BusyDiskEnd, ASignalDuringTheGameEndKeepsAWholePrefixOfItsSaves)
{
    const auto Saves = [](const GameEndRow& row) { return row.saves ? row.saves : GetParam().manySaves; };
    if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "perl is not installed: it tells how the runner ended";
    const std::string afterLast = Await("$r", "-e save/Game/end.txt") + "; kill -HUP $r; ";
    const std::vector<GameEndRow> rows = {
        {.name = "TERM as it starts", .marker = "ending", .send = "kill -TERM $r; ", .signal = SIGTERM},
        {.name = "INT while its event saves", .marker = "half", .send = "kill -INT $r; ", .signal = SIGINT},
        {.name = "TERM while its saves go to their names", .marker = "saved", .send = "kill -TERM $r; ",
         .signal = SIGTERM},
        {.name = "TERM while its saves go slowly to their names", .marker = "saved", .send = "kill -TERM $r; ",
         .signal = SIGTERM, .environment = "QS_SLOW_DISK=/Game/g"},
        {.name = "HUP after its last save", .marker = "saved", .send = afterLast, .signal = SIGHUP},
        {.name = "TERM, saving past the grace", .marker = "ending", .send = "kill -TERM $r; ", .signal = SIGTERM,
         .saves = 1e7, .seconds = 5},
        {.name = "TERM, saving past the grace, then a library's exit", .marker = "ending", .send = "kill -TERM $r; ",
         .signal = SIGTERM, .saves = 1e7, .seconds = 5,
         .environment = "QS_SLOW_DISK=/Game/g QS_SLOW_DISK_MS=10", .libraryExits = true},
    };
    std::vector<std::unique_ptr<TempFolder>> dirs;
    for (const GameEndRow& row : rows) {
        dirs.push_back(std::make_unique<TempFolder>(FolderBase(GetParam())));
        ASSERT_TRUE(gamedata::WriteFile(*dirs.back() / "game.win",
                                        GameEndGame(Saves(row), row.seconds, GetParam().pause, row.libraryExits)));
    }
    const BusyDisk disk(dirs[0]->Path(), GetParam().busy);
    std::vector<End> ends(rows.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < rows.size(); ++i)
        workers.emplace_back(
            [&, i] { ends[i] = RunAndSend(*dirs[i], rows[i].environment, "", rows[i].send, rows[i].marker); });
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < rows.size(); ++i) {
        const GameEndRow& row = rows[i];
        const End& end = ends[i];
        SCOPED_TRACE(row.name);
        ASSERT_NE(end.status, -1) << end.run << end.log;
        const int code = end.status >> 8;
        // 0 comes only when the game end finished within the grace; a row that
        // saves past it can still get there when the signal came late.
        EXPECT_TRUE(!(end.status & 0x7f) && (code == 128 + row.signal || code == 0))
            << DescribeStatus(end.status) << "\n" << end.log;
        EXPECT_EQ(Temporaries(*dirs[i]), std::vector<std::string>{}) << DescribeStatus(end.status);
        std::vector<std::string> torn;
        const std::set<long> kept = Numbered(*dirs[i], "g", torn);
        EXPECT_EQ(torn, std::vector<std::string>{});
        ASSERT_FALSE(kept.empty()) << end.log;
        EXPECT_EQ(*kept.begin(), 0);
        EXPECT_EQ(*kept.rbegin(), long(kept.size()) - 1) << "a save is missing before the last kept";
        // end.txt is the game end's last save, put at its name after all the
        // others: with it there, the whole prefix is every save it made.
        const bool ended = dirs[i]->Read("save/Game/end.txt") == "end";
        if (code == 0) {
            EXPECT_TRUE(ended) << "exit 0 without the game end's last save\n" << end.log;
        }
        if (ended && !row.seconds) {
            EXPECT_EQ(kept.size(), size_t(Saves(row))) << end.log;
        }
    }
}

namespace {
constexpr double kGameEndSaves = 5000;

// Why a run in a window under Xvfb cannot be made here, empty when it can.
std::string MissingForWindows()
{
    if (access("/usr/bin/perl", X_OK) != 0) return "perl is not installed: it tells how the runner ended";
    if (access("/usr/bin/Xvfb", X_OK) != 0) return "Xvfb is not installed: the window needs an X server";
    if (RunProcess("/usr/bin/python3 -c 'import Xlib'").exitCode != 0)
        return "python3-xlib is not installed: it closes the window";
    return "";
}

// The environment of a runner in a window on display, run in dir, where
// close.py closes it.
std::string WindowEnvironment(const testgames::XServer& display, const TempFolder& dir)
{
    dir.Write("close.py", testgames::kCloseWindowScript);
    // The X11 video driver loads D-Bus, which keeps blocks for the life of the process.
    dir.Write("leaks.supp", "leak:libdbus-1.so\n");
    return "DISPLAY=" + display.Name() + " SDL_VIDEODRIVER=x11 LSAN_OPTIONS=suppressions=" +
           ShellQuote(dir / "leaks.supp");
}
}  // namespace

// The window's close button, pressed during the game's end: as its event
// begins, while it saves, and twice while it saves. The game-end event runs
// whole however often the window is closed: the process ends with 0, with
// every one of its saves and its last one, end.txt, at their names. The event
// waits where the close comes until the closes were sent, so that a machine
// that saves fast cannot end it before them.
TEST_P(BusyDiskEnd, AWindowClosedDuringTheGameEndKeepsEverySaveOfIt)
{
    if (const std::string missing = MissingForWindows(); !missing.empty()) GTEST_SKIP() << missing;
    const testgames::XServer display;
    if (display.Name().empty()) GTEST_SKIP() << "no X server could be started";
    const double saves = std::min(kGameEndSaves, GetParam().manySaves);
    const std::string close = "/usr/bin/python3 close.py " + display.Name() + " $r >>closed.txt; ";
    const struct {
        const char* name;
        std::string marker;
        int closes;
    } rows[] = {
        {"closed as it begins", "ending", 1},
        {"closed while its event saves", "half", 1},
        {"closed twice while its event saves", "half", 2},
    };
    std::vector<std::unique_ptr<TempFolder>> dirs;
    for (size_t i = 0; i < std::size(rows); ++i) {
        dirs.push_back(std::make_unique<TempFolder>(FolderBase(GetParam())));
        ASSERT_TRUE(gamedata::WriteFile(*dirs.back() / "game.win", GameEndGame(saves, 0, 0, false, rows[i].marker)));
    }
    const BusyDisk disk(dirs[0]->Path(), GetParam().busy);
    std::vector<End> ends(std::size(rows));
    std::vector<std::thread> workers;
    for (size_t i = 0; i < std::size(rows); ++i) {
        workers.emplace_back([&, i] {
            std::string send;
            for (int n = 0; n < rows[i].closes; ++n) send += close;
            send += "mkdir -p save/Game; : >save/Game/go; ";
            ends[i] = RunAndSend(*dirs[i], WindowEnvironment(display, *dirs[i]), "", send, rows[i].marker);
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const End& end = ends[i];
        SCOPED_TRACE(rows[i].name);
        ASSERT_NE(end.status, -1) << end.run << end.log;
        ASSERT_EQ(Count(dirs[i]->Read("closed.txt"), "close sent"), size_t(rows[i].closes))
            << dirs[i]->Read("closed.txt") << end.run;
        EXPECT_EQ(end.status, 0) << DescribeStatus(end.status) << "\n" << end.log;
        EXPECT_EQ(Temporaries(*dirs[i]), std::vector<std::string>{});
        std::vector<std::string> torn;
        EXPECT_EQ(Numbered(*dirs[i], "g", torn).size(), size_t(saves)) << end.log;
        EXPECT_EQ(torn, std::vector<std::string>{});
        EXPECT_EQ(dirs[i]->Read("save/Game/end.txt"), "end") << end.log;
    }
}

namespace {
constexpr double kAskingSaves = 100;

// Saves the value of code (a text) as the file of that name.
std::string SaveValue(const std::string& name, const std::string& value)
{
    return Set("f", Call("file_text_open_write", {Text(name)})) + Do("file_text_write_string", {Var("f"), value}) +
           Do("file_text_close", {Var("f")});
}

std::string SaveText(const std::string& name, const std::string& text) { return SaveValue(name, Text(text)); }

// Waits until the file of that name is in the save area.
std::string AwaitFile(const std::string& name, const std::string& label)
{
    return label + ":\n" + Call("file_exists", {Text(name)}) + Number(1) + "set.v.v eq\nbf " + label + "\n";
}

// A game whose first step runs first (the rest of its steps do nothing) and
// whose game-end event runs gameEnd, then saves end.txt.
std::vector<uint8_t> FirstStepGame(const std::string& first, const std::string& gameEnd = "")
{
    testgames::BytecodeGameParts game;
    const std::string step = Var("frame") + Number(0) + "set.v.v eq\nbf next\n" + first + "next:\n" +
                             Set("frame", Var("frame") + Number(1) + "add.v.v\n");
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Set("frame", Number(0)));
    const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
    const int32_t ended = game.code.Add("gml_Object_obj_main_Other_3", gameEnd + SaveText("end.txt", "end"));
    EXPECT_GE(stepped, 0) << game.code.Error();
    EXPECT_GE(ended, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, stepped}};
    game.events[7] = {{3, ended}};
    return testgames::WriteBytecodeGame(game);
}

// Where a game asks to end and then goes on saving, and the game it hands
// over to when it does.
struct AskRow {
    const char* name;
    std::string step;  // its first step
    std::string gameEnd = "";  // its game-end event, before it saves end.txt
    std::string child = "";  // child.win's create event, when the row needs that game
};
}  // namespace

// The window's close button, pressed while the step that asked the game to
// end (game_end, game_restart, a game change) runs on, or while the game-end
// event of a restart runs: the code waits after "asked" until the close was
// sent and spins a second, in which the pump handles the close, then saves
// 100 files and step.txt. The close does not end that code, as it ends code
// of a game that has not asked: every save is at its name, the game-end
// event saved end.txt, and the process ends with 0. The close ends the
// process's games: the game it asked to change to never starts (it would
// save child.txt), nor does the restarted game (whose game end would run
// again and save frame.txt as 0, the frame its start sets).
TEST(WindowCloseAfterTheEndWasAsked, TheCodeAfterTheAskRunsToItsEndWithEverySave)
{
    if (const std::string missing = MissingForWindows(); !missing.empty()) GTEST_SKIP() << missing;
    const testgames::XServer display;
    if (display.Name().empty()) GTEST_SKIP() << "no X server could be started";
    const std::string saving = Do("show_debug_message", {Text("asked")}) + AwaitFile("go", "go_wait") + Spin(1) +
                               SaveNumbered("g", kAskingSaves, "more") + SaveText("step.txt", "step");
    // The first game, started again after the child's end, only ends.
    const std::string change = Call("kvw_player_restarted", {}) + "conv.v.b\nbt back\n" +
                               Do("kvw_player_run", {Text("child.win"), Text("sub"), Number(0), Number(0)}) + saving +
                               "b next\nback:\n" + Do("game_end", {});
    // Only the game end of the restart saves: the restarted game's end follows it.
    const std::string onceSaving = Call("file_exists", {Text("began.txt")}) + "conv.v.b\nbt ended\n" +
                                   SaveText("began.txt", "began") + saving + "ended:\n";
    const std::vector<AskRow> rows = {
        {.name = "game_end", .step = Do("game_end", {}) + saving},
        {.name = "game_restart", .step = Do("game_restart", {}) + saving},
        {.name = "a game change", .step = change, .child = SaveText("child.txt", "child") + Do("game_end", {})},
        {.name = "the game end of a restart", .step = Do("game_restart", {}), .gameEnd = onceSaving},
    };
    std::vector<std::unique_ptr<TempFolder>> dirs;
    for (const AskRow& row : rows) {
        dirs.push_back(std::make_unique<TempFolder>());
        const std::string frame = SaveValue("frame.txt", Call("string", {Var("frame")}));
        ASSERT_TRUE(gamedata::WriteFile(*dirs.back() / "game.win", FirstStepGame(row.step, row.gameEnd + frame)));
        if (!row.child.empty()) {
            testgames::BytecodeGameParts child;
            child.events[0] = {{0, child.code.Add("gml_Object_obj_main_Create_0", row.child)}};
            ASSERT_TRUE(gamedata::WriteFile(*dirs.back() / "child.win", testgames::WriteBytecodeGame(child)));
        }
    }
    std::vector<End> ends(rows.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < rows.size(); ++i) {
        workers.emplace_back([&, i] {
            const std::string send = "/usr/bin/python3 close.py " + display.Name() +
                                     " $r >>closed.txt; mkdir -p save/Game; : >save/Game/go; ";
            ends[i] = RunAndSend(*dirs[i], WindowEnvironment(display, *dirs[i]), "", send, "asked");
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < rows.size(); ++i) {
        const End& end = ends[i];
        SCOPED_TRACE(rows[i].name);
        ASSERT_NE(end.status, -1) << end.run << end.log;
        ASSERT_EQ(Count(dirs[i]->Read("closed.txt"), "close sent"), 1u) << dirs[i]->Read("closed.txt") << end.run;
        EXPECT_EQ(end.status, 0) << DescribeStatus(end.status) << "\n" << end.log;
        EXPECT_EQ(Count(end.run, "closed while code ran"), 0u) << end.run;
        std::vector<std::string> torn;
        EXPECT_EQ(Numbered(*dirs[i], "g", torn).size(), size_t(kAskingSaves)) << end.log;
        EXPECT_EQ(torn, std::vector<std::string>{});
        EXPECT_EQ(dirs[i]->Read("save/Game/step.txt"), "step") << end.log;
        EXPECT_EQ(dirs[i]->Read("save/Game/end.txt"), "end") << end.log;
        EXPECT_EQ(dirs[i]->Read("save/Game/frame.txt"), "1") << "the game end ran after a new start\n" << end.log;
        EXPECT_EQ(Saved(*dirs[i], "child.txt"), std::vector<std::string>{}) << "the next game ran\n" << end.log;
        EXPECT_EQ(Temporaries(*dirs[i]), std::vector<std::string>{});
    }
}

namespace {
// A request to end at a moment where the runner, not the game, holds the
// step: the step saves s0.txt to s5.txt and says "saved", each rename of them
// taking a second (the sanitizer build's stand-in for a slow disk), longer
// together than the grace.
struct GraceRow {
    const char* name;
    std::string first;  // what the first step does after "saved"
    std::string send;   // sent once "saved" is in the log
};
}  // namespace

// A request sent while the step runs on after its saves (the step waits for
// the file sent, which the test makes once the signal is sent), its saves
// finished after the step or by the step itself when it tests one of them;
// and a request sent while the frame's end puts the saves at their names.
// The game is never stuck: the time the runner spends finishing its saves
// does not count against the grace, so the request is taken, the game-end
// event saves end.txt and the process ends with 0, every save at its name.
// Beside another program's writes the disk answers more slowly, which only
// makes the end take longer; a disk whose sync has not come back
// for the stall time has stopped answering, and the runner may say so and
// end with 128 + the signal's number, a whole prefix of the saves kept.
TEST_P(BusyDiskEnd, ARequestIsTakenHoweverLongTheRunnerTakesToFinishTheStepsSaves)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in for a slow disk is built into the sanitizer build only";
#endif
    if (const std::string missing = MissingForWindows(); !missing.empty()) GTEST_SKIP() << missing;
    const testgames::XServer display;
    if (display.Name().empty()) GTEST_SKIP() << "no X server could be started";
    const std::string sent = AwaitFile("sent", "sent_wait");
    const std::vector<GraceRow> rows = {
        {.name = "TERM during the step", .first = sent, .send = "kill -TERM $r; : >save/Game/sent; "},
        {.name = "INT during the step, which finishes its saves itself",
         .first = sent + Do("file_exists", {Text("s0.txt")}), .send = "kill -INT $r; : >save/Game/sent; "},
        {.name = "HUP while the frame's end puts the saves at their names", .first = "",
         .send = Await("$r", "-e save/Game/s0.txt") + "; kill -HUP $r; "},
    };
    std::vector<std::unique_ptr<TempFolder>> dirs;
    for (const GraceRow& row : rows) {
        dirs.push_back(std::make_unique<TempFolder>(FolderBase(GetParam())));
        const std::string first = SaveNumbered("s", 6, "six") + Do("show_debug_message", {Text("saved")}) + row.first;
        ASSERT_TRUE(gamedata::WriteFile(*dirs.back() / "game.win", FirstStepGame(first)));
    }
    const BusyDisk disk(dirs[0]->Path(), GetParam().busy);
    std::vector<End> ends(rows.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < rows.size(); ++i) {
        workers.emplace_back([&, i] {
            const std::string environment =
                WindowEnvironment(display, *dirs[i]) + " QS_SLOW_DISK=/Game/s QS_SLOW_DISK_MS=1000";
            ends[i] = RunAndSend(*dirs[i], environment, "", rows[i].send);
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < rows.size(); ++i) {
        const End& end = ends[i];
        SCOPED_TRACE(rows[i].name);
        ASSERT_NE(end.status, -1) << end.run << end.log;
        EXPECT_EQ(Temporaries(*dirs[i]), std::vector<std::string>{});
        std::vector<std::string> torn;
        const std::set<long> kept = Numbered(*dirs[i], "s", torn);
        EXPECT_EQ(torn, std::vector<std::string>{});
        if (Count(end.run, "the disk has not answered") > 0) {
            EXPECT_TRUE(!(end.status & 0x7f) && (end.status >> 8) > 128) << DescribeStatus(end.status) << "\n" << end.log;
            EXPECT_TRUE(kept.empty() || *kept.rbegin() == long(kept.size()) - 1) << "a save is missing before the last kept";
            continue;
        }
        EXPECT_EQ(end.status, 0) << DescribeStatus(end.status) << "\n" << end.log;
        EXPECT_EQ(dirs[i]->Read("save/Game/end.txt"), "end") << end.log;
        EXPECT_EQ(kept, (std::set<long>{0, 1, 2, 3, 4, 5})) << end.log;
    }
}

namespace {
// A game that saves p<n>.txt holding "v<n>" in its step n and says "saved"
// after its first save and "ahead" after its twenty-first; once the file go
// is in its save area, that step saves last.txt (the number of saves made)
// and takes the road. Its game-end event saves end.txt (the same number). A
// game started again after a game change ends at once.
std::vector<uint8_t> SavingStepsGame(const std::string& road, bool libraryExits)
{
    testgames::BytecodeGameParts game;
    const std::string n = Call("string", {Var("frame")});
    const std::string restarted = Call("kvw_player_restarted", {}) + "conv.v.b\n";
    const std::string step =
        restarted + "bt back\n" +
        Set("f", Call("file_text_open_write", {Text("p") + n + "add.v.v\n" + Text(".txt") + "add.v.v\n"})) +
        Do("file_text_write_string", {Var("f"), Text("v") + n + "add.v.v\n"}) + Do("file_text_close", {Var("f")}) +
        IfEqual(Var("frame"), Number(0), Do("show_debug_message", {Text("saved")})) +
        IfEqual(Var("frame"), Number(20), Do("show_debug_message", {Text("ahead")})) +
        Set("frame", Var("frame") + Number(1) + "add.v.v\n") +
        IfEqual(Call("file_exists", {Text("go")}), Number(1), SaveValue("last.txt", n) + road) + "b done\nback:\n" +
        Do("game_end", {}) + "done:\n";
    const std::string gameEnd = restarted + "bt skip\n" + SaveValue("end.txt", n) + "skip:\n";
    game.events[0] = {{0, game.code.Add("gml_Object_obj_main_Create_0", Set("frame", Number(0)))}};
    game.events[3] = {{0, game.code.Add("gml_Object_obj_main_Step_0", step)}};
    game.events[7] = {{3, game.code.Add("gml_Object_obj_main_Other_3", gameEnd)}};
    EXPECT_EQ(game.code.Error(), "");
    if (libraryExits) game.extensions = {LibraryExit()};
    return testgames::WriteBytecodeGame(game);
}

// A road out of the process, taken while the finisher still has the saves
// of many steps to put at their names.
struct FinishRow {
    const char* name;
    std::string road = "";   // the game's code that takes it, once go is there
    std::string send = "";   // else what the test sends ($r is the runner's id)
    int status = 0;          // as the parent sees it
    const char* options = "";
    bool keepsAll = true;    // all but a kill that no process can catch
    bool child = false;      // the road starts child.win, which saves child.txt
    bool libraryExits = false;  // the road is the test library's exit
    // A library's exit skips the runner's shutdown: what was not freed then is no leak.
    const char* environment = "";
};
}  // namespace

// A game saving a file in every step, each rename of them held by the test
// build's stand-in for a slow disk until the test opens it, beside another
// program's writes to the same disk: the steps go on, counted by the game,
// while their saves wait behind them; the test then opens the disk and the
// process is ended by each road out of it while the runner still puts the
// saves at their names. Once the process has exited, every save the game
// made is whole at its name, in the order made (a kill that no process can
// catch keeps a whole prefix of them), and no temporary is left.
TEST(DiskEnd, StepsGoOnWhileTheirSavesAreFinishedAndEveryRoadOutKeepsThem)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in for a slow disk is built into the sanitizer build only";
#endif
    if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "perl is not installed: it tells how the runner ended";
    const std::string go = ": >save/Game/go; ";
    const std::vector<FinishRow> rows = {
        {.name = "game_end", .road = Do("game_end", {})},
        {.name = "a fatal error", .road = Do("show_error", {Text("stop"), Number(1)}), .status = 1 << 8},
        {.name = "an error of the interpreter", .road = "pushi.e 1\npushi.e 0\ndiv.i.i\npopz.i\n",
         .status = 255 << 8},
        {.name = "a library's exit", .road = Do("lib_exit", {Number(0)}), .libraryExits = true,
         .environment = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"},
        {.name = "a game change", .road = Do("kvw_player_run", {Text("child.win"), Text("sub"), Number(0), Number(0)}),
         .child = true},
        {.name = "the exit option's game", .road = Do("game_end", {}), .options = "-exit child.win", .child = true},
        {.name = "SIGTERM, taken", .send = "kill -TERM $r; "},
        {.name = "SIGUSR1", .send = "kill -USR1 $r; ", .status = SIGUSR1},
        {.name = "SIGSEGV", .send = "kill -SEGV $r; ", .status = SIGSEGV},
        {.name = "SIGPIPE", .send = "kill -PIPE $r; ", .status = SIGPIPE},
        {.name = "SIGKILL", .send = "kill -KILL $r; ", .status = SIGKILL, .keepsAll = false},
    };
    std::vector<std::unique_ptr<TempFolder>> dirs;
    for (const FinishRow& row : rows) {
        dirs.push_back(std::make_unique<TempFolder>(TempFolder::OnDisk()));
        const TempFolder& dir = *dirs.back();
        ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", SavingStepsGame(row.road, row.libraryExits)));
        if (row.child) {
            testgames::BytecodeGameParts child;
            child.events[0] = {
                {0, child.code.Add("gml_Object_obj_main_Create_0", SaveText("child.txt", "child") + Do("game_end", {}))}};
            ASSERT_TRUE(gamedata::WriteFile(dir / "child.win", testgames::WriteBytecodeGame(child)));
        }
    }
    const BusyDisk disk(dirs[0]->Path(), true);
    std::vector<End> ends(rows.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < rows.size(); ++i) {
        workers.emplace_back([&, i] {
            const std::string environment = std::string(rows[i].environment) +
                                            " QS_SLOW_DISK=/Game/p QS_SLOW_DISK_MS=20 QS_SLOW_DISK_UNTIL=" +
                                            ShellQuote(*dirs[i] / "open");
            // Noted before the disk is opened: the game went 20 steps past its first save, still not at its name.
            const std::string send = "if grep -q ahead out.log && [ ! -e save/Game/p0.txt ]; then : >ahead; fi; "
                                     ": >open; " +
                                     (rows[i].road.empty() ? rows[i].send : go);
            ends[i] = RunAndSend(*dirs[i], environment, rows[i].options, send, "ahead");
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < rows.size(); ++i) {
        const FinishRow& row = rows[i];
        const End& end = ends[i];
        const TempFolder& dir = *dirs[i];
        SCOPED_TRACE(row.name);
        ASSERT_NE(end.status, -1) << end.run << end.log;
        EXPECT_NE(dir.Read("ahead"), "<missing>") << "the steps waited for their saves\n" << end.log;
        EXPECT_EQ(end.status, row.status) << DescribeStatus(end.status) << "\n" << end.run << end.log;
        std::vector<std::string> torn;
        const std::set<long> kept = Numbered(dir, "p", torn);
        EXPECT_EQ(torn, std::vector<std::string>{});
        EXPECT_TRUE(kept.empty() || *kept.rbegin() == long(kept.size()) - 1) << "a save is missing before the last kept";
        if (!row.keepsAll) continue;
        EXPECT_GE(kept.size(), 21u) << end.log;
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
        // The number of saves made, where the game said it.
        const std::string made = dir.Read(dir.Read("save/Game/end.txt") != "<missing>" ? "save/Game/end.txt"
                                                                                        : "save/Game/last.txt");
        if (made != "<missing>") {
            EXPECT_EQ(std::to_string(kept.size()), made) << end.log;
        } else {
            EXPECT_FALSE(row.send.empty()) << "the road's step saved no last.txt\n" << end.log;
        }
        if (row.child) {
            EXPECT_EQ(Saved(dir, "child.txt"), std::vector<std::string>{"child.txt"}) << end.log;
        }
    }
}

// A second signal that ends the process at once, sent after a request the
// game did not take: the process ends with 128 + its number, whether it is a
// crash signal or SIGPIPE, in a window and in a -headless run; the step's
// saves are kept.
TEST(DiskEnd, ACrashOrBrokenPipeAfterAnUntakenRequestEndsWith128PlusItsNumber)
{
    if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "perl is not installed: it tells how the runner ended";
    const std::string step = SaveNumbered("s", 3, "few") + Do("show_debug_message", {Text("saved")}) + kStuck;
    struct Row {
        int signal;
        const char* options;
    };
    const std::vector<Row> rows = {{SIGPIPE, ""}, {SIGSEGV, ""}, {SIGABRT, ""}, {SIGSEGV, "-headless"},
                                   {SIGABRT, "-headless"}, {SIGPIPE, "-headless"}};
    std::vector<End> ends(rows.size());
    std::vector<std::unique_ptr<TempFolder>> dirs;
    std::vector<std::thread> workers;
    for (size_t i = 0; i < rows.size(); ++i) {
        dirs.push_back(std::make_unique<TempFolder>());
        ASSERT_TRUE(gamedata::WriteFile(*dirs.back() / "game.win", StepGame(step)));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        workers.emplace_back([&, i] {
            // The second signal once the request was handled: no longer
            // pending for the process, the game stuck for a minute.
            const std::string send = "kill -TERM $r; " + Await("$r", "-m '^ShdPnd:[[:space:]]*0*$' /proc/$r/status") +
                                     "; sleep 0.2; kill -" + std::to_string(rows[i].signal) + " $r; ";
            ends[i] = RunAndSend(*dirs[i], "", rows[i].options, send);
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(std::string(strsignal(rows[i].signal)) + " " + rows[i].options);
        EXPECT_EQ(ends[i].status, (128 + rows[i].signal) << 8) << DescribeStatus(ends[i].status) << "\n"
                                                               << ends[i].run << ends[i].log;
        std::vector<std::string> torn;
        EXPECT_EQ(Numbered(*dirs[i], "s", torn), (std::set<long>{0, 1, 2})) << ends[i].log;
        EXPECT_EQ(Temporaries(*dirs[i]), std::vector<std::string>{});
    }
}

// Two signals at the same instant, one a request to end and the other a
// crash signal or SIGPIPE, sent with no gap between them or both at once to
// a stopped runner (either may then be handled first), in a window and in a
// -headless run: whichever of them is the second, the process ends with 128
// + its number, not by the signal nor with a crash's 1, and the step's saves
// are kept.
TEST(DiskEnd, TwoSignalsAtTheSameInstantEndWith128PlusTheSecondsNumber)
{
    if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "perl is not installed: it tells how the runner ended";
    const std::string step = SaveNumbered("s", 3, "few") + Do("show_debug_message", {Text("saved")}) + kStuck;
    struct Row {
        int first, second;
        bool together;  // sent to a stopped runner
        const char* options;
    };
    const std::vector<Row> rows = {
        {SIGTERM, SIGPIPE, false, ""},           {SIGTERM, SIGSEGV, false, ""},
        {SIGTERM, SIGSEGV, false, "-headless"},  {SIGINT, SIGABRT, false, "-headless"},
        {SIGPIPE, SIGTERM, true, ""},            {SIGSEGV, SIGHUP, true, "-headless"},
    };
    // Each row a few times: which thread takes which signal varies.
    constexpr int kTimes = 2;
    std::vector<End> ends(rows.size() * kTimes);
    std::vector<std::unique_ptr<TempFolder>> dirs;
    for (size_t i = 0; i < ends.size(); ++i) {
        dirs.push_back(std::make_unique<TempFolder>());
        ASSERT_TRUE(gamedata::WriteFile(*dirs.back() / "game.win", StepGame(step)));
    }
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (size_t worker = 0; worker < ends.size(); ++worker) {
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < ends.size();) {
                const Row& row = rows[i / kTimes];
                const std::string both =
                    "kill -" + std::to_string(row.first) + " $r; kill -" + std::to_string(row.second) + " $r; ";
                ends[i] = RunAndSend(*dirs[i], "", row.options,
                                     row.together ? "kill -STOP $r; " + both + "kill -CONT $r; " : both);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < ends.size(); ++i) {
        const Row& row = rows[i / kTimes];
        SCOPED_TRACE(std::string(strsignal(row.first)) + ", then " + strsignal(row.second) + " " + row.options +
                     (row.together ? " (together)" : ""));
        const int status = ends[i].status;
        EXPECT_TRUE(status == (128 + row.first) << 8 || status == (128 + row.second) << 8)
            << DescribeStatus(status) << "\n" << ends[i].run << ends[i].log;
        std::vector<std::string> torn;
        EXPECT_EQ(Numbered(*dirs[i], "s", torn), (std::set<long>{0, 1, 2})) << ends[i].log;
        EXPECT_EQ(Temporaries(*dirs[i]), std::vector<std::string>{});
    }
}

// A disk that stops answering (the test build holds every sync and rename of
// a name holding "held"), in the middle of the end of a request that the game
// stuck in a spin did not take, or while the runner finishes the step's saves
// after a request during the step: the process still ends, with 143, once
// nothing has answered for the stall time (in the second case the runner's
// wait counts as the game's again, and the log says why); the save before the
// held one is at its name, and the held one and the one after it keep their
// old files whole.
TEST(DiskEnd, ADiskThatStopsAnsweringEndsTheProcessWithTheOldFilesWhole)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in for a disk that stops answering is built into the sanitizer build only";
#endif
    const std::string saves = Set("f", Call("file_text_open_write", {Text("a.txt")})) +
                              Do("file_text_write_string", {Var("f"), Text("new a")}) + Do("file_text_close", {Var("f")}) +
                              Set("f", Call("file_text_open_write", {Text("held.txt")})) +
                              Do("file_text_write_string", {Var("f"), Text("new held")}) +
                              Do("file_text_close", {Var("f")}) +
                              Set("f", Call("file_text_open_write", {Text("z.txt")})) +
                              Do("file_text_write_string", {Var("f"), Text("new z")}) + Do("file_text_close", {Var("f")}) +
                              Do("show_debug_message", {Text("saved")});
    const struct {
        const char* name;
        std::string after;  // the step's code after its saves
        std::string send;
        bool runnerWaits;   // the runner, not the game, holds the request
    } rows[] = {
        {"the game spins", kStuck, "kill -TERM $r; ", false},
        {"the runner finishes the step's saves", AwaitFile("sent", "sent_wait"), "kill -TERM $r; : >save/Game/sent; ",
         true},
    };
    std::vector<std::unique_ptr<TempFolder>> dirs;
    for (const auto& row : rows) {
        dirs.push_back(std::make_unique<TempFolder>());
        const TempFolder& dir = *dirs.back();
        ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", StepGame(saves + row.after)));
        fs::create_directories(dir / "save/Game");
        dir.Write("save/Game/held.txt", "old held");
        dir.Write("save/Game/z.txt", "old z");
    }
    std::vector<End> ends(std::size(rows));
    std::vector<std::thread> workers;
    for (size_t i = 0; i < std::size(rows); ++i)
        workers.emplace_back([&, i] { ends[i] = RunAndSend(*dirs[i], "QS_HOLD_DISK=held", "", rows[i].send); });
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const End& end = ends[i];
        const TempFolder& dir = *dirs[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(end.status, 143 << 8) << DescribeStatus(end.status) << "\n" << end.run << end.log;
        // The line says when the process really ends: a thread that the disk holds keeps it until then.
        EXPECT_EQ(Count(end.run, "A request to end (signal 15) was not taken: the disk has not answered the step's "
                                 "saves for 10 seconds: the process ends with 143, without the saves not yet at "
                                 "their names, once the disk gives back the sync or rename it holds"),
                  rows[i].runnerWaits ? 1u : 0u)
            << end.run;
        EXPECT_EQ(dir.Read("save/Game/a.txt"), "new a");
        EXPECT_EQ(dir.Read("save/Game/held.txt"), "old held");
        EXPECT_EQ(dir.Read("save/Game/z.txt"), "old z");
    }
}

namespace {
// A program that runs its arguments with the system's syncs of whole disks
// (syncfs, sync) forbidden: a process that makes one is killed by SIGSYS.
// Says "no filter" and runs nothing where the system gives no such filter.
std::string NoWholeDiskSyncScript()
{
#if defined(__x86_64__)
    const std::string arch = std::to_string(AUDIT_ARCH_X86_64);
    const std::string syncfs = std::to_string(SYS_syncfs), sync = std::to_string(SYS_sync);
    return "import ctypes, os, struct, sys\n"
           "code = [(0x20, 0, 0, 4), (0x15, 0, 3, " + arch + "), (0x20, 0, 0, 0), (0x15, 2, 0, " + syncfs +
           "), (0x15, 1, 0, " + sync + "), (0x06, 0, 0, 0x7fff0000), (0x06, 0, 0, 0x80000000)]\n"
           "words = ctypes.create_string_buffer(b''.join(struct.pack('=HBBI', *c) for c in code))\n"
           "class Program(ctypes.Structure):\n"
           "    _fields_ = [('length', ctypes.c_ushort), ('filter', ctypes.c_void_p)]\n"
           "program = Program(len(code), ctypes.addressof(words))\n"
           "libc = ctypes.CDLL(None, use_errno=True)\n"
           "if libc.prctl(38, 1, 0, 0, 0) != 0 or libc.prctl(22, 2, ctypes.byref(program), 0, 0) != 0:\n"
           "    print('no filter')\n"
           "    sys.exit(0)\n"
           "os.execvp(sys.argv[1], sys.argv[1:])\n";
#else
    return "print('no filter')\n";
#endif
}
}  // namespace

// No road out of a frame or of the process syncs a whole disk, which would
// wait for every other program's writes to it: the saves of a step that
// ended the game and of its game end, a request to end taken after the step's saves, and a signal
// that ends the process at once while the step's saves wait. Each runner
// runs where such a sync kills it; each ends as it should, with every save
// at its name.
TEST(DiskEnd, NoRoadSyncsAWholeDisk)
{
    if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "perl is not installed: it tells how the runner ended";
    const TempFolder probe(TempFolder::OnDisk());
    probe.Write("nosync.py", NoWholeDiskSyncScript());
    const ProcessRun filtered = RunProcess("cd " + ShellQuote(probe.Path()) + " && /usr/bin/python3 nosync.py true");
    if (filtered.output.find("no filter") != std::string::npos || filtered.exitCode != 0)
        GTEST_SKIP() << "no system call filter can be had here: " << filtered.Describe();
    const std::string sent = AwaitFile("sent", "sent_wait");
    const struct {
        const char* name;
        std::string after;  // the first step's code after its saves
        std::string send;
        int status;         // as its parent sees it
    } rows[] = {
        {"the frame's end and the game end", Do("game_end", {}), "", 0},
        {"a request to end, taken", sent, "kill -TERM $r; : >save/Game/sent; ", 0},
        {"a signal that ends the process at once", sent, "kill -USR1 $r; ", SIGUSR1},
    };
    std::vector<std::unique_ptr<TempFolder>> dirs;
    for (const auto& row : rows) {
        dirs.push_back(std::make_unique<TempFolder>(TempFolder::OnDisk()));
        const std::string first = SaveNumbered("s", 3, "few") + Do("show_debug_message", {Text("saved")}) + row.after;
        ASSERT_TRUE(gamedata::WriteFile(*dirs.back() / "game.win", FirstStepGame(first)));
        dirs.back()->Write("nosync.py", NoWholeDiskSyncScript());
    }
    std::vector<End> ends(std::size(rows));
    std::vector<std::thread> workers;
    for (size_t i = 0; i < std::size(rows); ++i)
        workers.emplace_back(
            [&, i] { ends[i] = RunAndSend(*dirs[i], "", "", rows[i].send, "saved", "/usr/bin/python3 nosync.py"); });
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const End& end = ends[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(end.status, rows[i].status << (rows[i].status ? 0 : 8))
            << DescribeStatus(end.status) << "\n" << end.run << end.log;
        std::vector<std::string> torn;
        EXPECT_EQ(Numbered(*dirs[i], "s", torn), (std::set<long>{0, 1, 2})) << end.log;
        EXPECT_EQ(torn, std::vector<std::string>{});
        EXPECT_EQ(dirs[i]->Read("save/Game/end.txt"), rows[i].status ? "<missing>" : "end") << end.log;
        EXPECT_EQ(Temporaries(*dirs[i]), std::vector<std::string>{});
    }
}

namespace {
constexpr int kSavedBetween = 4;

// The files a.txt and b<j>.txt of the save area are those of a prefix of the
// saves of a game that, in each step s, saves a.txt ("1:<s>"), then b0.txt
// to b<kSavedBetween - 1>.txt ("<s>"), then a.txt again ("2:<s>").
bool APrefixOfTheSavesMade(const TempFolder& dir, std::string& files)
{
    std::vector<std::string> names = {"a.txt"}, left, state;
    for (int j = 0; j < kSavedBetween; ++j) names.push_back("b" + std::to_string(j) + ".txt");
    for (const std::string& name : names) {
        left.push_back(dir.Read("save/Game/" + name));
        files += name + "=" + left.back() + " ";
    }
    state.assign(names.size(), "<missing>");
    for (int step = 0; step < 100000; ++step) {
        const std::string s = std::to_string(step);
        std::vector<std::pair<size_t, std::string>> saves = {{0, "1:" + s}};
        for (size_t j = 1; j < names.size(); ++j) saves.push_back({j, s});
        saves.push_back({0, "2:" + s});
        for (const auto& [file, text] : saves) {
            if (state == left) return true;
            state[file] = text;
        }
    }
    return false;
}
}  // namespace

// A game saving a.txt, then other files, then a.txt again in every step is
// killed (SIGKILL) at each point between the finisher's renames of its first
// steps, where the test build's stand-in stops the finisher: the files left
// are always those of a prefix of the saves in the order the game made them
// (never the other files of a step beside the a.txt of the step before).
TEST(DiskEnd, AKillBetweenAnyTwoRenamesKeepsAPrefixOfTheSavesWithANameSavedTwiceInAStep)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in that stops the finisher is built into the sanitizer build only";
#endif
    if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "perl is not installed: it tells how the runner ended";
    const std::string n = Call("string", {Var("frame")});
    std::string step = SaveValue("a.txt", Text("1:") + n + "add.v.v\n");
    for (int j = 0; j < kSavedBetween; ++j) step += SaveValue("b" + std::to_string(j) + ".txt", n);
    step += SaveValue("a.txt", Text("2:") + n + "add.v.v\n") +
            IfEqual(Var("frame"), Number(0), Do("show_debug_message", {Text("saved")})) +
            Set("frame", Var("frame") + Number(1) + "add.v.v\n");
    // Every point from before the first rename to past the third step's first.
    constexpr int kStops = 2 * (kSavedBetween + 2) + 2;
    std::vector<std::unique_ptr<TempFolder>> dirs;
    for (int i = 0; i < kStops; ++i) {
        dirs.push_back(std::make_unique<TempFolder>());
        ASSERT_TRUE(gamedata::WriteFile(*dirs.back() / "game.win", StepGame(step)));
    }
    std::vector<End> ends(kStops);
    std::vector<std::thread> workers;
    for (int i = 0; i < kStops; ++i) {
        workers.emplace_back([&, i] {
            const std::string environment =
                "QS_STOP_AFTER_RENAMES=" + std::to_string(i) + " QS_STOPPED=" + ShellQuote(*dirs[i] / "stopped");
            ends[i] = RunAndSend(*dirs[i], environment, "", Await("$r", "-e stopped") + "; kill -KILL $r; ");
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (int i = 0; i < kStops; ++i) {
        SCOPED_TRACE("stopped after " + std::to_string(i) + " renames");
        const End& end = ends[i];
        EXPECT_NE(dirs[i]->Read("stopped"), "<missing>") << end.run << end.log;
        EXPECT_EQ(end.status, SIGKILL) << DescribeStatus(end.status) << "\n" << end.run << end.log;
        std::string files;
        EXPECT_TRUE(APrefixOfTheSavesMade(*dirs[i], files)) << files;
    }
}

}  // namespace QS_FILE_ID
