// The background table: the "BGND" reader (records written with the
// game-data writer, broken ones refused) and the run-time backgrounds made
// from files, colours and gradients, copied, duplicated and deleted.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Background/Background_Main.h"
#include "Base/Console.h"
#include "GameData/GameData.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/TexturePageHandles.h"
#include "Graphics/TexturePages.h"
#include "IO/LoadSave.h"
#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"
#include "support/GpuTestFrame.h"
#include "support/ImageFixtures.h"
#include "support/RecordingConsole.h"
#include "support/TempFolder.h"
#include "World/ChunkBytes.h"

namespace QS_FILE_ID {

namespace {
using chunkbytes::PutU32;
using chunkbytes::U32At;
// Gives the offset in the game bytes where a chunk's payload starts. The tests add 4 to step over
// the leading count word and reach the first record's offset.
constexpr auto PayloadOf = chunkbytes::Payload;

// Builds an entry whose fields are all filled in. Width differs from height and the horizontal
// border from the vertical one, so a reader that swaps two neighbouring fields fails the checks.
gamedata::BackgroundEntry Tiles(const char* name)
{
    gamedata::BackgroundEntry b;
    b.name = name;
    b.transparent = 1;
    b.smooth = 0;
    b.preload = 1;
    // Index 0 is the single page entry that GameOf writes, which gives the background its 16 x 8
    // size.
    b.entry = 0;
    gamedata::Tileset t;
    t.tileWidth = 8;
    t.tileHeight = 4;
    t.borderX = 2;
    t.borderY = 1;
    t.columns = 2;
    t.framesPerTile = 2;
    t.frameTime = 100000;
    // Six ids at two frames per tile make three tiles. The value 3 appears once, at index 3, so a
    // lookup shifted by one place would not find it.
    t.tileIds = {0, 0, 1, 3, 2, 2};
    b.tileset = t;
    return b;
}

// A game of the given backgrounds ahead of one 16 x 8 page entry on a page
// whose left half is red and right half green.
std::vector<uint8_t> GameOf(const std::vector<std::optional<gamedata::BackgroundEntry>>& backgrounds,
                            uint32_t major = 2)
{
    gamedata::FormWriter w;
    gamedata::GeneralHeader h;
    // The major version selects the record layout. Version 2 records carry a tileset block and
    // version 1 records stop before it.
    h.major = major;
    w.Gen8(h);
    w.Bgnd(backgrounds);
    gamedata::TexturePageEntry e;
    // Crop and full size are equal, so nothing is trimmed and a copy read back from the page has
    // the same pixels at the same positions.
    e.width = e.cropWidth = e.fullWidth = 16;
    e.height = e.cropHeight = e.fullHeight = 8;
    w.Tpag({e});
    ImageFixtures::Bytes rgba;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Bytes go in as red, green, blue, alpha. Columns 0 to 7 become 255,0,0 and columns 8
            // to 15 become 0,255,0, all opaque.
            const uint8_t px[4] = {uint8_t(x < 8 ? 255 : 0), uint8_t(x < 8 ? 0 : 255), 0, 255};
            rgba.insert(rgba.end(), px, px + 4);
        }
    gamedata::Texture t;
    t.image = ImageFixtures::EncodeRgbaPng(16, 8, rgba);
    w.Txtr({t});
    w.Strg();
    return w.Finish();
}

// Unloading sits in TearDown because a failed ASSERT leaves the test body early. The loaded game
// is global state and would otherwise reach the next test.
struct BackgroundChunkTest : ::testing::Test {
    void TearDown() override { testgames::Unload(); }
};
}  // namespace

