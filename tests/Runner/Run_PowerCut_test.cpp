// What a power cut leaves of a game's files, at every change the runner
// (quillstep_plain) makes on the disk. The save area lies on a disk that
// writes down every change made to it (qs_held_disk -r); the record is
// replayed change by change, and at each the disk a power cut would leave
// is worked out under a strict model (what POSIX promises) and an ordered
// one (a journalling disk), each judged as a player would: the state after
// a prefix of the game's changes, never an earlier one than at a cut
// before, and once the game has ended (by any road) all of what it made.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

std::vector<CutRow> Rows()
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
    EXPECT_TRUE(gamedata::WriteFile(dir / "game.win", row.game));
    WriteArchive(dir / "pack.zip");
    const std::string save = ShellQuote(dir / "save");
    // A background job of the shell starts with SIGINT and SIGQUIT ignored: perl gives them back their default.
    const ProcessRun run = RunProcess("cd " + ShellQuote(dir.Path()) + "; ulimit -c 0; { " + ShellQuote(testpaths::HeldDisk()) +
                      " -r record " + (row.refusesNoReplace ? "-n " : "") + "disk save hold > fuse.log 2>&1 & } ; " +
                      "fuse=$!; " + Await("$fuse", "-e save/zz.mounted") + " || exit 3; XDG_DATA_HOME=" + save +
                      " XDG_STATE_HOME=" + save +
                      " perl -e '$SIG{INT} = $SIG{QUIT} = \"DEFAULT\"; exec @ARGV' " + ShellQuote(QS_RUNNER_PATH) +
                      " -game game.win -output out.log & r=$!; " + row.send + "wait $r; echo \"status $?\"; umount " +
                      save + " || umount -l " + save + "; wait $fuse");
    // A run ended at its ceiling leaves the disk mounted.
    RunProcess("umount " + save + " 2>/dev/null || umount -l " + save + " 2>/dev/null");
    return run;
}

struct RowResult {
    bool ended = false;  // by itself or as the row ended it, before the ceiling
    std::string run;     // how the run went, for failure messages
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
    const std::vector<CutRow> rows = Rows();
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
