// The drawing pipeline as a game reaches it, in game files run by the real
// runner: render states and their stack, blending, alpha test, culling,
// depth and fog, lights, the primitives built vertex by vertex, and the
// legacy 3D built-ins (3D mode, projections, transforms, shapes, models).
// Each check draws into a 64 x 64 surface in the first draw event and shows
// what it reads back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ImageFixtures.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

constexpr int kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000,
              kGrey = 0x808080;
// A legacy 3D vertex keeps bit 0 of its colour word as a mark: set when the
// colour came with the vertex, cleared when it took the draw colour.
constexpr double kOwnRed = 0x0000FF, kOwnBlack = 0x000001, kOwnGreen = 0x00FF01, kDrawnRed = 0x0000FE,
                 kDrawnWhite = 0xFFFFFE;

// A check: code that runs, then values shown on one line after its name.
// With a tolerance the values are colours (0xAABBGGRR) compared channel by
// channel; otherwise numbers compared to a thousandth.
struct Check {
    const char* name;
    std::string code;
    std::vector<std::string> values;
    std::vector<double> expected;
    int tolerance = 0;
};

std::string N(double value) { return Number(value); }
// A number scaled by 1000 and rounded, so that fractions show exactly.
std::string Milli(const std::string& value) { return Call("round", {value + N(1000) + "mul.v.v\n"}); }

// show_debug_message(name + " " + string(v1) + " " + ...).
std::string ShowValues(const std::string& name, const std::vector<std::string>& values)
{
    std::string text = Text(name);
    for (const std::string& value : values) text += Text(" ") + "add.v.v\n" + value + "call.i @string 1\nadd.v.v\n";
    return Do("show_debug_message", {text});
}

// Draws body into the check surface over a cleared background.
std::string Frame(int background, const std::string& body)
{
    return Do("surface_set_target", {Var("s")}) + Do("draw_clear", {N(background)}) + body +
           Do("surface_reset_target", {});
}
std::string Pixel(int x, int y) { return Call("surface_getpixel", {Var("s"), N(x), N(y)}); }
std::string PixelExt(int x, int y) { return Call("surface_getpixel_ext", {Var("s"), N(x), N(y)}); }
std::string Colour(int colour) { return Do("draw_set_colour", {N(colour)}); }
std::string Rect(double x1, double y1, double x2, double y2)
{
    return Do("draw_rectangle", {N(x1), N(y1), N(x2), N(y2), N(0)});
}

// The surface's own 2D view, set explicitly: room x, y on the surface's
// pixels, the eye 16000 in front of z = 0 (so a point at z lies at view
// depth z + 16000) and the far plane at 64000.
std::string View2D()
{
    return Do("matrix_set", {N(0), Call("matrix_build_lookat", {N(32), N(32), N(-16000), N(32), N(32), N(0), N(0),
                                                                N(1), N(0)})}) +
           Do("matrix_set", {N(1), Call("matrix_build_projection_ortho", {N(64), N(-64), N(1), N(64000)})});
}
// A world matrix that puts every 2D vertex at z (its own z scaled to 0).
std::string AtDepth(double z)
{
    return Do("matrix_set", {N(2), Call("matrix_build", {N(0), N(0), N(z), N(0), N(0), N(0), N(1), N(1), N(0)})});
}
std::string WorldIdentity() { return Do("matrix_set", {N(2), Call("matrix_build_identity", {})}); }

struct Vertex {
    double x, y;
};
// A primitive of draw_vertex (colour -1: the draw colour) or of
// draw_vertex_colour with that colour and alpha.
std::string Primitive(int kind, const std::vector<Vertex>& vertices, int colour = -1, double alpha = 1)
{
    std::string code = Do("draw_primitive_begin", {N(kind)});
    for (const Vertex& v : vertices)
        code += colour < 0 ? Do("draw_vertex", {N(v.x), N(v.y)})
                           : Do("draw_vertex_colour", {N(v.x), N(v.y), N(colour), N(alpha)});
    return code + Do("draw_primitive_end", {});
}
// Two triangles of a list covering x1..x2, y1..y2.
std::string Quad(double x1, double y1, double x2, double y2, int colour = -1, double alpha = 1)
{
    return Primitive(4, {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}}, colour, alpha);
}
// The same through the legacy 3D builder at depth z: d3d_vertex (colour -1),
// d3d_vertex_colour, or with normal (0, 0, -1) d3d_vertex_normal_colour.
std::string Quad3D(double x1, double y1, double x2, double y2, double z, int colour = -1, bool normal = false,
                   double alpha = 1)
{
    std::string code = Do("d3d_primitive_begin", {N(4)});
    for (const Vertex& v : std::vector<Vertex>{{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}}) {
        if (colour < 0) code += Do("d3d_vertex", {N(v.x), N(v.y), N(z)});
        else if (normal)
            code += Do("d3d_vertex_normal_colour", {N(v.x), N(v.y), N(z), N(0), N(0), N(-1), N(colour), N(alpha)});
        else code += Do("d3d_vertex_colour", {N(v.x), N(v.y), N(z), N(colour), N(alpha)});
    }
    return code + Do("d3d_primitive_end", {});
}

// An array value in global.arr, built from numbers.
std::string Array(const std::vector<double>& values)
{
    std::string code = Set("arr", Call("array_create", {N(static_cast<double>(values.size()))}));
    for (size_t i = 0; i < values.size(); ++i)
        code += Do("array_set", {Var("arr"), N(static_cast<double>(i)), N(values[i])});
    return code;
}
std::string Element(const std::string& array, int index) { return Call("array_get", {array, N(index)}); }
std::vector<std::string> Elements(const std::string& array, int count)
{
    std::vector<std::string> values;
    for (int i = 0; i < count; ++i) values.push_back(Element(array, i));
    return values;
}

struct Outcome {
    std::vector<std::vector<double>> values;  // one row per check, in order
    std::string log;                          // the run's output and log
    int exitCode = -1;
    std::string saved;  // the file asked for from the save area
};

// Files beside the game, the name of a file to read back from the save
// area, and more of the game.
struct Files {
    std::vector<std::pair<std::string, std::string>> beside;
    std::string saved;
    std::function<void(testgames::BytecodeGameParts&)> more;
};

// Gives obj_main the event (0 create, 3 step, 8 draw) of that code.
void AddEvent(testgames::BytecodeGameParts& game, uint32_t type, const std::string& name, const std::string& code)
{
    const int32_t entry = game.code.Add("gml_Object_obj_main_" + name + "_0", code);
    EXPECT_GE(entry, 0) << game.code.Error();
    game.events[type] = {{0, entry}};
}

// Runs the game headless from a folder of its own, with the files beside
// it: its exit code, output and debug logs, and the file asked for.
Outcome RunGameFile(const testgames::BytecodeGameParts& game, const Files& files)
{
    TempFolder dir;
    for (const auto& [name, content] : files.beside) dir.Write(name, content);
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -output " + ShellQuote(dir / "out.log") + " -debugoutput " +
                                                  ShellQuote(dir / "debug.log"));
    Outcome outcome;
    outcome.exitCode = run.exitCode;
    outcome.log = run.output + dir.Read("out.log") + dir.Read("debug.log");
    if (!files.saved.empty()) outcome.saved = testgames::SavedFile(dir, files.saved);
    return outcome;
}

// Runs one game (legacy, or of the newer format with layers) whose first
// draw event runs the checks in order, and collects what each showed.
Outcome RunChecks(bool newFormat, const std::vector<Check>& checks, const Files& files = {})
{
    testgames::BytecodeGameParts game;
    game.layerMode = newFormat;
    std::string draw;
    for (const Check& c : checks) draw += c.code + ShowValues(c.name, c.values);
    AddEvent(game, 0, "Create",
             Set("s", Call("surface_create", {N(64), N(64)})) + Set("startColour", Call("draw_get_colour", {})));
    AddEvent(game, 8, "Draw", draw + Do("game_end", {}));
    if (files.more) files.more(game);
    Outcome outcome = RunGameFile(game, files);
    for (const Check& c : checks) {
        const std::string tag = "\n" + std::string(c.name) + " ";
        std::vector<double> row;
        const size_t at = outcome.log.find(tag);
        if (at != std::string::npos) {
            const size_t from = at + tag.size();
            std::istringstream line(outcome.log.substr(from, outcome.log.find('\n', from) - from));
            for (std::string word; line >> word;) row.push_back(std::strtod(word.c_str(), nullptr));
        }
        outcome.values.push_back(row);
    }
    return outcome;
}

std::string Channels(double colour)
{
    const auto c = static_cast<uint32_t>(colour);
    return "(r " + std::to_string(c & 0xFF) + ", g " + std::to_string((c >> 8) & 0xFF) + ", b " +
           std::to_string((c >> 16) & 0xFF) + ", a " + std::to_string(c >> 24) + ")";
}

void ExpectChecks(const std::vector<Check>& checks, const Outcome& outcome)
{
    for (size_t i = 0; i < checks.size(); ++i) {
        const Check& c = checks[i];
        SCOPED_TRACE(c.name);
        const std::vector<double>& got = outcome.values[i];
        ASSERT_EQ(got.size(), c.expected.size()) << outcome.log;
        for (size_t k = 0; k < got.size(); ++k) {
            if (c.tolerance == 0) {
                EXPECT_NEAR(got[k], c.expected[k], 1e-3) << "value " << k;
                continue;
            }
            const auto a = static_cast<uint32_t>(got[k]), b = static_cast<uint32_t>(c.expected[k]);
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_LE(std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)),
                          c.tolerance)
                    << "value " << k << ": " << Channels(got[k]) << " for " << Channels(c.expected[k]);
        }
    }
}

void RunAndExpect(bool newFormat, const std::vector<Check>& checks)
{
    const Outcome outcome = RunChecks(newFormat, checks);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
    ExpectChecks(checks, outcome);
}

double Rgb(int r, int g, int b, unsigned a = 0) { return r | (g << 8) | (b << 16) | (a << 24); }
}  // namespace

// ---------------------------------------------------------------------------
// Render states through the gpu_ built-ins, read back through their getters.

