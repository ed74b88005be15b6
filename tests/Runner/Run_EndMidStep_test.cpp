// The end of the process begun while a step runs, through the real runner
// (quillstep_plain). A game that at every step first reads back what the
// step before left (a save under and one over a megabyte, a renamed file, a
// copy, an ini file, an unpacked archive, an asynchronous buffer save), then
// destroys the folder of the step before's archive, unpacks a two-file
// archive (its second entry over a megabyte), saves over and under a
// megabyte, copies, deletes, renames, writes the ini file and saves
// asynchronously, is ended by USR1, TERM, two TERMs at once or SIGKILL at
// one point of a step (its reads, its rename, its unpacking, its
// asynchronous save, or as its last line appears), its changes in the
// folders "one" slowed (the test build's stand-in for a slow disk) so that
// the end and the step overlap: the save area holds the state after a
// prefix of the game's changes, every change answered before a caught end
// among them, an unpacking holds as many files as it answered (one answered
// 0 not even its folder), file_delete
// and file_rename answer 0 or 1, and each read gives what the game saved
// before it.
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/FormWriter.h"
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
// The archive's second entry: long enough to unpack that an end may begin meanwhile.
constexpr size_t kEntryBig = (size_t(4) << 20) + 8192;
constexpr char kEntryByte = 'Z';
// The steps in which the game changes its files; it runs on without changes after them.
constexpr int kLastStep = 12;

int BigValue(int k) { return k % 200 + 1; }
int AsyncValue(int k) { return k % 250 + 1; }
std::string Big(size_t size, int value) { return "<" + std::to_string(size) + " of " + std::to_string(value) + ">"; }

// Where in step `step` the signal comes: the game logs "AT <step>" there and
// waits for the file zz.go, made once the signal is sent (or just before it,
// so that the signal comes during what follows); or as the line
// "step <step>" appears.
enum class Point { Reads, Rename, Unzip, AsyncSave, StepLine };
enum class End { Usr1, Term, TwoTerms, Kill };

std::string Numbered(const std::string& stem, const std::string& frame, const std::string& ending)
{
    return Text(stem) + Call("string", {frame}) + "add.v.v\n" + Text(ending) + "add.v.v\n";
}

std::string Answer(int j, const std::string& value)
{
    return Do("show_debug_message", {Text("A ") + Call("string", {Var("frame")}) + "add.v.v\n" +
                                     Text(" " + std::to_string(j) + " ") + "add.v.v\n" + value +
                                     "call.i @string 1\nadd.v.v\n"});
}

std::string Read(int j, const std::string& value)
{
    return Do("show_debug_message", {Text("R ") + Call("string", {Var("frame")}) + "add.v.v\n" +
                                     Text(" " + std::to_string(j) + " ") + "add.v.v\n" + value +
                                     "call.i @string 1\nadd.v.v\n"});
}

// The file's first byte as a number (read as its type), or "missing".
std::string ReadFile(int j, const std::string& name, int type)
{
    return Set("rb", Call("buffer_load", {name})) + Set("rv", Text("missing")) +
           IfEqual(Call("buffer_exists", {Var("rb")}), Number(1),
                   Set("rv", Call("buffer_read", {Var("rb"), Number(type)})) + Do("buffer_delete", {Var("rb")})) +
           Read(j, Var("rv"));
}

// value % modulus + 1, of the number value pushes.
std::string Modulo(const std::string& value, int modulus)
{
    return value + Number(modulus) + "mod.v.v\n" + Number(1) + "add.v.v\n";
}

std::string Pause(Point point, Point here, int at)
{
    if (point != here) return "";
    const std::string spin = NewLabel("spin");
    return IfEqual(Var("frame"), Number(at),
                   Show("AT ", Var("frame")) + spin + ":\n" + Call("file_exists", {Text("zz.go")}) + Number(1) +
                       "set.v.v eq\nbf " + spin + "\n");
}

