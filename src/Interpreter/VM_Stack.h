#pragma once
// What the interpreter's modules share: the call record, the handlers, and
// the value-stack helpers. Every read of a whole value or of a string item
// checks the slot's tag, so that code that mixes up its types gets an error
// instead of releasing bytes that are no value.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Code/Code_Function.h"
#include "Code/Code_Link.h"
#include "Code/Code_Profiler.h"
#include "Code/Code_Main.h"
#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/MathEpsilon.h"
#include "Code/VM_Main.h"

class CInstance;
class KVObjectBase;

constexpr int32_t VM_STACK_BLOCK = 16384;
// Room every instruction may use below the stack pointer: the loop grows the
// block before an instruction when less is left.
constexpr int32_t VM_STACK_HEADROOM = 8192;
// A run whose stack would pass this ends with a stack overflow.
constexpr int32_t VM_STACK_LIMIT = 16 * 1024 * 1024;

// Bytes a stack item of a type takes: one slot for typed items, two for a value.
inline int32_t VM_ItemSize(int type)
{
    static const int8_t kSizes[16] = {8, 8, 8, 8, 8, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 8};
    return kSizes[type & 0xF];
}

inline int VM_FirstType(uint32_t word) { return static_cast<int>((word >> 16) & 0xF); }
inline int VM_SecondType(uint32_t word) { return static_cast<int>((word >> 20) & 0xF); }
inline int32_t VM_Immediate(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }

inline uint8_t& VM_Tag(VMFrame* f, const uint8_t* p) { return f->tags[(p - f->stack) >> 3]; }
inline uint8_t* VM_Floor(VMFrame* f) { return reinterpret_cast<uint8_t*>(f->callRecord); }

template <class T>
inline T VM_Load(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The error of VM_Has; false.
bool VM_Underflow(VMFrame* f);
// False (after the error) when fewer than bytes lie between sp and the current call record.
inline bool VM_Has(VMFrame* f, const uint8_t* sp, int32_t bytes)
{
    return (bytes >= 0 && VM_Floor(f) - sp >= bytes) || VM_Underflow(f);
}

// Typed items. Ints and bools fill their slot sign-extended.
inline uint8_t* VM_PushI64(VMFrame* f, uint8_t* sp, int64_t v)
{
    sp -= 8;
    std::memcpy(sp, &v, 8);
    VM_Tag(f, sp) = VMTAG_PLAIN;
    return sp;
}
inline uint8_t* VM_PushInt(VMFrame* f, uint8_t* sp, int32_t v) { return VM_PushI64(f, sp, v); }
inline uint8_t* VM_PushDouble(VMFrame* f, uint8_t* sp, double d)
{
    sp -= 8;
    std::memcpy(sp, &d, 8);
    VM_Tag(f, sp) = VMTAG_PLAIN;
    return sp;
}
inline uint8_t* VM_PushString(VMFrame* f, uint8_t* sp, RefString* s)
{
    sp -= 8;
    std::memcpy(sp, &s, 8);
    VM_Tag(f, sp) = VMTAG_STRING;
    return sp;
}
// Writes v over the two slots at p (which hold nothing owned).
inline void VM_PlaceValue(VMFrame* f, uint8_t* p, const ScriptValue& v)
{
    std::memcpy(p, &v, 16);
    uint8_t* tags = &VM_Tag(f, p);
    tags[0] = VMTAG_VALUE;
    tags[1] = VMTAG_PLAIN;
}
// VM_PlaceValue of a value a routine has just written: its words are read
// as the routine stores them (the payload, then flags and kind), which the
// processor hands over from its store queue, where one 16-byte read of
// them would wait for the stores to reach the cache. The slot is written in
// one store, so that a whole read of it is handed over too.
inline void VM_PlaceResult(VMFrame* f, uint8_t* p, const ScriptValue* v)
{
    using Words = int64_t __attribute__((vector_size(16)));
    int64_t payload, word;
    std::memcpy(&payload, v, 8);
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(v) + 8, 8);
    // Kept apart in registers: the compiler would join the reads again.
    asm("" : "+r"(payload), "+r"(word));
    const Words both = {payload, word};
    std::memcpy(p, &both, 16);
    uint8_t* tags = &VM_Tag(f, p);
    tags[0] = VMTAG_VALUE;
    tags[1] = VMTAG_PLAIN;
}
// Moves v (and what it owns) onto the stack.
inline uint8_t* VM_PushValue(VMFrame* f, uint8_t* sp, const ScriptValue& v)
{
    sp -= 16;
    VM_PlaceValue(f, sp, v);
    return sp;
}

