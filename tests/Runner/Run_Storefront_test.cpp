// The storefront service through the real runner: a game that names an app id
// starts the service at start-up and runs its callbacks every step, or, with
// no library to load, logs that once and runs on without it. The stand-in
// library reports what it found (QS_TEST_SERVICE_LOG, tests/libraries).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "Storefront/Storefront_Api.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace QS_FILE_ID {

namespace {
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A game that ends in its first step; -480 keeps the app-id file from being
// written beside the runner.
std::vector<uint8_t> ServiceGame(int32_t appId = -480)
{
    testgames::BytecodeGameParts game;
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0",
                                       "call.i @steam_initialised 0\npopz.v\ncall.i @game_end 0\npopz.v");
    EXPECT_GE(step, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    game.storefrontAppId = static_cast<uint32_t>(appId);
    return testgames::WriteBytecodeGame(game);
}

// A game that changes to itself: the process runs it three times, as the
// first game, as the game it changed to, and as the first game again.
std::vector<uint8_t> GameChangingToItself()
{
    testgames::BytecodeGameParts game;
    using namespace gamecode;
    const int32_t create = game.code.Add(
        "gml_Object_obj_main_Create_0",
        Call("kvw_player_restarted", {}) + "conv.v.b\nbt again\n" +
            Do("kvw_player_run", {Text("game.win"), Text("slot"), Number(0), Number(0)}) + "b done\nagain:\n" +
            Do("game_end", {}) + "done:");
    EXPECT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.storefrontAppId = static_cast<uint32_t>(-480);
    return testgames::WriteBytecodeGame(game);
}

std::string RunLog(const TempFolder& dir, const std::string& environment, ProcessRun* run,
                   const std::vector<uint8_t>& game = ServiceGame(), const std::string& runner = QS_RUNNER_PATH)
{
    *run = testgames::RunGame(dir, game,
                              "-output " + ShellQuote(dir / "out.log") + " -debugoutput " +
                                  ShellQuote(dir / "debug.log"),
                              runner, environment);
    return dir.Read("out.log") + dir.Read("debug.log");
}

std::string ServiceFolder()
{
    return std::filesystem::path(QS_TEST_SERVICE).parent_path();
}
}  // namespace

// The failure line names the library the loader was asked for and the
// loader's own reason, which names a file it found but could not load.
TEST(RunStorefront, WithoutTheLibraryTheGameRunsOnAndSaysWhySoOnce)
{
    TempFolder dir;
    ProcessRun run;
    const std::string missing = RunLog(dir, "LD_LIBRARY_PATH=" + ShellQuote(dir.Path()), &run);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(Count(missing, "ERROR: Failed to load libsteam_api.so error libsteam_api.so: cannot open shared "
                             "object file: No such file or directory\n"),
              1u)
        << missing;
    EXPECT_EQ(Count(missing, "SteamInit failed: Error loading libsteam_api.so\n"), 1u) << missing;

    TempFolder other;
    other.Write("libsteam_api.so", "not a library");
    const std::string broken = RunLog(other, "LD_LIBRARY_PATH=" + ShellQuote(other.Path()), &run);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(Count(broken, "ERROR: Failed to load libsteam_api.so error " + (other / "libsteam_api.so") + ": "), 1u)
        << broken;
}

// The library's warnings, which come without a line end, are log lines of
// their own.
TEST(RunStorefront, TheLibraryStartsWithTheGameAndRunsEveryStep)
{
    TempFolder dir;
    ProcessRun run;
    const std::string log =
        RunLog(dir, "LD_LIBRARY_PATH=" + ShellQuote(ServiceFolder()) + " QS_TEST_SERVICE_WARN='late warning'", &run);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(Count(log, "LoadSteamLib and _steamInit both ok\n"), 1u) << log;
    // The stats the service delivered in the first step's callbacks.
    EXPECT_EQ(Count(log, "Received stats and achievements from Steam\n"), 1u) << log;
    EXPECT_EQ(Count(log, "Steam_Shutdown\n"), 1u) << log;
    EXPECT_GE(Count(log, "late warning"), 1u) << log;
    EXPECT_EQ(Count(log, "late warning"), Count(log, "late warning\n")) << log;
}

