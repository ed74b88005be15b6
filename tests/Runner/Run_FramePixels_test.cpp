// What a frame leaves in its targets, in game files run by the real runner
// and read back in the next step: the window's target as a whole copy of the
// application surface (under the GUI, and after the surface was drawn into
// again), textured quads of one batch, white and tinted, sprites whose
// origin was moved far outside their frame, and the debug overlay's
// frame-rate line.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/GameCode.h"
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
std::string SurfacePixel(const std::string& surface, int x, int y)
{
    return Show(Num(y) + Num(x) + surface + "\ncall.i @surface_getpixel 3\n");
}

// Runs the game, whose code is its create, step and draw code (the draw
// code by event subtype), reads in its second step what the reads show and
// ends; returns the lines the reads showed.
std::vector<std::string> ReadsOfTheFirstFrame(testgames::BytecodeGameParts& game, const std::string& create,
                                              const std::vector<std::pair<int, std::string>>& draws,
                                              const std::string& reads, size_t count)
{
    testgames::CodeBuilder& code = game.code;
    const int32_t createCode = code.Add("gml_Object_obj_main_Create_0", Num(0) + "pop.v.v self.100000\n" + create);
    const int32_t step = code.Add(
        "gml_Object_obj_main_Step_0",
        testgames::FromStep(2, Show("push.s \"pixels\"\nconv.s.v\n") + reads + Call("game_end", 0)));
    game.events[0] = {{0, createCode}};
    game.events[3] = {{0, step}};
    for (const auto& [subtype, draw] : draws)
        game.events[8].push_back(
            {static_cast<uint32_t>(subtype), code.Add("gml_Object_obj_main_Draw_" + std::to_string(subtype), draw)});
    EXPECT_TRUE(code.Error().empty()) << code.Error();
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const size_t at = log.find("\npixels\n");
    EXPECT_NE(at, std::string::npos) << log;
    std::vector<std::string> lines;
    std::istringstream rest(at == std::string::npos ? "" : log.substr(at + 8));
    for (std::string line; lines.size() < count && std::getline(rest, line);) lines.push_back(line);
    lines.resize(count);
    return lines;
}
}  // namespace

TEST(RunFramePixels, TheFrameTargetKeepsTheSurfaceAsCopiedUnderTheGuiAndAfterTheSurfaceChanges)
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
        // Red in the room, blue in the GUI layer: the frame's target holds both.
        std::vector<std::pair<int, std::string>> draws = {{0, Rectangle(kRed, 10, 10, 40, 40)}};
        if (c.gui) draws.push_back({64, Rectangle(kBlue, 100, 10, 130, 40)});
        std::string reads;
        if (c.redrawSurface)
            reads += "pushb @application_surface\n" + Call("surface_set_target", 1) + Num(kGreen) +
                     Call("draw_clear", 1) + Call("surface_reset_target", 0);
        reads += Show(Num(20) + Num(20) + "call.i @draw_getpixel 2\n") +
                 Show(Num(20) + Num(115) + "call.i @draw_getpixel 2\n") +
                 SurfacePixel("pushb @application_surface", 20, 20);
        const std::vector<std::string> pixels = ReadsOfTheFirstFrame(game, "", draws, reads, 3);
        // The first frame's target: red where the room drew, blue where the
        // GUI did (else the surface's own pixel there); then the surface as
        // it is now.
        EXPECT_EQ(pixels[0], std::to_string(kRed));
        if (c.gui) EXPECT_EQ(pixels[1], std::to_string(kBlue));
        else EXPECT_NE(pixels[1], std::to_string(kBlue));
        EXPECT_EQ(pixels[2], std::to_string(c.redrawSurface ? kGreen : kRed));
    }
}

