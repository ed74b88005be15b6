// The platform built-ins reached by a game's bytecode through the real
// runner, and the achievement cache kept across a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace QS_FILE_ID {

namespace {
// Show wraps bytecode that leaves one value on the stack: the value becomes the single argument of
// show_debug_message, and popz.v drops the call's result so the stack stays balanced. Each Show
// therefore gives one log line, and the tests compare a run of these lines in order, which checks
// both the values and the order of the calls.
std::string Show(const std::string& push) { return "\n" + push + "\ncall.i @show_debug_message 1\npopz.v\n"; }
std::string Call1(const char* function, const char* text)
{
    // The literal is pushed as a string and converted to a variant before the call. The text goes
    // in unescaped, so it must hold no double quote.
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
    // The pieces are joined into one Create event, so the log order is the order written here. The
    // closing game_end lets the run finish by itself.
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         Call1("md5_string_utf8", "abc") + Call1("sha1_string_unicode", "abc") +
                                             Call1("base64_encode", "ab") + Show("call.i @os_is_paused 0") +
                                             Show("call.i @achievement_available 0") + R"(
        call.i @game_end 0
        popz.v)");
    // A negative index means the code was not added; stopping here keeps it out of the event
    // table.
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    // The second digest is SHA-1 over "abc" as little-endian UTF-16, not over its three single
    // bytes.
    EXPECT_NE(log.find("900150983cd24fb0d6963f7d28e17f72\n9f04f41a848514162050e3d68c1a7abb441dc2b5\nYWI=\n0\n0\n"),
              std::string::npos)
        << log;
    // The comparison covers the whole file, so an earlier run's record must survive byte for byte.
    EXPECT_EQ(dir.Read("save/Game/playerachievementcache.dat"), cache);
}

// With no store, activating delivers the in-app purchase event of the next
// frame with the status -1; a purchase then is refused with its log line but
// still gets its slot. Outside the event (at the game's end) iap_data is -1:
// its map is gone.
TEST(RunPlatform, InAppPurchaseEventThroughTheRunner)
{
    TempFolder dir;
    testgames::BytecodeGameParts game;
    // Arguments are pushed last first: "prod_a", "id", then the map makes ds_map_add(map, "id",
    // "prod_a"). The built-in score and health merely hold the list and map handles.
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", R"(
        call.i @ds_list_create 0
        pop.v.v self.@score
        call.i @ds_map_create 0
        pop.v.v self.@health
        push.s "prod_a"
        conv.s.v
        push.s "id"
        conv.s.v
        pushb @health
        call.i @ds_map_add 3
        popz.v
        pushb @health
        pushb @score
        call.i @ds_list_add 2
        popz.v
        pushb @score
        call.i @iap_activate 1
        popz.v)" + Show("call.i @iap_status 0"));
    // Show("") adds no push of its own, so it prints what iap_acquire left on the stack. Only this
    // event calls game_end.
    const int32_t iap = game.code.Add("gml_Object_obj_main_Other_66",
                                      Show("push.s \"type\"\nconv.s.v\npushb @iap_data\ncall.i @ds_map_find_value 2") +
                                          Show("push.s \"status\"\nconv.s.v\npushb @iap_data\ncall.i @ds_map_find_value 2") +
                                          Show("call.i @iap_status 0") + R"(
        push.s "payload"
        conv.s.v
        push.s "prod_a"
        conv.s.v
        call.i @iap_acquire 2)" + Show("") + R"(
        call.i @game_end 0
        popz.v)");
    const int32_t end = game.code.Add("gml_Object_obj_main_Other_3", Show("pushb @iap_data"));
    ASSERT_GE(create, 0) << game.code.Error();
    ASSERT_GE(iap, 0) << game.code.Error();
    ASSERT_GE(end, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[7] = {{3, end}, {66, iap}};
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    // The first 0 is iap_status in Create. The event then gives type 0, status -1 and iap_status
    // -1, the refusal line and slot 0; the last -1 comes from the game-end event.
    EXPECT_NE(log.find("0\n0\n-1\n-1\nBILLING: Request ignored; Store is not available\n0\n-1\n"), std::string::npos)
        << log;
}
}  // namespace

}  // namespace QS_FILE_ID
