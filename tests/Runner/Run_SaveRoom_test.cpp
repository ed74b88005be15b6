// Saves held in memory against the room left on a small disk of their own
// (a tmpfs mounted over the save area), through the real runner: a save that
// would not fit beside the saves held before it is refused (-1) at the call,
// in the game's order, and every save answered 0 lands. A disk that another
// program fills after the answers (while the test build's stand-in holds the
// finisher back) keeps every old file whole, and both logs name each save lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/ProcessRun.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
using namespace gamecode;

constexpr size_t kSaveBytes = 150000;
constexpr size_t kSavePages = (kSaveBytes + 4095) / 4096;

struct Row {
    const char* name;
    int saves;
    size_t freePages;
    bool filledMeanwhile = false;  // by another program once the game has its answers
    bool oneName = false;          // every save is of f0.bin: each takes the place of the one before
};

std::vector<Row> Rows()
{
    std::vector<Row> rows = {{"six saves with 400 kB (100 pages) free", 6, 100},
                             {"filled after three saves are answered", 3, 3 * kSavePages + 18, true},
                             {"one name saved three times with room for one", 3, kSavePages + 18, false, true}};
    // Room before the first save, between two of them, after the last.
    for (int n = 1; n <= 8; ++n)
        for (const int fit : {0, n / 2, n})
            rows.push_back({"between", n, size_t(fit) * kSavePages + 18});
    return rows;
}

// Saves f<j>.bin, for j from 0 to saves - 1, in one step, printing each
// answer (all named f0.bin where oneName); then ends, once the file go.txt
// lies beside the game where waits.
std::vector<uint8_t> SavingGame(int saves, bool waits, bool oneName)
{
    std::string create = Set("b", Call("buffer_create", {Number(kSaveBytes), Number(0), Number(1)})) +
                         Do("buffer_fill", {Var("b"), Number(0), Number(1), Number(7), Number(kSaveBytes)});
    for (int j = 0; j < saves; ++j) {
        const std::string n = std::to_string(j);
        create += Show("ANSWER " + n + " ", Call("buffer_save", {Var("b"), Text(oneName ? "f0.bin" : "f" + n + ".bin")}));
    }
    create += Show("saved", Text(""));
    if (!waits) create += Do("game_end", {});
    testgames::BytecodeGameParts game;
    const int32_t created = game.code.Add("gml_Object_obj_main_Create_0", create);
    EXPECT_GE(created, 0) << game.code.Error();
    game.events[0] = {{0, created}};
    if (waits) {
        const int32_t step = game.code.Add("gml_Object_obj_main_Step_0",
                                           IfEqual(Call("file_exists", {Text("go.txt")}), Number(1),
                                                   Do("game_end", {})));
        game.events[3] = {{0, step}};
    }
    return testgames::WriteBytecodeGame(game);
}

void RunRow(const Row& row)
{
    const TempFolder dir;
    const SmallDisk disk(dir / "save");
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs may be mounted here (not root)";
    const std::string area = dir / "save/Game/";
    fs::create_directories(area);
    for (int j = 0; j < row.saves; ++j) dir.Write("save/Game/f" + std::to_string(j) + ".bin", "old" + std::to_string(j));
    ASSERT_TRUE(disk.LeaveFree(row.freePages));
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", SavingGame(row.saves, row.filledMeanwhile, row.oneName)));
    const std::string held = row.filledMeanwhile ? " QS_HOLD_MAKING_UNTIL=" + ShellQuote(dir / "go.txt") : "";
    std::string script = "cd " + ShellQuote(dir.Path()) + "; ulimit -c 0; XDG_DATA_HOME=" + ShellQuote(dir / "save") +
                         held + " " + ShellQuote(QS_RUNNER_PATH) + " -game game.win -output out.log -debugoutput debug.log";
    // Another program takes every byte left, then lets the finisher go on.
    if (row.filledMeanwhile)
        script += " & r=$!; " + Await("$r", "-m saved out.log") + "; dd if=/dev/zero of=" +
                  ShellQuote(dir / "save/more") + " bs=4k 2>/dev/null; touch go.txt; wait $r";
    script += "; echo \"status $?\"";
    const ProcessRun run = RunProcess(script);
    const std::string output = dir.Read("out.log"), debug = dir.Read("debug.log");
    const std::string described = run.Describe() + output + debug;
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << described;
    // A save that takes the place of the one before needs no room beside it.
    const size_t fit = row.filledMeanwhile || row.oneName ? size_t(row.saves)
                                                          : std::min<size_t>(row.saves, row.freePages / kSavePages);
    for (int j = 0; j < row.saves; ++j) {
        const std::string n = std::to_string(j), path = area + "f" + n + ".bin";
        const bool answered = size_t(j) < fit;
        EXPECT_NE(output.find("ANSWER " + n + " " + (answered ? "0" : "-1") + "\n"), std::string::npos)
            << "f" << n << "\n" << described;
        const bool lands = answered && !row.filledMeanwhile && (!row.oneName || j == 0);
        std::ifstream f(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes, lands ? std::string(kSaveBytes, '\7') : "old" + n) << "f" << n << "\n" << described;
        if (row.filledMeanwhile) {
            const std::string line = "Error! could not save '" + path + "': No space left on device";
            EXPECT_NE(output.find(line), std::string::npos) << described;
            EXPECT_NE(debug.find(line), std::string::npos) << described;
        }
    }
    for (const auto& entry : fs::directory_iterator(area))
        EXPECT_EQ(entry.path().filename().string().find(".qssave"), std::string::npos) << entry.path();
}
}  // namespace

// Each row's saves are answered as they turn out: those that fit beside the
// ones before them 0, and they land; the rest -1, their old files kept. A
// save of the name saved just before it takes that save's place: it needs
// room for itself alone.
TEST(SaveRoom, EveryHeldSaveIsAnsweredAsItTurnsOut)
{
#ifndef QS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the stand-in that holds the finisher back is built into the sanitizer build only";
#endif
    const std::vector<Row> rows = Rows();
    constexpr size_t kAtOnce = 4;
    for (size_t first = 0; first < rows.size(); first += kAtOnce) {
        std::vector<std::thread> workers;
        for (size_t i = first; i < std::min(rows.size(), first + kAtOnce); ++i)
            workers.emplace_back([&rows, i] {
                SCOPED_TRACE(std::string(rows[i].name) + ": " + std::to_string(rows[i].saves) + " saves, " +
                             std::to_string(rows[i].freePages) + " pages free");
                RunRow(rows[i]);
            });
        for (std::thread& worker : workers) worker.join();
    }
}

}  // namespace QS_FILE_ID
