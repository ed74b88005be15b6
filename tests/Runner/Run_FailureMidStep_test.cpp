// A failure found while a step runs, through the real runner
// (quillstep_plain): a save answered as saved, then a rename, a delete and a
// save, fail at the first of them (the disk filled by another program, a
// device that fails its syncs, a read-only remount, a rename target or a
// delete made impossible), found by a call that waits for the changes before
// it (a read of a pending save, a listing of a folder too big for a mirror,
// a program started) or by the finisher while a later step runs. Whatever
// the game changes after that in the same step (the delete of the old save,
// a rename, a save, a folder made or destroyed) is refused and named in both
// logs, however the process then ends: the disk holds the state after the
// changes before the failed one, the old save kept; the game's changes of
// the next steps land. (A folder made or destroyed waits for nothing: it is
// a change of the batch, answered at once.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/LateFailures.h"
#include "support/ProcessRun.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;

constexpr size_t kSaveBytes = 100000;
// More names than a folder's mirror holds: its listing waits for the changes.
constexpr int kManyNames = 1100;
using State = FolderState;
const std::string& kFolder = kFolderInState;

enum class Finder { Read, Listing, Program, StepEnd };
using Failure = LateFailureKind;
enum class Follower { DeleteOldSave, Rename, Save, FolderMade, FolderDestroyed };
enum class End { RunsOn, Term, Usr1, Kill };

std::string Find(Finder finder)
{
    switch (finder) {
    case Finder::Read: return Show("READ ", Call("buffer_load", {Text("p.txt")}));
    case Finder::Listing:
        return Show("LISTED ", Call("file_find_first", {Text("*.txt"), Number(0)})) + Do("file_find_close", {});
    case Finder::Program: return Do("execute_program", {Text("/bin/true"), Text(""), Number(0)});
    case Finder::StepEnd: break;
    }
    return "";
}

// The change after the failure was found, and what the game is answered.
std::string Follow(Follower follower)
{
    switch (follower) {
    case Follower::DeleteOldSave: return Show("FOLLOWED ", Call("file_delete", {Text("s1.bin")}));
    case Follower::Rename: return Show("FOLLOWED ", Call("file_rename", {Text("c.txt"), Text("d.txt")}));
    case Follower::Save:
        return Set("x", Call("buffer_create", {Number(1), Number(0), Number(1)})) +
               Show("FOLLOWED ", Call("buffer_save", {Var("x"), Text("x.txt")}));
    case Follower::FolderMade:
        return Do("directory_create", {Text("f")}) + Show("FOLLOWED ", Call("directory_exists", {Text("f")}));
    case Follower::FolderDestroyed:
        return Do("directory_destroy", {Text("e")}) + Show("FOLLOWED ", Call("directory_exists", {Text("e")}));
    }
    return "";
}

const char* Answer(Follower follower)
{
    return follower == Follower::Save ? "FOLLOWED -1\n" : follower == Follower::FolderDestroyed ? "FOLLOWED 1\n"
                                                                                               : "FOLLOWED 0\n";
}

// The game: in its create event it saves s2.bin (the new slot, 100 kB of
// 7s), renames a.txt to b.txt, deletes t.txt and saves p.txt; then it calls
// what finds the failure and makes the follower's change. Finding it by the
// finisher instead, its second step waits until p.txt is gone from its view
// (the cut dropped it) and then makes the follower's change. Once the file
// "check" is beside it, it saves n.txt, prints what it sees and ends.
std::vector<uint8_t> Game(Finder finder, Follower follower)
{
    std::string create = Set("n", Number(0)) + Set("checked", Number(0)) +
                         Set("b", Call("buffer_create", {Number(kSaveBytes), Number(0), Number(1)})) +
                         Do("buffer_fill", {Var("b"), Number(0), Number(1), Number(7), Number(kSaveBytes)}) +
                         Set("saved", Call("buffer_save", {Var("b"), Text("s2.bin")})) +
                         Do("file_rename", {Text("a.txt"), Text("b.txt")}) + Do("file_delete", {Text("t.txt")}) +
                         LateFailure_SaveText("p.txt", "p") + Show("ANSWER ", Var("saved"));
    std::string step = Set("n", Var("n") + Number(1) + "add.v.v\n");
    if (finder == Finder::StepEnd) {
        const std::string spin = NewLabel("spin");
        step += IfEqual(Var("n"), Number(2),
                        spin + ":\n" + Call("file_exists", {Text("p.txt")}) + Number(1) + "set.v.v eq\nbt " + spin +
                            "\n" + Follow(follower));
    } else {
        create += Find(finder) + Follow(follower);
    }
    step += IfEqual(Var("checked"), Number(0),
                    IfEqual(Call("file_exists", {Text("check")}), Number(1),
                            Set("checked", Number(1)) + LateFailure_SaveText("n.txt", "n") +
                                Show("AFTER ", SpaceJoined({Call("file_exists", {Text("s1.bin")}),
                                                            Call("file_exists", {Text("s2.bin")}),
                                                            Call("file_exists", {Text("b.txt")}),
                                                            Call("file_exists", {Text("p.txt")})})) +
                                Do("game_end", {})));
    return LateFailure_Game(create, step);
}

