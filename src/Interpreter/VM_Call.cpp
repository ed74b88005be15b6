/*
 * Runs the call and return instructions. Arguments lie on the stack as 16-byte values, the first
 * on top, and DoCall picks a built-in, an extension function, a script or a function value by type
 * and id. Built-ins and extension functions run to their end inside the handler, and the result
 * takes the arguments' place. A script call only puts a call record on the same stack and switches
 * the frame to the script's code; DoRet or DoExit later removes the record and pushes the result
 * for the caller.
 */
#include <algorithm>

#include "Base/Console.h"
#include "Code/Code_Function.h"
#include "Code/Code_Link.h"
#include "Code/Code_Profiler.h"
#include "Code/Code_Variable.h"
#include "Code/Object/JS_Exception.h"
#include "Code/ObjectBase.h"
#include "GameData/GameHeader.h"
#include "Interpreter/VM_Stack.h"
#include "Options/Options_Runner.h"
#include "Platform/Extension_Main.h"
#include "Script/Script_Main.h"

namespace {
// Out of line and marked cold, since only a failing check comes here; the false is passed on by
// VM_ArgumentsReady.
[[gnu::noinline, gnu::cold]] bool NotAValue(VMFrame* f, int i)
{
    VM_RuntimeError(f, "DoCall :: argument %d is not a value", i);
    return false;
}

// Releases the n arguments at sp and leaves result in the deepest one's slot
// (pushed as a new item without arguments); the new stack pointer.
uint8_t* PlaceResult(VMFrame* f, uint8_t* sp, int n, const ScriptValue& result)
{
    // The release comes first because the result is written over the deepest argument: with 2
    // arguments its slot is sp + 16, with none it is sp - 16.
    VM_ReleaseRange(f, sp, sp + 16 * n);
    uint8_t* slot = sp + 16 * n - 16;
    VM_PlaceValue(f, slot, result);
    return slot;
}

uint8_t* CallBuiltinId(uint32_t word, uint8_t* sp, int32_t id, VMFrame* f)
{
    // The low 16 bits of the instruction word are the argument count.
    const int n = static_cast<int>(word & 0xFFFF);
    BuiltinFunction* builtin = CodeFunction_At(id);
    if (!builtin || !builtin->routine) {
        VM_RuntimeError(f, "DoCall :: unknown built-in function %d", id);
        return sp;
    }
    if (!VM_ArgumentsReady(f, sp, n)) return sp;
    return VM_RunBuiltin(f, builtin, id, n, sp);
}

uint8_t* CallExtension(uint32_t word, uint8_t* sp, int32_t id, VMFrame* f)
{
    const int n = static_cast<int>(word & 0xFFFF);
    if (!VM_ArgumentsReady(f, sp, n)) return sp;
    ScriptValue result = VM_Real(0.0);
    Extension_CallFunction(id - CALLID_EXTENSION_BASE, n, reinterpret_cast<ScriptValue*>(sp), &result);
    // The frame is made current again after the outside call.
    VM_CurrentFrame = f;
    // With an exception pending the result is dropped and the arguments stay on the stack.
    if (VM_Exception.pending) {
        ScriptValue_SetUndefined(&result);
        return sp;
    }
    return PlaceResult(f, sp, n, result);
}

// found separates a missing script, which is an error, from one without code, which the caller
// answers with 0.
CCode* ScriptCode(int32_t index, bool* found)
{
    CScript* script = Script_Get(index);
    *found = script != nullptr;
    return script ? script->GetCode() : nullptr;
}

// The arguments go over complete, with the callable still first among them.
uint8_t* CallScriptExecuteBuiltin(uint32_t word, uint8_t* sp, VMFrame* f)
{
    const int32_t id = CodeFunction_FindBuiltin("script_execute");
    BuiltinFunction* builtin = CodeFunction_At(id);
    if (!builtin || !builtin->routine) {
        VM_RuntimeError(f, "call to non-existent script\n");
        return sp;
    }
    return VM_RunBuiltin(f, builtin, id, static_cast<int>(word & 0xFFFF), sp);
}

uint8_t* CallScriptId(uint32_t word, uint8_t* sp, int32_t id, VMFrame* f)
{
    int n = static_cast<int>(word & 0xFFFF);
    int32_t index = id - CALLID_SCRIPT_BASE;
    // The first argument names the script to run, so at least one is needed.
    if (id == CALLID_SCRIPT_EXECUTE) {
        if (n < 1 || !VM_ArgumentsReady(f, sp, n)) {
            if (n < 1) VM_RuntimeError(f, "call to non-existent script\n");
            return sp;
        }
        index = Script_IndexOfValue(reinterpret_cast<ScriptValue*>(sp));
        // A callable object, or a value that names no script, goes to the
        // built-in, which calls the one and reports the other, as for
        // compiled code.
        if (index < 0) return CallScriptExecuteBuiltin(word, sp, f);
        // The index argument gives way to the call record.
        VM_ReleaseRange(f, sp, sp + 16);
        // The remaining arguments move up: a call with the script and two more arguments goes on
        // with n = 2.
        sp += 16;
        --n;
    }
    bool found = false;
    CCode* code = ScriptCode(index, &found);
    if (!found) {
        VM_RuntimeError(f, "call to non-existent script\n");
        return sp;
    }
    if (!VM_ArgumentsReady(f, sp, n)) return sp;
    // A script without bytecode is no error: its arguments are released and the call gives 0.
    if (!code || !code->m_bytecode) return PlaceResult(f, sp, n, VM_Real(0.0));
    return VM_CallScript(code, n, sp, f, nullptr);
}

// Moves the returned item at from (of type) into a value.
ScriptValue ReturnedValue(VMFrame* f, uint8_t* from, int type)
{
    switch (type) {
    case VMT_VAR: {
        ScriptValue v;
        VM_TakeValue(f, from, &v, "DoRet");
        return v;
    }
    // Doubles, floats and ints all come back as reals, so an int 5 returns as 5.0; a long keeps
    // its 64-bit kind.
    case VMT_DOUBLE: case VMT_FLOAT: case VMT_INT: return VM_Real(VM_ItemAsDouble(from, type));
    case VMT_LONG: return VM_MakeValue(VALUE_INT64, VM_Load<int64_t>(from));
    case VMT_BOOL: return VM_Bool(VM_Load<int32_t>(from) != 0);
    case VMT_STRING: case VMT_DEBUGSTRING: {
        RefString* s = VM_StringAt(f, from, "DoRet");
        // The string now belongs to the returned value; with the tag cleared, the release in DoRet
        // does not touch it.
        VM_Tag(f, from) = VMTAG_PLAIN;
        if (!s) return ScriptValue_Undefined();
        return VM_StringValue(s);
    }
    default: return ScriptValue_Undefined();
    }
}
}  // namespace

