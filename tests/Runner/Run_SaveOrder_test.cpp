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

#include <zip.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;

using State = SaveAreaState;
const std::string& kFolder = kSaveAreaFolder;
const std::string& kHolding = kSaveAreaHolding;
constexpr size_t kBig = (size_t(1) << 20) + 4096;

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

// The game's operations, as code, and the states of the save area they go
// through: states[0] before the first, then one after each change.
struct Script {
    std::vector<std::string> code;
    std::vector<State> states;
    State now;
    std::vector<std::string> files, folders;  // most recent last: what deletes and renames take

    Script()
    {
        for (int j = 0; j < 12; ++j) {
            const std::string n = std::to_string(j);
            files.push_back("p" + n + ".txt");
            now["p" + n + ".txt"] = "p" + n;
            folders.push_back("q" + n);
            now["q" + n] = kFolder;
            now["q" + n + "/in.txt"] = "q" + n;
        }
        states.push_back(now);
    }
    void Changed() { states.push_back(now); }
    void Add(const std::string& name, const std::string& bytes)
    {
        now[name] = bytes;
        files.push_back(name);
        Changed();
    }

    void Operation(char kind, int i)
    {
        const std::string n = std::to_string(i);
        switch (kind) {
        case 'H': {  // a held save
            const std::string name = "h" + n + ".txt";
            code.push_back(Set("f", Call("file_text_open_write", {Text(name)})) +
                           Do("file_text_write_string", {Var("f"), Text("h" + n)}) + Do("file_text_close", {Var("f")}));
            Add(name, "h" + n);
            break;
        }
        case 'B': {  // a save over a megabyte
            const int value = 1 + i % 200;
            code.push_back(Set("b", Call("buffer_create", {Number(kBig), Number(0), Number(1)})) +
                           Do("buffer_fill", {Var("b"), Number(0), Number(1), Number(value), Number(kBig)}) +
                           Do("buffer_save", {Var("b"), Text("big.bin")}) + Do("buffer_delete", {Var("b")}));
            now["big.bin"] = std::string(kBig, char(value));
            Changed();
            break;
        }
        case 'A': {  // an asynchronous buffer save, into the folder "default"
            const std::string name = "a" + n + ".txt", bytes = "a" + n;
            code.push_back(Set("b", Call("buffer_create", {Number(16), Number(1), Number(1)})) +
                           Do("buffer_write", {Var("b"), Number(13), Text(bytes)}) +
                           Do("buffer_save_async", {Var("b"), Text(name), Number(0), Number(double(bytes.size()))}) +
                           Do("buffer_delete", {Var("b")}));
            if (!now.count("default")) {
                now["default"] = kFolder;
                Changed();
            }
            Add("default/" + name, bytes);
            break;
        }
        case 'D': {
            const std::string name = files.back();
            files.pop_back();
            code.push_back(Do("file_delete", {Text(name)}));
            now.erase(name);
            Changed();
            break;
        }
        case 'R': {
            const std::string from = files.back(), to = "r" + n + ".txt";
            code.push_back(Do("file_rename", {Text(from), Text(to)}));
            now[to] = now[from];
            now.erase(from);
            files.back() = to;
            Changed();
            break;
        }
        case 'C': {
            const std::string from = files.back(), to = "c" + n + ".txt";
            code.push_back(Do("file_copy", {Text(from), Text(to)}));
            Add(to, now[from]);
            break;
        }
        case 'M': {
            code.push_back(Do("directory_create", {Text("d" + n)}));
            now["d" + n] = kFolder;
            folders.push_back("d" + n);
            Changed();
            break;
        }
        case 'X': {
            const std::string folder = folders.back();
            folders.pop_back();
            code.push_back(Do("directory_destroy", {Text(folder)}));
            for (auto it = now.begin(); it != now.end();)
                it = it->first == folder || it->first.rfind(folder + "/", 0) == 0 ? now.erase(it) : std::next(it);
            Changed();
            break;
        }
        case 'I': {
            const std::string name = "i" + n + ".ini";
            code.push_back(Do("ini_open", {Text(name)}) + Do("ini_write_string", {Text("s"), Text("k"), Text("i" + n)}) +
                           Do("ini_close", {}));
            Add(name, kHolding + "i" + n);
            break;
        }
        case 'Z': {  // pack.zip, beside the game, holds e.txt
            code.push_back(Do("zip_unzip", {Text("pack.zip"), Text("z" + n)}));
            now["z" + n] = kFolder;
            Changed();
            Add("z" + n + "/e.txt", "entry");
            break;
        }
        default:
            ADD_FAILURE() << kind;
        }
    }
};

