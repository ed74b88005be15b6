#include <cstdint>
#include <iterator>

#include "Base/Timing.h"
#include "Code/Code_Variable.h"
#include "Code/ObjectBase.h"
#include "GameData/GameHeader.h"
#include "Interpreter/VM_Interpreter.h"
#include "Interpreter/VM_Stack.h"
#include "Options/Options_Runner.h"
#include "Script/Script_Function.h"
#include "Script/Script_Main.h"
#include "World/Instance.h"

namespace {
[[gnu::always_inline]] inline double Arithmetic(uint8_t opcode, double a, double b)
{
    switch (opcode) {
    case VMO_ADD: return a + b;
    case VMO_SUB: return a - b;
    case VMO_MUL: return a * b;
    default: return a / b;
    }
}

inline bool IsReal(const ScriptValue* v) { return v->kind == VALUE_REAL; }

// The cell of slot of an object when it already exists, found without a
// search: in the slot array, among the slot store's own cells, or at the
// first place the slot hash looks. Null for anything else (the handler
// finds it, makes it or reports it).
[[gnu::always_inline]] inline ScriptValue* PresentCell(KVObjectBase* object, int32_t slot)
{
    if (!object) return nullptr;
    if (ScriptValue* cells = object->m_slots)
        return slot < object->m_slotCount && slot < object->m_slotCapacity ? cells + slot : nullptr;
    SlotHash* hash = object->m_slotHash;
    if (!hash) return nullptr;
    if (ScriptValue* own = SlotStore::Of(hash)->OwnCell(slot)) return own;
    const SlotHash::Entry& entry = hash->entries[SlotHash::HashKey(slot) & static_cast<uint32_t>(hash->mask)];
    return entry.hash == SlotHash::HashKey(slot) ? entry.cell : nullptr;
}

// What the operand-form steps reach their variables through.
struct Places {
    ScriptValue* slots;     // the call's locals
    KVObjectBase* global;   // the global object
    KVObjectBase* self;
    ScriptValue* args;      // the call's arguments (VM_ArgumentBase)
    int32_t argCount;
};

// The cell of variable id of a source (local, global, self or argument).
[[gnu::always_inline]] inline ScriptValue* VariableCell(const Places& at, uint8_t source, int32_t id)
{
    switch (source) {
    case VM_SOURCE_LOCAL: return &at.slots[id];
    case VM_SOURCE_GLOBAL:
    case VM_SOURCE_SELF: return PresentCell(source == VM_SOURCE_SELF ? at.self : at.global, id);
    default: return at.args && id < at.argCount ? &at.args[id] : nullptr;
    }
}

// The number of an operand not on the stack: a constant or a real variable.
[[gnu::always_inline]] inline bool PlacedNumber(const Places& at, uint8_t source, int32_t id, double constant,
                                                double* out)
{
    if (source == VM_SOURCE_CONSTANT) {
        *out = constant;
        return true;
    }
    const ScriptValue* cell = VariableCell(at, source, id);
    if (!cell || !IsReal(cell)) return false;
    *out = cell->real;
    return true;
}

// The number of an operand: a constant, a real variable, or a real value or
// number item taken off the stack at *p (which moves past it). False when it
// is none of these: the instruction's handler takes it.
[[gnu::always_inline]] inline bool OperandNumber(const Places& at, uint8_t source, uint8_t type, int32_t id, double constant,
                          const uint8_t* tags, const uint8_t* stack, const uint8_t* floor, uint8_t** p, double* out)
{
    if (source != VM_SOURCE_STACK) return PlacedNumber(at, source, id, constant, out);
    const int32_t bytes = type == VMT_VAR ? 16 : 8;
    if (floor - *p < bytes) return false;
    const uint8_t tag = tags[(*p - stack) >> 3];
    if (type == VMT_VAR) {
        if (tag != VMTAG_VALUE || !IsReal(reinterpret_cast<const ScriptValue*>(*p))) return false;
        *out = reinterpret_cast<const ScriptValue*>(*p)->real;
        *p += 16;
        return true;
    }
    if (tag != VMTAG_PLAIN) return false;
    *out = type == VMT_INT ? static_cast<double>(VM_Load<int32_t>(*p)) : VM_Load<double>(*p);
    *p += 8;
    return true;
}

// The cell a result goes to, when it can take a real without releasing
// anything (and, for a global, keeps its flags): null otherwise.
[[gnu::always_inline]] inline ScriptValue* ResultCell(const Places& at, uint8_t destination, int32_t id)
{
    ScriptValue* cell = VariableCell(at, destination, id);
    if (!cell || cell->MayOwn() || (destination == VM_SOURCE_GLOBAL && cell->kind == VALUE_UNSET)) return nullptr;
    return cell;
}

// Writes real d into a cell ResultCell gave: a global keeps its flags, as its store does.
[[gnu::always_inline]] inline void StoreReal(ScriptValue* cell, uint8_t destination, double d)
{
    if (destination == VM_SOURCE_GLOBAL) {
        cell->real = d;
        cell->kind = VALUE_REAL;
    } else {
        *cell = VM_Real(d);
    }
}

// The operand-form steps. Each leaves the stack as it found it and answers
// false when a value is not what it runs inline: the handler takes the
// instruction then.
#define QS_TAG(p) tags[((p) - stack) >> 3]

// Pushes operand a of step s (a constant or a real variable).
[[gnu::always_inline]] inline bool PushSource(const VMStep* s, const Places& places, uint8_t* stack, uint8_t* tags,
                                              uint8_t** sp)
{
    if (*sp - 16 - stack < VM_STACK_HEADROOM) return false;
    if (s->sourceA == VM_SOURCE_CONSTANT) {
        if (s->typeA == VMT_VAR) {
            *sp -= 16;
            const ScriptValue pushed = VM_Real(s->number);
            std::memcpy(*sp, &pushed, 16);
            VM_TagValue(&QS_TAG(*sp));
        } else {
            *sp -= 8;
            std::memcpy(*sp, &s->item, 8);
            QS_TAG(*sp) = VMTAG_PLAIN;
        }
        return true;
    }
    const ScriptValue* cell = VariableCell(places, s->sourceA, s->a);
    if (!cell || !IsReal(cell)) return false;
    *sp -= 16;
    std::memcpy(*sp, cell, 16);
    VM_TagValue(&QS_TAG(*sp));
    return true;
}

// The two numbers of step s's operands (b first: it is the nearer on the
// stack); *p moves past the items they took.
[[gnu::always_inline]] inline bool Operands(const VMStep* s, const Places& places, const uint8_t* stack,
                                            const uint8_t* tags, const uint8_t* floor, uint8_t** p, double* left,
                                            double* right)
{
    return OperandNumber(places, s->sourceB, s->typeB, s->b, s->number, tags, stack, floor, p, right) &&
           OperandNumber(places, s->sourceA, s->typeA, s->a, s->number, tags, stack, floor, p, left);
}

// The result of step s into the stack or variable c, the operands it took
// lying from the stack pointer up to p.
[[gnu::always_inline]] inline bool PutResult(const VMStep* s, const Places& places, uint8_t* stack, uint8_t* tags,
                                             uint8_t* p, double result, uint8_t** sp)
{
    if (s->destination == VM_SOURCE_STACK) {
        const int32_t bytes = s->resultType == VMT_VAR ? 16 : 8;
        if (p - bytes - stack < VM_STACK_HEADROOM) return false;
        for (uint8_t* q = *sp; q < p; q += 8) QS_TAG(q) = VMTAG_PLAIN;
        p -= bytes;
        if (bytes == 16) {
            const ScriptValue pushed = VM_Real(result);
            std::memcpy(p, &pushed, 16);
            VM_TagValue(&QS_TAG(p));
        } else {
            std::memcpy(p, &result, 8);
            QS_TAG(p) = VMTAG_PLAIN;
        }
        *sp = p;
        return true;
    }
    ScriptValue* cell = ResultCell(places, s->destination, s->c);
    if (!cell) return false;
    StoreReal(cell, s->destination, result);
    for (uint8_t* q = *sp; q < p; q += 8) QS_TAG(q) = VMTAG_PLAIN;
    *sp = p;
    return true;
}

// Arithmetic of step s's operands, into the stack or variable c.
[[gnu::always_inline]] inline bool Operate(const VMStep* s, const Places& places, uint8_t* stack, uint8_t* tags,
                                           const uint8_t* floor, uint8_t** sp)
{
    uint8_t* p = *sp;
    double left, right;
    if (!Operands(s, places, stack, tags, floor, &p, &left, &right)) return false;
    return PutResult(s, places, stack, tags, p, Arithmetic(s->op, left, right), sp);
}

// The two operations of step s, into the stack or variable c: every operand
// is read before anything is written, so that the handlers can still take
// the whole expression.
[[gnu::always_inline]] inline bool OperateTwice(const VMStep* s, const Places& places, uint8_t* stack, uint8_t* tags,
                                                uint8_t** sp)
{
    double a, b, t;
    if (!PlacedNumber(places, s->sourceA, s->a, s->number, &a) ||
        !PlacedNumber(places, s->sourceB, s->b, s->number, &b) ||
        !PlacedNumber(places, s->sourceT, s->third, s->thirdNumber, &t))
        return false;
    const double inner = Arithmetic(s->op, a, b);
    const double result = s->innerLeft ? Arithmetic(s->outerOp, inner, t) : Arithmetic(s->outerOp, t, inner);
    return PutResult(s, places, stack, tags, *sp, result, sp);
}

// The comparison of step s's operands, taken off the stack: its outcome's index.
[[gnu::always_inline]] inline bool TestOperands(const VMStep* s, const Places& places, uint8_t* stack, uint8_t* tags,
                                                const uint8_t* floor, uint8_t** sp, uint32_t* outcome)
{
    uint8_t* p = *sp;
    double left, right;
    if (!Operands(s, places, stack, tags, floor, &p, &left, &right)) return false;
    for (uint8_t* q = *sp; q < p; q += 8) QS_TAG(q) = VMTAG_PLAIN;
    *sp = p;
    *outcome = VM_RealsOutcome(left, right);
    return true;
}

// The top item (of type typeA) popped into variable c.
[[gnu::always_inline]] inline bool Store(const VMStep* s, const Places& places, uint8_t* stack, uint8_t* tags,
                                         const uint8_t* floor, uint8_t** sp)
{
    uint8_t* p = *sp;
    ScriptValue* cell = ResultCell(places, s->destination, s->c);
    if (!cell) return false;
    if (s->typeA == VMT_VAR) {
        // The value's bytes, flags and all, as its store copies them.
        const auto* value = reinterpret_cast<const ScriptValue*>(p);
        if (floor - p < 16 || QS_TAG(p) != VMTAG_VALUE || !IsReal(value)) return false;
        if (s->destination == VM_SOURCE_GLOBAL) StoreReal(cell, s->destination, value->real);
        else std::memcpy(cell, p, 16);
        QS_TAG(p) = VMTAG_PLAIN;
        *sp = p + 16;
        return true;
    }
    double number;
    if (!OperandNumber(places, VM_SOURCE_STACK, s->typeA, 0, 0, tags, stack, floor, &p, &number)) return false;
    StoreReal(cell, s->destination, number);
    *sp = p;
    return true;
}
#undef QS_TAG

// The cell of variable c of step s (of self or of the global object) when
// it exists and holds a real.
[[gnu::always_inline]] inline ScriptValue* UpdatedCell(const VMStep* s, const Places& places)
{
    ScriptValue* cell = PresentCell(s->destination == VM_SOURCE_SELF ? places.self : places.global, s->c);
    return cell && IsReal(cell) ? cell : nullptr;
}

// Variable c updated in place: c op b.
[[gnu::always_inline]] inline bool Update(const VMStep* s, const Places& places)
{
    ScriptValue* cell = UpdatedCell(s, places);
    double b;
    if (!cell || !PlacedNumber(places, s->sourceB, s->b, s->number, &b)) return false;
    StoreReal(cell, s->destination, Arithmetic(s->op, cell->real, b));
    return true;
}

// Variable c updated in place: c outerOp (a op b).
[[gnu::always_inline]] inline bool UpdateTwice(const VMStep* s, const Places& places)
{
    ScriptValue* cell = UpdatedCell(s, places);
    double a, b;
    if (!cell || !PlacedNumber(places, s->sourceA, s->a, s->number, &a) ||
        !PlacedNumber(places, s->sourceB, s->b, s->number, &b))
        return false;
    StoreReal(cell, s->destination, Arithmetic(s->outerOp, cell->real, Arithmetic(s->op, a, b)));
    return true;
}

// The n argument values of a call at sp: whole values, all on the current call's part of the stack.
[[gnu::always_inline]] inline bool ArgumentsInPlace(const VMFrame* f, const uint8_t* sp, int n)
{
    if (VM_Floor(const_cast<VMFrame*>(f)) - sp < 16 * n) return false;
    const uint8_t* tags = f->tags + ((sp - f->stack) >> 3);
    for (int i = 0; i < n; ++i)
        if (tags[2 * i] != VMTAG_VALUE) return false;
    return true;
}

// The instruction of step s is the one running (for what a call reports or reads of it).
[[gnu::always_inline]] inline void EnterInstruction(VMFrame* f, const VMStep* s)
{
    VM_CHECK_INSTRUCTION(f, s->at, f->handlers[s->index]);
    f->instruction = s->at;
    f->position = s->after;
    f->handlerIndex = s->index + 1;
}

// A built-in call of step s run without its handler, the arguments read in
// place; false (nothing done) for anything out of the ordinary, which the
// handler takes and reports.
[[gnu::always_inline]] inline bool CallBuiltinInline(VMFrame* f, const VMStep* s, uint8_t** sp)
{
    const auto* code = reinterpret_cast<const uint8_t*>(f->code);
    const int n = static_cast<int>(VM_Load<uint32_t>(code + s->at) & 0xFFFF);
    const int32_t id = VM_Load<int32_t>(code + s->at + 4);
    BuiltinFunction* builtin = CodeFunction_At(id);
    if (!builtin || !builtin->routine || *sp - f->stack < VM_STACK_HEADROOM || !ArgumentsInPlace(f, *sp, n))
        return false;
    EnterInstruction(f, s);
    *sp = VM_RunBuiltin(f, builtin, id, n, *sp);
    return true;
}

// Whether a run of buffer (prepared) may reach its call's local cells: by a
// variable instruction (any scope, which may name the locals at run time),
// a with-block, a call of a function value, an instruction the loop does
// not know, or the built-in that keeps the call's locals as a function's
// scope. A callee that cannot gets no cells laid: nothing would read them.
bool MayReachLocals(const VMBuffer* buffer)
{
    for (int32_t at = 0; at < buffer->m_codeSize; at += 4) {
        if (buffer->m_indexMap[at / 4] < 0) continue;
        const uint32_t word = buffer->m_code[at / 4];
        const uint32_t opcode = word >> 24;
        switch (opcode) {
        case VMO_CONV: case VMO_SET: case VMO_PUSHI: case VMO_DUP: case VMO_RET: case VMO_EXIT: case VMO_POPZ:
        case VMO_B: case VMO_BT: case VMO_BF: case VMO_PUSHB:
            continue;
        case VMO_PUSH:
            if (VM_FirstType(word) == VMT_VAR) return true;
            continue;
        case VMO_CALL: {
            if (at + 8 > buffer->m_codeSize) return true;
            const int32_t id = static_cast<int32_t>(buffer->m_code[at / 4 + 1]);
            if (id >= CALLID_SCRIPT_BASE && id < CALLID_SCRIPT_EXECUTE) continue;
            const BuiltinFunction* builtin = CodeFunction_At(id);
            if (builtin && builtin->routine == JS_NewScriptFunction) return true;
            continue;
        }
        default:
            if (opcode >= VMO_MUL && opcode <= VMO_SHR) continue;
            return true;
        }
    }
    return false;
}

// Finds the callee of script call step s for the loop's own calls (a script
// of bytecode that prepares, starting at one of its instructions) and keeps
// it in the step; false for any other call, which the handler makes or reports.
[[gnu::noinline]] bool FindCallee(const VMFrame* f, const VMStep* s)
{
    const int32_t id = VM_Load<int32_t>(reinterpret_cast<const uint8_t*>(f->code) + s->at + 4);
    const CScript* script = id != CALLID_SCRIPT_EXECUTE ? Script_Get(id - CALLID_SCRIPT_BASE) : nullptr;
    CCode* callee = script ? script->GetCode() : nullptr;
    VMBuffer* buffer = callee ? callee->m_bytecode : nullptr;
    if (!buffer || !buffer->Prepare(VM_HandlerSet())) return false;
    const int32_t start = callee->m_startOffset;
    const int32_t size = buffer->m_code && buffer->m_size > 0 ? buffer->m_size & ~3 : 0;
    if (start < 0 || start > size || (start & 3) || buffer->m_indexMap[start / 4] < 0) return false;
    auto* step = const_cast<VMStep*>(s);
    step->callee = callee;
    step->calleeStep = buffer->m_indexMap[start / 4];
    step->calleeLocals = MayReachLocals(buffer) ? VM_LocalsNeeded(callee) : 0;
    step->calleeStamp = Script_Generation;
    return true;
}

// The call's part of the loop's state, which a script call and its return
// switch: kept in the loop's variables, so that neither reads back what the
// other just wrote to the frame.
struct CallState {
    const VMStep* steps;
    uint8_t* floor;        // the call record
    ScriptValue* slots;    // the call's locals
    int32_t slotCount;
};

// A script call of step s made without its handler, the n arguments at sp
// (whole values, checked) in place: a script of bytecode whose locals go on
// the stack, which has room for them. Writes the record as VM_EnterCall does,
// with what the loop holds; the callee's state.
[[gnu::always_inline]] inline CallState EnterScript(VMFrame* f, const VMStep* s, uint8_t* sp, uint8_t* stack,
                                                   uint8_t* tags, const CallState& caller, Places* places)
{
    CCode* callee = s->callee;
    VMBuffer* buffer = callee->m_bytecode;
    const int32_t count = s->calleeLocals;
    uint8_t* cells = sp - 16 * count;
    auto* record = reinterpret_cast<VMCallRecord*>(cells - sizeof(VMCallRecord));
    std::memset(tags + ((reinterpret_cast<uint8_t*>(record) - stack) >> 3), VMTAG_PLAIN, sizeof(VMCallRecord) / 8);
    VM_LayLocals(f, cells, count);
    VM_SaveCaller(f, record, s->after, s->index + 1, static_cast<int32_t>(stack + f->stackSize - caller.floor),
                  places->argCount);
    VM_EnterEntry(f, record, callee, s->argumentCount, sp, count, nullptr, 0);
    // The frame's code pointers are the buffer's while the loop runs it: a
    // script calling itself keeps them.
    if (f->buffer != buffer) VM_UseCode(f, buffer);
    places->slots = reinterpret_cast<ScriptValue*>(cells);
    places->args = reinterpret_cast<ScriptValue*>(sp);
    places->argCount = s->argumentCount;
    return {buffer->m_steps, reinterpret_cast<uint8_t*>(record), reinterpret_cast<ScriptValue*>(cells), count};
}

// The return of a real from a script call that left nothing else on its
// part of the stack, as VM_LeaveCall makes it with what the loop holds: the
// caller's state; the stack pointer just above the callee's arguments.
[[gnu::always_inline]] inline CallState LeaveScript(VMFrame* f, uint8_t* stack, const CallState& callee,
                                                   Places* places, uint8_t** sp)
{
    auto* record = reinterpret_cast<VMCallRecord*>(callee.floor);
    --f->depth;
    Code_ProfilerEnd();
    auto* caller = reinterpret_cast<VMCallRecord*>(stack + f->stackSize - record->previousRecord);
    f->callRecord = caller;
    KVObjectBase* calleeLocals = !f->localsGiven ? f->locals : nullptr;
    VMBuffer* calleeBuffer = f->buffer;
    // The callee's locals and arguments: up to the arguments' end, which the
    // loop holds.
    uint8_t* above = callee.floor + sizeof(VMCallRecord);
    *sp = reinterpret_cast<uint8_t*>(places->args + places->argCount);
    const auto calleeCells = static_cast<int32_t>(static_cast<size_t>(*sp - above) / 16);
    VM_RestoreCaller(f, record);
    KVObjectBase* locals = f->locals;
    const int32_t localCount = f->localCount;
    VMBuffer* buffer = f->buffer;
    if (calleeBuffer != buffer) VM_UseCode(f, buffer);
    if (calleeLocals || record->handlerRecord) [[unlikely]]
        VM_LeaveCallCold(f, record, calleeLocals);
    VM_ReleaseDroppedValues(f, above, calleeCells);
    auto* callerCells = reinterpret_cast<ScriptValue*>(caller + 1);
    places->args = callerCells + localCount;
    places->argCount = record->callerArgumentCount;
    VM_ArgumentBase = places->args;
    VM_ArgumentCount = places->argCount;
    places->self = f->self;
    places->slots = locals ? locals->m_slots : callerCells;
    const int32_t slotCount = locals ? (locals->m_slots ? locals->m_slotCount : 0) : localCount;
    return {buffer->m_steps, reinterpret_cast<uint8_t*>(caller), places->slots, slotCount};
}
}  // namespace

