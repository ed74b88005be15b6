#pragma once
// The script resource built-ins (part of the "Resource.." group): queries of
// the game's scripts and script_execute.
#include <cstdint>

class CInstance;
struct ScriptValue;

void InitScriptFunctions();
// Runs script index (which exists) on copies of count values, its result in
// *result; an error the script raised is reported again, non-fatal.
void Script_ExecuteCopies(ScriptValue* result, CInstance* self, CInstance* other, int32_t index, int count,
                          const ScriptValue* values);