bool VM_ArgumentsReady(VMFrame* f, uint8_t* sp, int n)
{
    if (!VM_Has(f, sp, 16 * n)) return false;
    // There is one tag for every 8 bytes of stack, so the tags of neighbouring 16-byte arguments
    // are two apart.
    const uint8_t* tags = &VM_Tag(f, sp);
    for (int i = 0; i < n; ++i)
        if (tags[2 * i] != VMTAG_VALUE) return NotAValue(f, i);
    return true;
}

// Slot 0 of the locals holds the arguments object, in object mode only; without locals or slots
// nothing happens.
void VM_SetArgumentsSlot(KVObjectBase* locals, KVObjectBase* argumentsObject)
{
    if (!ObjectMode || !argumentsObject || !locals || locals->m_slotCount <= 0) return;
    ScriptValue* slot = locals->SlotAt(0);
    // Lets go of the old content before the fields are overwritten one by one.
    ScriptValue_SetUndefined(slot);
    slot->obj = argumentsObject;
    slot->flags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_WRITABLE;
    slot->kind = VALUE_OBJECT;
}

uint8_t* VM_CallScript(CCode* code, int argc, uint8_t* sp, VMFrame* f, KVObjectBase* locals,
                       KVObjectBase* argumentsObject)
{
    if (TraceScripts && LogConsole) LogConsole->Output("script call = %s\n", code->m_name ? code->m_name : "");
    // Object-mode code may take its locals as a scope at any time: they start
    // as an object there. Elsewhere they live on the stack.
    const bool onStack = !locals && !ObjectMode;
    const int32_t count = onStack ? VM_LocalsNeeded(code) : 0;
    const int64_t bytes = 16 * static_cast<int64_t>(count) + static_cast<int64_t>(sizeof(VMCallRecord));
    // The stack grows downwards, so sp - f->stack is the room left. Growing it may move it, hence
    // the new sp, and is repeated until the locals and the record fit.
    while (sp - f->stack < bytes) {
        sp = VM_GrowStack(sp, f);
        if (f->stopped) return sp;
    }
    uint8_t* record = VM_EnterCall(code, argc, sp, f, count, locals, locals ? 1 : 0);
    // VM_EnterCall has to run first, while f still describes the caller's code.
    VM_SetCode(f, code->m_bytecode, code->m_startOffset);
    // Made once the record is in place: a collection it starts marks the arguments.
    if (!locals && !onStack) f->locals = VM_AllocLocals(VM_LocalsNeeded(code));
    if (argumentsObject) VM_SetArgumentsSlot(f->locals, argumentsObject);
    return record;
}