// The value at p, or (after "Malformed variable") a scratch undefined value.
ScriptValue* VM_ValueAt(VMFrame* f, uint8_t* p, const char* what);
// The string item at p (may be null), or null after the error.
RefString* VM_StringAt(VMFrame* f, uint8_t* p, const char* what);
// Takes the value at p off the stack: out owns what the slot owned.
bool VM_TakeValue(VMFrame* f, uint8_t* p, ScriptValue* out, const char* what);

// Releases whatever owned items lie in [from, to); a value whose first slot
// lies in the range is released whole.
void VM_ReleaseRange(VMFrame* f, uint8_t* from, uint8_t* to);
// Releases the n values at p; what is not laid out as values there goes
// through VM_ReleaseRange.
[[gnu::always_inline]] inline void VM_ReleaseValues(VMFrame* f, uint8_t* p, int32_t n)
{
    uint8_t* tags = &VM_Tag(f, p);
    for (int32_t i = 0; i < n; ++i) {
        if (tags[2 * i] != VMTAG_VALUE || tags[2 * i + 1] != VMTAG_PLAIN) {
            VM_ReleaseRange(f, p + 16 * i, p + 16 * n);
            return;
        }
        tags[2 * i] = VMTAG_PLAIN;
        auto* v = reinterpret_cast<ScriptValue*>(p + 16 * i);
        if (v->MayOwn()) ScriptValue_FreePayload(v);
    }
}
// VM_ReleaseValues of a call's cells (its locals and arguments, which hold
// whole values, or plain tags once an object took the locals) as they fall
// below the stack pointer (a return): a cell whose bytes own nothing needs
// no look at its tags, and no tag is cleared, as below the stack pointer
// nothing reads them.
// The cells from p up to end.
[[gnu::always_inline]] inline void VM_ReleaseDroppedCells(VMFrame* f, uint8_t* p, const uint8_t* end)
{
    for (uint8_t* cell = p; cell < end; cell += 16) {
        if (reinterpret_cast<const ScriptValue*>(cell)->MayOwn()) [[unlikely]] {
            VM_ReleaseValues(f, cell, static_cast<int32_t>((end - cell) / 16));
            return;
        }
    }
}
// The n cells at p.
[[gnu::always_inline]] inline void VM_ReleaseDroppedValues(VMFrame* f, uint8_t* p, int32_t n)
{
    VM_ReleaseDroppedCells(f, p, p + 16 * n);
}
// Releases the item of type at sp (when it owns anything) and drops it.
uint8_t* VM_DropItem(VMFrame* f, uint8_t* sp, int type);

// A number of a typed item's bytes: the conversions the arithmetic uses.
double VM_ItemAsDouble(const uint8_t* p, int type);

