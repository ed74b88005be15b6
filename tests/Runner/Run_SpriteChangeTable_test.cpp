// Every reader of a sprite against every way a game makes or changes one at
// run time, in one game file run by the real runner.
//
// Each way ends, unless it says otherwise, with the same sprite: one 16 x 16
// frame holding a red L (x 4..11 at rows 4..7, x 4..7 at rows 8..11) on
// clear pixels, origin (8, 8), box 4..11 both ways. The ways that change a
// sprite change one that an instance already shows and whose box it has
// already computed, so every reader of that instance must see the change
// at once: its box is computed from the sprite as it is now, whichever
// built-in changed it (sprite_assign, sprite_replace, sprite_merge and
// sprite_collision_mask as well as sprite_set_offset). A sprite's reach on
// screen is measured by the magnitudes of its scales, so a mirrored sprite
// whose frame is on screen is drawn. A deleted sprite's index stays empty
// after another sprite is added, and an instance left showing it has the
// box of an instance without a sprite. The game file's own L, unchanged, is
// the control; sprite_save writes nothing of it (its frames are on a
// texture page) until it is duplicated. The game file's first sprite, a
// blue 32 x 32 with origin (16, 16), is one that no way ends with.
//
// The readers: the sprite_get_* built-ins, bbox_* of an instance at
// (100, 100) using the sprite, precise collision_point at an opaque pixel,
// at a clear pixel inside the box and at a pixel outside the box but inside
// the frame, place_meeting of a second instance whose opaque pixels meet
// only the first's clear ones, drawing read back through a surface
// (draw_sprite of frames 0
// and 1, draw_sprite_general mirrored at the surface's corner), a
// duplicate's fields and pixels, and sprite_save read back with sprite_add.
// A pixel reads R (opaque red), B (opaque blue), C (clear) or its number.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/CellTables.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ImageFixtures.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

ImageFixtures::Bytes LPixels()
{
    ImageFixtures::Bytes rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool red = (x >= 4 && x <= 11 && y >= 4 && y <= 7) || (x >= 4 && x <= 7 && y >= 8 && y <= 11);
            rgba.insert(rgba.end(), {uint8_t(red ? 255 : 0), 0, 0, uint8_t(red ? 255 : 0)});
        }
    return rgba;
}

ImageFixtures::Bytes BluePixels()
{
    ImageFixtures::Bytes rgba;
    for (int i = 0; i < 24 * 12; ++i) rgba.insert(rgba.end(), {0, 0, 255, 255});
    return rgba;
}

const std::string kSpr = Var("spr"), kInst = Var("inst");

std::string Str(const std::string& value) { return value + "call.i @string 1\n"; }

// A sprite cut from a surface showing the L, with remove back and the origin given.
std::string FromSurface(const std::string& into, int xo, int yo)
{
    return Set("surf", Call("surface_create", {Number(16), Number(16)})) + Do("surface_set_target", {Var("surf")}) +
           Do("draw_clear_alpha", {Number(0), Number(0)}) +
           Do("draw_sprite", {Var("srcL"), Number(0), Number(0), Number(0)}) + Do("surface_reset_target", {}) +
           Set(into, Call("sprite_create_from_surface", {Var("surf"), Number(0), Number(0), Number(16), Number(16),
                                                         Number(1), Number(0), Number(xo), Number(yo)})) +
           Do("surface_free", {Var("surf")});
}
std::string Add(const std::string& into, const std::string& file, bool removeBack, int xo, int yo)
{
    return Set(into,
               Call("sprite_add", {Text(file), Number(1), Number(removeBack), Number(0), Number(xo), Number(yo)}));
}

// What the sprite reads after a way, reader by reader.
struct Shown {
    std::string fields = "1 1 16 16 8 8", box = "4 4 11 11 1", instanceBox = "96 96 103 103", collisions = "1 0 0",
                meeting = "0", drawn = "R C R", mirrored = "R C R", duplicate = "1 16 16 8 8 R C R",
                saved = "16 16 R C";
};

struct Way {
    const char* name;
    std::string make;    // leaves the sprite in global.spr
    std::string change;  // once an instance shows it
    Shown shown;
};

