/*
 * Checks the link between a game module's record and the runner: names resolve to ids and indexes
 * at load, code entries run through Code_Run, and the call chain feeds error reports. The
 * LinkRecordTest cases start with the sample module already loaded, compare the ids stored in its
 * references with the runner's own lookups, and then run its events. Those events leave their
 * traces in Recorded, in instance variables and in the last error report. The closing test uses no
 * fixture and installs its own record.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Base/ErrorReport.h"
#include "Code/Code_Function.h"
#include "Code/Code_Link.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Variable/Variable_Value.h"
#include "World/Instance.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "Runner/Run_Room.h"
#include "Script/Script_Main.h"
#include "support/GameFiles.h"
#include "support/ModuleFixture.h"
#include "support/SampleModule.h"
#include "support/TestModule.h"

namespace QS_FILE_ID {

namespace {
using namespace samplemodule;

struct LinkRecordTest : ModuleFixture {};

TEST_F(LinkRecordTest, LoadBindsNamesToIdsAndIndexes)
{
    // Own variables get ids from 100000 in reference order; built-ins their table ids.
    EXPECT_EQ(VarTilesize.id, 100000);
    // The id is the slot plus 100000, so "map", the second name referenced, has slot 1 and id
    // 100001.
    EXPECT_EQ(VarMap.id, 100001);
    EXPECT_EQ(VarX.id, Variable_BuiltIn_Find("x"));
    EXPECT_EQ(VarImageXScale.id, Variable_BuiltIn_Find("image_xscale"));
    EXPECT_GE(VarX.id, 0);
    int32_t id = -1;
    ASSERT_TRUE(CodeFunction_Find("test_fail", &id));
    EXPECT_EQ(FnFail.index, id);
    ASSERT_TRUE(CodeFunction_Find("test_record", &id));
    EXPECT_EQ(FnRecord.index, id);
    // Scripts share one index space with built-in functions, so a script's index is its position
    // shifted up by CALLID_SCRIPT_BASE.
    EXPECT_EQ(FnScrAdd.index, CALLID_SCRIPT_BASE + Script_FindByName("scr_add"));

    // The first references name the slots of both tables.
    EXPECT_EQ(Variable_FindInstance("tilesize"), 0);
    EXPECT_EQ(Variable_FindInstance("map"), 1);
    // "map" has slot 1 among the globals as well, because a referenced name takes the same slot in
    // both tables; that is why both counts below are 2.
    EXPECT_EQ(Variable_FindGlobal("map"), 1);
    EXPECT_STREQ(Variable_GetName("", -5, 100001), "map");
    EXPECT_EQ(Variable_GlobalCount(), 2);
    EXPECT_EQ(Variable_InstanceCount(), 2);
}

TEST_F(LinkRecordTest, CodeEntriesTakeTheModulesNamesAndFunctions)
{
    // Code_AddEntry returns the position in the entry table. Adding the module's indexes in order
    // from 0 makes position and index equal, which the lookups below rely on.
    for (int32_t i = 0; i < CODE_COUNT; ++i) EXPECT_EQ(Code_AddEntry(i, 0), i);
    EXPECT_STREQ(Code_GetEntry(CODE_GAME_CREATE)->m_name, "qsc_Object_object_Game_Create_0");
    EXPECT_STREQ(Code_GetEntry(CODE_PLAYER_STEP)->m_name, "qsc_Object_object_Player_Step_0");
    EXPECT_EQ(Code_GetEntry(CODE_COUNT), nullptr);
    // An index the module does not have binds nothing and runs nothing.
    CCode beyond(CODE_COUNT, 0);
    EXPECT_EQ(beyond.m_compiled, nullptr);
    // The result starts at 7 so that a stray write would show. Code_Run still returns true when
    // there is nothing to run.
    ScriptValue result = ScriptValue_Real(7);
    EXPECT_TRUE(Code_Run(nullptr, nullptr, &beyond, &result, 0));
    EXPECT_EQ(result.real, 7);
}

TEST_F(LinkRecordTest, EventReachesBuiltInVariablesByIdAndItsOwnBySlot)
{
    CInstance player(10, 0, 100000, -1, false);
    Code_AddEntry(CODE_PLAYER_STEP, 0);
    ScriptValue result = ScriptValue_Undefined();
    // Position 0 is the Player step event here, since it was the first entry added; the argument
    // is not the module's own index.
    Code_Run(&player, &player, Code_GetEntry(0), &result, 0);
    EXPECT_EQ(player.x, 13);
    ScriptValue tilesize = ScriptValue_Undefined();
    // Reading back by the id in the module's reference shows that the event's write landed where
    // the runner looks the variable up.
    ASSERT_TRUE(Variable_GetValue(&player, VarTilesize.id, ARRAY_INDEX_NONE, &tilesize));
    EXPECT_EQ(tilesize.Kind(), VALUE_REAL);
    EXPECT_EQ(tilesize.real, 16);
}

TEST_F(LinkRecordTest, ErrorInsideBuiltinReportsFunctionAndLine)
{
    Code_AddEntry(CODE_GAME_CREATE, 0);
    ScriptValue result = ScriptValue_Undefined();
    // A reported error does not make Code_Run return false; the failure shows in the report
    // instead.
    EXPECT_TRUE(Code_Run(nullptr, nullptr, Code_GetEntry(0), &result, 0));
    EXPECT_EQ(Recorded, std::vector<double>{1});
    const std::string report = LastReport();
    EXPECT_NE(report.find("bad thing\n"), std::string::npos) << report;
    EXPECT_NE(report.find("called from - qsc_Object_object_Game_Create_0 (line 2)\n"), std::string::npos) << report;
    // This test opens no frame of its own, so the chain must be empty again after the run.
    EXPECT_EQ(*CallChainHead, nullptr);
}

TEST_F(LinkRecordTest, ErrorInsideNestedScriptListsInnermostFirst)
{
    // Frames made by hand take the place of running code. The constructor puts a frame at the head
    // of the chain, and leaving its scope takes it off again.
    StackTraceFrame outer("qsc_Object_object_Player_Step_0", 9);
    ScriptValue text;
    ScriptValue_InitString(&text, "inner failure");
    ScriptValue* args[] = {&text};
    {
        StackTraceFrame script("qsc_Script_scr_move", 4);
        ScriptValue scratch = ScriptValue_Undefined();
        CallBuiltinFunction(nullptr, nullptr, &scratch, 1, FnFail.index, args);
    }
    ScriptValue_SetUndefined(&text);
    const std::string report = LastReport();
    // One search string spans both lines, so this checks their order and that they are adjacent,
    // not merely that both occur.
    EXPECT_NE(report.find("called from - qsc_Script_scr_move (line 4)\n"
                          "called from - qsc_Object_object_Player_Step_0 (line 9)\n"),
              std::string::npos)
        << report;
    // The script frame's scope has closed, so the head is the outer frame once more.
    EXPECT_EQ(*CallChainHead, &outer);
}

TEST_F(LinkRecordTest, ChainIsRestoredAfterEveryWayOut)
{
    StackTraceFrame caller("caller", 1);
    Code_AddEntry(CODE_PLAYER_STEP, 0);
    ScriptValue result = ScriptValue_Undefined();
    Code_Run(nullptr, nullptr, Code_GetEntry(0), &result, 0);  // runs to its end
    EXPECT_EQ(*CallChainHead, &caller);
    EarlyReturn = true;
    Code_Run(nullptr, nullptr, Code_GetEntry(0), &result, 0);  // leaves from line 4
    EXPECT_EQ(*CallChainHead, &caller);
    // The full run records 2 and 3; the early return gets as far as 2, which gives 2, 3, 2
    // together.
    EXPECT_EQ(Recorded, (std::vector<double>{2, 3, 2}));
    // Left by unwinding.
    try {
        // The frame's destructor runs while the exception unwinds, and that must put the caller
        // back at the head.
        StackTraceFrame thrower("thrower", 1);
        throw std::runtime_error("unwind");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(*CallChainHead, &caller);
    // The chain lives in the module: the runner's head pointer is the module's.
    EXPECT_EQ(CallChainHead, Record().callChainHead);
}

TEST_F(LinkRecordTest, UnknownFunctionNameEndsTheLoad)
{
    // The order matters: the fixture's game is unloaded and the references reset before the name
    // changes, so that the next load resolves them afresh.
    testgames::Unload();
    ResetReferences();
    FnRecord.name = "no_such_function";
    testmodule::Install(Record());
    ASSERT_TRUE(LinkRecord_Load());
    // The exit test runs this load in a separate process, so the state here is unchanged and the
    // same load can be repeated below as a child game.
    EXPECT_EXIT(testgames::LoadBoth(game), ::testing::ExitedWithCode(1), "");

    // A child game reports it, ends at its next frame and keeps index -1.
    ChildGame = true;
    EXPECT_TRUE(testgames::LoadBoth(game));
    EXPECT_EQ(FnRecord.index, -1);
    EXPECT_EQ(PendingRoomCode, ROOMCODE_END);
    EXPECT_NE(LastReport().find("Unable to find function no_such_function"), std::string::npos);
}

TEST(LinkRecord, WithoutModuleThereIsNoRecord)
{
    testmodule::Remove();
    // Having no module counts as success, while a refused record returns false; LinkRecord is null
    // in both cases.
    EXPECT_TRUE(LinkRecord_Load());
    EXPECT_EQ(LinkRecord, nullptr);
    EXPECT_EQ(LinkRecord_CodeEntry(0), nullptr);

    // A record with counts that make no sense is refused; the runner goes on without it.
    GameLinkRecord bad = {};
    bad.codeCount = 3;  // but no code table
    testmodule::Install(bad);
    EXPECT_FALSE(LinkRecord_Load());
    EXPECT_EQ(LinkRecord, nullptr);
    testmodule::Remove();
}
}  // namespace

}  // namespace QS_FILE_ID