// The app-id file is at its name, whole, when the library starts, and it
// stays after the process: also where the runner lies in the temporary-files
// folder, whose files of the run the end clears away.
TEST(RunStorefront, TheAppIdFileIsThereWhenTheLibraryStartsAndStaysAfterTheEnd)
{
    TempFolder dir;
    std::filesystem::create_directory(dir / "bin");
    const std::string runner = dir / "bin/quillstep_plain";
    std::filesystem::copy_file(QS_RUNNER_PATH, runner);
    ProcessRun run;
    const std::string log = RunLog(dir,
                                   "TMPDIR=" + ShellQuote(dir.Path()) + " LD_LIBRARY_PATH=" +
                                       ShellQuote(ServiceFolder()) + " QS_TEST_SERVICE_LOG=" +
                                       ShellQuote(dir / "service.log"),
                                   &run, ServiceGame(480), runner);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(Count(log, "steamfile:" + (dir / "bin/steam_appid.txt") + "\n"), 1u) << log;
    EXPECT_EQ(Count(log, "LoadSteamLib and _steamInit both ok\n"), 1u) << log;
    EXPECT_EQ(dir.Read("service.log"), "SteamAPI_InitSafe steam_appid.txt=480\n");
    EXPECT_EQ(dir.Read("bin/steam_appid.txt"), "480");
}

