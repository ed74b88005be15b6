// Which pixels a drawing lights, in a game file run by the real runner: every
// kind of primitive, and the outlines of circles, ellipses and rounded
// rectangles at the circle precisions 4, 24 and 64, at a whole, a half, a
// quarter and a negative position,
// drawn into the window, into a surface read back whole and into a surface
// read back through a buffer. A pixel whose centre lies on a top or left
// edge is lit and one on a bottom or right edge is not; a line along the
// border of two rows or columns lights the upper row or the left column;
// and nothing from outside a sprite's page entry ever shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Graphics/ReadPNG.h"
#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ImageFixtures.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

constexpr int kSize = 40;       // every target: the window, each case's surface
constexpr int kSprite = 16;     // the sprite's side; its page entry lies at (8, 8) of a magenta page
constexpr int kSource = 12;     // the side of the surface drawn as a primitive
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kMagenta = 0xFF00FF;

// An image of 0xRRGGBB pixels, kSize square.
using Image = std::vector<uint32_t>;

struct P {
    double x, y;
};

// The sprite's texel (x, y): red and green count the column and the row.
uint32_t SpriteTexel(int x, int y)
{
    return static_cast<uint32_t>(16 * x + 8) << 16 | static_cast<uint32_t>(16 * y + 8) << 8 | 0x80;
}
// The drawn surface: red, with a green 6 x 6 block at its top-left.
uint32_t SourceTexel(int x, int y) { return x < 6 && y < 6 ? 0x00FF00 : 0xFF0000; }

// --- the rules the pixels must follow ---

// Positions snap to 1/256 of a pixel before they are rasterised.
double Snap(double v) { return std::nearbyint(v * 256) / 256; }

// Lights the pixels whose centres lie inside the triangle, or on a top edge
// (horizontal, the third corner below it) or a left edge (the inside to its
// right).
void FillTriangle(Image& image, P a, P b, P c, uint32_t colour)
{
    a = {Snap(a.x), Snap(a.y)};
    b = {Snap(b.x), Snap(b.y)};
    c = {Snap(c.x), Snap(c.y)};
    const auto cross = [](P o, P p, P q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    const double area = cross(a, b, c);
    if (area == 0) return;
    const P corners[3] = {a, b, c};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const P centre{x + 0.5, y + 0.5};
            bool inside = true;
            for (int e = 0; e < 3 && inside; ++e) {
                const P p = corners[e], q = corners[(e + 1) % 3], o = corners[(e + 2) % 3];
                const double side = cross(p, q, centre) * (area > 0 ? 1 : -1);
                if (side > 0) continue;
                const bool top = p.y == q.y && o.y > p.y;
                const bool left = p.y != q.y && p.x + (q.x - p.x) * (o.y - p.y) / (q.y - p.y) < o.x;
                inside = side == 0 && (top || left);
            }
            if (inside) image[static_cast<size_t>(y * kSize + x)] = colour;
        }
}

// A point lights the one pixel whose centre lies in the unit square around
// it, its top and left edges included.
void FillPoint(Image& image, P p, uint32_t colour)
{
    const int x = static_cast<int>(std::ceil(p.x - 1)), y = static_cast<int>(std::ceil(p.y - 1));
    if (x >= 0 && x < kSize && y >= 0 && y < kSize) image[static_cast<size_t>(y * kSize + x)] = colour;
}

// A line lights the pixels whose diamond (|dx| + |dy| < 1/2 around the
// centre) it leaves, snapped and moved a hair to the left and a hair's
// square up; the pixel it ends in stays dark.
void DrawLine(Image& image, P a, P b, uint32_t colour)
{
    constexpr double kHair = 1e-6;
    a = {Snap(a.x) - kHair, Snap(a.y) - kHair * kHair};
    b = {Snap(b.x) - kHair, Snap(b.y) - kHair * kHair};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const P centre{x + 0.5, y + 0.5};
            const auto distance = [&](double t) {
                return std::fabs(a.x + (b.x - a.x) * t - centre.x) + std::fabs(a.y + (b.y - a.y) * t - centre.y);
            };
            // The distance is convex along the line and bends only where x or y meets the centre's.
            std::vector<double> ts = {0, 1};
            if (b.x != a.x) ts.push_back((centre.x - a.x) / (b.x - a.x));
            if (b.y != a.y) ts.push_back((centre.y - a.y) / (b.y - a.y));
            bool meets = false;
            for (const double t : ts) meets = meets || (t >= 0 && t <= 1 && distance(t) < 0.5);
            if (meets && distance(1) >= 0.5) image[static_cast<size_t>(y * kSize + x)] = colour;
        }
}