// The save area's names, another program's many left out.
State Found(const std::string& folder)
{
    State state = LateFailure_ReadFolder(folder);
    std::erase_if(state, [](const auto& entry) { return entry.first.rfind("many", 0) == 0; });
    return state;
}

// The save area's states after each of the create event's changes: [0] before them.
std::vector<State> States()
{
    State now = {{"s1.bin", "old"}, {"a.txt", "a"}, {"t.txt", "t"}, {"c.txt", "c"}, {"e", kFolder}, {"g", kFolder}};
    std::vector<State> states{now};
    now["s2.bin"] = std::string(kSaveBytes, '\7');
    states.push_back(now);
    now["b.txt"] = now["a.txt"];
    now.erase("a.txt");
    states.push_back(now);
    now.erase("t.txt");
    states.push_back(now);
    return states;
}

int FailingChange(Failure failure)
{
    return failure == Failure::RenameTaken ? 1 : failure == Failure::DeleteRefused ? 2 : 0;
}

// The lines naming the create event's changes and the follower's, as each
// is logged when it fails or is dropped.
const char* const kCreateLines[] = {"could not save '{}s2.bin'", "could not rename a file to '{}b.txt'",
                                    "could not delete '{}t.txt'", "could not save '{}p.txt'"};

const char* FollowerLine(Follower follower)
{
    switch (follower) {
    case Follower::DeleteOldSave: return "could not delete '{}s1.bin'";
    case Follower::Rename: return "could not rename a file to '{}d.txt'";
    case Follower::Save: return "could not save '{}x.txt'";
    case Follower::FolderMade: return "could not create the folder '{}f'";
    case Follower::FolderDestroyed: return "could not destroy the folder '{}e'";
    }
    return "";
}

std::string Line(const std::string& pattern, const std::string& area)
{
    std::string line = "Error! " + pattern;
    return line.replace(line.find("{}"), 2, area);
}

struct Row {
    Finder finder;
    Failure failure;
    Follower follower;
    End end;
};

