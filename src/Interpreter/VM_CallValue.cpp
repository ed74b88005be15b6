/*
 * Calls a function object that lies on the stack as a value. From sp upwards come the callee, the
 * this-value and n arguments, 16 bytes each. A pointer in one of the callee's internal properties
 * picks the road: a script gets locals, a scope and an arguments object and then runs through a
 * call record, while a built-in runs at once and leaves one result in place of everything the call
 * had pushed. A callee that fits neither road raises a JS error.
 */
#include <algorithm>
#include <cstdio>

#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Interpreter/VM_Stack.h"
#include "Script/Script_Main.h"
#include "World/Instance.h"

namespace {
// The pointer a function object's internal property holds, or null.
void* InternalPointer(KVObjectBase* function, const char* name)
{
    ScriptValue v = ScriptValue_Undefined();
    // A property of another kind counts as missing, so such a callee falls through the script and
    // built-in tests to the type error.
    if (JS_Object_GetProperty(function, &v, name) == VALUE_UNSET || v.Kind() != VALUE_PTR) return nullptr;
    return v.ptr;
}

// The this-object of a call from its this-value; null after the error.
KVObjectBase* ThisObject(VMFrame* f, const ScriptValue& value)
{
    if (value.Kind() == VALUE_OBJECT && value.obj) return value.obj;
    // A raw pointer has no object form and is never followed as one; an
    // object value without its object cannot be this either.
    const bool noObjectForm = value.Kind() == VALUE_PTR || value.Kind() == VALUE_OBJECT;
    ScriptValue object = ScriptValue_Undefined();
    if (noObjectForm || F_JS_ToObject(&object, &value) != JS_CONVERTED || object.Kind() != VALUE_OBJECT) {
        // A conversion that threw has already given its reason; this error is for a failure that
        // left nothing pending.
        if (!VM_Exception.pending)
            VM_RuntimeError(f, "could not convert rvalue of kind=%d to object", static_cast<int>(value.Kind()));
        return nullptr;
    }
    return object.obj;
}
}  // namespace

uint8_t* VM_CallFunctionValue(uint32_t word, uint8_t* sp, VMFrame* f)
{
    const int n = static_cast<int>(word & 0xFFFF);
    if (!VM_Has(f, sp, 32 + 16 * n)) return sp;
    // Callee and this-value are checked too, before the casts below rely on them: the message
    // numbers them -2 and -1, and the arguments from 0.
    for (int i = 0; i < n + 2; ++i) {
        if (VM_Tag(f, sp + 16 * i) != VMTAG_VALUE) {
            VM_RuntimeError(f, "DoCall :: argument %d is not a value", i - 2);
            return sp;
        }
    }
    auto* callee = reinterpret_cast<ScriptValue*>(sp);
    if (callee->Kind() != VALUE_OBJECT || !callee->obj) {
        const bool unset = callee->Kind() == VALUE_UNSET;
        // Only the callee is popped. The this-value and arguments stay from sp + 16 on, for the
        // unwinding to release.
        VM_ReleaseRange(f, sp, sp + 16);
        if (unset) JS_RaiseReferenceError("Invalid callv target");
        else JS_RaiseTypeError("Invalid callv target #2");
        return sp + 16;
    }
    KVObjectBase* function = callee->obj;
    uint8_t* args = sp + 32;
    auto* thisValue = reinterpret_cast<ScriptValue*>(sp + 16);
    if (auto* script = static_cast<CScript*>(InternalPointer(function, "[[Call_Script]]"))) {
        KVObjectBase* self = ThisObject(f, *thisValue);
        if (!self) return sp;
        CCode* code = script->GetCode();
        if (!code || !code->m_bytecode) {
            VM_RuntimeError(f, "call to non-existent script\n");
            return sp;
        }
        KVObjectBase* locals = VM_AllocLocals(std::max(Variable_LocalCount(), code->m_localsCount));
        ScriptValue scope = ScriptValue_Undefined();
        if (JS_Object_GetProperty(function, &scope, "[[Scope]]") != VALUE_UNSET && scope.Kind() == VALUE_OBJECT)
            locals->m_parentScope = scope.obj;
        ScriptValue arguments = ScriptValue_Undefined();
        // Built while the callee and arguments still lie on the stack, as the release below takes
        // the callee away.
        JS_CreateArgumentsObject(&arguments, function, n, reinterpret_cast<ScriptValue*>(args), false);
        // The callee and this-value give way to the call record.
        VM_ReleaseRange(f, sp, args);
        sp = VM_CallScript(code, n, args, f, locals, arguments.Kind() == VALUE_OBJECT ? arguments.obj : nullptr);
        // Set last, so that VM_CallScript still finds the caller's self in the frame.
        f->self = VM_ObjectAsSelf(self);
        return sp;
    }
    if (auto* routine = reinterpret_cast<BuiltinRoutine>(InternalPointer(function, "[[Call_Cpp]]"))) {
        KVObjectBase* self = ThisObject(f, *thisValue);
        if (!self) return sp;
        // Undefined until the routine writes it, as for a built-in called by name.
        ScriptValue result = ScriptValue_Undefined();
        routine(&result, VM_ObjectAsSelf(self), f->other, n, reinterpret_cast<ScriptValue*>(args));
        VM_CurrentFrame = f;
        VM_ReleaseRange(f, sp, args);
        if (VM_Exception.pending) {
            ScriptValue_SetUndefined(&result);
            // The arguments stay on the stack and no result is placed; VM_CatchException releases
            // them on its way to the handler.
            return args;
        }
        VM_ReleaseRange(f, args, args + 16 * n);
        // The result takes the highest slot of the call: sp + 48 for n = 2, and sp + 16, where the
        // this-value lay, for n = 0.
        uint8_t* slot = args + 16 * n - 16;
        VM_PlaceValue(f, slot, result);
        return slot;
    }
    VM_ReleaseRange(f, sp, sp + 16);
    JS_RaiseTypeError("Invalid callv target #1");
    return sp + 16;
}
