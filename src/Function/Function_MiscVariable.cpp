// Variables reached by name at run time. A name is tried as a built-in
// variable first, then as a variable the game's code names (a slot of the
// global or instance name table), then, in object mode, as a named property;
// an instance's named property comes before a slot named for it later.
// A variable exists once it holds any value, undefined included; reads of a
// variable that was never set give undefined.
#include <string>
#include <vector>

#include "Code/Code_Arguments.h"
#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/Object/JS_Object.h"
#include "Code/ObjectBase.h"
#include "Code/VariableList.h"
#include "Function/Function_MiscRoutines.h"
#include "GameData/GameHeader.h"
#include "Variable/Variable_Value.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/WithIterator.h"

namespace {
// The id name has on object: its built-in id, else 100000 + its slot; -1 when neither.
int32_t FindId(KVObjectBase* object, const char* name)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    const int32_t slot = Variable_FindSlot(object, name);
    return slot >= 0 ? VARIABLE_ID_BASE + slot : -1;
}

// The id name is written under on object, naming a new slot when it has none; -1 when out of memory.
int32_t FindOrAddId(KVObjectBase* object, const char* name)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    const int32_t slot = Variable_FindOrAddSlot(object, name);
    return slot >= 0 ? VARIABLE_ID_BASE + slot : -1;
}

bool IsSet(CInstance* self, int32_t id)
{
    ScriptValue value = ScriptValue_Undefined();
    value.kind = VALUE_UNSET;
    const bool set = Variable_GetValue(self, id, ARRAY_INDEX_NONE, &value) && value.Kind() != VALUE_UNSET;
    ScriptValue_SetUndefined(&value);
    return set;
}

// The named property a name from data reaches (never an internal one), or null.
CVariableListNode* NamedProperty(const KVObjectBase* object, const char* name)
{
    std::string room;
    return ObjectMode && object->m_properties ? object->m_properties->Find(JS_PropertyKey(name, &room)) : nullptr;
}

void UndefinedWhenUnset(ScriptValue* result)
{
    if (result->Kind() == VALUE_UNSET) ScriptValue_SetUndefined(result);
}

CInstance* FindInstance(ScriptValue* args)
{
    return Instance_Find(Arg_Int32(args, 0));
}

void SetBool(ScriptValue* result, bool b)
{
    ScriptValue_SetReal(result, b ? 1.0 : 0.0);
    result->kind = VALUE_BOOL;
}

// The names of the instance's variables that hold a value: the named
// properties first, then the slots in table order. In object mode the
// built-in variables are properties of the instance too (accessors, in a
// slot when the game's code declares the name as well): they are left out.
std::vector<const char*> SetNames(CInstance* instance)
{
    std::vector<const char*> names;
    if (const CVariableList* properties = instance->m_properties) {
        for (CVariableList::Iterator it = properties->IterBegin(); it.node; it.Next()) {
            const CVariableListNode* node = it.node;
            if (node->value.Kind() == VALUE_UNSET) continue;
            const char* key = node->key.Kind() == VALUE_STRING ? ScriptValue_StringText(&node->key) : nullptr;
            if (JS_IsInternalKey(key)) continue;
            const char* name = node->key.Kind() == VALUE_INT32 ? Variable_GetName(nullptr, -1, node->key.i32)
                                                               : JS_PropertyName(key);
            if (name && Variable_BuiltIn_Find(name) < 0) names.push_back(name);
        }
    }
    auto slot = [&](int32_t n, const ScriptValue& cell) {
        const char* name = cell.Kind() != VALUE_UNSET ? Variable_GetName(nullptr, -1, VARIABLE_ID_BASE + n) : nullptr;
        if (name && Variable_BuiltIn_Find(name) < 0) names.push_back(name);
    };
    if (instance->m_slots) {
        for (int32_t n = 0; n < instance->m_slotCount; ++n) slot(n, instance->m_slots[n]);
    } else if (const SlotHash* hash = instance->m_slotHash) {
        for (int32_t i = 0; i < hash->capacity; ++i)
            if (hash->entries[i].hash != 0) slot(hash->entries[i].slot, *hash->entries[i].cell);
    }
    return names;
}
}  // namespace

// In object mode a global is reached by name, as game code reaches it
// (global.name, a bare name, a member of the global object): one variable
// whichever way wrote it.
QS_BUILTIN(F_VariableGlobalExists)
{
    const char* name = Arg_String(args, 0);
    KVObjectBase* global = Variable_GlobalObject();
    bool exists = false;
    if (name && global) {
        const int32_t builtin = Variable_BuiltIn_Find(name);
        if (builtin >= 0) {
            exists = IsSet(Variable_GlobalInstance(), builtin);
        } else if (ObjectMode) {
            const ScriptValue* cell = Variable_GlobalCell(name, false);
            exists = cell && cell->Kind() != VALUE_UNSET;
        } else {
            const int32_t id = FindId(global, name);
            exists = id >= 0 && IsSet(Variable_GlobalInstance(), id);
        }
    }
    SetBool(result, exists);
}

