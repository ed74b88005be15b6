// The frame's target takes the application surface as a whole copy: in a
// game file run by the real runner, what the window's target holds is read
// back in the next step, after the GUI drew over the copy and after the
// application surface itself was drawn into again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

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
// A filled rectangle in a colour (0xBBGGRR).
std::string Rectangle(int colour, int left, int top, int right, int bottom)
{
    return Num(colour) + Call("draw_set_colour", 1) + Num(0) + Num(bottom) + Num(right) + Num(top) + Num(left) +
           Call("draw_rectangle", 5);
}
}  // namespace

TEST(RunFrameCopy, TheFrameTargetKeepsTheSurfaceAsCopiedUnderTheGuiAndAfterTheSurfaceChanges)
{
    constexpr int kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
    struct Case {
        const char* name;
        bool gui;            // the GUI event draws over the copied surface
        bool redrawSurface;  // the second step clears the application surface before reading the frame
    };
    const Case cases[] = {
        {"copy only", false, false},
        {"GUI over the copy", true, false},
        {"surface drawn into after the copy", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testgames::BytecodeGameParts game;
        testgames::CodeBuilder& code = game.code;
        const int32_t create = code.Add("gml_Object_obj_main_Create_0", Num(0) + "pop.v.v self.100000\n");
        // Red in the room, blue in the GUI layer: the frame's target holds both.
        const int32_t draw = code.Add("gml_Object_obj_main_Draw_0", Rectangle(kRed, 10, 10, 40, 40));
        const int32_t gui = code.Add("gml_Object_obj_main_Draw_64", Rectangle(kBlue, 100, 10, 130, 40));
        std::string read;
        if (c.redrawSurface)
            read += "pushb @application_surface\n" + Call("surface_set_target", 1) + Num(kGreen) +
                    Call("draw_clear", 1) + Call("surface_reset_target", 0);
        read += Show("push.s \"pixels\"\nconv.s.v\n") + Show(Num(20) + Num(20) + "call.i @draw_getpixel 2\n") +
                Show(Num(20) + Num(115) + "call.i @draw_getpixel 2\n") +
                Show(Num(20) + Num(20) + "pushb @application_surface\ncall.i @surface_getpixel 3\n") +
                Call("game_end", 0);
        const int32_t step = code.Add("gml_Object_obj_main_Step_0", testgames::FromStep(2, read));
        ASSERT_GE(create, 0) << code.Error();
        ASSERT_GE(draw, 0) << code.Error();
        ASSERT_GE(gui, 0) << code.Error();
        ASSERT_GE(step, 0) << code.Error();
        game.events[0] = {{0, create}};
        game.events[3] = {{0, step}};
        game.events[8] = {{0, draw}};
        if (c.gui) game.events[8].push_back({64, gui});
        TempFolder dir;
        const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                                  "-headless -output " + ShellQuote(dir / "out.log"));
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        const std::string log = dir.Read("out.log");
        // The first frame's target: red where the room drew, blue where the
        // GUI did (else the surface's own pixel there); then the surface as
        // it is now.
        const size_t at = log.find("\npixels\n");
        ASSERT_NE(at, std::string::npos) << log;
        std::istringstream lines(log.substr(at + 8));
        std::string room, guiPixel, surface;
        std::getline(lines, room);
        std::getline(lines, guiPixel);
        std::getline(lines, surface);
        EXPECT_EQ(room, std::to_string(kRed)) << log;
        if (c.gui) EXPECT_EQ(guiPixel, std::to_string(kBlue)) << log;
        else EXPECT_NE(guiPixel, std::to_string(kBlue)) << log;
        EXPECT_EQ(surface, std::to_string(c.redrawSurface ? kGreen : kRed)) << log;
    }
}

}  // namespace QS_FILE_ID
