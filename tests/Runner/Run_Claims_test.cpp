// Small game files whose counts claim far more than the file carries: the
// runner refuses them at load with the reason, and the process ends with 1,
// quickly, instead of taking memory and time for what the file cannot hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
// The offset of the payload of the chunk tagged tag.
size_t PayloadOf(const std::vector<uint8_t>& game, const char* tag)
{
    for (size_t at = 8; at + 8 <= game.size();) {
        uint32_t length;
        std::memcpy(&length, game.data() + at + 4, 4);
        if (std::memcmp(game.data() + at, tag, 4) == 0) return at + 8;
        at += 8 + length;
    }
    return 0;
}

uint32_t Word(const std::vector<uint8_t>& game, size_t at)
{
    uint32_t word;
    std::memcpy(&word, game.data() + at, 4);
    return word;
}

void Put(std::vector<uint8_t>& game, size_t at, uint32_t word) { std::memcpy(game.data() + at, &word, 4); }
}  // namespace

TEST(RunClaims, VariableCountsBeyondTheRecordsOfTheirChunkAreRefusedWithExitOne)
{
    const std::vector<uint8_t> game = testgames::BytecodeGame();
    const size_t vari = PayloadOf(game, "VARI");
    ASSERT_NE(vari, 0u);
    const uint32_t records = (Word(game, vari - 4) - 12) / 20;
    constexpr uint32_t kSpare = 1024;  // what a count may claim beyond the records
    const struct {
        const char* claim;
        int field;  // 0 globals, 1 instances, 2 locals
        uint32_t count;
        bool refused;
    } cases[] = {
        {"67 million globals", 0, 0x0FFE0000u, true},
        {"67 million instance variables", 1, 0x0FFE0000u, true},
        {"67 million locals", 2, 0x0FFE0000u, true},
        {"globals just past the records and their spare slots", 0, records + kSpare + 1, true},
        {"instance variables up to the spare slots", 1, records + kSpare, false},
    };
    std::printf("%-55s %12s %10s %8s %5s\n", "claim", "count", "file bytes", "seconds", "exit");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claim);
        std::vector<uint8_t> claimed = game;
        Put(claimed, vari + 4 * static_cast<size_t>(c.field), c.count);
        TempFolder dir;
        // Refusals are reported without a dialog; the game that loads runs as a game does.
        const ProcessRun run = testgames::RunGame(dir, claimed, c.refused ? "-headless" : "");
        std::printf("%-55s %12u %10zu %8.2f %5d\n", c.claim, c.count, claimed.size(), run.seconds, run.exitCode);
        if (c.refused) {
            EXPECT_EQ(run.exitCode, 1) << run.Describe();
            EXPECT_NE(run.output.find("Game data error in chunk VARI: variable counts"), std::string::npos)
                << run.Describe();
            EXPECT_NE(run.output.find("are beyond the " + std::to_string(records) + " variables the chunk holds"),
                      std::string::npos)
                << run.Describe();
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.Describe();
            EXPECT_EQ(testgames::SavedFile(dir, "results.txt").substr(0, 8), "create 5") << run.Describe();
        }
    }
}

}  // namespace QS_FILE_ID
