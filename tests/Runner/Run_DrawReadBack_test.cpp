// Drawing read back in game files run by the real runner: lit 3D vertices,
// legacy fog, the GPU state stack, built primitives, surfaces across a
// texture flush and skeleton slots. Each game draws into a surface in its
// create event and shows the pixels it reads back.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"
#include "support/TestSkeletons.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

constexpr int kWhite = 0xFFFFFF, kGrey = 0x808080, kRed = 0x0000FF, kGreen = 0x00FF00;

struct Point {
    double x, y;
};
struct Vec {
    double x, y, z;
};

// "r,g,b" of a colour 0xBBGGRR.
std::string Rgb(long colour)
{
    return std::to_string(colour & 0xFF) + "," + std::to_string((colour >> 8) & 0xFF) + "," +
           std::to_string((colour >> 16) & 0xFF);
}

// Code that draws body into a new surface (width x 32) cleared to clear,
// then shows "PIXEL <colour>" for each point read back.
std::string OnSurface(int clear, const std::string& body, const std::vector<Point>& reads, int width = 64)
{
    std::string code = Set("s", Call("surface_create", {Number(width), Number(32)})) +
                       Do("surface_set_target", {Var("s")}) + Do("draw_clear", {Number(clear)}) + body +
                       Do("surface_reset_target", {});
    for (const Point& p : reads) code += Show("PIXEL ", Call("surface_getpixel", {Var("s"), Number(p.x), Number(p.y)}));
    return code;
}

using Pixels = std::vector<std::string>;

// Runs, headless, a game (of layers, where the gpu_ built-ins live, or one
// before them, where the d3d_ ones do) whose create event runs code and
// ends the game; returns the "r,g,b" of every "PIXEL" line shown.
Pixels ShownPixels(const std::string& code, bool layers = false,
                                     const std::vector<std::optional<gamedata::SpriteEntry>>& sprites = {})
{
    testgames::BytecodeGameParts game;
    game.layerMode = layers;
    game.sprites = sprites;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code + Do("game_end", {}));
    EXPECT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    Pixels pixels;
    std::istringstream log(dir.Read("out.log"));
    for (std::string line; std::getline(log, line);)
        if (line.rfind("PIXEL ", 0) == 0) pixels.push_back(Rgb(std::stol(line.substr(6))));
    return pixels;
}

// An opaque white triangle over the 8 x 8 cell at x, every vertex with this
// normal: through d3d_primitive in a game before layers, else from a vertex
// buffer of a format with normals (global.format).
std::string LitTriangle(bool layers, double x, const Vec& normal)
{
    const Point corners[] = {{x, 0}, {x + 8, 0}, {x, 8}};
    if (!layers) {
        std::string code = Do("d3d_primitive_begin", {Number(4)});
        for (const Point& p : corners)
            code += Do("d3d_vertex_normal_colour", {Number(p.x), Number(p.y), Number(0), Number(normal.x),
                                                    Number(normal.y), Number(normal.z), Number(kWhite), Number(1)});
        return code + Do("d3d_primitive_end", {});
    }
    std::string code = Set("vb", Call("vertex_create_buffer", {})) + Do("vertex_begin", {Var("vb"), Var("format")});
    for (const Point& p : corners)
        code += Do("vertex_position_3d", {Var("vb"), Number(p.x), Number(p.y), Number(0)}) +
                Do("vertex_normal", {Var("vb"), Number(normal.x), Number(normal.y), Number(normal.z)}) +
                Do("vertex_colour", {Var("vb"), Number(kWhite), Number(1)}) +
                Do("vertex_texcoord", {Var("vb"), Number(0), Number(0)});
    return code + Do("vertex_end", {Var("vb")}) + Do("vertex_submit", {Var("vb"), Number(4), Number(-1)});
}

// Lighting on, and in a game of layers the format of LitTriangle's vertex
// buffer (global.format).
std::string LitSetUp(bool layers)
{
    std::string code = Do(layers ? "draw_set_lighting" : "d3d_set_lighting", {Number(1)});
    if (layers)
        code += Do("vertex_format_begin", {}) + Do("vertex_format_add_position_3d", {}) +
                Do("vertex_format_add_normal", {}) + Do("vertex_format_add_colour", {}) +
                Do("vertex_format_add_textcoord", {}) + Set("format", Call("vertex_format_end", {}));
    return code;
}

// Vertices of a colour, for draw_primitive or d3d_primitive.
std::string Vertices(bool legacy3D, int colour, const std::vector<Point>& points)
{
    std::string code;
    for (const Point& p : points)
        code += legacy3D ? Do("d3d_vertex_colour", {Number(p.x), Number(p.y), Number(0), Number(colour), Number(1)})
                         : Do("draw_vertex_colour", {Number(p.x), Number(p.y), Number(colour), Number(1)});
    return code;
}

