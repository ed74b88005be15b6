#include "Runner/Runner_Reset.h"

#include "Buffer/Buffer_Manager.h"
#include "Code/GCRegistry.h"
#include "DataStructure/DS_Handles.h"
#include "GameData/GameHeader.h"
#include "Options/Options_Runner.h"
#include "Options/Options_Strings.h"
#include "Particle/Particle_Main.h"
#include "Runner/Game_SaveLoad.h"
#include "Runner/Run_Globals.h"
#include "Runner/Run_Main.h"
#include "Runner/Run_Room.h"
#include "Runner/Run_Step.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_LoadGame.h"
#include "Runner/Runner_StartUp.h"
#include "Sound/Audio_Group.h"
#include "Sound/SoundHardware.h"
#include "Sound/Sound_Main.h"
#include "World/Camera.h"

namespace {
// The game as the runner unloads it. The layers' own resets, which run after
// this, free the same tables again where anything is left.
void UnloadGame()
{
    SoundHardware_Destroy();  // the device, the voices and the sounds
    Sound_DeleteAll();        // the legacy sound list
    AudioGroup_Free();
    LayerMode = false;  // no clean-up events run while rooms are freed
    Run_FreeRooms();    // before the objects their instances are listed in
    ParticleSystem_FreeAll();
    Effect_Clear();
    CameraList::Clear();
    DefaultCameraId = -1;
    Game_DropQueuedLoad();
    Buffer_DeleteAll();
    Ds_Reset();
    // What no root reaches any more (the accessor objects of the instances
    // the game made, above all) goes with the game, while the objects its
    // instances are listed in are still there: a runtime that loads game
    // after game does not keep the garbage of each.
    GC_CollectNow();
    UnloadGameData();
}
}  // namespace

void Runner_ResetLayer()
{
    UnloadGame();
    Runner_DiscardMessages();  // the quit a fatal report posts
    Runner_FreeText(&GameFilePath);
    ReleaseModeChecks = false;
    MainLoopRunning = 0;
    Runner_FreeGameFolder();
    Run_ResetRunGlobals();
    SetDefaultCaptions();  // also the score, lives and health globals
    FramePacing = true;
    StepClock = 0;
}

void Runner_ResetProcess()
{
    Runner_FreeText(&RunnerCommandLine);
    Runner_FreeText(&FirstGameFile);
    Runner_FreeText(&PendingGameChange.nextGame);
    Runner_FreeText(&PendingGameChange.returnGame);
    Runner_FreeText(&PendingGameChange.saveFolder);
    PendingGameChange.pending = false;
    RestartRequested = false;
    FirstRun = true;
}
