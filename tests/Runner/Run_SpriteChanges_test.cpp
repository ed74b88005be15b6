// Sprites made and changed while a game runs, read back at once by the game
// through the real runner: copies of sprites made from surfaces, the
// bounding boxes of the instances that use a changed sprite, and sprites
// drawn with negative scales near the edge of what is drawn into. Each game
// does its work in one create event and shows "ROW <tag> <values>" lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ImageFixtures.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace gamecode;

namespace {

// Colours as 0xBBGGRR, as surface_getpixel answers them.
constexpr int kRed = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// A size x size PNG of one opaque colour.
void WriteSquare(const TempFolder& dir, const std::string& name, int size, int colour)
{
    ImageFixtures::Bytes rgba;
    for (int i = 0; i < size * size; ++i)
        rgba.insert(rgba.end(), {uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t(colour >> 16), 255});
    const ImageFixtures::Bytes png = ImageFixtures::EncodeRgbaPng(size, size, rgba);
    dir.Write(name, std::string(png.begin(), png.end()));
}

// Every game's files: green32.png (32 x 32), red8.png and red16.png.
void WriteSquares(const TempFolder& dir)
{
    WriteSquare(dir, "green32.png", 32, kGreen);
    WriteSquare(dir, "red8.png", 8, kRed);
    WriteSquare(dir, "red16.png", 16, kRed);
}

std::string Add(const std::string& name, const std::string& file, int xorig = 0, int yorig = 0)
{
    return Set(name, Call("sprite_add", {Text(file), Number(1), Number(0), Number(0), Number(xorig), Number(yorig)}));
}

// global.<name> = a new w x h surface cleared to colour with alpha, where the
// rectangle red (x1, y1, x2, y2), when given, is filled opaque red.
std::string Surface(const std::string& name, int w, int h, int colour, double alpha, const std::vector<int>& red = {})
{
    std::string code = Set(name, Call("surface_create", {Number(w), Number(h)})) + Do("surface_set_target", {Var(name)}) +
                       Do("draw_clear_alpha", {Number(colour), Number(alpha)});
    if (!red.empty())
        code += Do("draw_set_colour", {Number(kRed)}) +
                Do("draw_rectangle", {Number(red[0]), Number(red[1]), Number(red[2]), Number(red[3]), Number(0)});
    return code + Do("surface_reset_target", {});
}

// global.<name> = a sprite made from such a surface, with this origin; with
// removeBack the colour of its bottom-left pixel is taken away.
std::string FromSurface(const std::string& name, int w, int h, int colour, double alpha, int xorig = 0,
                        int yorig = 0, const std::vector<int>& red = {}, bool removeBack = false)
{
    return Surface("surf", w, h, colour, alpha, red) +
           Set(name, Call("sprite_create_from_surface", {Var("surf"), Number(0), Number(0), Number(w), Number(h),
                                                         Number(removeBack), Number(0), Number(xorig), Number(yorig)})) +
           Do("surface_free", {Var("surf")});
}

// show_debug_message("ROW <tag> v1 v2 ...").
std::string Row(const std::string& tag, const std::vector<std::string>& values)
{
    std::string text = Text("ROW " + tag);
    for (const std::string& v : values) text += Text(" ") + "add.v.v\n" + v + "call.i @string 1\nadd.v.v\n";
    return Do("show_debug_message", {text});
}

// Draws onto global.probe, a 64 x 64 surface cleared to transparent black.
std::string OnProbe(const std::string& draw)
{
    return Set("probe", Call("surface_create", {Number(64), Number(64)})) + Do("surface_set_target", {Var("probe")}) +
           Do("draw_clear_alpha", {Number(0), Number(0)}) + draw + Do("surface_reset_target", {});
}

std::string ProbePixel(int x, int y)
{
    return Call("surface_getpixel", {Var("probe"), Number(x), Number(y)});
}

struct Shown {
    ProcessRun run;
    std::map<std::string, std::string> rows;  // tag -> the values after it

    std::string operator[](const std::string& tag) const
    {
        const auto it = rows.find(tag);
        return it == rows.end() ? "<not shown>" : it->second;
    }
};

// Runs a game before layers whose create event runs code and then ends the
// game, from a folder holding the squares' files.
Shown RunGame(const std::string& code)
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code + Do("game_end", {}));
    EXPECT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    TempFolder dir;
    WriteSquares(dir);
    Shown shown;
    shown.run = testgames::RunLogged(dir, testgames::WriteBytecodeGame(game));
    EXPECT_EQ(shown.run.exitCode, 0) << shown.run.Describe();
    for (std::string line : shown.run.Lines("ROW ")) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        const std::string rest = line.substr(4);
        const size_t space = rest.find(' ');
        shown.rows[rest.substr(0, space)] = space == std::string::npos ? "" : rest.substr(space + 1);
    }
    return shown;
}

