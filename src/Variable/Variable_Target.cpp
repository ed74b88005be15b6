#include "Variable/Variable_Target.h"

#include <string>

#include "Base/ErrorReport.h"
#include "Code/Code_ValueIndex.h"
#include "Code/Code_Variable.h"
#include "Variable/Variable_Value.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Code/VariableList.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/Object_Main.h"
#include "World/WithIterator.h"

bool TargetMissingFlag = false;

namespace {
constexpr uint32_t kFlagsNewGlobal = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// The first instance of all or of an object (with its descendants), as
// every built-in that takes the target finds it.
CInstance* FirstOf(int32_t target)
{
    WithIterator it;
    it.Init(target, nullptr, nullptr, false);
    return it.Current();
}

// The instance of an id, unless it is marked for destruction.
CInstance* LiveInstance(int32_t id)
{
    CInstance* instance = Instance_Find(id);
    return instance && !instance->m_marked ? instance : nullptr;
}

const char* ObjectName(int32_t index)
{
    const CGameObject* object = Object_Get(index);
    return object && object->name ? object->name : "(null)";
}

// Where a scoped variable lives: the first scope object whose slot or named
// property holds a set value.
struct ScopedCell {
    KVObjectBase* owner;
    ScriptValue* cell;
    CVariableListNode* node;
};

// The slot of scope that holds the variable, -1 when its named property
// does. The global object keeps one variable per name, as every other way to
// a global reaches it: the slot of the name's global-table entry, else the
// property.
int32_t ScopeSlot(const KVObjectBase* scope, int32_t id)
{
    int32_t slot = id - VARIABLE_ID_BASE;
    if (scope == Variable_GlobalObject() && Variable_NameAt(VARIABLE_TABLE_INSTANCE, slot))
        slot = Variable_GlobalSlotOfInstance(slot);
    return scope->m_slotCount > 0 && slot >= 0 && slot < scope->m_slotCount ? slot : -1;
}

ScopedCell FindScoped(int32_t id, const char* name)
{
    // A variable's name never reaches a scope object's internal properties.
    std::string room;
    name = JS_PropertyKey(name, &room);
    for (KVObjectBase* scope = GlobalScopeObject; scope; scope = scope->m_parentScope) {
        if (const int32_t slot = ScopeSlot(scope, id); slot >= 0) {
            ScriptValue* cell = scope->SlotAt(slot);
            if (cell && cell->Kind() != VALUE_UNSET) return {scope, cell, nullptr};
        } else if (scope->m_properties) {
            CVariableListNode* node = scope->m_properties->Find(name);
            if (node && node->value.Kind() != VALUE_UNSET) return {scope, &node->value, node};
        }
    }
    return {nullptr, nullptr, nullptr};
}
}  // namespace

bool Variable_GetByTarget(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    TargetMissingFlag = false;
    CInstance* found = nullptr;
    if (target >= VARIABLE_ID_BASE) {
        found = LiveInstance(target);
    } else if (target >= 0 || target == TARGET_ALL) {
        found = FirstOf(target);
    }
    if (!found) {
        TargetMissingFlag = true;
        return false;
    }
    return Variable_GetValue(found, id, arrayIndex, out);
}

bool Variable_SetByTarget(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* value)
{
    if (target >= VARIABLE_ID_BASE) {
        if (CInstance* instance = LiveInstance(target)) return Variable_SetValue(instance, id, arrayIndex, value);
        FatalRuntimeError("Unable to find any instance for object index '%d'", target);
        return false;
    }
    if (target < 0 && target != TARGET_ALL) return false;
    bool result = false;
    int written = 0;
    WithIterator it;
    it.Init(target, nullptr, nullptr, false);
    for (CInstance* instance; (instance = it.Current()); it.Advance()) {
        result = Variable_SetValue(instance, id, arrayIndex, value);
        ++written;
    }
    if (written > 0) return result;
    if (target == TARGET_ALL)
        FatalRuntimeError("Unable to find any instance for object index '%d'", target);
    else
        FatalRuntimeError("Unable to find any instance for object index '%d' name '%s'", target, ObjectName(target));
    return false;
}

const char* Variable_TargetName(int32_t target)
{
    if (target == TARGET_ALL) {
        if (CInstance* first = FirstOf(TARGET_ALL)) return Object_NameOf(first->object_index);
        TargetMissingFlag = true;
        return "<unknown_object>";
    }
    if (target >= 0 && target < VARIABLE_ID_BASE) return Object_NameOf(target);
    if (target >= VARIABLE_ID_BASE) {
        if (CInstance* instance = LiveInstance(target)) return Object_NameOf(instance->object_index);
    }
    return "<unknown_object>";
}

bool Variable_GetScoped(int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    const char* name = Variable_GetName(nullptr, -11, id);
    ScriptValue_SetUndefined(out);
    out->kind = VALUE_UNSET;
    const ScopedCell found = FindScoped(id, name);
    if (!found.cell) return Variable_BuiltinAsObject(name, out);
    // The index reaches the element whatever holds the name: a slot, a
    // named property (a global only the chain names) or an accessor.
    if (JS_IsAccessorValue(found.cell)) {
        const ScriptValue pair = *found.cell;  // the getter may replace the cell
        JS_CallGetter(found.owner, out, &pair, arrayIndex);
    } else {
        ScriptValue_GetIndexed(out, found.cell, arrayIndex);
    }
    return true;
}

void Variable_SetScoped(int32_t id, int32_t arrayIndex, ScriptValue* value)
{
    const char* name = Variable_GetName(nullptr, -11, id);
    ScopedCell found = FindScoped(id, name);
    if (!found.cell) {
        KVObjectBase* first = GlobalScopeObject;
        if (!first) return;
        const int32_t slot = ScopeSlot(first, id);
        if (slot >= 0) {
            found = {first, first->SlotAt(slot), nullptr};
        } else if (first == Variable_GlobalObject()) {
            found = {first, Variable_GlobalCellOfId(id, true), nullptr};
        }
        if (!found.cell) {
            if (first->m_properties) first->m_properties->SetById(id, arrayIndex, value);
            return;
        }
    }
    if (JS_IsAccessorValue(found.cell)) {
        JS_CallSetter(found.owner, value, found.cell, arrayIndex);
        return;
    }
    const uint32_t flags = found.cell->Kind() == VALUE_UNSET ? kFlagsNewGlobal : found.cell->flags;
    ScriptValue_SetIndexed(found.cell, value, arrayIndex);
    found.cell->flags = flags;
}

bool Variable_DeleteScoped(int32_t id, int32_t arrayIndex)
{
    const char* name = Variable_GetName(nullptr, -11, id);
    const ScopedCell found = FindScoped(id, name);
    if (!found.cell) return true;
    if ((found.cell->flags & VALUE_FLAG_CONFIGURABLE) == 0) return false;
    if (found.node) {
        found.owner->m_properties->Remove(found.node);  // releases the node
        return true;
    }
    ScriptValue unset = ScriptValue_Undefined();
    unset.kind = VALUE_UNSET;
    ScriptValue_SetIndexed(found.cell, &unset, arrayIndex);
    return true;
}
