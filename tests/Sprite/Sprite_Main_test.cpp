// The sprite table: the "SPRT" reader (records written with the game-data
// writer, broken ones refused), the name map, and the run-time operations.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/Atlas.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Animation/SkeletonData.h"
#include "Base/MurmurHash3.h"
#include "GameData/GameData.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/TexturePageHandles.h"
#include "Graphics/TexturePages.h"
#include "IO/LoadSave.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"
#include "support/FileWorld.h"
#include "support/GameFiles.h"
#include "support/ImageFixtures.h"
#include "World/ChunkBytes.h"

namespace QS_FILE_ID {

namespace {
using chunkbytes::PutU32;
using chunkbytes::U32At;
// The result indexes the whole game image, not just the chunk. In "SPRT" and "TPAG" the offset
// table starts 4 bytes in, so item n is at payload + 4 + 4 * n: record 0 at + 4, entry 2 at + 12.
constexpr auto PayloadOf = chunkbytes::Payload;

// Sets only the name and size; frames, masks and the rest keep the writer's defaults until a test
// fills them in.
gamedata::SpriteEntry Entry(const char* name, int32_t width, int32_t height)
{
    gamedata::SpriteEntry s;
    s.name = name;
    s.width = width;
    s.height = height;
    return s;
}

// A game of the given sprites ahead of three 16 x 16 page entries.
std::vector<uint8_t> GameOf(const std::vector<std::optional<gamedata::SpriteEntry>>& sprites, uint32_t major = 2)
{
    gamedata::FormWriter w;
    gamedata::GeneralHeader h;
    // The version goes to both the header and the sprite writer, so the records are laid out for
    // the version the reader will see.
    h.major = major;
    w.Gen8(h);
    w.Sprt(sprites, major);
    gamedata::TexturePageEntry e;
    e.width = e.height = e.cropWidth = e.cropHeight = e.fullWidth = e.fullHeight = 16;
    std::vector<gamedata::TexturePageEntry> entries(3, e);
    // The entries are otherwise identical; this offset lets a test tell entry 2 from the other
    // two.
    entries[2].xOffset = 3;
    w.Tpag(entries);
    w.Strg();
    return w.Finish();
}

// Sprites read from a chunk point at page entries of the loaded game, so the table is emptied
// before the game is unloaded.
struct SpriteChunkTest : ::testing::Test {
    void TearDown() override
    {
        Sprite_Init();
        testgames::Unload();
    }
};
}  // namespace

TEST_F(SpriteChunkTest, ReadsPlainAndExtendedRecordsWithTheirFramesAndMasks)
{
    gamedata::SpriteEntry walk = Entry("spr_walk", 9, 2);
    walk.bboxLeft = 1;
    walk.bboxRight = 7;
    walk.bboxBottom = 1;
    walk.bboxTop = 0;
    walk.xOrigin = 4;
    walk.yOrigin = 1;
    walk.precise = 1;
    walk.speed = 12.5f;
    walk.speedType = 1;
    // The numbers pick page entries written by GameOf: frame 0 uses entry 2, frame 1 has no entry,
    // frame 2 uses entry 0.
    walk.frames = {2, std::nullopt, 0};
    // One bit per pixel with rows padded to whole bytes: 9 pixels take 2 bytes, and 2 rows make 4.
    walk.masks = {{0xFF, 0x80, 0x01, 0x00}};
    gamedata::SpriteEntry still = Entry("spr_still", 1, 1);
    still.plainForm = true;
    still.frames = {1};
    still.masks = {{0x80}};
    // The empty middle slot still takes an index, so spr_still must come out as 2, not 1.
    const std::vector<uint8_t> game = GameOf({walk, std::nullopt, still});
    ASSERT_TRUE(testgames::LoadBoth(game)) << GameData_LastError();

    ASSERT_EQ(Sprite_Count(), 3);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_EQ(Sprite_Find("spr_walk"), 0);
    EXPECT_EQ(Sprite_Find("spr_still"), 2);
    EXPECT_EQ(Sprite_Find("spr_none"), -1);
    CSprite* s = Sprite_Get(0);
    ASSERT_TRUE(s);
    EXPECT_STREQ(s->name, "spr_walk");
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->width, 9);
    // The record's box (written left, right, bottom, top) is taken as it stands.
    EXPECT_EQ(s->bboxLeft, 1);
    EXPECT_EQ(s->bboxRight, 7);
    EXPECT_EQ(s->bboxBottom, 1);
    EXPECT_EQ(s->bboxTop, 0);
    EXPECT_EQ(s->xorigin, 4);
    EXPECT_FLOAT_EQ(s->playbackSpeed, 12.5f);
    EXPECT_EQ(s->playbackSpeedType, 1);
    EXPECT_EQ(s->extent, 6);  // corner (9, 2) from (4, 1): sqrt(26) rounded up
    // Frames point at the page entries named by their offsets; frame 1 has none; indices wrap.
    EXPECT_EQ(s->GetPageEntry(0), TPAG_FindEntry(U32At(game, PayloadOf(game, "TPAG") + 12)));
    EXPECT_EQ(s->GetPageEntry(0)->xOffset, 3);
    EXPECT_EQ(s->GetPageEntry(1), nullptr);
    EXPECT_EQ(s->GetPageEntry(-1), s->GetPageEntry(2));
    EXPECT_EQ(s->GetPageEntry(5), s->GetPageEntry(2));
    // Game code sees a data-file frame as a page-entry handle, never as a pointer.
    EXPECT_EQ(TPE_FromHandle(s->GetTexture(2)), s->GetPageEntry(2));
    // One stored mask for three frames: every frame tests against it.
    EXPECT_EQ(s->GetStoredMaskCount(), 1);
    // One mask against three frames clears the flag; the plain sprite below has one of each, so
    // there it is set.
    EXPECT_FALSE(s->oneMaskPerFrame);
    ASSERT_TRUE(s->GetStoredMasks());
    EXPECT_EQ(std::memcmp(s->GetStoredMasks(), "\xFF\x80\x01\x00", 4), 0);
    int32_t bounds[4];
    s->GetFrameBounds(2, bounds);
    // The bounds follow the 16 x 16 page entry of frame 2, not the 9 x 2 size of the sprite.
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{0, 0, 16, 16}));

    CSprite* plain = Sprite_Get(2);
    EXPECT_EQ(plain->frameCount, 1);
    EXPECT_TRUE(plain->oneMaskPerFrame);
    EXPECT_EQ(plain->extent, 2);  // a 1 x 1 frame from (0, 0): sqrt(2) rounded up
    EXPECT_FLOAT_EQ(plain->playbackSpeed, 30.0f);
}

