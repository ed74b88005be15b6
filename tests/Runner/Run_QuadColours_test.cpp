// Textured quads of one batch, some opaque white and some tinted, in a game
// file run by the real runner: a batch of only white quads is drawn without
// its vertex colours, and a tinted quad that joins white ones (before or
// after them) still shows its tint. Read back from the application surface.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
std::string Num(int n) { return "push.d " + std::to_string(n) + "\nconv.d.v\n"; }
std::string Call(const std::string& name, int arguments)
{
    return "call.i @" + name + " " + std::to_string(arguments) + "\npopz.v\n";
}
std::string Show(const std::string& value) { return value + "call.i @show_debug_message 1\npopz.v\n"; }
}  // namespace

TEST(RunQuadColours, WhiteQuadsShowTheirTexelsAndTintedOnesInTheSameBatchTheirTint)
{
    constexpr int kWhite = 0xFFFFFF, kRed = 0x0000FF, kGrey = 0x808080;
    struct Case {
        const char* name;
        std::vector<int> tints;  // one quad of the grey surface each, at x = 10, 50, ...
    };
    const Case cases[] = {
        {"white only", {kWhite, kWhite}},
        {"tinted after white", {kWhite, kRed, kWhite}},
        {"tinted first", {kRed, kWhite}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testgames::BytecodeGameParts game;
        testgames::CodeBuilder& code = game.code;
        // An 8 x 8 grey surface, filled once.
        const int32_t create = code.Add(
            "gml_Object_obj_main_Create_0",
            Num(0) + "pop.v.v self.100000\n" + Num(8) + Num(8) + "call.i @surface_create 2\npop.v.v self.$s\n" +
                "push.v self.$s\n" + Call("surface_set_target", 1) + Num(kGrey) + Call("draw_clear", 1) +
                Call("surface_reset_target", 0));
        std::string draw;
        // draw_surface_ext(s, x, 10, 4, 4, 0, tint, 1), pushed last argument
        // first: 32 x 32 quads, wide enough to read inside at any window size.
        for (size_t i = 0; i < c.tints.size(); ++i)
            draw += Num(1) + Num(c.tints[i]) + Num(0) + Num(4) + Num(4) + Num(10) + Num(10 + 40 * static_cast<int>(i)) +
                    "push.v self.$s\n" + Call("draw_surface_ext", 8);
        std::string read = Show("push.s \"pixels\"\nconv.s.v\n");
        for (size_t i = 0; i < c.tints.size(); ++i)
            read += Show(Num(20) + Num(20 + 40 * static_cast<int>(i)) +
                         "pushb @application_surface\ncall.i @surface_getpixel 3\n");
        read += Call("game_end", 0);
        const int32_t drawCode = code.Add("gml_Object_obj_main_Draw_0", draw);
        const int32_t step = code.Add("gml_Object_obj_main_Step_0", testgames::FromStep(2, read));
        ASSERT_GE(create, 0) << code.Error();
        ASSERT_GE(drawCode, 0) << code.Error();
        ASSERT_GE(step, 0) << code.Error();
        game.events[0] = {{0, create}};
        game.events[3] = {{0, step}};
        game.events[8] = {{0, drawCode}};
        TempFolder dir;
        const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                                  "-headless -output " + ShellQuote(dir / "out.log"));
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        const std::string log = dir.Read("out.log");
        const size_t at = log.find("\npixels\n");
        ASSERT_NE(at, std::string::npos) << log;
        std::istringstream lines(log.substr(at + 8));
        for (size_t i = 0; i < c.tints.size(); ++i) {
            std::string pixel;
            std::getline(lines, pixel);
            // Grey texels times the tint: unchanged under white, red's 0x80 alone under red.
            EXPECT_EQ(pixel, std::to_string(c.tints[i] == kWhite ? kGrey : 0x000080)) << "quad " << i << "\n" << log;
        }
    }
}

}  // namespace QS_FILE_ID