TEST(RunGraphicsChecks, StateGettersTheStateMapAndTheStateStack)
{
    // The map of the whole state holds 50 keys and, given back, undoes a
    // change; a sampler key names its stage by its digits (the game draws
    // without interpolation, so magfilter0..7 start at 1, point), a key out
    // of range or in other letters is ignored.
    const std::string map =
        Set("m", Call("gpu_get_state", {})) + Set("size", Call("ds_map_size", {Var("m")})) +
        Do("gpu_set_blendenable", {N(0)}) + Do("gpu_set_state", {Var("m")}) +
        Set("blendAfter", Call("gpu_get_blendenable", {})) +
        Do("ds_map_replace", {Var("m"), Text("magfilter3"), N(0)}) +
        Do("ds_map_add", {Var("m"), Text("magfilter9"), N(1)}) +
        Do("ds_map_add", {Var("m"), Text("BlendEnable"), N(0)}) +
        Do("ds_map_replace", {Var("m"), Text("fogstart"), N(12.5)}) + Do("gpu_set_state", {Var("m")}) +
        Set("f", Call("gpu_get_fog", {})) + Do("gpu_set_state", {}) + Do("gpu_set_state", {N(999)});
    // alphatestref = i before the i-th push: the 33rd push is refused, so the
    // first pop brings back 31 and the 32nd the 0 of the first push; the
    // filter of stage 2, switched to linear after the pushes, comes back to
    // point.
    const std::string stack =
        Repeat("i", 33, Do("gpu_set_alphatestref", {Var("i")}) + Do("gpu_push_state", {}), "pushes") +
        Do("gpu_set_alphatestref", {N(99)}) + Do("gpu_set_texfilter_ext", {N(2), N(1)}) + Do("gpu_pop_state", {}) +
        Set("first", Call("gpu_get_alphatestref", {})) + Repeat("j", 31, Do("gpu_pop_state", {}), "pops");
    // Modes 1 and 7 (normal), the pairs of an array, and -1 for separate
    // alpha factors; an array of one value is refused.
    const std::string blend =
        Do("gpu_set_blendmode", {N(1)}) + Set("b1", Call("gpu_get_blendmode", {})) +
        Do("gpu_set_blendmode_ext_sepalpha", {N(5), N(6), N(5), N(2)}) + Set("b2", Call("gpu_get_blendmode", {})) +
        Do("gpu_set_blendmode", {N(7)}) + Set("b3", Call("gpu_get_blendmode", {})) + Array({5, 4}) +
        Do("gpu_set_blendmode_ext", {Var("arr")}) + Set("b4", Call("gpu_get_blendmode", {})) + Array({1}) +
        Do("gpu_set_blendmode_ext", {Var("arr")}) + Set("b5", Call("gpu_get_blendmode", {})) +
        Do("gpu_set_blendmode", {N(0)});
    const std::vector<Check> checks = {
        {"map", map,
         {Var("size"), Call("ds_map_find_value", {Var("m"), Text("colorwriteenable")}),
          Call("ds_map_find_value", {Var("m"), Text("zfunc")}), Var("blendAfter"),
          Call("gpu_get_texfilter_ext", {N(3)}), Call("gpu_get_texfilter_ext", {N(2)}),
          Call("gpu_get_blendenable", {}), Milli(Element(Var("f"), 2))},
         {50, 15, 4, 1, 1, 0, 1, 12500}},
        {"stack", stack, {Var("first"), Call("gpu_get_alphatestref", {}), Call("gpu_get_texfilter_ext", {N(2)})},
         {31, 0, 0}},
        {"blendmodes", blend, {Var("b1"), Var("b2"), Var("b3"), Var("b4"), Var("b5")}, {1, -1, 0, 2, 2}},
        // Stages past 7 (or below 0) change no stage: every filter stays
        // point and every address mode clamped.
        {"stages out of range",
         Do("texture_set_interpolation_ext", {N(8), N(1)}) + Do("texture_set_repeat_ext", {N(8), N(1)}) +
             Do("gpu_set_texfilter_ext", {N(8), N(1)}) + Do("gpu_set_texrepeat_ext", {N(-1), N(1)}),
         {Call("gpu_get_texfilter_ext", {N(0)}), Call("gpu_get_texfilter_ext", {N(7)}),
          Call("gpu_get_texrepeat_ext", {N(0)}), Call("gpu_get_texrepeat_ext", {N(7)}),
          Call("gpu_get_texfilter_ext", {N(8)})},
         {0, 0, 0, 0, 0}},
        // Blending keeps the number it is given, depth writes a flag; a
        // getter given an argument says so and gives 0.
        {"conversions",
         Do("gpu_set_blendenable", {N(2)}) + Do("gpu_set_zwriteenable", {N(2)}) +
             Set("m", Call("gpu_get_state", {})) + Set("zfunc", Call("gpu_get_zfunc", {N(1)})),
         {Call("gpu_get_blendenable", {}), Call("ds_map_find_value", {Var("m"), Text("blendenable")}),
          Call("ds_map_find_value", {Var("m"), Text("zwriteenable")}), Var("zfunc")},
         {1, 2, 1, 0}},
        // The setters that take an array of their values.
        {"array forms",
         Array({1, kGreen, 5, 6}) + Do("gpu_set_fog", {Var("arr")}) + Set("f", Call("gpu_get_fog", {})) +
             Array({1, 0, 1, 0}) + Do("gpu_set_colourwriteenable", {Var("arr")}) +
             Set("c", Call("gpu_get_colourwriteenable", {})) +
             Do("gpu_set_colourwriteenable", {N(1), N(1), N(1), N(1)}),
         {Element(Var("f"), 0), Element(Var("f"), 1), Element(Var("f"), 2), Element(Var("f"), 3), Element(Var("c"), 0),
          Element(Var("c"), 1), Element(Var("c"), 2), Element(Var("c"), 3)},
         {1, 4278255360.0, 5, 6, 1, 0, 1, 0}},
        // Fog switched off keeps its colour (with alpha 255), start and end.
        {"fog",
         Do("gpu_set_fog", {N(1), N(0x123456), N(10), N(20)}) + Do("gpu_set_fog", {N(0), N(0xFF), N(30), N(40)}) +
             Do("gpu_set_fog", {N(1), N(0xFF), N(30)}) +
             Set("f", Call("gpu_get_fog", {})),
         Elements(Var("f"), 4), {0, 4279383126.0, 10, 20}},
    };
    const Outcome outcome = RunChecks(true, checks);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
    ExpectChecks(checks, outcome);
    for (const char* message :
         {"GPU state stack has run out of space", "gpu_set_blendmode_ext() - invalid array (must be 2 values)",
          "gpu_get_zfunc() - shouldn't take any arguments",
          "gpu_set_state() - wrong number of arguments - should take ds_map",
          "gpu_set_state() - ds_map index is invalid",
          "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"})
        EXPECT_NE(outcome.log.find(message), std::string::npos) << message << "\n" << outcome.log;
}

// A pop at the bottom of the stack says so ("Attempting to drop below bottom
// of GPU state stack") and loads the bottom entry again, what the first push
// stored: reference 7 here.
TEST(RunGraphicsChecks, APopAtTheBottomLoadsTheBottomEntry)
{
    const std::vector<Check> checks = {
        {"bottom",
         Do("gpu_set_alphatestref", {N(7)}) + Do("gpu_push_state", {}) + Do("gpu_pop_state", {}) +
             Do("gpu_set_alphatestref", {N(50)}) + Do("gpu_pop_state", {}),
         {Call("gpu_get_alphatestref", {})}, {7}},
    };
    const Outcome outcome = RunChecks(true, checks);
    ExpectChecks(checks, outcome);
    EXPECT_NE(outcome.log.find("Attempting to drop below bottom of GPU state stack"), std::string::npos)
        << outcome.log;
}

// ---------------------------------------------------------------------------
// What the states do to pixels.

