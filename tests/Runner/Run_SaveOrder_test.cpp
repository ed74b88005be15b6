// The order in which a game's changes to its files reach the disk, through
// the real runner (quillstep_plain). Every kind of change (a save held in
// memory, one over a megabyte, an asynchronous buffer save, a delete, a
// rename, a copy, a folder made and one removed, an ini file closed, an
// archive unpacked) follows every other, in one step and across two; the
// test build's stand-in stops the finisher after each of its renames in turn
// and the runner is killed there (SIGKILL): the save area is always the state
// after a prefix of the game's changes, no file torn. So does a game that
// saves its new slot and deletes the old one at every step, killed at any step.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/BusyDisk.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/ProcessRun.h"
#include "support/SaveAreaStates.h"
#include "support/SaveOrderGames.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;
using namespace saveorder;

const std::string& kFolder = kSaveAreaFolder;

// Every ordered pair of the operations (one after itself too) side by side
// once: a circuit through the complete graph of them, loops included.
std::string AllPairs(const std::string& operations)
{
    const size_t n = operations.size();
    std::vector<size_t> next(n, 0), path{0};
    std::string circuit;
    while (!path.empty()) {
        const size_t at = path.back();
        if (next[at] < n) {
            path.push_back(next[at]++);
        } else {
            circuit += operations[at];
            path.pop_back();
        }
    }
    std::reverse(circuit.begin(), circuit.end());
    return circuit;
}

// The last of the game's saves: once it is at its name, every change before it is.
const std::string kDone = Set("f", Call("file_text_open_write", {Text("zz.done")})) + Do("file_text_close", {Var("f")});


std::vector<uint8_t> OrderGame(const Script& script, bool oneStep)
{
    std::string step;
    if (oneStep) {
        std::string all;
        for (const std::string& code : script.code) all += code;
        step = IfEqual(Var("frame"), Number(0), all + kDone);
    } else {
        for (size_t k = 0; k < script.code.size(); ++k) step += IfEqual(Var("frame"), Number(double(k)), script.code[k]);
        step += IfEqual(Var("frame"), Number(double(script.code.size())), kDone);
    }
    return StepGame(0, step);
}


// A run of the game in a folder of its own, the save area holding the
// script's first state, killed once the finisher stopped after stopAfter
// renames or the game's last save landed.
struct KilledRun {
    std::unique_ptr<TempFolder> dir = std::make_unique<TempFolder>();
    bool stopped = false, done = false;
    std::string output;
};

void RunUntilKilled(KilledRun& run, const std::vector<uint8_t>& game, const State& first, int stopAfter)
{
    const TempFolder& dir = *run.dir;
    const std::string area = dir / "save/Game/";
    for (const auto& [name, bytes] : first) {
        if (bytes == kFolder) {
            fs::create_directories(area + name);
        } else {
            fs::create_directories(fs::path(area + name).parent_path());
            std::ofstream(area + name, std::ios::binary) << bytes;
        }
    }
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", game));
    WriteArchive(dir / "pack.zip");
    const std::string script = "cd " + ShellQuote(dir.Path()) + "; ulimit -c 0; QS_STOP_AFTER_RENAMES=" +
                               std::to_string(stopAfter) + " QS_STOPPED=" + ShellQuote(area + "zz.stopped") +
                               " XDG_DATA_HOME=" + ShellQuote(dir / "save") + " " + ShellQuote(QS_RUNNER_PATH) +
                               " -game game.win -output out.log & r=$!; " +
                               Await("$r", "-e " + ShellQuote(area + "zz.*")) +
                               "; kill -KILL $r; wait $r; echo \"status $?\"";
    const ProcessRun ran = RunProcess(script);
    run.output = ran.Describe() + dir.Read("out.log");
    run.stopped = fs::exists(area + "zz.stopped");
    run.done = fs::exists(area + "zz.done");
}