// A frame is written here, yet with major version 1 the extended record must load with none and
// fall back on the default speed of 30.
TEST_F(SpriteChunkTest, OlderHeaderReadsNoSpeedAndNoFramesInTheExtendedForm)
{
    gamedata::SpriteEntry old = Entry("spr_old", 4, 4);
    old.frames = {0};
    ASSERT_TRUE(testgames::LoadBoth(GameOf({old}, 1))) << GameData_LastError();
    ASSERT_TRUE(Sprite_Exists(0));
    EXPECT_EQ(Sprite_Get(0)->frameCount, 0);
    EXPECT_FLOAT_EQ(Sprite_Get(0)->playbackSpeed, 30.0f);
}

TEST_F(SpriteChunkTest, RecordsThatDoNotFitTheChunkAreRefusedWithAMessage)
{
    // The valid record that the cases start from. An edit changes it before it is written; a
    // garble patches the finished image, where the offsets are known. The counts are picked to
    // catch careless arithmetic: 0x40000000 frames of 4 bytes each wrap to 0 in 32 bits,
    // 0xFFFFFFF0 is -16 when signed, and 1000 masks of 8 bytes need 8000.
    gamedata::SpriteEntry good = Entry("spr_good", 8, 8);
    good.frames = {0};
    struct Case {
        const char* what;
        std::function<void(gamedata::SpriteEntry&)> edit;
        std::function<void(std::vector<uint8_t>&)> garble;
        const char* message;
    } cases[] = {
        {"frame count past the chunk", [](auto& s) { s.frameCountOverride = 0x40000000u; }, nullptr,
         "1073741824 frames do not fit the chunk"},
        {"mask count past the chunk", [](auto& s) { s.maskCountOverride = 1000u; }, nullptr,
         "1000 masks of 8 x 8 do not fit the chunk"},
        {"negative frame count", [](auto& s) { s.frameCountOverride = 0xFFFFFFF0u; }, nullptr, "frames do not fit"},
        {"record offset outside the chunk", nullptr,
         [](auto& b) { PutU32(b, PayloadOf(b, "SPRT") + 4, static_cast<uint32_t>(b.size() - 8)); },
         "chunk SPRT: sprite 0 at offset"},
        {"page entry outside the data", nullptr,
         [](auto& b) {
             // In this record the word at + 80 is the page entry offset of the only frame. The new
             // value lies inside the image but leaves just 4 bytes, too few for an entry.
             const uint32_t record = U32At(b, PayloadOf(b, "SPRT") + 4);
             PutU32(b, record + 80, static_cast<uint32_t>(b.size() - 4));
         },
         "page entry offset"},
        {"no frame size", nullptr,
         [](auto& b) { PutU32(b, U32At(b, PayloadOf(b, "SPRT") + 4) + 4, 0); }, "frame size of 0 x 8"},
        {"unknown kind", nullptr,
         [](auto& b) { PutU32(b, U32At(b, PayloadOf(b, "SPRT") + 4) + 64, 7); }, "unknown kind 7"},
        {"skeleton lengths", nullptr,
         [](auto& b) {
             const uint32_t record = U32At(b, PayloadOf(b, "SPRT") + 4);
             // Kind 2 makes the reader take the word at + 80 as a skeleton length instead of a
             // frame offset. 0x7FFFFFFF is the largest signed value, so adding anything to it in
             // 32 bits would overflow.
             PutU32(b, record + 64, 2);
             PutU32(b, record + 80, 0x7FFFFFFF);
         },
         "skeleton data does not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that one edit does not carry over into the next.
        gamedata::SpriteEntry s = good;
        if (c.edit) c.edit(s);
        std::vector<uint8_t> game = GameOf({s});
        if (c.garble) c.garble(game);
        EXPECT_FALSE(testgames::LoadBoth(game));
        EXPECT_NE(std::string(GameData_LastError()).find(c.message), std::string::npos) << GameData_LastError();
        // A refused record must leave no half-filled table behind.
        EXPECT_EQ(Sprite_Count(), 0);
        testgames::Unload();
    }
}

TEST(SpriteNameMap, NamesSharingAHashStayTwoKeys)
{
    // These two names have the same 31-bit hash.
    ASSERT_EQ(MurmurHash3_String("spr_64232") & 0x7FFFFFFF, MurmurHash3_String("spr_73307") & 0x7FFFFFFF);
    SpriteNameMap map;
    const std::string a = "spr_64232", b = "spr_73307";
    map.Insert(a.c_str(), 1);
    // An equal hash is not enough for a hit: the names themselves have to be compared.
    EXPECT_EQ(map.Find("spr_73307"), -1);
    map.Insert(b.c_str(), 2);
    EXPECT_EQ(map.Find("spr_64232"), 1);
    EXPECT_EQ(map.Find("spr_73307"), 2);
    // Removing one of two colliding names must not cut off the way to the other.
    map.Remove("spr_64232");
    EXPECT_EQ(map.Find("spr_64232"), -1);
    EXPECT_EQ(map.Find("spr_73307"), 2);
    // The same name again, in another string, replaces its entry.
    const std::string again = "spr_73307";
    map.Insert(again.c_str(), 3);
    EXPECT_EQ(map.Find("spr_73307"), 3);
    // Two names went in and one was removed; the second insert of spr_73307 replaced its entry and
    // added none.
    EXPECT_EQ(map.Count(), 1);
}

TEST(SpriteNameMap, GrowsAndRemovesAcrossManyNames)
{
    SpriteNameMap map;
    std::vector<std::string> names;
    // The names are complete before the first insert, so the vector no longer grows and moves
    // strings whose c_str() has been handed to the map.
    for (int i = 0; i < 1000; ++i) names.push_back("sprite" + std::to_string(i));
    for (int i = 0; i < 1000; ++i) map.Insert(names[i].c_str(), i);
    EXPECT_GT(map.Capacity(), 1000);
    for (int i = 0; i < 1000; i += 2) map.Remove(names[i].c_str());
    EXPECT_EQ(map.Count(), 500);
    // The even names are gone and the 500 odd ones keep their values, whatever moved during growth
    // and removal.
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(map.Find(names[i].c_str()), i % 2 ? i : -1) << names[i];
}

namespace {
// Image files in a save area of their own.
struct SpriteFileTest : ::testing::Test, FileWorld {
    // The base FileWorld is constructed before this member, so root is ready. The closing slash
    // lets file names be appended directly.
    const std::string save = root / "save/";

    void SetUp() override { ASSERT_TRUE(Enter()); }
    void TearDown() override
    {
        Sprite_Init();
        EXPECT_TRUE(Leave());
    }
    // A width x height PNG: red, with a blue column at x = 0 and a transparent pixel at (width - 1, 0).
    void WritePng(const std::string& name, int width, int height)
    {
        ImageFixtures::Bytes rgba;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // In an image one pixel wide both conditions meet at the top pixel, which is then
                // blue with alpha 0.
                const bool blue = x == 0, clear = x == width - 1 && y == 0;
                const uint8_t px[4] = {uint8_t(blue ? 0 : 255), 0, uint8_t(blue ? 255 : 0), uint8_t(clear ? 0 : 255)};
                rgba.insert(rgba.end(), px, px + 4);
            }
        const ImageFixtures::Bytes png = ImageFixtures::EncodeRgbaPng(width, height, rgba);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a sprite load reads it.
        std::ofstream(save + name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    }
};
}  // namespace

TEST_F(SpriteFileTest, AddCutsAStripAndFailedAddsGiveTheirIndexBack)
{
    WritePng("strip.png", 100, 4);
    EXPECT_EQ(Sprite_Add("missing.png", 1, false, false, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Add(nullptr, 1, false, false, false, true, 0, 0), -1);
    std::ofstream(save + "junk.png") << "not an image";
    EXPECT_EQ(Sprite_Add("junk.png", 1, false, false, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Find("__newsprite0"), -1);  // the dropped slot left no name behind

    const int32_t index = Sprite_Add("strip.png", 3, true, false, false, true, 5, 2);
    // Three adds failed before this one, and the first that succeeds still gets index 0.
    ASSERT_EQ(index, 0);
    CSprite* s = Sprite_Get(index);
    EXPECT_STREQ(Sprite_GetName(index), "__newsprite0");
    EXPECT_EQ(Sprite_Find("__newsprite0"), 0);
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->width, 33);  // 100 / 3; the last column is dropped
    EXPECT_EQ(s->height, 4);
    EXPECT_EQ(s->xorigin, 5);
    // Sprites made at run time have page entries of their own, where those from the chunk use the
    // game's.
    EXPECT_TRUE(s->OwnsPageEntries());
    ASSERT_TRUE(s->GetPageEntry(1));
    EXPECT_EQ(s->GetPageEntry(1)->cropWidth, 33);
    EXPECT_GE(s->GetFrameTexture(2), 0);
    // For a run-time sprite GetTexture gives the frame's texture itself, not a page-entry handle.
    // With 3 frames, -1 wraps to 2.
    EXPECT_EQ(s->GetTexture(-1), s->GetFrameTexture(2));
    // Frame 0 starts with the blue column; the pixels keep their alpha (not transparent: keep alpha).
    const CBitmap32* first = s->GetFrameBitmap(0);
    ASSERT_TRUE(first);
    // Pixels are held as 0xAARRGGBB, so the file's bytes 0, 0, 255, 255 read as opaque blue.
    EXPECT_EQ(first->GetPixels()[0], 0xFF0000FFu);
    EXPECT_EQ(first->GetPixels()[1], 0xFFFF0000u);
    // Not transparent: the box is the full frame.
    EXPECT_EQ(s->bboxRight, 32);
    // Box edges are inclusive: 4 rows end at 3, as 33 columns end at 32.
    EXPECT_EQ(s->bboxBottom, 3);
}

TEST_F(SpriteFileTest, TransparentLoadsKeyOutTheBackgroundAndBoxThePixels)
{
    WritePng("keyed.png", 6, 3);  // bottom-left pixel blue: the blue column goes
    const int32_t index = Sprite_Add("keyed.png", 1, true, true, false, true, 0, 0);
    ASSERT_GE(index, 0);
    const CSprite* s = Sprite_Get(index);
    EXPECT_EQ(s->GetFrameBitmap(0)->GetPixels()[0] >> 24, 0u);
    // With column 0 keyed out, the box runs over columns 1 to 5 and rows 0 to 2. The clear pixel
    // at (5, 0) does not shrink it, since the pixels below it are opaque.
    EXPECT_EQ(s->bboxLeft, 1);
    EXPECT_EQ(s->bboxRight, 5);
    EXPECT_EQ(s->bboxTop, 0);
    EXPECT_EQ(s->bboxBottom, 2);
    CSprite* changed = Sprite_Get(index);
    // Mode 1 takes the full frame whatever the pixels hold, so the left edge returns to 0 and the
    // right stays at 6 - 1.
    changed->SetBoundingBoxMode(1);
    EXPECT_EQ(changed->bboxLeft, 0);
    EXPECT_EQ(changed->bboxRight, 5);
}

TEST_F(SpriteFileTest, ReplaceAssignDuplicateMergeAndDelete)
{
    WritePng("a.png", 4, 4);
    WritePng("b.png", 8, 2);
    const int32_t a = Sprite_Add("a.png", 1, false, false, false, true, 0, 0);
    const int32_t b = Sprite_Add("b.png", 2, false, false, false, true, 0, 0);
    ASSERT_EQ(b, a + 1);
    // Replace needs an existing slot and does not create one; only two sprites exist here.
    EXPECT_FALSE(Sprite_Replace(7, "b.png", 1, false, false, false, true, 0, 0));
    EXPECT_FALSE(Sprite_Replace(a, "missing.png", 1, false, false, false, true, 0, 0));
    ASSERT_TRUE(Sprite_Replace(a, "b.png", 1, false, false, false, true, 1, 1));
    EXPECT_EQ(Sprite_Get(a)->width, 8);
    // Replacing changes the frames but keeps the index and the name.
    EXPECT_EQ(Sprite_Find("__newsprite0"), a);

    const int32_t copy = Sprite_Duplicate(b);
    ASSERT_EQ(copy, b + 1);
    EXPECT_EQ(Sprite_Get(copy)->frameCount, 2);
    // The copy has its own textures, so it does not depend on the sprite it was made from.
    EXPECT_NE(Sprite_Get(copy)->GetFrameTexture(0), Sprite_Get(b)->GetFrameTexture(0));
    // The source grows while it is being read, so the merge has to stop at the 2 frames present at
    // the start, giving 4.
    Sprite_Get(copy)->Merge(Sprite_Get(copy));  // into itself: every frame once more
    EXPECT_EQ(Sprite_Get(copy)->frameCount, 4);
    EXPECT_EQ(Sprite_Get(copy)->GetFrameBitmap(3)->GetWidth(), 4);

    EXPECT_FALSE(Sprite_Assign(a, 99));
    ASSERT_TRUE(Sprite_Assign(a, copy));
    EXPECT_EQ(Sprite_Get(a)->frameCount, 4);
    // Assign takes over the frames of the copy, but the target keeps its own name.
    EXPECT_STREQ(Sprite_Get(a)->name, "__newsprite0");

    EXPECT_TRUE(Sprite_Delete(b));
    EXPECT_FALSE(Sprite_Delete(b));
    EXPECT_EQ(Sprite_Get(b), nullptr);
    EXPECT_STREQ(Sprite_GetName(b), "<undefined>");
    // Deleting also takes the name out of the map, so a lookup cannot lead to the empty slot.
    EXPECT_EQ(Sprite_Find("__newsprite1"), -1);
    EXPECT_EQ(Sprite_AddEmpty(), copy + 1);  // a deleted slot is never reused
    EXPECT_EQ(Sprite_Duplicate(b), -1);
    // The count is one past the last index, so it must give null like a deleted slot.
    EXPECT_EQ(Sprite_Get(Sprite_Count()), nullptr);
}

TEST_F(SpriteFileTest, AJsonFileLoadsAsASkeletonWithItsAtlasOrElseAsAnImage)
{
    std::ofstream(save + "hero.json") << R"({"skeleton":{"width":40,"height":30},"bones":[{"name":"root"}],
        "slots":[{"name":"body","bone":"root","attachment":"body"}],"skins":{"default":{"body":{"body":{}}}},"animations":{"idle":{}}})";
    // The atlas is found beside the JSON file under the same base name. Its page image hero.png is
    // not written here, and the load must succeed without it.
    std::ofstream(save + "hero.atlas") << "hero.png\nsize: 64, 64\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat: none\n"
                                          "body\n rotate: false\n xy: 0, 0\n size: 32, 32\n orig: 32, 32\n offset: 0, 0\n index: -1\n";
    const int32_t index = Sprite_Add("hero.json", 1, true, false, false, true, 20, 15);
    ASSERT_GE(index, 0);
    const CSprite* s = Sprite_Get(index);
    EXPECT_EQ(s->kind, SPRITE_KIND_SKELETON);
    ASSERT_TRUE(s->skeleton && s->skeleton->IsValid());
    EXPECT_EQ(s->skeleton->data->animations[0]->name, "idle");
    EXPECT_EQ(s->skeleton->atlas->pages[0]->name, "hero.png");
    // The frame count is a fixed constant for skeletons; the 1 passed to Sprite_Add is not used
    // for it.
    EXPECT_EQ(s->frameCount, SPRITE_SKELETON_FRAMES);
    EXPECT_EQ(s->width, 40);
    EXPECT_EQ(s->bboxBottom, 29);
    EXPECT_EQ(s->xorigin, 20);
    EXPECT_STREQ(Sprite_GetName(index), "__newsprite0");

    // Without its atlas, or not a skeleton at all, the file is tried as an image.
    std::ofstream(save + "lonely.json") << R"({"bones":[{"name":"root"}]})";
    // This is valid JSON but has no lonely.atlas, and as an image it cannot be decoded either, so
    // both attempts fail and the add gives -1.
    EXPECT_EQ(Sprite_Add("lonely.json", 1, true, false, false, true, 0, 0), -1);
    WritePng("picture.png", 4, 4);
    // PNG data under a JSON extension: the contents decide, and the sprite ends up as a bitmap.
    std::filesystem::rename(save + "picture.png", save + "picture.JSON");
    const int32_t picture = Sprite_Add("picture.JSON", 1, true, false, false, true, 0, 0);
    ASSERT_GE(picture, 0);
    EXPECT_EQ(Sprite_Get(picture)->kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(Sprite_Get(picture)->width, 4);
}

}  // namespace QS_FILE_ID