// Only a variable is read: the runner's own members of the global object
// (Math, JSON) exist for variable_global_exists, but read as undefined.
QS_BUILTIN(F_VariableGlobalGet)
{
    const char* name = Arg_String(args, 0);
    ScriptValue_SetUndefined(result);
    KVObjectBase* global = Variable_GlobalObject();
    if (!name || !global) return;
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) {
        Variable_GetValue(Variable_GlobalInstance(), builtin, ARRAY_INDEX_NONE, result);
    } else if (ObjectMode) {
        if (const ScriptValue* cell = Variable_GameGlobalCell(name)) result->Assign(*cell);
    } else if (const int32_t id = FindId(global, name); id >= 0) {
        Variable_GetGlobalValue(id, ARRAY_INDEX_NONE, result);
    }
    UndefinedWhenUnset(result);
}

QS_BUILTIN(F_VariableGlobalSet)
{
    const char* name = Arg_String(args, 0);
    KVObjectBase* global = Variable_GlobalObject();
    if (!name || !global) return;
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) {
        Variable_SetValue(Variable_GlobalInstance(), builtin, ARRAY_INDEX_NONE, &args[1]);
    } else if (ObjectMode) {
        if (ScriptValue* cell = Variable_GlobalCell(name, true))
            Variable_StoreGlobalCell(cell, ARRAY_INDEX_NONE, &args[1]);
    } else if (const int32_t id = FindOrAddId(global, name); id >= 0) {
        Variable_SetGlobalValue(id, ARRAY_INDEX_NONE, &args[1]);
    }
}

QS_BUILTIN(F_VariableInstanceExists)
{
    const int32_t target = Arg_Int32(args, 0);
    const char* name = Arg_String(args, 1);
    bool exists = false;
    WithIterator it;
    it.Init(target, self, other, false);
    for (CInstance* instance; name && !exists && (instance = it.Current()); it.Advance()) {
        const int32_t id = FindId(instance, name);
        exists = (id >= 0 && IsSet(instance, id)) ||
                 (Variable_BuiltIn_Find(name) < 0 && NamedProperty(instance, name) != nullptr);
    }
    SetBool(result, exists);
}

QS_BUILTIN(F_VariableInstanceGet)
{
    CInstance* instance = FindInstance(args);
    const char* name = Arg_String(args, 1);
    ScriptValue_SetUndefined(result);
    if (!instance || !name) return;
    const int32_t id = FindId(instance, name);
    const CVariableListNode* node = Variable_BuiltIn_Find(name) < 0 ? NamedProperty(instance, name) : nullptr;
    if (node) result->Assign(node->value);
    else if (id >= 0) Variable_GetValue(instance, id, ARRAY_INDEX_NONE, result);
    UndefinedWhenUnset(result);
}

QS_BUILTIN(F_VariableInstanceSet)
{
    CInstance* instance = FindInstance(args);
    const char* name = Arg_String(args, 1);
    if (!instance || !name) return;
    // A member the instance took by name (this["m"], before any slot was
    // named m) is that variable: no slot is named beside it.
    if (Variable_BuiltIn_Find(name) < 0 && NamedProperty(instance, name)) {
        std::string room;
        JS_Object_Put(instance, &args[2], JS_PropertyKey(name, &room), false);
        return;
    }
    const int32_t id = FindOrAddId(instance, name);
    if (id >= 0) Variable_SetValue(instance, id, ARRAY_INDEX_NONE, &args[2]);
}

// Built-in variables are never listed.
QS_BUILTIN(F_VariableInstanceGetNames)
{
    CInstance* instance = FindInstance(args);
    ScriptValue_SetUndefined(result);
    RefArray* array = RefArray_New(result);
    if (!array) return;
    result->arr = array;
    result->kind = VALUE_ARRAY;
    if (!instance) return;
    const std::vector<const char*> names = SetNames(instance);
    if (names.empty()) return;
    const int32_t n = static_cast<int32_t>(names.size());
    // One row filled directly: an index-encoded write would wrap past 32000 columns.
    if (!RefArray_EnsureRow(array, 0, "Function_Misc") || !RefArray_EnsureColumn(array, 0, n - 1, "Function_Misc"))
        return;
    for (int32_t k = 0; k < n; ++k) ScriptValue_SetString(&array->rows[0].elements[k], names[static_cast<size_t>(k)]);
}
