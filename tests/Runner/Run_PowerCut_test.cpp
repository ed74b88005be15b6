// What a power cut leaves of a game's files, at every change the runner
// (quillstep_plain) makes on the disk. The save area lies on a disk that
// writes down every change made to it (qs_held_disk -r); the record is
// replayed change by change, and at each the disk a power cut would leave
// is worked out under a strict model (what POSIX promises) and an ordered
// one (a journalling disk), each judged as a player would: the state after
// a prefix of the game's changes, never an earlier one than at a cut
// before, and once the game has ended (by any road) all of what it made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Host/Host_SafeFileJournal.h"
#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/PowerCuts.h"
#include "support/ProcessRun.h"
#include "support/SaveOrderGames.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;
using namespace saveorder;

// A game, the save area it starts with and the states it goes through.
struct CutRow {
    std::string name;
    std::vector<uint8_t> game;
    bool held = true;               // the save area is there before the run (otherwise the run makes it)
    std::vector<State> states;      // states[0] what the save area holds first
    std::string send;               // shell text that ends the run from outside ($r the runner)
    bool keepsAll = true;           // the game ends by game_end: the last state is states.back()
    bool refusesNoReplace = false;  // the disk refuses a rename that asks not to replace
    // Shell text run on the disk before the runner, in the run's folder ($save the save area's parent).
    std::string before{};
    // Makes what the row needs in the run's folder (the disk's files in
    // disk/) before the disk is mounted, and writes on the disk (its root
    // given) once it is, before the runner starts.
    std::function<void(const TempFolder& dir)> setup{};
    std::function<void(const std::string& root)> forge{};
    std::vector<std::string> said{};  // parts of lines the run's log must hold
    std::vector<std::string> kept{};  // files of the run's folder no start may touch
};

// The game of a script: one change a step, then game_end.
std::vector<uint8_t> ScriptGame(const Script& script)
{
    std::string step;
    for (size_t k = 0; k < script.code.size(); ++k) step += IfEqual(Var("frame"), Number(double(k)), script.code[k]);
    return StepGame(0, step + IfEqual(Var("frame"), Number(double(script.code.size())), Do("game_end", {})));
}

CutRow ScriptRow(const std::string& name, const std::string& changes, bool held = true)
{
    Script script(held);
    for (size_t i = 0; i < changes.size(); ++i) script.Operation(changes[i], int(i));
    for (State& state : script.states)
        for (auto& entry : state) entry.second = SummarisedBytes(entry.second);
    return {name, ScriptGame(script), held, script.states, ""};
}

// All of a script's changes in one step, so in one batch: what a later
// change of the batch ends is passed over, and a cut still finds a state
// of the game.
CutRow OneBatchRow(const std::string& name, const std::string& changes)
{
    Script script(true);
    for (size_t i = 0; i < changes.size(); ++i) script.Operation(changes[i], int(i));
    for (State& state : script.states)
        for (auto& entry : state) entry.second = SummarisedBytes(entry.second);
    std::string all;
    for (const std::string& code : script.code) all += code;
    return {name, StepGame(0, IfEqual(Var("frame"), Number(0), all + Do("game_end", {}))), true, script.states, ""};
}

CutRow RotationRow()
{
    CutRow row{"save the new slot, delete the old", RotationGame(6), true, {{{"s0.txt", "s0"}}}, ""};
    for (int k = 1; k <= 6; ++k) {
        State now = row.states.back();
        now["s" + std::to_string(k) + ".txt"] = "s" + std::to_string(k);
        row.states.push_back(now);
        now.erase("s" + std::to_string(k - 1) + ".txt");
        row.states.push_back(now);
    }
    return row;
}

// The mixed game of two folders, every kind of change, ended as end says or
// by send; one ended by game_end (at a step that makes every kind of change)
// ends with all its changes.
CutRow MixedRow(const std::string& name, const MixedEnd& end, const std::string& send = "", bool byGameEnd = false)
{
    CutRow row{name, MixedGame(end), true, {}, send, byGameEnd};
    MixedScript script;
    script.Walk(byGameEnd ? end.endStep : 12, [&](const State& state, int, int) {
        row.states.push_back(state);
        return true;
    });
    return row;
}