// Kills the game at every point of the finisher in turn, from before its
// first rename to past its last, a few runs at once; each leaves the state
// after a prefix of the script's changes, and the run past the last all of them.
void KillAtEveryPoint(const Script& script, bool oneStep)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in that stops the finisher is built into the sanitizer build only";
#endif
    const std::vector<uint8_t> game = OrderGame(script, oneStep);
    ASSERT_FALSE(game.empty());
    constexpr int kAtOnce = 4, kMostRenames = 400;
    bool over = false;
    for (int first = 0; !over && first < kMostRenames; first += kAtOnce) {
        std::vector<KilledRun> runs(kAtOnce);
        std::vector<std::thread> workers;
        for (int i = 0; i < kAtOnce; ++i)
            workers.emplace_back([&, i] { RunUntilKilled(runs[i], game, script.states[0], first + i); });
        for (std::thread& worker : workers) worker.join();
        for (int i = 0; i < kAtOnce; ++i) {
            const KilledRun& run = runs[i];
            SCOPED_TRACE("stopped after " + std::to_string(first + i) + " renames");
            ASSERT_NE(run.stopped, run.done) << run.output;
            const State found = SaveArea_Read(*run.dir / "save/Game");
            if (run.done) {
                over = true;
                EXPECT_TRUE(SaveArea_Matches(found, script.states.back()))
                    << SaveArea_Describe(found) << "\n" << run.output;
                continue;
            }
            const bool prefix = std::any_of(script.states.begin(), script.states.end(),
                                            [&](const State& state) { return SaveArea_Matches(found, state); });
            EXPECT_TRUE(prefix) << SaveArea_Describe(found) << "\n" << run.output;
        }
    }
    EXPECT_TRUE(over);
}

Script EveryPair()
{
    Script script;
    const std::string order = AllPairs("HBADRCMXIZ");
    for (size_t i = 0; i < order.size(); ++i) script.Operation(order[i], int(i));
    return script;
}
}  // namespace

namespace {

// The save slots left: one or two saves of consecutive steps, each whole.
bool OneWholeSave(const State& found)
{
    std::vector<long> steps;
    for (const auto& [name, bytes] : found) {
        if (name.size() < 6 || name[0] != 's' || name.substr(name.size() - 4) != ".txt") return false;
        const std::string number = name.substr(1, name.size() - 5);
        if (bytes != "s" + number) return false;
        steps.push_back(std::stol(number));
    }
    std::sort(steps.begin(), steps.end());
    return steps.size() == 1 || (steps.size() == 2 && steps[1] == steps[0] + 1);
}
}  // namespace