// Each game of the process starts the service again once the game before
// has shut it down; a start that failed, however, is not tried again in the
// process: the later games only log that it was tried.
TEST(RunStorefront, AFailedStartIsNotTriedAgainByTheNextGamesOfTheProcess)
{
    const struct {
        const char* name;
        std::string libraryFolder, initSafe;
        size_t starts, started, failed, already;
    } cases[] = {
        {"started", ServiceFolder(), "1", 3, 3, 0, 0},
        {"refused", ServiceFolder(), "0", 1, 0, 1, 2},
        {"no library", "/nonexistent", "1", 0, 0, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ProcessRun run;
        const std::string log = RunLog(dir,
                                       "LD_LIBRARY_PATH=" + ShellQuote(c.libraryFolder) + " QS_TEST_SERVICE_LOG=" +
                                           ShellQuote(dir / "service.log") + " QS_TEST_SERVICE_INIT_SAFE=" + c.initSafe,
                                       &run, GameChangingToItself());
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        // Three games ran.
        EXPECT_EQ(Count(log, "Steam being initialised with appId 480\n") + Count(log, "Steam already initialised\n"),
                  3u)
            << log;
        EXPECT_EQ(Count(dir.Read("service.log"), "SteamAPI_InitSafe "), c.starts) << dir.Read("service.log");
        EXPECT_EQ(Count(log, "LoadSteamLib and _steamInit both ok\n"), c.started) << log;
        EXPECT_EQ(Count(log, "Steam_Shutdown\n"), c.started) << log;
        EXPECT_EQ(Count(log, "SteamInit failed: "), c.failed) << log;
        EXPECT_EQ(Count(log, "Steam already initialised\n"), c.already) << log;
    }
}

// The game ends with a call of each service still waiting: each service
// takes back its own callbacks and calls as it shuts down, in the services'
// order, and the library shuts down after them all.
TEST(RunStorefront, EachServiceShutsDownWithItsWaitingCallsInTheServicesOrder)
{
    using namespace gamecode;
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add(
        "gml_Object_obj_main_Create_0",
        Do("steam_ugc_subscribe_item", {Number(5)}) + Do("steam_file_write", {Text("f"), Text("x"), Number(1)}) +
            Do("steam_publish_workshop_file", {Text("f"), Text(""), Text("t"), Text("d")}) +
            Do("steam_create_leaderboard", {Text("board"), Number(1), Number(1)}) + Do("game_end", {}));
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.storefrontAppId = static_cast<uint32_t>(-480);
    TempFolder dir;
    ProcessRun run;
    RunLog(dir,
           "LD_LIBRARY_PATH=" + ShellQuote(ServiceFolder()) + " QS_TEST_SERVICE_HOLD=1 QS_TEST_SERVICE_CALLS=" +
               ShellQuote(dir / "calls.log"),
           &run, testgames::WriteBytecodeGame(game));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const auto callback = [](int32_t id) { return "UnregisterCallback " + std::to_string(id) + "\n"; };
    EXPECT_EQ(dir.Read("calls.log"),
              "FileForget f\nFileWrite f x\nSetSyncPlatforms f\n" + callback(kCallbackUserStatsStored) + callback(kCallbackAchievementStored) +
                  callback(kCallbackUserStatsReceived) + "UnregisterCallResult FindOrCreateLeaderboard\n" +
                  "UnregisterCallResult FileShare\n" + callback(kCallbackScreenshotRequested) +
                  callback(kCallbackOverlayActivated) + callback(kCallbackItemSubscribed) +
                  callback(kCallbackItemUnsubscribed) + callback(kCallbackItemInstalled) +
                  "UnregisterCallResult SubscribeItem\nSteamAPI_Shutdown\n");
}

// A cloud file is written with the size the game gives, cut to the data it
// has; a size that is no count of bytes reaches the service not at all, and
// the cloud file of that name keeps what it held.
TEST(RunStorefront, ACloudWriteOfANegativeSizeSendsNothingAndKeepsTheFile)
{
    using namespace gamecode;
    const struct {
        const char* name;
        std::string size;  // code pushing it
        const char* result;
        std::string calls;  // what reached the service
        const char* readBack;
    } cases[] = {
        {"whole", Number(3), "1", "FileForget whole\nFileWrite whole abc\nSetSyncPlatforms whole\n", "abc"},
        {"cut", Number(1.9), "1", "FileForget cut\nFileWrite cut a\nSetSyncPlatforms cut\n", "a"},
        {"beyond", Number(10), "1", "FileForget beyond\nFileWrite beyond abc\nSetSyncPlatforms beyond\n", "abc"},
        {"negative", Number(-5), "0", "", "old"},
        {"nan", "push.d 0\nconv.d.v\npush.d 0\nconv.d.v\ndiv.v.v\n", "0", "", "old"},
    };
    std::string code;
    for (const auto& c : cases) {
        // Each name first holds "old", then the write of the case.
        code += Do("steam_file_write", {Text(c.name), Text("old"), Number(3)}) +
                Show(std::string("RESULT ") + c.name + " ",
                     SpaceJoined({Call("steam_file_write", {Text(c.name), Text("abc"), c.size}),
                                  Call("steam_file_read", {Text(c.name)})}));
    }
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code + Do("game_end", {}));
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.storefrontAppId = static_cast<uint32_t>(-480);
    TempFolder dir;
    ProcessRun run;
    const std::string log =
        RunLog(dir, "LD_LIBRARY_PATH=" + ShellQuote(ServiceFolder()) + " QS_TEST_SERVICE_CALLS=" +
                        ShellQuote(dir / "calls.log"),
               &run, testgames::WriteBytecodeGame(game));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    std::string calls;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(log.find(std::string("RESULT ") + c.name + " " + c.result + " " + c.readBack + "\n"),
                  std::string::npos)
            << log;
        calls += std::string("FileForget ") + c.name + "\nFileWrite " + c.name + " old\nSetSyncPlatforms " + c.name +
                 "\n" + c.calls;
    }
    // The cloud calls, without the handlers taken back at shutdown.
    std::string cloudCalls;
    std::istringstream lines(dir.Read("calls.log"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("File", 0) == 0 || line.rfind("SetSync", 0) == 0) cloudCalls += line + "\n";
    EXPECT_EQ(cloudCalls, calls);
}

}  // namespace QS_FILE_ID
