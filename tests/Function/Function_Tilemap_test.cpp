/*
 * Calls the tilemap and tile data built-ins by name and compares results, log lines and error
 * reports with literal values. It starts with the bit arithmetic on single tile words, goes on to
 * maps created at run time on a layer of the current room, and ends with maps loaded from a game
 * data image built in memory. Within a test the steps share one map, so its masks, tileset and
 * cells carry over and the order of calls matters. Log lines and error reports are checked
 * separately, and ForgetErrors between steps ties a report to the latest call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Function/LayerFunctionFixture.h"
#include "World/Room_Main.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "support/TestBackgrounds.h"

namespace QS_FILE_ID {

namespace {

using TileDataFunctions = LayerFunctions;

TEST_F(TileDataFunctions, TakingTileDataApartAndPuttingItTogether)
{
    // Mirroring an empty tile gives just the flag 0x10000000; setting the index to 5 must keep
    // that flag.
    const double mirrored = Real("tile_set_mirror", {0, 1});
    const double five = Real("tile_set_index", {mirrored, 5});
    EXPECT_EQ(five, 268435461.0);  // 0x10000005
    // The flags are 0x10000000 for mirror, 0x20000000 for flip and 0x40000000 for rotate. Emptying
    // a tile clears the low 19 bits and keeps the flags, so a flipped tile with index 0 still
    // counts as empty.
    const struct {
        const char* name;
        std::vector<double> args;
        double result;
    } cases[] = {
        {"tile_get_index", {five}, 5},
        {"tile_get_mirror", {five}, 1},
        {"tile_get_flip", {five}, 0},
        {"tile_get_rotate", {five}, 0},
        {"tile_set_empty", {0x20000007}, 0x20000000},
        {"tile_get_empty", {0x20000000}, 1},
        {"tile_get_empty", {0x20000001}, 0},
        {"tile_set_index", {0, 0x80001}, 0x80001},  // the index spills into bit 19
        {"tile_set_rotate", {0x40000000, 0.5}, 0},    // 0.5 is not above 0.5
        {"tile_set_rotate", {0, 1}, 0x40000000},
        {"tile_set_flip", {3, 1}, 0x20000003},
        {"tile_get_flip", {0x20000000}, 1},
        {"tile_set_empty", {-1}, -524288},  // results are signed: 0xFFF80000
        {"tile_get_rotate", {0x40000000}, 1},
    };
    for (const auto& c : cases) {
        std::vector<ScriptValue> args;
        for (double v : c.args) args.push_back(R(v));
        EXPECT_EQ(Call(c.name, args).real, c.result) << c.name << " " << c.args[0];
    }
    // The expected texts are written out because the getters report under a longer name than the
    // one they are called by.
    const struct {
        const char* name;
        int argc;
        const char* message;
    } counts[] = {
        {"tile_set_empty", 2, "tile_set_empty() - wrong number of arguments"},
        {"tile_set_mirror", 1, "tile_set_mirror() - wrong number of arguments"},
        {"tile_get_empty", 0, "tilemap_tile_get_empty() - wrong number of arguments"},
        {"tile_get_rotate", 2, "tilemap_tile_get_rotate() - wrong number of arguments"},
    };
    for (const auto& c : counts) {
        ForgetErrors();
        // Builds argc arguments, all 1; a count of 0 gives an empty list.
        EXPECT_EQ(Call(c.name, std::vector<ScriptValue>(static_cast<size_t>(c.argc), R(1))).real, -1.0);
        EXPECT_EQ(LastReport(), c.message);
    }
}

// Gives each test a 10 x 5 map on its own layer, with a tileset of 20 tiles of 16 x 16 pixels.
struct Tilemaps : LayerFunctions {
    RoomLayer* layer = nullptr;
    int32_t tileset = -1;
    // The map's element id, kept as a double because it is passed back to the built-ins as a
    // number.
    double map = -1;
    void SetUp() override
    {
        LayerFunctions::SetUp();
        layer = Layer_Create(&room, 0, "tiles");
        // A 320 x 16 picture holds 320 / 16 = 20 tiles in one row, so valid indices run from 0 to
        // 19.
        tileset = TestBackground_Add(320, 16);
        TestBackground_SetTileset(tileset, 16, 16, 20);
        // The arguments are the layer, the position (0, 0), the tileset and the size in cells, not
        // pixels.
        map = Real("layer_tilemap_create", {1.0 * layer->id, 0, 0, 1.0 * tileset, 10, 5});
    }
    double Set(double data, double x, double y)
    {
        ScriptValue r = Call("tilemap_set", {R(map), R(data), R(x), R(y)});
        // The value is a real boolean, 1 for a written cell and 0 for a refused one, unlike the
        // plain numbers most tilemap built-ins give.
        EXPECT_EQ(r.Kind(), VALUE_BOOL);
        return r.real;
    }
};

TEST_F(Tilemaps, CreatedMapsStartEmptyWithTheirFields)
{
    ASSERT_GE(map, 0.0);
    EXPECT_EQ(Real("tilemap_get_width", {map}), 10.0);
    EXPECT_EQ(Real("tilemap_get_height", {map}), 5.0);
    EXPECT_EQ(Real("tilemap_get_tileset", {map}), tileset);
    EXPECT_EQ(Real("tilemap_get_tile_width", {map}), 16.0);
    EXPECT_EQ(Real("tilemap_get_tile_height", {map}), 16.0);
    // The default mask is 0x7FFFFFFF, all bits but the highest.
    EXPECT_EQ(Real("tilemap_get_mask", {map}), 2147483647.0);
    EXPECT_EQ(Real("tilemap_get_frame", {map}), 0.0);
    // (9, 4) is the last cell of a 10 x 5 map, and a new map holds 0 there.
    EXPECT_EQ(Real("tilemap_get", {map, 9, 4}), 0.0);
    // The setter gives -1 even when it works, so only the getter on the next line shows that the
    // position changed.
    EXPECT_EQ(Real("tilemap_x", {map, 12}), -1.0);
    EXPECT_EQ(Real("tilemap_get_x", {map}), 12.0);
    EXPECT_EQ(Real("tilemap_y", {map, -4}), -1.0);
    EXPECT_EQ(Real("tilemap_get_y", {map}), -4.0);
    EXPECT_EQ(Real("layer_tilemap_exists", {1.0 * layer->id, map}), 1.0);
    EXPECT_EQ(Real("layer_tilemap_get_id", {1.0 * layer->id}), -1.0);  // no name of its own
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(error_occurred);
}

TEST_F(Tilemaps, CellsAreWrittenInsideTheMapWithTheirIndexChecked)
{
    EXPECT_EQ(Set(3, 9, 4), 1.0);
    EXPECT_EQ(Real("tilemap_get", {map, 9, 4}), 3.0);
    // Column 10 and row -1 lie just outside. Writing there gives 0 and reading gives -1, both
    // without a log line, so a silent 0 means a bad position and a logged one a bad index.
    EXPECT_EQ(Set(3, 10, 0), 0.0);
    EXPECT_EQ(Set(3, 0, -1), 0.0);
    EXPECT_EQ(Real("tilemap_get", {map, -1, 0}), -1.0);
    EXPECT_EQ(Real("tilemap_get", {map, 0, 5}), -1.0);
    EXPECT_EQ(Log(), "");

    // 20 is one past the last tile, 19.
    EXPECT_EQ(Set(20, 0, 0), 0.0);
    EXPECT_EQ(Log(), "tilemap_set() - tile index outside tile set size\n");
    // The flip flag does not count towards the index: 19 passes the test and is stored together
    // with the flag.
    EXPECT_EQ(Set(19 + 0x20000000, 0, 0), 1.0);
    EXPECT_EQ(Real("tilemap_get", {map, 0, 0}), 536870931.0);  // 0x20000013, stored unmasked

    // The tilemap's mask hides bits from drawing and from the index test only.
    EXPECT_EQ(Real("tilemap_set_mask", {map, 0x7FFFF}), -1.0);
    EXPECT_EQ(Real("tilemap_get_mask", {map}), 524287.0);
    EXPECT_EQ(Real("tilemap_get", {map, 0, 0}), 536870931.0);
    // The map's mask is put back so that the next steps depend on the global mask alone.
    Real("tilemap_set_mask", {map, 0x7FFFFFFF});
    EXPECT_EQ(Real("tilemap_set_global_mask", {0}), -1.0);
    EXPECT_EQ(Real("tilemap_get_global_mask", {}), 0.0);
    // 500000 & 0 is 0, which is below 20, so the index test passes. The stored value is still the
    // full 500000.
    EXPECT_EQ(Set(500000, 1, 1), 1.0);  // any data passes with the global mask 0
    EXPECT_EQ(Real("tilemap_get", {map, 1, 1}), 500000.0);
    // All 32 bits are restored. This mask belongs to no single map, so leaving it at 0 would
    // switch off the index test for whatever runs next.
    Real("tilemap_set_global_mask", {4294967295.0});
    EXPECT_EQ(Real("tilemap_get_global_mask", {}), 4294967295.0);

    EXPECT_EQ(Real("tilemap_clear", {map, 7}), -1.0);
    EXPECT_EQ(Real("tilemap_get", {map, 5, 2}), 7.0);

    // Without a tileset tilemap_set writes unchecked.
    Real("tilemap_tileset", {map, 99});
    EXPECT_EQ(Set(100000, 2, 2), 1.0);
    EXPECT_EQ(Real("tilemap_get_tile_width", {map}), -1.0);
    EXPECT_EQ(LastReport(), "tilemap_get_tile_width() - could not find tileset for this map");
}

TEST_F(Tilemaps, PixelsGiveCellsRelativeToTheMapAndItsLayer)
{
    // Moving the layer moves the map with it: it now covers x from 100 up to 260 and y from 0 up
    // to 80.
    layer->x = 100;
    EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {map, 99, 10}), -1.0);
    // (131 - 100) / 16 is 1.9 and is cut to column 1. In the same way y = 79 gives row 4, and 80
    // gives row 5, which is outside.
    EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {map, 131, 10}), 1.0);
    EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {map, 131, 79}), 4.0);
    EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {map, 131, 80}), -1.0);
    // Fractions are not rounded up: 159.9 / 16 and 79.9 / 16 still give the last cell, (9, 4).
    ScriptValue written = Call("tilemap_set_at_pixel", {R(map), R(6), R(259.9), R(79.9)});
    EXPECT_EQ(written.Kind(), VALUE_BOOL);
    EXPECT_EQ(written.real, 1.0);
    EXPECT_EQ(Real("tilemap_get", {map, 9, 4}), 6.0);
    EXPECT_EQ(Real("tilemap_get_at_pixel", {map, 259, 64}), 6.0);
    EXPECT_EQ(Real("tilemap_get_at_pixel", {map, 260, 64}), -1.0);
    // Pixel (0, 0) is left of the moved map, so the write is refused without a log line.
    EXPECT_EQ(Call("tilemap_set_at_pixel", {R(map), R(6), R(0), R(0)}).real, 0.0);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Call("tilemap_set_at_pixel", {R(map), R(25), R(100), R(0)}).real, 0.0);
    EXPECT_EQ(Log(), "tilemap_set_at_pixel() - tile index outside tile set count\n");
    // The tile size comes from the tileset. Without one no cell can be worked out from a pixel, so
    // both calls fail here, whereas tilemap_set writes with such a map.
    Real("tilemap_tileset", {map, 99});
    EXPECT_EQ(Real("tilemap_get_at_pixel", {map, 100, 0}), -1.0);
    EXPECT_EQ(LastReport(), "tilemap_get_at_pixel() - could not find tileset for this map");
    ForgetErrors();
    Call("tilemap_set_at_pixel", {R(map), R(1), R(100), R(0)});
    EXPECT_EQ(LastReport(), "tilemap_set_at_pixel() - could not find tileset for this map\n");
}

TEST_F(Tilemaps, MapsWithoutCellsAndBadSizes)
{
    const double lid = layer->id;
    // A width of 0 is accepted: the map exists and has a valid id but holds no cells.
    const double empty = Real("layer_tilemap_create", {lid, 0, 0, 1.0 * tileset, 0, 3});
    ASSERT_GE(empty, 0.0);
    EXPECT_EQ(Call("tilemap_set", {R(empty), R(1), R(0), R(0)}).real, 0.0);
    EXPECT_EQ(Log(), "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    EXPECT_EQ(Real("tilemap_get", {empty, 0, 0}), -1.0);
    // Writing to such a map is only logged, while reading a cell raises an error report.
    EXPECT_EQ(LastReport(), "tilemap_get() - tilemap element corrupted");
    for (const char* name : {"tilemap_clear", "draw_tilemap"}) {
        ForgetErrors();
        std::vector<ScriptValue> args = {R(empty), R(0)};
        // draw_tilemap takes a position after the map, one argument more than tilemap_clear.
        if (std::string(name) == "draw_tilemap") args.push_back(R(0));
        Call(name, args);
        EXPECT_EQ(LastReport(), std::string(name) + "() - tilemap element corrupted");
    }
    ForgetErrors();
    Real("tilemap_get_cell_x_at_pixel", {empty, 0, 0});
    EXPECT_EQ(LastReport(), "tilemap_get_cell_x_at_pixel() - tilemap element corrupted");

    const int32_t before = layer->count;
    const struct {
        // Negative sizes, and products too large for 32 bits. 70000 * 70000 is 4,900,000,000,
        // which would wrap round to the plausible 605,032,704, so the product has to be tested
        // before it is cut down.
        double width, height;
    } bad[] = {{-1, 5}, {5, -1}, {70000, 70000}, {2147483647, 2}};
    for (const auto& b : bad) {
        ForgetErrors();
        EXPECT_EQ(Real("layer_tilemap_create", {lid, 0, 0, 0, b.width, b.height}), -1.0);
        EXPECT_NE(LastReport().find("layer_tilemap_create() - invalid tilemap size"), std::string::npos);
    }
    // A refused size must not leave a half-made element on the layer.
    EXPECT_EQ(layer->count, before);
}

TEST_F(Tilemaps, MissingMapsAndOtherKinds)
{
    // A sprite element has a valid id on the same layer, so these calls find something, but not a
    // tilemap.
    const double sprite = Real("layer_sprite_create", {1.0 * layer->id, 0, 0, 0});
    EXPECT_EQ(Real("tilemap_get_mask", {sprite}), -1.0);
    EXPECT_EQ(Real("tilemap_get_width", {sprite}), -1.0);
    EXPECT_EQ(Real("tilemap_x", {sprite, 5}), -1.0);
    // The first three calls fail silently; each of the eight from tilemap_get_frame on writes one
    // line, in the order of the calls.
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Real("tilemap_get_frame", {sprite}), -1.0);
    EXPECT_EQ(Real("tilemap_get", {9999, 0, 0}), -1.0);
    EXPECT_EQ(Call("tilemap_set", {R(sprite), R(1), R(0), R(0)}).real, 0.0);
    EXPECT_EQ(Real("tilemap_set_mask", {9999, 1}), -1.0);
    EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {sprite, 0, 0}), -1.0);
    // The map itself exists. It is the layer 999 that does not, and the answer is still 0.
    EXPECT_EQ(Real("layer_tilemap_exists", {999, map}), 0.0);
    EXPECT_EQ(Real("layer_tilemap_get_id", {999}), -1.0);
    EXPECT_EQ(Real("layer_tilemap_create", {999, 0, 0, 0, 1, 1}), -1.0);
    EXPECT_EQ(Log(), "tilemap_get_frame() - couldn't find specified tilemap\n"
                     "tilemap_get() - couldn't find specified tilemap\n"
                     "tilemap_set() - couldn't find specified tilemap\n"
                     "tilemap_set_mask() - couldn't find specified tilemap\n"
                     "tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap\n"
                     "layer_tilemap_exists() - specified tilemap not found\n"
                     "layer_tilemap_get_id() - specified tilemap not found\n"
                     "layer_tilemap_create() - could not find specified layer in current room\n");
    EXPECT_EQ(Real("layer_tilemap_destroy", {sprite}), -1.0);  // removes whatever kind it names
    EXPECT_EQ(Layer_FindElement(&room, static_cast<int32_t>(sprite), nullptr), nullptr);
    ForgetErrors();
    Call("tilemap_set", {R(map)});
    EXPECT_EQ(LastReport(), "tilemap_set() - wrong number of arguments\n");
}

TEST_F(Tilemaps, DrawingOnDemandChecksItsArguments)
{
    // Drawing gives -1 on success too, so the empty log is what shows that both calls were
    // accepted.
    EXPECT_EQ(Real("draw_tilemap", {map, 0, 0}), -1.0);
    EXPECT_EQ(Real("draw_tile", {1.0 * tileset, 3, 0, 0, 0}), -1.0);
    EXPECT_EQ(Log(), "");
    Real("draw_tilemap", {9999, 0, 0});
    Real("draw_tile", {99, 3, 0, 0, 0});
    // The mirror flag is removed before the test, which leaves 20, one past the last tile.
    Real("draw_tile", {1.0 * tileset, 20 + 0x10000000, 0, 0, 0});
    EXPECT_EQ(Log(), "draw_tilemap() - couldn't find specified tilemap\n"
                     "draw_tile() - couldn't find specified tilemap\n"
                     "draw_tile() - tile index outside tile set count\n");
}

// ---------------------------------------------------------------- rooms from the game data

using gamedata::RoomEntry;
using gamedata::RoomLayerEntry;

// Loads a game of two identical rooms from an image built in memory. Room 0 is copied into a
// running room, and room 1 stays as loaded, with its cells still inside the image.
struct TilemapsFromGameData : LayerFunctions {
    // Has to outlive the load, because the loaded rooms keep pointers into these bytes.
    std::vector<uint8_t> game;
    CGameRoom* live = nullptr;

    void SetUp() override
    {
        LayerFunctions::SetUp();
        Run_Room = nullptr;
        RoomLayerEntry tiles;
        tiles.name = "Tiles";
        tiles.id = 4;
        tiles.type = gamedata::LAYER_TYPE_TILEMAP;
        tiles.depth = 50;
        tiles.tileset = 0;
        tiles.tilemapWidth = 3;
        tiles.tilemapHeight = 1;
        // The third cell is tile 3 with the mirror flag set, so reading it back shows that flags
        // survive the loading.
        tiles.cells = {1, 2, 0x10000003u};
        // A layer without a map, for the lookups that must find nothing.
        RoomLayerEntry empty;
        empty.name = "Empty";
        empty.id = 5;
        empty.type = gamedata::LAYER_TYPE_INSTANCES;
        empty.depth = 60;
        RoomEntry r;
        r.name = "rm_tiles";
        r.flags = 0x00020000u;  // the record carries a layer list
        r.layers = {tiles, empty};
        gamedata::FormWriter w;
        gamedata::GeneralHeader h;
        h.roomOrder = {0, 1};
        w.Gen8(h);
        w.Room({r, r});
        game = w.Finish();
        ASSERT_TRUE(testgames::LoadBoth(game)) << GameData_LastError();
        ASSERT_TRUE(LayerMode);
        // The map refers to tileset 0, so the table is emptied to give the new background that
        // number. It is 64 pixels wide and so has 64 / 16 = 4 tiles.
        Background_DeleteAll();
        TestBackground_SetTileset(TestBackground_Add(64, 16), 16, 16, 4);
        CodeFunction_FreeAll();
        InitLayerFunctions();
        live = new CGameRoom();
        Room_CopyDefinition(live, Room_Get(0), true);
        Run_Room = live;
        Layer_StartRoom(live);
        log.emplace();  // only what the built-ins write
    }
    void TearDown() override
    {
        // Run_Room is cleared before the room it points to is deleted, and the room goes before
        // the image is unloaded, since its layers may still refer to it.
        Run_Room = nullptr;
        Layer_UnresolveAll(live);
        delete live;
        testgames::Unload();  // the image is ours
        LayerFunctions::TearDown();
    }
};

TEST_F(TilemapsFromGameData, TheMapOfATilemapLayerIsFoundByTheLayer)
{
    // The layer is stored as "Tiles", so finding it as "tiles" shows that names are compared
    // without regard to case.
    const double map = Call("layer_tilemap_get_id", {Text("tiles")}).real;
    ASSERT_GE(map, 0.0);
    EXPECT_EQ(Real("layer_tilemap_get_id", {4}), map);
    EXPECT_EQ(Row(Call("layer_get_all_elements", {R(4)})), (std::vector<double>{map}));
    EXPECT_EQ(Row(Call("layer_get_all_elements", {Text("Empty")})), std::vector<double>{});
    // Layer 5 exists but holds no map. That gives -1 with no log line, unlike a layer that does
    // not exist.
    EXPECT_EQ(Real("layer_tilemap_get_id", {5}), -1.0);
    EXPECT_EQ(Real("tilemap_get", {map, 2, 0}), 268435459.0);
    EXPECT_EQ(Real("tilemap_get_width", {map}), 3.0);
    EXPECT_EQ(Log(), "");
}

TEST_F(TilemapsFromGameData, CellsOfARoomThatHasNotRunAreCopiedBeforeTheyChange)
{
    // From here on the layer built-ins work on room 1 instead of the running room.
    Call("layer_set_target_room", {R(1)});
    CGameRoom* target = Room_Get(1);
    const double map = Real("layer_tilemap_get_id", {4});
    ASSERT_GE(map, 0.0);
    auto* element = static_cast<LayerElement_Tilemap*>(Layer_FindElement(target, static_cast<int32_t>(map), nullptr));
    // The cells start out inside the image, which is what makes the copy on the first write
    // necessary.
    ASSERT_TRUE(GameData_Contains(element->cells));
    const std::vector<uint8_t> before(GameData, GameData + GameDataSize);
    EXPECT_EQ(Call("tilemap_set", {R(map), R(3), R(0), R(0)}).real, 1.0);
    // The write moved the cells to memory of their own. Cell (1, 0) still being 2 shows that the
    // whole map was copied, not just the changed cell.
    EXPECT_FALSE(GameData_Contains(element->cells));
    EXPECT_EQ(Real("tilemap_get", {map, 0, 0}), 3.0);
    EXPECT_EQ(Real("tilemap_get", {map, 1, 0}), 2.0);
    EXPECT_EQ(std::memcmp(before.data(), GameData, GameDataSize), 0);  // the image is never written

    // The running room's own map is another one.
    Call("layer_reset_target_room", {});
    const double own = Real("layer_tilemap_get_id", {4});
    // Its first cell is still 1, so the 3 written to room 1 did not reach the running room.
    EXPECT_EQ(Real("tilemap_get", {own, 0, 0}), 1.0);
}

}  // namespace

}  // namespace QS_FILE_ID
