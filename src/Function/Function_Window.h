#pragma once
// The clipboard, window-title, priority and window-handle built-ins of the
// "Misc.." group, and window_has_focus.
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"

class CInstance;

QS_BUILTIN(F_ClipboardHasText);
QS_BUILTIN(F_ClipboardSetText);
QS_BUILTIN(F_ClipboardGetText);
QS_BUILTIN(F_SetApplicationTitle);
QS_BUILTIN(F_SetProgramPriority);
// A refused raise is logged again after an engine reset.
void Window_ResetPriorityLog();
QS_BUILTIN(F_WindowHandle);
QS_BUILTIN(F_WindowDevice);
QS_BUILTIN(F_WindowHasFocus);
