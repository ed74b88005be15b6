// A change answered as done that fails at its turn, through the real runner
// (quillstep_plain): the disk filled by another program, a device that fails
// its syncs (the test build's stand-in), a read-only remount, a rename or a
// delete that another program made impossible. The failure ends the prefix:
// nothing the game changed after it lands (the delete of the old save, a
// rename, a later save, the next step's save, a folder destroyed), however
// the process ends (runs on, TERM, USR1, SIGKILL at each rename of the finisher);
// each dropped change is named in both logs, the game then reads what the
// disk holds, and what it changes after that lands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/LateFailures.h"
#include "support/ProcessRun.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;

constexpr size_t kSaveBytes = 100000;
using State = FolderState;
const std::string& kFolder = kFolderInState;

std::string Exists(const std::vector<std::string>& names)
{
    std::vector<std::string> values;
    for (const std::string& name : names) values.push_back(Call("file_exists", {Text(name)}));
    return SpaceJoined(values);
}

// The game: in its create event it saves s2.bin (the new slot, 100 kB of 7s),
// deletes s1.bin (the old one), renames a.txt to b.txt and saves c.txt; in
// its second step it saves n.txt. Once the file "check" is beside it, it
// prints what it sees, saves z.txt and ends.
std::vector<uint8_t> RotatingGame()
{
    const std::string create =
        Set("n", Number(0)) + Set("checked", Number(0)) +
        Set("b", Call("buffer_create", {Number(kSaveBytes), Number(0), Number(1)})) +
        Do("buffer_fill", {Var("b"), Number(0), Number(1), Number(7), Number(kSaveBytes)}) +
        Show("ANSWER ", Call("buffer_save", {Var("b"), Text("s2.bin")})) + Do("buffer_delete", {Var("b")}) +
        Show("DELETE ", Call("file_delete", {Text("s1.bin")})) +
        Show("RENAME ", Call("file_rename", {Text("a.txt"), Text("b.txt")})) + LateFailure_SaveText("c.txt", "c");
    const std::string step =
        Set("n", Var("n") + Number(1) + "add.v.v\n") +
        IfEqual(Var("n"), Number(2), LateFailure_SaveText("n.txt", "n") + Show("STEP2", Text(""))) +
        IfEqual(Var("checked"), Number(0),
                IfEqual(Call("file_exists", {Text("check")}), Number(1),
                        Set("checked", Number(1)) +
                            Show("AFTER ", Exists({"s1.bin", "s2.bin", "a.txt", "b.txt", "c.txt", "n.txt"})) +
                            LateFailure_SaveText("z.txt", "z") + Do("game_end", {})));
    return LateFailure_Game(create, step);
}

// The save area's states in the order of the game's changes: [0] before them.
std::vector<State> States()
{
    State now = {{"s1.bin", "old"}, {"a.txt", "a"}};
    std::vector<State> states{now};
    now["s2.bin"] = std::string(kSaveBytes, '\7');
    states.push_back(now);
    now.erase("s1.bin");
    states.push_back(now);
    now["b.txt"] = now["a.txt"];
    now.erase("a.txt");
    states.push_back(now);
    now["c.txt"] = "c";
    states.push_back(now);
    now["n.txt"] = "n";
    states.push_back(now);
    return states;
}

// The lines each change the game made is named by when it fails or is dropped.
const char* const kLines[] = {"could not save '{}s2.bin'", "could not delete '{}s1.bin'",
                              "could not rename a file to '{}b.txt'", "could not save '{}c.txt'",
                              "could not save '{}n.txt'"};

std::string Line(int change, const std::string& area)
{
    std::string line = kLines[change];
    return line.replace(line.find("{}"), 2, area);
}

using Failure = LateFailureKind;
enum class End { RunsOn, Term, Usr1, Kill };

struct Row {
    const char* name;
    Failure failure;
    End end;
    int killAfterRenames = -1;  // Kill: after so many of the finisher's changes; -1: once the failure is logged
};

// The change that fails, by its place in the game's order.
int FailingChange(Failure failure)
{
    return failure == Failure::RenameTaken ? 2 : failure == Failure::DeleteRefused ? 1 : 0;
}

