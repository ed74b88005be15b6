// Requests to end from outside (SIGTERM, SIGINT, SIGHUP) at random moments,
// with the runner's core kept busy: each run ends, and a game's end still
// runs and saves whole.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"
#include "support/XServer.h"

namespace QS_FILE_ID {

namespace {
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What the game end saves: long enough to take several writes.
const std::string kSaved(20000, 'x');

// A game that says "step" at each step and saves end.txt in its game end.
std::vector<uint8_t> GameSavingAtItsEnd()
{
    testgames::BytecodeGameParts game;
    const int32_t step =
        game.code.Add("gml_Object_obj_main_Step_0", "push.s \"step\"\nconv.s.v\ncall.i @show_debug_message 1\npopz.v");
    const int32_t end = game.code.Add("gml_Object_obj_main_Other_3", testgames::WriteTextFile("end.txt", kSaved));
    EXPECT_GE(step, 0) << game.code.Error();
    EXPECT_GE(end, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    game.events[7] = {{3, end}};
    return testgames::WriteBytecodeGame(game);
}

// One core the test may use: the runner and the busy loops share it.
int OneCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    for (int core = CPU_SETSIZE - 1; core >= 0; --core)
        if (CPU_ISSET(core, &set)) return core;
    return 0;
}

// Shell text that starts busy loops on core (each ends by itself within two
// minutes) and one that stops them.
std::string StartBusy(int core)
{
    std::string text = "busy=; for k in 1 2 3; do taskset -c " + std::to_string(core) +
                       " timeout 120 sh -c 'while :; do :; done' & busy=\"$busy $!\"; done; ";
    return text;
}
const char* const kStopBusy = "kill $busy 2>/dev/null; wait $busy 2>/dev/null; ";
}  // namespace

// Each signal, many times, at a random moment after the first step: the
// game end runs and its file is whole, and the process ends with 0.
TEST(RunEndSignals, ASignalAtAnyMomentEndsTheGameWithItsSaveWhole)
{
    if (access("/usr/bin/taskset", X_OK) != 0) GTEST_SKIP() << "taskset is not installed: it keeps the core busy";
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", GameSavingAtItsEnd()));
    std::mt19937 random(std::random_device{}());
    const std::string core = std::to_string(OneCore());
    const char* const signals[] = {"HUP", "TERM", "INT"};
    for (int run = 0; run < 9; ++run) {
        const std::string signal = signals[run % 3];
        const int delayMs = static_cast<int>(random() % 500);
        SCOPED_TRACE(signal + " " + std::to_string(delayMs) + " ms after the first step");
        std::filesystem::remove_all(dir / "save");
        // The signal waits for the first step (a slow start is not a fault),
        // then for the random moment.
        const std::string script =
            "cd " + ShellQuote(dir.Path()) + "; rm -f run.txt; " + StartBusy(OneCore()) +
            "XDG_DATA_HOME=" + ShellQuote(dir / "save") + " taskset -c " + core + " " + ShellQuote(QS_RUNNER_PATH) +
            " -game game.win >run.txt 2>&1 & r=$!; " +
            Await("$r", "-m step run.txt") + "; sleep " + std::to_string(delayMs / 1000.0) + "; kill -" + signal +
            " $r; "
            "wait $r; echo \"exit $?\"; " + kStopBusy;
        const ProcessRun result = RunProcess(script);
        EXPECT_TRUE(Has(result.output, "exit 0\n")) << result.Describe() << dir.Read("run.txt");
        EXPECT_EQ(testgames::SavedFile(dir, "end.txt"), kSaved) << dir.Read("run.txt");
    }
}

// A request to end that comes while a step works on a core that busy loops
// take nearly whole (the runner at the lowest priority): the step takes many
// times the grace time on the clock, but only a moment of the runner's own,
// and the waiting for the core is the machine's. The request is taken at the
// step's end: the game end runs and the process ends with 0.
TEST(RunEndSignals, AStepSlowedByABusyCoreStillTakesTheRequest)
{
    if (access("/usr/bin/taskset", X_OK) != 0) GTEST_SKIP() << "taskset is not installed: it keeps the core busy";
    // Each step says "step"; once the file go is there, it then builds a
    // long text in one built-in call, which takes the game's messages
    // nowhere. A small window keeps the rest of a frame cheap.
    testgames::BytecodeGameParts game;
    game.roomWidth = game.roomHeight = 32;
    game.windowWidth = game.windowHeight = 32;
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", R"(
        push.s "step"
        conv.s.v
        call.i @show_debug_message 1
        popz.v
        push.s "go"
        conv.s.v
        call.i @file_exists 1
        conv.v.b
        bf done
        push.d 300000
        conv.d.v
        push.s "x"
        conv.s.v
        call.i @string_repeat 2
        popz.v
    done:)");
    const int32_t end = game.code.Add("gml_Object_obj_main_Other_3", testgames::WriteTextFile("end.txt", "ended"));
    ASSERT_GE(step, 0) << game.code.Error();
    ASSERT_GE(end, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    game.events[7] = {{3, end}};
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(game)));
    // Once the game has stepped a while (its first frames prepare what it
    // draws), its threads go to the busy core at the lowest priority, and go
    // is made; the request comes as the first step that sees it begins.
    const std::string core = std::to_string(OneCore());
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; XDG_DATA_HOME=" + ShellQuote(dir / "save") + " " +
        ShellQuote(QS_RUNNER_PATH) + " -game game.win -noaudio -output out.log >run.txt 2>&1 & r=$!; "
        "steps() { cat out.log 2>/dev/null | grep -c step; }; " + Await("$r", "-c 10 step out.log") + "; " +
        StartBusy(OneCore()) + "taskset -a -p -c " + core + " $r >/dev/null; "
        "for t in /proc/$r/task/*; do renice -n 19 -p ${t##*/} >/dev/null; done; "
        "mkdir -p save/Game; : >save/Game/go; "
        "n=$(steps); " +
        Await("$r", "-c $((n + 1)) step out.log") + "; "
        // Once the game end has saved (the request was taken) the core is
        // freed: the rest of the runner's end need not crawl.
        "s=$(date +%s%N); kill -TERM $r; " +
        Await("$r", "-e 'save/*/end.txt'") + "; "
        "echo \"taken or ended after $((($(date +%s%N) - s) / 1000000)) ms\"; " +
        kStopBusy + "wait $r; echo \"exit $?\"";
    const ProcessRun run = RunProcess(script);
    const std::string log = dir.Read("run.txt") + dir.Read("out.log");
    EXPECT_TRUE(Has(run.output, "exit 0\n")) << run.Describe() << log;
    EXPECT_FALSE(Has(log, "was not taken by the game")) << log;
    EXPECT_EQ(testgames::SavedFile(dir, "end.txt"), "ended") << log;
}

