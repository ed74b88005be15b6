// The storefront service through the real runner: a game that names an app id
// starts the service at start-up and runs its callbacks every step, or, with
// no library to load, logs that once and runs on without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
std::vector<uint8_t> ServiceGame()
{
    testgames::BytecodeGameParts game;
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0",
                                       "call.i @steam_initialised 0\npopz.v\ncall.i @game_end 0\npopz.v");
    EXPECT_GE(step, 0) << game.code.Error();
    game.events[3] = {{0, step}};
    game.storefrontAppId = static_cast<uint32_t>(-480);
    return testgames::WriteBytecodeGame(game);
}

std::string RunLog(const TempFolder& dir, const std::string& environment, ProcessRun* run)
{
    *run = testgames::RunGame(dir, ServiceGame(),
                              "-output " + ShellQuote(dir / "out.log") + " -debugoutput " +
                                  ShellQuote(dir / "debug.log"),
                              QS_RUNNER_PATH, environment);
    return dir.Read("out.log") + dir.Read("debug.log");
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

TEST(RunStorefront, TheLibraryStartsWithTheGameAndRunsEveryStep)
{
    TempFolder dir;
    ProcessRun run;
    const std::string folder = std::filesystem::path(QS_TEST_SERVICE).parent_path();
    const std::string log = RunLog(dir, "LD_LIBRARY_PATH=" + ShellQuote(folder), &run);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(Count(log, "LoadSteamLib and _steamInit both ok\n"), 1u) << log;
    // The stats the service delivered in the first step's callbacks.
    EXPECT_EQ(Count(log, "Received stats and achievements from Steam\n"), 1u) << log;
    EXPECT_EQ(Count(log, "Steam_Shutdown\n"), 1u) << log;
}

}  // namespace QS_FILE_ID