TEST(RunGraphicsChecks, BlendColourWriteAlphaTestAndCulling)
{
    // Red at alpha 0.5 (byte 127) over grey 128, in a blend mode set by one
    // of the two setters.
    const auto blended = [](const char* setter, int mode) {
        return Frame(kGrey, Do(setter, {N(mode)}) + Do("draw_set_alpha", {N(0.5)}) + Colour(kRed) +
                                Rect(8, 8, 24, 24) + Do("draw_set_alpha", {N(1)}) + Do(setter, {N(0)}));
    };
    // The same with a pair of factors, over grey of alpha 1 or 0.
    const auto blendedExt = [](int source, int destination, double backgroundAlpha) {
        return Do("surface_set_target", {Var("s")}) + Do("draw_clear_alpha", {N(kGrey), N(backgroundAlpha)}) +
               Do("gpu_set_blendmode_ext", {N(source), N(destination)}) + Do("draw_set_alpha", {N(0.5)}) +
               Colour(kRed) + Rect(8, 8, 24, 24) + Do("draw_set_alpha", {N(1)}) + Do("gpu_set_blendmode", {N(0)}) +
               Do("surface_reset_target", {});
    };
    // A clockwise triangle (as seen, y down) on the left, the same turned
    // counter-clockwise on the right.
    const auto culled = [](int mode) {
        return Frame(kBlack, Do("gpu_set_cullmode", {N(mode)}) + Colour(kWhite) +
                                 Primitive(4, {{2, 2}, {22, 2}, {2, 22}}) + Primitive(4, {{32, 2}, {32, 22}, {52, 2}}) +
                                 Do("gpu_set_cullmode", {N(0)}));
    };
    // Alpha test at 128 with blending off: alpha 128 is dropped, 129 drawn,
    // whatever the alpha comparison is set to.
    const auto alphaTest = [](int comparison) {
        return Frame(kBlack, Do("gpu_set_blendenable", {N(0)}) + Do("gpu_set_alphatestenable", {N(1)}) +
                                 Do("gpu_set_alphatestref", {N(128)}) + Do("gpu_set_alphatestfunc", {N(comparison)}) +
                                 Quad(2, 2, 20, 20, kRed, 128.5 / 255) + Quad(30, 2, 50, 20, kGreen, 129.5 / 255) +
                                 Do("gpu_set_alphatestenable", {N(0)}) + Do("gpu_set_alphatestfunc", {N(5)}) +
                                 Do("gpu_set_blendenable", {N(1)}));
    };
    const std::string colourWrite =
        Frame(kBlack, Do("gpu_set_colorwriteenable", {N(1), N(0), N(1), N(1)}) + Colour(kWhite) +
                          Rect(8, 8, 24, 24) + Do("gpu_set_colorwriteenable", {N(1), N(1), N(1), N(1)}));
    // A pop after a draw without colour writes sends them again: the left
    // quad is not written, the right one is.
    const std::string popped =
        Frame(kBlack, Do("gpu_push_state", {}) + Do("gpu_set_colorwriteenable", {N(0), N(0), N(0), N(0)}) +
                          Quad(2, 2, 20, 20, kRed) + Do("gpu_pop_state", {}) + Quad(30, 2, 50, 20, kRed));
    // A 2 x 2 texture, black on the left, white on the right, across 64
    // pixels (u 0 to 2, or 0 to 1 for linear filtering).
    const auto sampled = [](bool linear, bool repeat, double u) {
        return Do("gpu_set_texfilter", {N(linear)}) + Do("gpu_set_texrepeat", {N(repeat)}) +
               Frame(kBlack, Colour(kWhite) +
                                 Do("draw_primitive_begin_texture", {N(5), Call("surface_get_texture", {Var("t")})}) +
                                 Do("draw_vertex_texture", {N(0), N(0), N(0), N(0)}) +
                                 Do("draw_vertex_texture", {N(0), N(20), N(0), N(1)}) +
                                 Do("draw_vertex_texture", {N(64), N(0), N(u), N(0)}) +
                                 Do("draw_vertex_texture", {N(64), N(20), N(u), N(1)}) +
                                 Do("draw_primitive_end", {})) +
               Do("gpu_set_texfilter", {N(0)}) + Do("gpu_set_texrepeat", {N(0)});
    };
    const std::string texture = Set("t", Call("surface_create", {N(2), N(2)})) +
                                Do("surface_set_target", {Var("t")}) + Do("draw_clear", {N(kBlack)}) +
                                Colour(kWhite) + Rect(1, 0, 2, 2) + Do("surface_reset_target", {});
    const std::vector<int> across = {8, 24, 40, 56};
    std::vector<std::string> samples;
    for (int x : across) samples.push_back(Pixel(x, 10));
    const std::vector<Check> checks = {
        {"add", blended("gpu_set_blendmode", 1), {Pixel(16, 16)}, {Rgb(255, 128, 128)}, 2},
        {"max", blended("gpu_set_blendmode", 2), {Pixel(16, 16)}, {Rgb(127, 128, 128)}, 2},
        {"subtract", blended("gpu_set_blendmode", 3), {Pixel(16, 16)}, {Rgb(0, 128, 128)}, 2},
        {"mode7", blended("gpu_set_blendmode", 7), {Pixel(16, 16)}, {Rgb(191, 64, 64)}, 2},
        {"draw subtract", blended("draw_set_blend_mode", 3), {Pixel(16, 16)}, {Rgb(0, 128, 128)}, 2},
        // Alpha blends by the alpha factors: the same as colour (0.5 x 0.5
        // plus 0.5 of the opaque background), or one and zero when set apart.
        {"alpha blended", blended("gpu_set_blendmode", 0), {PixelExt(16, 16)}, {Rgb(191, 64, 64, 191)}, 2},
        {"alpha apart",
         Frame(kGrey, Do("gpu_set_blendmode_ext_sepalpha", {N(5), N(6), N(2), N(1)}) + Do("draw_set_alpha", {N(0.5)}) +
                          Colour(kRed) + Rect(8, 8, 24, 24) + Do("draw_set_alpha", {N(1)}) +
                          Do("gpu_set_blendmode", {N(0)})),
         {PixelExt(16, 16)}, {Rgb(191, 64, 64, 127)}, 2},
        {"draw mode7", blended("draw_set_blend_mode", 7), {Pixel(16, 16)}, {Rgb(191, 64, 64)}, 2},
        // The constant blend factor is 0 (its inverse 1); an unknown factor
        // is zero; source alpha saturated is min(alpha, 1 - destination alpha).
        {"constant factors", blendedExt(14, 15, 1), {Pixel(16, 16)}, {kGrey}, 1},
        {"unknown factor", blendedExt(12, 2, 1), {Pixel(16, 16)}, {kGrey}, 1},
        {"saturated", blendedExt(11, 1, 0), {Pixel(16, 16)}, {Rgb(127, 0, 0)}, 2},
        {"colourwrite", colourWrite, {Pixel(16, 16)}, {Rgb(255, 0, 255)}, 1},
        {"alphatest", alphaTest(5), {Pixel(10, 10), Pixel(40, 10)}, {kBlack, kGreen}, 1},
        {"alphatest less", alphaTest(2), {Pixel(10, 10), Pixel(40, 10)}, {kBlack, kGreen}, 1},
        {"cullclockwise", culled(1), {Pixel(5, 5), Pixel(35, 5)}, {kBlack, kWhite}, 1},
        {"cullcounter", culled(2), {Pixel(5, 5), Pixel(35, 5)}, {kWhite, kBlack}, 1},
        {"pop sends", popped, {Pixel(10, 10), Pixel(40, 10)}, {kBlack, kRed}, 1},
        {"point wrap", texture + sampled(false, true, 2), samples, {kBlack, kWhite, kBlack, kWhite}, 1},
        {"point clamp", sampled(false, false, 2), samples, {kBlack, kWhite, kWhite, kWhite}, 1},
        // Another stage's filter and repeat leave stage 0 as it is.
        {"stage 1 apart",
         Do("gpu_set_texfilter_ext", {N(1), N(1)}) + Do("gpu_set_texrepeat_ext", {N(1), N(1)}) +
             sampled(false, false, 2) + Do("gpu_set_texfilter_ext", {N(1), N(0)}) +
             Do("gpu_set_texrepeat_ext", {N(1), N(0)}),
         samples, {kBlack, kWhite, kWhite, kWhite}, 1},
        // Linear: at x 8 between the wrapped-round white and black (0.23 of
        // white), or clamped black; at x 24 0.27 of white.
        {"linear wrap", sampled(true, true, 1), {Pixel(8, 10), Pixel(24, 10)}, {Rgb(60, 60, 60), Rgb(68, 68, 68)}, 3},
        {"linear clamp", sampled(true, false, 1), {Pixel(8, 10), Pixel(24, 10)}, {kBlack, Rgb(68, 68, 68)}, 3},
        {"clear alpha",
         Do("surface_set_target", {Var("s")}) + Do("draw_clear_alpha", {N(kRed), N(0.5)}) +
             Do("surface_reset_target", {}),
         {PixelExt(0, 0)}, {2130706687.0}},
    };
    RunAndExpect(true, checks);
}

TEST(RunGraphicsChecks, DepthTestDepthWriteAndFog)
{
    // Red at z 10, then green over it at z 20 (left), and the other way
    // round (right).
    const auto nearFar = [](const std::string& before) {
        return Frame(kBlack, View2D() + before + Do("gpu_set_ztestenable", {N(1)}) + AtDepth(10) +
                                 Quad(2, 2, 20, 20, kRed) + AtDepth(20) + Quad(2, 2, 20, 20, kGreen) + AtDepth(20) +
                                 Quad(30, 2, 50, 20, kRed) + AtDepth(10) + Quad(30, 2, 50, 20, kGreen) +
                                 WorldIdentity() + Do("gpu_set_ztestenable", {N(0)}) +
                                 Do("gpu_set_zwriteenable", {N(1)}) + Do("gpu_set_zfunc", {N(4)}));
    };
    // Red at view depth z + 16000, blue fog.
    const auto fogged = [](double start, double end, double z, double alpha = 1) {
        return Frame(kBlack, View2D() + Do("gpu_set_fog", {N(1), N(kBlue), N(start), N(end)}) + AtDepth(z) +
                                 Quad(2, 2, 20, 20, kRed, alpha) + WorldIdentity() +
                                 Do("gpu_set_fog", {N(0), N(kBlue), N(start), N(end)}));
    };
    const std::vector<Check> checks = {
        {"depthtest", nearFar(""), {Pixel(10, 10), Pixel(40, 10)}, {kRed, kGreen}, 1},
        // Switching the depth test on leaves depth writes off.
        {"nowrite", nearFar(Do("gpu_set_zwriteenable", {N(0)})), {Pixel(10, 10), Pixel(40, 10)}, {kGreen, kGreen}, 1},
        // Comparisons: always (and any unknown code, as always), never.
        {"always", nearFar(Do("gpu_set_zfunc", {N(8)})), {Pixel(10, 10), Pixel(40, 10)}, {kGreen, kGreen}, 1},
        {"unknown", nearFar(Do("gpu_set_zfunc", {N(9)})), {Pixel(10, 10), Pixel(40, 10)}, {kGreen, kGreen}, 1},
        {"never", nearFar(Do("gpu_set_zfunc", {N(1)})), {Pixel(10, 10), Pixel(40, 10)}, {kBlack, kBlack}, 1},
        {"foghalf", fogged(16000, 16100, 50), {Pixel(10, 10)}, {Rgb(128, 0, 128)}, 2},
        {"fogfull", fogged(16000, 16100, 150), {Pixel(10, 10)}, {kBlue}, 1},
        {"fogbefore", fogged(16000, 16100, -50), {Pixel(10, 10)}, {kRed}, 1},
        // Start equal to end: the factor is the distance past the start.
        {"fogequal", fogged(16050, 16050, 50.5), {Pixel(10, 10)}, {Rgb(128, 0, 128)}, 2},
        // Nothing between the eye and the near plane (1) is drawn: view
        // depth 0.5 on the left, 1.5 on the right.
        {"near plane",
         Frame(kBlack, View2D() + AtDepth(-15999.5) + Quad(2, 2, 20, 20, kRed) + AtDepth(-15998.5) +
                           Quad(30, 2, 50, 20, kRed) + WorldIdentity()),
         {Pixel(10, 10), Pixel(40, 10)}, {kBlack, kRed}, 1},
        // Fog leaves alpha as drawn (0.5 gives byte 127; blending off).
        {"fogalpha",
         Do("gpu_set_blendenable", {N(0)}) + fogged(16000, 16100, 150, 0.5) + Do("gpu_set_blendenable", {N(1)}),
         {PixelExt(10, 10)}, {2147418112.0}},
    };
    RunAndExpect(true, checks);
}

// ---------------------------------------------------------------------------
// Lights.

