/*
 * Runs the fixed sequences that bring one game up and take it down again. Start-up reads the
 * header, makes the window and then the device, shows the splash, loads the chunks, and has
 * PrepareGame bind and run the game's code before Run_Start. Each stage uses what the one before
 * it left in globals such as GameGeneral, GameOptions and the window handle, so the order cannot
 * be changed freely. A false result ends the start-up at that point, and the caller must not go on
 * to run frames. The shutdown frees the parts in an order of its own, with the window last.
 */
#include "Runner/Runner_StartUp.h"
#include "Code/Object/JS_Math.h"

#include <cstdlib>

#include "Base/Console.h"
#include "Base/Thread.h"
#include "Base/Timing.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Link.h"
#include "Code/Code_Main.h"
#include "Code/CodeChunks.h"
#include "Code/Code_Variable.h"
#include "Variable/Variable_Value.h"
#include "Code/ObjectBase.h"
#include "Graphics/BuiltinImages.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/TexturesM.h"
#include "IO/IO_Dialog.h"
#include "IO/IO_Main.h"
#include "DataStructure/DS_Grid.h"
#include "Function/Function_Camera.h"
#include "Function/Function_Data_Structures.h"
#include "World/Instance_Lookup.h"
#include "World/Object_Lists.h"
#include "World/Object_Main.h"
#include "World/Room_Main.h"
#include "World/TimeLine_Main.h"
#include "Path/Path_Main.h"
#include "Runner/GameChunks.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "GameData/GameOptions.h"
#include "Runner/Engine_Reset.h"
#include "Runner/Run_Globals.h"
#include "Runner/Run_Main.h"
#include "Runner/Run_Room.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_LoadGame.h"
#include "Options/Options_Runner.h"
#include "Options/Options_Strings.h"
#include "Script/Script_Main.h"
#include "Variable/Variable_BuiltIn.h"
#include "Background/Background_Main.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Main.h"
#include "Debug/Debug_Main.h"
#include "Font/Font_Main.h"
#include "Graphics/Graphics_3D_Model.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "Graphics/VertexBuffer.h"
#include "Graphics/VertexFormat.h"
#include "Function/Function_Vertex.h"
#include "Function/Function_File.h"
#include "IO/IO_Files.h"
#include "IO/IO_Score.h"
#include "Motion/Motion_Grid.h"
#include "Network/Http_Client.h"
#include "Network/Network_Main.h"
#include "Particle/Particle_Main.h"
#include "Platform/Extension_Main.h"
#include "Debug/Profiler.h"
#include "Platform/Platform_Main.h"
#include "Storefront/Storefront_Main.h"
#include "Sound/Audio_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Runner/Runner_GameHeader.h"
#include "Interpreter/VM_Interpreter.h"

bool ReleaseModeChecks = false;

namespace {
// A fixed seed, so std::rand yields the same sequence on each run until something reseeds it.
constexpr unsigned kRandomSeed = 2101988;

void Step(const char* line)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    VerboseConsole->Output("%s", line);
}

// The line goes out before the step runs: a step may run game code whose
// output belongs after it.
bool PrepareStep(const char* line, bool (*step)(), const char* failure)
{
    Step(line);
    const bool ok = step();
    // A null failure text means the step fails without a message box, as for the rooms.
    if (!ok && failure) ShowMessageBox(failure);
    return ok;
}

// Codes count from 1; 0 and codes past the table give -1, which leaves that setting alone.
// Resolution code 4 picks 1024 from one table and 768 from the other, so the width and height
// tables must stay in step.
int Pick(uint32_t code, const int* values, uint32_t count)
{
    return code >= 1 && code <= count ? values[code - 1] : -1;
}
}  // namespace

void DisplayModeFromCodes(uint32_t resolution, uint32_t frequency, uint32_t depth, int* width, int* height,
                          int* hertz, int* bits)
{
    static const int kWidths[] = {320, 640, 800, 1024, 1280, 1600};
    static const int kHeights[] = {240, 480, 600, 768, 1024, 1200};
    static const int kHertz[] = {60, 70, 85, 100, 120};
    static const int kBits[] = {16, 32};
    *width = Pick(resolution, kWidths, 6);
    *height = Pick(resolution, kHeights, 6);
    *hertz = Pick(frequency, kHertz, 5);
    *bits = Pick(depth, kBits, 2);
}

