/*
 * Carries out reads, stores and deletes for variable operands whose scope is a negative code
 * rather than a plain stack local. Scopes -9 and -10 go to a member of an object taken off the
 * value stack, named by the operand or by a key value beside it. Scope -11 is passed on to the
 * Variable_ functions, -12 walks the scope objects outward from the call's locals, and the
 * remaining case reaches a cell of an arguments object. For a member store or delete,
 * VM_TakeMemberOperands must fill the operands before VM_StoreObjectScope reads them.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "Code/Code_ValueIndex.h"
#include "Code/Code_Variable.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Code/VariableList.h"
#include "Interpreter/VM_Variable.h"
#include "Variable/Variable_Target.h"

namespace {
constexpr uint32_t kArgumentAttributes = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// Gives a fixed text when the name lookup finds nothing, so the error message and the property
// lookups here never receive a null name.
const char* NameOf(VMFrame* f, const VMVariableOperand& v)
{
    const char* name = Variable_GetName(VM_FrameName(f), v.scope, v.id);
    return name ? name : "<unknown>";
}

// A number key naming an array element: a whole number from 0 below 2^32 - 1.
// The element store answers it at once; any other key (a fraction, a negative
// number, a text) names a property, as its store does.
bool IsElementKey(const ScriptValue& key)
{
    double d = NAN;
    switch (key.Kind()) {
    case VALUE_REAL: d = key.real; break;
    case VALUE_INT32: d = key.i32; break;
    case VALUE_INT64: d = static_cast<double>(key.i64); break;
    default: return false;
    }
    // A NaN fails the first comparison, so it is never an element. 3.0 passes, 2.5 differs from
    // its truncation, -1 is too small, and 4294967295 is refused because the upper bound is
    // exclusive.
    return d >= 0.0 && d < 4294967295.0 && d == std::trunc(d);
}

// Only an object reference is one: a raw pointer (kind ptr) is a number-like
// address that must never be followed as an object.
bool IsObjectValue(const ScriptValue& v) { return v.Kind() == VALUE_OBJECT && v.obj; }

// The object a member access goes to; null after a throw.
KVObjectBase* ResolveObject(VMFrame* f, const VMVariableOperand& v, const ScriptValue& value)
{
    if (IsObjectValue(value)) return value.obj;
    if (value.Kind() == VALUE_UNSET) {
        char text[512];
        std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.", VM_ScopeName(f, v.scope),
                      NameOf(f, v), v.id, v.index);
        JS_RaiseReferenceError(text);
        return nullptr;
    }
    // A raw pointer has no object form, as undefined has none.
    ScriptValue object = ScriptValue_Undefined();
    // The tests for undefined and for a raw pointer stand before the conversion, so neither of
    // them ever reaches it.
    if (value.Kind() == VALUE_UNDEFINED || value.Kind() == VALUE_PTR || F_JS_ToObject(&object, &value) != JS_CONVERTED ||
        !IsObjectValue(object)) {
        // The conversion may have thrown already; its own error is then kept and not replaced by
        // this general one.
        if (!VM_Exception.pending) JS_RaiseTypeError("unable to convert to object");
        return nullptr;
    }
    return object.obj;
}

// The scope object depth levels out from the call's locals, or null.
KVObjectBase* ScopeAt(VMFrame* f, int32_t depth)
{
    // Depth 0 is the call's own locals object. When the chain ends before depth runs out, the loop
    // stops on null.
    KVObjectBase* scope = VM_LocalsObject(f);
    while (scope && depth-- > 0) scope = scope->m_parentScope;
    return scope;
}

// A null object or a slot outside 0 to m_slotCount - 1 gives null, so callers can pass in the
// result of a failed lookup or an id below the base without checking first.
ScriptValue* SlotOf(KVObjectBase* object, int32_t slot)
{
    return object && slot >= 0 && slot < object->m_slotCount ? object->SlotAt(slot) : nullptr;
}

// Scope -13: in the scope object depth (id bits 8-15) out, its arguments
// object (slot 0), the object in that one's slot 1, and there slot id bits 0-7.
ScriptValue* ArgumentCell(VMFrame* f, int32_t id)
{
    // For id 0x0203 the depth is 2 and the slot is 3: two scopes out from the locals, then the
    // fourth cell of the held object.
    const ScriptValue* arguments = SlotOf(ScopeAt(f, (id >> 8) & 0xFF), 0);
    if (!arguments || arguments->Kind() != VALUE_OBJECT) return nullptr;
    const ScriptValue* held = SlotOf(arguments->obj, 1);
    if (!held || held->Kind() != VALUE_OBJECT) return nullptr;
    return SlotOf(held->obj, id & 0xFF);
}

uint8_t* PushBool(VMFrame* f, uint8_t* sp, bool b) { return VM_PushValue(f, sp, VM_Bool(b)); }
}  // namespace

bool VM_ReadScopeChain(VMFrame* f, const VMVariableOperand& v, ScriptValue* result)
{
    switch (v.scope) {
    case -11: return Variable_GetScoped(v.id, v.index, result);
    case -12:
        for (KVObjectBase* scope = VM_LocalsObject(f); scope; scope = scope->m_parentScope) {
            // An unset cell does not end the search: the scope's properties are tried next, then
            // the parent scope. The innermost scope that has the variable therefore hides the
            // outer ones.
            ScriptValue* cell = SlotOf(scope, v.id - VARIABLE_ID_BASE);
            if (cell && cell->Kind() != VALUE_UNSET) return ScriptValue_GetIndexed(result, cell, v.index);
            if (scope->m_properties && scope->m_properties->HasId(v.id))
                return scope->m_properties->GetById(v.id, v.index, result);
        }
        return false;
    default: {
        // A parameter whose element is a hole (left out by the call, or
        // deleted from the arguments object) reads undefined.
        const ScriptValue* cell = ArgumentCell(f, v.id);
        if (!cell) return false;
        if (cell->Kind() == VALUE_UNSET) ScriptValue_SetUndefined(result);
        else result->Assign(*cell);
        return true;
    }
    }
}

// Replaces the object (and for scope -10 the key below it) with the member's value. Returns the
// new stack pointer: the result's slot, or after a throw the address just above the operands, with
// nothing pushed.
uint8_t* VM_PushMember(VMFrame* f, uint8_t* sp, const VMVariableOperand& v)
{
    const int32_t size = v.scope == -9 ? 16 : 32;
    if (!VM_Has(f, sp, size)) return sp;
    ScriptValue object, key = ScriptValue_Undefined();
    if (!VM_TakeValue(f, sp, &object, "Push")) return sp;
    // The object has left the stack by now and its tag no longer marks it as owned, so this early
    // return has to release it here.
    if (v.scope == -10 && !VM_TakeValue(f, sp + 16, &key, "Push")) {
        ScriptValue_SetUndefined(&object);
        return sp;
    }
    // The result goes into the deepest operand's slot. With scope -9 that is sp itself; with -10
    // it is sp + 16, where the key was, so the stack shrinks by one value.
    uint8_t* slot = sp + size - 16;
    // Starts unset so that a lookup which writes nothing can be told apart below, where it becomes
    // undefined.
    ScriptValue result = VM_MakeValue(VALUE_UNSET, 0);
    if (KVObjectBase* target = ResolveObject(f, v, object)) {
        std::string room;
        if (v.scope == -9) {
            JS_Object_Get(target, &result, JS_PropertyKey(NameOf(f, v), &room));
        } else if (JS_HasClass(target, "Array") && IsElementKey(key)) {
            ScriptValue resolved = object;
            resolved.obj = target;
            // A converted primitive still carries its old kind here, which must agree with the
            // object pointer just put in.
            if (!IsObjectValue(object)) resolved.kind = VALUE_OBJECT;
            JS_Object_GetByKey(&resolved, &key, &result);
        } else {
            // Any other key or object reads the member the key names: its
            // own, its prototypes', or an Array's, String's or Arguments' element.
            ScriptValue text = ScriptValue_Undefined();
            if (JS_ConvertToString(&text, &key) == JS_CONVERTED) {
                const char* name = ScriptValue_StringText(&text);
                JS_Object_Get(target, &result, JS_PropertyKey(name ? name : "", &room));
            } else if (!VM_Exception.pending) {
                JS_RaiseTypeError("could not convert array-style access key to a string");
            }
            // Released only after the lookup, because name points into this string.
            ScriptValue_SetUndefined(&text);
        }
    }
    // The operands are released after the lookup, as target may be the very object that the
    // operand keeps.
    ScriptValue_SetUndefined(&object);
    ScriptValue_SetUndefined(&key);
    if (VM_Exception.pending) {
        ScriptValue_SetUndefined(&result);
        return slot + 16;
    }
    if (result.Kind() == VALUE_UNSET) result = ScriptValue_Undefined();
    VM_PlaceValue(f, slot, result);
    return slot;
}

// Moves the member operands off the stack into out, which then owns them. Scopes without such
// operands succeed with both left undefined. The stack pointer advances only on success.
bool VM_TakeMemberOperands(VMFrame* f, uint8_t** sp, const VMVariableOperand& v, VMMemberOperands* out)
{
    out->object = out->key = ScriptValue_Undefined();
    if (v.scope != -9 && v.scope != -10) return true;
    const int32_t size = v.scope == -9 ? 16 : 32;
    if (!VM_Has(f, *sp, size) || !VM_TakeValue(f, *sp, &out->object, "Pop")) return false;
    if (v.scope == -10 && !VM_TakeValue(f, *sp + 16, &out->key, "Pop")) {
        // The object was already taken, so it is given up here rather than left in out on failure.
        ScriptValue_SetUndefined(&out->object);
        return false;
    }
    *sp += size;
    return true;
}

// Stores value, or with the delete form removes the variable and pushes the answer. The member
// operands are only read here, so releasing them stays with the caller. The flag stored turns
// false when a scope -12 store finds no variable, or when the property store reports false.
uint8_t* VM_StoreObjectScope(VMFrame* f, uint8_t* sp, const VMVariableOperand& v, int form,
                             VMMemberOperands* member, ScriptValue* value, bool* stored)
{
    *stored = true;
    const bool erase = form == VMT_DELETE;
    if (v.scope == -9 || v.scope == -10) {
        const ScriptValue& object = member->object;
        if (erase && object.Kind() == VALUE_UNSET) {
            JS_RaiseReferenceError("Cannot find variable to delete");
            return sp;
        }
        // A value that is no object is not converted here, unlike in a read: a store does nothing,
        // and a delete pushes 0.
        if (!IsObjectValue(object)) return erase ? VM_PushValue(f, sp, VM_Real(0.0)) : sp;
        ScriptValue text = ScriptValue_Undefined();
        const char* name = NameOf(f, v);
        if (v.scope == -10) {
            if (JS_ConvertToString(&text, &member->key) != JS_CONVERTED) {
                if (!VM_Exception.pending) JS_RaiseTypeError("could not convert array-style access key to a string");
                return sp;
            }
            name = ScriptValue_StringText(&text);
        }
        std::string room;
        name = JS_PropertyKey(name ? name : "", &room);
        if (erase) sp = PushBool(f, sp, JS_Object_Delete(object.obj, name));
        else JS_Object_Put(object.obj, value, name, false);
        ScriptValue_SetUndefined(&text);
        return sp;
    }
    switch (v.scope) {
    case -11:
        if (erase) return PushBool(f, sp, Variable_DeleteScoped(v.id, v.index));
        Variable_SetScoped(v.id, v.index, value);
        return sp;
    case -12: {
        const int32_t slot = v.id - VARIABLE_ID_BASE;
        if (form == VMT_DECLARE) {
            KVObjectBase* locals = VM_LocalsObject(f);
            // The base id maps to slot 0, where ArgumentCell expects the arguments object, so a
            // declaration must not touch it.
            if (v.id == VARIABLE_ID_BASE || !locals) return sp;
            ScriptValue undefined = ScriptValue_Undefined();
            // A declaration affects only the call's own locals, never a parent scope. Undefined
            // differs from unset, so a later walk stops at this cell.
            if (!locals->m_slots && locals->m_properties) locals->m_properties->SetById(v.id, v.index, &undefined);
            else if (ScriptValue* cell = SlotOf(locals, slot)) ScriptValue_SetUndefined(cell);
            return sp;
        }
        for (KVObjectBase* scope = VM_LocalsObject(f); scope; scope = scope->m_parentScope) {
            ScriptValue* cell = SlotOf(scope, slot);
            if (cell && cell->Kind() != VALUE_UNSET) {
                if (!erase) {
                    ScriptValue_SetIndexed(cell, value, v.index);
                    return sp;
                }
                // Read before the cell is cleared, since it is also the answer pushed.
                const bool configurable = cell->flags & VALUE_FLAG_CONFIGURABLE;
                if (configurable) ScriptValue_SetUndefined(cell);
                return PushBool(f, sp, configurable);
            }
            if (scope->m_properties && scope->m_properties->HasId(v.id)) {
                // A variable held as a property is not removed: the delete answers false and
                // leaves it as it was.
                if (erase) return PushBool(f, sp, false);
                *stored = scope->m_properties->SetById(v.id, v.index, value);
                return sp;
            }
        }
        if (erase) return PushBool(f, sp, false);
        *stored = false;
        return sp;
    }
    default: {
        if (erase) return PushBool(f, sp, false);
        ScriptValue* cell = ArgumentCell(f, v.id);
        if (!cell) {
            // Prints the slot, then the depth: id 0x0203 gives '3 / 2'.
            VM_RuntimeError(f, "Unable to find any instance for argument scope '%d / %d'", v.id & 0xFF,
                            (v.id >> 8) & 0xFF);
            return sp;
        }
        // The element keeps its attributes; in a hole it becomes one like
        // the arguments given.
        const uint32_t attributes = cell->Kind() == VALUE_UNSET ? kArgumentAttributes : cell->flags & kArgumentAttributes;
        // The attributes were worked out beforehand because this assignment can replace the kind
        // and flags they came from.
        cell->Assign(*value);
        cell->flags = attributes;
        return sp;
    }
    }
}
