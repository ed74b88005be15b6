#include "Function/Function_Window.h"

#include <cstdint>
#include <string>

#include "Base/Console.h"
#include "Code/Code_Arguments.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "Host/Host_Clipboard.h"
#include "Host/Host_System.h"

namespace {
// The small handles game code gets for the window and the device: a native
// pointer never leaves the runner.
constexpr intptr_t kWindowHandle = 1;
constexpr intptr_t kDeviceHandle = 1;

void SetPointer(ScriptValue* r, intptr_t handle)
{
    ScriptValue_SetUndefined(r);
    r->kind = VALUE_PTR;
    r->ptr = reinterpret_cast<void*>(handle);
}
}  // namespace

void F_ClipboardHasText(ScriptValue* r, CInstance*, CInstance*, int, ScriptValue*)
{
    ScriptValue_SetReal(r, Host_Clipboard_HasText() ? 1 : 0);
}

void F_ClipboardGetText(ScriptValue* r, CInstance*, CInstance*, int, ScriptValue*)
{
    ScriptValue_SetString(r, Host_Clipboard_GetText().c_str());
}

void F_ClipboardSetText(ScriptValue* r, CInstance*, CInstance*, int, ScriptValue* a)
{
    const char* text = Arg_String(a, 0);
    if (!text) {
        ScriptValue_SetReal(r, 0);
        return;
    }
    Host_Clipboard_SetText(text);
}

void F_SetApplicationTitle(ScriptValue*, CInstance*, CInstance*, int, ScriptValue* a)
{
    const char* title = Arg_String(a, 0);
    GR_Window_SetCaption(title ? title : "");
}

// Raising a process's priority needs a privilege a game seldom has (a lowered
// one too cannot be raised back): a refusal is logged once, not every call.
namespace {
bool s_refusalLogged = false;
}  // namespace

void Window_ResetPriorityLog() { s_refusalLogged = false; }

void F_SetProgramPriority(ScriptValue*, CInstance*, CInstance*, int, ScriptValue* a)
{
    const int32_t level = Arg_Int32(a, 0);
    std::string reason;
    if (Host_SetProgramPriority(level, &reason) || s_refusalLogged) return;
    s_refusalLogged = true;
    LogConsole->Output("set_program_priority: the system refused priority %d: %s\n", level, reason.c_str());
}

void F_WindowHandle(ScriptValue* r, CInstance*, CInstance*, int, ScriptValue*)
{
    SetPointer(r, GR_Window_Handle ? kWindowHandle : 0);
}

void F_WindowDevice(ScriptValue* r, CInstance*, CInstance*, int, ScriptValue*)
{
    SetPointer(r, GR_D3D_DeviceExists() ? kDeviceHandle : 0);
}

void F_WindowHasFocus(ScriptValue* r, CInstance*, CInstance*, int, ScriptValue*)
{
    ScriptValue_SetReal(r, GR_Window_HasFocus() ? 1 : 0);
}