// A runner whose standard output nobody reads: its frame loop is stuck in a
// write to the full pipe, holding the output's lock. A signal still ends the
// process, with 128 + its number once the grace time is over: neither the
// note of the request nor the last words may wait on that lock.
TEST(RunEndSignals, ARunnerStuckWritingToAFullPipeStillEndsAtASignal)
{
    testgames::BytecodeGameParts game;
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", R"(
        push.s "step"
        conv.s.v
        call.i @show_debug_message 1
        popz.v
        push.d 200000
        conv.d.v
        push.s "x"
        conv.s.v
        call.i @string_repeat 2
        call.i @show_debug_message 1
        popz.v)");
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(game)));
    // The reader of the pipe reads nothing and leaves once the run's code is
    // written; the signal waits until the runner's main thread is in the
    // write.
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; { XDG_DATA_HOME=" + ShellQuote(dir / "save") + " " +
        ShellQuote(QS_RUNNER_PATH) + " -game game.win -output out.log 2>/dev/null & r=$!; " +
        Await("$r", "-m pipe_write /proc/$r/wchan") + "; kill -TERM $r; "
        "wait $r; echo \"exit $?\" >code; } | " + Await("", "-e code") + "; cat code";
    const ProcessRun result = RunProcess(script);
    EXPECT_TRUE(Has(dir.Read("out.log"), "step\n")) << dir.Read("out.log");
    EXPECT_TRUE(Has(result.output, "exit 143\n")) << result.Describe();
}