std::vector<uint8_t> Game(Point point, int at)
{
    const std::string k = Var("frame"), before = Var("frame") + Number(1) + "sub.v.v\n";
    constexpr int kU8 = 1, kString = 11;
    std::string step = Pause(point, Point::Reads, at);
    // What the step before left.
    step += ReadFile(0, Numbered("one/s", before, ".txt"), kString) + ReadFile(1, Text("two/big.bin"), kU8) +
            Read(2, Call("file_exists", {Numbered("two/r", before, ".txt")})) +
            ReadFile(3, Text("two/c.txt"), kString) +
            Read(5, Call("file_exists", {Numbered("q/z", before, "/e.txt")}) +
                        Call("file_exists", {Numbered("q/z", before, "/big.bin")}) + "add.v.v\n") +
            ReadFile(6, Text("default/one/as.bin"), kU8);
    // The step's changes, in their order: the folders' first and the slowed
    // ones (those in a folder "one") late, so that many still wait for the
    // disk as the step ends.
    step += Do("directory_destroy", {Numbered("q/z", before, "")}) + Pause(point, Point::Unzip, at) +
            Answer(1, Call("zip_unzip", {Text("z.zip"), Numbered("q/z", k, "")})) +
            Set("b", Call("buffer_create", {Number(kBig), Number(0), Number(1)})) +
            Do("buffer_fill", {Var("b"), Number(0), Number(kU8), Modulo(k, 200), Number(kBig)}) +
            Answer(2, Call("buffer_save", {Var("b"), Text("two/big.bin")})) + Do("buffer_delete", {Var("b")}) +
            Answer(3, Call("file_copy", {Numbered("one/s", before, ".txt"), Text("two/c.txt")})) +
            Set("b", Call("buffer_create", {Number(16), Number(1), Number(1)})) +
            Do("buffer_write", {Var("b"), Number(kString), Numbered("s", k, "")}) +
            Answer(4, Call("buffer_save_ext", {Var("b"), Numbered("one/s", k, ".txt"), Number(0),
                                               Call("string_length", {Numbered("s", k, "")})})) +
            Do("buffer_delete", {Var("b")}) + Answer(5, Call("file_delete", {Numbered("one/s", before, ".txt")})) +
            Pause(point, Point::Rename, at) +
            Answer(6, Call("file_rename", {Numbered("two/r", before, ".txt"), Numbered("two/r", k, ".txt")})) +
            Do("ini_open", {Text("two/i.ini")}) +
            Read(4, Call("ini_read_string", {Text("s"), Text("k"), Text("none")})) +
            Do("ini_write_string", {Text("s"), Text("k"), Numbered("i", k, "")}) + Do("ini_close", {}) +
            Pause(point, Point::AsyncSave, at) + Set("b", Call("buffer_create", {Number(1), Number(0), Number(1)})) +
            Do("buffer_poke", {Var("b"), Number(0), Number(kU8), Modulo(k, 250)}) +
            Do("buffer_save_async", {Var("b"), Text("one/as.bin"), Number(0), Number(1)}) +
            Do("buffer_delete", {Var("b")});
    step = IfEqual(Call("min", {k, Number(kLastStep)}), k, step + Show("step ", k));
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Set("frame", Number(1)));
    const int32_t stepped =
        game.code.Add("gml_Object_obj_main_Step_0", step + Set("frame", k + Number(1) + "add.v.v\n"));
    EXPECT_GE(stepped, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, stepped}};
    return testgames::WriteBytecodeGame(game);
}

// The states of the save area, change by change, from the first (as if a
// step 0 had made it), through the steps 1 to last; each with the step and
// change that made it.
struct Walked {
    State state;
    int step = 0, change = 0;
};

std::vector<Walked> Walk(int last)
{
    State now = {{"one", kFolder},
                 {"one/s0.txt", "s0"},
                 {"two", kFolder},
                 {"two/big.bin", Big(kBig, BigValue(0))},
                 {"two/r0.txt", "r"},
                 {"two/c.txt", "s-1"},
                 {"two/i.ini", kHolding + "i0"},
                 {"q", kFolder},
                 {"q/z0", kFolder},
                 {"q/z0/e.txt", "entry"},
                 {"q/z0/big.bin", Big(kEntryBig, kEntryByte)},
                 {"default", kFolder},
                 {"default/one", kFolder},
                 {"default/one/as.bin", std::string(1, char(AsyncValue(0)))}};
    std::vector<Walked> states{{now, 0, 0}};
    for (int k = 1; k <= last; ++k) {
        const std::string n = std::to_string(k), b = std::to_string(k - 1);
        const auto changed = [&](int j) { states.push_back({now, k, j}); };
        for (const char* name : {"", "/e.txt", "/big.bin"}) now.erase("q/z" + b + name);
        changed(0);
        now["q/z" + n] = kFolder;
        changed(1);
        now["q/z" + n + "/e.txt"] = "entry";
        changed(1);
        now["q/z" + n + "/big.bin"] = Big(kEntryBig, kEntryByte);
        changed(1);
        now["two/big.bin"] = Big(kBig, BigValue(k));
        changed(2);
        now["two/c.txt"] = "s" + b;
        changed(3);
        now["one/s" + n + ".txt"] = "s" + n;
        changed(4);
        now.erase("one/s" + b + ".txt");
        changed(5);
        now.erase("two/r" + b + ".txt");
        now["two/r" + n + ".txt"] = "r";
        changed(6);
        now["two/i.ini"] = kHolding + "i" + n;
        changed(7);
        now["default/one/as.bin"] = std::string(1, char(AsyncValue(k)));
        changed(8);
    }
    return states;
}

