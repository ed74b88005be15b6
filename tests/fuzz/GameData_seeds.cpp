// Writes the seed corpus of the game data fuzzer: small games made by the writer.
#include <cstdio>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"
#include "FuzzEntry.h"

// Builds game files in memory and writes each into the folder as soon as it is finished: two
// ready-made games, one file per format version, one per closing chunk, then a world, a layered
// room, a vector sprite and a debug file. Every result is gathered in ok with &=, which still runs
// the next write after a failure, so one bad write costs only its own file but makes the return
// value 1.
static int WriteSeeds(const std::string& folder)
{
    bool ok = gamedata::WriteFile(folder + "/small.win", testgames::SmallGame());
    // Objects, a room, scripts and initialisers whose code is bytecode, with its names to resolve.
    ok &= gamedata::WriteFile(folder + "/bytecode.win", testgames::BytecodeGame());
    for (int version : {7, 9, 10, 13, 14}) {
        gamedata::FormWriter w;
        gamedata::GeneralHeader h;
        h.formatVersion = static_cast<uint8_t>(version);
        h.roomOrder = {0};
        w.Gen8(h);
        gamedata::Options o;
        // Of the five versions only 14 takes the newer layout; 13 >= 14 is false.
        o.newerLayout = version >= 14;
        o.constants = {{"@@DrawColour", "0x10"}, {"A", "1"}};
        w.Optn(o);
        w.Add("CODE").U32(1).U32(0);
        w.Add("VARI").U32(0);
        ok &= gamedata::WriteFile(folder + "/version" + std::to_string(version) + ".win", w.Finish());
    }
    // Without strings, so that cutting the file keeps the header readable.
    const char* lastChunks[] = {"GLOB", "TPAG", "TXTR", "LANG", "OPTN", "CODE", "PATH", "EMBI", "STRG"};
    // Each pass adds the header and then the one chunk whose tag matches, so that chunk's reader
    // works right up against the end of the written chunks.
    for (const char* last : lastChunks) {
        gamedata::FormWriter w;
        gamedata::GeneralHeader h;
        h.projectName = h.configName = h.gameName = h.displayName = std::nullopt;
        w.Gen8(h);
        // Held as a string so that the tests below compare text; == on the char pointers would
        // compare addresses.
        const std::string tag = last;
        if (tag == "GLOB") w.Glob({1, 2});
        if (tag == "TPAG") w.Tpag({gamedata::TexturePageEntry{}});
        if (tag == "TXTR") {
            // A 1 × 1 "RAW " page beside an image of no known kind.
            const std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 6};
            w.Txtr({gamedata::Texture{0, {1, 2, 3}}, gamedata::Texture{0, raw}});
        }
        if (tag == "EMBI") w.Add("EMBI").U32(1).U32(2).U32(0).U32(0).U32(0).U32(0);
        if (tag == "LANG") w.Lang({1, {}, {}});
        if (tag == "OPTN") w.Optn(gamedata::Options{});
        if (tag == "CODE") w.Add("CODE").U32(2).U32(0).U32(0);
        if (tag == "PATH") {
            gamedata::PathEntry smooth;
            smooth.kind = 1;
            smooth.precision = 8;
            smooth.points = {{0, 0, 100}, {3000, 0, 0}, {3000, 3000, 50}};
            // A path with points, an empty slot and a path left at its defaults, so that one list
            // covers all three.
            w.Path({smooth, std::nullopt, gamedata::PathEntry{}});
        }
        if (tag == "STRG") w.Strg();
        ok &= gamedata::WriteFile(folder + "/last_" + tag + ".win", w.Finish());
    }
    {
        // Objects with a parent and events, a timeline and a room with all four lists.
        gamedata::FormWriter w;
        gamedata::GeneralHeader h;
        h.roomOrder = {0};
        w.Gen8(h);
        gamedata::ObjectEntry parent, child;
        // The parent is an index into the list given to Objt: 0 is the first object, while the
        // child itself lands at 2, after the empty slot.
        child.parent = 0;
        child.events[3] = {gamedata::EventEntry{0, 1}, gamedata::EventEntry{2, 0}};
        child.shapePoints = {{0, 0}, {8, 8}};
        w.Objt({parent, std::nullopt, child});
        gamedata::TimelineEntry timeline;
        timeline.moments = {{5, {0, 1}}, {9, {0, std::nullopt}}};
        w.Tmln({timeline});
        gamedata::RoomEntry room;
        // resize leaves the entries at their default values; only their number matters here.
        room.backgrounds.resize(2);
        room.views.resize(1);
        room.instances = {gamedata::RoomInstanceEntry{}};
        room.tiles = {gamedata::RoomTileEntry{}};
        w.Room({room, std::nullopt});
        ok &= gamedata::WriteFile(folder + "/world.win", w.Finish());
    }
    {
        // A room with a layer of every type.
        gamedata::FormWriter w;
        gamedata::GeneralHeader h;
        // Index 0 is the room passed to Room below, the only one in this file.
        h.roomOrder = {0};
        w.Gen8(h);
        w.Objt({gamedata::ObjectEntry{}});
        gamedata::RoomEntry room;
        room.flags = 0x00020000u;
        room.instances = {gamedata::RoomInstanceEntry{}};
        gamedata::RoomLayerEntry background, instances, assets, tilemap;
        background.name = "Background";
        background.type = gamedata::LAYER_TYPE_BACKGROUND;
        background.background.stretch = 1;
        instances.id = 1;
        instances.instances = {100001};
        assets.id = 2;
        assets.type = gamedata::LAYER_TYPE_ASSETS;
        assets.tiles = std::vector<gamedata::RoomLayerTile>{gamedata::RoomLayerTile{}};
        gamedata::RoomLayerSprite sprite;
        sprite.name = "sprite";
        assets.sprites = std::vector<gamedata::RoomLayerSprite>{sprite};
        tilemap.id = 3;
        tilemap.type = gamedata::LAYER_TYPE_TILEMAP;
        tilemap.tilemapWidth = 2;
        tilemap.tilemapHeight = 1;
        // One cell for each place of the map: 2 wide times 1 high is 2 cells.
        tilemap.cells = {1, 2};
        room.layers = std::vector<gamedata::RoomLayerEntry>{background, instances, assets, tilemap};
        w.Room({room});
        ok &= gamedata::WriteFile(folder + "/layers.win", w.Finish());
    }
    {
        // A vector sprite: a masked gradient shape with anti-aliasing edges, a bitmap and a collision mask.
        gamedata::FormWriter w;
        w.Gen8(gamedata::GeneralHeader{});
        gamedata::VectorFill gradient;
        gradient.type = 2;
        gradient.stops = {{0, 0xFF0000FFu}, {255, 0xFFFF0000u}};
        gamedata::VectorSubShapeData square;
        square.fillStyle = 0;
        // Points are x, y pairs: the four corners of a square of side 160. The lists below refer
        // to them by corner number, 0 to 3, so a changed point count means changing those as well.
        square.fill.points = {0, 0, 160, 0, 160, 160, 0, 160};
        // Two triangles that share the diagonal from corner 0 to corner 2 cover the square.
        square.fill.triangles = {0, 1, 2, 0, 2, 3};
        // Pairs of corners, one for each side; the last pair, 3 and 0, closes the outline.
        square.fill.edges = {0, 1, 1, 2, 2, 3, 3, 0};
        // One x, y pair per corner, pointing away from the middle: (-1, -1) at (0, 0) and (1, 1)
        // at (160, 160).
        square.fill.offsets = {-1, -1, 1, -1, 1, 1, -1, 1};
        gamedata::VectorItemData shape, bitmap;
        shape.groups = {gamedata::VectorGroupData{{gradient}, {}, {square}}};
        bitmap.type = 2;
        bitmap.id = 1;
        bitmap.width = bitmap.height = 1;
        bitmap.blocks[0] = {1, 2, 3, 4};
        gamedata::VectorData vector;
        vector.items = {shape, bitmap};
        // Only the upper limits are set, in the same order as the frame's 0, 160, 0, 160 below.
        vector.bounds[1] = vector.bounds[3] = 160;
        gamedata::VectorPlacementData mask, above;
        // The mask's clip depth equals the depth of the other placement, which ties the two
        // together in the one frame.
        mask.clipDepth = 2;
        above.depth = 2;
        vector.frames = {gamedata::VectorFrameData{{0, 160, 0, 160}, {mask, above}}};
        vector.maskWidth = vector.maskHeight = 8;
        vector.masks = {{0xBF}};
        gamedata::SpriteEntry sprite;
        sprite.name = "vector";
        sprite.precise = 1;
        sprite.vectorData = gamedata::EncodeVector(vector);
        w.Sprt({sprite});
        ok &= gamedata::WriteFile(folder + "/vector_sprite.win", w.Finish());
    }
    gamedata::FormWriter debug;
    debug.Add("DBGI").U32(1).Offset(8).U32(1).U32(7);
    // Offsets match positions counted from the start of the payload in four-byte words: the count
    // is at 0, the first offset at 4, the second at 8 and the text at 12. The length 7 is six
    // characters and the NUL that ends the source text.
    debug.Add("SCPT").U32(1).Offset(8).Offset(12).Bytes("a = 1;", 7);
    debug.Add("INST").U32(0);
    ok &= gamedata::WriteFile(folder + "/debug.kvdebug", debug.Finish());
    return ok ? 0 : 1;
}

QS_SEED_WRITER(GameData, WriteSeeds);
