#include "Runner/Runner_Hooks.h"

#include "Animation/Atlas.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Animation/SkeletonData.h"
#include "Background/Background_Main.h"
#include "Base/Console.h"
#include "Base/Console_Debugger.h"
#include "Base/MemoryTrace.h"
#include "Base/ErrorReport.h"
#include "Base/Timing.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Link.h"
#include "Code/Code_Profiler.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Call.h"
#include "Code/VM_Main.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Native.h"
#include "Debug/Debug_Main.h"
#include "Debug/Profiler.h"
#include "Debug/ErrorDialog.h"
#include "Font/Font_Main.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_TextureDraw.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "Graphics/Graphics_Surface.h"
#include "Draw/Draw_Frame.h"
#include "Graphics/ShaderM.h"
#include "Host/Host_Dialog.h"
#include "Host/Host_Exit.h"
#include "Host/Host_Log.h"
#include "IO/IO_Dialog.h"
#include "IO/IO_Files.h"
#include "IO/IO_Main.h"
#include "Interpreter/VM_Interpreter.h"
#include "Options/Options_Runner.h"
#include "Network/Network_Main.h"
#include "Path/Path_Main.h"
#include "Physics/PhysicsWorld.h"
#include "Platform/Extension_Main.h"
#include "Runner/Run_GCRoots.h"
#include "Runner/Run_InputAsync.h"
#include "Runner/Run_Globals.h"
#include "Runner/Run_Room.h"
#include "Runner/Run_VirtualButtons.h"
#include "Runner/Runner_Entry.h"
#include "Script/Script_Function.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_Skeleton.h"
#include "Variable/Variable_BuiltIn.h"
#include "World/Camera.h"
#include "World/EventName.h"
#include "World/Event_Drivers.h"
#include "World/Event_Main.h"
#include "World/Gesture_Main.h"
#include "World/Instance.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"
#include "World/Room_Main.h"
#include "World/World_CommandRoom.h"
#include "World/TimeLine_Main.h"