void RunRow(const Row& row)
{
    const TempFolder dir;
    const bool ownDisk = LateFailure_OwnDisk(row.failure);
    const std::unique_ptr<SmallDisk> disk = LateFailure_Disk(row.failure, dir / "save");
    if (disk && !disk->mounted) GTEST_SKIP() << "no tmpfs may be mounted here (not root)";
    const std::string area = dir / "save/Game/";
    fs::create_directories(area);
    SmallDisk_Write(area + "s1.bin", "old");
    SmallDisk_Write(area + "a.txt", "a");
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", RotatingGame()));
    const std::string go = ShellQuote(dir / "go"), log = ShellQuote(dir / "out.log");
    std::string environment = "QS_HOLD_MAKING_UNTIL=" + go;
    if (row.failure == Failure::Device) environment += " QS_FAIL_SYNC=s2.bin";
    if (row.end == End::Kill && row.killAfterRenames >= 0)
        environment += " QS_STOP_AFTER_RENAMES=" + std::to_string(row.killAfterRenames) +
                       " QS_STOPPED=" + ShellQuote(dir / "stopped");
    std::string script = LateFailure_Start(dir.Path(), environment) + Await("$r", "-m STEP2 " + log) + "; ";
    // Every change is answered and waits for the finisher, held before it makes the first save.
    script += LateFailure_Script(row.failure, dir / "save", area + "b.txt", area + "s1.bin");
    if (row.end == End::Term) script += "kill -TERM $r; ";
    // Ends at once: the end finishes the changes itself, the finisher held.
    if (row.end == End::Usr1) script += "kill -USR1 $r; ";
    script += ": > " + go + "; ";
    const std::string failed = "-m " + ShellQuote("Error! " + Line(FailingChange(row.failure), area)) + " " + log;
    if (row.end == End::Kill)
        script += (row.killAfterRenames >= 0 ? Await("$r", "-e " + ShellQuote(dir / "stopped"))
                                             : Await("$r", failed)) + "; kill -KILL $r; ";
    if (row.end == End::RunsOn) script += Await("$r", failed) + " && : > check; ";
    script += "wait $r; echo \"status $?\"";
    const ProcessRun run = RunProcess(script);
    const std::string output = dir.Read("out.log"), debug = dir.Read("debug.log");
    const std::string described = run.Describe() + output + debug;
    EXPECT_NE(output.find("ANSWER 0\n"), std::string::npos) << described;
    EXPECT_NE(output.find("DELETE 1\n"), std::string::npos) << described;
    EXPECT_NE(output.find("RENAME 1\n"), std::string::npos) << described;

    const int failing = FailingChange(row.failure);
    // What the disk holds: the state after the changes before the failed one,
    // or for a kill before it, after the finisher's changes up to the kill.
    const int prefix = row.end == End::Kill && row.killAfterRenames >= 0 ? std::min(row.killAfterRenames, failing)
                                                                           : failing;
    State expected = States()[size_t(prefix)];
    if (row.failure == Failure::RenameTaken) expected["b.txt"] = "other";
    if (row.failure == Failure::DeleteRefused) expected["s1.bin"] = kFolder;
    if (row.end == End::RunsOn && !ownDisk) expected["z.txt"] = "z";
    const State found = LateFailure_ReadFolder(area);
    EXPECT_EQ(found, expected) << "found " << LateFailure_Describe(found) << "\nexpected "
                               << LateFailure_Describe(expected) << "\n"
                               << described;
    EXPECT_TRUE(found.count("s1.bin") || found.count("s2.bin")) << "no save is left\n" << described;
    if (row.end == End::Kill) return;
    // The failed change and every change after it, in both logs.
    for (int change = failing; change < 5; ++change) {
        const std::string line = "Error! " + Line(change, area);
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << described;
        EXPECT_NE(debug.find(line), std::string::npos) << line << "\n" << described;
    }
    if (row.end != End::RunsOn) return;
    // The game sees the disk's names for what was dropped.
    const State& seen = expected;
    std::string after = "AFTER";
    for (const char* name : {"s1.bin", "s2.bin", "a.txt", "b.txt", "c.txt", "n.txt"})
        after += std::string(" ") + (seen.count(name) && seen.at(name) != kFolder ? "1" : "0");
    EXPECT_NE(output.find(after + "\n"), std::string::npos) << after << "\n" << described;
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << described;
}
}  // namespace