// A line strip: each segment by the line rule, so a vertex's pixel, where
// one segment ends, is lit when the next segment leaves its diamond.
void DrawStrip(Image& image, const std::vector<P>& vertices)
{
    for (size_t i = 0; i + 1 < vertices.size(); ++i) DrawLine(image, vertices[i], vertices[i + 1], kWhite);
}

// Entry i of the drawer's table of n steps round the circle, in single precision.
P CircleEntry(int n, int i)
{
    const float a = static_cast<float>(2 * i) * 3.1415927f / static_cast<float>(n);
    return {static_cast<float>(std::cos(static_cast<double>(a))), static_cast<float>(std::sin(static_cast<double>(a)))};
}

// The outline strip of the ellipse in the box, with the drawer's arithmetic.
std::vector<P> EllipseStrip(float x1, float y1, float x2, float y2, int n)
{
    const float cx = ((x1 + 1) + (x2 + 1)) / 2, cy = ((y1 + 1) + (y2 + 1)) / 2;
    const float rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    std::vector<P> strip;
    for (int i = 0; i <= n; ++i) {
        const P e = CircleEntry(n, i);
        strip.push_back({cx + static_cast<float>(e.x) * rx, cy + static_cast<float>(e.y) * ry});
    }
    return strip;
}

// The outline strip of the rounded rectangle from (x1, y1) to (x2, y2) with
// corners of rx x ry: an integral right or bottom edge moves by 0.01, and
// the four quarter arcs are joined by the straight edges.
std::vector<P> RoundRectStrip(float x1, float y1, float x2, float y2, float rx, float ry, int n)
{
    const auto nudge = [](float v) { return v == std::trunc(std::floor(v)) ? v + 0.01f : v; };
    x2 = nudge(x2);
    y2 = nudge(y2);
    const float cx = ((x1 + 1) + (x2 + 1)) / 2, cy = ((y1 + 1) + (y2 + 1)) / 2;
    const float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    const float ax = std::fmin(w, rx) / 2, ay = std::fmin(h, ry) / 2, dx = w / 2 - ax, dy = h / 2 - ay;
    const float centresX[4] = {cx + dx, cx - dx, cx - dx, cx + dx}, centresY[4] = {cy + dy, cy + dy, cy - dy, cy - dy};
    std::vector<P> strip;
    for (int quarter = 0; quarter < 4; ++quarter)
        for (int i = quarter * n / 4; i <= (quarter + 1) * n / 4; ++i) {
            const P e = CircleEntry(n, i);
            strip.push_back({centresX[quarter] + static_cast<float>(e.x) * ax, centresY[quarter] + static_cast<float>(e.y) * ay});
        }
    strip.push_back(strip.front());
    return strip;
}

float F(double v) { return static_cast<float>(v); }