// Comes before any game data is read, so nothing called here may depend on the header or the
// chunks. It has no failing path.
bool RunnerInit()
{
    GR_D3D_SetBuiltinTextureSource(BuiltinImages_Table);
    Timing_Init();
    InitTempDirectory();
    GR_InitCircleTable();
    Code_Constant_Init();
    GR_Window_ResetViewMappings();
    Particle_Init();
    SetDefaultCaptions();
    Variable_BuiltIn_Init();
    Path_Init();
    Score_Init();
    // Changes still queued from an earlier pass would name instances that are gone; a zero count
    // drops them.
    DepthChangeQueue.count = 0;
    ObjectChangeQueue.count = 0;
    InitCameraFunctions();
    DispatchPendingMessages();
    return true;
}

bool InitGraphicsAndTextures()
{
    // The display switches mode before the device is created on it. Any value that came back as -1
    // is passed on as it is.
    if (GameOptions.displayModeChange) {
        int width, height, hertz, bits;
        DisplayModeFromCodes(GameOptions.resolutionCode, GameOptions.frequencyCode, GameOptions.colourDepthCode,
                             &width, &height, &hertz, &bits);
        GR_Display_SetAll(width, height, hertz, bits);
    }
    Step("GR_D3D_Init()\n");
    // The window must exist already, as the device is made on its handle and with the header's
    // size and flags.
    if (!GR_D3D_Init(GR_Window_Handle, static_cast<int>(GameGeneral.windowWidth),
                     static_cast<int>(GameGeneral.windowHeight), GameGeneral.infoFlags))
        return false;
    // These three need the device, yet run before RunnerStartUp calls LoadGameData, so they cannot
    // count on the game's chunks having been read.
    Step("Background_InitTextures()\n");
    Background_InitTextures();
    Step("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    Step("Font_InitTextures()\n");
    Font_InitTextures();
    GR_D3D_AfterInitTextures();
    return true;
}

bool RunnerStartUp()
{
    VerboseConsole->Output(
        "\n***************************************\n*     Kivo Works Runner v%d.%d(%d)[r%d]    *\n"
        "***************************************\t \n",
        1, 0, 999, 32908);
    OutputConsole->Output(CompiledCodeMode ? "Game code: compiled into the runner\n"
                                           : "Game code: bytecode of the game file, run by the interpreter\n");
    Thread_MarkMainThread();
    RunnerLoadGame();
    if (!GameData) return false;  // a child game without data already asked to end
    Step("Get Resolution\n");
    // The header is read ahead of the other chunks because the window needs its size, flags and
    // caption.
    if (!LoadGameHeader(GameData, GameDataSize)) {
        RunnerRefuseGameData();
        return false;
    }
    Step("Create Window\n");
    const int width = static_cast<int>(GameGeneral.windowWidth);
    const int height = static_cast<int>(GameGeneral.windowHeight);
    // The window takes its size, style flags and caption from the general header.
    Option_WindowSettings.width = width;
    Option_WindowSettings.height = height;
    Option_WindowSettings.flags = GameGeneral.infoFlags;
    Option_WindowSettings.caption = GameGeneral_DisplayName();
    Option_WindowSettings.icon = GameModule_GetIcon(&Option_WindowSettings.iconSize);
    GR_Window_Create(width, height);
    Step("Init Graphics\n");
    if (!InitGraphicsAndTextures()) {
        // The device's own message has been shown; a game with nothing to draw on must not look like one that ran.
        RunnerEndStartUp(nullptr);
        return false;
    }
    Step("IO Init\n");
    IO_Init();
    Step("Process Messages\n");
    DispatchPendingMessages();
    Step("Splash!\n");
    // Needs the device made above, and runs to its end here, before the chunks are read.
    RunnerShowSplash();
    Step("Start Frame\n");
    Start_Frame();
    Step("Part Create Textures\n");
    Part_CreateTextures();
    Step("Debug Init Remote Interface\n");
    Debug_InitRemoteInterface();
    Step("VM Init\n");
    VM_Init();
    Step("Create Score Form\n");
    Step("Create Load Form\n");
    Step("Create Error Form\n");
    Step("Do The Work\n");
    // Both generators are seeded before PrepareGame, since Script_Prepare already runs game code
    // that may draw random numbers.
    std::srand(kRandomSeed);
    JS_Math_Seed();
    // Bytecode is checked and pre-decoded once its names are resolved.
    if (!LoadGameData() || (!CompiledCodeMode && !CODE_PrepareEntries())) {
        LogConsole->Output("Failed to load the game\n");
        // A game that cannot be read must not look like one that ran.
        RunnerRefuseGameData();
        return false;
    }
    // Code that names what the runner lacks is a fatal error shown already;
    // only a game changed to gets this far, and it has no code to run.
    if (FatalErrorShown) return false;
    // Done before PrepareGame, whose script step runs global code.
    Variable_InitGlobalFlags();
    // The options chunk has been read: its cursor and Alt+Enter options reach the window.
    Option_WindowSettings.showCursor = GameOptions.showCursor ? 1 : 0;
    Option_WindowSettings.altEnter = GameOptions.altEnterFullScreen;
    Step("PrepareGame()\n");
    // No message is needed here: a step that makes PrepareGame fail has already shown its own.
    if (!PrepareGame()) return false;
    Step("Run_Start\n");
    Run_Start();
    return true;
}

// Prepares the parts in dependency order and stops at the first failure. Extensions and constants
// come before the scripts because Script_Prepare does more than bind code: it also runs the game's
// global code. Objects come before the rooms.
bool PrepareGame()
{
    if (!PrepareStep("Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."))
        return false;
    if (!PrepareStep("Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."))
        return false;
    if (!PrepareStep("Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts.")) return false;
    if (!PrepareStep("TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."))
        return false;
    if (!PrepareStep("Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."))
        return false;
    // The result is dropped on purpose of the null text: a false from the rooms neither shows a
    // message nor stops the start-up.
    PrepareStep("Room_Prepare() \n", Room_Prepare, nullptr);
    Step("Sound_Prepare() \n");
    // The sound device is created before the sounds are prepared, and RunnerEndRun destroys it.
    SoundHardware_Create();
    if (!Sound_Prepare()) {
        ShowMessageBox("Failed to prepare the sounds.");
        return false;
    }
    Audio_PrepareSounds();
    Step("InitGraphics() \n");
    Step("Finished PrepareGame() \n");
    return true;
}

// Silences the game at the end of its run by destroying the sound device; the list of sounds lives
// on until RunnerShutdown calls Sound_DeleteAll.
void RunnerEndRun()
{
    IO_End();
    SoundHardware_Destroy();
    CProfiler::FinalDump();
}

// Frees what the pass built, users before what they use. It has no early exit and no test of how
// far the start-up came, so each call has to cope with a part that was not set up.
void RunnerShutdown()
{
    Kivo_Quit();
    Debug_Reset();
    Network_Shutdown();
    Steam_Shutdown();
    // Written out while the game's data is still loaded.
    Score_Save();
    Code_Constant_Free();
    CodeFunction_FreeAll();
    MP_Grid_DestroyAll();
    // Rooms and instances go before the objects, because the objects hold the lists in which those
    // instances are entered.
    Room_FreeAll();
    Instance_DeleteAll();
    PersistentInstances_DeleteAll();
    Object_FreeEventLists();
    Object_Free();
    ParticleSystem_FreeAll();
    Sprite_FreeAll();
    Sprite_ShutdownHook();
    CleanTempDirectory();
    // Vertex buffers and models are given up before the device is shut down below.
    VertexBuffer_FreeAll();
    Model_FreeAll();
    VertexFormat_Shutdown();
    GR_D3D_Shutdown();
    Background_Shutdown();
    GR_Texture_FreeAll();
    Script_DeleteAll();
    Variable_BuiltIn_Free();
    Font_Shutdown();
    Text_Free();
    VertexFormat_FreeList();
    File_CloseAll();
    Http_Shutdown();
    CProfiler::Free();
    TimeLine_Free();
    // Waits until the scripts, fonts and time lines are gone: a script record, for one, keeps the
    // name pointer it got from the game data and does not own it.
    UnloadGameData();
    Sound_DeleteAll();
    GR_D3D_ReleaseAll();
    // Last, because the device was created on this window and is released just above.
    GR_Window_Destroy(GR_Window_Handle);  // which forgets the handle
}

void RunnerReset()
{
    Engine_ResetForNextGame();
}

// Sets the four switches together so that grids and the vertex builder stay in the same mode. The
// built-in inverts its argument: qsc_release_mode(0) arrives here as true and turns the checks on,
// qsc_release_mode(1) turns them off.
void SetReleaseMode(bool withChecks)
{
    ReleaseModeChecks = withChecks;
    DsGridCheck = withChecks;
    DsGrid_SetBoundsChecking(withChecks);
    SetVertexBuilderMode(withChecks);
}
