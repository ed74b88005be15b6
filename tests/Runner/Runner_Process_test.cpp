// Runs the built runner, and the crash handlers in a child process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Runner/Runner_Entry.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"
#include "support/XServer.h"

namespace QS_FILE_ID {

namespace fs = std::filesystem;

namespace {
std::string Runner()
{
    return ShellQuote(QS_RUNNER_PATH);
}

// Runs body in a forked child whose standard output is captured. The child
// only raises a signal, whose handler writes and ends the process at once:
// nothing in it waits for a thread the fork left behind.
ProcessRun RunInChild(void (*body)())
{
    ProcessRun result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        alarm(60);  // a handler that hangs ends here
        body();
        _exit(99);
    }
    close(fds[1]);
    char buffer[1024];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth > 1000000000) return 0;  // far beyond any stack: it overflows first
    return Recurse(depth + 1) + frame[0];
}
}  // namespace

TEST(RunnerProcess, HeadlessWithoutGameFileReportsAndExitsWithOne)
{
    const ProcessRun r = RunProcess(Runner() + " -headless -game /no/such/file");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Unable to find game!!: /no/such/file"), std::string::npos) << r.output;
    // -headless keeps the consoles off standard output.
    EXPECT_EQ(r.output.find("FAILED to load File"), std::string::npos) << r.output;
}

TEST(RunnerProcess, DefaultGameFileIsDataWinBesideTheRunner)
{
    const std::string runner = QS_RUNNER_PATH;
    const std::string expected = runner.substr(0, runner.rfind('/') + 1) + "data.win";
    ASSERT_FALSE(fs::exists(expected));
    const ProcessRun r = RunProcess(ShellQuote(runner) + " -headless");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Unable to find game!!: " + expected), std::string::npos) << r.output;
}

TEST(RunnerProcess, RelativeGamePathIsMadeAbsolute)
{
    TempFolder dir;
    const std::string canonical = fs::canonical(dir.Path()).string();
    const ProcessRun r = RunProcess("cd " + ShellQuote(canonical) + " && " + Runner() + " -headless -game sub/../g.win");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Unable to find game!!: " + canonical + "/g.win"), std::string::npos) << r.output;
}