TEST_F(BackgroundChunkTest, ReadsRecordsWithTheirTilesetsAndEntries)
{
    gamedata::BackgroundEntry plain;
    plain.name = "bg_plain";
    plain.tileset = gamedata::Tileset{};
    plain.tileset->version = 1;  // a block below version 2 is not read
    // One id is written so that a reader which wrongly took this block would report a tile; the
    // test expects a tile count of 0.
    plain.tileset->tileIds = {7};
    // The empty middle slot shows that a missing background still takes an index: the plain one
    // stays at 2 and the count is 3.
    const std::vector<uint8_t> game = GameOf({Tiles("ts_ground"), std::nullopt, plain});
    ASSERT_TRUE(testgames::LoadBoth(game)) << GameData_LastError();

    ASSERT_EQ(Background_Count(), 3);
    EXPECT_FALSE(Background_Exists(1));
    // 3 is the first index past the table and -1 the last one before it, so both bounds are tested
    // at their edge.
    EXPECT_FALSE(Background_Exists(3));
    EXPECT_FALSE(Background_Exists(-1));
    EXPECT_STREQ(Background_Name(1), "<undefined>");
    EXPECT_STREQ(Background_Name(2), "bg_plain");
    EXPECT_EQ(Background_Find("ts_ground"), 0);
    // The lookup is case-sensitive, and a name that is not found gives -1.
    EXPECT_EQ(Background_Find("TS_ground"), -1);
    const BackgroundResource* b = Background_Get(0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetWidth(), 16);  // the entry's original size
    EXPECT_EQ(b->GetHeight(), 8);
    EXPECT_TRUE(b->GetTransparent());
    EXPECT_FALSE(b->GetSmooth());
    EXPECT_TRUE(b->GetPreload());
    EXPECT_EQ(b->tileWidth, 8);
    EXPECT_EQ(b->tileHeight, 4);
    EXPECT_EQ(b->borderX, 2);
    EXPECT_EQ(b->borderY, 1);
    EXPECT_EQ(b->tileColumns, 2);
    EXPECT_EQ(b->tileCount, 3);
    EXPECT_EQ(b->GetTileId(3), 3u);
    // The id list holds 3 x 2 = 6 values, so index 6 is the first one past its end. It reads as 0
    // and does not touch memory behind the list.
    EXPECT_EQ(b->GetTileId(6), 0u);
    // Game code sees a data-file image as a page-entry handle.
    EXPECT_EQ(b->GetEntry(), TPAG_FindEntry(U32At(game, PayloadOf(game, "TPAG") + 4)));
    EXPECT_EQ(TPE_FromHandle(b->GetTexture()), b->GetEntry());
    // A data-file background borrows its entry from the page table, so it has no texture of its
    // own and must not free the entry.
    EXPECT_EQ(b->GetOwnTexture(), -1);
    EXPECT_FALSE(b->OwnsEntry());

    // The outputs start at zero so that a call which returns true without writing them is caught.
    uint64_t frameTime = 0;
    int32_t frames = 0, tw = 0, th = 0, tiles = 0;
    ASSERT_TRUE(Background_GetTileAnimation(0, &frameTime, &frames));
    EXPECT_EQ(frameTime, 100000u);
    EXPECT_EQ(frames, 2);
    ASSERT_TRUE(Background_GetTileset(0, &tw, &th, &tiles));
    EXPECT_EQ(std::vector<int32_t>({tw, th, tiles}), std::vector<int32_t>({8, 4, 3}));
    // An existing table index is not enough: slot 1 is inside the count but empty, so there is no
    // tileset to report.
    EXPECT_FALSE(Background_GetTileset(1, &tw, &th, &tiles));

    // No entry: nothing to draw and no size; the low-version block is skipped.
    const BackgroundResource* bare = Background_Get(2);
    EXPECT_EQ(bare->GetWidth(), 0);
    EXPECT_EQ(bare->GetEntry(), nullptr);
    EXPECT_EQ(bare->GetTexture(), -1);
    EXPECT_EQ(bare->tileCount, 0);
    // With neither a tileset nor a size there is no tile to report. A background that lacks a
    // tileset but has a size does succeed, as the next test shows.
    EXPECT_FALSE(Background_GetTileset(2, &tw, &th, &tiles));
}