// Code that saves the bytes (zero bytes too) as name.
std::string SaveBytes(const std::string& name, const std::string& bytes)
{
    std::string code = Set("b", Call("buffer_create", {Number(double(bytes.size() + 1)), Number(1), Number(1)}));
    for (const unsigned char c : bytes) code += Do("buffer_write", {Var("b"), Number(1), Number(c)});
    return code + Do("buffer_save_ext", {Var("b"), Text(name), Number(0), Number(double(bytes.size()))}) +
           Do("buffer_delete", {Var("b")});
}

// A row of steps, each a change and the state it leaves, from held, then game_end.
struct StepsRow {
    CutRow row;
    std::vector<std::string> steps;
    State now;

    StepsRow(const std::string& name, const State& held) : now(held) { row = {name, {}, true, {held}, ""}; }
    void Step(const std::string& code, const std::function<void(State&)>& change)
    {
        steps.push_back(code);
        change(now);
        row.states.push_back(now);
    }
    void Rename(const std::string& from, const std::string& to)
    {
        Step(Do("file_rename", {Text(from), Text(to)}), [&](State& state) {
            state[to] = state[from];
            state.erase(from);
        });
    }
    CutRow Done()
    {
        std::string step;
        for (size_t k = 0; k < steps.size(); ++k) step += IfEqual(Var("frame"), Number(double(k)), steps[k]);
        row.game = StepGame(0, step + IfEqual(Var("frame"), Number(double(steps.size())), Do("game_end", {})));
        return row;
    }
};

// The bytes of the rename record runners before kept in the save area: a
// mark, then two names, each ended by a zero byte.
std::string OldRecord(const std::string& source, const std::string& target)
{
    return "qs-rename\n" + source + std::string(1, '\0') + target + std::string(1, '\0');
}

// The game's own ".rename.qssave", held as the old record naming a file
// outside the save area, then saved empty, as a record naming the game's
// keep.txt twice, with the old record's first byte, and of other bytes,
// while a file moves between two folders step by step: every one is the
// game's file, kept as the game leaves it.
CutRow OwnRecordRow()
{
    const std::string record = ".rename.qssave";
    StepsRow steps("a game's own .rename.qssave (empty, record-like, other bytes), a file moved between folders",
                   {{"a", kSaveAreaFolder}, {"b", kSaveAreaFolder}, {"a/f.txt", "f"}, {"keep.txt", "keep"},
                    {record, OldRecord("../../out/v.txt", "../../out/v.txt")}});
    const std::string contents[] = {"", OldRecord("keep.txt", "keep.txt"), "q", "other bytes"};
    for (size_t i = 0; i < std::size(contents); ++i) {
        const std::string bytes = contents[i];
        steps.Step(SaveBytes(record, bytes), [&](State& state) { state[record] = bytes; });
        steps.Rename(i % 2 ? "b/f.txt" : "a/f.txt", i % 2 ? "a/f.txt" : "b/f.txt");
    }
    CutRow row = steps.Done();
    // What the old record named lies outside the save area (and the disk).
    row.setup = [](const TempFolder& dir) {
        fs::create_directories(dir / "out");
        dir.Write("out/v.txt", "outside");
    };
    row.kept = {"out/v.txt"};
    return row;
}

// Two files moved between two folders every step, each the other way.
CutRow BetweenFoldersRow()
{
    StepsRow steps("two files moved between two folders every step, each the other way",
                   {{"a", kSaveAreaFolder}, {"b", kSaveAreaFolder}, {"a/f.txt", "f"}, {"b/g.txt", "g"}});
    for (int k = 0; k < 8; ++k) {
        const std::string here = k % 2 ? "b/" : "a/", there = k % 2 ? "a/" : "b/";
        steps.Step(Do("file_rename", {Text(here + "f.txt"), Text(there + "f.txt")}) +
                       Do("file_rename", {Text(there + "g.txt"), Text(here + "g.txt")}),
                   [&](State& state) {
                       state.erase(here + "f.txt");
                       state[there + "f.txt"] = "f";
                   });
        steps.row.states.back().erase(there + "g.txt");
        steps.row.states.back()[here + "g.txt"] = "g";
        steps.now = steps.row.states.back();
    }
    return steps.Done();
}