// The last of the game's saves: once it is at its name, every change before it is.
const std::string kDone = Set("f", Call("file_text_open_write", {Text("zz.done")})) + Do("file_text_close", {Var("f")});

// A game whose step runs step, global.frame counting its steps from first.
std::vector<uint8_t> StepGame(double first, const std::string& step)
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Set("frame", Number(first)));
    const int32_t stepped =
        game.code.Add("gml_Object_obj_main_Step_0", step + Set("frame", Var("frame") + Number(1) + "add.v.v\n"));
    EXPECT_GE(stepped, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, stepped}};
    return testgames::WriteBytecodeGame(game);
}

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

void WriteArchive(const std::string& path)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    static const char kEntry[] = "entry";
    zip_file_add(zip, "e.txt", zip_source_buffer(zip, kEntry, sizeof kEntry - 1, 0), ZIP_FL_ENC_UTF_8);
    ASSERT_EQ(zip_close(zip), 0);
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
// s<frame>.txt, holding "s<frame>", saved at every step, then the save of
// the step before deleted: the commonest rotation of save slots.
std::vector<uint8_t> RotationGame()
{
    const auto name = [](const std::string& frame) {
        return Text("s") + Call("string", {frame}) + "add.v.v\n" + Text(".txt") + "add.v.v\n";
    };
    const std::string frame = Var("frame");
    return StepGame(1, Set("f", Call("file_text_open_write", {name(frame)})) +
                           Do("file_text_write_string", {Var("f"), Text("s") + Call("string", {frame}) + "add.v.v\n"}) +
                           Do("file_text_close", {Var("f")}) + Do("file_delete", {name(frame + Number(1) + "sub.v.v\n")}) +
                           Show("step ", frame));
}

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
// A game that makes every kind of change in two folders (one/ and two/) at
// every step, s<k> saved before s<k-1> is deleted (its rotation), and writes
// the answer of each change that has one to its log ("A <k> <j> <answer>",
// j counting the step's changes), then "step <k>". Steps from 1; every
// fourth step makes the rarer changes (a save over a megabyte, a copy, a
// folder made and one destroyed, an ini file, an asynchronous save), every
// eighth an archive unpacked. At step endStep the end given runs after the
// step's fourth change.
struct MixedEnd {
    int endStep = 0;
    std::string code;  // ends the game: game_end, a fatal error, an error no code can go on from
};

std::string Numbered(const std::string& stem, const std::string& frame, const std::string& ending)
{
    return Text(stem) + Call("string", {frame}) + "add.v.v\n" + Text(ending) + "add.v.v\n";
}

std::string Answer(int j, const std::string& value)
{
    return Do("show_debug_message", {Text("A ") + Call("string", {Var("frame")}) + "add.v.v\n" + Text(" " + std::to_string(j) + " ") +
                                     "add.v.v\n" + value + "call.i @string 1\nadd.v.v\n"});
}

std::string SaveText(const std::string& name, const std::string& text)
{
    return Set("f", Call("file_text_open_write", {name})) + Do("file_text_write_string", {Var("f"), text}) +
           Do("file_text_close", {Var("f")});
}

std::vector<uint8_t> MixedGame(const MixedEnd& end)
{
    const std::string k = Var("frame"), before = Var("frame") + Number(1) + "sub.v.v\n";
    const std::string fourth = Var("frame") + Number(4) + "sub.v.v\n";
    std::string step = SaveText(Numbered("one/s", k, ".txt"), Numbered("s", k, "")) +
                       Answer(1, Call("file_delete", {Numbered("one/s", before, ".txt")})) +
                       SaveText(Text("two/t.txt"), Numbered("t", k, "")) +
                       Answer(3, Call("file_rename", {Numbered("two/r", before, ".txt"), Numbered("two/r", k, ".txt")}));
    if (end.endStep > 0) step += IfEqual(k, Number(end.endStep), end.code);
    const std::string rare =
        Set("b", Call("buffer_create", {Number(kBig), Number(0), Number(1)})) +
        Do("buffer_fill", {Var("b"), Number(0), Number(1), k + Number(200) + "mod.v.v\n" + Number(1) + "add.v.v\n",
                           Number(kBig)}) +
        Answer(4, Call("buffer_save", {Var("b"), Text("two/big.bin")})) + Do("buffer_delete", {Var("b")}) +
        Answer(5, Call("file_copy", {Numbered("one/s", k, ".txt"), Text("two/c.txt")})) +
        Answer(6, Call("directory_create", {Numbered("one/d", k, "")})) +
        SaveText(Numbered("one/d", k, "/in.txt"), Numbered("d", k, "")) +
        Do("directory_destroy", {Numbered("one/d", fourth, "")}) + Do("ini_open", {Text("two/i.ini")}) +
        Do("ini_write_string", {Text("s"), Text("k"), Numbered("i", k, "")}) + Do("ini_close", {}) +
        Set("b", Call("buffer_create", {Number(16), Number(1), Number(1)})) +
        Do("buffer_write", {Var("b"), Number(13), Numbered("a", k, "")}) +
        Do("buffer_save_async", {Var("b"), Text("a.txt"), Number(0), Call("string_length", {Numbered("a", k, "")})}) +
        Do("buffer_delete", {Var("b")});
    step += IfEqual(k + Number(4) + "mod.v.v\n", Number(0), rare);
    step += IfEqual(k + Number(8) + "mod.v.v\n", Number(0),
                    Answer(7, Call("zip_unzip", {Text("pack.zip"), Numbered("two/z", k, "")})));
    return StepGame(1, step + Show("step ", k));
}

