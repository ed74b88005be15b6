// Stand-ins: see Platform_Main.h.
#include "Platform/Platform_Main.h"

#include "Platform/Function_External.h"

void Kivo_Tick() {}
void Kivo_Quit() {}
void Kivo_ProcessScriptCallbacks() {}
void IAP_ProcessQueuedResults() {}
void Push_Update() {}
void ReadWindowsOptions(IniFile*) {}

namespace {
// Leaves the result argument untouched, so the caller sees whatever it held before the call.
void NoEffect(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*) {}
void NoText(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*) { ScriptValue_SetString(result, ""); }
// Answers with a number where NoText answers with a string, so the two are not interchangeable.
void NoClipboardText(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*) { ScriptValue_SetReal(result, 0); }
}  // namespace

const MiscPlatformRoutines& Platform_MiscRoutines()
{
    // The initialisers are matched by position, so they must follow the member order of
    // MiscPlatformRoutines. Only the first entry does real work.
    static const MiscPlatformRoutines routines{InitExternalFunctions, NoEffect, NoEffect, NoEffect, NoEffect,
                                               NoClipboardText, NoEffect, NoText};
    return routines;
}