std::string Primitive(bool legacy3D, int kind, const std::string& vertices)
{
    return Do(legacy3D ? "d3d_primitive_begin" : "draw_primitive_begin", {Number(kind)}) + vertices +
           Do(legacy3D ? "d3d_primitive_end" : "draw_primitive_end", {});
}

// A skeleton of one slot, tinted, showing an 8 x 8 white square on the root bone.
gamedata::SpriteEntry SlotSkeleton(const std::string& slotBlend)
{
    gamedata::SpriteEntry sprite;
    sprite.name = "tinted";
    sprite.width = sprite.height = 32;
    const std::string json = R"({"bones":[{"name":"root"}],
        "slots":[{"name":"body","bone":"root","color":"008c00ff",)" + slotBlend + R"("attachment":"body"}],
        "skins":{"default":{"body":{"body":{"width":8,"height":8}}}}})";
    sprite.skeleton = gamedata::SkeletonSpriteData{json, kTestSkeletonAtlas, TestSkeleton_WhitePage(), 64, 64};
    return sprite;
}
}  // namespace

// A light adds its colour times max(0, -normal · direction to the vertex) to
// the ambient colour: only a light that meets the face head on lights it.
// Each set-up redefines the light and draws; their triangles may share a
// batch, which must draw each with the light defined before it.
TEST(RunDrawReadBack, LightsAddTheirColourToTheAmbientByTheAngleToTheNormal)
{
    constexpr int kLight = 0x3264C8;  // red 200, green 100, blue 50
    struct Case {
        Vec normal;
        bool point;       // a point light at position, else a directional one along it
        Vec position;     // or direction
        double range;     // of a point light
        bool enabled;
        int ambient;
        const char* expected;
    };
    const Vec px{1, 0, 0}, nx{-1, 0, 0}, py{0, 1, 0}, ny{0, -1, 0}, pz{0, 0, 1}, nz{0, 0, -1};
    const Vec far{0, 0, -100000};  // on the viewer's side, far enough to meet every vertex head on
    const Case cases[] = {
        {pz, false, nz, 0, true, 0x1E1E1E, "230,130,80"},  // head on, over an ambient of 30
        {pz, false, pz, 0, true, 0x1E1E1E, "30,30,30"},    // from behind: the ambient alone
        {pz, false, nz, 0, false, 0x1E1E1E, "30,30,30"},   // not enabled
        {pz, false, nz, 0, true, 0, "200,100,50"},
        {nz, false, pz, 0, true, 0, "200,100,50"},
        {pz, false, pz, 0, true, 0, "0,0,0"},
        {nz, false, nz, 0, true, 0, "0,0,0"},
        {pz, false, px, 0, true, 0, "0,0,0"},  // along the face
        {pz, false, nx, 0, true, 0, "0,0,0"},
        {pz, false, py, 0, true, 0, "0,0,0"},
        {pz, false, ny, 0, true, 0, "0,0,0"},
        {nz, false, px, 0, true, 0, "0,0,0"},
        {nz, false, nx, 0, true, 0, "0,0,0"},
        {nz, false, py, 0, true, 0, "0,0,0"},
        {nz, false, ny, 0, true, 0, "0,0,0"},
        {nz, true, far, 200000, true, 0x1E1E1E, "230,130,80"},
        {pz, true, far, 200000, true, 0x1E1E1E, "30,30,30"},  // facing away
        {nz, true, far, 50000, true, 0x1E1E1E, "30,30,30"},   // out of range
    };
    const int width = 8 * static_cast<int>(std::size(cases));
    for (const bool layers : {false, true}) {
        SCOPED_TRACE(layers ? "vertex buffer" : "d3d_primitive");
        const std::string prefix = layers ? "draw_" : "d3d_";
        std::string body = LitSetUp(layers);
        std::vector<Point> reads;
        Pixels expected;
        for (const Case& c : cases) {
            const double x = 8.0 * static_cast<double>(reads.size());
            const Vec& v = c.position;
            body += Do(prefix + "light_define_ambient", {Number(c.ambient)}) +
                    (c.point ? Do(prefix + "light_define_point",
                                  {Number(0), Number(v.x), Number(v.y), Number(v.z), Number(c.range), Number(kLight)})
                             : Do(prefix + "light_define_direction",
                                  {Number(0), Number(v.x), Number(v.y), Number(v.z), Number(kLight)})) +
                    Do(prefix + "light_enable", {Number(0), Number(c.enabled ? 1 : 0)}) +
                    LitTriangle(layers, x, c.normal);
            reads.push_back({x + 2, 2});
            expected.push_back(c.expected);
        }
        const Pixels pixels = ShownPixels(OnSurface(kGrey, body, reads, width), layers);
        ASSERT_EQ(pixels.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Case& c = cases[i];
            EXPECT_EQ(pixels[i], expected[i])
                << "set-up " << i << ": normal z " << c.normal.z << (c.point ? ", point light at (" : ", light along (")
                << c.position.x << ", " << c.position.y << ", " << c.position.z << ")";
        }
    }
}