std::vector<Way> Ways()
{
    Shown imprecise;  // box collisions only
    imprecise.box = "4 4 11 11 0";
    imprecise.collisions = "1 1 0";
    imprecise.meeting = "1";
    // sprite_save has no pixels of a sprite of the game file to write
    // until it is duplicated.
    Shown fromFile = imprecise;
    fromFile.saved = "-1 -1 C C";
    Shown merged;
    merged.fields = "1 2 16 16 8 8";
    merged.box = "0 0 15 15 1";
    merged.instanceBox = "92 92 107 107";
    merged.drawn = "R C B";
    merged.duplicate = "2 16 16 8 8 R C B";
    Shown masked;
    masked.box = "0 0 15 15 1";
    masked.instanceBox = "92 92 107 107";
    masked.collisions = "1 1 1";
    masked.meeting = "1";
    Shown deleted = {"0 -1 -1 -1 -1 -1", "-1 -1 -1 -1 -1", "100 100 100 100", "0 0 0", "0",
                     "C C C",             "C C C",          "-1 -1 -1 -1 -1 C C C", "-1 -1 C C"};
    return {
        {"the game file's own sprite, unchanged", Set("spr", Number(1)), "", fromFile},
        {"sprite_add", Add("spr", "l.png", true, 8, 8), "", imprecise},
        {"sprite_create_from_surface", FromSurface("spr", 8, 8), "", {}},
        {"sprite_duplicate of a sprite of the game file", Set("spr", Call("sprite_duplicate", {Number(1)})), "",
         imprecise},
        {"sprite_duplicate of a sprite made from a surface",
         FromSurface("src", 8, 8) + Set("spr", Call("sprite_duplicate", {Var("src")})), "", {}},
        {"sprite_merge of a blue sprite into it", FromSurface("spr", 8, 8) + Add("blue", "blue.png", false, 0, 0),
         Do("sprite_merge", {kSpr, Var("blue")}), merged},
        {"sprite_assign of it over a blue sprite", Add("spr", "blue.png", false, 0, 0) + FromSurface("src", 8, 8),
         Do("sprite_assign", {kSpr, Var("src")}), {}},
        {"sprite_replace of a blue sprite by it", Add("spr", "blue.png", false, 0, 0),
         Do("sprite_replace", {kSpr, Text("l.png"), Number(1), Number(1), Number(0), Number(8), Number(8)}), {}},
        {"sprite_set_offset from (0, 0)", FromSurface("spr", 0, 0),
         Do("sprite_set_offset", {kSpr, Number(8), Number(8)}), {}},
        {"sprite_collision_mask, full box and rectangle", FromSurface("spr", 8, 8),
         Do("sprite_collision_mask", {kSpr, Number(0), Number(1), Number(0), Number(0), Number(0), Number(0), Number(1),
                                      Number(0)}),
         masked},
        {"sprite_delete", FromSurface("spr", 8, 8), Do("sprite_delete", {kSpr}), deleted},
        {"sprite_delete, then sprite_add", FromSurface("spr", 8, 8),
         Do("sprite_delete", {kSpr}) + Add("newer", "blue.png", false, 0, 0), deleted},
    };
}

// Pixels of a 32 x 16 surface after draw, at the points, as R, B, C or a number.
std::string Pixels(const std::string& draw, const std::vector<std::pair<int, int>>& points)
{
    std::vector<std::string> reads;
    for (const auto& [x, y] : points)
        reads.push_back(Call("scr_px", {Call("surface_getpixel_ext", {Var("surf"), Number(x), Number(y)})}));
    return Set("surf", Call("surface_create", {Number(32), Number(16)})) + Do("surface_set_target", {Var("surf")}) +
           Do("draw_clear_alpha", {Number(0), Number(0)}) + draw + Do("surface_reset_target", {}) +
           Set("px", SpaceJoined(reads)) + Do("surface_free", {Var("surf")}) + Var("px");
}
// Frame 0 at (8, 8) and frame 1 at (24, 8) of a sprite whose origin is (8, 8).
std::string Frames(const std::string& sprite)
{
    return Pixels(Do("draw_sprite", {sprite, Number(0), Number(8), Number(8)}) +
                      Do("draw_sprite", {sprite, Number(1), Number(24), Number(8)}),
                  {{5, 5}, {10, 10}, {21, 5}});
}
std::string Fields(const std::string& sprite)
{
    return SpaceJoined({Call("sprite_get_number", {sprite}), Call("sprite_get_width", {sprite}),
                        Call("sprite_get_height", {sprite}), Call("sprite_get_xoffset", {sprite}),
                        Call("sprite_get_yoffset", {sprite})});
}
std::string Concat(const std::string& a, const std::string& b) { return a + Text(" ") + "add.v.v\n" + b + "add.v.v\n"; }

