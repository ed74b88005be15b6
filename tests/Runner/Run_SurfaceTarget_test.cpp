// Drawing into a surface in the middle of a view's draw event, in a game
// file run by the real runner: after surface_reset_target the view drawing
// goes on where it was, read back from the frame's pixels.
#include <gtest/gtest.h>

#include <string>

#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
std::string Num(const std::string& n) { return "push.d " + n + "\nconv.d.v\n"; }
std::string Call(const std::string& name, int arguments)
{
    return "call.i @" + name + " " + std::to_string(arguments) + "\npopz.v\n";
}
// Shows the colour of the application surface's pixel at x, y.
std::string ShowPixel(const std::string& x, const std::string& y)
{
    return Num(y) + Num(x) + "pushb @application_surface\ncall.i @surface_getpixel 3\n" +
           "call.i @show_debug_message 1\npopz.v\n";
}
}  // namespace

TEST(RunSurfaceTarget, ResetTargetGivesTheViewBackToWhatIsDrawnAfterIt)
{
    for (const bool layers : {false, true}) {
        SCOPED_TRACE(layers ? "with cameras" : "before layers");
        testgames::BytecodeGameParts game;
        game.layerMode = layers;
        // A room twice the window's size, seen through a 640 x 360 view at 200, 100.
        game.roomWidth = 1280;
        game.roomHeight = 960;
        gamedata::RoomViewEntry view;
        view.viewX = 200;
        view.viewY = 100;
        view.viewHeight = view.portHeight = 360;
        game.views = {view};
        testgames::CodeBuilder& code = game.code;
        const int32_t create = code.Add(
            "gml_Object_obj_main_Create_0",
            Num("32") + Num("32") + "call.i @surface_create 2\npop.v.v self.$s\n" + Num("0") + "pop.v.v self.$n\n");
        // Blue into the surface; then, in the view, a red square at room 300, 150
        // and the surface at room 400, 150.
        const int32_t draw =
            code.Add("gml_Object_obj_main_Draw_0",
                     "push.v self.$s\n" + Call("surface_set_target", 1) + Num("16711680") + Call("draw_clear", 1) +
                         Call("surface_reset_target", 0) + Num("255") + Call("draw_set_colour", 1) + Num("0") +
                         Num("190") + Num("340") + Num("150") + Num("300") + Call("draw_rectangle", 5) + Num("150") +
                         Num("400") + "push.v self.$s\n" + Call("draw_surface", 3));
        // The second step reads the first frame: the square at window 100..140,
        // 50..90, the surface at window 200..232, 50..82.
        const int32_t step = code.Add("gml_Object_obj_main_Step_0",
                                      "push.v self.$n\n" + Num("1") + "add.v.v\npop.v.v self.$n\npush.v self.$n\n" +
                                          Num("2") + "set.v.v eq\nbf done\n" + ShowPixel("120", "70") +
                                          ShowPixel("216", "66") + Call("game_end", 0) + "done:\n");
        ASSERT_GE(create, 0) << code.Error();
        ASSERT_GE(draw, 0) << code.Error();
        ASSERT_GE(step, 0) << code.Error();
        game.events[0] = {{0, create}};
        game.events[3] = {{0, step}};
        game.events[8] = {{0, draw}};
        TempFolder dir;
        const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                                  "-headless -output " + ShellQuote(dir / "out.log"));
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        const std::string log = dir.Read("out.log");
        EXPECT_NE(log.find("\n255\n16711680\n"), std::string::npos) << log;
    }
}

}  // namespace QS_FILE_ID