void Expect(const Shown& shown, const std::vector<std::pair<std::string, std::string>>& expected)
{
    for (const auto& [tag, values] : expected) EXPECT_EQ(shown[tag], values) << tag << "\n" << shown.run.Describe();
}

}  // namespace

// A sprite made from a surface is the sprite its index names for every
// reader: its copy has its size, origin, frames and pixels, never those of
// sprite 0 (here a green 32 x 32 square with its origin at its centre).
TEST(RunSpriteChanges, CopiesOfSpritesMadeFromSurfacesCopyThem)
{
    const auto info = [](const std::string& sprite) {
        return std::vector<std::string>{Call("sprite_get_width", {Var(sprite)}), Call("sprite_get_height", {Var(sprite)}),
                                        Call("sprite_get_xoffset", {Var(sprite)}),
                                        Call("sprite_get_yoffset", {Var(sprite)}),
                                        Call("sprite_get_number", {Var(sprite)})};
    };
    const std::string code =
        Add("zero", "green32.png", 16, 16) + FromSurface("made", 8, 6, kRed, 1, 2, 3) +
        Set("copy", Call("sprite_duplicate", {Var("made")})) + Row("copy", info("copy")) +
        // Drawn at (10, 10) with origin (2, 3) it covers (8, 7)-(15, 12).
        OnProbe(Do("draw_sprite", {Var("copy"), Number(0), Number(10), Number(10)})) +
        Row("drawn", {ProbePixel(8, 7), ProbePixel(15, 12), ProbePixel(20, 20)}) +
        // Merged to three frames, its copy has three.
        FromSurface("three", 8, 6, kRed, 1) + Do("sprite_merge", {Var("three"), Var("made")}) +
        Do("sprite_merge", {Var("three"), Var("made")}) +
        Set("copy3", Call("sprite_duplicate", {Var("three")})) + Row("copy3", info("copy3")) +
        // A copy of the copy, and a sprite assigned from it, are the same.
        Set("again", Call("sprite_duplicate", {Var("copy")})) + Row("again", info("again")) +
        Add("target", "red16.png") + Do("sprite_assign", {Var("target"), Var("copy")}) +
        Row("assigned", info("target"));
    const Shown shown = RunGame(code);
    Expect(shown, {{"copy", "8 6 2 3 1"},
                   {"drawn", std::to_string(kRed) + " " + std::to_string(kRed) + " 0"},
                   {"copy3", "8 6 0 0 3"},
                   {"again", "8 6 2 3 1"},
                   {"assigned", "8 6 2 3 1"}});
}