// The built-in lit program takes the ambient colour's red, green and blue
// from the light state, black until the game gives one (the word itself
// starts white, as draw_light_get_ambient tells), whatever its alpha byte.
TEST(RunDrawReadBack, TheLitAmbientIsBlackUntilTheGameGivesOne)
{
    const Vec facing{0, 0, -1};
    for (const bool layers : {false, true}) {
        SCOPED_TRACE(layers ? "vertex buffer" : "d3d_primitive");
        const std::string prefix = layers ? "draw_" : "d3d_";
        std::string body = LitSetUp(layers);
        body += LitTriangle(layers, 0, facing) + Do(prefix + "light_define_ambient", {Number(0x00404080)}) +
                LitTriangle(layers, 8, facing);
        EXPECT_EQ(ShownPixels(OnSurface(kGrey, body, {{2, 2}, {10, 2}}), layers), (Pixels{"0,0,0", "128,64,64"}));
    }
}

// Legacy fog distances are 16-bit: 70000 wraps to 4464 and 65536 to 0. A
// fog starting there, well before the depth of 16000 at which the 2D view
// draws, covers what is drawn fully.
TEST(RunDrawReadBack, LegacyFogDistancesWrapToSixteenBits)
{
    constexpr int kFog = 0xFF0000;  // blue
    struct Case {
        int start, end;
        const char* expected;
    };
    const Case cases[] = {
        {70000, 10, "0,0,255"},
        {65536, 65537, "0,0,255"},
        {20000, 30000, "255,255,255"},  // beyond the depth drawn at: no fog
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        const std::string body =
            Do("d3d_set_fog", {Number(1), Number(kFog), Number(c.start), Number(c.end)}) +
            Do("draw_set_colour", {Number(kWhite)}) +
            Do("draw_rectangle", {Number(0), Number(0), Number(16), Number(16), Number(0)});
        EXPECT_EQ(ShownPixels(OnSurface(kGrey, body, {{8, 8}})), Pixels{c.expected});
    }
}

