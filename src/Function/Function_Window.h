#pragma once
// The clipboard, window-title, priority and window-handle built-ins of the
// "Misc.." group, and window_has_focus.
#include "Code/Code_Value.h"

class CInstance;

void F_ClipboardHasText(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void F_ClipboardSetText(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void F_ClipboardGetText(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void F_SetApplicationTitle(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void F_SetProgramPriority(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
// A refused raise is logged again after an engine reset.
void Window_ResetPriorityLog();
void F_WindowHandle(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void F_WindowDevice(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void F_WindowHasFocus(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