namespace {
// Runs game.win of dir in a window on an Xvfb of its own, with the dialog
// program that dir holds first on the path, and ends it with `end` (shell
// text; by default SIGTERM, which asks it to end) as soon as `until` (shell
// text, on the runner $r and the display :$n) is done. box.py in dir is
// kAwaitBoxScript. Prints "exit <code>"; the runner's standard error goes to
// err.txt.
ProcessRun RunEndingADialog(const TempFolder& dir, const std::string& until, const std::string& end = "kill -TERM $r")
{
    // The desktop's message bus library keeps what it allocated for the window to the end.
    std::ofstream(dir / "leaks.txt") << "leak:libdbus-1.so\n";
    std::ofstream(dir / "box.py") << testgames::kAwaitBoxScript;
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; " + testgames::StartXServer() +
        "LSAN_OPTIONS=suppressions=leaks.txt PATH=" + ShellQuote(dir.Path()) + ":$PATH DISPLAY=:$n"
        " SDL_VIDEODRIVER=x11 XDG_DATA_HOME=" + ShellQuote(dir / "save") + " " + ShellQuote(QS_RUNNER_PATH) +
        " -game game.win -output out.log 2>err.txt & r=$!; " + until + "; " + end + "; "
        "wait $r; echo \"exit $?\"; kill $x; wait $x";
    return RunProcess(script);
}

// Shell text that waits for the runner's message box to be shown.
const char* const kBoxShown = "/usr/bin/python3 box.py :$n $r";
}  // namespace

// A game the runner refuses, in a window on an X server of its own: the
// error is shown in a message box. The signal comes the moment the box's
// window is made, before it is shown, with the core kept busy: the box goes,
// and the run ends with the load error's code.
TEST(RunEndSignals, ASignalAsTheDialogStartsEndsTheDialogAndTheRun)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the dialog needs a display";
    if (access("/usr/bin/taskset", X_OK) != 0) GTEST_SKIP() << "taskset is not installed: it keeps the core busy";
    gamedata::FormWriter w;
    gamedata::GeneralHeader h;
    h.roomOrder = {0};
    w.Gen8(h);
    w.Add("ZZZZ").U32(7);
    gamedata::RoomEntry room;
    room.name = "room";
    w.Room({room});
    w.Strg();
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "bad.win", w.Finish()));
    dir.Write("box.py", testgames::kAwaitBoxScript);
    const std::string core = std::to_string(OneCore());
    const int signals[] = {SIGHUP, SIGTERM, SIGINT};
    for (int run = 0; run < 6; ++run) {
        const int signal = signals[run % 3];
        SCOPED_TRACE("signal " + std::to_string(signal) + ", run " + std::to_string(run));
        const std::string script =
            "cd " + ShellQuote(dir.Path()) + "; " + testgames::StartXServer() + StartBusy(OneCore()) +
            "DISPLAY=:$n SDL_VIDEODRIVER=x11 taskset -c " + core + " " + ShellQuote(QS_RUNNER_PATH) +
            " -game bad.win >run.txt 2>&1 & r=$!; /usr/bin/python3 box.py :$n $r made && kill -" +
            std::to_string(signal) + " $r; wait $r; echo \"exit $?\"; " + kStopBusy + "kill $x; wait $x";
        const ProcessRun result = RunProcess(script);
        EXPECT_TRUE(Has(result.output, "box ")) << result.Describe() << dir.Read("run.txt");
        // The run ends by itself, never by the test's kill: with the load
        // error's code once the box is gone, or through the watchdog when the
        // loaded machine let the grace time pass first.
        const bool ended = Has(result.output, "exit 1\n") ||
                           Has(result.output, "exit " + std::to_string(128 + signal) + "\n");
        EXPECT_TRUE(ended) << result.Describe() << dir.Read("run.txt");
    }
}