TEST(RunFramePixels, WhiteQuadsShowTheirTexelsAndTintedOnesInTheSameBatchTheirTint)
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
        // An 8 x 8 grey surface, filled once.
        const std::string create = Num(8) + Num(8) + "call.i @surface_create 2\npop.v.v self.$s\n" +
                                   "push.v self.$s\n" + Call("surface_set_target", 1) + Num(kGrey) +
                                   Call("draw_clear", 1) + Call("surface_reset_target", 0);
        // draw_surface_ext(s, x, 10, 4, 4, 0, tint, 1), pushed last argument
        // first: 32 x 32 quads, wide enough to read inside at any window size.
        std::string draw, reads;
        for (size_t i = 0; i < c.tints.size(); ++i) {
            const int x = 10 + 40 * static_cast<int>(i);
            draw += Num(1) + Num(c.tints[i]) + Num(0) + Num(4) + Num(4) + Num(10) + Num(x) + "push.v self.$s\n" +
                    Call("draw_surface_ext", 8);
            reads += SurfacePixel("pushb @application_surface", x + 10, 20);
        }
        const std::vector<std::string> pixels = ReadsOfTheFirstFrame(game, create, {{0, draw}}, reads, c.tints.size());
        for (size_t i = 0; i < c.tints.size(); ++i) {
            // Grey texels times the tint: unchanged under white, red's 0x80 alone under red.
            EXPECT_EQ(pixels[i], std::to_string(c.tints[i] == kWhite ? kGrey : 0x000080)) << "quad " << i;
        }
    }
}

// A scene of more quads than one batch piece holds is drawn piece by piece in
// order: the last quad, in the second piece, lies over the first piece's.
TEST(RunFramePixels, QuadsPastOneBatchPieceAreDrawnInOrder)
{
    constexpr int kWhite = 0xFFFFFF, kRed = 0x0000FF, kGrey = 0x808080, kQuads = 3300;
    testgames::BytecodeGameParts game;
    const std::string create = Num(8) + Num(8) + "call.i @surface_create 2\npop.v.v self.$s\n" +
                               "push.v self.$s\n" + Call("surface_set_target", 1) + Num(kGrey) +
                               Call("draw_clear", 1) + Call("surface_reset_target", 0);
    const auto quad = [](int x, int tint) {
        return Num(1) + Num(tint) + Num(0) + Num(4) + Num(4) + Num(10) + Num(x) + "push.v self.$s\n" +
               Call("draw_surface_ext", 8);
    };
    std::string draw = quad(50, kWhite);
    for (int i = 1; i + 1 < kQuads; ++i) draw += quad(10, kWhite);
    draw += quad(10, kRed);
    const std::string reads = SurfacePixel("pushb @application_surface", 20, 20) +
                              SurfacePixel("pushb @application_surface", 60, 20);
    const std::vector<std::string> pixels = ReadsOfTheFirstFrame(game, create, {{0, draw}}, reads, 2);
    EXPECT_EQ(pixels[0], std::to_string(0x000080));  // the last quad, red over grey
    EXPECT_EQ(pixels[1], std::to_string(kGrey));     // the first piece's first quad
}