// The save area, a file of a megabyte or more summarised by its size and byte.
State Found(const std::string& area)
{
    State state = SaveArea_Read(area);
    for (auto& [name, bytes] : state)
        if (bytes.size() >= (size_t(1) << 20))
            bytes = bytes.find_first_not_of(bytes[0]) == std::string::npos
                        ? Big(bytes.size(), static_cast<unsigned char>(bytes[0]))
                        : "<torn " + std::to_string(bytes.size()) + ">";
    return state;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void WriteArchive(const std::string& path)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    static const char kEntry[] = "entry";
    const std::string big(kEntryBig, kEntryByte);
    zip_file_add(zip, "e.txt", zip_source_buffer(zip, kEntry, sizeof kEntry - 1, 0), ZIP_FL_ENC_UTF_8);
    zip_file_add(zip, "big.bin", zip_source_buffer(zip, big.data(), big.size(), 0), ZIP_FL_ENC_UTF_8);
    ASSERT_EQ(zip_close(zip), 0);
}

// The lines "<tag> <step> <change> <value>" of the log, by step and change.
std::map<std::pair<int, int>, std::string> Lines(const std::string& log, char tag)
{
    std::map<std::pair<int, int>, std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        int k = 0, j = 0, used = 0;
        if (line.size() < 2 || line[0] != tag || line[1] != ' ') continue;
        if (std::sscanf(line.c_str() + 2, "%d %d %n", &k, &j, &used) != 2) continue;
        lines[{k, j}] = line.substr(2 + size_t(used));
    }
    return lines;
}

// Whether the change was made, by its answer: a save and a copy answer 0,
// a delete and a rename 1, an unpacking the entries it made.
bool Made(int j, const std::string& answer)
{
    if (j == 1) return answer != "0";
    return answer == (j == 5 || j == 6 ? "1" : "0");
}

struct Row {
    End end;
    Point point;
    int at;
    bool resumedFirst;  // the game goes on before the signal is sent, so that it comes during the change
};