// After a signal no dialog is shown, on a desktop with zenity too: a text
// dialog of the game end gives its default answer, as a headless run does.
TEST(RunEndSignals, ADialogOfTheGameEndAfterASignalGivesItsDefaultAnswer)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the dialog needs a display";
    testgames::BytecodeGameParts game;
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0",
                                       "push.s \"running\"\nconv.s.v\ncall.i @show_debug_message 1\npopz.v");
    const int32_t end = game.code.Add("gml_Object_obj_main_Other_3", R"(
        push.s "the default"
        conv.s.v
        push.s "name?"
        conv.s.v
        call.i @get_string 2
        pop.v.v self.100001
        push.s "answer.txt"
        conv.s.v
        call.i @file_text_open_write 1
        pop.v.v self.100000
        push.v self.100001
        push.v self.100000
        call.i @file_text_write_string 2
        popz.v
        push.v self.100000
        call.i @file_text_close 1
        popz.v)");
    ASSERT_GE(step, 0) << game.code.Error();
    ASSERT_GE(end, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    game.events[7] = {{3, end}};
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(game)));
    // A zenity that would answer "typed" if it were asked.
    std::ofstream(dir / "zenity") << "#!/bin/sh\necho typed\n";
    chmod((dir / "zenity").c_str(), 0755);
    const ProcessRun result = RunEndingADialog(dir, Await("$r", "-m running out.log"));
    EXPECT_TRUE(Has(result.output, "exit 0\n")) << result.Describe() << dir.Read("out.log");
    EXPECT_EQ(testgames::SavedFile(dir, "answer.txt"), "the default") << result.Describe();
}

namespace {
// Saves the answer the dialog code left on the stack as "[answer]" in answer.txt.
const std::string kSaveAnswer = R"(
        pop.v.v self.100001
        push.s "answer.txt"
        conv.s.v
        call.i @file_text_open_write 1
        pop.v.v self.100000
        push.s "["
        conv.s.v
        push.v self.100001
        add.v.v
        push.s "]"
        conv.s.v
        add.v.v
        push.v self.100000
        call.i @file_text_write_string 2
        popz.v
        push.v self.100000
        call.i @file_text_close 1
        popz.v)";
}  // namespace

// A text dialog open in a step when a request to end comes: it is closed at
// once and answers as if cancelled (get_string gives ""), its text written
// once on standard error; the game then ends as its window's close ends it.
TEST(RunEndSignals, ADialogOpenAtASignalAnswersItsCancelAnswer)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the dialog needs a display";
    testgames::BytecodeGameParts game;
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0",
                                       "push.s \"the default\"\nconv.s.v\npush.s \"name please?\"\nconv.s.v\n"
                                       "call.i @get_string 2" + kSaveAnswer);
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(game)));
    // A zenity that says it is open and waits for a person who never comes.
    std::ofstream(dir / "zenity") << "#!/bin/sh\ntouch zenity-open\nexec sleep 120\n";
    chmod((dir / "zenity").c_str(), 0755);
    const ProcessRun result = RunEndingADialog(dir, Await("$r", "-e zenity-open"));
    const std::string errors = dir.Read("err.txt");
    EXPECT_TRUE(Has(result.output, "exit 0\n")) << result.Describe() << errors;
    EXPECT_EQ(testgames::SavedFile(dir, "answer.txt"), "[]") << result.Describe() << errors;
    const size_t first = errors.find("name please?");
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find("name please?", first + 1), std::string::npos) << errors;
}

namespace {
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
}  // namespace

// Each kind of modal zenity dialog open at a signal (an asynchronous one
// does not hold the game, which ends with it unanswered: Run_AsyncDialogs),
// with a zenity that writes what it is asked on its standard error as it
// opens: the runner's standard error holds the dialog's text once, the
// runner's own record of the cancelled dialog, and the answer is the cancel
// answer.
TEST(RunEndSignals, EveryZenityDialogOpenAtASignalWritesItsTextOnce)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the dialog needs a display";
    const struct {
        const char* builtIn;
        std::string call;  // leaves the answer as a string on the stack
        const char* text;  // what the dialog shows, written once
    } cases[] = {
        {"get_string", "push.s \"the default\"\nconv.s.v\npush.s \"name please?\"\nconv.s.v\ncall.i @get_string 2",
         "name please?"},
        {"get_open_filename", "push.s \"pick.txt\"\nconv.s.v\npush.s \"Text|*.txt\"\nconv.s.v\n"
                              "call.i @get_open_filename 2",
         "pick.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtIn);
        testgames::BytecodeGameParts game;
        const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", c.call + kSaveAnswer);
        ASSERT_GE(step, 0) << game.code.Error();
        game.events[3] = {{0, step}};
        TempFolder dir;
        ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(game)));
        std::ofstream(dir / "zenity") << "#!/bin/sh\necho \"zenity $*\" >&2\ntouch zenity-open\nexec sleep 120\n";
        chmod((dir / "zenity").c_str(), 0755);
        const ProcessRun result = RunEndingADialog(dir, Await("$r", "-e zenity-open"));
        const std::string errors = dir.Read("err.txt");
        EXPECT_TRUE(Has(result.output, "exit 0\n")) << result.Describe() << errors;
        EXPECT_EQ(testgames::SavedFile(dir, "answer.txt"), "[]") << result.Describe() << errors;
        EXPECT_EQ(Count(errors, c.text), 1u) << errors;
    }
}