// The targets of the hooks the lower layers offer, then Runner_InstallHooks,
// which connects each to its setter.
namespace {
// Skeleton animations count frames at the game speed in layer mode, else at the room's speed.
double SkeletonFrameRate()
{
    if (LayerMode && GameFrameTimer.targetRate > 0) return GameFrameTimer.targetRate;
    return Run_Room ? Run_Room->speed : 30;
}

// The Animation Update event of a posed instance, or its Animation Event
// for a key event, with the key's map as event_data for the event's length.
void RunSkeletonEvent(void* instance, int32_t track, const Event* event)
{
    auto* self = static_cast<CInstance*>(instance);
    if (!event) {
        PerformEventForInstance(self, self, EVENT_OTHER, EVENT_OTHER_ANIMATION_UPDATE);
        return;
    }
    const EventData* data = event->data;
    const int32_t map = DsMap_Create();
    DsMap_AddStringValue(map, "name", data ? data->name.c_str() : "");
    DsMap_AddIntValue(map, "track", track);
    DsMap_AddIntValue(map, "integer", data ? data->intValue : 0);
    DsMap_AddRealValue(map, "float", data ? data->floatValue : 0);
    DsMap_AddStringValue(map, "string", data && data->hasString ? data->stringValue.c_str() : "");
    // The event may destroy the map and make one of its own in that slot.
    const DsHeld held = DsMap_Hold(map);
    Gesture_PerformEventWithData(self, EVENT_OTHER, EVENT_OTHER_ANIMATION_EVENT, map);
    DsMap_DestroyHeld(held);
}

// The instance whose default draw or draw_self is running draws its own skeleton.
CSkeletonInstance* DrawnSkeleton(void** instance)
{
    CInstance* drawn = CurrentDrawInstance;
    CSkeletonInstance* skeleton = drawn ? drawn->GetSkeletonInstance() : nullptr;
    if (skeleton) *instance = drawn;
    return skeleton;
}

// A stop at a breakpoint or a step pauses the profiler: the time the game
// waits for its debugger is no frame's work. Resuming starts it again.
void DebuggerPausedLoop()
{
    CProfiler::SetPaused(true);
    Debug_PausedLoop();
}

bool ActiveCameraIs3D()
{
    const Camera* camera = CameraList::GetActiveCamera();
    return LayerMode && camera && !camera->Is2D();
}

void LocateInterpreter(ErrorInterpreterPosition* at)
{
    const VMFrame* frame = VM_CurrentFrame;
    if (!frame) return;
    at->running = true;
    at->function = VM_FrameName(frame);
    const VMBuffer* debugTable = VM_FrameDebugTable(frame);
    if (!debugTable) return;
    at->hasDebugTable = true;
    const VMDebugEntry* entry = VM_FindPosEntry(debugTable, frame->instruction);
    const char* fileName = nullptr;
    at->line = VM_LineFromPos(entry, VM_FrameSource(frame), &fileName);
    if (fileName) at->function = fileName;
    at->lineText = VM_LineText(entry, VM_FrameSource(frame));
}

const char* TracedBuiltinName() { return CurrentBuiltinFunction ? CurrentBuiltinFunction->name : nullptr; }

int TracedLine(const CCode* entry, int32_t position)
{
    const VMBuffer* debugTable = entry->m_debugTable;
    return debugTable ? VM_LineFromPos(VM_FindPosEntry(debugTable, position), entry->m_source, nullptr) : -1;
}

// The calls of the running bytecode, innermost first: in each run the
// current entry, then the callers its call records keep, then the run it
// was started from.
int TracedInterpreterFrames(MemoryTraceFrame* frames, int max)
{
    int n = 0;
    for (const VMFrame* run = VM_CurrentFrame; run && n < max; run = run->previous) {
        frames[n++] = {VM_FrameName(run), TracedLine(run->entry, run->instruction)};
        const uint8_t* end = run->stack + run->stackSize;
        for (const VMCallRecord* record = run->callRecord; record && record->buffer && n < max;) {
            // The caller the record keeps, the run's bottom entry when its own record is the bottom one.
            const auto* callers = reinterpret_cast<const VMCallRecord*>(end - record->previousRecord);
            frames[n++] = {VM_EntryName(record->entry, callers == run->bottomRecord),
                           TracedLine(record->entry, record->callerPosition)};
            if (record == run->bottomRecord || record->previousRecord < 0) break;
            record = callers;
        }
    }
    return n;
}

void CurrentEvent(ErrorEventNames* out)
{
    out->kind = Event_CurrentKind;
    out->number = Event_CurrentNumber;
    if (Event_CurrentKind == EVENT_KIND_TIMELINE) {
        out->owner = TimeLine_Name(Event_CurrentObject);
    } else if (Event_CurrentKind != EVENT_KIND_SHADER) {
        out->event = Event_GetName(Event_CurrentKind, Event_CurrentNumber);
        // A layer's or camera's script holds its id there; its self is of no object.
        out->owner = Object_NameOf(Event_OwnerIsScript ? -1 : Event_CurrentObject);
    }
}

void WalkCallChain(void (*visit)(void*, const char*, int), void* data)
{
    for (const StackTraceFrame* frame = *CallChainHead; frame; frame = frame->previous)
        visit(data, frame->name, frame->line);
}

bool ShowErrorDialog(const char* text, bool fatal)
{
    if (HeadlessMode.noDialogs) {
        // What ends the game is said on standard error even without dialogs.
        if (fatal) Host_Dialog_Get().Show(HostDialogRequest{"Quillstep", text, HOSTDIALOG_ERROR, nullptr, 0, 0, -1});
        return fatal;
    }
    GR_Display_PrepareForDialog();
    if (ShowErrorDialogs && ErrorDialog_Show(text, !fatal)) return true;
    return fatal;
}

void QuitGame()
{
    PendingRoomCode = ROOMCODE_QUIT;
    Runner_PostQuit();
}

bool CurrentRoomSize(int32_t* width, int32_t* height)
{
    const CGameRoom* current = Run_Room;
    if (!current) return false;
    *width = current->width;
    *height = current->height;
    return true;
}

bool RoomViewVisible(int32_t index)
{
    const CGameRoom* current = Run_Room;
    return current && current->enableViews && index >= 0 && index < ROOM_VIEWS && current->views[index].visible;
}

void ApplicationSurfaceMapping(int32_t* width, int32_t* height, bool* inUse, float* scaleX, float* scaleY)
{
    if (ApplicationSurfaceWidth > 0 && ApplicationSurfaceHeight > 0) {
        *width = ApplicationSurfaceWidth;
        *height = ApplicationSurfaceHeight;
    }
    *inUse = ApplicationSurfaceEnabled && GR_Surface_Exists(ApplicationSurface);
    DrawFrame_PortScale(scaleX, scaleY);
}

bool GuiPassActive() { return GUI_Active; }

bool CameraMatrices(int32_t id, Matrix* viewProjection, Matrix* inverse)
{
    const Camera* camera = CameraList::GetCamera(id);
    if (!camera) return false;
    *viewProjection = camera->GetViewProjMat();
    *inverse = camera->GetInvViewProjMat();
    return true;
}

// The asset tables a name is looked up in, in the order constants find them.
const AssetFinder kAssetFinders[] = {
    Sprite_Find, Sound_Find, Object_FindByName, Audio_FindSound, Background_Find, Path_Find,
    Font_Find,   TimeLine_Find, Script_FindByName, Room_Find,  Shader_Find,
};
}  // namespace