// Outlines at each circle precision: a circle of radius 12 whose vertices
// lie on pixel centres at the half position (and on pixel corners at the
// whole one), an ellipse and a rounded rectangle. The ellipse's and the
// corners' radii differ, so that the chords of precision 4 do not run
// through the corners of diamonds, where the rasteriser settles the tie by
// the line's direction.
template <int N>
void ExpectCircleOutline(Image& image, P p)
{
    const float x = F(p.x + 11), y = F(p.y + 11), r = 12;
    DrawStrip(image, EllipseStrip(x - r, y - r, x + r, y + r, N));
}
template <int N>
void ExpectEllipseOutline(Image& image, P p)
{
    DrawStrip(image, EllipseStrip(F(p.x + 2), F(p.y + 4), F(p.x + 26), F(p.y + 20), N));
}
template <int N>
void ExpectRoundRectOutline(Image& image, P p)
{
    DrawStrip(image, RoundRectStrip(F(p.x), F(p.y), F(p.x + 24), F(p.y + 16), 10, 6, N));
}
std::string CircleOutline(P p) { return Do("draw_circle", {Number(p.x + 11), Number(p.y + 11), Number(12), Number(1)}); }
std::string EllipseOutline(P p)
{
    return Do("draw_ellipse", {Number(p.x + 2), Number(p.y + 4), Number(p.x + 26), Number(p.y + 20), Number(1)});
}
std::string RoundRectOutline(P p)
{
    return Do("draw_roundrect_ext",
              {Number(p.x), Number(p.y), Number(p.x + 24), Number(p.y + 16), Number(10), Number(6), Number(1)});
}

// A textured quad of side texels from (left, top), point-sampled: pixel
// centres on its top and left edges belong to it and take its first texels.
template <typename Texel>
void FillQuad(Image& image, P at, int side, Texel texel)
{
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double u = x + 0.5 - at.x, v = y + 0.5 - at.y;
            if (u >= 0 && u < side && v >= 0 && v < side)
                image[static_cast<size_t>(y * kSize + x)] = texel(static_cast<int>(u), static_cast<int>(v));
        }
}

// --- the cases ---

struct Primitive {
    const char* name;
    std::string (*code)(P at);
    // The expected image at a position; null for text, which must show at a
    // position what it shows at the whole position the quad rule rounds to.
    void (*expect)(Image& image, P at);
    int precision = 24;  // of circles, set before the drawing
};

std::string N(double v) { return Number(v); }