// The whole frame 0 with its top-left corner at (x, 0) for scale 1, its
// bottom-right corner at (x, 16) for scale -1.
std::string General(int x, int scale)
{
    const std::string white = Number(0xFFFFFF);
    return Do("draw_sprite_general", {kSpr, Number(0), Number(0), Number(0), Number(16), Number(16), Number(x),
                                      Number(scale < 0 ? 16 : 0), Number(scale), Number(scale), Number(0), white, white,
                                      white, white, Number(1)});
}

struct Reader {
    const char* name;
    std::string code;  // leaves the text shown
    std::string Shown::*shown;
};

std::vector<Reader> Readers()
{
    const auto hit = [](int x, int y) {
        return Call("collision_point", {Number(x), Number(y), kInst, Number(1), Number(0)}) + Number(-4) +
               "set.v.v ne\nconv.b.v\n";
    };
    return {
        {"sprite_exists, _get_number, _width, _height, _xoffset, _yoffset",
         Concat(Str(Call("sprite_exists", {kSpr})), Fields(kSpr)), &Shown::fields},
        {"sprite_get_bbox_left, _top, _right, _bottom, _precise",
         SpaceJoined({Call("sprite_get_bbox_left", {kSpr}), Call("sprite_get_bbox_top", {kSpr}),
                      Call("sprite_get_bbox_right", {kSpr}), Call("sprite_get_bbox_bottom", {kSpr}),
                      Call("sprite_get_precise", {kSpr})}),
         &Shown::box},
        {"bbox_* of an instance using it",
         WithTarget(kInst, Set("t", SpaceJoined({"push.v self.@bbox_left\n", "push.v self.@bbox_top\n",
                                                 "push.v self.@bbox_right\n", "push.v self.@bbox_bottom\n"}))) +
             Var("t"),
         &Shown::instanceBox},
        {"precise collision_point: opaque, clear inside the box, outside the box",
         SpaceJoined({hit(97, 97), hit(102, 102), hit(93, 93)}), &Shown::collisions},
        {"place_meeting of a second instance at (105, 105), whose opaque pixels meet only the first's clear ones",
         WithTarget(Var("inst2"), Set("t", SpaceJoined({Call("place_meeting", {"push.v self.@x\n", "push.v self.@y\n",
                                                                              kInst})}))) +
             Var("t"),
         &Shown::meeting},
        {"draw_sprite of frames 0 and 1", Frames(kSpr), &Shown::drawn},
        {"draw_sprite_general with scales -1 at the surface's corner, then 1 beside it",
         Pixels(General(16, -1) + General(16, 1), {{10, 10}, {5, 5}, {21, 5}}), &Shown::mirrored},
        {"sprite_duplicate: its fields and frames",
         Set("dup", Call("sprite_duplicate", {kSpr})) + Concat(Fields(Var("dup")), Frames(Var("dup"))),
         &Shown::duplicate},
        {"sprite_save, read back with sprite_add",
         Do("sprite_save", {kSpr, Number(0), Var("savedName")}) +
             Set("back",
                 Call("sprite_add", {Var("savedName"), Number(1), Number(0), Number(0), Number(0), Number(0)})) +
             Concat(SpaceJoined({Call("sprite_get_width", {Var("back")}), Call("sprite_get_height", {Var("back")})}),
                    Pixels(Do("draw_sprite", {Var("back"), Number(0), Number(0), Number(0)}), {{5, 5}, {10, 10}})),
         &Shown::saved},
    };
}

// Text of a pixel word: R, B, C or its number.
std::string PixelScript()
{
    std::string code;
    for (const auto& [value, name] : std::vector<std::pair<double, const char*>>{
             {4278190335.0, "R"}, {4294901760.0, "B"}, {0.0, "C"}})
        code += IfEqual("pushb @argument0\n", Number(value), Text(name) + "ret.v\n");
    return code + Str("pushb @argument0\n") + "ret.v\n";
}
}  // namespace