// A pop at the bottom of the GPU state stack loads the bottom entry: what
// the first push stored there, or the defaults when nothing was pushed.
TEST(RunDrawReadBack, APopAtTheBottomOfTheStateStackLoadsTheBottomEntry)
{
    const auto blend = [](int mode) { return Do("gpu_set_blendmode", {Number(mode)}); };
    const std::string push = Do("gpu_push_state", {}), pop = Do("gpu_pop_state", {});
    struct Case {
        const char* name;
        std::string states;
        const char* expected;  // red drawn over grey
    };
    const Case cases[] = {
        // Add pushed, then subtract popped twice: the second pop gives add back.
        {"after a push", blend(1) + push + blend(0) + pop + blend(3) + pop, "255,128,128"},
        {"nothing pushed", blend(3) + pop, "255,0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = c.states + Do("draw_set_colour", {Number(kRed)}) +
                                 Do("draw_rectangle", {Number(0), Number(0), Number(16), Number(16), Number(0)});
        EXPECT_EQ(ShownPixels(OnSurface(kGrey, body, {{8, 8}}), true), Pixels{c.expected});
    }
}

// A triangle list submitted from a vertex buffer of position and colour.
std::string SubmittedList(const std::string& buffer, int colour, const std::vector<Point>& points)
{
    std::string code = Set(buffer, Call("vertex_create_buffer", {})) + Do("vertex_begin", {Var(buffer), Var("fmt")});
    for (const Point& p : points)
        code += Do("vertex_position", {Var(buffer), Number(p.x), Number(p.y)}) +
                Do("vertex_colour", {Var(buffer), Number(colour), Number(1)});
    return code + Do("vertex_end", {Var(buffer)}) + Do("vertex_submit", {Var(buffer), Number(4), Number(-1)});
}

// A list's leftover vertices are dropped: the next list of the same batch
// draws as given, and no stray triangle joins the leftover to it.
TEST(RunDrawReadBack, LeftoverVerticesOfAListTouchNothingDrawnAfterThem)
{
    enum class Builder { Draw, Legacy3D, Buffer };
    struct Case {
        const char* name;
        Builder builder;
        std::vector<Point> leftover;
    };
    const Case cases[] = {
        {"draw_primitive, one left over", Builder::Draw, {{63, 31}}},
        {"draw_primitive, two left over", Builder::Draw, {{63, 31}, {62, 31}}},
        {"d3d_primitive, one left over", Builder::Legacy3D, {{63, 31}}},
        {"vertex_submit, one left over", Builder::Buffer, {{63, 31}}},
        {"vertex_submit, two left over", Builder::Buffer, {{63, 31}, {62, 31}}},
    };
    // Red's lowest bit set: the legacy 3D builder sets it in every colour given.
    constexpr int kMarkedGreen = 0x00FF01;
    const std::string format = Do("vertex_format_begin", {}) + Do("vertex_format_add_position", {}) +
                               Do("vertex_format_add_colour", {}) + Set("fmt", Call("vertex_format_end", {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point> first = {{0, 0}, {16, 0}, {0, 16}};
        first.insert(first.end(), c.leftover.begin(), c.leftover.end());
        const std::vector<Point> second = {{32, 0}, {48, 0}, {32, 16}};
        const bool legacy3D = c.builder == Builder::Legacy3D;
        const std::string body =
            c.builder == Builder::Buffer
                ? format + SubmittedList("b1", kRed, first) + SubmittedList("b2", kMarkedGreen, second)
                : Primitive(legacy3D, 4, Vertices(legacy3D, kRed, first)) +
                      Primitive(legacy3D, 4, Vertices(legacy3D, kMarkedGreen, second));
        // Inside the first and the second triangle, then where a triangle
        // from the leftover over the second list's first two vertices would lie.
        EXPECT_EQ(ShownPixels(OnSurface(kGrey, body, {{4, 4}, {34, 12}, {47, 10}})),
                  (Pixels{"255,0,0", "1,255,0", "128,128,128"}));
    }
}

// A built primitive holds at most 1,001 vertices: the 1,002nd is ignored.
TEST(RunDrawReadBack, ABuiltPrimitiveKeepsItsFirst1001Vertices)
{
    const std::string offSurface = Do("draw_vertex", {Number(-10), Number(-10)});
    const std::string body =
        Do("draw_primitive_begin", {Number(1)}) + Repeat("i", 1000, offSurface, "points") +
        Do("draw_vertex_colour", {Number(8.5), Number(8.5), Number(kGreen), Number(1)}) +
        Do("draw_vertex_colour", {Number(20.5), Number(8.5), Number(kGreen), Number(1)}) +
        Do("draw_primitive_end", {});
    EXPECT_EQ(ShownPixels(OnSurface(kGrey, body, {{8, 8}, {20, 8}})), (Pixels{"0,255,0", "128,128,128"}));
}

// draw_texture_flush keeps what surfaces hold, also the target being drawn
// into, which stays the target.
TEST(RunDrawReadBack, ATextureFlushKeepsTheContentsOfSurfaces)
{
    const std::string flush = Do("draw_texture_flush", {});
    const std::string square = Do("draw_set_colour", {Number(kGreen)}) +
                               Do("draw_rectangle", {Number(0), Number(0), Number(8), Number(8), Number(0)});
    struct Case {
        const char* name;
        std::string body, after;
        Pixels expected;  // at (4, 4) and (40, 20)
    };
    const Case cases[] = {
        {"flushed while the target", flush + square, "", {"0,255,0", "255,0,0"}},
        {"flushed after the target was reset", square, flush, {"0,255,0", "255,0,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The surface is read once its target is reset and the flush is done.
        const std::string code = OnSurface(kRed, c.body, {}) + c.after +
                                 Show("PIXEL ", Call("surface_getpixel", {Var("s"), Number(4), Number(4)})) +
                                 Show("PIXEL ", Call("surface_getpixel", {Var("s"), Number(40), Number(20)}));
        EXPECT_EQ(ShownPixels(code), c.expected);
    }
}

// Slots draw with the blend the game has set, whatever blend mode the
// skeleton gives them: a green slot covers grey alike under each.
TEST(RunDrawReadBack, SkeletonSlotsDrawWithTheBlendInForceWhateverTheirMode)
{
    for (const char* mode : {"", "additive", "multiply", "screen"}) {
        SCOPED_TRACE(*mode ? mode : "normal");
        const std::string blend = *mode ? std::string(R"("blend":")") + mode + "\"," : "";
        const std::string body = Do("draw_skeleton", {Number(0), Text(""), Text(""), Number(0), Number(16), Number(16),
                                                      Number(1), Number(1), Number(0), Number(kWhite), Number(1)});
        EXPECT_EQ(ShownPixels(OnSurface(kGrey, body, {{16, 16}}), false, {SlotSkeleton(blend)}),
                  Pixels{"0,140,0"});
    }
}

}  // namespace QS_FILE_ID