// A sprite whose origin lies far outside its frame still shows where its
// frame lands on the target, though the point it is drawn at is off it: each
// draw that skips sprites out of sight measures from the origin as it is now.
TEST(RunFramePixels, ASpriteWithItsOriginMovedOutsideItsFrameIsDrawnWhereTheFrameLands)
{
    constexpr int kRed = 0x0000FF, kWhite = 0xFFFFFF;
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    // A 32 x 32 red sprite, copied, with the copy's origin 100 pixels left of its frame.
    std::string create = Num(32) + Num(32) + "call.i @surface_create 2\npop.v.v global.$src\n" +
                         "push.v global.$src\n" + Call("surface_set_target", 1) + Num(kRed) +
                         Call("draw_clear", 1) + Call("surface_reset_target", 0) + Num(0) + Num(0) + Num(0) +
                         Num(0) + Num(32) + Num(32) + Num(0) + Num(0) + "push.v global.$src\n" +
                         "call.i @sprite_create_from_surface 9\ncall.i @sprite_duplicate 1\npop.v.v global.$dup\n" +
                         Num(0) + Num(-100) + "push.v global.$dup\n" + Call("sprite_set_offset", 3);
    struct Form {
        const char* name;
        std::string draw;  // onto a 100 x 40 surface
        int x, y;          // a point inside the frame
    };
    const auto ext = [](int x, int y, int angle) {
        return Num(1) + Num(kWhite) + Num(angle) + Num(1) + Num(1) + Num(y) + Num(x) + Num(0) +
               "push.v global.$dup\n" + Call("draw_sprite_ext", 9);
    };
    // At x = -60 the frame covers x 40 to 71; turned half round at x = 160 it covers 28 to 60.
    const Form forms[] = {
        {"draw_sprite", Num(0) + Num(-60) + Num(0) + "push.v global.$dup\n" + Call("draw_sprite", 4), 50, 10},
        {"draw_sprite_ext", ext(-60, 0, 0), 50, 10},
        {"draw_sprite_ext turned", ext(160, 40, 180), 50, 20},
    };
    std::string draw, reads;
    for (size_t i = 0; i < std::size(forms); ++i) {
        const std::string target = "push.v global.$t" + std::to_string(i) + "\n";
        create += Num(40) + Num(100) + "call.i @surface_create 2\npop.v.v global.$t" + std::to_string(i) + "\n";
        draw += target + Call("surface_set_target", 1) + Num(0) + Call("draw_clear", 1) + forms[i].draw +
                Call("surface_reset_target", 0);
        reads += SurfacePixel(target, forms[i].x, forms[i].y);
    }
    // Instances drawn by default: as they are (the plain draw) at x = -60, and
    // twice as tall (the transformed draw, its reach doubled) at x = -100,
    // where the frame covers x 0 to 31.
    gamedata::ObjectEntry shown;
    shown.name = "obj_shown";
    shown.events[0] = {
        {0, code.Add("gml_Object_obj_shown_Create_0", "push.v global.$dup\npop.v.v self.@sprite_index\n")}};
    game.moreObjects = {shown};
    game.instances = std::vector<gamedata::RoomInstanceEntry>{
        {.id = 100001},
        {.x = -60, .y = 0, .objectIndex = 1, .id = 100002},
        {.x = -100, .y = 0, .objectIndex = 1, .id = 100003, .yscale = 2}};
    reads += SurfacePixel("pushb @application_surface", 50, 10) + SurfacePixel("pushb @application_surface", 10, 10);
    const std::vector<std::string> pixels =
        ReadsOfTheFirstFrame(game, create, {{0, draw}}, reads, std::size(forms) + 2);
    for (size_t i = 0; i < std::size(forms); ++i) EXPECT_EQ(pixels[i], std::to_string(kRed)) << forms[i].name;
    EXPECT_EQ(pixels[std::size(forms)], std::to_string(kRed)) << "instance";
    EXPECT_EQ(pixels[std::size(forms) + 1], std::to_string(kRed)) << "instance twice as tall";
}

// show_debug_overlay(true) shows the frame-rate line over the frame's top
// left corner and show_debug_overlay(false) takes it away again: the white
// pixels of its text are in the frame's target, then none are.
TEST(RunFramePixels, TheDebugOverlaySwitchShowsAndHidesTheFrameRateLine)
{
    const struct {
        const char* create;
        bool shown;
    } cases[] = {{"", false}, {"1", true}, {"10", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("show_debug_overlay(") + c.create + ")");
        std::string create;
        for (const char* on = c.create; *on; ++on) create += Num(*on - '0') + Call("show_debug_overlay", 1);
        const std::string white = gamecode::Var("white") + Num(1) + "add.v.v\n";
        const std::string count =
            gamecode::Set("white", Num(0)) +
            gamecode::For("px", 0, Num(64),
                          gamecode::For("py", 0, Num(16),
                                        gamecode::IfEqual(gamecode::Call("draw_getpixel", {gamecode::Var("px"), gamecode::Var("py")}),
                                                          Num(0xFFFFFF), gamecode::Set("white", white)))) +
            Show(gamecode::Var("white"));
        testgames::BytecodeGameParts game;
        const std::vector<std::string> pixels = ReadsOfTheFirstFrame(game, create, {}, count, 1);
        if (c.shown) EXPECT_NE(pixels[0], "0");
        else EXPECT_EQ(pixels[0], "0");
    }
}

}  // namespace QS_FILE_ID