TEST(RunSpriteChangeTable, EveryReaderSeesASpriteAsTheGameLeftIt)
{
    const std::vector<Way> ways = Ways();
    const std::vector<Reader> readers = Readers();
    testgames::BytecodeGameParts game;
    // The game file's sprites, on one page: first a blue 32 x 32 (origin
    // 16, 16) that no way ends with, then the L, without masks.
    gamedata::SpriteEntry blue;
    blue.name = "blue_data";
    blue.width = blue.height = 32;
    blue.bboxRight = blue.bboxBottom = 31;
    blue.xOrigin = blue.yOrigin = 16;
    blue.frames = {0u};
    blue.plainForm = true;
    gamedata::SpriteEntry l = blue;
    l.name = "l_data";
    l.width = l.height = 16;
    l.bboxLeft = l.bboxTop = 4;
    l.bboxRight = l.bboxBottom = 11;
    l.xOrigin = l.yOrigin = 8;
    l.frames = {1u};
    game.sprites = {blue, l};
    gamedata::TexturePageEntry blueEntry, lEntry;
    blueEntry.x = 16;
    blueEntry.width = blueEntry.cropWidth = blueEntry.fullWidth = 32;
    blueEntry.height = blueEntry.cropHeight = blueEntry.fullHeight = 32;
    lEntry.width = lEntry.cropWidth = lEntry.fullWidth = 16;
    lEntry.height = lEntry.cropHeight = lEntry.fullHeight = 16;
    game.pageEntries = {blueEntry, lEntry};
    const ImageFixtures::Bytes lPixels = LPixels();
    ImageFixtures::Bytes pagePixels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            if (x >= 16) pagePixels.insert(pagePixels.end(), {0, 0, 255, 255});
            else if (y >= 16) pagePixels.insert(pagePixels.end(), {0, 0, 0, 0});
            else pagePixels.insert(pagePixels.end(), lPixels.begin() + (y * 16 + x) * 4,
                                   lPixels.begin() + (y * 16 + x + 1) * 4);
        }
    gamedata::Texture page;
    page.image = ImageFixtures::EncodeRgbaPng(48, 32, pagePixels);
    game.texturePages = {page};
    game.roomWidth = game.roomHeight = 32;
    game.windowWidth = game.windowHeight = 32;
    gamedata::ObjectEntry a;
    a.name = "obj_a";
    a.visible = 0;
    game.moreObjects = {a};
    const int32_t px = game.code.Add("gml_Script_scr_px", PixelScript(), 1);
    ASSERT_GE(px, 0) << game.code.Error();
    game.scripts = {gamedata::Script{"scr_px", static_cast<uint32_t>(px)}};

    std::string create = Add("srcL", "l.png", true, 0, 0);
    for (size_t w = 0; w < ways.size(); ++w)
        for (size_t r = 0; r < readers.size(); ++r) {
            const std::string cell = std::to_string(w) + "." + std::to_string(r);
            const std::string show = kSpr + "pop.v.v self.@sprite_index\npush.v self.@bbox_left\npopz.v\n";
            create += ways[w].make + Set("inst", Call("instance_create", {Number(100), Number(100), Number(1)})) +
                      Set("inst2", Call("instance_create", {Number(105), Number(105), Number(1)})) +
                      WithTarget(kInst, show) + WithTarget(Var("inst2"), show) +
                      ways[w].change + Set("savedName", Text("saved" + std::to_string(w) + ".png")) +
                      Do("show_debug_message", {Text("CELL " + cell + " ") + readers[r].code + "add.v.v\n"}) +
                      Do("instance_destroy", {kInst}) + Do("instance_destroy", {Var("inst2")});
        }
    create += Do("show_debug_message", {Text("CELLS DONE")}) + Do("game_end", {});
    const int32_t made = game.code.Add("gml_Object_obj_main_Create_0", create);
    ASSERT_GE(made, 0) << game.code.Error();
    game.events[0] = {{0, made}};

    TempFolder dir;
    const ImageFixtures::Bytes lPng = ImageFixtures::EncodeRgbaPng(16, 16, LPixels());
    const ImageFixtures::Bytes bluePng = ImageFixtures::EncodeRgbaPng(24, 12, BluePixels());
    dir.Write("l.png", std::string(lPng.begin(), lPng.end()));
    dir.Write("blue.png", std::string(bluePng.begin(), bluePng.end()));
    std::vector<testgames::ExpectedCell> expected;
    for (size_t w = 0; w < ways.size(); ++w)
        for (size_t r = 0; r < readers.size(); ++r)
            expected.push_back({std::to_string(w) + "." + std::to_string(r),
                                std::string(readers[r].name) + " x " + ways[w].name, ways[w].shown.*readers[r].shown});
    testgames::ExpectCells(testgames::RunLogged(dir, testgames::WriteBytecodeGame(game)), expected);
}

}  // namespace QS_FILE_ID
