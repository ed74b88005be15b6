/*
 * Checks how a game file gets into memory and what the load leaves behind. A load test writes its
 * files to a folder of its own, points GameFilePath at one, calls RunnerLoadGame and then inspects
 * globals such as GameData, GameDataSize and DebugInfo, along with the log. One test carries on
 * through LoadGameHeader and LoadGameData, which need the loaded data and so come after it in that
 * order. A load without a usable game ends the process with code 1, or returns with GameData null
 * when ChildGame is set. The last test repeats whole loads and measures the heap instead.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Base/MemoryManager.h"
#include "GameData/DebugInfo.h"
#include "Host/Host_Paths.h"
#include "Runner/GameChunks.h"
#include "GameData/GameHeader.h"
#include "GameData/GameData.h"
#include "support/TestModule.h"
#include "IO/LoadSave.h"
#include "Runner/Run_Room.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_IniOptions.h"
#include "Platform/Platform_OS.h"
#include "Runner/Runner_LoadGame.h"
#include "Options/Options_Runner.h"
#include "support/GameFiles.h"
#include "Code/GCRegistry.h"
#include "Graphics/VertexFormat.h"
#include "Runner/Runner_GameHeader.h"
#include "support/RandomEntries.h"
#include "support/StepsCheck.h"

namespace QS_FILE_ID {

// The sanitizer's count of the bytes in use, in a sanitized build.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {
using testgames::CapturedLog;

// Bytes the allocator has handed out and not had back, by its own count.
int64_t BytesInUse()
{
    // The function is declared weak, so its address is null unless a sanitizer runtime is linked
    // in; the test is on the address, not on a result. A sanitizer replaces malloc, which is why
    // glibc's own count serves only the other builds.
    if (__sanitizer_get_current_allocated_bytes) return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
    return static_cast<int64_t>(mallinfo2().uordblks);
}

// Gives each test an empty folder and an owned GameFilePath, the two inputs that RunnerLoadGame is
// steered by here.
struct RunnerLoadGameTest : ::testing::Test {
    std::string dir;

    void SetUp() override
    {
        // The process id and the test's name together keep test processes that run at the same
        // time out of each other's folders.
        dir = ::testing::TempDir() + "qs_loadgame_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Host_CreateFolder(dir.c_str());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    static void SetPath(const char* path)
    {
        // GameFilePath owns its buffer, so the old one is released first. It is cleared before the
        // early return, so that a null path means "no game file" and never leaves a pointer to
        // freed memory.
        if (GameFilePath) QS_FREE(GameFilePath);
        GameFilePath = nullptr;
        if (!path) return;
        GameFilePath = static_cast<char*>(QS_ALLOC(std::strlen(path) + 1, false));
        std::strcpy(GameFilePath, path);
    }
    void Write(const std::string& name, const std::string& text)
    {
        // A failed ASSERT returns from this helper only: the test is marked as failed but goes on
        // after the call.
        ASSERT_TRUE(gamedata::WriteFile(dir + "/" + name, std::vector<uint8_t>(text.begin(), text.end())));
    }
};

TEST_F(RunnerLoadGameTest, ReadsTheFileWithItsOptionsIniAndDebugInformation)
{
    const std::vector<uint8_t> game = testgames::SmallGame();
    ASSERT_TRUE(gamedata::WriteFile(dir + "/game.win", game));
    // The values differ from plain 0 and 1 on purpose: "False" has to read as 0 and 7 as 1, which
    // the orientation checks below confirm.
    Write("options.ini", "[DEFAULT]\nDebug=0\nTrace=1\nOrientPortrait=False\nOrientLandscape=7\n");
    gamedata::FormWriter debug;
    // The offsets count from the start of the chunk's payload: the entry count is at 0, the
    // entry's offset at 4 and the entry at 8. That entry is a count of 2 and then the words 10 and
    // 20.
    debug.Add("DBGI").U32(1).Offset(8).U32(2).U32(10).U32(20);
    // One more step than DBGI: the entry at 8 is itself an offset, to the text at 12. The 7 bytes
    // are the six characters and the terminator, which lets the source be compared as a C string.
    debug.Add("SCPT").U32(1).Offset(8).Offset(12).Bytes("x = 1;", 7);
    debug.Add("INST").U32(3).U32(1).U32(2).U32(3);
    // The debug file is found by the game file's name with the extension replaced, so the two
    // stems have to match.
    ASSERT_TRUE(gamedata::WriteFile(dir + "/game.kvdebug", debug.Finish()));
    SetPath((dir + "/game.win").c_str());
    DebugEnabled = true;  // as -debug did

    CapturedLog log;
    EXPECT_FALSE(RunnerLoadGame());
    ASSERT_EQ(GameDataSize, game.size());
    EXPECT_EQ(std::memcmp(GameData, game.data(), game.size()), 0);
    EXPECT_FALSE(DebugEnabled);
    EXPECT_TRUE(TraceScripts);
    EXPECT_EQ(AllowedOrientations.portrait, 0);
    EXPECT_EQ(AllowedOrientations.landscape, 1);
    EXPECT_EQ(LockedOrientations.portrait, 0) << "the display is locked to what the options allow";
    const std::string text = log.Text();
    EXPECT_NE(text.find("Checking if INIFile " + dir + "/options.ini Exists\n"), std::string::npos);
    EXPECT_NE(text.find("Loaded File " + dir + "/game.win(" + std::to_string(game.size()) + ")\n"), std::string::npos);
    EXPECT_NE(text.find("IFF wad found\n"), std::string::npos);
    const uint8_t* words = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(DebugInfo_GetDebugTable(0, &words, &count));
    ASSERT_EQ(count, 2u);
    // The table pointer is past the count and steps in bytes, so 4 bytes on is the second word,
    // 20.
    EXPECT_EQ(GameData_U32(words + 4), 20u);
    // There is one table, so index 1 is the first that has to be refused.
    EXPECT_FALSE(DebugInfo_GetDebugTable(1, &words, &count));
    EXPECT_STREQ(DebugInfo_GetSource(0), "x = 1;");
    EXPECT_EQ(DebugInfo.instanceCount, 3u);
    EXPECT_TRUE(testgames::LoadBoth(game));
}

// The start-up traces as -debugoutput shows them (through the -output file).
TEST_F(RunnerLoadGameTest, DebugOutputShowsTheLoadInOrder)
{
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    w.Optn(gamedata::Options{});
    w.Lang(gamedata::Languages{1, {"k"}, {{"English", "GB", {"v"}}}});
    w.Strg();
    const std::vector<uint8_t> game = w.Finish();
    const std::string path = dir + "/data.win";
    ASSERT_TRUE(gamedata::WriteFile(path, game));
    SetPath(path.c_str());
    // The console is set up before the load, since the first expected line is written by
    // RunnerLoadGame itself.
    Console_Reset();
    Console_SetStdoutSuppressed(true);
    Console_SetOutputFile((dir + "/out.txt").c_str());
    Console_SetDebugOutputFile((dir + "/debug.txt").c_str());
    RunnerLoadGame();
    const bool header = LoadGameHeader(GameData, GameDataSize);
    const bool chunks = LoadGameData();
    // Comes before the assertion, which may leave the test, so that the redirected output does not
    // carry over into later tests.
    Console_Reset();
    ASSERT_TRUE(header && chunks) << GameData_LastError();
    std::ifstream f(dir + "/out.txt");
    std::stringstream text;
    text << f.rdbuf();
    const std::string size = std::to_string(game.size());
    // GEN8 and STRG stop short of their lengths, which are therefore not checked, while OPTN and
    // LANG are held to 64 and 28.
    const std::string expected[] = {"RunnerLoadGame: " + path + "\n",
                                    "RunnerLoadGame() - " + path + "\n",
                                    "Checking if INIFile " + dir + "/options.ini Exists\n",
                                    "Reading File " + path + "\n",
                                    "Loaded File " + path + "(" + size + ")\n",
                                    "IFF wad found\n",
                                    "Get Header Information\nInitQSCFunctions\nHighScore..",
                                    // loading the high scores first computes (and logs) the save prefix
                                    "Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound..Physics..Gamepad..Buffers..Networking..Shaders..InitPushFunctions...Kivo..Fini\nID_STRG\n",
                                    "LoadGameData()\ninitialise everything!\n",
                                    "Process Chunk: GEN8   ",
                                    "Process Chunk: OPTN   64\n",
                                    "Process Chunk: LANG   28\n",
                                    "Process Chunk: STRG   "};
    // Each search starts where the last match ended. Other lines may come between, but a line that
    // appears only ahead of its predecessor is not found.
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = text.str().find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "in\n" << text.str();
        at = found + line.size();
    }
}

TEST_F(RunnerLoadGameTest, MissingOptionsIniIsLogged)
{
    ASSERT_TRUE(gamedata::WriteFile(dir + "/data.win", testgames::SmallGame()));
    SetPath((dir + "/data.win").c_str());
    CapturedLog log;
    RunnerLoadGame();
    EXPECT_NE(log.Text().find("!!!!No INI File " + dir + "/options.ini\n"), std::string::npos);
    EXPECT_EQ(DebugInfo.data, nullptr);
}

TEST_F(RunnerLoadGameTest, EmbeddedImageWinsAndNamesTheExecutable)
{
    const std::vector<uint8_t> game = testgames::SmallGame();
    // Sixteen zero bytes are no game: had this file been read instead of the embedded image, the
    // load would have been refused.
    ASSERT_TRUE(gamedata::WriteFile(dir + "/data.win", std::vector<uint8_t>(16, 0)));
    SetPath((dir + "/data.win").c_str());
    GameLinkRecord module = {};
    module.gameData = game.data();
    module.dataSize = static_cast<uint32_t>(game.size());
    testmodule::Install(module);
    RunnerLoadGame();
    // Compares pointers, not contents: the embedded image is used where it lies and is not copied.
    EXPECT_EQ(GameData, game.data());
    EXPECT_EQ(GameDataSize, game.size());
    EXPECT_STREQ(GameFilePath, GetExecutablePath());
}

TEST_F(RunnerLoadGameTest, NoGameEndsTheProcessWithExitCode1)
{
    // The expected exits run in a fresh copy of the test process, whose set-up
    // made a folder of its own that no tear-down will remove; no folder is needed.
    std::filesystem::remove_all(dir);
    SetPath((dir + "/absent.win").c_str());
    // The statement runs in a child process, so the exit does not end the tests, and the pattern
    // is matched against what the child writes to standard error.
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1), "Unable to find game!!: .*absent.win");
    SetPath(nullptr);
    // With no path at all the runner would turn to the file dialog, so dialogs are switched off
    // first.
    HeadlessMode.noDialogs = true;
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1), "Unable to find game!!: ");
}

TEST_F(RunnerLoadGameTest, ChildGameWithoutDataGoesOn)
{
    // The same absent file ends the process in the test above; for a child game the call has to
    // return.
    ChildGame = true;
    SetPath((dir + "/absent.win").c_str());
    EXPECT_FALSE(RunnerLoadGame());
    EXPECT_EQ(GameData, nullptr);
}

TEST_F(RunnerLoadGameTest, ChildGameWithoutAGameFileSaysSoBeforeItEnds)
{
    ChildGame = true;
    HeadlessMode.noDialogs = true;  // no file dialog: no game file at all
    CapturedLog log;
    EXPECT_FALSE(RunnerLoadGame());
    EXPECT_EQ(GameData, nullptr);
    // A null path is logged as an empty name, hence the space right before the line end.
    EXPECT_NE(log.Text().find("Reading File \n"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Unable to find game!!: "), std::string::npos) << log.Text();
}

TEST_F(RunnerLoadGameTest, AFileThatIsNoGameIsRefusedBeforeItIsRead)
{
    std::vector<uint8_t> claims(64, 0);
    std::memcpy(claims.data(), "FORM", 4);
    // The length is little-endian: E8 03 00 00 is 0x03E8, or 1000. The file has 64 bytes, of which
    // 8 are signature and length, so 56 really follow.
    claims[4] = 0xE8;
    claims[5] = 0x03;  // 1000 bytes follow, says the length word
    const struct {
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {{std::vector<uint8_t>(64, 0), "does not begin with \"FORM\""},
                 {claims, "the container says 1000 bytes follow its header but the file holds 56"}};
    ChildGame = true;  // the refusal ends the game instead of the process
    for (const auto& c : cases) {
        ASSERT_TRUE(gamedata::WriteFile(dir + "/data.win", c.bytes));
        SetPath((dir + "/data.win").c_str());
        // Made anew for each case, so a reason logged for the first file cannot satisfy the check
        // for the second.
        CapturedLog log;
        RunnerLoadGame();
        EXPECT_EQ(GameData, nullptr);
        EXPECT_NE(log.Text().find(c.reason), std::string::npos) << log.Text();
        // That line reports a finished read, so its absence shows that the refusal came earlier.
        EXPECT_EQ(log.Text().find("Loaded File"), std::string::npos) << log.Text();
    }
}
}  // namespace

// Each load of an object-mode game makes instances whose accessor objects
// stay registered after the instances go (some 680 KB a load of this game)
// until a collection: the unload collects them, as the runner's does, so
// that the bytecode fuzzer's game after game does not run out of memory.
TEST(RunnerUnload, LoadingAndUnloadingAGameAgainAndAgainKeepsNoMemory)
{
    stepscheck::Game game;
    // Fixed bytes make the generated program the same in every run, which keeps the measured
    // memory comparable.
    const std::vector<uint8_t> choices(256, 7);
    randomentries::Choices chosen(choices.data(), choices.size());
    randomentries::Program program = randomentries::Generate(chosen, game.Names());
    program.objectMode = true;
    // The ASSERT leaves the lambda, not the test, so a failed load only cuts short its own series.
    const auto loads = [&](int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game.Load(program)) << game.Error();
    };
    loads(20);  // the pools and tables reach their size
    const int64_t before = BytesInUse();
    constexpr int kLoads = 200;
    loads(kLoads);
    const int64_t kept = BytesInUse() - before;
    std::printf("%d loads and unloads kept %lld bytes\n", kLoads, static_cast<long long>(kept));
    // The limit is 102,400 bytes over 200 loads, or 512 a load. Keeping some 680 KB each time
    // would come to about 136 MB, so even a rare leak of that size shows.
    EXPECT_LT(kept, 100 * 1024);
}

}  // namespace QS_FILE_ID