// Every built-in that changes what a sprite's box is (origin, mask box,
// frames, the sprite itself) gives the instances that use it their new box
// at once, for bbox_* and the collision queries, the instance unmoved at
// (100, 100). Each row: the box, then collision_point at a point inside the
// new box and at one outside it, inside the old box where that reaches
// further (the instance's id, or -4). The box is read, and the collision
// index filled, before the change, so that a stale box would stay.
TEST(RunSpriteChanges, InstancesThatUseAChangedSpriteHaveItsNewBoxAtOnce)
{
    struct Case {
        const char* tag;
        std::string make;    // makes global.s, the sprite the instance uses
        std::string change;  // changes it
        const char* box;
        std::pair<int, int> inside, outside;
        bool maskOnly = false;  // the instance shows sprite 0 and takes its mask from s
    };
    const std::string offset = Do("sprite_set_offset", {Var("s"), Number(4), Number(4)});
    // An 8 x 8 sprite whose box is its red square at (2, 2)-(5, 5): the black around it is taken away.
    const std::string partial = FromSurface("s", 8, 8, 0, 1, 0, 0, {2, 2, 5, 5}, true);
    const std::vector<Case> cases = {
        {"offset.surface", FromSurface("s", 8, 8, kRed, 1), offset, "96 96 103 103", {97, 97}, {105, 105}},
        {"offset.added", Add("s", "red8.png"), offset, "96 96 103 103", {97, 97}, {105, 105}},
        {"offset.mask", Add("s", "red8.png"), offset, "96 96 103 103", {97, 97}, {105, 105}, true},
        {"mask", Add("s", "red8.png"),
         Do("sprite_collision_mask", {Var("s"), Number(0), Number(2), Number(2), Number(2), Number(5), Number(5),
                                      Number(1), Number(0)}),
         "102 102 105 105", {103, 103}, {100, 100}},
        {"replace", Add("s", "red8.png"),
         Do("sprite_replace", {Var("s"), Text("red16.png"), Number(1), Number(0), Number(0), Number(0), Number(0)}),
         "100 100 115 115", {112, 112}, {99, 99}},
        {"assign", Add("s", "red8.png"), Add("big", "red16.png") + Do("sprite_assign", {Var("s"), Var("big")}),
         "100 100 115 115", {112, 112}, {99, 99}},
        {"merge", partial, FromSurface("full", 8, 8, kRed, 1) + Do("sprite_merge", {Var("s"), Var("full")}),
         "100 100 107 107", {100, 100}, {99, 99}},
        {"frame", partial,
         Surface("full", 8, 8, kRed, 1) + Do("sprite_add_from_surface", {Var("s"), Var("full"), Number(0), Number(0),
                                                                          Number(8), Number(8), Number(0), Number(0)}),
         "100 100 107 107", {100, 100}, {99, 99}},
        {"delete", Add("s", "red8.png"), Do("sprite_delete", {Var("s")}), "100 100 100 100", {99, 99}, {104, 104}},
    };
    const auto at = [](std::pair<int, int> p) {
        return Call("collision_point", {Number(p.first), Number(p.second), "push.v self.@object_index\n", Number(0), Number(0)});
    };
    std::string code = Add("zero", "green32.png", 16, 16) + Number(100) + "pop.v.v self.@x\n" + Number(100) +
                       "pop.v.v self.@y\n" + Row("id", {"push.v self.@id\n"});
    for (const Case& c : cases) {
        const std::string use = c.maskOnly ? Var("s") + "pop.v.v self.@mask_index\n" + Var("zero") +
                                                 "pop.v.v self.@sprite_index\n"
                                           : Number(-1) + "pop.v.v self.@mask_index\n" + Var("s") +
                                                 "pop.v.v self.@sprite_index\n";
        code += c.make + use + "push.v self.@bbox_left\npopz.v\n" +
                Call("collision_point", {Number(0), Number(0), "push.v self.@object_index\n", Number(0), Number(0)}) +
                "popz.v\n" + c.change +
                Row(c.tag, {"push.v self.@bbox_left\n", "push.v self.@bbox_top\n", "push.v self.@bbox_right\n",
                            "push.v self.@bbox_bottom\n", at(c.inside), at(c.outside)});
    }
    const Shown shown = RunGame(code);
    const std::string id = shown["id"];
    for (const Case& c : cases) {
        // A box of no sprite is the instance's position alone, which no point query finds.
        const std::string hit = std::string(c.tag) == "delete" ? "-4" : id;
        EXPECT_EQ(shown[c.tag], std::string(c.box) + " " + hit + " -4") << c.tag << "\n" << shown.run.Describe();
    }
}

// draw_sprite_general with negative scales lays the part out on the other
// side of (x, y); it is drawn wherever it reaches into the surface, also at
// the surface's corners and edges.
TEST(RunSpriteChanges, SpritesWithNegativeScalesAreDrawnWhereTheyReachIntoTheTarget)
{
    struct Case {
        const char* tag;
        double x, y, xscale, yscale;
        std::pair<int, int> read;
    };
    const std::vector<Case> cases = {
        {"both", 64, 64, -1, -1, {60, 60}},      // covers (56, 56)-(63, 63)
        {"mirrored", 71, 20, -1, 1, {63, 24}},   // covers (63, 20)-(70, 27)
        {"flipped", 20, 71, 1, -1, {24, 63}},    // covers (20, 63)-(27, 70)
        {"doubled", 70, 70, -2, -2, {56, 56}},   // covers (54, 54)-(69, 69)
        {"corner", 0, 0, -1, -1, {0, 0}},        // wholly outside: nothing
    };
    std::string code = Add("red", "red8.png");
    for (const Case& c : cases) {
        const std::string white = Number(kWhite);
        code += OnProbe(Do("draw_sprite_general", {Var("red"), Number(0), Number(0), Number(0), Number(8), Number(8),
                                                   Number(c.x), Number(c.y), Number(c.xscale), Number(c.yscale),
                                                   Number(0), white, white, white, white, Number(1)})) +
                Row(c.tag, {ProbePixel(c.read.first, c.read.second)}) + Do("surface_free", {Var("probe")});
    }
    const Shown shown = RunGame(code);
    Expect(shown, {{"both", std::to_string(kRed)},
                   {"mirrored", std::to_string(kRed)},
                   {"flipped", std::to_string(kRed)},
                   {"doubled", std::to_string(kRed)},
                   {"corner", "0"}});
}

}  // namespace QS_FILE_ID