const Primitive kPrimitives[] = {
    {"point", [](P p) { return Do("draw_point", {N(p.x), N(p.y)}); },
     [](Image& im, P p) { FillPoint(im, {p.x + 1, p.y + 1}, kWhite); }},
    {"lines", [](P p) {
         return Do("draw_line", {N(p.x), N(p.y), N(p.x + 12), N(p.y)}) +
                Do("draw_line", {N(p.x), N(p.y + 2), N(p.x), N(p.y + 12)});
     },
     [](Image& im, P p) {
         DrawLine(im, {p.x + 1, p.y + 1}, {p.x + 13, p.y + 1}, kWhite);
         DrawLine(im, {p.x + 1, p.y + 3}, {p.x + 1, p.y + 13}, kWhite);
     }},
    {"rectangle outline", [](P p) { return Do("draw_rectangle", {N(p.x), N(p.y), N(p.x + 12), N(p.y + 8), N(1)}); },
     [](Image& im, P p) {
         const P c[] = {{p.x + 1, p.y + 1}, {p.x + 13, p.y + 1}, {p.x + 13, p.y + 9}, {p.x + 1, p.y + 9}};
         for (int i = 0; i < 4; ++i) DrawLine(im, c[i], c[(i + 1) % 4], kWhite);
         for (const P& corner : c) FillPoint(im, corner, kWhite);
     }},
    {"filled rectangle", [](P p) { return Do("draw_rectangle", {N(p.x), N(p.y), N(p.x + 12), N(p.y + 8), N(0)}); },
     [](Image& im, P p) {
         FillTriangle(im, {p.x, p.y}, {p.x + 13, p.y}, {p.x + 13, p.y + 9}, kWhite);
         FillTriangle(im, {p.x + 13, p.y + 9}, {p.x, p.y + 9}, {p.x, p.y}, kWhite);
     }},
    {"triangle",
     [](P p) { return Do("draw_triangle", {N(p.x), N(p.y), N(p.x + 12), N(p.y), N(p.x), N(p.y + 12), N(0)}); },
     [](Image& im, P p) { FillTriangle(im, {p.x + 1, p.y + 1}, {p.x + 13, p.y + 1}, {p.x + 1, p.y + 13}, kWhite); }},
    {"circle", [](P p) { return Do("draw_circle", {N(p.x + 8), N(p.y + 8), N(6), N(0)}); },
     [](Image& im, P p) {
         // The table of 24 steps and the arithmetic of the drawer, in single precision.
         const float cx = static_cast<float>(p.x + 9), cy = static_cast<float>(p.y + 9), r = 6;
         const auto corner = [&](int i) {
             const float a = static_cast<float>(2 * i) * 3.1415927f / 24.0f;
             return P{cx + static_cast<float>(std::cos(static_cast<double>(a))) * r,
                      cy + static_cast<float>(std::sin(static_cast<double>(a))) * r};
         };
         for (int i = 0; i < 24; ++i) FillTriangle(im, {cx, cy}, corner(i), corner(i + 1), kWhite);
     }},
    {"sprite", [](P p) { return Do("draw_sprite", {N(0), N(0), N(p.x), N(p.y)}); },
     [](Image& im, P p) { FillQuad(im, p, kSprite, SpriteTexel); }},
    {"text", [](P p) { return Do("draw_text", {N(p.x), N(p.y), Text("HIH")}); }, nullptr},
    {"surface", [](P p) { return Do("draw_surface", {Var("source"), N(p.x), N(p.y)}); },
     [](Image& im, P p) { FillQuad(im, p, kSource, SourceTexel); }},
    {"triangle outline",
     [](P p) { return Do("draw_triangle", {N(p.x), N(p.y), N(p.x + 12), N(p.y + 5), N(p.x + 3), N(p.y + 14), N(1)}); },
     [](Image& im, P p) { DrawStrip(im, {{p.x + 1, p.y + 1}, {p.x + 13, p.y + 6}, {p.x + 4, p.y + 15}, {p.x + 1, p.y + 1}}); }},
    {"circle outline at precision 4", CircleOutline, ExpectCircleOutline<4>, 4},
    {"circle outline at precision 24", CircleOutline, ExpectCircleOutline<24>, 24},
    {"circle outline at precision 64", CircleOutline, ExpectCircleOutline<64>, 64},
    {"ellipse outline at precision 4", EllipseOutline, ExpectEllipseOutline<4>, 4},
    {"ellipse outline at precision 24", EllipseOutline, ExpectEllipseOutline<24>, 24},
    {"ellipse outline at precision 64", EllipseOutline, ExpectEllipseOutline<64>, 64},
    {"rounded rectangle outline at precision 4", RoundRectOutline, ExpectRoundRectOutline<4>, 4},
    {"rounded rectangle outline at precision 24", RoundRectOutline, ExpectRoundRectOutline<24>, 24},
    {"rounded rectangle outline at precision 64", RoundRectOutline, ExpectRoundRectOutline<64>, 64},
};

struct Position {
    const char* name;
    P at;
};
const Position kPositions[] = {
    {"whole", {8, 8}}, {"half", {8.5, 8.5}}, {"quarters", {8.25, 8.75}}, {"negative", {-8.5, -8.5}}};

constexpr int kCases = static_cast<int>(std::size(kPrimitives) * std::size(kPositions));
const Primitive& PrimitiveOf(int c) { return kPrimitives[static_cast<size_t>(c) / std::size(kPositions)]; }
const Position& PositionOf(int c) { return kPositions[static_cast<size_t>(c) % std::size(kPositions)]; }

// Code that draws case c in white on black into the current target.
std::string DrawCase(int c)
{
    return Do("draw_clear_alpha", {N(kBlack), N(1)}) + Do("draw_set_colour", {N(0xFFFFFF)}) +
           Do("draw_set_circle_precision", {N(PrimitiveOf(c).precision)}) + PrimitiveOf(c).code(PositionOf(c).at);
}

