// The question actions (action_if*, whose result decides whether the next
// block of actions runs), scripts and inherited events, messages, resource
// replacement, and the window, cursor, web page and snapshot actions.
#include <cmath>
#include <cstdint>

#include "Base/ErrorReport.h"
#include "Base/Random.h"
#include "Code/Code_Function.h"
#include "Code/Code_ValueConvert.h"
#include "Code/MathEpsilon.h"
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Draw/Draw_Frame.h"
#include "Function/Function_Action.h"
#include "Function/Function_GraphicsTexture.h"
#include "Function/Function_Interaction.h"
#include "Function/Function_Script.h"
#include "GameData/GameOptions.h"
#include "Graphics/Graphics_Window.h"
#include "Host/Host_Paths.h"
#include "Host/Host_Process.h"
#include "IO/IO_Dialog.h"
#include "IO/IO_Main.h"
#include "IO/LoadSave.h"
#include "Script/Script_Main.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Main.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/World_Command.h"
#include "World/World_CommandInstance.h"

namespace {
void SetAnswer(ScriptValue* result, bool yes)
{
    ScriptValue_SetReal(result, yes ? 1 : 0);
}

// ---------------------------------------------------------------- questions

// objects 0: no solid instance there; any other value: no instance at all.
bool Empty(CInstance* self, ScriptValue* args)
{
    const float x = Action_X(args, 0, self), y = Action_Y(args, 1, self);
    return Arg_Int32(args, 2) == 0 ? Place_Free(self, x, y) : Place_Empty(self, x, y);
}
QS_ACTION(F_IfEmpty, 3) { SetAnswer(result, Empty(self, args)); }
QS_ACTION(F_IfCollision, 3) { SetAnswer(result, !Empty(self, args)); }
QS_ACTION(F_If, 1) { result->Assign(args[0]); }
QS_ACTION(F_IfNumber, 3)
{
    const double count = Instance_Count(Arg_Int32(args, 0)), number = Arg_Real(args, 1);
    switch (Arg_Int32(args, 2)) {
    case 1: return SetAnswer(result, count < number);
    case 2: return SetAnswer(result, count > number);
    default: return SetAnswer(result, count == number);
    }
}
QS_ACTION(F_IfObject, 3)
{
    SetAnswer(result, Instance_Place(self, Action_X(args, 1, self), Action_Y(args, 2, self), Arg_Int32(args, 0)));
}
QS_ACTION(F_IfQuestion, 1)
{
    SetAnswer(result, InputQuery_ShowQuestion("", Interaction_DialogText(&args[0]).c_str()));
    IO_Clear();
}
// About one chance in sides: 1001 of sides x 1000 draws. The draw's range is
// capped at the largest integer (a NaN side count lands there too).
QS_ACTION(F_IfDice, 1)
{
    const double sides = Arg_Real(args, 0);
    if (sides <= 1) return SetAnswer(result, true);
    const double n = std::nearbyint(sides * 1000);
    SetAnswer(result, Random_NextInt(n < INT32_MAX ? static_cast<int32_t>(n) : INT32_MAX) < 1001);
}
QS_ACTION(F_IfMouse, 1)
{
    const int32_t button = Arg_Int32(args, 0);
    if (button >= 1 && button <= 3)
        return SetAnswer(result, IO_CheckButton(button, 0) || IO_CheckButtonReleased(button, 0));
    SetAnswer(result, IO_GetMouseButton(0) == 0);
}
// On the grid of snap when within a thousandth of a multiple; a snap of 0 or
// less leaves its axis out.
bool Aligned(double position, double snap)
{
    return snap <= 0 || std::fabs(position - std::nearbyint(position / snap) * snap) < 0.001;
}
QS_ACTION(F_IfAligned, 2)
{
    SetAnswer(result, Aligned(self->x, Arg_Real(args, 0)) && Aligned(self->y, Arg_Real(args, 1)));
}
QS_ACTION(F_IfVariable, 3)
{
    const int c = Value_CompareEpsilon(&args[0], &args[1], MathEpsilon);
    // Operations 1-4 are <, >, <=, >=; any other is ==.
    static constexpr int kForms[5] = {3, 1, 6, 2, 5};
    const int32_t operation = Arg_Int32(args, 2);
    SetAnswer(result, Value_OrderHolds(c, kForms[operation >= 1 && operation <= 4 ? operation : 0]));
}

// ---------------------------------------------------------------- scripts and events

// Self and other of the calling event; the script's result is the action's.
QS_BUILTIN(F_ExecuteScript)
{
    if (!self || !Arg_Need(argc, 6, nullptr)) return;
    const int32_t script = Arg_Int32(args, 0);
    if (Script_IsValid(script)) Script_ExecuteCopies(result, self, other, script, 5, args + 1);
}
QS_BUILTIN(F_Inherited)
{
    if (self) PerformInheritedEvent(self, other);
}

// ---------------------------------------------------------------- messages and video

QS_ACTION(F_Message, 1)
{
    ShowMessageBox(Interaction_DialogText(&args[0]).c_str());
    IO_Clear();
}
QS_ACTION(F_ShowInfo, 0) { IO_Clear(); }
// This platform plays no video and says it did.
QS_ACTION(F_ShowVideo, 3) { IO_Clear(); }

// ---------------------------------------------------------------- resources

// The replacement's file as the asset loaders find it: in the save area,
// else the bundle, else the name as a path; only a regular file counts.
bool FileExistsOnDisk(const char* name)
{
    if (!name) return false;
    char path[LOADSAVE_PATH_SIZE];
    return Host_IsRegularFile(LoadSave_ResolvePath(name, path, sizeof path) ? path : name);
}
// The resource's existence, then the file's, each reported when missing.
bool CanReplace(bool exists, const char* file)
{
    if (!exists) {
        ReportRuntimeError("Trying to replace non-existing resource.", false);
        return false;
    }
    if (!FileExistsOnDisk(file)) {
        ReportRuntimeError("File does not exist.", false);
        return false;
    }
    return true;
}
QS_ACTION(F_ReplaceSprite, 3)
{
    const int32_t index = Arg_Int32(args, 0);
    const char* file = Arg_String(args, 1);
    const CSprite* sprite = Sprite_Get(index);
    if (!CanReplace(sprite != nullptr, file)) return;
    Sprite_Replace(index, file, Arg_Int32(args, 2), sprite->precise, sprite->transparent, sprite->smooth,
                   sprite->preload, sprite->xorigin, sprite->yorigin);
}
QS_ACTION(F_ReplaceSound, 2)
{
    const int32_t index = Arg_Int32(args, 0);
    const char* file = Arg_String(args, 1);
    if (CanReplace(Sound_Exists(index), file))
        Sound_Replace(index, file, Sound_GetKind(index), Sound_GetPreload(index));
}
QS_ACTION(F_ReplaceBackground, 2)
{
    const int32_t index = Arg_Int32(args, 0);
    const char* file = Arg_String(args, 1);
    const BackgroundResource* background = Background_Get(index);
    if (!CanReplace(background != nullptr, file)) return;
    Background_Replace(index, file, background->GetTransparent(), background->GetSmooth(), background->GetPreload());
}

// ---------------------------------------------------------------- window and environment

QS_ACTION(F_Fullscreen, 1)
{
    const int32_t action = Arg_Int32(args, 0);
    Win32Window_SetFullscreen(action == 1 ? false : action == 2 ? true : Win32Window_GetFullscreen() == 0);
}
QS_ACTION(F_SetCursor, 2)
{
    cursor_sprite = Arg_Int32(args, 0);
    GameOptions.showCursor = Arg_Int32(args, 1) > 0;
    Win32Window_SetCursor(GameOptions.showCursor ? 0 : -1);
}
// The address goes to the desktop's opener as one argument, never through a shell.
QS_ACTION(F_Webpage, 1)
{
    const char* address = Arg_String(args, 0);
    if (!address || !Host_OpenUrl(address)) ReportRuntimeError("Failed to open the webpage.", false);
}
QS_ACTION(F_Snapshot, 1) { Screen_Save(Arg_String(args, 0)); }

const BuiltinRow kActions[] = {
    {"action_if_empty", F_IfEmpty, 3},
    {"action_if_collision", F_IfCollision, 3},
    {"action_if", F_If, 1},
    {"action_if_number", F_IfNumber, 3},
    {"action_if_object", F_IfObject, 3},
    {"action_if_question", F_IfQuestion, 1},
    {"action_if_dice", F_IfDice, 1},
    {"action_if_mouse", F_IfMouse, 1},
    {"action_if_aligned", F_IfAligned, 2},
    {"action_if_variable", F_IfVariable, 3},
    {"action_execute_script", F_ExecuteScript, 6},
    {"action_inherited", F_Inherited, 0},
    {"action_message", F_Message, 1},
    {"action_show_info", F_ShowInfo, 0},
    {"action_show_video", F_ShowVideo, 3},
    {"action_replace_sprite", F_ReplaceSprite, 3},
    {"action_replace_sound", F_ReplaceSound, 2},
    {"action_replace_background", F_ReplaceBackground, 2},
    {"action_fullscreen", F_Fullscreen, 1},
    {"action_set_cursor", F_SetCursor, 2},
    {"action_webpage", F_Webpage, 1},
    {"action_snapshot", F_Snapshot, 1},
};
}  // namespace

void InitActionControlFunctions()
{
    CodeFunction_RegisterTable(kActions);
}