namespace {
// The dialog-opening step of the next test saves this many files first.
constexpr int kSavesBeforeTheDialog = 2000;

// The files d<i>.txt in the save area whose content is "v<i>".
int SavedBeforeTheDialog(const TempFolder& dir)
{
    int whole = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "save", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 6 || name[0] != 'd' || name.substr(name.size() - 4) != ".txt") continue;
        std::ifstream saved(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        if (bytes == "v" + name.substr(1, name.size() - 5)) ++whole;
    }
    return whole;
}
}  // namespace

// A dialog open at a signal that ends the process at once (the table's
// second row): the process ends by the signal, and the game does not go on,
// however long the end takes (the step saved many files before the dialog,
// and the end puts them at their names): nothing answers, the game's next
// line is not written, the dialog's text is not written on standard error,
// and the dialog's own process goes with the runner's, whether or not the
// runner had learnt its id. The step's saves are kept.
TEST(RunEndSignals, ADialogOpenAtASignalThatEndsAtOnceGoesWithTheRunner)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the dialog needs a display";
    const std::string saves =
        "push.d 0\nconv.d.v\npop.v.v self.100002\nsave:\n"
        "push.s \"d\"\nconv.s.v\npush.v self.100002\ncall.i @string 1\nadd.v.v\npush.s \".txt\"\nconv.s.v\nadd.v.v\n"
        "call.i @file_text_open_write 1\npop.v.v self.100000\n"
        "push.s \"v\"\nconv.s.v\npush.v self.100002\ncall.i @string 1\nadd.v.v\npush.v self.100000\n"
        "call.i @file_text_write_string 2\npopz.v\npush.v self.100000\ncall.i @file_text_close 1\npopz.v\n"
        "push.v self.100002\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v self.100002\n"
        "push.v self.100002\npush.d " + std::to_string(kSavesBeforeTheDialog) + "\nconv.d.v\nset.v.v lt\nbt save\n";
    const std::string wentOn = "push.s \"went on\"\nconv.s.v\ncall.i @show_debug_message 1\npopz.v\n";
    const struct {
        const char* name;
        std::string dialog;  // leaves the answer on the stack
        const char* text;    // what the dialog shows
        std::string signal;
        bool zenity;  // else a message box
    } cases[] = {
        {"get_string, SIGUSR1",
         "push.s \"the default\"\nconv.s.v\npush.s \"name please?\"\nconv.s.v\ncall.i @get_string 2\n",
         "name please?", "USR1", true},
        {"get_string, SIGALRM",
         "push.s \"the default\"\nconv.s.v\npush.s \"name please?\"\nconv.s.v\ncall.i @get_string 2\n",
         "name please?", "ALRM", true},
        {"show_question, SIGUSR2", "push.s \"go on?\"\nconv.s.v\ncall.i @show_question 1\n", "go on?", "USR2", false},
    };
    std::vector<std::unique_ptr<TempFolder>> dirs;
    std::vector<ProcessRun> results(std::size(cases));
    std::vector<std::thread> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        testgames::BytecodeGameParts game;
        const int32_t step = game.code.Add("gml_Object_obj_main_Step_0",
                                           saves + cases[i].dialog + wentOn + "call.i @string 1" + kSaveAnswer);
        ASSERT_GE(step, 0) << game.code.Error();
        game.events[3] = {{0, step}};
        dirs.push_back(std::make_unique<TempFolder>());
        ASSERT_TRUE(gamedata::WriteFile(*dirs.back() / "game.win", testgames::WriteBytecodeGame(game)));
        std::ofstream(*dirs.back() / "zenity") << "#!/bin/sh\necho $$ >zenity.pid.new\nmv zenity.pid.new zenity.pid\n"
                                                  "exec sleep 120\n";
        chmod((*dirs.back() / "zenity").c_str(), 0755);
    }
    for (size_t i = 0; i < std::size(cases); ++i)
        runs.emplace_back([&, i] {
            results[i] = RunEndingADialog(*dirs[i], cases[i].zenity ? Await("$r", "-e zenity.pid") : kBoxShown,
                                          "kill -" + cases[i].signal + " $r");
        });
    for (std::thread& run : runs) run.join();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const TempFolder& dir = *dirs[i];
        const ProcessRun& result = results[i];
        const std::string errors = dir.Read("err.txt");
        const int signal = cases[i].signal == "USR1" ? SIGUSR1 : cases[i].signal == "USR2" ? SIGUSR2 : SIGALRM;
        EXPECT_TRUE(Has(result.output, "exit " + std::to_string(128 + signal) + "\n")) << result.Describe();
        EXPECT_FALSE(Has(dir.Read("out.log"), "went on")) << "the game went on after the signal";
        EXPECT_EQ(testgames::SavedFile(dir, "answer.txt"), "<missing>") << "the game went on after the signal";
        EXPECT_FALSE(Has(errors, cases[i].text)) << "the dialog's text was written\n" << errors;
        EXPECT_EQ(SavedBeforeTheDialog(dir), kSavesBeforeTheDialog) << result.Describe();
        if (!cases[i].zenity) {
            EXPECT_TRUE(Has(result.output, "box ")) << "the signal came before the box\n" << result.Describe();
            continue;
        }
        pid_t dialog = 0;
        std::ifstream(dir / "zenity.pid") >> dialog;
        ASSERT_GT(dialog, 0) << result.Describe();
        // The runner killed it before it ended: gone, a zombie that nobody
        // reaps here, or on its way out with the kill pending (a loaded
        // machine may not have run it since).
        std::ifstream status("/proc/" + std::to_string(dialog) + "/status");
        std::string line, state = "gone";
        unsigned long long pending = 0;
        while (std::getline(status, line)) {
            if (line.rfind("State:", 0) == 0) state = line.substr(7, 1);
            if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0)
                pending |= std::stoull(line.substr(7), nullptr, 16);
        }
        const bool killed = state == "gone" || state == "Z" || state == "X" || (pending & (1ull << (SIGKILL - 1)));
        EXPECT_TRUE(killed) << "the dialog's process outlived the runner (state " << state << ")";
        if (!killed) kill(dialog, SIGKILL);
    }
}