TEST(RunGraphicsChecks, LightDefinitionsReadBack)
{
    const std::vector<Check> checks = {
        {"ambient", "", {Call("draw_light_get_ambient", {})}, {4294967295.0}},
        // Defined, not yet enabled: the negated unit direction with w 1 and
        // the colour with alpha 255.
        {"direction",
         Do("draw_light_define_direction", {N(2), N(0), N(0), N(2), N(kRed)}) +
             Set("l", Call("draw_light_get", {N(2)})),
         Elements(Var("l"), 7), {0, 0, 0, 0, -1, 1, 4278190335.0}},
        // A point light in the same slot drops the direction, and a
        // direction again drops the position and range.
        {"point",
         Do("draw_light_define_point", {N(2), N(1), N(2), N(3), N(50), N(kGreen)}) +
             Do("draw_light_enable", {N(2), N(1)}) + Set("l", Call("draw_light_get", {N(2)})),
         Elements(Var("l"), 7), {1, 1, 1, 2, 3, 50, 4278255360.0}},
        {"direction again",
         Do("draw_light_define_direction", {N(2), N(3), N(0), N(4), N(kBlue)}) +
             Set("l", Call("draw_light_get", {N(2)})),
         {Milli(Element(Var("l"), 0)), Element(Var("l"), 1), Milli(Element(Var("l"), 2)), Milli(Element(Var("l"), 3)),
          Milli(Element(Var("l"), 4)), Element(Var("l"), 5), Element(Var("l"), 6)},
         {1000, 0, -600, 0, -800, 1, 4294901760.0}},
        // Out of range: reported, nothing changes.
        {"out of range",
         Do("draw_light_define_direction", {N(8), N(1), N(0), N(0), N(kWhite)}) +
             Do("draw_light_define_point", {N(-1), N(1), N(1), N(1), N(1), N(kWhite)}) +
             Do("draw_light_define_ambient", {N(0x00FFFFFF)}) + Do("draw_set_lighting", {N(1)}) +
             Do("draw_light_get", {}) + Do("draw_light_get", {N(9)}),
         {Call("draw_light_get_ambient", {}), Call("draw_get_lighting", {})}, {16777215, 1}},
    };
    const Outcome outcome = RunChecks(true, checks);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
    ExpectChecks(checks, outcome);
    for (const char* message : {"Light index out of range - must be between 0 and 7 (inclusive)",
                                "draw_light_get() - wrong number of arguments - should take light index",
                                "draw_light_get() - light index out of range"})
        EXPECT_NE(outcome.log.find(message), std::string::npos) << message << "\n" << outcome.log;
}

// The lit sum of legacy 3D vertices with normals: ambient is added to the
// lit vertex colour, not multiplied by it; 2D drawing is never lit.
TEST(RunGraphicsChecks, LightingOfLegacy3DVertices)
{
    const auto lit = [](const std::string& lights, int colour) {
        return Frame(kBlack, Do("d3d_set_lighting", {N(1)}) + lights + Quad3D(2, 2, 30, 30, 0, colour, true) +
                                 Colour(kRed) + Rect(40, 2, 60, 30) + Do("d3d_set_lighting", {N(0)}));
    };
    const std::string grey = Do("d3d_light_define_ambient", {N(0x404040)});
    const std::vector<Check> checks = {
        {"ambient", lit(grey, kRed), {Pixel(10, 10), Pixel(50, 10)}, {Rgb(64, 64, 64), kRed}, 1},
        // A light defined but not enabled adds nothing.
        {"not enabled",
         lit(Do("d3d_light_define_ambient", {N(0)}) +
                 Do("d3d_light_define_direction", {N(0), N(0), N(0), N(1), N(kWhite)}),
             kWhite),
         {Pixel(10, 10)}, {kBlack}, 1},
        {"lighting off", Frame(kBlack, grey + Quad3D(2, 2, 30, 30, 0, kRed, true)), {Pixel(10, 10)}, {kOwnRed}},
        // Lighting keeps the vertex alpha (0.5 gives 127; blending off).
        {"lit alpha",
         Frame(kBlack, Do("draw_enable_alphablend", {N(0)}) + Do("d3d_set_lighting", {N(1)}) + grey +
                           Quad3D(2, 2, 30, 30, 0, kRed, true, 0.5) + Do("d3d_set_lighting", {N(0)}) +
                           Do("draw_enable_alphablend", {N(1)})),
         {PixelExt(10, 10)}, {Rgb(64, 64, 64, 127)}, 1},
    };
    RunAndExpect(false, checks);
}

// Directional and point lights light a vertex by the cosine between its
// normal and the light, times the light's colour: a red light straight on
// gives red; two grey lights and grey ambient stop at white; a point light
// reaches a corner 9.9 away only when its range is above that (10 lights
// it, 9.8 does not).
TEST(RunGraphicsChecks, DirectionalAndPointLightsLightVertices)
{
    const auto lit = [](const std::string& lights) {
        return Frame(kBlack, Do("d3d_set_lighting", {N(1)}) + Do("d3d_light_define_ambient", {N(0)}) + lights +
                                 Quad3D(2, 2, 30, 30, 0, kWhite, true) + Do("d3d_light_enable", {N(0), N(0)}) +
                                 Do("d3d_light_enable", {N(1), N(0)}) + Do("d3d_set_lighting", {N(0)}));
    };
    // A point light 6 in front of the centre of a triangle whose corners lie
    // 9.9 from it: each corner is lit by 6 / 9.9 when the range reaches it.
    const auto point = [](double range) {
        std::string code = Do("surface_set_target", {Var("s")}) + Do("draw_clear", {N(kBlack)}) +
                           Do("d3d_set_lighting", {N(1)}) +
               Do("d3d_light_define_ambient", {N(0)}) +
               Do("d3d_light_define_point", {N(0), N(32), N(32), N(-6), N(range), N(kWhite)}) +
               Do("d3d_light_enable", {N(0), N(1)}) + Do("d3d_primitive_begin", {N(4)});
        for (const Vertex& v : std::vector<Vertex>{{32, 39.874}, {25.181, 28.063}, {38.819, 28.063}})
            code += Do("d3d_vertex_normal_colour", {N(v.x), N(v.y), N(0), N(0), N(0), N(-1), N(kWhite), N(1)});
        return code + Do("d3d_primitive_end", {}) + Do("d3d_light_enable", {N(0), N(0)}) +
               Do("d3d_set_lighting", {N(0)}) + Do("surface_reset_target", {});
    };
    const std::string facing = Do("d3d_light_define_direction", {N(0), N(0), N(0), N(1), N(kRed)}) +
                               Do("d3d_light_enable", {N(0), N(1)});
    const std::vector<Check> checks = {
        {"directional", lit(facing), {Pixel(10, 10)}, {kRed}, 1},
        // Two lights and ambient past full: each channel stops at 255.
        {"sum",
         lit(Do("d3d_light_define_direction", {N(0), N(0), N(0), N(1), N(kGrey)}) +
             Do("d3d_light_define_direction", {N(1), N(0), N(0), N(1), N(kGrey)}) +
             Do("d3d_light_enable", {N(0), N(1)}) + Do("d3d_light_enable", {N(1), N(1)}) +
             Do("d3d_light_define_ambient", {N(kGrey)})),
         {Pixel(10, 10)}, {kWhite}, 1},
        {"point in range", point(10), {Pixel(32, 32)}, {Rgb(155, 155, 155)}, 2},
        {"point out of range", point(9.8), {Pixel(32, 32)}, {kBlack}, 1},
    };
    RunAndExpect(false, checks);
}

// A clear inside a view whose port is only part of the target clears that
// port: two views side by side each clear their half, red then blue, at
// alpha 0.5; the next step reads the application surface.
TEST(RunGraphicsChecks, AClearInAViewClearsItsPortOnly)
{
    testgames::BytecodeGameParts game;
    gamedata::RoomViewEntry left, right;
    left.viewWidth = left.portWidth = 320;
    right.viewX = right.portX = 320;
    right.viewWidth = right.portWidth = 320;
    game.views = {left, right};
    const auto surfacePixel = [](int x) {
        return Call("surface_getpixel_ext", {"pushb @application_surface\n", N(x), N(100)});
    };
    AddEvent(game, 0, "Create", "push.d 0\nconv.d.v\npop.v.v self.100000\n");
    AddEvent(game, 8, "Draw",
             Do("draw_clear_alpha",
                {N(kRed) + "pushb @view_current\n" + N(kBlue - kRed) + "mul.v.v\nadd.v.v\n", N(0.5)}));
    AddEvent(game, 3, "Step",
             testgames::FromStep(2, ShowValues("halves", {surfacePixel(100), surfacePixel(500)}) + Do("game_end", {})));
    const Outcome outcome = RunGameFile(game, {});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
    EXPECT_NE(outcome.log.find("\nhalves 2130706687 2147418112\n"), std::string::npos) << outcome.log;
}

// ---------------------------------------------------------------------------
// Primitives built vertex by vertex.