void Runner_InstallHooks()
{
    ErrorReport_SetHooks(ErrorReportHooks{LocateInterpreter, CurrentEvent, WalkCallChain, ShowErrorDialog, IO_Clear,
                                          QuitGame, RequestGameEnd});
    Timing_SetMessagePump(DispatchPendingMessages);
    // Waits spin for the last -sleepmargin milliseconds.
    Timing_SetSleepMargin(&SleepMargin);
    // Dialogs of the host stay off the desktop while -headless says so.
    Host_Dialog_SetSuppressFlag(&HeadlessMode.noDialogs);
    Host_SetLogSink(Console_HostLog);
    Host_SetWarningSink(Console_HostWarn);
    // A road out of the process that skips the game's shutdown removes the run's temporary files too.
    Host_SetExitHook(CleanTempDirectory);
    Code_Constant_SetAssetFinders(kAssetFinders, static_cast<int32_t>(sizeof kAssetFinders / sizeof kAssetFinders[0]));
    CodeFunction_SetNameFinders(Script_FindByName, Extension_FindFunction);
    Instance_SetAccessorHook(Variable_BuiltIn_AddAccessors);
    GR_Window_SetHooks(WindowProcHooks{RequestGameEnd, Joystick_UpdateConnected});
    GR_SetActiveCameraIs3DHook(ActiveCameraIs3D);
    GR_WindowCoords_SetHooks(
        WindowCoordsHooks{CurrentRoomSize, RoomViewVisible, ApplicationSurfaceMapping, CameraMatrices});
    VM_Install();
    Code_Profiler_SetHooks(CodeProfilerHooks{CProfiler::Begin, CProfiler::End});
    IO_SetPrepareForDialogHook(GR_Display_PrepareForDialog);
    VirtualButtons_InstallHooks();
    InputAsync_InstallHooks();
    GC_SetMarkRootsHook(Run_MarkGCRoots);
    JS_SetScriptRunner(Script_RunAsFunction);
    GR_Surface_SetHooks(SurfaceHooks{DrawFrame_SetTargetView, GuiPassActive, GUI_Begin});
    Network_SetEventHook(PerformNetworkEvent);
    SkeletonInstance_SetFrameRateHook(SkeletonFrameRate);
    SkeletonInstance_SetEventHook(RunSkeletonEvent);
    Atlas_SetPageCreateHook(SkeletonPage_CreateTexture);
    Atlas_SetPageDisposeHook(SkeletonPage_DisposeTexture);
    SkeletonSprite_SetDrawInstanceHook(DrawnSkeleton);
    VM_SetDebuggerHooks(VMDebuggerHooks{Debug_IsConnected, Debug_InterpreterService, DebuggerPausedLoop});
    Console_SetDebuggerSink(ConsoleDebuggerSink{Debug_IsConnected, Debug_AppendOutput});
    MemoryTrace_SetSources(TracedBuiltinName, TracedInterpreterFrames);
}