// Value kinds made by the interpreter.
inline ScriptValue VM_MakeValue(uint32_t kind, int64_t payload, uint32_t flags = 0)
{
    ScriptValue v;
    v.i64 = payload;
    v.flags = flags;
    v.kind = kind;
    return v;
}
inline ScriptValue VM_Real(double d) { return ScriptValue_Real(d); }
inline ScriptValue VM_Bool(bool b)
{
    ScriptValue v;
    v.real = b ? 1.0 : 0.0;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return v;
}
inline ScriptValue VM_StringValue(RefString* s)
{
    ScriptValue v;
    v.str = s;
    v.flags = 0;
    v.kind = VALUE_STRING;
    return v;
}
// The n arguments at sp are whole values, as routines read them: false
// (after the error) when not.
bool VM_ArgumentsReady(VMFrame* f, uint8_t* sp, int n);
// Calls built-in id with the n argument values at sp (checked) in place, and
// leaves its result in the deepest argument's slot (pushed as a new item
// without arguments), releasing only the arguments that own something; the
// new stack pointer. A throw leaves the arguments for the unwinding: sp.
// The result starts undefined, as compiled code's calls start it: a built-in
// that gives nothing gives undefined on both roads.
[[gnu::always_inline]] inline uint8_t* VM_RunBuiltin(VMFrame* f, BuiltinFunction* builtin, int32_t id, int n,
                                                     uint8_t* sp)
{
    ScriptValue result = ScriptValue_Undefined();
    {
        StackTraceFrame trace(builtin->name, -1);
        Code_ProfilerBegin(PROFILE_BUILTIN, id);
        Code_RunBuiltin(builtin, &result, f->self, f->other, n, reinterpret_cast<ScriptValue*>(sp));
        Code_ProfilerEnd();
        VM_CurrentFrame = f;
    }
    if (VM_Exception.pending) [[unlikely]] {
        ScriptValue_SetUndefined(&result);
        return sp;
    }
    VM_ReleaseValues(f, sp, n);
    uint8_t* slot = sp + 16 * n - 16;
    VM_PlaceResult(f, slot, &result);
    return slot;
}

// The makers below give null, and write nothing, for a length past
// kStringMaxLength or a text that cannot be allocated.
RefString* VM_NewString(const char* text, size_t length);
// A new string of length bytes: the text is left to the caller but for its terminator.
RefString* VM_NewStringOfLength(size_t length);
// A new string of a's text followed by b's (either may be null).
RefString* VM_JoinStrings(const RefString* a, const RefString* b);
// Why a string of length bytes was not made: "string too long" past the
// limit, else "out of memory".
const char* VM_NoStringReason(int64_t length);
// The length of a's text followed by b's.
int64_t VM_JoinedLength(const RefString* a, const RefString* b);

// The error of VM_JumpTo (none once the run stopped); false.
bool VM_JumpFailed(VMFrame* f, int32_t target);
// Branches: sets the position and the handler index of target together;
// false (after the error) when target is no instruction of the code.
inline bool VM_JumpTo(VMFrame* f, int32_t target)
{
    if (f->stopped || target < 0 || target > f->codeSize || (target & 3) || f->indexMap[target / 4] < 0)
        return VM_JumpFailed(f, target);
    f->position = target;
    f->handlerIndex = f->indexMap[target / 4];
    return true;
}
inline int32_t VM_BranchTarget(VMFrame* f, uint32_t word)
{
    return f->instruction + (static_cast<int32_t>(word << 9) >> 9) * 4;
}

// Prepares a buffer's tables on its first run; false (after the error) for none.
bool VM_PrepareCode(VMFrame* f, VMBuffer* buffer);
// Switches the frame to a prepared code buffer, position unchanged.
inline void VM_UseCode(VMFrame* f, VMBuffer* buffer)
{
    f->buffer = buffer;
    f->code = buffer->m_code;
    f->codeSize = buffer->m_codeSize;
    f->handlers = buffer->m_handlers;
    f->indexMap = buffer->m_indexMap;
    f->steps = buffer->m_steps;
}
// Switches the frame to a code buffer (position and handler index set from pos).
inline bool VM_SetCode(VMFrame* f, VMBuffer* buffer, int32_t position)
{
    if ((!buffer || !buffer->m_steps) && !VM_PrepareCode(f, buffer)) return false;
    VM_UseCode(f, buffer);
    return VM_JumpTo(f, position);
}
uint8_t* VM_GrowStack(uint8_t* sp, VMFrame* f);
// The loop without a debugger: runs from the frame's instruction until the
// code ends, the run stops, or a throw leaves it; the new stack pointer.
uint8_t* VM_RunSteps(VMFrame* f, uint8_t* sp);
uint8_t* VM_PopCallFrame(uint8_t* sp, VMFrame* f);
// The loop's part of a throw (VM_Exception): in the handling run, pops the
// call records above the handling one and what the try block's code pushed
// (releasing what they held), pushes the thrown value where the try block
// started and jumps to the handler; true then. False in any other run, which
// ends.
bool VM_CatchException(VMFrame* f, uint8_t** sp);
// A jump back taken outside the loop's own branches (with-blocks, catches):
// the message pump runs every few thousand of them, and may stop the run.
void VM_CountBranchStep(VMFrame* f);
// The window was closed while code ran: f and every run open below it end,
// as an error would end them, without a report.
void VM_EndRunsForClose(VMFrame* f);
KVObjectBase* VM_AllocLocals(int32_t count);
void VM_FreeLocals(KVObjectBase* locals);
// Object mode: a call's arguments object becomes slot 0 of its locals (what
// the slot held is released). Nothing without one or without slots.
void VM_SetArgumentsSlot(KVObjectBase* locals, KVObjectBase* argumentsObject);
// Switches the run to a script's code with the argc arguments at sp; locals
// given (the callee does not free them), else a new locals object in object
// mode, else local cells on the stack; in object mode the arguments object
// goes to the locals' slot 0. The callee's record.
uint8_t* VM_CallScript(CCode* code, int argc, uint8_t* sp, VMFrame* f, KVObjectBase* locals,
                       KVObjectBase* argumentsObject = nullptr);
