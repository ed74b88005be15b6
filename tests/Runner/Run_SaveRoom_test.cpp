// Saves held in memory against the room left on a small disk of their own
// (a tmpfs mounted over the save area), through the real runner: a save that
// would not fit beside the saves held before it is refused (-1) at the call,
// in the game's order, and every save answered 0 lands. A disk that another
// program fills after the answers (while the test build's stand-in holds the
// finisher back) keeps every old file whole: the first save fails, those after
// it are dropped with it, and both logs name each save lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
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
constexpr size_t kPage = 4096;
constexpr size_t kBigBytes = 1153434;  // over a megabyte: its temporary is written as its bytes come
// What the tmpfs takes beside the bytes of the saves.
constexpr size_t kSlackPages = 18;

size_t Pages(size_t bytes) { return (bytes + kPage - 1) / kPage; }

struct Save {
    size_t bytes;
    std::string name;  // below the save area
};

struct Row {
    std::string name;
    std::vector<Save> saves;
    size_t freePages;
    bool filledMeanwhile = false;  // by another program once the game has its answers
};

std::vector<Row> Rows()
{
    const Save held{kSaveBytes, "f0.bin"};
    std::vector<Row> rows = {
        {"six saves with 400 kB (100 pages) free", {}, 100},
        {"filled after three saves are answered", {}, 3 * Pages(kSaveBytes) + kSlackPages, true},
        {"one name saved three times with room for one", {held, held, held}, Pages(kSaveBytes) + kSlackPages},
        {"held, held, then over a megabyte, with room for the held",
         {{300000, "f0.bin"}, {300000, "f1.bin"}, {kBigBytes, "f2.bin"}}, 2 * Pages(300000) + kSlackPages},
        {"held, held, then over a megabyte, with 1,400 kB free",
         {{300000, "f0.bin"}, {300000, "f1.bin"}, {kBigBytes, "f2.bin"}}, 1400 * 1024 / kPage},
        {"over a megabyte, then held, with room for the first",
         {{kBigBytes, "f0.bin"}, {kSaveBytes, "f1.bin"}}, Pages(kBigBytes) + kSlackPages},
        {"over a megabyte in two folders, with room for one",
         {{kBigBytes, "f0.bin"}, {kBigBytes, "sub/f1.bin"}}, Pages(kBigBytes) + kSlackPages},
        {"held and over a megabyte, with no room", {{kSaveBytes, "f0.bin"}, {kBigBytes, "f1.bin"}}, 4},
        {"every size, a name twice, two folders, with room for all",
         {{kSaveBytes, "f0.bin"}, {kBigBytes, "f1.bin"}, {kSaveBytes, "sub/f2.bin"}, {kBigBytes, "f1.bin"}},
         2 * Pages(kSaveBytes) + 2 * Pages(kBigBytes) + kSlackPages},
    };
    for (int j = 0; j < 6; ++j) rows[0].saves.push_back({kSaveBytes, "f" + std::to_string(j) + ".bin"});
    for (int j = 0; j < 3; ++j) rows[1].saves.push_back({kSaveBytes, "f" + std::to_string(j) + ".bin"});
    // Room before the first save, between two of them, after the last.
    for (int n = 1; n <= 8; ++n)
        for (const int fit : {0, n / 2, n}) {
            Row row{"between", {}, size_t(fit) * Pages(kSaveBytes) + kSlackPages};
            for (int j = 0; j < n; ++j) row.saves.push_back({kSaveBytes, "f" + std::to_string(j) + ".bin"});
            rows.push_back(row);
        }
    return rows;
}

// The answers a row's saves must get: each is saved when it fits beside the
// saves answered before it; a held save (up to a megabyte) of the name saved
// just before takes that save's place and needs room for itself alone.
std::vector<bool> Answers(const Row& row)
{
    std::vector<bool> answers;
    size_t used = 0;
    for (size_t j = 0; j < row.saves.size(); ++j) {
        const Save& save = row.saves[j];
        const bool replaces = j > 0 && answers[j - 1] && row.saves[j - 1].name == save.name &&
                              row.saves[j - 1].bytes <= (size_t(1) << 20);
        const size_t before = replaces ? used - Pages(row.saves[j - 1].bytes) : used;
        const bool fits = row.filledMeanwhile || before + Pages(save.bytes) + kSlackPages <= row.freePages;
        answers.push_back(fits);
        if (fits) used = before + Pages(save.bytes);
    }
    return answers;
}

// Saves each of the row's saves in one step, save j filled with the byte
// j + 1, printing each answer; then ends, once the file go.txt lies beside
// the game where waits.
std::vector<uint8_t> SavingGame(const Row& row, bool waits)
{
    std::string create;
    for (size_t j = 0; j < row.saves.size(); ++j) {
        const std::string n = std::to_string(j);
        const double bytes = double(row.saves[j].bytes);
        create += Set("b", Call("buffer_create", {Number(bytes), Number(0), Number(1)})) +
                  Do("buffer_fill", {Var("b"), Number(0), Number(1), Number(double(j + 1)), Number(bytes)}) +
                  Show("ANSWER " + n + " ", Call("buffer_save", {Var("b"), Text(row.saves[j].name)})) +
                  Do("buffer_delete", {Var("b")});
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
    fs::create_directories(area + "sub");
    std::map<std::string, std::string> expected;
    for (const Save& save : row.saves) {
        dir.Write("save/Game/" + save.name, "old " + save.name);
        expected[save.name] = "old " + save.name;
    }
    ASSERT_TRUE(disk.LeaveFree(row.freePages));
    ASSERT_TRUE(gamedata::WriteFile(dir / "game.win", SavingGame(row, row.filledMeanwhile)));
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
    const std::vector<bool> answers = Answers(row);
    for (size_t j = 0; j < row.saves.size(); ++j) {
        const Save& save = row.saves[j];
        const std::string n = std::to_string(j);
        EXPECT_NE(output.find("ANSWER " + n + " " + (answers[j] ? "0" : "-1") + "\n"), std::string::npos)
            << "save " << n << " (" << save.name << ")\n" << described;
        // A save whose bytes wait in memory is lost when another program fills the disk meanwhile.
        const bool held = save.bytes <= (size_t(1) << 20);
        if (answers[j] && (!row.filledMeanwhile || !held)) expected[save.name] = std::string(save.bytes, char(j + 1));
        if (row.filledMeanwhile && held) {
            // The first fails; those after it are dropped with it.
            const std::string line = "Error! could not save '" + area + save.name + "': " +
                                     (j == 0 ? "No space left on device" : "a change the game made before it failed");
            EXPECT_NE(output.find(line), std::string::npos) << described;
            EXPECT_NE(debug.find(line), std::string::npos) << described;
        }
    }
    for (const auto& [name, bytes] : expected) {
        std::ifstream f(area + name, std::ios::binary);
        const std::string found{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(found == bytes) << name << " holds " << found.size() << " bytes, not the "
                                    << bytes.size() << " expected\n" << described;
    }
    for (const char* folder : {"", "sub"})
        for (const auto& entry : fs::directory_iterator(area + folder))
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
                SCOPED_TRACE(rows[i].name + ": " + std::to_string(rows[i].saves.size()) + " saves, " +
                             std::to_string(rows[i].freePages) + " pages free");
                RunRow(rows[i]);
            });
        for (std::thread& worker : workers) worker.join();
    }
}

}  // namespace QS_FILE_ID