// A batch of every kind of change in one step, whose run a kill stops after
// its first three changes, its log on the disk; the next start (a game
// that ends at once) finishes it, each cut of its replay replayed again.
CutRow CutReplayRow(const TempFolder& games)
{
    Script script(true);
    // No change of the step reads what one before made: that read would wait for the stopped finisher.
    const std::string changes = "HHRDMSX";
    for (size_t i = 0; i < changes.size(); ++i) script.Operation(changes[i], int(i));
    std::string all;
    for (const std::string& code : script.code) all += code;
    const std::string first = games / "first.win";
    EXPECT_TRUE(gamedata::WriteFile(first, StepGame(0, IfEqual(Var("frame"), Number(0), all + Do("game_end", {})))));
    CutRow row{"the next start, cut anywhere in its replay, finishes a batch a kill left half made",
               StepGame(0, Do("game_end", {})), true, script.states, ""};
    row.before = "QS_STOP_AFTER_RENAMES=3 QS_STOPPED=$save/Game/zz.stopped " + ShellQuote(QS_RUNNER_PATH) +
                 " -game " + ShellQuote(first) + " -output first.log & f=$!; " +
                 Await("$f", "-e $save/Game/zz.stopped") + "; kill -KILL $f; wait $f; ";
    return row;
}

// Logs of the journal that no runner writes, of a process that is gone:
// one naming a file outside the save area by "..", one by a full path, one
// renaming keep.txt onto itself (and by "./"), one reaching out through a
// link in the save area, each with what identifies the file it names; and a
// whole log removing keep.txt, one of its bytes changed. The start follows
// none of them, and says so.
CutRow ForgedRow()
{
    CutRow row{"a start that finds forged logs (.., a full path, a name twice, a link out, a bad sum)",
               StepGame(0, SaveBytes("x.txt", "x") + Do("game_end", {})), true,
               {{{"keep.txt", "keep"}, {"other.txt", "other"}}, {{"keep.txt", "keep"}, {"other.txt", "other"}, {"x.txt", "x"}}},
               ""};
    row.setup = [](const TempFolder& dir) {
        fs::create_directories(dir / "disk/out");
        dir.Write("disk/out/v.txt", "outside");
        fs::create_directory_symlink("../out", dir / "disk/Game/ln");
    };
    row.kept = {"disk/out/v.txt"};
    row.forge = [](const std::string& root) {
        const std::string journal = root + "/quillstep/Game";
        fs::create_directories(journal);
        const auto identity = [](const std::string& path) {
            struct stat st {};
            EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
            return HostSafeFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                                        int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        };
        const auto record = [](uint8_t kind, const std::string& target, const std::string& source,
                               const std::string& stage, HostSafeFileIdentity file) {
            return std::tuple{kind, target, source, stage, file};
        };
        const HostSafeFileIdentity outside = identity(root + "/out/v.txt"), keep = identity(root + "/Game/keep.txt");
        const std::vector<std::vector<std::tuple<uint8_t, std::string, std::string, std::string, HostSafeFileIdentity>>> logs = {
            {record(kHostSafeFileDelete, "../out/v.txt", "", "", outside)},
            {record(kHostSafeFileDelete, root + "/out/v.txt", "", "", outside)},
            {record(kHostSafeFileRename, "keep.txt", "keep.txt", ".keep.txt.1-00.qssave", keep),
             record(kHostSafeFileRename, "keep.txt", "./keep.txt", ".keep.txt.1-01.qssave", keep)},
            {record(kHostSafeFileDelete, "ln/v.txt", "", "", outside)},
            {record(kHostSafeFileDelete, "keep.txt", "", "", keep)},
        };
        static HostSafeFileLogWriter writer;
        for (size_t i = 0; i < logs.size(); ++i) {
            // Written beside the disk first: no cut finds the last whole on it.
            const std::string path = root + "/../forged.log";
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            HostSafeFileLog_Begin(writer, fd, (root + "/Game").c_str(), "");
            for (const auto& [kind, target, source, stage, file] : logs[i]) {
                HostSafeFileRecord entry;
                entry.kind = kind;
                entry.target = target.c_str();
                entry.targetLength = target.size();
                entry.source = source.c_str();
                entry.sourceLength = source.size();
                entry.stage = stage.c_str();
                entry.stageLength = stage.size();
                entry.file = file;
                HostSafeFileLog_Add(writer, entry);
            }
            EXPECT_EQ(HostSafeFileLog_End(writer, 1), 0);
            // The last one's sum no longer holds.
            if (i + 1 == logs.size()) EXPECT_EQ(pwrite(fd, "!", 1, 60), 1);
            close(fd);
            fs::copy_file(path, journal + "/" + std::to_string(i + 1) + "-0.pass");
        }
    };
    for (const char* log : {"1-0.pass names a name that climbs out", "2-0.pass names a full path",
                            "3-0.pass names the same name twice", "3-0.pass names a name that climbs out",
                            "4-0.pass: 'ln/v.txt' lies in no folder reached without a link",
                            "5-0.pass holds no whole batch"})
        row.said.push_back(log);
    return row;
}

