// Strings at their size limits in a game file's bytecode run by the real
// runner: results past the longest string are refused with a report instead
// of crashing or coming back with a negative length, string_format's width
// and precision cost no more than the result they make, and every string
// keeps the length of its text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
std::string Number(const std::string& x) { return "push.d " + x + "\nconv.d.v\n"; }
std::string Text(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n"; }
std::string Show(const std::string& push) { return push + "call.i @show_debug_message 1\npopz.v\n"; }
// string_format(x, tot, dec) followed by "|", so that trailing spaces show.
std::string Format(const std::string& x, const std::string& tot, const std::string& dec)
{
    return Number(dec) + Number(tot) + Number(x) + "call.i @string_format 3\n" + Text("|") + "add.v.v\n";
}

std::vector<uint8_t> GameWithCreate(const std::string& source)
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", source + "call.i @game_end 0\npopz.v\n");
    EXPECT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    return testgames::WriteBytecodeGame(game);
}
}  // namespace

TEST(RunStringLimits, StringFormatBoundsItsWorkByTheLongestString)
{
    // Width 2^31 - 1 and as many decimals: a result past the longest string,
    // refused at once (the C library's own formatting took gigabytes).
    const std::string refused = Show(Number("2147483647") + Number("0") + Number("1") +
                                     "call.i @string_format 3\ncall.i @string_byte_length 1\n");
    // Ten million decimals beyond what a double holds, padded to twenty
    // million: built in place, the exact digits, then zeros, spaces in front.
    const std::string wide = Number("1e7") + Number("1e7") + Number("1e300") + "call.i @string_format 3\npop.v.v self.$wide\n" +
                             Show("push.v self.$wide\ncall.i @string_byte_length 1\n") +
                             Show(Number("9999698") + "push.v self.$wide\ncall.i @string_byte_at 2\n") +
                             Show(Number("9999699") + "push.v self.$wide\ncall.i @string_byte_at 2\n") +
                             Show(Number("20000000") + "push.v self.$wide\ncall.i @string_byte_at 2\n");
    const std::string ordinary = Show(Format("3.14159", "5", "2")) + Show(Format("-2.5", "-6", "0")) +
                                 Show(Format("2.5", "0", "0")) + Show(Format("1e300", "0", "0")) +
                                 Show(Format("0.1", "0", "1100"));
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, GameWithCreate(refused + wide + ordinary),
                                              "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    EXPECT_NE((run.output + log).find("string_format : result too long"), std::string::npos) << run.Describe() << log;

    // Every decimal of 0.1 that a double holds, as the C library prints them, then zeros.
    char exact[1200];
    std::snprintf(exact, sizeof exact, "%.1074f", 0.1);
    std::string expected = "0\n20000000\n32\n49\n48\n   3.14|\n-2    |\n2|\n";
    char big[400];
    std::snprintf(big, sizeof big, "%.0f|\n", 1e300);
    expected += big;
    expected += std::string(exact) + std::string(1100 - 1074, '0') + "|\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}

// A grid cell that two strings were added into keeps its text's length: a
// join in the interpreter copies that many bytes (it once read a length of -1).
TEST(RunStringLimits, AGridCellJoinedFromStringsJoinsAgain)
{
    const std::string grid = Number("1") + Number("1") + "call.i @ds_grid_create 2\npop.v.v self.$grid\n";
    const std::string set = Text("ab") + Number("0") + Number("0") + "push.v self.$grid\ncall.i @ds_grid_set 4\npopz.v\n";
    const std::string add = Text("cd") + Number("0") + Number("0") + "push.v self.$grid\ncall.i @ds_grid_add 4\npopz.v\n";
    const std::string join = Show(Number("0") + Number("0") + "push.v self.$grid\ncall.i @ds_grid_get 3\n" + Text("e") +
                                  "add.v.v\n");
    const std::string repeat = Show(Number("2") + Number("0") + Number("0") + "push.v self.$grid\ncall.i @ds_grid_get 3\n" +
                                    "mul.v.v\n");
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, GameWithCreate(grid + set + add + join + repeat),
                                              "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(dir.Read("out.log").find("abcde\nabcdabcd\n"), std::string::npos) << run.Describe() << dir.Read("out.log");
}

}  // namespace QS_FILE_ID
