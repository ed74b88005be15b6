/*
 * Sets up the sample module, its link record, the game and its scripts in that order, and unloads
 * the game after the test. Each ASSERT_TRUE leaves SetUp at the first step that fails, so later
 * steps do not run on a half-loaded game.
 */
#include "support/ModuleFixture.h"

#include "Base/Console.h"
#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "GameData/GameData.h"
#include "Runner/Run_Room.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_LoadGame.h"
#include "Options/Options_Runner.h"
#include "Script/Script_Main.h"
#include "support/GameFiles.h"
#include "support/SampleModule.h"
#include "support/TestModule.h"

void ModuleFixture::SetUp()
{
    Console_SetStdoutSuppressed(true);
    ShowErrorDialogs = false;
    HeadlessMode.noDialogs = true;
    samplemodule::RegisterBuiltins();
    testmodule::Install(samplemodule::Record());
    ASSERT_TRUE(LinkRecord_Load());
    game = samplemodule::GameFile();
    ASSERT_TRUE(testgames::LoadBoth(game)) << GameData_LastError();
    ASSERT_TRUE(Script_Prepare());
}

void ModuleFixture::TearDown()
{
    testgames::Unload();  // the image is ours
}

std::string ModuleFixture::LastReport()
{
    // A std::string cannot be made from null, so no report becomes "".
    return ErrorLast_Get() ? ErrorLast_Get() : "";
}