TEST(RunGraphicsChecks, PrimitivesBuiltVertexByVertex)
{
    // Two strips and two fans in a row: nothing joins them.
    const std::string strips =
        Frame(kBlack, Colour(kWhite) + Primitive(5, {{2, 2}, {2, 12}, {12, 2}, {12, 12}}) +
                          Primitive(5, {{40, 2}, {40, 12}, {50, 2}, {50, 12}}) +
                          Primitive(6, {{2, 20}, {12, 20}, {12, 30}, {2, 30}}) +
                          Primitive(6, {{40, 20}, {50, 20}, {50, 30}, {40, 30}}));
    // A fan of five: three triangles round the centre, the fourth quarter open.
    const std::string fan =
        Frame(kBlack, Colour(kWhite) + Primitive(6, {{32, 32}, {52, 32}, {32, 52}, {12, 32}, {32, 12}}));
    // With blending off the alpha byte is written as computed: 0.999 gives 254.
    const std::string alpha =
        Frame(kBlack, Do("gpu_set_blendenable", {N(0)}) + Quad(2, 2, 20, 20, kRed, 0.999) + Colour(kRed) +
                          Do("draw_set_alpha", {N(0.999)}) + Quad(30, 2, 50, 20) + Do("draw_set_alpha", {N(1.5)}) +
                          Quad(2, 30, 20, 50) + Do("draw_set_alpha", {N(1)}) + Do("gpu_set_blendenable", {N(1)}));
    // A surface's texture: (0, 0) to (1, 1) covers it, top left red, top
    // right blue, bottom left green.
    const std::string texture =
        Set("t", Call("surface_create", {N(40), N(40)})) + Do("surface_set_target", {Var("t")}) +
        Do("draw_clear", {N(kRed)}) + Colour(kBlue) + Rect(20, 0, 40, 40) + Colour(kGreen) + Rect(0, 20, 19, 40) +
        Do("surface_reset_target", {}) +
        Frame(kBlack, Colour(kWhite) +
                          Do("draw_primitive_begin_texture", {N(5), Call("surface_get_texture", {Var("t")})}) +
                          Do("draw_vertex_texture", {N(0), N(0), N(0), N(0)}) +
                          Do("draw_vertex_texture", {N(0), N(40), N(0), N(1)}) +
                          Do("draw_vertex_texture", {N(40), N(0), N(1), N(0)}) +
                          Do("draw_vertex_texture", {N(40), N(40), N(1), N(1)}) + Do("draw_primitive_end", {}));
    // The vertex count outlives the end: three more vertices and another end
    // draw the first triangle again with the second (added twice: 128).
    const std::string kept =
        Frame(kBlack, Do("gpu_set_blendmode", {N(1)}) + Colour(0x404040) + Primitive(4, {{2, 2}, {20, 2}, {2, 20}}) +
                          Do("draw_vertex", {N(30), N(2)}) + Do("draw_vertex", {N(48), N(2)}) +
                          Do("draw_vertex", {N(30), N(20)}) + Do("draw_primitive_end", {}) +
                          Do("gpu_set_blendmode", {N(0)}));
    // Kinds outside 1 to 6, and a line strip of one vertex, draw nothing.
    const std::string others =
        Frame(kBlack, Colour(kWhite) + Primitive(7, {{2, 2}, {40, 2}, {2, 40}, {40, 2}, {40, 40}, {2, 40}}) +
                          Primitive(0, {{2, 2}, {40, 2}, {2, 40}}) + Primitive(3, {{10, 10}}));
    const std::vector<Check> checks = {
        {"count kept", kept, {Pixel(5, 5), Pixel(33, 5)}, {kGrey, 0x404040}, 1},
        {"other kinds", others, {Pixel(10, 10), Pixel(30, 30)}, {kBlack, kBlack}},
        {"strips and fans", strips,
         {Pixel(7, 7), Pixel(26, 7), Pixel(45, 7), Pixel(7, 25), Pixel(20, 22), Pixel(45, 25)},
         {kWhite, kBlack, kWhite, kWhite, kBlack, kWhite}, 1},
        {"fan", fan, {Pixel(38, 38), Pixel(26, 38), Pixel(26, 26), Pixel(38, 26)}, {kWhite, kWhite, kWhite, kBlack}, 1},
        {"alpha", alpha, {PixelExt(10, 10), PixelExt(40, 10), PixelExt(10, 40)},
         {4261413119.0, 4261413119.0, 4278190335.0}},
        {"texture", texture, {Pixel(6, 6), Pixel(34, 6), Pixel(6, 34), Pixel(34, 34)}, {kRed, kBlue, kGreen, kBlue}, 1},
    };
    RunAndExpect(true, checks);
}

