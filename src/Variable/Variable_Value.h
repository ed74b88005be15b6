#pragma once
// Reading and writing variables by id: built-in variables through their
// getter and setter, the game's own variables in the slots (or, in object
// mode, the named properties) of an instance or of the global object; the
// global object itself and the saved-game section of the global variables.
#include <cstdint>

#include "Code/Code_Variable.h"

class CInstance;
class IBuffer;
class KVObjectBase;
struct ScriptValue;

// Chunk pass: a new global object with max(global, instance count) slots
// (the previous one is freed).
void Variable_CreateGlobalObject();
// Frees the global object and every object only it reaches (a game's end).
void Variable_FreeGlobalObject();


// False for an id that names no built-in variable or no slot of self.
bool Variable_GetValue(CInstance* self, int32_t id, int32_t arrayIndex, ScriptValue* out);
// False for a read-only built-in variable and for an id that names nothing.
bool Variable_SetValue(CInstance* self, int32_t id, int32_t arrayIndex, ScriptValue* value);
bool Variable_GetGlobalValue(int32_t id, int32_t arrayIndex, ScriptValue* out);
bool Variable_SetGlobalValue(int32_t id, int32_t arrayIndex, ScriptValue* value);

// Object mode: the global object keeps one variable per name, whichever way
// reaches it: the slot of the name's global-table entry (as global.name and
// the members of the global object use), else the named property. The cell
// of the global variable name, null when there is none; with make, a missing
// property is made, unset.
ScriptValue* Variable_GlobalCell(const char* name, bool make);
// The cell of the game's global variable of that name, as Variable_GlobalCell
// finds it, whichever way the game wrote it; null for a member of the global
// object that is not both enumerable and configurable, as no variable is:
// the runner's own (Math, JSON, parseInt...), one defined so by the game.
const ScriptValue* Variable_GameGlobalCell(const char* name);
// The same for the name an instance-variable id has (code run with the global
// object as self, bare names of the scope chain); null for an id without a name.
ScriptValue* Variable_GlobalCellOfId(int32_t id, bool make);
// Stores value into a global's cell: one that was unset becomes enumerable,
// configurable and writable, one that was set keeps its attributes.
void Variable_StoreGlobalCell(ScriptValue* cell, int32_t arrayIndex, ScriptValue* value);

// Object mode: out becomes an object whose "[[Call_Cpp]]" holds the routine
// of the built-in function of that name; false when there is none.
bool Variable_BuiltinAsObject(const char* name, ScriptValue* out);

// The saved-game section: the global count, every global slot's value, the
// global-name flags. Loading refuses another count ("Save game format has
// changed") and data that ends early (false).
// When the game named variables at run time, a record of them follows the
// global-name flags: the marker -851, the declared instance-variable count,
// the slots in use (the values of each instance record), each instance slot
// named at run time with its name, and each global named at run time (in
// object mode also each member the game made on the global object) with its
// name and value. Loading puts those globals back by name; the others named
// at run time are unset, such members removed.
void Variable_SaveGlobals(IBuffer* buffer);
bool Variable_LoadGlobals(IBuffer* buffer);
// Reads the record of run-time names, when there is one, at the cursor
// (after the global-name flags) without applying it: slots learns where the
// saved instance values go. False when the record is damaged.
bool Variable_CheckRunTimeNames(IBuffer* buffer, SavedSlots* slots);
// Takes back the instance-variable names that checking the record gave
// slots, for a load that is then refused.
void Variable_ForgetRunTimeNames(const SavedSlots& slots);
