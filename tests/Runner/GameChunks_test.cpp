/*
 * Builds small game files in memory, loads them and checks the tables the chunk pass fills and the
 * lines it logs. Loading has two steps: LoadGameHeader has to accept the bytes before
 * LoadGameChunks walks the chunks, and LoadBoth covers both where the steps are not looked at
 * separately. The cases cover chunk order, an unknown chunk, texture page indices, options of
 * another layout version, languages without texts and repeated loads. The loaded tables are
 * globals, so each test ends with an unload.
 */
#include <gtest/gtest.h>

#include "Runner/GameChunks.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "GameData/GameOptions.h"
#include "GameData/Language.h"
#include "Graphics/TexturePages.h"
#include "support/GameFiles.h"
#include "Runner/Runner_GameHeader.h"
#include "Code/Code_Function.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"

namespace QS_FILE_ID {

namespace {
using testgames::CapturedLog;

struct GameChunksTest : ::testing::Test {
    // Runs after a failed load or a failed ASSERT too, so a half-filled table does not reach the
    // next test.
    void TearDown() override { testgames::Unload(); }
};

TEST_F(GameChunksTest, ChunkPassHandsEveryChunkOverInFileOrderWithItsLogLines)
{
    const std::vector<uint8_t> bytes = testgames::SmallGame();
    ASSERT_TRUE(LoadGameHeader(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // Capturing starts after the header pass, so the text holds only lines of the chunk pass.
    CapturedLog log;
    ASSERT_TRUE(LoadGameChunks(bytes.data(), static_cast<uint32_t>(bytes.size()))) << GameData_LastError();
    const std::string text = log.Text();
    const char* expected[] = {"initialise everything!\n", "Process Chunk: GEN8   ", "Process Chunk: OPTN   ",
                              "Process Chunk: LANG   ",   "Process Chunk: TPAG   ", "Process Chunk: TXTR   ",
                              "Process Chunk: GLOB   ",   "Process Chunk: SPRT   4\n",
                              "Process Chunk: SHDR   4\n",
                              "Process Chunk: STRG   "};
    size_t at = 0;
    // Each search starts at the previous hit, so a chunk handled too early is not found and the
    // test fails. Finding the lines in any order would not prove file order.
    for (const char* line : expected) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
        at = found;
    }
    EXPECT_EQ(GameTables.globCount, 1u);
    EXPECT_EQ(GameData_U32(GameTables.globList), 0u);
    EXPECT_EQ(GameGeneral.gameSpeed, 30.0);
    EXPECT_EQ(Languages.current, 0);
    EXPECT_STREQ(Languages.languages[0].texts[0], "Hello");
}

TEST_F(GameChunksTest, UnknownChunkIsLoggedAndFailsThePassButTheWalkGoesOn)
{
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    w.Add("ABCD").U32(1);
    // The known chunk is placed after the unknown one on purpose: its two entries in globCount
    // show that the walk went on although the pass returns false.
    w.Glob({4, 5});
    const std::vector<uint8_t> bytes = w.Finish();
    CapturedLog log;
    ASSERT_TRUE(LoadGameHeader(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_FALSE(LoadGameChunks(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // The number is the four letters read as a little-endian integer: 'A' is the lowest byte, so
    // ABCD is 0x44434241, or 1145258561.
    EXPECT_NE(log.Text().find("unknown Chunk ABCD:1145258561\n"), std::string::npos) << log.Text();
    EXPECT_EQ(GameTables.globCount, 2u);
}

TEST_F(GameChunksTest, TexturesReplacePageIndicesInTheEntryCopiesOnly)
{
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    gamedata::TexturePageEntry a, b, bad;
    a.x = 5;
    // A negative offset shows that the field is read as signed.
    a.xOffset = -3;
    a.texture = 1;
    b.texture = 0;
    // Only pages 0 and 1 exist, so 7 cannot be turned into a texture id.
    bad.texture = 7;
    w.Tpag({a, b, bad});
    gamedata::Texture t0, t1;
    t0.image = {1, 2, 3};
    t1.flags = 1;
    w.Txtr({t0, t1});
    const std::vector<uint8_t> bytes = w.Finish();
    // Kept to compare with at the end: the ids must be written into copies of the entries and not
    // into the file's own bytes.
    const std::vector<uint8_t> before = bytes;
    CapturedLog log;
    ASSERT_TRUE(testgames::LoadBoth(bytes)) << GameData_LastError();
    EXPECT_EQ(log.Text().find("what!!!!\n") != std::string::npos, true);
    ASSERT_EQ(TPAG_EntryCount(), 3u);
    ASSERT_EQ(TXTR_TextureCount(), 2u);
    // Entries are found by their offset in the file, and only by the exact one: one byte further
    // on gives null.
    const STexturePageEntry* ea = TPAG_FindEntry(w.TpagEntryOffset(0));
    const STexturePageEntry* eb = TPAG_FindEntry(w.TpagEntryOffset(1));
    const STexturePageEntry* ebad = TPAG_FindEntry(w.TpagEntryOffset(2));
    ASSERT_TRUE(ea && eb && ebad);
    EXPECT_EQ(ea->x, 5);
    EXPECT_EQ(ea->xOffset, -3);
    EXPECT_EQ(ea->texture, TXTR_TextureId(1));
    EXPECT_EQ(eb->texture, TXTR_TextureId(0));
    EXPECT_EQ(ebad->texture, 7);  // a bad page index keeps its raw value
    EXPECT_EQ(TPAG_FindEntry(w.TpagEntryOffset(0) + 1), nullptr);
    EXPECT_EQ(bytes, before);
}

TEST_F(GameChunksTest, OptionsOfAnotherLayoutVersionKeepDefaultsAndTheLoadGoesOn)
{
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    gamedata::Options o;
    // Version 3 is not the expected layout. The flag and the constant below give the file contents
    // that differ from the defaults, so a chunk read in spite of its version would show.
    o.layoutVersion = 3;
    o.flags = 1u << 2;
    o.constants = {{"Lives", "3"}};
    w.Optn(o);
    const std::vector<uint8_t> bytes = w.Finish();
    ASSERT_TRUE(testgames::LoadBoth(bytes)) << GameData_LastError();
    EXPECT_FALSE(GameOptions.newAudioEngine);
    EXPECT_TRUE(GameOptions.showCursor);
    EXPECT_EQ(GameOptions.constantCount, 0u);
}

TEST_F(GameChunksTest, LanguagesWithoutEntriesLeaveEmptyTables)
{
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    gamedata::Languages l;
    // One language is named but has no texts. The load still succeeds, keeps no language at all
    // and leaves the current index at -1.
    l.languages = {{"English", "GB", {}}};
    w.Lang(l);
    ASSERT_TRUE(testgames::LoadBoth(w.Finish())) << GameData_LastError();
    EXPECT_EQ(Languages.current, -1);
    EXPECT_EQ(Languages.languageCount, 0u);
    EXPECT_EQ(Languages.entryCount, 0u);
}

TEST_F(GameChunksTest, LoadingAnObjectModeGameAgainLeavesOneSetOfBuiltInObjects)
{
    const std::vector<uint8_t> bytes = testgames::ObjectModeGame("room");
    // Each header pass registers the built-in functions again (and the
    // built-ins object shows every one): each load starts from none.
    auto load = [&bytes] {
        CodeFunction_FreeAll();
        return testgames::LoadBoth(bytes);
    };
    // The count before any load is the baseline that the final unload has to return to.
    const int32_t before = GCRegistry::Count();
    ASSERT_TRUE(load()) << GameData_LastError();
    ASSERT_TRUE(ObjectMode);
    const int32_t once = GCRegistry::Count();
    // Without this check the comparisons below would also hold if no built-in object were
    // registered at all.
    ASSERT_GT(once, before);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(load()) << GameData_LastError();
        // An equal count means each load released the earlier set. A set left behind would raise
        // the count on every pass.
        EXPECT_EQ(GCRegistry::Count(), once);
        // The scope chain starts at the new global object, not the freed one.
        EXPECT_EQ(GlobalScopeObject, JS_GlobalObject());
    }
    testgames::Unload();
    EXPECT_EQ(GCRegistry::Count(), before);
    // The pointers must be cleared along with the objects, otherwise they would name freed memory
    // until the next load.
    EXPECT_EQ(GlobalScopeObject, nullptr);
    EXPECT_EQ(JS_ObjectPrototype, nullptr);
}
}  // namespace

}  // namespace QS_FILE_ID
