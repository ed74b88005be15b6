// The platform built-ins reached by a game's bytecode through the real
// runner, and the achievement cache kept across a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace {
std::string Show(const std::string& push) { return "\n" + push + "\ncall.i @show_debug_message 1\npopz.v\n"; }
std::string Call1(const char* function, const char* text)
{
    return Show(std::string("push.s \"") + text + "\"\nconv.s.v\ncall.i @" + function + " 1");
}

TEST(RunPlatform, DigestsPauseFlagAndAchievementCacheThroughTheRunner)
{
    TempFolder dir;
    // A score record left by an earlier run.
    const std::string cache = std::string("\x01\x00\x00\x00hiscores\x00\x39\x30\x00\x00", 17);
    std::filesystem::create_directories(dir / "save/Game");
    dir.Write("save/Game/playerachievementcache.dat", cache);

    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         Call1("md5_string_utf8", "abc") + Call1("sha1_string_unicode", "abc") +
                                             Call1("base64_encode", "ab") + Show("call.i @os_is_paused 0") +
                                             Show("call.i @achievement_available 0") + R"(
        call.i @game_end 0
        popz.v)");
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    EXPECT_NE(log.find("900150983cd24fb0d6963f7d28e17f72\n9f04f41a848514162050e3d68c1a7abb441dc2b5\nYWI=\n0\n0\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(dir.Read("save/Game/playerachievementcache.dat"), cache);
}
}  // namespace