void RunRow(const Row& row)
{
    const TempFolder dir;
    const bool ownDisk = LateFailure_OwnDisk(row.failure);
    const std::unique_ptr<SmallDisk> disk = LateFailure_Disk(row.failure, dir / "save");
    if (disk && !disk->mounted) GTEST_SKIP() << "no tmpfs may be mounted here (not root)";
    const std::string area = dir / "save/Game/";
    fs::create_directories(area + "e");
    fs::create_directories(area + "g");
    const std::vector<State> states = States();
    for (const auto& [name, bytes] : states[0])
        if (bytes != kFolder) SmallDisk_Write(area + name, bytes);
    SmallDisk_Write(area + "e/in.txt", "in");
    SmallDisk_Write(area + "g/in.txt", "in");
    if (row.finder == Finder::Listing)
        for (int i = 0; i < kManyNames; ++i) SmallDisk_Write(area + "many" + std::to_string(i), "");
    const std::vector<uint8_t> game = Game(row.finder, row.follower);
    SmallDisk_Write(dir / "game.win", std::string(game.begin(), game.end()));
    const std::string go = ShellQuote(dir / "go"), log = ShellQuote(dir / "out.log");
    std::string environment = "QS_HOLD_MAKING_UNTIL=" + go;
    if (row.failure == Failure::Device) environment += " QS_FAIL_SYNC=s2.bin";
    std::string script = LateFailure_Start(dir.Path(), environment) + Await("$r", "-m ANSWER " + log) + "; ";
    // The changes are answered and wait for the finisher, held before it makes the first save.
    script += LateFailure_Script(row.failure, dir / "save", area + "b.txt", area + "t.txt");
    script += ": > " + go + "; " + Await("$r", "-m FOLLOWED " + log) + "; ";
    switch (row.end) {
    case End::RunsOn: script += ": > check; "; break;
    case End::Term: script += "kill -TERM $r; "; break;
    case End::Usr1: script += "kill -USR1 $r; "; break;
    case End::Kill: script += "kill -KILL $r; "; break;
    }
    script += "wait $r; echo \"status $?\"";
    const ProcessRun run = RunProcess(script);
    const std::string output = dir.Read("out.log"), debug = dir.Read("debug.log");
    const std::string described = run.Describe() + output + debug;
    EXPECT_NE(output.find("ANSWER 0\n"), std::string::npos) << described;
    EXPECT_NE(output.find(Answer(row.follower)), std::string::npos) << Answer(row.follower) << described;
    if (row.finder == Finder::Read) EXPECT_NE(output.find("READ -1\n"), std::string::npos) << described;

    const int failing = FailingChange(row.failure);
    State expected = states[size_t(failing)];
    if (row.failure == Failure::RenameTaken) expected["b.txt"] = "other";
    if (row.failure == Failure::DeleteRefused) expected["t.txt"] = kFolder;
    // The next steps' changes land.
    if (row.end == End::RunsOn && !ownDisk) expected["n.txt"] = "n";
    const State found = Found(area);
    EXPECT_TRUE(found == expected) << "found " << LateFailure_Describe(found) << "\nexpected "
                                   << LateFailure_Describe(expected) << "\n"
                                   << described;
    EXPECT_EQ(Found(area + "e"), (State{{"in.txt", "in"}})) << described;
    EXPECT_EQ(Found(area + "g"), (State{{"in.txt", "in"}})) << described;
    if (row.end == End::Kill) return;
    std::vector<std::string> lines;
    for (int change = failing; change < 4; ++change) lines.push_back(Line(kCreateLines[change], area));
    lines.push_back(Line(FollowerLine(row.follower), area));
    for (const std::string& line : lines) {
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << described;
        EXPECT_NE(debug.find(line), std::string::npos) << line << "\n" << described;
    }
    if (row.end == End::Usr1) return;
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << described;
    if (row.end != End::RunsOn) return;
    // The game sees what the disk holds.
    const std::string after = std::string("AFTER 1 ") + (expected.count("s2.bin") ? "1 " : "0 ") +
                              (expected.count("b.txt") ? "1 " : "0 ") + "0\n";
    EXPECT_NE(output.find(after), std::string::npos) << after << described;
}

const char* const kFinderNames[] = {"read of a pending save", "listing",
                                    "program started", "finisher in a later step"};
const char* const kFailureNames[] = {"disk filled", "device fails", "read-only remount", "rename target taken",
                                     "delete refused"};
const char* const kFollowerNames[] = {"delete of the old save", "rename", "save", "folder made",
                                      "folder destroyed"};
const char* const kEndNames[] = {"runs on", "TERM", "USR1", "KILL"};
}  // namespace

// Every call that finds the failure with every change that follows it in
// the step, the failure kinds and the ends taken in turn, so that each
// finder meets each kind and each follower each end.
TEST(FailureMidStep, EndsThePrefixForTheRestOfTheStep)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-ins that hold the finisher and fail a sync are built into the sanitizer build only";
#endif
    std::vector<Row> rows;
    for (int finder = 0; finder < 4; ++finder)
        for (int follower = 0; follower < 5; ++follower)
            rows.push_back({Finder(finder), Failure((finder + follower) % 5), Follower(follower),
                            End((finder + 2 * follower) % 4)});
    LateFailure_RunRows(rows.size(), [&rows](size_t i) {
        const Row& row = rows[i];
        SCOPED_TRACE(std::string(kFinderNames[int(row.finder)]) + ", " + kFailureNames[int(row.failure)] +
                     ", then " + kFollowerNames[int(row.follower)] + ", " + kEndNames[int(row.end)]);
        RunRow(row);
    });
}

}  // namespace QS_FILE_ID
