/*
 * Runs the scripts of a small compiled test module through Script_Call and checks name look-up,
 * argument handling, the script table and its preparation. Tests that need another table unload
 * the game, build new bytes with FormWriter, install the module, load the link record and then
 * load the game, in that order. Recorded collects numbers reported by the module's code, and the
 * VM_Argument globals describe the arguments of the running script.
 */
#include <gtest/gtest.h>

#include <string>

#include "Base/MemoryManager.h"
#include "Code/Code_Link.h"
#include "Code/Code_Main.h"
#include "Code/Code_Value.h"
#include "Code/VM_Main.h"
#include "GameData/GameData.h"
#include "Script/Script_Main.h"
#include "support/GameFiles.h"
#include "support/ModuleFixture.h"
#include "support/SampleModule.h"
#include "support/TestModule.h"

namespace QS_FILE_ID {

namespace {
using namespace samplemodule;

struct ScriptTest : ModuleFixture {};

TEST_F(ScriptTest, CalledWithArgumentsGivesResultAndReleasesThem)
{
    const int32_t add = Script_FindByName("scr_add");
    ASSERT_EQ(add, 0);
    ScriptValue args[2];
    ScriptValue_InitString(&args[0], "tile");
    args[0].flags = 0;
    ScriptValue_InitString(&args[1], "map");
    args[1].flags = 0;
    ScriptValue result = ScriptValue_Undefined();
    // The caller's own arguments.
    ScriptValue mine = ScriptValue_Real(1);
    // These globals play the part of an outer script's arguments. Script_Call points them at args
    // while scr_add runs and has to put back both the pointer and the count.
    VM_ArgumentBase = &mine;
    VM_ArgumentCount = 1;
    EXPECT_TRUE(Script_Call(add, nullptr, nullptr, 2, &result, args));
    EXPECT_STREQ(ScriptValue_StringText(&result), "tilemap");
    // The call releases the two strings and leaves their slots undefined, so only the result is
    // left for the test to clear.
    EXPECT_EQ(args[0].Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(args[1].Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(VM_ArgumentBase, &mine);
    EXPECT_EQ(VM_ArgumentCount, 1);
    ScriptValue_SetUndefined(&result);
    VM_ArgumentBase = nullptr;
    VM_ArgumentCount = 0;
}

TEST_F(ScriptTest, NestedCallsRestoreTheOuterArguments)
{
    ScriptValue arg = ScriptValue_Real(21);
    ScriptValue result = ScriptValue_Undefined();
    // scr_twice passes its argument on to scr_add as both operands, so 21 comes back as 42.
    EXPECT_TRUE(Script_Call(Script_FindByName("scr_twice"), nullptr, nullptr, 1, &result, &arg));
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.real, 42);
    // scr_twice saw its own argument count again after calling scr_add with two.
    EXPECT_EQ(Recorded, std::vector<double>{1});
    EXPECT_EQ(VM_ArgumentCount, 0);
    // The chain of running calls has to be empty again once the outermost call has returned.
    EXPECT_EQ(*CallChainHead, nullptr);
}

TEST_F(ScriptTest, TableLookUps)
{
    EXPECT_EQ(Script_GetCount(), 2);
    EXPECT_STREQ(Script_NameOf(1), "scr_twice");
    EXPECT_STREQ(Script_NameOf(2), "<undefined>");
    EXPECT_STREQ(Script_NameOf(-1), "<undefined>");
    // The look-up is case-sensitive, so a capital S finds nothing and gives -1.
    EXPECT_EQ(Script_FindByName("Scr_add"), -1);
    EXPECT_FALSE(Script_IsValid(2));
    ScriptValue result = ScriptValue_Real(5);
    EXPECT_FALSE(Script_Call(7, nullptr, nullptr, 0, &result, nullptr));
    // A refused call leaves the caller's result as it was, so the 5 stays.
    EXPECT_EQ(result.real, 5);
    // In compiled-code mode a script has no code entry and no text.
    EXPECT_EQ(Script_Get(0)->GetCode(), nullptr);
    char* text = Script_Get(0)->GetText();
    EXPECT_STREQ(text, "");
    // The text belongs to the caller and has to be freed even when it is empty.
    QS_FREE(text);
}

TEST_F(ScriptTest, EmptySlotsAndDuplicateNames)
{
    testgames::Unload();
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    // The module calls scr_add: every game of it has one.
    w.Scpt({gamedata::Script{"same", CODE_SCR_ADD}, std::nullopt, gamedata::Script{"same", CODE_SCR_TWICE},
            gamedata::Script{"scr_add", CODE_SCR_ADD}});
    game = w.Finish();
    testmodule::Install(Record());
    ASSERT_TRUE(LinkRecord_Load());
    ASSERT_TRUE(testgames::LoadBoth(game)) << GameData_LastError();
    // The empty slot counts toward the four and keeps index 1, but it is not valid and cannot be
    // called.
    EXPECT_EQ(Script_GetCount(), 4);
    EXPECT_FALSE(Script_IsValid(1));
    EXPECT_STREQ(Script_NameOf(1), "<undefined>");
    // Slots 0 and 2 carry the same name, and the look-up gives the later one.
    EXPECT_EQ(Script_FindByName("same"), 2);
    ScriptValue result = ScriptValue_Undefined();
    EXPECT_FALSE(Script_Call(1, nullptr, nullptr, 0, &result, nullptr));
}

TEST_F(ScriptTest, ScriptWithoutCompiledFunctionStopsThePreparation)
{
    testgames::Unload();
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    w.Scpt({gamedata::Script{"scr_add", CODE_SCR_ADD}, gamedata::Script{"scr_lost", 40}});
    game = w.Finish();
    testmodule::Install(Record());
    ASSERT_TRUE(LinkRecord_Load());
    ASSERT_TRUE(testgames::LoadBoth(game)) << GameData_LastError();
    // The module has no function for entry 40. Loading accepts that, and the failure appears only
    // here, with the script and its entry named.
    EXPECT_FALSE(Script_Prepare());
    // rfind from position 0 can match only at the start, so the report may go on after this
    // prefix.
    EXPECT_EQ(LastReport().rfind("COMPILATION ERROR in Script: scr_lost\ncode entry 40", 0), 0u) << LastReport();
}

TEST_F(ScriptTest, GlobalInitialisersRunOnce)
{
    testgames::Unload();
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    w.Scpt({gamedata::Script{"scr_add", CODE_SCR_ADD}});
    // An entry listed twice runs twice. Each run records 2 and 3, which gives 2, 3, 2, 3.
    w.Glob({CODE_PLAYER_STEP, CODE_PLAYER_STEP});
    game = w.Finish();
    testmodule::Install(Record());
    ASSERT_TRUE(LinkRecord_Load());
    ASSERT_TRUE(testgames::LoadBoth(game)) << GameData_LastError();
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Recorded, (std::vector<double>{2, 3, 2, 3}));
    EXPECT_EQ(Code_AllCount, 0);  // the initialisers' entries are gone
}

TEST(ScriptChunk, RecordOutsideThePayloadIsRefused)
{
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    w.Add("SCPT").U32(1).U32(8);  // an offset into the header, not this chunk
    const std::vector<uint8_t> bytes = w.Finish();
    EXPECT_FALSE(testgames::LoadBoth(bytes));
    // The error text has to name the chunk that caused the refusal.
    EXPECT_NE(std::string(GameData_LastError()).find("SCPT"), std::string::npos) << GameData_LastError();
    testgames::Unload();
}
}  // namespace

}  // namespace QS_FILE_ID
