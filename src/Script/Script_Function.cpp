/*
 * Makes function objects out of scripts and runs a script's compiled function when such an object
 * is called. The object carries the script, its code, the scope it was made in and a fresh
 * prototype object that points back to it. Compiled scripts have no CCode, so their calls go
 * through Script_RunAsFunction to Script_RunCompiled.
 */
#include "Script/Script_Function.h"

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Link.h"
#include "Code/Code_Main.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Code/VM_Main.h"
#include "Script/Script_Main.h"

QS_BUILTIN(JS_NewScriptFunction)
{
    if (argc < 1) return;
    // A callable id is the script's index plus CALLID_SCRIPT_BASE, so the base itself means script
    // 0.
    CScript* script = Script_Get(Arg_Int32(args, 0) - CALLID_SCRIPT_BASE);
    if (!script) return;
    JS_NewStandardObject(result, nullptr, nullptr, 0, nullptr);
    KVObjectBase* function = result->obj;
    if (JS_FunctionPrototype) function->AddObject("[[Prototype]]", JS_FunctionPrototype, 0);
    else function->AddNull("[[Prototype]]", 0);
    function->AddString("[[Class]]", "Function", 0);
    function->AddBool("[[Extensible]]", true, 0);
    function->AddPointer("[[Call_Cpp]]", nullptr, 0);
    function->AddPointer("[[HasInstance]]", reinterpret_cast<void*>(JS_HasInstance), 0);
    KVObjectBase* scope = VM_CurrentFrame ? VM_LocalsObject(VM_CurrentFrame) : nullptr;
    if (scope) {
        function->AddObject("[[Scope]]", scope, 0);
        // The function object can outlive the running call, so its locals object is marked as
        // captured.
        scope->m_scopeCaptured = true;
    } else {
        function->AddNull("[[Scope]]", 0);
    }
    function->AddPointer("[[FormalParameters]]", nullptr, 0);
    CCode* code = script->GetCode();
    function->AddPointer("[[Code]]", code, 0);
    function->AddPointer("[[Call_Script]]", script, 0);
    // In compiled mode BindCode makes no CCode, and the length is then 0.
    function->AddReal("length", code ? code->m_argumentCount : 0, 0);
    function->AddPointer("[[Construct]]", reinterpret_cast<void*>(JS_ScriptFunction_Construct), 0);

    ScriptValue prototype = ScriptValue_Undefined();
    JS_NewStandardObject(&prototype, nullptr, nullptr, 0, nullptr);
    // Function and prototype now refer to each other, so neither is ever the last holder of the
    // other.
    prototype.obj->AddObject("constructor", function, VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
    ScriptValue* slot = function->SlotAt(0);
    // Releases what slot 0 held, since the plain struct copy below would just overwrite it. The
    // local prototype is not released afterwards: the slot has taken over its object.
    ScriptValue_SetUndefined(slot);
    *slot = prototype;
    // Set after the copy, which brings the flags of the local value with it.
    slot->flags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
}

// False leaves out untouched. The arguments stay with the caller, because Script_RunCompiled does
// not release them as Script_Call does.
bool Script_RunAsFunction(void* script, KVObjectBase* self, ScriptValue* out, int argc, ScriptValue* args)
{
    const auto* record = static_cast<const CScript*>(script);
    if (!record || !record->m_compiled || !record->m_compiled->function) return false;
    auto* instance = reinterpret_cast<CInstance*>(self);
    Script_RunCompiled(record, instance, instance, argc, out, args);
    return true;
}