// Errors that end the game: each in a game of its own, which ends with exit
// code 1 after saying why. Fifty nested matrix pushes are fine, the next is not.
TEST(RunGraphicsChecks, FatalErrors)
{
    struct Case {
        const char* message;
        std::string code;
        const char* shownBefore = nullptr;  // a line the code shows before the error
    };
    const Case cases[] = {
        {"Illegal texture supplied.", Do("draw_primitive_begin_texture", {N(4), N(16000)})},
        {"Illegal matrix type", Do("matrix_get", {N(-1)})},
        {"matrix_build_projection_perspective() - can't have width or height of zero",
         Do("matrix_build_projection_perspective", {N(0), N(10), N(1), N(10)})},
        {"Illegal matrix\n", Array(std::vector<double>(15, 0)) + Do("matrix_set", {N(0), Var("arr")})},
        {"Illegal argument count", Do("matrix_multiply", {Call("matrix_build_identity", {})})},
        {"Illegal argument type", Do("matrix_transform_vertex", {N(1), N(0), N(0), N(0)})},
        {"matrix_stack_push() - stack is full",
         Repeat("i", 50, Do("matrix_stack_push", {}), "fifty") + ShowValues("fifty", {}) +
             Do("matrix_stack_push", {}),
         "\nfifty\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = RunChecks(true, {{"end", c.code, {}, {}}});
        EXPECT_EQ(outcome.exitCode, 1) << outcome.log;
        EXPECT_NE(outcome.log.find(c.message), std::string::npos) << outcome.log;
        if (c.shownBefore) {
            EXPECT_NE(outcome.log.find(c.shownBefore), std::string::npos) << outcome.log;
        }
    }
}

// The model built-ins given a number that names no model do nothing and say
// nothing: no file is saved, a model file found loads into nothing (0).
TEST(RunGraphicsChecks, ModelBuiltInsOfNoModelDoNothingQuietly)
{
    const std::string none = N(7);
    const std::vector<Check> checks = {
        {"quiet",
         Do("d3d_model_save", {none, Text("m7.txt")}) + Do("d3d_model_clear", {none}) +
             Do("d3d_model_primitive_begin", {none, N(4)}) + Do("d3d_model_vertex", {none, N(1), N(2), N(3)}) +
             Do("d3d_model_primitive_end", {none}) +
             Do("d3d_model_block", {none, N(0), N(0), N(0), N(8), N(8), N(8), N(1), N(1)}) +
             Do("d3d_model_draw", {none, N(0), N(0), N(0), N(-1)}) + Do("d3d_model_destroy", {none}),
         {Call("d3d_model_load", {none, Text("found.txt")})},
         {0}},
    };
    const Outcome outcome = RunChecks(false, checks, {{{"found.txt", "100\n0\n"}}, "m7.txt", nullptr});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
    ExpectChecks(checks, outcome);
    EXPECT_EQ(outcome.log.find("d3d_model"), std::string::npos) << outcome.log;
    EXPECT_EQ(outcome.saved, "<missing>");
}

// Numbers that no integer holds (the bounds of a GUI scale of 0, a text
// where a uniform wants an integer) reach the drawing state as defined
// values: the game goes on.
TEST(RunGraphicsChecks, ScalesAndUniformsThatNoIntegerHoldsLeaveTheGameGoing)
{
    RunAndExpect(false, {{"zero scale",
                          Do("display_set_gui_maximise", {N(0), N(0)}) + Do("display_set_gui_maximise", {N(1), N(1)}),
                          {N(1)}, {1}},
                         {"text uniform", Do("shader_set_uniform_i", {N(0), Text("a"), Text("b")}), {N(2)}, {2}}});
}

// A matrix built-in that refuses its argument for being no matrix ("Illegal
// argument type") asks the game to quit: the step's code goes on and the
// game end runs. An argument its converters cannot take (a text for a
// coordinate) ends the process at once, without the game end. Both end with 1.
TEST(RunGraphicsChecks, ANoMatrixRefusalQuitsTheGameAndAnUnconvertibleArgumentEndsAtOnce)
{
    const struct {
        const char* what;
        std::string call;
        bool goesOn;
    } cases[] = {
        {"no matrix", Do("matrix_transform_vertex", {N(1), N(0), N(0), N(0)}), true},
        {"a text for x", Do("matrix_transform_vertex", {Call("matrix_build_identity", {}), Text("x"), N(0), N(0)}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        files.saved = "end.txt";
        files.more = [](testgames::BytecodeGameParts& game) {
            const int32_t end = game.code.Add("gml_Object_obj_main_Other_3", testgames::WriteTextFile("end.txt", "ran"));
            ASSERT_GE(end, 0) << game.code.Error();
            game.events[7] = {{3, end}};
        };
        const Outcome outcome = RunChecks(false, {{"after", c.call, {}, {}}}, files);
        EXPECT_EQ(outcome.exitCode, 1) << outcome.log;
        EXPECT_EQ(!outcome.values[0].empty() || outcome.log.find("\nafter") != std::string::npos, c.goesOn)
            << outcome.log;
        EXPECT_EQ(outcome.saved, c.goesOn ? "ran" : "<missing>") << outcome.log;
    }
}

// A game of the newer format without a draw colour of its own in its
// options starts drawing in white (0xFFFFFF), seen from the create event on.
TEST(RunGraphicsChecks, ANewFormatGameStartsDrawingInWhite)
{
    RunAndExpect(true, {{"start colour", "", {Var("startColour"), Call("draw_get_colour", {})}, {kWhite, kWhite}}});
}

// game_restart resets the draw colour and alpha with the text state, and the
// game then starts again as it started the first time: in black in a game
// before layers, in white (its start colour) in one of the newer format.
TEST(RunGraphicsChecks, AGameRestartedDrawsAgainInItsStartColour)
{
    for (const bool newFormat : {false, true}) {
        SCOPED_TRACE(newFormat ? "newer format" : "before layers");
        testgames::BytecodeGameParts game;
        game.layerMode = newFormat;
        const std::vector<std::string> state = {Call("draw_get_colour", {}), Call("draw_get_alpha", {})};
        AddEvent(game, 0, "Create",
                 Call("file_exists", {Text("restarted")}) + "conv.v.b\nbt again\n" + ShowValues("first", state) +
                     testgames::WriteTextFile("restarted", "yes") + Colour(kRed) + Do("draw_set_alpha", {N(0.5)}) +
                     Do("game_restart", {}) + "b done\nagain:\n" + ShowValues("again", state) +
                     Do("game_end", {}) + "done:\n");
        const Outcome outcome = RunGameFile(game, {});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
        const std::string start = std::to_string(newFormat ? kWhite : kBlack) + " 1";
        EXPECT_NE(outcome.log.find("\nfirst " + start + "\n"), std::string::npos) << outcome.log;
        EXPECT_NE(outcome.log.find("\nagain " + start + "\n"), std::string::npos) << outcome.log;
    }
}

// An image on a texture page: texture coordinates 0 to 1 cover the image's
// rectangle of the page, for primitives, legacy 3D vertices and shapes.
TEST(RunGraphicsChecks, TexturePageEntriesMapOntoTheirRectangle)
{
    // A 64 x 16 page, green above row 8; below it black, then red from x 32,
    // blue from x 48. The background's image is the 32 x 8 at (32, 8).
    ImageFixtures::Bytes rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            const int colour = y < 8 ? kGreen : x < 32 ? kBlack : x < 48 ? kRed : kBlue;
            rgba.insert(rgba.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 255});
        }
    Files files;
    files.more = [&rgba](testgames::BytecodeGameParts& game) {
        gamedata::BackgroundEntry background;
        background.name = "bg";
        background.entry = 0;
        game.backgrounds = {background};
        gamedata::TexturePageEntry entry;
        entry.x = 32;
        entry.y = 8;
        entry.width = entry.cropWidth = entry.fullWidth = 32;
        entry.height = entry.cropHeight = entry.fullHeight = 8;
        game.pageEntries = {entry};
        gamedata::Texture page;
        page.image = ImageFixtures::EncodeRgbaPng(64, 16, rgba);
        game.texturePages = {page};
    };
    const std::string texture = Call("background_get_texture", {N(0)});
    // A strip over 64 x 20 pixels with u and v from 0 to 1.
    std::string flat = Colour(kWhite) + Do("draw_primitive_begin_texture", {N(5), texture});
    std::string legacy = Colour(kWhite) + Do("d3d_primitive_begin_texture", {N(5), texture});
    for (const Vertex& v : std::vector<Vertex>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
        flat += Do("draw_vertex_texture", {N(v.x * 64), N(v.y * 20), N(v.x), N(v.y)});
        legacy += Do("d3d_vertex_texture", {N(v.x * 64), N(v.y * 20), N(0), N(v.x), N(v.y)});
    }
    const std::string block = Colour(kWhite) + Do("d3d_draw_block", {N(0), N(0), N(-5), N(64), N(20), N(5), texture,
                                                                     N(1), N(1)});
    const std::vector<std::string> samples = {Pixel(16, 4), Pixel(48, 4), Pixel(16, 16)};
    const std::vector<Check> checks = {
        {"primitive", Frame(kBlack, flat + Do("draw_primitive_end", {})), samples, {kRed, kBlue, kRed}},
        {"legacy vertices", Frame(kBlack, legacy + Do("d3d_primitive_end", {})), samples,
         {kDrawnRed, kBlue, kDrawnRed}},
        {"shape", Frame(kBlack, block), samples, {kDrawnRed, kBlue, kDrawnRed}},
    };
    const Outcome outcome = RunChecks(false, checks, files);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
    ExpectChecks(checks, outcome);
}

// ---------------------------------------------------------------------------
// Matrices.

TEST(RunGraphicsChecks, MatricesTheMatrixStackAndTheFrustum)
{
    const std::string frustum =
        Do("matrix_set", {N(0), Call("matrix_build_identity", {})}) +
        Do("matrix_set", {N(1), Call("matrix_build_projection_ortho", {N(100), N(100), N(1), N(1000)})}) +
        Do("frustum_build", {});
    const auto translation = [](double x) {
        return Call("matrix_build", {N(x), N(0), N(0), N(0), N(0), N(0), N(1), N(1), N(1)});
    };
    // The stack's top after pushes with arguments applies the later
    // argument first; a pop below the bottom leaves identity there, even
    // after the bottom was set; a push of no matrix says so.
    const std::string stack =
        Do("matrix_stack_clear", {}) + Do("matrix_stack_push", {translation(1)}) +
        Do("matrix_stack_push", {Call("matrix_build", {N(0), N(0), N(0), N(0), N(0), N(0), N(2), N(2), N(2)})}) +
        Set("v", Call("matrix_transform_vertex", {Call("matrix_stack_top", {}), N(1), N(0), N(0)})) +
        Do("matrix_stack_clear", {}) + Do("matrix_stack_set", {translation(5)}) + Do("matrix_stack_pop", {}) +
        Set("w", Call("matrix_transform_vertex", {Call("matrix_stack_top", {}), N(0), N(0), N(0)})) +
        Do("matrix_stack_push", {N(5)}) + Do("matrix_stack_clear", {});
    const std::vector<Check> checks = {
        // Before any frustum is built every plane is (-99999, -99999, -99999, 0).
        {"unbuilt", "",
         {Call("frustum_test_sphere", {N(1), N(1), N(1), N(1)}),
          Call("frustum_test_sphere", {N(-1), N(-1), N(-1), N(1)})},
         {0, 1}},
        // Projections map depth from 0 at the near plane to 1 at the far one
        // (here 1 and 100); the look-at eye 10 behind the origin.
        {"projections",
         Set("p", Call("matrix_build_projection_perspective", {N(2), N(2), N(1), N(100)})) +
             Set("q", Call("matrix_build_projection_perspective_fov", {N(90), N(2), N(1), N(100)})) +
             Set("o", Call("matrix_build_projection_ortho", {N(4), N(8), N(1), N(101)})) +
             Set("l", Call("matrix_build_lookat", {N(0), N(0), N(-10), N(0), N(0), N(0), N(0), N(1), N(0)})),
         {Milli(Element(Var("p"), 0)), Milli(Element(Var("p"), 5)), Milli(Element(Var("p"), 10)),
          Milli(Element(Var("p"), 11)), Milli(Element(Var("p"), 14)), Milli(Element(Var("p"), 15)),
          Milli(Element(Var("q"), 0)), Milli(Element(Var("q"), 5)), Milli(Element(Var("o"), 0)),
          Milli(Element(Var("o"), 5)), Milli(Element(Var("o"), 10)), Milli(Element(Var("o"), 14)),
          Milli(Element(Var("l"), 0)), Milli(Element(Var("l"), 10)), Milli(Element(Var("l"), 14))},
         {1000, 1000, 1010, 1000, -1010, 0, 500, 1000, 500, 250, 10, -10, 1000, 1000, 10000}},
        // Turned a quarter about z: x goes to -y; a scale after the turn
        // stretches along the world's x.
        {"build",
         Set("v", Call("matrix_transform_vertex",
                       {Call("matrix_build", {N(0), N(0), N(0), N(0), N(0), N(90), N(1), N(1), N(1)}), N(1), N(0),
                        N(0)})) +
             Set("w", Call("matrix_transform_vertex",
                           {Call("matrix_build", {N(0), N(0), N(0), N(0), N(0), N(90), N(2), N(1), N(1)}), N(0), N(1),
                            N(0)})),
         {Milli(Element(Var("v"), 0)), Milli(Element(Var("v"), 1)), Milli(Element(Var("w"), 0)),
          Milli(Element(Var("w"), 1))},
         {0, -1000, 2000, 0}},
        {"stack", stack, {Element(Var("v"), 0), Element(Var("w"), 0)}, {3, 0}},
        {"frustum", frustum,
         {Call("frustum_test_sphere", {N(0), N(0), N(500), N(1)}),
          Call("frustum_test_sphere", {N(200), N(0), N(500), N(1)}),
          Call("frustum_test_sphere", {N(60), N(0), N(500), N(20)})},
         {1, 0, 1}},
        // An orthographic projection of width 0 is identity, no error.
        {"ortho zero", Set("p", Call("matrix_build_projection_ortho", {N(0), N(100), N(1), N(10)})),
         {Element(Var("p"), 0), Element(Var("p"), 5), Element(Var("p"), 10), Element(Var("p"), 14),
          Element(Var("p"), 15)},
         {1, 1, 1, 0, 1}},
    };
    const Outcome outcome = RunChecks(true, checks);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
    ExpectChecks(checks, outcome);
    EXPECT_NE(outcome.log.find("matrix_stack_push() - argument must be matrix"), std::string::npos) << outcome.log;
}

// A push given something other than a matrix is refused with a message and
// takes no level: the stack stays empty, with no entry of unknown content on it.
TEST(RunGraphicsChecks, ARefusedMatrixPushTakesNoLevel)
{
    RunAndExpect(true, {{"refused push",
                         Do("matrix_stack_clear", {}) + Do("matrix_stack_push", {N(5)}) +
                             Set("empty", Call("matrix_stack_is_empty", {})) + Do("matrix_stack_clear", {}),
                         {Var("empty")}, {1}}});
}

// ---------------------------------------------------------------------------
// Legacy 3D mode, its projections, transforms, depth and fog.

TEST(RunGraphicsChecks, Legacy3DModeDepthAndFog)
{
    // Red at z 10, then green at z 20 over it.
    const auto nearFar = [](const std::string& before, const std::string& after) {
        return Frame(kBlack, View2D() + before + Quad3D(2, 2, 20, 20, 10, kRed) + Quad3D(2, 2, 20, 20, 20, kGreen) +
                                 after);
    };
    const std::string fog1 = Do("d3d_set_fog", {N(1), N(kBlue), N(16000), N(16100)});
    const std::string fogOff = Do("d3d_set_fog", {N(0), N(kBlue), N(0), N(1)});
    const std::vector<Check> checks = {
        // Turning 3D mode on turns the depth test on, whatever hiding said.
        {"hidden then start",
         Do("d3d_set_hidden", {N(0)}) + Do("d3d_start", {}) + nearFar("", "") + Set("a", Pixel(10, 10)) +
             Do("d3d_end", {}) + nearFar("", ""),
         {Var("a"), Pixel(10, 10)}, {kOwnRed, kOwnGreen}},
        // Hiding outside 3D mode tests no depth.
        {"hidden in 2D", nearFar(Do("d3d_set_hidden", {N(1)}), ""), {Pixel(10, 10)}, {kOwnGreen}},
        // A change of the depth test alone also sets depth writes; depth
        // writes changed alone do not follow it.
        {"zwrite off",
         Do("d3d_start", {}) + nearFar(Do("d3d_set_zwriteenable", {N(0)}), ""), {Pixel(10, 10)}, {kOwnGreen}},
        {"test sets write",
         nearFar(Quad3D(40, 40, 41, 41, 0, kRed) + Do("d3d_set_hidden", {N(0)}) + Quad3D(40, 40, 41, 41, 0, kRed) +
                     Do("d3d_set_hidden", {N(1)}),
                 "") +
             Do("d3d_set_zwriteenable", {N(1)}) + Do("d3d_end", {}),
         {Pixel(10, 10)}, {kOwnRed}},
        // Culling on drops counter-clockwise triangles (as seen, y down).
        {"culling",
         Frame(kBlack, Do("d3d_set_culling", {N(1)}) + Colour(kWhite) + Primitive(4, {{2, 2}, {22, 2}, {2, 22}}) +
                           Primitive(4, {{32, 2}, {32, 22}, {52, 2}}) + Do("d3d_set_culling", {N(0)})),
         {Pixel(5, 5), Pixel(35, 5)}, {kWhite, kBlack}},
        // Batches of 16-, 24- and 36-byte vertices in turn, each starting
        // where the one before ended.
        {"mixed vertices",
         Frame(kBlack, Colour(kWhite) + Do("draw_point", {N(60), N(60)}) + Quad3D(2, 2, 12, 12, 0, kRed) +
                           Do("draw_line", {N(50), N(60), N(53), N(60)}) + Colour(kGreen) + Rect(20, 2, 30, 12) +
                           Quad3D(40, 2, 50, 12, 0, kRed) + Do("draw_point", {N(60), N(62)}) +
                           Colour(kBlue) + Rect(2, 20, 12, 30)),
         {Pixel(6, 6), Pixel(25, 6), Pixel(45, 6), Pixel(6, 25)}, {kOwnRed, kGreen, kOwnRed, kBlue}},
        // The legacy alpha test, at 128 with blending off: 128 dropped, 129 drawn.
        {"alpha test",
         Frame(kBlack, Do("draw_enable_alphablend", {N(0)}) + Do("draw_set_alpha_test", {N(1)}) +
                           Do("draw_set_alpha_test_ref_value", {N(128)}) +
                           Quad3D(2, 2, 20, 20, 0, kRed, false, 128.5 / 255) +
                           Quad3D(30, 2, 50, 20, 0, kGreen, false, 129.5 / 255)) +
             Set("on", Call("draw_get_alpha_test", {})) + Set("ref", Call("draw_get_alpha_test_ref_value", {})) +
             Do("draw_set_alpha_test", {N(0)}) + Do("draw_enable_alphablend", {N(1)}),
         {Var("on"), Var("ref"), Pixel(10, 10), Pixel(40, 10)}, {1, 128, kBlack, kOwnGreen}},
        // Fog start and end are taken as whole numbers: 16010 to 16020.
        {"fog whole",
         Frame(kBlack, View2D() + Do("d3d_set_fog", {N(1), N(kBlue), N(16010.9), N(16020.9)}) +
                           Quad3D(2, 2, 20, 20, 15, kRed) + fogOff),
         {Pixel(10, 10)}, {Rgb(128, 0, 128)}, 2},
        // The depth of 2D drawing is 0 outside 3D mode, and within 16000 in it.
        {"depth 2D", Frame(kBlack, View2D() + fog1 + Do("d3d_set_depth", {N(50)}) + Colour(kRed) + Rect(2, 2, 20, 20) +
                                       fogOff),
         {Pixel(10, 10)}, {kRed}, 1},
        {"depth 3D",
         Do("d3d_start", {}) + Frame(kBlack, View2D() + fog1 + Do("d3d_set_depth", {N(50)}) + Colour(kRed) +
                                                 Rect(2, 2, 20, 20) + fogOff),
         {Pixel(10, 10)}, {Rgb(128, 0, 128)}, 2},
        // Depth 20000 is taken as 16000, 32000 from the view: half way into
        // fog from 31500 to 32500.
        {"depth limit",
         Frame(kBlack, View2D() + Do("d3d_set_fog", {N(1), N(kBlue), N(31500), N(32500)}) +
                           Do("d3d_set_depth", {N(20000)}) + Colour(kRed) + Rect(2, 2, 20, 20) + fogOff) +
             Do("d3d_set_depth", {N(0)}) + Do("d3d_end", {}),
         {Pixel(10, 10)}, {Rgb(128, 0, 128)}, 2},
    };
    RunAndExpect(false, checks);
}

TEST(RunGraphicsChecks, LegacyProjectionsAndTransforms)
{
    const auto vertex = [](double x, double y, double z) {
        return Set("v", Call("d3d_transform_vertex", {N(x), N(y), N(z)}));
    };
    const std::vector<std::string> shown = {Milli(Element(Var("v"), 0)), Milli(Element(Var("v"), 1)),
                                            Milli(Element(Var("v"), 2))};
    const auto ortho = [](double angle) {
        return Frame(kBlack, Do("d3d_set_projection_ortho", {N(0), N(0), N(64), N(64), N(angle)}) + Colour(kRed) +
                                 Rect(0, 0, 15, 15));
    };
    // The stack holds 51; a pop or a top of an empty stack gives false and
    // leaves the world as it is.
    const std::string stack =
        Do("d3d_transform_set_identity", {}) + Set("pushed", N(0)) +
        Repeat("i", 52, Set("pushed", Var("pushed") + Call("d3d_transform_stack_push", {}) + "add.v.v\n"), "push") +
        Set("popped", N(0)) +
        Repeat("k", 52, Set("popped", Var("popped") + Call("d3d_transform_stack_pop", {}) + "add.v.v\n"), "pop") +
        Do("d3d_transform_set_translation", {N(5), N(0), N(0)}) + Set("late", Call("d3d_transform_stack_pop", {})) +
        vertex(0, 0, 0) + Do("d3d_transform_set_translation", {N(1), N(0), N(0)}) +
        Do("d3d_transform_stack_push", {}) + Do("d3d_transform_set_translation", {N(2), N(0), N(0)}) +
        Do("d3d_transform_stack_top", {}) + Set("topped", Call("d3d_transform_vertex", {N(0), N(0), N(0)})) +
        Set("discarded", Call("d3d_transform_stack_discard", {})) + Do("d3d_transform_set_identity", {});
    const std::vector<Check> checks = {
        // Room 0, 0 at the top left, or at the bottom right turned half round.
        {"ortho", ortho(0) + Set("a", Pixel(4, 4)) + Set("b", Pixel(59, 59)) + ortho(180),
         {Var("a"), Var("b"), Pixel(4, 4), Pixel(59, 59)}, {kRed, kBlack, kBlack, kRed}},
        // A 64 x 64 quad twice as far from the eye as z 0 covers half the view.
        {"perspective",
         Frame(kBlack, Do("d3d_set_projection_perspective", {N(0), N(0), N(64), N(64), N(0)}) +
                           Quad3D(0, 0, 64, 64, 64, kRed)),
         {Pixel(10, 32), Pixel(20, 32), Pixel(32, 44), Pixel(32, 54)}, {kBlack, kOwnRed, kOwnRed, kBlack}},
        // A field of view of 90 degrees, 64 in front of a 64 x 64 quad at z 0: half the view again.
        {"projection ext",
         Frame(kBlack, Do("d3d_set_projection_ext", {N(32), N(32), N(-64), N(32), N(32), N(0), N(0), N(1), N(0),
                                                      N(90), N(1), N(1), N(32000)}) +
                           Quad3D(0, 0, 64, 64, 0, kRed)),
         {Pixel(10, 32), Pixel(20, 32), Pixel(32, 44), Pixel(32, 54)}, {kBlack, kOwnRed, kOwnRed, kBlack}},
        // The matrices the ortho set-up leaves: 2 / 64 and -2 / 64 across, the
        // eye 16000 in front of the view's centre.
        {"ortho matrices",
         Do("d3d_set_projection_ortho", {N(0), N(0), N(64), N(64), N(0)}) + Set("p", Call("matrix_get", {N(1)})) +
             Set("w", Call("matrix_get", {N(0)})),
         {Milli(Element(Var("p"), 0)), Milli(Element(Var("p"), 5)), Element(Var("w"), 12), Element(Var("w"), 13),
          Element(Var("w"), 14)},
         {31, -31, -32, -32, 16000}},
        {"axis", Do("d3d_transform_set_rotation_axis", {N(1), N(0), N(0), N(30)}) + vertex(0, 1, 0), shown,
         {0, 866, -500}},
        {"rotation x", Do("d3d_transform_set_rotation_x", {N(30)}) + vertex(0, 1, 0), shown, {0, 866, -500}},
        {"add after", Do("d3d_transform_set_rotation_z", {N(90)}) +
                          Do("d3d_transform_add_translation", {N(10), N(0), N(0)}) + vertex(1, 0, 0),
         shown, {10000, -1000, 0}},
        {"turn after", Do("d3d_transform_set_translation", {N(0), N(1), N(0)}) +
                           Do("d3d_transform_add_rotation_x", {N(90)}) + vertex(0, 0, 0),
         shown, {0, 0, -1000}},
        {"axis after", Do("d3d_transform_set_identity", {}) +
                           Do("d3d_transform_add_rotation_axis", {N(0), N(0), N(2), N(90)}) + vertex(1, 0, 0),
         shown, {0, -1000, 0}},
        {"scale after", Do("d3d_transform_set_translation", {N(1), N(2), N(3)}) +
                            Do("d3d_transform_add_scaling", {N(2), N(2), N(2)}) + vertex(0, 0, 0) +
                            Do("d3d_transform_set_identity", {}),
         shown, {2000, 4000, 6000}},
        {"stack", stack,
         {Var("pushed"), Var("popped"), Var("late"), Element(Var("v"), 0), Element(Var("topped"), 0),
          Var("discarded"), Call("d3d_transform_stack_empty", {}), Call("d3d_transform_stack_discard", {})},
         {51, 51, 0, 5, 1, 1, 1, 0}},
    };
    RunAndExpect(false, checks);
}

// ---------------------------------------------------------------------------
// The legacy 3D builder: colours, long primitives, shapes and models.

TEST(RunGraphicsChecks, Legacy3DBuilderShapesAndModels)
{
    const auto many = [](int count, double x, double y, const std::string& label) {
        return Repeat(label, count, Do("d3d_vertex", {N(x), N(y), N(0)}), label);
    };
    // 1,001 vertices: the first 1,000 draw nothing visible, the last with
    // the two it continues from is the one triangle that shows.
    const std::string strip = Frame(kBlack, Colour(kWhite) + Do("d3d_primitive_begin", {N(5)}) +
                                                many(999, 10, 10, "stripped") + Do("d3d_vertex", {N(30), N(10), N(0)}) +
                                                Do("d3d_vertex", {N(10), N(30), N(0)}) + Do("d3d_primitive_end", {}));
    const std::string fan = Frame(kBlack, Colour(kWhite) + Do("d3d_primitive_begin", {N(6)}) +
                                              Do("d3d_vertex", {N(10), N(10), N(0)}) + many(999, 30, 10, "fanned") +
                                              Do("d3d_vertex", {N(10), N(30), N(0)}) + Do("d3d_primitive_end", {}));
    const auto cone = [](int steps) {
        return Frame(kBlack, Colour(kWhite) + Do("d3d_draw_cone", {N(12), N(12), N(0), N(52), N(52), N(10), N(-1),
                                                                   N(1), N(1), N(1), N(steps)}));
    };
    const std::string colours =
        Frame(kBlack, Colour(kRed) + Quad3D(2, 2, 12, 12, 0) + Quad3D(20, 2, 30, 12, 0, kBlack) +
                          Do("d3d_primitive_begin", {N(4)}) + Do("d3d_vertex_color", {N(40), N(2), N(0), N(0), N(1)}) +
                          Do("d3d_vertex_color", {N(50), N(2), N(0), N(0), N(1)}) +
                          Do("d3d_vertex_color", {N(40), N(12), N(0), N(0), N(1)}) + Do("d3d_primitive_end", {}) +
                          Do("draw_enable_alphablend", {N(0)}) + Quad3D(2, 20, 12, 30, 0, kRed, false, 0.5) +
                          Do("draw_enable_alphablend", {N(1)}));
    // A model of a triangle in the draw colour (left) and one in green of
    // its own (right), drawn in red, in blue, then in blue moved down 32.
    const auto modelTriangle = [](double x, int colour) {
        std::string code = Do("d3d_model_primitive_begin", {Var("m"), N(4)});
        for (const Vertex& v : std::vector<Vertex>{{x, 2}, {x + 26, 2}, {x, 28}})
            code += colour < 0 ? Do("d3d_model_vertex", {Var("m"), N(v.x), N(v.y), N(0)})
                               : Do("d3d_model_vertex_colour", {Var("m"), N(v.x), N(v.y), N(0), N(colour), N(1)});
        return code + Do("d3d_model_primitive_end", {Var("m")});
    };
    const auto drawModel = [](int colour, double y) {
        return Colour(colour) + Frame(kBlack, Do("d3d_model_draw", {Var("m"), N(0), N(y), N(0), N(-1)}));
    };
    const std::string model = Set("m", Call("d3d_model_create", {})) + modelTriangle(2, -1) +
                              modelTriangle(34, kGreen) + drawModel(kRed, 0) + Set("a", Pixel(6, 6)) +
                              Set("b", Pixel(38, 6)) + drawModel(kBlue, 0) + Set("c", Pixel(6, 6)) +
                              drawModel(kBlue, 32) + Set("d", Pixel(6, 6)) + Set("e", Pixel(6, 38));
    // A closed cylinder saved into folders of the save area and loaded into
    // another model; a name found nowhere loads nothing.
    const std::string saved =
        Set("m", Call("d3d_model_create", {})) +
        Do("d3d_model_cylinder", {Var("m"), N(10), N(10), N(-5), N(50), N(50), N(5), N(1), N(1), N(1), N(24)}) +
        Do("d3d_model_save", {Var("m"), Text("models/a/cylinder.txt")}) + Set("m2", Call("d3d_model_create", {})) +
        Set("loaded", Call("d3d_model_load", {Var("m2"), Text("models/a/cylinder.txt")})) +
        Set("missing", Call("d3d_model_load", {Var("m"), Text("nosuch.txt")})) + Colour(kWhite) +
        Frame(kBlack, Do("d3d_model_draw", {Var("m2"), N(0), N(0), N(0), N(-1)}));
    // Shapes tile their texture whatever the repeat setting (here off) and
    // leave it as it was: the 2 x 2 texture, black on the left, white on
    // the right, twice across a block, then clamped across a strip.
    const std::string texture = Set("t", Call("surface_create", {N(2), N(2)})) +
                                Do("surface_set_target", {Var("t")}) + Do("draw_clear", {N(kBlack)}) +
                                Colour(kWhite) + Rect(1, 0, 2, 2) + Do("surface_reset_target", {});
    const std::string block =
        texture + Do("texture_set_repeat", {N(0)}) +
        Frame(kBlack, Colour(kWhite) + Do("d3d_draw_block", {N(0), N(0), N(-5), N(64), N(20), N(5),
                                                             Call("surface_get_texture", {Var("t")}), N(2), N(1)}));
    std::string clamped = Colour(kWhite) +
                          Do("d3d_primitive_begin_texture", {N(5), Call("surface_get_texture", {Var("t")})});
    for (const Vertex& v : std::vector<Vertex>{{0, 0}, {0, 1}, {2, 0}, {2, 1}})
        clamped += Do("d3d_vertex_texture", {N(v.x * 32), N(v.y * 20), N(0), N(v.x), N(v.y)});
    clamped = Frame(kBlack, clamped + Do("d3d_primitive_end", {}));
    std::vector<std::string> across;
    for (int x : {8, 24, 40, 56}) across.push_back(Pixel(x, 10));
    // A strip of five vertices whose triangles all turn clockwise (as seen),
    // drawn with culling on, directly or kept in a model.
    std::string direct = Do("d3d_primitive_begin", {N(5)});
    std::string recorded = Set("m", Call("d3d_model_create", {})) + Do("d3d_model_primitive_begin", {Var("m"), N(5)});
    for (const Vertex& v : std::vector<Vertex>{{2, 2}, {30, 2}, {2, 16}, {30, 16}, {2, 30}}) {
        direct += Do("d3d_vertex", {N(v.x), N(v.y), N(0)});
        recorded += Do("d3d_model_vertex", {Var("m"), N(v.x), N(v.y), N(0)});
    }
    direct += Do("d3d_primitive_end", {});
    recorded += Do("d3d_model_primitive_end", {Var("m")});
    const auto culled = [](const std::string& draw) {
        return Colour(kWhite) + Frame(kBlack, Do("d3d_set_culling", {N(1)}) + draw + Do("d3d_set_culling", {N(0)}));
    };
    // A model drawn once keeps what it drew for that texture: a triangle
    // added afterwards does not show with it.
    const std::string kept = Set("m", Call("d3d_model_create", {})) + modelTriangle(2, -1) + drawModel(kRed, 0) +
                             modelTriangle(34, kGreen) + drawModel(kRed, 0);
    const std::vector<Check> checks = {
        {"start colour", "", {Var("startColour"), Call("draw_get_colour", {})}, {kBlack, kBlack}},
        // Colours of the draw colour lose bit 0, given colours gain it.
        {"colours", colours, {Pixel(4, 4), Pixel(22, 4), Pixel(42, 4), PixelExt(4, 22)},
         {kDrawnRed, kOwnBlack, kOwnBlack, 2130706687.0}},
        {"strip continued", strip, {Pixel(14, 14)}, {kDrawnWhite}},
        {"fan continued", fan, {Pixel(14, 14)}, {kDrawnWhite}},
        // Two steps make three sides; 200 make 128, close to a circle.
        {"cone 2", cone(2), {Pixel(32, 32), Pixel(41, 47)}, {kDrawnWhite, kBlack}},
        {"cone 200", cone(200), {Pixel(32, 32), Pixel(41, 47)}, {kDrawnWhite, kDrawnWhite}},
        {"model", model, {Var("a"), Var("b"), Var("c"), Var("d"), Var("e")},
         {kDrawnRed, kOwnGreen, kBlue, kBlack, kBlue}},
        {"model kept", kept, {Pixel(6, 6), Pixel(38, 6)}, {kDrawnRed, kBlack}},
        {"shape repeats", block, across, {kBlack, kDrawnWhite, kBlack, kDrawnWhite}},
        {"repeat kept", clamped, across, {kBlack, kDrawnWhite, kDrawnWhite, kDrawnWhite}},
        {"bundled model",
         Set("m", Call("d3d_model_create", {})) + Set("loaded", Call("d3d_model_load", {Var("m"), Text("block.txt")})) +
             Colour(kWhite) + Frame(kBlack, Do("d3d_model_draw", {Var("m"), N(0), N(0), N(0), N(-1)})),
         {Var("loaded"), Pixel(20, 20), Pixel(40, 40)}, {1, kDrawnWhite, kBlack}},
        // Another version loads nothing (0, as the runner gives for a file
        // that is no model) and leaves the model empty.
        {"other version",
         Set("loaded", Call("d3d_model_load", {Var("m"), Text("other.txt")})) +
             Frame(kBlack, Do("d3d_model_draw", {Var("m"), N(0), N(0), N(0), N(-1)})),
         {Var("loaded"), Pixel(20, 20)}, {0, kBlack}},
        // A strip kept in a model keeps the facing of each triangle: culling
        // leaves all three, as it does for the strip drawn directly.
        {"model strip", recorded + culled(Do("d3d_model_draw", {Var("m"), N(0), N(0), N(0), N(-1)})),
         {Pixel(8, 4), Pixel(25, 12), Pixel(5, 25)}, {kDrawnWhite, kDrawnWhite, kDrawnWhite}},
        {"direct strip", culled(direct), {Pixel(8, 4), Pixel(25, 12), Pixel(5, 25)},
         {kDrawnWhite, kDrawnWhite, kDrawnWhite}},
        {"saved model", saved, {Var("loaded"), Var("missing"), Pixel(30, 30), Pixel(5, 5)},
         {1, 0, kDrawnWhite, kBlack}},
    };
    // Beside the game: a block from (10, 10, -5) to (30, 30, 5), its lines
    // ending in CR LF and the last in nothing; a file of version 101.
    Files files;
    files.beside = {{"block.txt", "100\r\n1\r\n10 10 10 -5 30 30 5 1 1 0 0"},
                    {"other.txt", "101\n1\n10 10 10 -5 30 30 5 1 1 0 0\n"}};
    files.saved = "cylinder.txt";
    const Outcome outcome = RunChecks(false, checks, files);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
    ExpectChecks(checks, outcome);
    EXPECT_NE(outcome.log.find("d3d_model_load - unable to find file nosuch.txt"), std::string::npos) << outcome.log;
    // The version, the count, and the command: kind 11 and ten fields of
    // width 10 with four decimals, closed and steps last.
    EXPECT_EQ(outcome.saved.rfind("100\n1\n11 ", 0), 0u) << outcome.saved;
    EXPECT_NE(outcome.saved.find("    10.0000    10.0000    -5.0000    50.0000    50.0000     5.0000     1.0000     "
                                 "1.0000     1.0000    24.0000\n"),
              std::string::npos)
        << outcome.saved;
}

}  // namespace QS_FILE_ID