TEST(RunnerProcess, DataWinBesideTheRunnerIsFoundAndGameWins)
{
    // A copy of the runner in a folder of its own, with a data.win and a
    // flattened file beside it.
    TempFolder dir;
    const std::string runner = dir / "quillstep";
    fs::copy_file(QS_RUNNER_PATH, runner);
    const std::vector<uint8_t> game = testgames::SmallGame();
    dir.Write("data.win", std::string(game.begin(), game.end()));
    dir.Write("cfg@a.txt", "shipped");

    // The game is read: it has no room, which ends it as a game that cannot start.
    ProcessRun r = RunProcess(ShellQuote(runner) + " -headless");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("No room to start the game in"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Unable to find game"), std::string::npos) << r.output;
    EXPECT_EQ(dir.Read("cfg/a.txt"), "shipped");

    r = RunProcess(ShellQuote(runner) + " -headless -game /no/such/file");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Unable to find game!!: /no/such/file"), std::string::npos) << r.output;
}

// A game file that is missing, a folder or closed to the runner is named
// with the system's reason; an empty -game value (after the file dialog,
// which answers nothing here) is called that. Runs with a window (no
// -headless) print the log: it holds no save-area refusal for a game file
// that nothing writes.
TEST(RunnerProcess, AGameFileThatCannotBeReadIsNamedWithTheReason)
{
    TempFolder dir;
    dir.Write("closed.win", "FORM");
    fs::permissions(dir / "closed.win", fs::perms::none);
    // Root reads any file: the runner is then started without that power.
    const std::string noOverride =
        geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : std::string();
    const struct {
        std::string arguments, expected;
    } cases[] = {
        {"-game " + ShellQuote(dir / "absent.win"),
         "Unable to find game!!: " + (dir / "absent.win") + " (cannot be read: No such file or directory)"},
        {"-game " + ShellQuote(dir.Path()), "Unable to find game!!: " + dir.Path() + " (cannot be read: Is a directory)"},
        {"-game " + ShellQuote(dir / "closed.win"),
         "Unable to find game!!: " + (dir / "closed.win") + " (cannot be read: Permission denied)"},
        {"-game", " (-game was given without a file name)"},
    };
    for (const auto& c : cases) {
        const ProcessRun r = RunProcess(noOverride + Runner() + " " + c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.arguments << ": " << r.Describe();
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.arguments << ": " << r.Describe();
        EXPECT_EQ(r.output.find("not allowing save"), std::string::npos) << c.arguments << ": " << r.Describe();
    }
}

TEST(RunnerProcess, CrashHandlersPrintOneLineAndExitWithOne)
{
    ProcessRun r = RunInChild([] {
        Runner_InstallCrashHandlers(true);
        raise(SIGSEGV);
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "Exception detected during the unit tests!\n");

    r = RunInChild([] {
        Runner_InstallCrashHandlers(true);
        raise(SIGFPE);
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "Exception detected during the unit tests!\n");

    // A stack overflow too: the handler has a stack of its own.
    r = RunInChild([] {
        Runner_InstallCrashHandlers(true);
        Recurse(0);
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "Exception detected during the unit tests!\n");

    r = RunInChild([] {
        Runner_InstallCrashHandlers(true);
        std::abort();
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "Error type 6 at abort line 0 in " + std::string(GetExecutablePath()));
}

namespace {
// Where a cut shows a different fault: in the container's header, in a
// chunk's header, inside its payload and just short of its end, and a seeded
// few more. The loader's own tests cut at every byte, in process: this shows
// that the runner reports the refusal and ends.
std::vector<size_t> CutPoints(const std::vector<uint8_t>& game)
{
    std::vector<size_t> cuts = {0, 3, 8};
    for (size_t at = 8; at + 8 <= game.size();) {
        const size_t length = game[at + 4] | game[at + 5] << 8 | game[at + 6] << 16 | size_t(game[at + 7]) << 24;
        for (size_t offset : {size_t(4), size_t(8), 8 + length / 2, 7 + length}) cuts.push_back(at + offset);
        at += 8 + length;
    }
    std::mt19937 random(static_cast<uint32_t>(::testing::UnitTest::GetInstance()->random_seed()));
    for (int i = 0; i < 4; ++i) cuts.push_back(random() % game.size());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    while (!cuts.empty() && cuts.back() >= game.size()) cuts.pop_back();
    return cuts;
}
}  // namespace

TEST(RunnerProcess, TruncatedCopiesOfAGameEndWithAMessageAndExitCodeOne)
{
    gamedata::FormWriter w;
    gamedata::GeneralHeader h;
    h.roomOrder = {0};
    w.Gen8(h);
    w.Strg();
    const std::vector<uint8_t> game = w.Finish();
    TempFolder dir;
    for (size_t cut : CutPoints(game)) {
        dir.Write("cut.win", std::string(game.begin(), game.begin() + static_cast<long>(cut)));
        const ProcessRun r = RunProcess(Runner() + " -headless -game " + ShellQuote(dir / "cut.win"));
        EXPECT_EQ(r.exitCode, 1) << "cut at " << cut << ": " << r.Describe();
        EXPECT_NE(r.output.find("Game data error"), std::string::npos) << "cut at " << cut << ": " << r.Describe();
    }
}

namespace {
// A game the runner can start: one room in its play order.
std::vector<uint8_t> RunnableGame(gamedata::GeneralHeader h = {}, void (*extra)(gamedata::FormWriter&) = nullptr)
{
    gamedata::FormWriter w;
    if (h.roomOrder.empty()) h.roomOrder = {0};
    w.Gen8(h);
    if (extra) extra(w);
    gamedata::RoomEntry room;
    room.name = "room";
    w.Room({room});
    w.Strg();
    return w.Finish();
}

// The games here have no code, so one that starts runs until it is stopped:
// it has started once its log says the main loop is entered.
ProcessRun RunUntilStarted(const TempFolder& dir, const std::string& path)
{
    const std::string log = dir / "started.txt";
    std::remove(log.c_str());
    ProcessWait wait;
    wait.text = "Entering main loop.";
    wait.awaitFile = log;
    return RunProcess(Runner() + " -headless -game " + ShellQuote(path) + " -debugoutput " + ShellQuote(dir / "debug.txt") +
                          " -output " + ShellQuote(log),
                      wait);
}

// A run that is expected to end by itself.
ProcessRun RunGameFile(const std::string& path, const std::string& options = "")
{
    return RunProcess(Runner() + " -headless -game " + ShellQuote(path) + " " + options);
}
}  // namespace

TEST(RunnerProcess, WindowSizesOutsideTheUsableRangeAreRefusedAndNoneMeansTheDefault)
{
    TempFolder dir;
    const struct {
        uint32_t width, height;
        bool starts;
    } cases[] = {{0, 0, true}, {640, 360, true}, {0x80000000u, 360, false}, {640, 0xFFFFFFFFu, false}, {100000, 360, false}};
    for (const auto& c : cases) {
        gamedata::GeneralHeader h;
        h.windowWidth = c.width;
        h.windowHeight = c.height;
        const std::vector<uint8_t> game = RunnableGame(h);
        dir.Write("g.win", std::string(game.begin(), game.end()));
        if (c.starts) {
            const ProcessRun r = RunUntilStarted(dir, dir / "g.win");
            EXPECT_TRUE(r.reached) << c.width << " x " << c.height << ": " << r.Describe();
        } else {
            const ProcessRun r = RunGameFile(dir / "g.win");
            EXPECT_EQ(r.exitCode, 1) << c.width << " x " << c.height << ": " << r.Describe();
            EXPECT_NE(r.output.find("window size"), std::string::npos) << r.output;
        }
    }
}

TEST(RunnerProcess, AGameWithoutARoomToStartInEndsWithOne)
{
    TempFolder dir;
    gamedata::FormWriter w;
    gamedata::GeneralHeader h;
    h.roomOrder = {3};  // names a room the file does not have
    w.Gen8(h);
    w.Strg();
    const std::vector<uint8_t> game = w.Finish();
    dir.Write("g.win", std::string(game.begin(), game.end()));
    const ProcessRun r = RunGameFile(dir / "g.win");
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    EXPECT_NE(r.output.find("No room to start the game in"), std::string::npos) << r.output;
}

TEST(RunnerProcess, EveryRefusalOfAGameFileSaysWhyOnStandardError)
{
    TempFolder dir;
    const struct {
        const char* what;
        void (*extra)(gamedata::FormWriter&);
        const char* reason;
    } cases[] = {
        {"unknown chunk", [](gamedata::FormWriter& w) { w.Add("ZZZZ").U32(7); }, "ZZZZ"},
        {"unknown function", [](gamedata::FormWriter& w) { w.Add("FUNC").U32(1).String("no_such_function").U32(0).U32(0).U32(0); },
         "Unable to find function no_such_function"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> game = RunnableGame({}, c.extra);
        dir.Write("g.win", std::string(game.begin(), game.end()));
        // Standard error only: -headless keeps the consoles off standard output.
        ProcessWait stderrOnly;
        stderrOnly.mergeStderr = false;
        const ProcessRun r = RunProcess("(" + Runner() + " -headless -game " + ShellQuote(dir / "g.win") + " 2>&1 >/dev/null)",
                                        stderrOnly);
        EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.Describe();
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << c.what << ": " << r.output;
    }
}

namespace {
// A shell script that, from dir, starts an X server of its own, runs body
// with DISPLAY set to it, and ends the server. body may call alive <pid>
// (the process exists and is no zombie), await_dialog <pid>, which sets d to
// the window id of the runner's message box once it is shown, or to "" when
// the runner ends first, and await_gone <id>, which waits until that window
// is gone.
std::string WithXServer(const TempFolder& dir, const std::string& body)
{
    dir.Write("box.py", testgames::kAwaitBoxScript);
    dir.Write("gone.py", testgames::kAwaitGoneScript);
    return "cd " + ShellQuote(dir.Path()) +
           "; alive() { s=$(awk '{print $3}' /proc/$1/stat 2>/dev/null); [ -n \"$s\" ] && [ \"$s\" != Z ]; }; "
           "await_dialog() { d=$(/usr/bin/python3 box.py :$n $1 | sed -n 's/^box //p'); }; "
           "await_gone() { /usr/bin/python3 gone.py :$n $1 >/dev/null; }; " +
           testgames::StartXServer() + "export DISPLAY=:$n SDL_VIDEODRIVER=x11; " + body + "; kill $x; wait $x";
}
}  // namespace

// A windowed run, on an X server of its own, of a game the runner refuses:
// the error's message box is up when the signal comes. A request to end
// ends the run with the load error's code, and the box goes with the
// runner, even when the runner is killed outright.
TEST(RunnerProcess, EndRequestsEndARunWhoseLoadErrorDialogIsOpen)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the dialog needs a display";
    TempFolder dir;
    const std::vector<uint8_t> game = RunnableGame({}, [](gamedata::FormWriter& w) { w.Add("ZZZZ").U32(7); });
    dir.Write("g.win", std::string(game.begin(), game.end()));
    const struct {
        const char* signal;
        const char* end;
    } cases[] = {{"TERM", "exit 1\n"}, {"INT", "exit 1\n"}, {"KILL", "exit 137\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        const std::string script = WithXServer(
            dir, Runner() + " -game " + ShellQuote(dir / "g.win") + " >/dev/null 2>&1 & r=$!; await_dialog $r; "
                     "echo \"dialog ${d:-none}\"; "
                     "kill -" + c.signal + " $r; "
                     "wait $r; echo \"exit $?\"; "
                     "[ -z \"$d\" ] || await_gone $d");
        const ProcessRun r = RunProcess(script);
        EXPECT_EQ(r.output.find("dialog none"), std::string::npos) << r.Describe();
        EXPECT_FALSE(r.timedOut) << "the runner or its dialog never ended\n" << r.Describe();
        EXPECT_NE(r.output.find(c.end), std::string::npos) << r.Describe();
    }
}

// -noerrors, in a window: a game file refused before its data is processed
// (here for its length) ends the run with exit code 1 and no dialog, saying
// why on standard error; the game's options switch dialogs on again, so a
// refusal in the chunk pass still shows one.
TEST(RunnerProcess, NoErrorsKeepsARefusalBeforeTheGameDataIsProcessedOutOfADialog)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the dialog needs a display";
    TempFolder dir;
    const std::vector<uint8_t> game = RunnableGame();
    dir.Write("cut.win", std::string(game.begin(), game.begin() + static_cast<long>(game.size() / 2)));
    const std::vector<uint8_t> unknown = RunnableGame({}, [](gamedata::FormWriter& w) { w.Add("ZZZZ").U32(7); });
    dir.Write("unknown.win", std::string(unknown.begin(), unknown.end()));
    // For each file: whether a dialog came up before the runner ended by
    // itself, and how the runner ended.
    const std::string script = WithXServer(
        dir, "for f in cut unknown; do " + Runner() +
            " -noerrors -game $f.win >$f.out 2>$f.err & r=$!; await_dialog $r; echo \"$f dialog ${d:-none}\"; "
            "if alive $r; then kill -TERM $r; fi; wait $r; echo \"$f exit $?\"; done");
    const ProcessRun r = RunProcess(script);
    EXPECT_NE(r.output.find("cut dialog none\n"), std::string::npos) << r.Describe();
    EXPECT_NE(r.output.find("cut exit 1\n"), std::string::npos) << r.Describe();
    EXPECT_NE(dir.Read("cut.err").find("Game data error in chunk FORM"), std::string::npos) << dir.Read("cut.err");
    EXPECT_EQ(r.output.find("unknown dialog none"), std::string::npos) << r.Describe() << dir.Read("unknown.err");
}

// A game file missing (none named too) or refused as it is read: the output
// log holds the reason after "FAILED to load File", standard output has it
// once, standard error too, with or without a dialog, and once in a file that
// both logs share.
TEST(RunnerProcess, AMissingOrRefusedGameFileSaysWhyOnceInTheOutputLogAndOnStandardOutput)
{
    TempFolder dir;
    dir.Write("bad.win", "NOTAFORM and more");
    // No game named: the one looked for is data.win beside the runner.
    const std::string runner = QS_RUNNER_PATH;
    const std::string dataWin = runner.substr(0, runner.rfind('/') + 1) + "data.win";
    const struct {
        std::string path, reason;  // no path: no -game
    } cases[] = {
        {dir / "bad.win", "Game data error in chunk FORM: the file does not begin with \"FORM\"\n"},
        {dir / "absent.win",
         "Unable to find game!!: " + (dir / "absent.win") + " (cannot be read: No such file or directory)\n"},
        {"", "Unable to find game!!: " + dataWin + " (cannot be read: No such file or directory)\n"},
    };
    const std::string log = ShellQuote(dir / "out.log");
    for (const auto& c : cases)
        for (const std::string& options : {std::string(), std::string(" -noerrors"), " -debugoutput " + log}) {
            SCOPED_TRACE(c.path + options);
            std::remove((dir / "out.log").c_str());
            ProcessWait wait;
            wait.mergeStderr = false;
            // Without a display the game file dialog answers none at once.
            const std::string game = c.path.empty() ? "" : " -game " + ShellQuote(c.path);
            const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy " + Runner() + game;
            const ProcessRun r = RunProcess(command + " -output " + log + options, wait);
            EXPECT_EQ(r.exitCode, 1) << r.Describe();
            const std::string written = dir.Read("out.log");
            const size_t failed = written.find("FAILED to load File " + (c.path.empty() ? dataWin : c.path) + "\n");
            EXPECT_NE(failed, std::string::npos) << written;
            EXPECT_EQ(Occurrences(written, c.reason), 1u) << written;
            // A log of its own has the reason after the line; one shared with the debug log where the reader logged it.
            if (options.find("-debugoutput") == std::string::npos) {
                EXPECT_GT(written.find(c.reason), failed) << written;
            }
            EXPECT_EQ(Occurrences(r.output, c.reason), 1u) << r.Describe();
            EXPECT_NE(r.errors.find(c.reason), std::string::npos) << r.errors;
        }
}

TEST(RunnerProcess, LongPathsAndQuotesInNamesReachTheGameFile)
{
    TempFolder dir;
    const std::vector<uint8_t> game = RunnableGame();
    // Folders of up to 200 bytes until the game file's path is 2,040 bytes
    // long, whatever the length of the temporary folder: above 2,000 and
    // within the 2,048 bytes the runner's path buffers hold.
    constexpr size_t kPathLength = 2040;
    const size_t budget = kPathLength - std::string("/g.win").size();
    std::string folder = dir.Path();
    ASSERT_LT(folder.size(), budget / 2) << "the temporary folder leaves no room for a long path";
    for (char c = 'a'; folder.size() < budget; ++c) {
        size_t name = std::min<size_t>(200, budget - folder.size() - 1);
        if (budget - folder.size() - 1 - name == 1) --name;  // room for a last "/x"
        folder += "/" + std::string(name, c);
    }
    ASSERT_EQ(folder.size() + std::string("/g.win").size(), kPathLength);
    fs::create_directories(folder);
    std::ofstream(folder + "/g.win", std::ios::binary).write(reinterpret_cast<const char*>(game.data()),
                                                            static_cast<std::streamsize>(game.size()));
    ProcessRun r = RunUntilStarted(dir, folder + "/g.win");
    EXPECT_TRUE(r.reached) << r.Describe().substr(0, 600);

    fs::create_directories(dir / "say \"hi\"");
    std::ofstream(dir / "say \"hi\"/g.win", std::ios::binary)
        .write(reinterpret_cast<const char*>(game.data()), static_cast<std::streamsize>(game.size()));
    r = RunUntilStarted(dir, dir / "say \"hi\"/g.win");
    EXPECT_TRUE(r.reached) << r.Describe();
}

TEST(RunnerProcess, AnOutputFileThatCannotBeWrittenIsReportedOnceAndControlBytesAreEscaped)
{
    TempFolder dir;
    // A game whose code names a function the runner lacks writes lines for both files.
    const std::vector<uint8_t> game = RunnableGame({}, [](gamedata::FormWriter& w) {
        w.Add("FUNC").U32(1).String("no_such_function").U32(0).U32(0).U32(0);
    });
    dir.Write("g.win", std::string(game.begin(), game.end()));
    for (const char* option : {"-output", "-debugoutput"}) {
        const ProcessRun r = RunGameFile(dir / "g.win", std::string(option) + " " + ShellQuote(dir / "no/such/folder/out.txt"));
        EXPECT_EQ(r.exitCode, 1) << r.Describe();
        EXPECT_EQ(Occurrences(r.output, "cannot be written"), 1u) << option << ": " << r.output;
        EXPECT_NE(r.output.find(dir / "no/such/folder/out.txt"), std::string::npos) << r.output;
    }

    const ProcessRun r = RunGameFile(dir / "bell\x07here\x1b[2J.win");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("bell\\x07here\\x1b[2J.win"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find('\x07'), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
}

TEST(RunnerProcess, FilesOf4GiBOrMoreAreRefusedForTheirSizeAndAReversedSignatureIsRead)
{
    TempFolder dir;
    {
        std::ofstream(dir / "big.win", std::ios::binary) << "FORM";
    }
    fs::resize_file(dir / "big.win", (uint64_t{1} << 32) + 8);  // sparse: takes no space
    ProcessRun r = RunGameFile(dir / "big.win");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("4 GiB"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Unable to find game"), std::string::npos) << r.output;

    std::vector<uint8_t> game = RunnableGame();
    std::memcpy(game.data(), "MROF", 4);
    dir.Write("g.win", std::string(game.begin(), game.end()));
    r = RunUntilStarted(dir, dir / "g.win");
    EXPECT_TRUE(r.reached) << r.Describe();
}

}  // namespace QS_FILE_ID