// The instruction index, the stack and the call's locals live in variables
// of this loop. A step whose values are all reals runs inline; anything else
// goes through the instruction's handler with the frame brought up to date,
// and the variables are read back from the frame after it (a handler may
// call, return, grow the stack or stop the run). Each step ends with its own
// dispatch, so that the processor predicts every step's successor apart.
uint8_t* VM_RunSteps(VMFrame* f, uint8_t* sp)
{
    static const void* const kSteps[] = {
        &&handler,           &&end,               &&branch,       &&pushLocal,   &&pushNumber,
        &&pushLocalNumber,   &&pushTwoLocals,     &&popLocal,     &&arith,       &&arithStore,
        &&localNumberArith,  &&localNumberStore,  &&localsArith,  &&localsStore, &&compareBranch,
        &&localNumberBranch, &&localsBranch,     &&pushSource,   &&operate,     &&testBranch,
        &&store,             &&callBuiltin,       &&callScript,   &&ret,         &&pushArgument,
        &&argumentNumberArith, &&argumentNumberBranch, &&returnArgument, &&operateTwice, &&update,
        &&updateTwice,       &&countTest,
    };
    static_assert(std::size(kSteps) == VM_STEP_KINDS, "one label per step kind, in their order");

    if (f->stopped || f->position >= f->codeSize) return sp;
    const VMStep* steps;
    uint8_t* stack;
    uint8_t* tags;
    uint8_t* floor;
    ScriptValue* slots;
    int32_t slotCount;
    const VMStep* s;
    Places places;
    uint32_t branches = 0;
    double returned;
    int32_t valuesOnTop;  // the arguments of a script call just pushed as values by the step before

// The frame's state after a handler (or at the start).
#define QS_LOAD()                                                       \
    do {                                                                \
        steps = f->steps;                                               \
        stack = f->stack;                                               \
        tags = f->tags;                                                 \
        floor = VM_Floor(f);                                            \
        slots = VM_LocalCells(f);                                       \
        slotCount = VM_LocalCellCount(f);                               \
        places = {slots, Variable_GlobalObject(), f->self, VM_ArgumentBase, VM_ArgumentCount}; \
        s = &steps[f->handlerIndex];                                    \
    } while (0)
// On to the step of instruction i.
#define QS_NEXT(i)                                                      \
    do {                                                                \
        s = &steps[i];                                                  \
        goto* kSteps[s->kind];                                          \
    } while (0)
// On to the target of conditional branch step s when it goes on the
// comparison's outcome (an index of VMOutcomeBit), else to the step after it.
#define QS_BRANCH_ON(outcome) QS_NEXT((s->taken >> (outcome)) & 1 ? s->target : s->next)
// Counts a branch step: every few thousand, as on the handlers' path, the
// message pump runs when due, and may end the run.
#define QS_COUNT_BRANCH()                                               \
    do {                                                                \
        if ((++branches & 0xFFF) == 0) {                                \
            if (Timing_PumpMessagesWhenDue()) VM_EndRunsForClose(f);    \
            if (f->stopped) return sp;                                  \
        }                                                               \
    } while (0)
#define QS_TAG(p) tags[((p) - stack) >> 3]
#define QS_PUSH(d)                                                      \
    do {                                                                \
        sp -= 16;                                                       \
        const ScriptValue pushed = VM_Real(d);                          \
        std::memcpy(sp, &pushed, 16);                                   \
        VM_TagValue(&QS_TAG(sp));                                       \
    } while (0)
#define QS_ROOM(bytes) (sp - (bytes) - stack >= VM_STACK_HEADROOM)
// A step that reaches past the call's locals goes to its handler, which
// reports it: checked by the steps that touch locals, so that the others
// dispatch without it.
#define QS_OUT_OF_LOCALS() (s->top >= slotCount)
#define QS_TOP(offset) reinterpret_cast<ScriptValue*>(sp + (offset))
#define QS_REAL_ON_STACK(offset) (QS_TAG(sp + (offset)) == VMTAG_VALUE && IsReal(QS_TOP(offset)))
// The current call is a script call of this run, which a return leaves.
#define QS_RETURNS()                                                    \
    (f->depth > 0 && floor != reinterpret_cast<uint8_t*>(f->bottomRecord) && \
     reinterpret_cast<const VMCallRecord*>(floor)->buffer)

    QS_LOAD();
    QS_NEXT(f->handlerIndex);

end:
    f->position = s->at;
    f->handlerIndex = s->index;
    return sp;
branch:
    QS_COUNT_BRANCH();
    QS_NEXT(s->target);
pushLocal:
    if (QS_OUT_OF_LOCALS() || !IsReal(&slots[s->a]) || !QS_ROOM(16)) goto handler;
    QS_PUSH(slots[s->a].real);
    QS_NEXT(s->next);
pushNumber:
    if (!QS_ROOM(16)) goto handler;
    QS_PUSH(s->number);
    QS_NEXT(s->next);
pushLocalNumber:
    if (QS_OUT_OF_LOCALS() || !IsReal(&slots[s->a]) || !QS_ROOM(32)) goto handler;
    QS_PUSH(slots[s->a].real);
    QS_PUSH(s->number);
    QS_NEXT(s->next);
pushTwoLocals:
    if (QS_OUT_OF_LOCALS() || !IsReal(&slots[s->a]) || !IsReal(&slots[s->b]) || !QS_ROOM(32)) goto handler;
    QS_PUSH(slots[s->a].real);
    QS_PUSH(slots[s->b].real);
    QS_NEXT(s->next);
popLocal:
    if (QS_OUT_OF_LOCALS() || floor - sp < 16 || !QS_REAL_ON_STACK(0) || slots[s->c].MayOwn()) goto handler;
    slots[s->c] = VM_Real(QS_TOP(0)->real);
    QS_TAG(sp) = VMTAG_PLAIN;
    sp += 16;
    QS_NEXT(s->next);
arith:
    if (floor - sp < 32 || !QS_REAL_ON_STACK(0) || !QS_REAL_ON_STACK(16)) goto handler;
    QS_TOP(16)->real = Arithmetic(s->op, QS_TOP(16)->real, QS_TOP(0)->real);
    QS_TAG(sp) = VMTAG_PLAIN;
    sp += 16;
    QS_NEXT(s->next);
arithStore:
    if (QS_OUT_OF_LOCALS() || floor - sp < 32 || !QS_REAL_ON_STACK(0) || !QS_REAL_ON_STACK(16) ||
        slots[s->c].MayOwn())
        goto handler;
    slots[s->c] = VM_Real(Arithmetic(s->op, QS_TOP(16)->real, QS_TOP(0)->real));
    QS_TAG(sp) = VMTAG_PLAIN;
    QS_TAG(sp + 16) = VMTAG_PLAIN;
    sp += 32;
    QS_NEXT(s->next);
localNumberArith:
    if (QS_OUT_OF_LOCALS() || !IsReal(&slots[s->a]) || !QS_ROOM(16)) goto handler;
    QS_PUSH(Arithmetic(s->op, slots[s->a].real, s->number));
    QS_NEXT(s->next);
// A store into the local just read as a real releases nothing.
#define QS_STORE_OWNS() (s->c != s->a && slots[s->c].MayOwn())
localNumberStore:
    if (QS_OUT_OF_LOCALS() || !IsReal(&slots[s->a]) || QS_STORE_OWNS()) goto handler;
    slots[s->c] = VM_Real(Arithmetic(s->op, slots[s->a].real, s->number));
    QS_NEXT(s->next);
countTest: {
    if (QS_OUT_OF_LOCALS() || !IsReal(&slots[s->a])) goto handler;
    const double counted = Arithmetic(s->op, slots[s->a].real, s->number);
    slots[s->a] = VM_Real(counted);
    QS_COUNT_BRANCH();
    QS_BRANCH_ON(VM_RealsOutcome(counted, s->thirdNumber));
}
localsArith:
    if (QS_OUT_OF_LOCALS() || !IsReal(&slots[s->a]) || !IsReal(&slots[s->b]) || !QS_ROOM(16)) goto handler;
    QS_PUSH(Arithmetic(s->op, slots[s->a].real, slots[s->b].real));
    QS_NEXT(s->next);
localsStore:
    if (QS_OUT_OF_LOCALS() || !IsReal(&slots[s->a]) || !IsReal(&slots[s->b]) || QS_STORE_OWNS()) goto handler;
    slots[s->c] = VM_Real(Arithmetic(s->op, slots[s->a].real, slots[s->b].real));
    QS_NEXT(s->next);
compareBranch: {
    if (floor - sp < 32 || !QS_REAL_ON_STACK(0) || !QS_REAL_ON_STACK(16)) goto handler;
    const uint32_t outcome = VM_RealsOutcome(QS_TOP(16)->real, QS_TOP(0)->real);
    QS_TAG(sp) = VMTAG_PLAIN;
    QS_TAG(sp + 16) = VMTAG_PLAIN;
    sp += 32;
    QS_COUNT_BRANCH();
    QS_BRANCH_ON(outcome);
}
localNumberBranch:
    if (QS_OUT_OF_LOCALS() || !IsReal(&slots[s->a])) goto handler;
    QS_COUNT_BRANCH();
    QS_BRANCH_ON(VM_RealsOutcome(slots[s->a].real, s->number));
localsBranch:
    if (QS_OUT_OF_LOCALS() || !IsReal(&slots[s->a]) || !IsReal(&slots[s->b])) goto handler;
    QS_COUNT_BRANCH();
    QS_BRANCH_ON(VM_RealsOutcome(slots[s->a].real, slots[s->b].real));
pushSource:
    if (QS_OUT_OF_LOCALS() || !PushSource(s, places, stack, tags, &sp)) goto handler;
    QS_NEXT(s->next);
operate:
    if (QS_OUT_OF_LOCALS() || !Operate(s, places, stack, tags, floor, &sp)) goto handler;
    QS_NEXT(s->next);
testBranch: {
    uint32_t outcome;
    if (QS_OUT_OF_LOCALS() || !TestOperands(s, places, stack, tags, floor, &sp, &outcome)) goto handler;
    QS_COUNT_BRANCH();
    QS_BRANCH_ON(outcome);
}
store:
    if (QS_OUT_OF_LOCALS() || !Store(s, places, stack, tags, floor, &sp)) goto handler;
    QS_NEXT(s->next);
// The argument base and count are set together: a base is null only with
// no arguments.
#define QS_ARGUMENT_IS_REAL() (s->a < places.argCount && IsReal(&places.args[s->a]))
pushArgument:
    if (!QS_ARGUMENT_IS_REAL() || !QS_ROOM(16)) goto handler;
    QS_PUSH(places.args[s->a].real);
    QS_NEXT(s->next);
argumentNumberArith:
    if (!QS_ARGUMENT_IS_REAL() || !QS_ROOM(16)) goto handler;
    QS_PUSH(Arithmetic(s->op, places.args[s->a].real, s->number));
    // A script call that takes the result as its nearest argument (a script
    // recursing on its argument) knows that argument is a value.
    s = &steps[s->next];
    if (s->kind == VM_STEP_CALL_SCRIPT) {
        valuesOnTop = 1;
        goto callScriptOnValues;
    }
    goto* kSteps[s->kind];
argumentNumberBranch:
    if (!QS_ARGUMENT_IS_REAL()) goto handler;
    QS_COUNT_BRANCH();
    QS_BRANCH_ON(VM_RealsOutcome(places.args[s->a].real, s->number));
returnArgument:
    if (floor != sp || !QS_ARGUMENT_IS_REAL() || !QS_RETURNS()) goto handler;
    VM_CHECK_INSTRUCTION(f, s->at, f->handlers[s->index]);
    returned = places.args[s->a].real;
    goto leave;
#undef QS_ARGUMENT_IS_REAL
// The instruction through its handler; a step copied to a branch that goes
// to it falls back to its own instruction.
#define QS_HANDLER(call)                                                \
    do {                                                                \
        const int32_t index = s->index;                                 \
        if (sp - stack < VM_STACK_HEADROOM) {                           \
            f->position = s->at;                                        \
            f->handlerIndex = index;                                    \
            sp = VM_GrowStack(sp, f);                                   \
            if (f->stopped) return sp;                                  \
            QS_LOAD();                                                  \
            goto handler;                                               \
        }                                                               \
        VM_CHECK_INSTRUCTION(f, s->at, f->handlers[index]);             \
        const auto* code = reinterpret_cast<const uint8_t*>(f->code);   \
        f->instruction = s->at;                                         \
        f->position = s->after;                                         \
        f->handlerIndex = index + 1;                                    \
        sp = call(VM_Load<uint32_t>(code + s->at), sp, code + s->at + 4, f);     \
        VM_CurrentFrame = f;                                            \
        if (f->stopped || f->position >= f->codeSize) return sp;        \
        QS_LOAD();                                                      \
        QS_NEXT(f->handlerIndex);                                       \
    } while (0)
handler:
    QS_HANDLER(f->handlers[index]);
callBuiltin:
    if (!CallBuiltinInline(f, s, &sp)) goto slowBuiltin;
    if (f->stopped || f->position >= f->codeSize) return sp;
    QS_LOAD();
    QS_NEXT(f->handlerIndex);
slowBuiltin:
    QS_HANDLER(VM_CallBuiltin);
callScript:
    valuesOnTop = 0;
callScriptOnValues: {
    // The loop's own calls: a script of bytecode found by the step's first
    // run, its arguments whole values on the caller's part of the stack, and
    // room for its record and locals. Anything else goes to the handler,
    // which makes the call or reports it.
    if (ObjectMode || TraceScripts) goto slowScript;
    if (__builtin_expect(s->calleeStamp != Script_Generation || !s->callee, 0) && !FindCallee(f, s)) goto slowScript;
    const int n = s->argumentCount;
    if (floor - sp < 16 * n ||
        sp - stack < 16 * s->calleeLocals + static_cast<int32_t>(sizeof(VMCallRecord)) + VM_STACK_HEADROOM)
        goto slowScript;
    for (int i = valuesOnTop; i < n; ++i)
        if (QS_TAG(sp + 16 * i) != VMTAG_VALUE) goto slowScript;
    VM_CHECK_INSTRUCTION(f, s->at, f->handlers[s->index]);
    const CallState entered = EnterScript(f, s, sp, stack, tags, {steps, floor, slots, slotCount}, &places);
    steps = entered.steps;
    floor = entered.floor;
    slots = entered.slots;
    slotCount = entered.slotCount;
    sp = floor;
    QS_NEXT(s->calleeStep);
}
slowScript:
    QS_HANDLER(VM_CallScriptByIndex);
ret:
    // A real returned from a script call that left nothing else on its part
    // of the stack: nothing to release but the call itself.
    VM_CHECK_INSTRUCTION(f, s->at, f->handlers[s->index]);
    if (floor - sp == 16 && s->typeA == VMT_VAR && QS_REAL_ON_STACK(0) && QS_RETURNS()) {
        returned = QS_TOP(0)->real;
        QS_TAG(sp) = VMTAG_PLAIN;
        goto leave;
    }
    QS_HANDLER(DoRet);
leave: {
    const int32_t next = reinterpret_cast<const VMCallRecord*>(floor)->callerStep;
    const CallState left = LeaveScript(f, stack, {steps, floor, slots, slotCount}, &places, &sp);
    steps = left.steps;
    floor = left.floor;
    slots = left.slots;
    slotCount = left.slotCount;
    if (f->stopped) [[unlikely]] {
        QS_PUSH(returned);
        f->position = f->codeSize;
        f->handlerIndex = next;
        return sp;
    }
    s = &steps[next];
    // Arithmetic of the result with the real below it (a sum of calls, a
    // total that adds one) takes the result where it is, unpushed; a sum
    // returned at once (a script adding two calls) goes on to its return.
    if (s->kind == VM_STEP_ARITH && floor - sp >= 16 && QS_REAL_ON_STACK(0)) {
        const double result = Arithmetic(s->op, QS_TOP(0)->real, returned);
        s = &steps[s->next];
        if (s->kind == VM_STEP_RETURN && floor - sp == 16 && s->typeA == VMT_VAR && QS_RETURNS()) {
            VM_CHECK_INSTRUCTION(f, s->at, f->handlers[s->index]);
            returned = result;
            QS_TAG(sp) = VMTAG_PLAIN;
            goto leave;
        }
        QS_TOP(0)->real = result;
        goto* kSteps[s->kind];
    }
    QS_PUSH(returned);
    goto* kSteps[s->kind];
}
operateTwice:
    if (QS_OUT_OF_LOCALS() || !OperateTwice(s, places, stack, tags, &sp)) goto handler;
    QS_NEXT(s->next);
update:
    if (QS_OUT_OF_LOCALS() || !Update(s, places)) goto handler;
    QS_NEXT(s->next);
updateTwice:
    if (QS_OUT_OF_LOCALS() || !UpdateTwice(s, places)) goto handler;
    QS_NEXT(s->next);
#undef QS_LOAD
#undef QS_NEXT
#undef QS_COUNT_BRANCH
#undef QS_BRANCH_ON
#undef QS_TAG
#undef QS_PUSH
#undef QS_ROOM
#undef QS_OUT_OF_LOCALS
#undef QS_TOP
#undef QS_REAL_ON_STACK
#undef QS_RETURNS
#undef QS_HANDLER
#undef QS_STORE_OWNS
}