void VM_LeaveCallCold(VMFrame* f, VMCallRecord* record, KVObjectBase* locals)
{
    (void)f;
    if (locals) VM_FreeLocals(locals);
    if (record->handlerRecord) {
        JS_DeleteExceptionHandlers(record->handlerRecord);
        // Cleared so that the handlers cannot be deleted twice.
        record->handlerRecord = nullptr;
    }
}

uint8_t* VM_PopCallFrame(uint8_t* sp, VMFrame* f)
{
    (void)sp;
    return VM_LeaveCall(f);
}

VM_HANDLER(DoCall)
{
    const int type = VM_FirstType(word);
    if (type == VMT_INT && (word & 0x40000000u)) {
        const int32_t id = VM_Load<int32_t>(operand);
        // Extension ids are tested before script ids because the script test has no upper limit
        // and would take them too. Only negative ids reach the error.
        if (id >= 0 && id < CALLID_SCRIPT_BASE) return CallBuiltinId(word, sp, id, f);
        if (id > CALLID_EXTENSION_BASE) return CallExtension(word, sp, id, f);
        if (id >= CALLID_SCRIPT_BASE) return CallScriptId(word, sp, id, f);
        VM_RuntimeError(f, "DoCall :: unknown built-in function %d", id);
        return sp;
    }
    if (type == VMT_VAR) return VM_CallFunctionValue(word, sp, f);
    VM_RuntimeError(f, "DoCall :: Execution Engine type error");
    return sp;
}

// This handler and the next skip DoCall's type and range tests, so the id must already be known to
// be of their kind.
VM_HANDLER(VM_CallBuiltin) { return CallBuiltinId(word, sp, VM_Load<int32_t>(operand), f); }

VM_HANDLER(VM_CallScriptByIndex) { return CallScriptId(word, sp, VM_Load<int32_t>(operand), f); }

VM_HANDLER(DoRet)
{
    (void)operand;
    // The outermost code has no caller to return to: jumping to the end of the code ends the run.
    if (f->depth <= 0 || f->callRecord == f->bottomRecord) {
        VM_JumpTo(f, f->codeSize);
        return sp;
    }
    int type = VM_FirstType(word);
    // A return without a typed item gives undefined, pushed first so that the steps below stay the
    // same.
    if (type == VMT_ERROR) {
        sp = VM_PushValue(f, sp, ScriptValue_Undefined());
        type = VMT_VAR;
    }
    const int32_t size = VM_ItemSize(type);
    if (!VM_Has(f, sp, size)) return sp;
    // Taken off the stack before the release, which clears everything this call left down to its
    // floor.
    const ScriptValue value = size ? ReturnedValue(f, sp, type) : ScriptValue_Undefined();
    VM_ReleaseRange(f, sp, VM_Floor(f));
    uint8_t* above = VM_PopCallFrame(VM_Floor(f), f);
    return VM_PushValue(f, above, value);
}

// Ends a call like DoRet, but ignores what is on the stack and gives the caller the real 0.
VM_HANDLER(DoExit)
{
    (void)word;
    (void)operand;
    if (f->depth <= 0 || f->callRecord == f->bottomRecord) {
        VM_JumpTo(f, f->codeSize);
        return sp;
    }
    VM_ReleaseRange(f, sp, VM_Floor(f));
    uint8_t* above = VM_PopCallFrame(VM_Floor(f), f);
    return VM_PushValue(f, above, VM_Real(0.0));
}