TEST_F(BackgroundChunkTest, OlderGamesHaveShortRecordsWithoutTilesets)
{
    gamedata::BackgroundEntry old;
    old.name = "bg_old";
    old.entry = 0;
    // Two records are written and the checks look at the second, so reading version 1 data with
    // the longer record layout would show up.
    ASSERT_TRUE(testgames::LoadBoth(GameOf({old, old}, 1))) << GameData_LastError();
    ASSERT_EQ(Background_Count(), 2);
    EXPECT_EQ(Background_Get(1)->GetWidth(), 16);
    EXPECT_EQ(Background_Get(1)->tileCount, 0);
    // Without a tileset block a background is one tile of its own size.
    int32_t tw = 0, th = 0, tiles = 0;
    ASSERT_TRUE(Background_GetTileset(1, &tw, &th, &tiles));
    EXPECT_EQ(std::vector<int32_t>({tw, th, tiles}), std::vector<int32_t>({16, 8, 1}));
}

TEST_F(BackgroundChunkTest, RecordsThatDoNotFitTheChunkAreRefusedWithAMessage)
{
    // Finds the file offset of the first record. From there, byte 16 is the page entry offset,
    // byte 44 the frames per tile and byte 48 the tile count: twelve four-byte words come before
    // the count.
    const auto record = [](std::vector<uint8_t>& b) { return U32At(b, PayloadOf(b, "BGND") + 4); };
    // A case breaks the data in one of two ways: edit changes the entry before it is written,
    // garble patches the finished bytes. The second is needed for values such as wrong offsets
    // that the writer works out itself.
    struct Case {
        const char* what;
        std::function<void(gamedata::BackgroundEntry&)> edit;
        std::function<void(std::vector<uint8_t>&)> garble;
        const char* message;
    } cases[] = {
        {"record offset outside the chunk", nullptr,
         [](auto& b) { PutU32(b, PayloadOf(b, "BGND") + 4, static_cast<uint32_t>(b.size() - 8)); },
         "chunk BGND: background 0 at offset"},
        {"page entry outside the data", nullptr,
         [&](auto& b) { PutU32(b, record(b) + 16, static_cast<uint32_t>(b.size() - 4)); }, "page entry offset"},
        {"newer record without its version word", [](auto& e) { e.tileset.reset(); }, nullptr,
         "chunk BGND: background 0 at offset"},
        {"tile count past the chunk", nullptr, [&](auto& b) { PutU32(b, record(b) + 48, 0x10000000u); },
         "268435456 tiles of 2 frames do not fit the chunk"},
        {"negative tile count", nullptr, [&](auto& b) { PutU32(b, record(b) + 48, 0xFFFFFFFFu); },
         "-1 tiles of 2 frames"},
        {"negative frames per tile", nullptr, [&](auto& b) { PutU32(b, record(b) + 44, 0xFFFFFFFEu); },
         "3 tiles of -2 frames"},
        {"tiles without a tile width", [](auto& e) { e.tileset->tileWidth = 0; }, nullptr,
         "tiles of 0 x 4 in 2 columns"},
        {"tiles without columns", [](auto& e) { e.tileset->columns = 0; }, nullptr, "tiles of 8 x 4 in 0 columns"},
    };
    // Counts are read as signed, so 0xFFFFFFFF is reported as -1 and 0xFFFFFFFE as -2. 0x10000000
    // is 268435456 tiles, which at 2 frames needs 536870912 ids in a chunk that holds six. The bad
    // record offset, size - 8, is still inside the file, so a check against the file size alone
    // would let it through.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gamedata::BackgroundEntry e = Tiles("ts");
        if (c.edit) c.edit(e);
        std::vector<uint8_t> game = GameOf({e});
        if (c.garble) c.garble(game);
        EXPECT_FALSE(testgames::LoadBoth(game));
        EXPECT_NE(std::string(GameData_LastError()).find(c.message), std::string::npos) << GameData_LastError();
        // One broken record refuses the whole table, so no half-read background is left behind.
        EXPECT_EQ(Background_Count(), 0);
        // TearDown runs once after the loop, so each case has to clear the failed load itself
        // before the next one starts.
        testgames::Unload();
    }
}

namespace {
// Image files in a save area of their own; the log recorded.
struct BackgroundFileTest : ::testing::Test {
    TempFolder root;
    std::string save;
    tagIConsole* savedLog = nullptr;
    RecordingConsole log;

