#pragma once
// A value in a saved game, and the typed entries of the interpreter's stack.
#include <cstdint>

#include "Code/Code_Value.h"

class IBuffer;

// An object-model record of data (an Array or a plain object holding data
// and such records only) is written whole, and read back as a new one.
void ScriptValue_WriteToBuffer(const ScriptValue* value, IBuffer* buffer);
// False (value undefined) when the buffer ends early or holds counts that
// cannot fit in what is left of it, or arrays nested beyond any real game.
bool ScriptValue_ReadFromBuffer(ScriptValue* value, IBuffer* buffer);
// Whether a value read back may replace what a variable holds. Any other
// object is saved by its kind alone and cannot come back: the variable keeps
// the object it holds at the load (a built-in such as JSON stays usable)
// rather than turning into an object that is none.
bool ScriptValue_LoadsOver(const ScriptValue* loaded);
// A variable's cell takes a value read back (one that loads over): it keeps
// its attributes, and one that held nothing gets those of a member made by
// assignment (enumerable, configurable, writable), so that the listings and
// JSON.stringify find it as before the save.
void ScriptValue_LoadInto(ScriptValue* cell, const ScriptValue* loaded);

// Typed stack entries: 0 double, 1 float, 2 int32, 3 int64, 4 int32 as bool,
// 5 a whole value, 6 string record pointer, 9 undefined.
const uint8_t* ScriptValue_ReadTyped(ScriptValue* dest, int type, const uint8_t* entry);