// Object mode: any object may stand as self (object-mode code reads its
// slots and properties, which every object has); its pointer is carried as
// the frame's self. Instances are objects at the same address.
inline CInstance* VM_ObjectAsSelf(KVObjectBase* object) { return reinterpret_cast<CInstance*>(object); }
// "call" of a function value (first type 5): the callee value on top, the
// this-value below it, then the arguments.
uint8_t* VM_CallFunctionValue(uint32_t word, uint8_t* sp, VMFrame* f);

extern bool VM_ListOnRun;    // every code entry is listed when it starts

// The handlers.
#define VM_HANDLER(name) uint8_t* name(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* f)
VM_HANDLER(DoPush);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushImmediate);
VM_HANDLER(VM_PushDoubleValue);
VM_HANDLER(VM_PushLocalAndNumber);
VM_HANDLER(VM_PushTwoLocals);
VM_HANDLER(DoPop);
VM_HANDLER(VM_PopLocalFast);
VM_HANDLER(DoDup);
VM_HANDLER(DoPopNull);
VM_HANDLER(DoConv);
VM_HANDLER(VM_ConvIntToVar);
VM_HANDLER(VM_ConvDoubleToVar);
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);
VM_HANDLER(VM_ArithToLocal);
VM_HANDLER(DoSet);
VM_HANDLER(VM_CompareValues);
VM_HANDLER(VM_CompareAndBranch);
// One of the six comparisons (form 1..6: <, <=, ==, !=, >=, >) of two reals,
// within the tolerance of number comparisons, as Value_OrderNumbers orders
// them. Equal numbers differ by 0 before their difference is taken: that of
// two like infinities is NaN. A NaN holds only !=.
__attribute__((always_inline)) inline bool VM_CompareRealsForm(uint32_t form, double left, double right)
{
    const double d = left == right ? 0.0 : left - right, eps = MathEpsilon;
    switch (form) {
    case 1: return d < -eps;
    case 2: return d <= eps;
    case 3: return d >= -eps && d <= eps;
    case 4: return !(d >= -eps && d <= eps);
    case 5: return d >= -eps;
    default: return d > eps;
    }
}
// The outcome of the same comparison as the index of its VMOutcomeBit,
// without a branch on the form: bit 0 when left >= right - eps, bit 1 when
// left <= right + eps (neither for a NaN).
[[gnu::always_inline]] inline uint32_t VM_RealsOutcome(double left, double right)
{
    const double d = left == right ? 0.0 : left - right, eps = MathEpsilon;
    return static_cast<uint32_t>(d >= -eps) | static_cast<uint32_t>(d <= eps) << 1;
}
// The comparison of the word's form.
inline bool VM_CompareReals(uint32_t word, double left, double right)
{
    return VM_CompareRealsForm((word >> 8) & 0xF, left, right);
}
VM_HANDLER(DoBranch);
VM_HANDLER(DoBranchTrue);
VM_HANDLER(DoBranchFalse);
VM_HANDLER(DoCall);
VM_HANDLER(VM_CallBuiltin);
VM_HANDLER(VM_CallScriptByIndex);
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);
VM_HANDLER(DoRet);
VM_HANDLER(DoExit);
VM_HANDLER(VM_BadInstruction);