// The page: magenta, with the sprite's texels at (8, 8).
gamedata::Texture SpritePage()
{
    ImageFixtures::Bytes rgba;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool in = x >= 8 && x < 8 + kSprite && y >= 8 && y < 8 + kSprite;
            const uint32_t c = in ? SpriteTexel(x - 8, y - 8) : kMagenta;
            rgba.insert(rgba.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                     static_cast<uint8_t>(c), 255});
        }
    gamedata::Texture page;
    page.image = ImageFixtures::EncodeRgbaPng(32, 32, rgba);
    return page;
}

// The game: its create event draws every case into a surface of its own,
// saves it as "s<case>.png" and copies it into a buffer saved as
// "cells.bin"; then frame by frame its draw event draws the next case into
// the window, and the step after saves the window as "w<case>.png".
std::vector<uint8_t> Game()
{
    testgames::BytecodeGameParts game;
    game.roomWidth = game.roomHeight = kSize;
    game.windowWidth = game.windowHeight = kSize;
    gamedata::SpriteEntry sprite;
    sprite.name = "spr";
    sprite.width = sprite.height = kSprite;
    sprite.bboxRight = sprite.bboxBottom = kSprite - 1;
    sprite.frames = {0u};
    sprite.plainForm = true;
    game.sprites = {sprite};
    gamedata::TexturePageEntry entry;
    entry.x = entry.y = 8;
    entry.width = entry.cropWidth = entry.fullWidth = kSprite;
    entry.height = entry.cropHeight = entry.fullHeight = kSprite;
    game.pageEntries = {entry};
    game.texturePages = {SpritePage()};

    const int bytes = kSize * kSize * 4;
    std::string create = Set("source", Call("surface_create", {N(kSource), N(kSource)})) +
                         Do("surface_set_target", {Var("source")}) + Do("draw_clear_alpha", {N(0x0000FF), N(1)}) +
                         Do("draw_set_colour", {N(0x00FF00)}) +
                         Do("draw_rectangle", {N(0), N(0), N(5), N(5), N(0)}) + Do("surface_reset_target", {}) +
                         Set("cells", Call("buffer_create", {N(kCases * bytes), N(0), N(1)}));
    for (int c = 0; c < kCases; ++c)
        create += Set("s", Call("surface_create", {N(kSize), N(kSize)})) + Do("surface_set_target", {Var("s")}) +
                  DrawCase(c) + Do("surface_reset_target", {}) +
                  Do("surface_save", {Var("s"), Text("s" + std::to_string(c) + ".png")}) +
                  Do("buffer_get_surface", {Var("cells"), Var("s"), N(0), N(c * bytes), N(0)}) +
                  Do("surface_free", {Var("s")});
    create += Do("buffer_save", {Var("cells"), Text("cells.bin")}) + Set("case", N(-1));

    const std::string saved = NewLabel("unsaved");
    const std::string step = Var("case") + N(0) + "set.v.v lt\nbt " + saved + "\n" +
                             Do("screen_save", {Text("w") + Var("case") + "call.i @string 1\nadd.v.v\n" +
                                                Text(".png") + "add.v.v\n"}) +
                             saved + ":\n" + Set("case", Var("case") + N(1) + "add.v.v\n") +
                             IfEqual(Var("case"), N(kCases), Do("game_end", {}));
    std::string draw;
    for (int c = 0; c < kCases; ++c) draw += IfEqual(Var("case"), N(c), DrawCase(c));

    testgames::CodeBuilder& code = game.code;
    game.events[0] = {{0, code.Add("gml_Object_obj_main_Create_0", create)}};
    game.events[3] = {{0, code.Add("gml_Object_obj_main_Step_0", step)}};
    game.events[8] = {{0, code.Add("gml_Object_obj_main_Draw_0", draw)}};
    EXPECT_TRUE(code.Error().empty()) << code.Error();
    return testgames::WriteBytecodeGame(game);
}