// The states the mixed game's save area goes through, change by change, from
// its first; each is given to a check that says whether to go on.
class MixedScript {
public:
    MixedScript()
    {
        m_now = {{"one", kFolder}, {"one/s0.txt", "s0"}, {"one/d0", kFolder}, {"one/d0/in.txt", "d0"},
                 {"two", kFolder}, {"two/r0.txt", "r"}};
    }
    const State& First() const { return m_now; }

    // Walks the states of steps 1 to steps; check(state, step, change) says
    // whether to go on. False once check said to stop.
    template <typename Check>
    bool Walk(int steps, Check check)
    {
        m_check = [&](int k, int j) { return check(m_now, k, j); };
        if (!m_check(0, 0)) return false;
        for (int k = 1; k <= steps; ++k) {
            const std::string n = std::to_string(k), before = std::to_string(k - 1);
            if (!Change(k, 0, [&] { m_now["one/s" + n + ".txt"] = "s" + n; })) return false;
            if (!Change(k, 1, [&] { m_now.erase("one/s" + before + ".txt"); })) return false;
            if (!Change(k, 2, [&] { m_now["two/t.txt"] = "t" + n; })) return false;
            if (!Change(k, 3, [&] {
                    m_now.erase("two/r" + before + ".txt");
                    m_now["two/r" + n + ".txt"] = "r";
                }))
                return false;
            if (k % 4 == 0) {
                const std::string old = "one/d" + std::to_string(k - 4);
                if (!Change(k, 4, [&] { m_now["two/big.bin"] = BigBytes(k % 200 + 1); }) ||
                    !Change(k, 5, [&] { m_now["two/c.txt"] = "s" + n; }) ||
                    !Change(k, 6, [&] { m_now["one/d" + n] = kFolder; }) ||
                    !Change(k, 6, [&] { m_now["one/d" + n + "/in.txt"] = "d" + n; }) || !Change(k, 6, [&] {
                        m_now.erase(old);
                        m_now.erase(old + "/in.txt");
                    }) ||
                    !Change(k, 6, [&] { m_now["two/i.ini"] = kHolding + "i" + n; }))
                    return false;
                if (!m_now.count("default") && !Change(k, 6, [&] { m_now["default"] = kFolder; })) return false;
                if (!Change(k, 6, [&] { m_now["default/a.txt"] = "a" + n; })) return false;
            }
            if (k % 8 == 0 && (!Change(k, 7, [&] { m_now["two/z" + n] = kFolder; }) ||
                               !Change(k, 7, [&] { m_now["two/z" + n + "/e.txt"] = "entry"; })))
                return false;
        }
        return true;
    }

    // A save over a megabyte is compared by its length and byte (Summarised).
    static std::string BigBytes(int value) { return "<big " + std::to_string(value) + ">"; }

private:
    template <typename Apply>
    bool Change(int k, int j, Apply apply)
    {
        apply();
        return m_check(k, j);
    }
    State m_now;
    std::function<bool(int, int)> m_check;
};

// Found, with a file over a megabyte of one byte throughout summarised.
State Summarised(const std::string& area)
{
    State state = SaveArea_Read(area);
    for (auto& [name, bytes] : state) {
        if (bytes.size() != kBig) continue;
        const bool even = bytes.find_first_not_of(bytes[0]) == std::string::npos;
        bytes = even ? MixedScript::BigBytes(static_cast<unsigned char>(bytes[0])) : "<torn " + std::to_string(bytes.size()) + ">";
    }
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