void RunRow(const Row& row)
{
    const TempFolder dir;
    const std::string area = dir / "save/Game/";
    const std::vector<Walked> states = Walk(kLastStep);
    for (const auto& [name, bytes] : states[0].state) {
        if (bytes == kFolder) fs::create_directories(area + name);
        else if (name == "two/i.ini") WriteFile(area + name, "[s]\nk=i0\n");
        else if (bytes.rfind("<", 0) == 0)
            WriteFile(area + name, name == "two/big.bin" ? std::string(kBig, char(BigValue(0)))
                                                         : std::string(kEntryBig, kEntryByte));
        else WriteFile(area + name, bytes);
    }
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", Game(row.point, row.at)));
    WriteArchive(dir / "z.zip");
    std::string send;
    switch (row.end) {
    case End::Usr1: send = "kill -USR1 $r; "; break;
    case End::Term: send = "kill -TERM $r; "; break;
    case End::TwoTerms: send = "kill -STOP $r; kill -TERM $r; kill -TERM $r; kill -CONT $r; "; break;
    case End::Kill: send = "kill -KILL $r; "; break;
    }
    const std::string go = ": > " + ShellQuote(area + "zz.go") + "; ";
    const std::string line = row.point == Point::StepLine ? "'^step " : "'^AT ";
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; ulimit -c 0; QS_SLOW_DISK=/one/ QS_SLOW_DISK_MS=40 XDG_DATA_HOME=" +
        ShellQuote(dir / "save") + " " + ShellQuote(QS_RUNNER_PATH) +
        " -game game.win -output out.log & r=$!; " + Await("$r", "-m " + line + std::to_string(row.at) + "$' out.log") +
        "; " + (row.resumedFirst ? go + send : send + go) + "wait $r; echo \"status $?\"";
    const ProcessRun ran = RunProcess(script);
    EXPECT_FALSE(ran.timedOut) << "the end did not come";
    const std::string log = dir.Read("out.log");
    const std::string described = ran.Describe() + log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    const auto answers = Lines(log, 'A'), reads = Lines(log, 'R');

    // No change answered as made after one refused; the last made.
    std::pair<int, int> lastMade{0, 0};
    bool refused = false;
    for (const auto& [at, answer] : answers) {
        if (at.second == 5 || at.second == 6)
            EXPECT_TRUE(answer == "0" || answer == "1") << "step " << at.first << " change " << at.second
                                                        << " answered " << answer << "\n" << described;
        if (!Made(at.second, answer)) {
            refused = true;
            continue;
        }
        EXPECT_FALSE(refused) << "step " << at.first << " change " << at.second << " made after a refusal\n"
                              << described;
        lastMade = at;
    }
    // Each read gives what the step before saved: every change of it was answered before the read.
    for (const auto& [at, value] : reads) {
        const int b = at.first - 1;
        std::string expected;
        switch (at.second) {
        case 0: expected = "s" + std::to_string(b); break;
        case 1: expected = std::to_string(BigValue(b)); break;
        case 2: expected = "1"; break;
        case 3: expected = "s" + std::to_string(b - 1); break;
        case 4: expected = "i" + std::to_string(b); break;
        case 5: expected = b == 0 ? "2" : answers.count({b, 1}) ? answers.at({b, 1}) : value; break;
        case 6: expected = std::to_string(AsyncValue(b)); break;
        }
        EXPECT_EQ(value, expected) << "the read " << at.second << " of step " << at.first << "\n" << described;
    }

    const State found = Found(area);
    const auto prefix =
        std::find_if(states.begin(), states.end(), [&](const Walked& w) { return SaveArea_Matches(found, w.state); });
    ASSERT_NE(prefix, states.end()) << "not the state after a prefix of the game's changes: "
                                    << SaveArea_Describe(found) << "\n" << described;
    const bool caught = row.end != End::Kill;
    if (caught)
        EXPECT_GE(std::make_pair(prefix->step, prefix->change), lastMade)
            << "a change answered before the end is missing: " << SaveArea_Describe(found) << "\n" << described;
    // An unpacking holds the files it answered: those of a caught end all, a
    // kill's at most; one answered 0 after a caught end left no folder either.
    for (const auto& [at, answer] : answers) {
        if (at.second != 1) continue;
        const std::string folder = "q/z" + std::to_string(at.first);
        const int answered = std::atoi(answer.c_str());
        if (caught && answered == 0)
            EXPECT_FALSE(found.count(folder)) << folder << ": " << SaveArea_Describe(found) << "\n" << described;
        if (!found.count(folder)) continue;
        const int files = int(found.count(folder + "/e.txt") + found.count(folder + "/big.bin"));
        if (caught) EXPECT_EQ(files, answered) << folder << ": " << SaveArea_Describe(found) << "\n" << described;
        else EXPECT_LE(files, answered) << folder << ": " << SaveArea_Describe(found) << "\n" << described;
    }
}

const char* const kEndNames[] = {"USR1", "TERM", "two TERMs at once", "SIGKILL"};
const char* const kPointNames[] = {"its reads", "its rename", "its unpacking", "its asynchronous save",
                                   "its last line"};
}  // namespace

// Every end at every point of a step, a few rows at once: each leaves the
// state after a prefix of the game's changes that holds every change the
// game was answered for, and the game read what it saved.
TEST(EndMidStep, EveryEndAtEveryPointOfAStepLeavesTheGamesOrder)
{
    std::vector<Row> rows;
    for (int end = 0; end < 4; ++end)
        for (int point = 0; point < 5; ++point)
            for (const bool resumedFirst : {false, true})
                if (!resumedFirst || Point(point) != Point::StepLine)
                    rows.push_back({End(end), Point(point), 3 + (end + 2 * point + resumedFirst) % 4, resumedFirst});
    constexpr size_t kAtOnce = 4;
    for (size_t first = 0; first < rows.size(); first += kAtOnce) {
        std::vector<std::thread> workers;
        for (size_t i = first; i < std::min(rows.size(), first + kAtOnce); ++i)
            workers.emplace_back([&rows, i] {
                SCOPED_TRACE(std::string(kEndNames[int(rows[i].end)]) + (rows[i].resumedFirst ? " during " : " at ") +
                             kPointNames[int(rows[i].point)] + " of step " + std::to_string(rows[i].at));
                RunRow(rows[i]);
            });
        for (std::thread& worker : workers) worker.join();
    }
}

}  // namespace QS_FILE_ID