std::vector<CutRow> Rows(const TempFolder& games)
{
    std::vector<CutRow> rows;
    rows.push_back(RotationRow());
    const MixedEnd gameEnd{8, Do("game_end", {})};
    rows.push_back(MixedRow("two folders, every change, game_end", gameEnd, "", true));
    rows.push_back(MixedRow("two folders, every change, TERM", {},
                            Await("$r", "-m '^step 5$' out.log") + "; kill -TERM $r; "));
    rows.push_back(MixedRow("two folders, every change, a fatal error", {5, Do("show_error", {Text("stop"), Number(1)})}));
    rows.push_back(MixedRow("two folders, every change, a disk that refuses RENAME_NOREPLACE", gameEnd, "", true));
    rows.back().refusesNoReplace = true;
    // Made, one in the other, a file saved in each, the inner folder renamed
    // out to the root, both destroyed; again.
    rows.push_back(ScriptRow("folders made, renamed and destroyed", "MSNSFXXMSX"));
    rows.push_back(ScriptRow("a file renamed out of its folder", "MSR"));
    rows.push_back(ScriptRow("a save over a megabyte, again and again", "BHBDB"));
    rows.push_back(ScriptRow("buffer_save_async's folders", "APHAP"));
    rows.push_back(ScriptRow("the save area made on a first start", "HAH", false));
    // Saved and deleted, saved, renamed and deleted, a folder made, saved in
    // and destroyed; then what stays: a save renamed, a folder with a save.
    rows.push_back(OneBatchRow("one batch that ends most of what it makes", "HDHRDMSXHRHMS"));
    rows.push_back(OwnRecordRow());
    rows.push_back(BetweenFoldersRow());
    rows.push_back(CutReplayRow(games));
    rows.push_back(ForgedRow());
    return rows;
}

// A judgement of the cuts under one model.
struct Verdict {
    size_t cuts = 0, strange = 0, back = 0;  // not a state of the game; an earlier one than before
    bool synced = false;                     // the last cut holds all the run made
    std::string first;                       // the first cut found wrong, described
};