// A message box open at a request to end (a signal, or the close of the
// game's window) goes and answers its default button, as a headless run and
// a box asked for after the request do: show_question's Yes (1). Its text is
// written once on standard error, and the game ends as a closed window ends it.
TEST(RunEndSignals, AQuestionOpenAtASignalAnswersItsDefaultButton)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the dialog needs a display";
    testgames::BytecodeGameParts game;
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", R"(
        push.s "go on?"
        conv.s.v
        call.i @show_question 1
        pop.v.v self.100001
        push.s "answer.txt"
        conv.s.v
        call.i @file_text_open_write 1
        pop.v.v self.100000
        push.v self.100001
        push.v self.100000
        call.i @file_text_write_real 2
        popz.v
        push.v self.100000
        call.i @file_text_close 1
        popz.v)");
    ASSERT_GE(step, 0) << game.code.Error();
    const int32_t end = game.code.Add("gml_Object_obj_main_Other_3", testgames::WriteTextFile("end.txt", "ended"));
    ASSERT_GE(end, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    game.events[7] = {{3, end}};
    const struct {
        const char* name;
        std::string until, end;
    } cases[] = {
        {"SIGTERM", kBoxShown, "kill -TERM $r"},
        {"the game window's close", std::string(kBoxShown) + " close", ":"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", testgames::WriteBytecodeGame(game)));
        const ProcessRun result = RunEndingADialog(dir, c.until, c.end);
        const std::string errors = dir.Read("err.txt");
        EXPECT_TRUE(Has(result.output, "box ")) << result.Describe();
        EXPECT_TRUE(Has(result.output, "exit 0\n")) << result.Describe() << errors;
        EXPECT_EQ(testgames::SavedFile(dir, "answer.txt"), "1 ") << result.Describe() << errors;
        EXPECT_EQ(testgames::SavedFile(dir, "end.txt"), "ended") << result.Describe() << errors;
        EXPECT_TRUE(Has(result.output, "Finished dialog - IDOK")) << result.Describe();
        EXPECT_EQ(Count(errors, "go on?"), 1u) << errors;
    }
}

}  // namespace QS_FILE_ID
