/*
 * Builds game images in memory with FormWriter, loads them through testgames::LoadBoth and checks
 * the code records, the function and variable look-ups and the error text that result. In an
 * image, the operand of a variable or function use holds the distance to the next use, and loading
 * has to turn that chain into ids. The fixture owns the image bytes while the game is loaded, so a
 * test stores the image there, loads it, and only then looks things up. Broken images come from
 * small builder functions that share one parameterised test, which expects a refusal with a
 * fitting message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Base/Console.h"
#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Code/CodeChunks.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "Runner/Run_Room.h"
#include "Runner/Runner_Entry.h"
#include "Options/Options_Runner.h"
#include "support/GameFiles.h"
#include "support/SampleModule.h"
#include "support/TestModule.h"

namespace QS_FILE_ID {

namespace {
using gamedata::CodeUse;

// The image is a member and not a local of the test, because TearDown unloads the game after the
// test body has returned, and members are destroyed only after that.
struct CodeChunksTest : ::testing::Test {
    std::vector<uint8_t> bytes;

    void SetUp() override
    {
        Console_SetStdoutSuppressed(true);
        HeadlessMode.noDialogs = true;
        samplemodule::RegisterBuiltins();
    }
    void TearDown() override { testgames::Unload(); }  // the image is ours
    bool Load(gamedata::FormWriter& w)
    {
        bytes = w.Finish();
        return testgames::LoadBoth(bytes);
    }
    static std::vector<uint32_t> Words(uint32_t entry)
    {
        CodeRecordView r;
        // A missing record gives an empty list, which fails the comparison with the expected words
        // instead of reading through an unset view. The length is in bytes, so 20 bytes give five
        // words.
        if (!CodeChunk_GetRecord(entry, &r)) return {};
        return std::vector<uint32_t>(r.bytecode, r.bytecode + r.length / 4);
    }
    // Finds the first occurrence of a word in the image.
    size_t Find(uint32_t word) const
    {
        // Steps by four from the start of the image, so a value lying off a whole word of the file
        // is not found. The padding test relies on this to tell where a chunk starts.
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            if (std::memcmp(&bytes[i], &word, 4) == 0) return i;
        return std::string::npos;
    }
};

gamedata::GeneralHeader Format(uint8_t version)
{
    // Version 15 goes with the newer chunk layout and 14 with the older one, for which Code, Vari
    // and Func also get false as their last argument. The two choices have to agree.
    gamedata::GeneralHeader h;
    h.formatVersion = version;
    return h;
}

// Two entries: instruction/operand pairs at offsets 0 and 8 of each.
std::vector<gamedata::CodeEntry> TwoEntries()
{
    // 0xA0000000, 0x30000000 and 0xF0000000 are variable operands whose top bits must outlive
    // patching; the zero after 0xD9020000 is a function operand. A use is named by its
    // instruction's offset, so use {0, 8} is patched in the word at offset 12 of the first entry.
    return {{"gml_Object_a_Step_0", {0xC2050000, 0xA0000000, 0xC2050000, 0x30000000, 0x9C000000}, 2, 1},
            {"gml_Script_b", {0xD9020000, 0x00000000, 0xC2050000, 0xF0000000}, 0, 0}};
}

// TwoEntries and a third, gml_Script_b_inner, that runs the second's bytecode from start.
std::vector<gamedata::CodeEntry> WithSharedEntry(uint32_t start)
{
    std::vector<gamedata::CodeEntry> entries = TwoEntries();
    gamedata::CodeEntry inner;
    inner.name = "gml_Script_b_inner";
    // Refers to gml_Script_b by its index and brings no words of its own. Pushed last, the new
    // entry gets index 2.
    inner.sharesWith = 1;
    inner.startOffset = start;
    inner.locals = 1;
    entries.push_back(inner);
    return entries;
}

TEST_F(CodeChunksTest, NewerLayoutPatchesEveryUseAndKeepsTheTopBits)
{
    gamedata::FormWriter w;
    w.Gen8(Format(15));
    w.Code(TwoEntries());
    // The uses of score form one chain that crosses from the first entry into the second.
    w.Vari({3, 0, 4}, {{"score", -5, 1, {{0, 0}, {0, 8}, {1, 8}}},
                       {"x", -1, -6, {}},
                       {"speed_local", -7, 3, {}}});
    w.Func({{"test_record", {{1, 0}}}}, {{"gml_Script_b", {"i", "j"}}});
    ASSERT_TRUE(Load(w)) << GameData_LastError();

    // Slot 1 of score becomes id 100000 + 1, merged into the low bits of each operand, while the
    // instruction words stay as they were.
    EXPECT_EQ(Words(0), (std::vector<uint32_t>{0xC2050000, 0xA0000000 | 100001, 0xC2050000, 0x30000000 | 100001,
                                               0x9C000000}));
    int32_t record = -1;
    ASSERT_TRUE(CodeFunction_Find("test_record", &record));
    EXPECT_EQ(Words(1), (std::vector<uint32_t>{0xD9020000, static_cast<uint32_t>(record), 0xC2050000,
                                               0xF0000000 | 100001}));
    EXPECT_EQ(Variable_FindGlobal("score"), 1);
    EXPECT_EQ(Variable_InstanceCount(), 2);  // 0 in the head means 2
    EXPECT_EQ(Variable_LocalCount(), 4);
    // Local names are kept per function and indexed by the id less 100000: 100001 gives index 1 of
    // {i, j}, which is j. A function or id that is not listed gives the placeholder text, not
    // null.
    EXPECT_STREQ(Variable_GetName("gml_Script_b", -7, 100001), "j");
    EXPECT_STREQ(Variable_GetName("gml_Script_c", -7, 100001), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName("", -1, 100005), "<unknown variable>");
}

// A texture-page chunk of 30 bytes puts the code chunk off a whole word of the
// file; the bytecode inside it lies on whole words of the file all the same.
TEST_F(CodeChunksTest, BytecodeOnWholeWordsOfTheFileLoadsWhereverTheChunkStarts)
{
    // 30 divided by 4 leaves 2, so without padding the next chunk's tag starts two bytes off a
    // word and Find misses it.
    for (const bool unpadded : {true, false}) {
        SCOPED_TRACE(unpadded ? "unpadded" : "padded");
        gamedata::FormWriter w;
        w.SetUnpaddedChunks(unpadded);
        w.Gen8(Format(15));
        w.Tpag({gamedata::TexturePageEntry{}});
        w.Code(TwoEntries());
        w.Vari({3, 0, 4}, {{"score", -5, 1, {{0, 0}, {0, 8}, {1, 8}}}});
        ASSERT_TRUE(Load(w)) << GameData_LastError();
        const size_t codeChunk = Find(0x45444F43);  // "CODE"
        EXPECT_EQ(codeChunk == std::string::npos, unpadded) << "the chunk starts off a word only when unpadded";
        EXPECT_NE(Find(0xD9020000), std::string::npos) << "the bytecode lies on a whole word";
        EXPECT_EQ(Words(0), (std::vector<uint32_t>{0xC2050000, 0xA0000000 | 100001, 0xC2050000,
                                                   0x30000000 | 100001, 0x9C000000}));
        // No function chunk is written here, so the call's operand keeps its 0 and only the
        // variable operand is patched.
        EXPECT_EQ(Words(1), (std::vector<uint32_t>{0xD9020000, 0, 0xC2050000, 0xF0000000 | 100001}));
        // Has to come before the next turn overwrites the bytes this game was loaded from.
        testgames::Unload();
    }
}

TEST_F(CodeChunksTest, CodeEntriesBindTheirBytecodeOutsideCompiledMode)
{
    CompiledCodeMode = false;
    gamedata::FormWriter w;
    w.Gen8(Format(15));
    w.Code(WithSharedEntry(8));
    ASSERT_TRUE(Load(w)) << GameData_LastError();
    // The first argument picks the entry; the second, when 1, gives the flagged kind seen on the
    // shared entry below. The 20 bytes are the five words of entry 0.
    CCode outer(0, 0);
    EXPECT_STREQ(outer.m_name, "gml_Object_a_Step_0");
    ASSERT_NE(outer.m_bytecode, nullptr);
    EXPECT_EQ(outer.m_bytecode->m_size, 20);
    EXPECT_EQ(outer.m_localsCount, 2);
    EXPECT_EQ(outer.m_argumentCount, 1);
    CCode shared(2, 1);
    EXPECT_EQ(shared.m_kind, CODE_KIND_CODE_FLAGGED);
    EXPECT_EQ(shared.m_startOffset, 8);
    CCode owner(1, 0);
    // One buffer for the bytecode, pre-decoded once for both entries.
    EXPECT_EQ(shared.m_bytecode, owner.m_bytecode);
    // Loading binds the bytecode but leaves it undecoded; the steps exist only after
    // CODE_PrepareEntries.
    EXPECT_EQ(owner.m_bytecode->m_steps, nullptr);
    ASSERT_TRUE(CODE_PrepareEntries()) << GameData_LastError();
    EXPECT_NE(owner.m_bytecode->m_steps, nullptr);
    EXPECT_NE(outer.m_bytecode->m_steps, nullptr);
    // Outside the chunk: an entry without code.
    CCode none(3, 0);
    EXPECT_EQ(none.m_bytecode, nullptr);
    EXPECT_EQ(none.m_name, nullptr);
}

TEST_F(CodeChunksTest, PreparationRefusesAnEntryWhoseCodeWouldRunOutsideIt)
{
    CompiledCodeMode = false;
    gamedata::FormWriter w;
    w.Gen8(Format(15));
    // Starts inside the operand of the first instruction it shares.
    w.Code(WithSharedEntry(4));
    ASSERT_TRUE(Load(w)) << GameData_LastError();
    // Loading accepts the entry, and the refusal comes only at preparation. Entry 1 has
    // instructions at offsets 0 and 8, so a start at 4 lands on an operand, while a start at 8 is
    // valid.
    EXPECT_FALSE(CODE_PrepareEntries());
    EXPECT_STREQ(GameData_LastError(), "Game data error in chunk CODE: code entry 2 (gml_Script_b_inner): it starts "
                                       "at offset 4, which is no instruction of the code");
}

// 0x13000000 stands in the first entry both as an instruction and as an operand. The one at offset
// 0 becomes 0x15000300 and the one at offset 8 stays, so the remapping has to walk instruction by
// instruction, not word by word.
TEST_F(CodeChunksTest, OlderLayoutRemapsOpcodesAndUsesWiderDistances)
{
    gamedata::FormWriter w;
    w.Gen8(Format(14));
    // An old "==" comparison; an old pop whose 4-byte operand looks like an
    // opcode; an old add; two pushes of a variable with their operands.
    w.Code({{"old", {0x13000000, 0x41020000, 0x13000000, 0x0C000000, 0xC0050000, 0xE0000000, 0xC0050000, 0x20000000}},
            {"calls", {0xD9020000, 0x00000000}}},
           false);
    // Offsets 16 and 24 are the two 0xC0050000 pushes, so the id goes into the words at 20 and 28.
    w.Vari({}, {{"lives", 0, 0, {{0, 16}, {0, 24}}}}, false);
    w.Func({{"test_fail", {{1, 0}}}}, {}, false);
    ASSERT_TRUE(Load(w)) << GameData_LastError();
    const uint32_t lives = static_cast<uint32_t>(Variable_FindId("lives"));
    EXPECT_EQ(lives, 100000u);
    // Opcodes renumbered with the comparison kind in bits 8-15; operand words
    // skipped; the top bits of the variable operands kept.
    EXPECT_EQ(Words(0), (std::vector<uint32_t>{0x15000300, 0x45020000, 0x13000000, 0x10000000, 0xC0050000,
                                               0xE0000000 | lives, 0xC0050000, 0x20000000 | lives}));
    int32_t fail = -1;
    ASSERT_TRUE(CodeFunction_Find("test_fail", &fail));
    // Old handler 25 is the current 24.
    EXPECT_EQ(Words(1), (std::vector<uint32_t>{0xD8020000, static_cast<uint32_t>(fail)}));
}

void Replace(std::vector<uint8_t>& bytes, uint32_t from, uint32_t to)
{
    // Changes the first match only. A missing word is a test failure, so a case cannot quietly run
    // on an image that was never broken.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        if (std::memcmp(&bytes[i], &from, 4) == 0) {
            std::memcpy(&bytes[i], &to, 4);
            return;
        }
    }
    ADD_FAILURE() << "word not found";
}

// The builder is a function pointer, so an image is made only when its case runs. The message need
// only be a part of the whole error text.
struct BrokenCase {
    const char* name;
    std::vector<uint8_t> (*build)();
    const char* message;
};

std::vector<uint8_t> VariChainLeavesTheCode()
{
    gamedata::FormWriter w;
    w.Gen8(Format(15));
    w.Code(TwoEntries());
    w.Vari({3, 2, 0}, {{"score", -5, 1, {{0, 0}, {0, 8}}}});
    std::vector<uint8_t> bytes = w.Finish();
    // The old operand holds distance 8 under the top bits 0xA. The new distance, 0x7FFFF0, reaches
    // far past the nine words of code, and the top bits are kept so that only the chain is wrong.
    Replace(bytes, 0xA0000008, 0xA07FFFF0);  // the first use's distance to the next
    return bytes;
}

std::vector<uint8_t> FuncChainLeavesTheCode()
{
    gamedata::FormWriter w;
    w.Gen8(Format(15));
    w.Code({{"calls", {0xD9020001, 0, 0xD9020000, 0}}});
    w.Func({{"test_record", {{0, 0}, {0, 8}}}}, {});
    std::vector<uint8_t> bytes = w.Finish();
    // The first call's operand (the distance 8 to the next call) now points back before the code.
    for (size_t i = 0; i + 8 <= bytes.size(); i += 4) {
        // The low bit set in 0xD9020001 tells the first call from the second. The loop bound of 8
        // bytes leaves room for the operand after the marker.
        const uint32_t marker = 0xD9020001;
        if (std::memcmp(&bytes[i], &marker, 4) != 0) continue;
        const int32_t back = -4096;
        std::memcpy(&bytes[i + 4], &back, 4);
    }
    return bytes;
}

std::vector<uint8_t> VariBrokenRecords()
{
    gamedata::FormWriter w;
    w.Gen8(Format(15));
    // The 12-byte head is followed by 7 bytes, less than one 20-byte record.
    w.Add("VARI").U32(0).U32(0).U32(0).Zeros(7);
    return w.Finish();
}

std::vector<uint8_t> FuncCountBeyondChunk()
{
    gamedata::FormWriter w;
    w.Gen8(Format(15));
    w.Add("FUNC").U32(1000).Zeros(12);
    return w.Finish();
}

std::vector<uint8_t> BytecodeOutsideChunk()
{
    gamedata::FormWriter w;
    w.Gen8(Format(14));
    // Claims 4000 bytes of bytecode and writes none after the length.
    w.Add("CODE").U32(1).Offset(8).String("gml_big").U32(4000);
    return w.Finish();
}

// The older layout's bytecode follows its record: after a 30-byte chunk it
// lies two bytes off a word of the file.
std::vector<uint8_t> BytecodeOffAWord()
{
    gamedata::FormWriter w;
    w.SetUnpaddedChunks(true);
    w.Gen8(Format(14));
    w.Tpag({gamedata::TexturePageEntry{}});
    w.Code({{"calls", {0xD9020000, 0}}}, false);
    return w.Finish();
}

std::vector<uint8_t> UsesBeyondAnyCode()
{
    gamedata::FormWriter w;
    w.Gen8(Format(15));
    w.Code(TwoEntries());
    gamedata::Chunk& vari = w.Add("VARI");
    // The count fits 32 unsigned bits but would turn negative if read as signed. The two entries
    // hold nine words in all, so it cannot be true.
    vari.U32(3).U32(2).U32(0).String("score").I32(-5).I32(1).U32(4000000000u).U32(0);
    return w.Finish();
}

std::vector<uint8_t> UsesWithoutCode()
{
    gamedata::FormWriter w;
    w.Gen8(Format(15));
    w.Add("VARI").U32(3).U32(2).U32(0).String("score").I32(-5).I32(1).U32(1).U32(8);
    return w.Finish();
}

std::vector<uint8_t> SlotBeyondTheGlobals()
{
    gamedata::FormWriter w;
    w.Gen8(Format(15));
    // With 3 globals in the head the slots run from 0 to 2, so 3 is the first one refused, even
    // with no uses.
    w.Vari({3, 2, 0}, {{"score", -5, 3, {}}});
    return w.Finish();
}

struct BrokenChunk : CodeChunksTest, ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenChunk, IsRefusedWithAMessage)
{
    bytes = GetParam().build();
    EXPECT_FALSE(testgames::LoadBoth(bytes));
    EXPECT_NE(std::string(GameData_LastError()).find(GetParam().message), std::string::npos)
        << GameData_LastError();
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    CodeChunks, BrokenChunk,
    ::testing::Values(BrokenCase{"VariChain", VariChainLeavesTheCode, "VARI: use 1 of score at offset"},
                      BrokenCase{"FuncChain", FuncChainLeavesTheCode, "FUNC: use 1 of test_record at offset"},
                      BrokenCase{"VariRecords", VariBrokenRecords, "not a 12-byte head and whole 20-byte records"},
                      BrokenCase{"FuncCount", FuncCountBeyondChunk, "1000 function records do not fit"},
                      BrokenCase{"Bytecode", BytecodeOutsideChunk, "code entry 0: 4000 bytes of bytecode"},
                      BrokenCase{"OffAWord", BytecodeOffAWord, "of 8 bytes is not in whole words"},
                      BrokenCase{"TooManyUses", UsesBeyondAnyCode, "score claims 4000000000 uses"},
                      BrokenCase{"NoCode", UsesWithoutCode, "score has 1 uses but the file has no code"},
                      BrokenCase{"GlobalSlot", SlotBeyondTheGlobals, "score (kind -5) has slot 3 outside"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(CodeChunksTest, UnknownVariableNameTakesTheLoadErrorPath)
{
    gamedata::FormWriter w;
    w.Gen8(Format(15));
    w.Code(TwoEntries());
    w.Vari({1, 1, 0}, {{"no_such_builtin", -6, -6, {{0, 0}}}});
    bytes = w.Finish();
    // The exit happens in a child process, so this one goes on unchanged and can load the same
    // bytes again. The empty pattern accepts whatever is printed.
    EXPECT_EXIT(testgames::LoadBoth(bytes), ::testing::ExitedWithCode(1), "");
    // With ChildGame set the same error no longer ends the process: loading returns true, the text
    // is kept for ErrorLast_Get and the pending room code becomes ROOMCODE_END.
    ChildGame = true;
    EXPECT_TRUE(testgames::LoadBoth(bytes));
    EXPECT_EQ(PendingRoomCode, ROOMCODE_END);
    EXPECT_NE(std::string(ErrorLast_Get()).find("Error on load\nUnable to find variable no_such_builtin\n"),
              std::string::npos);
}
}  // namespace

}  // namespace QS_FILE_ID
