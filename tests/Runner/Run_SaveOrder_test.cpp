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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;

// What the save area holds, by path below it: a file's bytes, or kFolder.
using State = std::map<std::string, std::string>;
const std::string kFolder = "<folder>";
// A file whose layout the game chooses (an ini file) holds the text after this mark.
const std::string kHolding = "<holding>";
constexpr size_t kBig = (size_t(1) << 20) + 4096;

bool Matches(const State& found, const State& expected)
{
    if (found.size() != expected.size()) return false;
    for (const auto& [name, bytes] : expected) {
        const auto at = found.find(name);
        if (at == found.end()) return false;
        const bool holding = bytes.rfind(kHolding, 0) == 0;
        if (holding ? at->second.find(bytes.substr(kHolding.size())) == std::string::npos : at->second != bytes)
            return false;
    }
    return true;
}

std::string Describe(const State& state)
{
    std::string text;
    for (const auto& [name, bytes] : state) text += name + "=" + (bytes.size() > 40 ? "<" + std::to_string(bytes.size()) + " bytes>" : bytes) + " ";
    return text;
}

// The save area's files and folders, less the temporaries a kill leaves and
// the marks of the run (zz.*).
State Found(const std::string& area)
{
    State state;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(area, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        const std::string name = it->path().filename();
        if (name.find(".qssave") != std::string::npos || name.rfind("zz.", 0) == 0) continue;
        const std::string path = fs::relative(it->path(), area);
        if (it->is_directory()) {
            state[path] = kFolder;
        } else {
            std::ifstream f(it->path(), std::ios::binary);
            state[path] = std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
    }
    return state;
}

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
            const State found = Found(*run.dir / "save/Game");
            if (run.done) {
                over = true;
                EXPECT_TRUE(Matches(found, script.states.back())) << Describe(found) << "\n" << run.output;
                continue;
            }
            const bool prefix = std::any_of(script.states.begin(), script.states.end(),
                                            [&](const State& state) { return Matches(found, state); });
            EXPECT_TRUE(prefix) << Describe(found) << "\n" << run.output;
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
        const State found = Found(*dirs[i] / "save/Game");
        EXPECT_TRUE(OneWholeSave(found)) << "killed after step " << kills[i] << ": " << Describe(found) << "\n"
                                         << outputs[i];
        EXPECT_NE(outputs[i].find("status 137"), std::string::npos) << outputs[i];
    }
}

TEST(SaveOrder, EveryPairOfChangesInOneStepLeavesAPrefixAtEveryKill) { KillAtEveryPoint(EveryPair(), true); }

TEST(SaveOrder, EveryPairOfChangesAcrossTwoStepsLeavesAPrefixAtEveryKill) { KillAtEveryPoint(EveryPair(), false); }

}  // namespace QS_FILE_ID