// The file of that name anywhere under the folder (the game's save area).
std::string Found(const TempFolder& dir, const std::string& name)
{
    for (const auto& file : std::filesystem::recursive_directory_iterator(dir.Path()))
        if (file.path().filename() == name) {
            std::ifstream in(file.path(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
    return {};
}

// The top-left kSize square of 8-bit RGBA rows of the given width.
Image FromRgba(const uint8_t* rgba, int width)
{
    Image image(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint8_t* p = rgba + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            image[static_cast<size_t>(y * kSize + x)] = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
        }
    return image;
}

Image FromPng(const std::string& png)
{
    int width = 0, height = 0;
    const uint8_t* rgba =
        ReadPNG_GetPixels(reinterpret_cast<const uint8_t*>(png.data()), static_cast<int>(png.size()), &width, &height, false);
    Image image = rgba && width >= kSize && height >= kSize ? FromRgba(rgba, width) : Image{};
    ReadPNG_Free();
    return image;
}

// The image as rows of '.' (black), '#' (white), 'M' (magenta) or 'o' (any other colour).
std::string Picture(const Image& image)
{
    std::string rows;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const uint32_t c = image[static_cast<size_t>(y * kSize + x)];
            rows += c == kBlack ? '.' : c == kWhite ? '#' : c == kMagenta ? 'M' : 'o';
        }
        rows += '\n';
    }
    return rows;
}

// Text at a position shows what it shows at the whole position its quads
// round to (the top-left rule takes a centre on the quad's top or left edge).
Image TextExpected(const Image& whole, P at)
{
    const int dx = static_cast<int>(std::ceil(at.x - 0.5)) - 8, dy = static_cast<int>(std::ceil(at.y - 0.5)) - 8;
    Image image(kSize * kSize, kBlack);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sx < kSize && sy >= 0 && sy < kSize)
                image[static_cast<size_t>(y * kSize + x)] = whole[static_cast<size_t>(sy * kSize + sx)];
        }
    return image;
}
}  // namespace

TEST(RunPixelCentreTable, EveryPrimitiveLightsThePixelsOfTheTopLeftRuleInEveryTarget)
{
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, Game(), "-headless -output " + ShellQuote(dir / "out.log"));
    ASSERT_EQ(run.exitCode, 0) << run.Describe() << dir.Read("out.log");
    const std::string cells = Found(dir, "cells.bin");
    ASSERT_EQ(cells.size(), static_cast<size_t>(kCases * kSize * kSize * 4));

    const char* const kTargets[] = {"window", "surface", "surface through a buffer"};
    for (int t = 0; t < 3; ++t) {
        std::vector<Image> shown(kCases);
        for (int c = 0; c < kCases; ++c) {
            const std::string n = std::to_string(c);
            shown[static_cast<size_t>(c)] =
                t == 0   ? FromPng(Found(dir, "w" + n + ".png"))
                : t == 1 ? FromPng(Found(dir, "s" + n + ".png"))
                         : FromRgba(reinterpret_cast<const uint8_t*>(cells.data()) + c * kSize * kSize * 4, kSize);
        }
        for (int c = 0; c < kCases; ++c) {
            const Primitive& primitive = PrimitiveOf(c);
            const Position& position = PositionOf(c);
            SCOPED_TRACE(std::string(kTargets[t]) + ", " + primitive.name + " at the " + position.name + " position");
            const Image& image = shown[static_cast<size_t>(c)];
            ASSERT_EQ(image.size(), static_cast<size_t>(kSize * kSize)) << "not read";
            Image expected(kSize * kSize, kBlack);
            if (primitive.expect) primitive.expect(expected, position.at);
            else expected = TextExpected(shown[static_cast<size_t>(c - c % std::size(kPositions))], position.at);
            EXPECT_EQ(Picture(image), Picture(expected));
            for (size_t i = 0; i < image.size(); ++i)
                if (image[i] != expected[i]) {
                    ADD_FAILURE() << "pixel (" << i % kSize << ", " << i / kSize << ") shows " << std::hex << image[i]
                                  << ", not " << expected[i];
                    break;
                }
        }
        EXPECT_NE(Picture(shown[static_cast<size_t>(7 * std::size(kPositions))]), Picture(Image(kSize * kSize, kBlack)))
            << "the text at the whole position shows";
    }
}

}  // namespace QS_FILE_ID