// The rotation game killed (SIGKILL) after a different number of steps each
// time keeps a whole save every time.
TEST(SaveOrder, AGameThatSavesTheNewSlotAndDeletesTheOldKeepsOneWholeSaveAtEveryKill)
{
    const std::vector<uint8_t> game = RotationGame();
    ASSERT_FALSE(game.empty());
    const int kills[] = {1, 2, 3, 5, 8, 13, 21, 34};
    std::vector<std::unique_ptr<TempFolder>> dirs;
    std::vector<std::string> outputs(std::size(kills));
    std::vector<std::thread> workers;
    for (size_t i = 0; i < std::size(kills); ++i) {
        dirs.push_back(std::make_unique<TempFolder>());
        const TempFolder& dir = *dirs.back();
        fs::create_directories(dir / "save/Game");
        dir.Write("save/Game/s0.txt", "s0");
        ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", game));
        workers.emplace_back([&, i] {
            const std::string script = "cd " + ShellQuote(dirs[i]->Path()) + "; ulimit -c 0; XDG_DATA_HOME=" +
                                       ShellQuote(*dirs[i] / "save") + " " + ShellQuote(QS_RUNNER_PATH) +
                                       " -game game.win -output out.log & r=$!; " +
                                       Await("$r", "-m 'step " + std::to_string(kills[i]) + "$' out.log") +
                                       "; kill -KILL $r; wait $r; echo \"status $?\"";
            outputs[i] = RunProcess(script).Describe();
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < std::size(kills); ++i) {
        const State found = SaveArea_Read(*dirs[i] / "save/Game");
        EXPECT_TRUE(OneWholeSave(found)) << "killed after step " << kills[i] << ": " << SaveArea_Describe(found)
                                         << "\n" << outputs[i];
        EXPECT_NE(outputs[i].find("status 137"), std::string::npos) << outputs[i];
    }
}

TEST(SaveOrder, EveryPairOfChangesInOneStepLeavesAPrefixAtEveryKill) { KillAtEveryPoint(EveryPair(), true); }

TEST(SaveOrder, EveryPairOfChangesAcrossTwoStepsLeavesAPrefixAtEveryKill) { KillAtEveryPoint(EveryPair(), false); }

namespace {

// Found, with a file over a megabyte of one byte throughout summarised.
State Summarised(const std::string& area)
{
    State state = SaveArea_Read(area);
    for (auto& entry : state) entry.second = SummarisedBytes(entry.second);
    return state;
}

// A way the process ends: the shell text that ends it once the game logged
// step <at> ($r is the runner), or the game's own end at that step; the
// stand-in that stops the finisher after stopAfter of its changes, then
// SIGKILL; and whether every change answered before it must be kept.
struct EndRow {
    std::string name;
    int at = 6;
    std::string send;
    MixedEnd end;
    int stopAfter = -1;
    bool keepsAnswered = true;
    bool busy = false;  // beside another program's heavy writes
};

std::string Kill(int signal) { return "kill -" + std::to_string(signal) + " $r; "; }

std::vector<EndRow> EndRows()
{
    std::vector<EndRow> rows;
    const struct {
        const char* name;
        int signal;
    } signals[] = {{"TERM", SIGTERM}, {"INT", SIGINT},       {"HUP", SIGHUP},       {"QUIT", SIGQUIT},
                   {"USR1", SIGUSR1}, {"USR2", SIGUSR2},     {"ALRM", SIGALRM},     {"VTALRM", SIGVTALRM},
                   {"PROF", SIGPROF}, {"XCPU", SIGXCPU},     {"PWR", SIGPWR},       {"STKFLT", SIGSTKFLT},
                   {"SYS", SIGSYS},   {"TRAP", SIGTRAP},     {"SEGV", SIGSEGV},     {"BUS", SIGBUS},
                   {"FPE", SIGFPE},   {"ILL", SIGILL},       {"ABRT", SIGABRT},     {"PIPE", SIGPIPE}};
    int at = 3;
    for (const auto& row : signals) rows.push_back({row.name, 3 + at++ % 9, Kill(row.signal), {}});
    rows.push_back({"TERM and INT at once", 5, "kill -STOP $r; " + Kill(SIGTERM) + Kill(SIGINT) + "kill -CONT $r; ", {}});
    rows.push_back({"TERM and USR1 at once", 6, "kill -STOP $r; " + Kill(SIGTERM) + Kill(SIGUSR1) + "kill -CONT $r; ", {}});
    rows.push_back({"two TERMs back to back (as timeout sends them)", 7, Kill(SIGTERM) + Kill(SIGTERM), {}});
    rows.push_back({"two TERMs 20 ms apart", 8, Kill(SIGTERM) + "sleep 0.02; " + Kill(SIGTERM), {}});
    rows.push_back({"two TERMs 300 ms apart", 9, Kill(SIGTERM) + "sleep 0.3; " + Kill(SIGTERM), {}});
    rows.push_back({"game_end", 0, "", {8, Do("game_end", {})}});
    rows.push_back({"a fatal error", 0, "", {5, Do("show_error", {Text("stop"), Number(1)})}});
    rows.push_back({"an error no code goes on from", 0, "", {6, Do("string_length", {Number(5)})}});
    for (int stopAfter = 0; stopAfter < 24; ++stopAfter) {
        EndRow row{"SIGKILL after " + std::to_string(stopAfter) + " changes of the finisher", 0, "", {}};
        row.stopAfter = stopAfter;
        row.keepsAnswered = false;
        rows.push_back(row);
    }
    // Beside another program's writes to the same disk.
    for (const int signal : {SIGUSR1, SIGTERM, SIGSEGV}) {
        EndRow row{std::string("beside a writer: ") + strsignal(signal), 5, Kill(signal), {}};
        row.busy = true;
        rows.push_back(row);
    }
    rows.push_back({"beside a writer: two TERMs 20 ms apart", 6, Kill(SIGTERM) + "sleep 0.02; " + Kill(SIGTERM), {}});
    rows.back().busy = true;
    return rows;
}

// The last change answered (its step and number) before the first refused;
// false where an answer came after a refusal: an end let a change through.
bool LastAnswered(const std::string& log, int& step, int& change)
{
    step = change = 0;
    bool refused = false;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        int k = 0, j = 0;
        char answer[32] = {};
        if (std::sscanf(line.c_str(), "A %d %d %31s", &k, &j, answer) != 3) continue;
        // zip_unzip answers the entries made; the others 1 (a delete, a rename, a folder) or 0 (a save, a copy).
        const bool made = j == 7 ? std::string(answer) != "0" : std::string(answer) == (j == 4 || j == 5 ? "0" : "1");
        if (!made) {
            refused = true;
        } else if (refused) {
            return false;
        } else {
            step = k;
            change = j;
        }
    }
    return true;
}

void RunEnd(const EndRow& row)
{
    const TempFolder dir(row.busy ? TempFolder::OnDisk() : ::testing::TempDir());
    MixedScript script;
    const std::string area = dir / "save/Game/";
    for (const auto& [name, bytes] : script.First()) {
        if (bytes == kFolder) fs::create_directories(area + name);
        else std::ofstream(area + name, std::ios::binary) << bytes;
    }
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", MixedGame(row.end)));
    WriteArchive(dir / "pack.zip");
    const BusyDisk writer(dir.Path(), row.busy);
    std::string environment;
    std::string send = row.send;
    if (row.stopAfter >= 0) {
        environment = "QS_STOP_AFTER_RENAMES=" + std::to_string(row.stopAfter) +
                      " QS_STOPPED=" + ShellQuote(area + "zz.stopped") + " ";
        send = Await("$r", "-e " + ShellQuote(area + "zz.stopped")) + "; " + Kill(SIGKILL);
    } else if (!send.empty()) {
        send = Await("$r", "-m '^step " + std::to_string(row.at) + "$' out.log") + "; " + send;
    }
    // A background job of the shell starts with SIGINT and SIGQUIT ignored: perl gives them back their default.
    const std::string script_ = "cd " + ShellQuote(dir.Path()) + "; ulimit -c 0; " + environment +
                                "XDG_DATA_HOME=" + ShellQuote(dir / "save") +
                                " perl -e '$SIG{INT} = $SIG{QUIT} = \"DEFAULT\"; exec @ARGV' " +
                                ShellQuote(QS_RUNNER_PATH) + " -game game.win -output out.log & r=$!; " + send +
                                "wait $r; echo \"status $?\"";
    const ProcessRun ran = RunProcess(script_);
    EXPECT_FALSE(ran.timedOut) << "the end did not come";
    const std::string log = dir.Read("out.log");
    const std::string described = ran.Describe() + log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    int answeredStep = 0, answeredChange = 0;
    EXPECT_TRUE(LastAnswered(log, answeredStep, answeredChange)) << "a change answered after one refused\n"
                                                                 << described;
    // The steps the game logged bound the walk: none can have gone further than the one after the last.
    int steps = 0;
    for (size_t at = log.rfind("\nstep "); at != std::string::npos; at = std::string::npos)
        steps = std::atoi(log.c_str() + at + 6);
    const State found = Summarised(area);
    bool prefix = false, beforeAnswer = false;
    script.Walk(steps + 2, [&](const State& state, int k, int j) {
        if (!SaveArea_Matches(found, state)) return true;
        prefix = true;
        beforeAnswer = k < answeredStep || (k == answeredStep && j < answeredChange);
        return false;
    });
    EXPECT_TRUE(prefix) << "not the state after a prefix of the game's changes: " << SaveArea_Describe(found) << "\n"
                        << described;
    if (row.keepsAnswered) {
        EXPECT_FALSE(beforeAnswer) << "a change answered before the end is missing (step " << answeredStep
                                   << ", change " << answeredChange << "): " << SaveArea_Describe(found) << "\n"
                                   << described;
    }
    const bool rotation = std::any_of(found.begin(), found.end(), [](const auto& entry) {
        return entry.first.rfind("one/s", 0) == 0 && entry.first.size() > 9;
    });
    EXPECT_TRUE(rotation) << "no save of the rotation is left: " << SaveArea_Describe(found) << "\n" << described;
    if (row.keepsAnswered) {
        for (const auto& entry : fs::directory_iterator(area + "one"))
            EXPECT_FALSE(entry.is_regular_file() && entry.path().string().find(".qssave") != std::string::npos)
                << entry.path();
    }
}
}  // namespace

// Every way the process ends, by each signal of the README's table, two at
// once or close behind each other, the game's own end, a fatal error, and a
// kill at each point of the finisher, quiet and beside another program's
// writes: the save area holds the state after a prefix of the game's
// changes, every change answered before a caught end among them, its
// rotation's save always there, and no change answered after one refused.
TEST(SaveOrder, EveryEndLeavesAPrefixOfAGameThatMixesEveryChange)
{
    std::vector<EndRow> rows = EndRows();
#ifndef QS_ADDRESS_SANITIZER
    // The stand-in that stops the finisher is built into the sanitizer build only.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const EndRow& row) { return row.stopAfter >= 0; }),
               rows.end());
#endif
    constexpr size_t kAtOnce = 6;
    for (size_t first = 0; first < rows.size(); first += kAtOnce) {
        std::vector<std::thread> workers;
        for (size_t i = first; i < std::min(rows.size(), first + kAtOnce); ++i)
            workers.emplace_back([&rows, i] {
                SCOPED_TRACE(rows[i].name);
                RunEnd(rows[i]);
            });
        for (std::thread& worker : workers) worker.join();
    }
}

}  // namespace QS_FILE_ID