// The locals a run of the code makes room for.
inline int32_t VM_LocalsNeeded(const CCode* code)
{
    const int32_t own = std::max(code->m_localsCount, code->m_bytecode->m_localsCount);
    return std::max(Variable_LocalCount(), own);
}
// Tags the two slots whose first tag is at tag as a whole value's, in one store.
[[gnu::always_inline]] inline void VM_TagValue(uint8_t* tag)
{
    const uint16_t valueTags = VMTAG_VALUE | VMTAG_PLAIN << 8;
    std::memcpy(tag, &valueTags, 2);
}
// Lays count unset local cells at cells (which hold nothing owned).
[[gnu::always_inline]] inline void VM_LayLocals(VMFrame* f, uint8_t* cells, int32_t count)
{
    const ScriptValue unset = VM_MakeValue(VALUE_UNSET, 0);
    uint8_t* tags = &VM_Tag(f, cells);
    for (uint8_t* cell = cells; cell < cells + 16 * count; cell += 16, tags += 2) {
        std::memcpy(cell, &unset, 16);
        VM_TagValue(tags);
    }
}
// Copies the caller's part of a frame or record (VM_CALLER_BYTES) word by
// word: its words are written one by one before a copy reads them (the
// entry of a call, the record of a call that returns at once), and a wider
// read of several would wait for those stores to reach the cache.
[[gnu::always_inline]] inline void VM_CopyCallerWords(void* to, const void* from)
{
#pragma GCC unroll 16
    for (size_t at = 0; at < VM_CALLER_BYTES; at += 8) {
        uint64_t word;
        std::memcpy(&word, static_cast<const uint8_t*>(from) + at, 8);
        // Kept a word: the compiler would join the copies into wider ones.
        asm("" : "+r"(word));
        std::memcpy(static_cast<uint8_t*>(to) + at, &word, 8);
    }
}
// Writes what a return restores of the caller into its callee's record: the
// position and step it goes on at, its own record (as an offset from the
// block's end), its argument count, and the frame's caller part. Every word
// is written (no memset of the whole record: its string instruction costs
// more than the rest of the call).
[[gnu::always_inline]] inline void VM_SaveCaller(VMFrame* f, VMCallRecord* record, int32_t position, int32_t step,
                                                 int32_t previousRecord, int32_t argumentCount)
{
    record->callerPosition = position;
    record->callerStep = step;
    record->previousRecord = previousRecord;
    record->callerArgumentCount = argumentCount;
    record->handlerRecord = nullptr;
    VM_CopyCallerWords(&record->callerLocalCount, &f->localCount);
}
// The caller's part of the frame as its callee's record kept it (locals,
// self and other, code entry).
[[gnu::always_inline]] inline void VM_RestoreCaller(VMFrame* f, const VMCallRecord* record)
{
    VM_CopyCallerWords(&f->localCount, &record->callerLocalCount);
}
// Makes code's entry the frame's, called with the argc arguments at sp: its
// record, and its count locals in the cells above the record (locals null)
// or in the object given.
[[gnu::always_inline]] inline void VM_EnterEntry(VMFrame* f, VMCallRecord* record, CCode* code, int argc, uint8_t* sp,
                                                 int32_t count, KVObjectBase* locals, int32_t localsGiven)
{
    VM_ArgumentBase = reinterpret_cast<ScriptValue*>(sp);
    VM_ArgumentCount = argc;
    f->callRecord = record;
    f->entry = code;
    // The count and the flag in one word, as the next call copies them.
    static_assert(offsetof(VMFrame, localsGiven) == offsetof(VMFrame, localCount) + 4);
    const uint64_t counts = static_cast<uint32_t>(count) | uint64_t{static_cast<uint32_t>(localsGiven)} << 32;
    std::memcpy(&f->localCount, &counts, 8);
    f->locals = locals;
    ++f->depth;
    Code_ProfilerBegin(PROFILE_CODE, code->m_index);
}
// The part of a script call that every call makes: writes the record (what
// the return needs) and count local cells below the argc arguments at sp,
// which has room for them, and makes the callee's entry the frame's, whose
// locals are the cells (locals null) or the object given. The caller then
// switches the run to the callee's code. The callee's record.
[[gnu::always_inline]] inline uint8_t* VM_EnterCall(CCode* code, int argc, uint8_t* sp, VMFrame* f, int32_t count,
                                                    KVObjectBase* locals, int32_t localsGiven)
{
    uint8_t* end = f->stack + f->stackSize;
    uint8_t* cells = sp - 16 * count;
    auto* record = reinterpret_cast<VMCallRecord*>(cells - sizeof(VMCallRecord));
    // The record's own tags: the walks over the stack (growth, the collector)
    // must not take its words for values.
    std::memset(&VM_Tag(f, reinterpret_cast<uint8_t*>(record)), VMTAG_PLAIN, sizeof(VMCallRecord) / 8);
    VM_LayLocals(f, cells, count);
    VM_SaveCaller(f, record, f->position, f->handlerIndex, static_cast<int32_t>(end - VM_Floor(f)), VM_ArgumentCount);
    VM_EnterEntry(f, record, code, argc, sp, count, locals, localsGiven);
    return reinterpret_cast<uint8_t*>(record);
}
// Frees a callee's locals object and the try blocks of its record.
void VM_LeaveCallCold(VMFrame* f, VMCallRecord* record, KVObjectBase* locals);
// The return step: pops the current call record, releases the callee's
// locals and arguments and restores the caller; the address just above the
// callee's arguments (just above the record for the run's bottom record).
[[gnu::always_inline]] inline uint8_t* VM_LeaveCall(VMFrame* f)
{
    f->depth = std::max(0, f->depth - 1);
    VMCallRecord* record = f->callRecord;
    auto* above = reinterpret_cast<uint8_t*>(record) + sizeof(VMCallRecord);
    if (!record->buffer) return above;
    Code_ProfilerEnd();
    uint8_t* end = f->stack + f->stackSize;
    auto* caller = reinterpret_cast<VMCallRecord*>(end - record->previousRecord);
    f->callRecord = caller;
    KVObjectBase* calleeLocals = !f->localsGiven ? f->locals : nullptr;
    // The callee's stack locals (nothing owned once an object took them) and its arguments.
    const int32_t calleeCells = f->localCount + VM_ArgumentCount;
    VM_RestoreCaller(f, record);
    VM_UseCode(f, record->buffer);
    f->position = record->callerPosition;
    f->handlerIndex = record->callerStep;
    if (f->stopped) f->position = f->codeSize;
    if (calleeLocals || record->handlerRecord) [[unlikely]]
        VM_LeaveCallCold(f, record, calleeLocals);
    VM_ReleaseDroppedValues(f, above, calleeCells);
    VM_ArgumentBase = reinterpret_cast<ScriptValue*>(reinterpret_cast<uint8_t*>(caller + 1) + 16 * f->localCount);
    VM_ArgumentCount = record->callerArgumentCount;
    return above + 16 * calleeCells;
}

// Checked builds (sanitizers, fuzzing) stop the process at the first place
// where the loop would read an instruction that is not there, or leave the
// code anywhere but at an instruction or its end: the loop and the
// pre-decoded steps must never reach past the code, whatever the code ends in.
#ifdef QS_CHECK_STEPS
// The instruction at "at" begins at an instruction boundary inside the code,
// and its operand fits, unless its handler is the one that reports that.
void VM_CheckInstruction(const VMFrame* f, int32_t at, VMHandler handler);
// The run stopped, or stands at an instruction or at the end of the code.
void VM_CheckBoundary(const VMFrame* f);
#define VM_CHECK_INSTRUCTION(f, at, handler) VM_CheckInstruction(f, at, handler)
#define VM_CHECK_BOUNDARY(f) VM_CheckBoundary(f)
#else
#define VM_CHECK_INSTRUCTION(f, at, handler) ((void)0)
#define VM_CHECK_BOUNDARY(f) ((void)0)
#endif