Verdict Judge(const CutRow& row, const PowerCutReplay& replay, bool strict)
{
    Verdict verdict;
    size_t reached = 0;
    for (const PowerCut& cut : replay.cuts) {
        const State& found = strict ? cut.strict : cut.ordered;
        ++verdict.cuts;
        const auto matches = [&](const State& state) { return SaveArea_Matches(found, state); };
        const auto ahead = std::find_if(row.states.begin() + long(reached), row.states.end(), matches);
        if (ahead != row.states.end()) {
            reached = size_t(ahead - row.states.begin());
            continue;
        }
        const bool earlier = std::any_of(row.states.begin(), row.states.end(), matches);
        ++(earlier ? verdict.back : verdict.strange);
        if (verdict.first.empty())
            verdict.first = std::string(earlier ? "an earlier state" : "not a state of the game") + " after \"" +
                            cut.after + "\": " + SaveArea_Describe(found);
    }
    const State& last = strict ? replay.cuts.back().strict : replay.cuts.back().ordered;
    verdict.synced = last == replay.made;
    if (!verdict.synced && verdict.first.empty())
        verdict.first = "not all synced at the end: " + SaveArea_Describe(last) + "\nmade: " + SaveArea_Describe(replay.made);
    return verdict;
}

// The record of the row's run on a disk that writes down its changes, in dir/record.
ProcessRun RunRecorded(const CutRow& row, const TempFolder& dir)
{
    const std::string area = dir / "disk/Game/";
    fs::create_directories(dir / "save");
    fs::create_directories(dir / "disk");
    dir.Write("disk/zz.mounted", "");
    for (const auto& [name, bytes] : row.held ? row.states[0] : State{}) {
        if (bytes == kSaveAreaFolder) {
            fs::create_directories(area + name);
        } else {
            fs::create_directories(fs::path(area + name).parent_path());
            std::ofstream(area + name, std::ios::binary) << bytes;
        }
    }
    if (row.held) fs::create_directories(area);
    if (row.setup) row.setup(dir);
    EXPECT_TRUE(gamedata::WriteFile(dir / "game.win", row.game));
    WriteArchive(dir / "pack.zip");
    const std::string save = ShellQuote(dir / "save");
    // The disk outlives this shell (a session of its own), for what the row writes on it before the run.
    const ProcessRun mounted = RunProcess(
        "cd " + ShellQuote(dir.Path()) + "; { setsid " + ShellQuote(testpaths::HeldDisk()) + " -r record " +
        (row.refusesNoReplace ? "-n " : "") + "disk save hold > fuse.log 2>&1 < /dev/null & } ; echo $! > fuse.pid; " +
        Await("$!", "-e save/zz.mounted"));
    if (mounted.exitCode != 0) return mounted;
    if (row.forge) row.forge(dir / "save");
    // A background job of the shell starts with SIGINT and SIGQUIT ignored: perl
    // gives them back their default. The temporary-files folder of its own
    // holds neither the disk nor the journal on it (one there is refused).
    const ProcessRun run = RunProcess(
        "cd " + ShellQuote(dir.Path()) + "; ulimit -c 0; save=" + save + "; export XDG_DATA_HOME=" + save +
        " XDG_STATE_HOME=" + save + " TMPDIR=" + ShellQuote(dir / "tmp") + "; " + row.before +
        "perl -e '$SIG{INT} = $SIG{QUIT} = \"DEFAULT\"; exec @ARGV' " + ShellQuote(QS_RUNNER_PATH) +
        " -game game.win -output out.log & r=$!; " + row.send + "wait $r; echo \"status $?\"; umount " + save +
        " || umount -l " + save + "; tail --pid=$(cat fuse.pid) -f /dev/null");
    // A run ended at its ceiling leaves the disk mounted.
    RunProcess("umount " + save + " 2>/dev/null || umount -l " + save + " 2>/dev/null");
    return run;
}

struct RowResult {
    bool ended = false;  // by itself or as the row ended it, before the ceiling
    std::string run;     // how the run went, for failure messages
    std::string log;     // the runner's log
    std::vector<std::string> lost;  // of the row's files no start may touch, those gone
    PowerCutReplay replay;
    Verdict strict, ordered;
};