// Each way a change can fail at its turn × what the game changed after it ×
// how the process ends: the disk holds the state after the changes before
// the failed one, never a delete of the old save without the new one.
TEST(LateFailure, AChangeThatFailsAtItsTurnEndsThePrefix)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-ins that hold the finisher and fail a sync are built into the sanitizer build only";
#endif
    const Row rows[] = {
        {"disk filled, runs on", Failure::Full, End::RunsOn},
        {"device fails, runs on", Failure::Device, End::RunsOn},
        {"read-only remount, runs on", Failure::ReadOnly, End::RunsOn},
        {"rename target taken, runs on", Failure::RenameTaken, End::RunsOn},
        {"delete refused, runs on", Failure::DeleteRefused, End::RunsOn},
        {"disk filled, TERM", Failure::Full, End::Term},
        {"device fails, TERM", Failure::Device, End::Term},
        {"rename target taken, TERM", Failure::RenameTaken, End::Term},
        {"device fails, USR1", Failure::Device, End::Usr1},
        {"rename target taken, USR1", Failure::RenameTaken, End::Usr1},
        {"device fails, killed after the failure", Failure::Device, End::Kill},
        {"rename target taken, killed before any change", Failure::RenameTaken, End::Kill, 0},
        {"rename target taken, killed after the save", Failure::RenameTaken, End::Kill, 1},
        {"rename target taken, killed after the delete", Failure::RenameTaken, End::Kill, 2},
        {"rename target taken, killed after the failure", Failure::RenameTaken, End::Kill},
    };
    LateFailure_RunRows(std::size(rows), [&rows](size_t i) {
        SCOPED_TRACE(rows[i].name);
        RunRow(rows[i]);
    });
}

// A folder destroyed after a change that fails is kept, as is the old save
// the game deleted (both answered at once, and dropped once the failure is
// found); a save the game makes in the same step is refused, one in a step
// after the game sees the failure (its save gone) lands.
TEST(LateFailure, AFolderDestroyedAfterAFailedChangeIsKeptAndTheNextStepsChangesLand)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in for a device that fails its syncs is built into the sanitizer build only";
#endif
    const TempFolder dir;
    const std::string area = dir / "save/Game/";
    fs::create_directories(area + "d");
    dir.Write("save/Game/s1.bin", "old");
    dir.Write("save/Game/d/in.txt", "in");
    const std::string create =
        LateFailure_SaveText("s2.bin", "new") + Do("file_delete", {Text("s1.bin")}) + Do("directory_destroy", {Text("d")}) +
        Show("SEEN ", SpaceJoined({Call("file_exists", {Text("s1.bin")}), Call("file_exists", {Text("s2.bin")}),
                                   Call("directory_exists", {Text("d")})})) +
        LateFailure_SaveText("r.txt", "r") + Set("cut", Number(0));
    // Once a step found the save gone (the failure found), the next one saves and ends.
    const std::string step = IfEqual(Var("cut"), Number(1), LateFailure_SaveText("e.txt", "e") + Do("game_end", {})) +
                             Set("cut", Number(1) + Call("file_exists", {Text("s2.bin")}) + "sub.v.v\n");
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", LateFailure_Game(create, step)));
    const ProcessRun run = RunProcess("cd " + ShellQuote(dir.Path()) + " && env XDG_DATA_HOME=" +
                                      ShellQuote(dir / "save") + " QS_FAIL_SYNC=s2.bin " +
                                      ShellQuote(QS_RUNNER_PATH) +
                                      " -headless -game game.win -output out.log -debugoutput debug.log");
    const std::string output = dir.Read("out.log"), debug = dir.Read("debug.log");
    const std::string described = run.Describe() + output + debug;
    EXPECT_EQ(run.exitCode, 0) << described;
    EXPECT_NE(output.find("SEEN 0 1 0\n"), std::string::npos) << described;
    EXPECT_EQ(LateFailure_ReadFolder(area), (State{{"s1.bin", "old"}, {"d", kFolder}, {"e.txt", "e"}}))
        << LateFailure_Describe(LateFailure_ReadFolder(area));
    EXPECT_EQ(LateFailure_ReadFolder(area + "d"), (State{{"in.txt", "in"}}));
    const std::string dropped = "': a change the game made before it failed";
    for (const std::string& line : {"Error! could not save '" + area + "s2.bin': Input/output error",
                                    "Error! could not delete '" + area + "s1.bin" + dropped,
                                    "Error! could not destroy the folder '" + area + "d" + dropped,
                                    "Error! could not save '" + area + "r.txt" + dropped}) {
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << described;
        EXPECT_NE(debug.find(line), std::string::npos) << line << "\n" << described;
    }
}

}  // namespace QS_FILE_ID
