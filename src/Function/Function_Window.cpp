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

QS_BUILTIN(F_ClipboardHasText)
{
    ScriptValue_SetReal(result, Host_Clipboard_HasText() ? 1 : 0);
}

QS_BUILTIN(F_ClipboardGetText)
{
    ScriptValue_SetString(result, Host_Clipboard_GetText().c_str());
}

QS_BUILTIN(F_ClipboardSetText)
{
    const char* text = Arg_String(args, 0);
    if (!text) {
        ScriptValue_SetReal(result, 0);
        return;
    }
    Host_Clipboard_SetText(text);
}

QS_BUILTIN(F_SetApplicationTitle)
{
    // The title only: window_get_caption keeps answering the stored caption.
    Win32Window_SetTitle(Arg_String(args, 0));
}

// Raising a process's priority needs a privilege a game seldom has (a lowered
// one too cannot be raised back): a refusal is logged once, not every call.
namespace {
bool s_refusalLogged = false;
}  // namespace

void Window_ResetPriorityLog() { s_refusalLogged = false; }

QS_BUILTIN(F_SetProgramPriority)
{
    const int32_t level = Arg_Int32(args, 0);
    std::string reason;
    if (Host_SetProgramPriority(level, &reason) || s_refusalLogged) return;
    s_refusalLogged = true;
    LogConsole->Output("set_program_priority: the system refused priority %d: %s\n", level, reason.c_str());
}

QS_BUILTIN(F_WindowHandle)
{
    SetPointer(result, GR_Window_Handle ? kWindowHandle : 0);
}

QS_BUILTIN(F_WindowDevice)
{
    SetPointer(result, GR_D3D_DeviceExists() ? kDeviceHandle : 0);
}

QS_BUILTIN(F_WindowHasFocus)
{
    ScriptValue_SetReal(result, GR_Window_HasFocus() ? 1 : 0);
}