RowResult RunRow(const CutRow& row)
{
    const TempFolder dir;
    RowResult result;
    const ProcessRun ran = RunRecorded(row, dir);
    result.ended = !ran.timedOut && ran.output.find("status ") != std::string::npos;
    result.run = ran.Describe() + dir.Read("fuse.log");
    result.log = dir.Read("out.log");
    for (const std::string& file : row.kept)
        if (!fs::exists(dir / file)) result.lost.push_back(file);
    result.replay = PowerCuts_Replay(dir / "record", "Game", "quillstep/Game", SummarisedBytes);
    if (result.replay.error.empty()) {
        result.strict = Judge(row, result.replay, true);
        result.ordered = Judge(row, result.replay, false);
    }
    return result;
}

// Rows and models the runner does not yet pass (a mend still to come), by
// "<row> / <model>": their failures are shown in the table, not counted.
// Remove a name once its mend is in.
const std::set<std::string> kAwaitingMend = {};

bool Passes(const Verdict& verdict) { return verdict.strange + verdict.back == 0 && verdict.synced; }

std::string Line(const std::string& name, const char* model, const Verdict& verdict, bool awaited)
{
    char text[512];
    std::snprintf(text, sizeof text, "%-66s %-8s %6zu %8zu %6zu %7s%s", name.c_str(), model, verdict.cuts,
                  verdict.strange, verdict.back, verdict.synced ? "yes" : "no",
                  !awaited ? "" : Passes(verdict) ? "  (awaiting a mend, passes now)" : "  (awaiting a mend)");
    return text;
}
}  // namespace

// The table: every row's run, its cuts under both models (the last after
// the run ended). A cut that is not the state after a prefix of the game's
// changes ("strange"), or is an earlier one than a cut before it had
// ("back"), fails its row; so does a run whose changes are not all on the
// disk once it has ended ("synced"), or that did not end as its row says.
TEST(PowerCuts, EveryCutOfEveryRunLeavesTheGameAPrefixOfItsChanges)
{
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no FUSE device to make a disk that writes down its changes";
    const TempFolder games;
    const std::vector<CutRow> rows = Rows(games);
    std::vector<RowResult> results(rows.size());
    constexpr size_t kAtOnce = 4;
    for (size_t first = 0; first < rows.size(); first += kAtOnce) {
        std::vector<std::thread> workers;
        for (size_t i = first; i < std::min(rows.size(), first + kAtOnce); ++i)
            workers.emplace_back([&, i] { results[i] = RunRow(rows[i]); });
        for (std::thread& worker : workers) worker.join();
    }
    std::string table =
        "row                                                                model     cuts  strange   back  synced\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const CutRow& row = rows[i];
        const RowResult& result = results[i];
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(result.ended) << result.run;
        if (!result.replay.error.empty()) {
            ADD_FAILURE() << "the record cannot be replayed: " << result.replay.error << "\n" << result.run;
            continue;
        }
        if (row.keepsAll)
            EXPECT_TRUE(SaveArea_Matches(result.replay.made, row.states.back()))
                << "ended without all its changes: " << SaveArea_Describe(result.replay.made) << "\n" << result.run;
        EXPECT_EQ(result.lost, std::vector<std::string>{});
        for (const std::string& line : row.said)
            EXPECT_NE((result.log + result.run).find(line), std::string::npos) << line << "\n" << result.log;
        for (const bool strict : {true, false}) {
            const char* model = strict ? "strict" : "ordered";
            const Verdict& verdict = strict ? result.strict : result.ordered;
            const bool awaited = kAwaitingMend.count(row.name + " / " + model) != 0;
            table += Line(row.name, model, verdict, awaited) + "\n";
            if (awaited && !Passes(verdict)) table += "    " + verdict.first + "\n";
            if (!awaited)
                EXPECT_TRUE(Passes(verdict))
                    << model << ": " << verdict.first << "\n" << result.run;
        }
    }
    std::printf("%s", table.c_str());
}

}  // namespace QS_FILE_ID