    void SetUp() override
    {
        // The trailing slash matters: file names are appended to this string directly, here and in
        // the expected log message.
        save = root / "save/";
        std::filesystem::create_directories(save);
        // With this prefix set, the bare names passed to Background_Add are found in the temporary
        // folder.
        Runner_SetSavePrefix(save.c_str());
        savedLog = LogConsole;
        LogConsole = &log;
    }
    void TearDown() override
    {
        // The recording log is a member of this fixture, so the global pointer has to leave it
        // before the fixture is destroyed.
        LogConsole = savedLog;
        // The table outlives a test. Left-over backgrounds would shift the indices and the
        // generated names that the next test expects.
        Background_DeleteAll();
        Runner_SetSavePrefix("");
    }
    void WriteFile(const std::string& name, const ImageFixtures::Bytes& bytes)
    {
        // The stream is a temporary, so it is flushed and closed at the end of the statement and
        // the file is complete before a test opens it.
        std::ofstream(save + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    // A width x height PNG: blue, with a red first pixel and a clear last one.
    void WritePng(const std::string& name, int width, int height)
    {
        ImageFixtures::Bytes rgba;
        for (int i = 0; i < width * height; ++i) {
            // The clear pixel keeps its blue and loses just its alpha, so tests can tell
            // transparency from a change of colour.
            const bool red = i == 0, clear = i == width * height - 1;
            const uint8_t px[4] = {uint8_t(red ? 255 : 0), 0, uint8_t(red ? 0 : 255), uint8_t(clear ? 0 : 255)};
            rgba.insert(rgba.end(), px, px + 4);
        }
        WriteFile(name, ImageFixtures::EncodeRgbaPng(width, height, rgba));
    }
};
}  // namespace

TEST_F(BackgroundFileTest, AddDecodesByContentAndKeepsTheIndexOfAnUndecodableFile)
{
    WritePng("named_like.jpg", 5, 3);
    // A file that cannot be opened and a null name both give -1 and take no index, which is why
    // the count is still 0 afterwards.
    EXPECT_EQ(Background_Add("missing.png", false, false, true), -1);
    EXPECT_EQ(Background_Add(nullptr, false, false, true), -1);
    EXPECT_EQ(Background_Count(), 0);

    const int32_t index = Background_Add("named_like.jpg", false, false, true);
    ASSERT_EQ(index, 0);
    // The generated name ends in the index the background was given.
    EXPECT_STREQ(Background_Name(index), "__newbackground0");
    EXPECT_EQ(Background_Find("__newbackground0"), 0);
    const BackgroundResource* b = Background_Get(index);
    EXPECT_EQ(b->GetWidth(), 5);
    EXPECT_EQ(b->GetHeight(), 3);
    ASSERT_TRUE(b->GetBitmap());
    // Not removing the back keeps the file's alpha.
    EXPECT_EQ(b->GetBitmap()->GetPixels()[0], 0xFFFF0000u);
    // Pixel 14 is the last of 5 x 3. The top byte of a pixel is its alpha, so shifting right by 24
    // leaves alpha alone.
    EXPECT_EQ(b->GetBitmap()->GetPixels()[14] >> 24, 0u);
    // A run-time background draws through an entry of its own over its own texture.
    ASSERT_TRUE(b->OwnsEntry());
    EXPECT_EQ(b->GetEntry()->cropWidth, 5);
    EXPECT_EQ(b->GetEntry()->fullHeight, 3);
    // The entry refers to the background's own texture, not to a page of the game data.
    EXPECT_EQ(b->GetEntry()->texture, b->GetOwnTexture());
    EXPECT_EQ(TPE_FromHandle(b->GetTexture()), b->GetEntry());

    // These four bytes can be read but match no image format. Unlike the missing file, this one
    // keeps its index and exists with width 0, and the failure goes to the log.
    WriteFile("junk.png", {'n', 'o', 'p', 'e'});
    const int32_t junk = Background_Add("junk.png", false, false, true);
    EXPECT_EQ(junk, 1);
    EXPECT_TRUE(Background_Exists(junk));
    EXPECT_EQ(Background_Get(junk)->GetWidth(), 0);
    EXPECT_NE(log.text.find("Failed to decode background data in " + save + "junk.png\n"), std::string::npos)
        << log.text;
}

TEST_F(BackgroundFileTest, RemovingTheBackKeysOutTheCornerColour)
{
    WritePng("keyed.png", 4, 2);  // the bottom-left pixel is blue: every blue pixel goes
    // The second argument removes the back, and the same choice is what GetTransparent reports
    // below.
    const int32_t index = Background_Add("keyed.png", true, false, true);
    ASSERT_GE(index, 0);
    const CBitmap32* bitmap = Background_Get(index)->GetBitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(Background_Get(index)->GetTransparent());
    // In the 4 x 2 image the bottom-left pixel is index 4, an opaque blue. Pixel 0 is red, does
    // not match that key and stays opaque, while pixel 1 matches and loses its alpha.
    EXPECT_EQ(bitmap->GetPixels()[0], 0xFFFF0000u);
    EXPECT_EQ(bitmap->GetPixels()[1] >> 24, 0u);
}

TEST_F(BackgroundFileTest, ImagesBeyondTheTextureLimitBecomeRed)
{
    // 3000 is over the limit of 2048 and 100 is not, so the test shows that each side is limited
    // by itself.
    WritePng("wide.png", 3000, 100);
    const int32_t index = Background_Add("wide.png", false, false, true);
    ASSERT_GE(index, 0);
    const BackgroundResource* b = Background_Get(index);
    EXPECT_EQ(b->GetWidth(), 2048);
    EXPECT_EQ(b->GetHeight(), 100);
    ASSERT_TRUE(b->GetBitmap());
    EXPECT_EQ(b->GetBitmap()->GetWidth(), 2048);
    // This is the bottom-right pixel of the limited image. The file is blue there, so red proves
    // that the picture was replaced and not cropped.
    EXPECT_EQ(b->GetBitmap()->GetPixels()[2047 + 99 * 2048], 0xFFFF0000u);
    const std::string line = "Error creating background: image width or height exceeds maximum texture size of 2048\n";
    // Comparing the whole log also shows that the message is written once.
    EXPECT_EQ(log.text, line);
}

TEST_F(BackgroundFileTest, ReplaceAssignDeleteAndIndicesThatStay)
{
    WritePng("a.png", 4, 4);
    WritePng("b.png", 6, 2);
    const int32_t a = Background_Add("a.png", false, false, true);
    const int32_t empty = Background_AddEmpty();
    EXPECT_STREQ(Background_Name(empty), "__newbackground1");
    EXPECT_EQ(Background_Get(empty)->GetTexture(), -1);

    // A refused replace is tested for an index outside the table, for a missing file and for a
    // null name. The width of 6 below then comes from the one call that succeeds.
    EXPECT_FALSE(Background_Replace(9, "b.png", false, false, true));
    EXPECT_FALSE(Background_Replace(a, "missing.png", false, false, true));
    EXPECT_FALSE(Background_Replace(a, nullptr, false, false, true));
    ASSERT_TRUE(Background_Replace(a, "b.png", false, false, true));
    EXPECT_EQ(Background_Get(a)->GetWidth(), 6);

    EXPECT_FALSE(Background_Assign(empty, 7));
    EXPECT_FALSE(Background_Assign(5, a));
    ASSERT_TRUE(Background_Assign(empty, a));
    const BackgroundResource* copy = Background_Get(empty);
    EXPECT_EQ(copy->GetWidth(), 6);
    ASSERT_TRUE(copy->GetBitmap());
    // The copy has a bitmap and an entry of its own, so deleting the source below leaves it
    // usable.
    EXPECT_NE(copy->GetBitmap(), Background_Get(a)->GetBitmap());
    EXPECT_NE(copy->GetEntry(), Background_Get(a)->GetEntry());

    // Deleting empties the index; the others keep theirs, new ones go to the end.
    ASSERT_TRUE(Background_Delete(a));
    EXPECT_FALSE(Background_Delete(a));
    EXPECT_FALSE(Background_Exists(a));
    EXPECT_STREQ(Background_Name(a), "<undefined>");
    EXPECT_EQ(Background_Find("__newbackground0"), -1);
    EXPECT_TRUE(Background_Exists(empty));
    // Index 0 is free at this point, yet the new background gets 2: emptied indices are not handed
    // out again, so an old index cannot come to mean a new background.
    EXPECT_EQ(Background_AddEmpty(), 2);
    EXPECT_EQ(Background_Duplicate(a), -1);
    // Assigning into an emptied index inside the table brings it back.
    ASSERT_TRUE(Background_Assign(a, empty));
    EXPECT_EQ(Background_Get(a)->GetWidth(), 6);
}

TEST(BackgroundColours, ColourAndGradientImages)
{
    const int32_t flat = Background_AddEmpty();
    // Colours are given with red in the low byte: 0x0000FF becomes the pixel 0xFFFF0000, opaque
    // red.
    Background_Get(flat)->CreateColour(0, 3, 0x0000FF, true);
    const BackgroundResource* b = Background_Get(flat);
    EXPECT_EQ(b->GetWidth(), 0);  // the record keeps the size given; the bitmap is at least 1
    ASSERT_TRUE(b->GetBitmap());
    EXPECT_EQ(b->GetBitmap()->GetWidth(), 1);
    EXPECT_EQ(b->GetBitmap()->GetPixels()[0], 0xFFFF0000u);
    EXPECT_FALSE(b->GetTransparent());
    EXPECT_TRUE(b->GetPreload());

    const int32_t ramp = Background_AddEmpty();
    Background_Get(ramp)->CreateGradient(4, 1, 0x000000, 0xFFFFFF, 0, false);
    const uint32_t* p = Background_Get(ramp)->GetBitmap()->GetPixels();
    EXPECT_EQ(p[0], 0xFF000000u);
    // The ramp divides by the width, not by the width less one: pixel 2 of 4 is 255 x 2 / 4 =
    // 127.5, stored as 128 or 0x80. The last pixel therefore does not reach full white.
    EXPECT_EQ(p[2], 0xFF808080u);
    // This test has no fixture, so it empties the global table itself.
    Background_DeleteAll();
    EXPECT_EQ(Background_Count(), 0);
}

// Copies of data-file backgrounds are read back from their page and drawn at the source's size.
TEST_F(BackgroundChunkTest, DuplicateOfADataFileBackgroundReadsItsPageBack)
{
    // Reading a page back needs a working graphics frame, so it is set up before the game is
    // loaded and checked before anything is drawn.
    GpuTestFrame frame{32, 16};
    ASSERT_TRUE(frame.ok);
    const std::vector<uint8_t> game = GameOf({Tiles("ts")});  // textures decode from it when first used
    ASSERT_TRUE(testgames::LoadBoth(game)) << GameData_LastError();
    Background_InitTextures();
    const int32_t copy = Background_Duplicate(0);
    ASSERT_EQ(copy, 1);
    const BackgroundResource* b = Background_Get(copy);
    ASSERT_TRUE(b->GetBitmap());
    EXPECT_TRUE(b->OwnsEntry());
    EXPECT_GE(b->GetOwnTexture(), 0);
    EXPECT_EQ(b->GetWidth(), 16);
    EXPECT_EQ(b->GetEntry()->fullWidth, 16);
    EXPECT_EQ(b->GetBitmap()->GetPixels()[0], 0xFFFF0000u);
    // Index 15 + 7 x 16 is the bottom-right pixel, in the green half. With the red pixel 0 it
    // shows that the whole page area was copied and not mirrored.
    EXPECT_EQ(b->GetBitmap()->GetPixels()[15 + 7 * 16], 0xFF00FF00u);
    // The tileset block is not copied; the source keeps its shared entry.
    EXPECT_EQ(b->tileCount, 0);
    EXPECT_FALSE(Background_Get(0)->OwnsEntry());
    // The pixels were read back for the copy; the source still has no bitmap and goes on drawing
    // from its page.
    EXPECT_EQ(Background_Get(0)->GetBitmap(), nullptr);
}

}  // namespace QS_FILE_ID
