#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Variable.h"
#include "Code/Object/JS_Exception.h"
#include "Code/ObjectBase.h"
#include "GameData/GameHeader.h"
#include "Interpreter/VM_Interpreter.h"
#include "Interpreter/VM_Stack.h"
#include "Options/Options_Runner.h"

BreakpointSlot VM_Breakpoints[VM_BREAKPOINT_SLOTS];
bool VM_OneInstructionAtATime = false;
void (*VM_RunEnded)(VMFrame* frame, uint8_t* sp) = nullptr;
int32_t VM_StepMode = -1;
bool VM_BreakRequest = false;

namespace {
// Runs nest through built-ins that run code; each takes native stack.
constexpr int kMaxNestedRuns = 128;
int s_nestedRuns = 0;
uint32_t s_instructionCount = 0;
const char* s_stopSource = nullptr;
int s_stopLine = -1;
int32_t s_stepDepth = 0;
VMDebuggerHooks s_debugger = {};

// Blocks of the first size kept from finished runs: every event of every
// instance is a run, and a fresh zeroed block for each costs more than a
// short event's code. A kept block is not cleared: nothing reads a slot
// below the stack pointer, and a slot joins the stack only through a push
// that writes its bytes and its tag. The run clears the tags of what it lays
// down itself (its arguments and bottom record).
struct StackBlock {
    uint8_t* stack;
    uint8_t* tags;
};
constexpr int kKeptBlocks = 8;
StackBlock s_keptBlocks[kKeptBlocks];
int s_keptCount = 0;

[[gnu::always_inline]] inline StackBlock TakeBlock(int32_t size)
{
    if (size == VM_STACK_BLOCK && s_keptCount > 0) return s_keptBlocks[--s_keptCount];
    return {static_cast<uint8_t*>(QS_ALLOC(size, true)), static_cast<uint8_t*>(QS_ALLOC(size / 8, true))};
}

[[gnu::always_inline]] inline void GiveBackBlock(uint8_t* stack, uint8_t* tags, int32_t size)
{
    if (size == VM_STACK_BLOCK && s_keptCount < kKeptBlocks) {
        s_keptBlocks[s_keptCount++] = {stack, tags};
        return;
    }
    QS_FREE(stack);
    QS_FREE(tags);
}

// The frame of the last planned run with its block, kept laid out for the
// next: a walk runs one event's code over many instances, and each run after
// the first finds its block, bottom record and argument base ready and sets
// only what differs from run to run. A run nested in a planned run takes a
// block of its own.
struct WarmFrame {
    VMFrame frame;
    int32_t localCount = -1;  // the cells its block is laid out for; -1 for no block
    // The code whose last run ended as it began (no call open, nothing on
    // the stack, no locals object, no try block, the block kept), leaving
    // the frame's code, names and depth as the next run of it starts with
    // them, and the generation of code buffers then; null after any other end.
    const CCode* laidFor = nullptr;
    uint32_t laidGeneration = 0;
    bool busy = false;
};
WarmFrame s_warm;
}  // namespace

const VMHandlerSet& VM_HandlerSet()
{
    static const VMHandlerSet set = {
        {DoPush,       DoPushLocal,    DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop,     DoDup,
         DoConv,       DoMul,          DoDiv,        DoRem,         DoMod,           DoAdd,     DoSub,
         DoAnd,        DoOr,           DoXor,        DoNeg,         DoNot,           DoShl,     DoShr,
         DoSet,        DoBranch,       DoBranchTrue, DoBranchFalse, DoCall,          DoPushEnv, DoPopEnv,
         DoRet,        DoExit,         DoPopNull,    DoPopNull},
        VM_PopLocalFast,
        VM_ConvIntToVar,
        VM_ConvDoubleToVar,
        VM_CompareValues,
        VM_PushDoubleValue,
        VM_ArithToLocal,
        VM_PushLocalAndNumber,
        VM_CompareAndBranch,
        VM_PushTwoLocals,
        VM_CallBuiltin,
        VM_CallScriptByIndex,
        DoCall,
        VM_BadInstruction,
    };
    return set;
}

void VM_Install() { VM_SetInterpreter(VM_Interpret, &VM_HandlerSet(), VM_InterpretPlan, VM_InterpretPlanned); }

namespace {
bool DebuggerConnected() { return s_debugger.connected && s_debugger.connected(); }

// The debugger stops before every instruction: a handler that runs the next
// one too gives way to the handler of its own instruction.
VMHandler OneInstruction(VMHandler handler, uint32_t word)
{
    if (handler == VM_PushDoubleValue || handler == VM_ArithToLocal || handler == VM_PushLocalAndNumber ||
        handler == VM_PushTwoLocals)
        return VM_HandlerSet().byIndex[(word >> 24) & 0x1F];
    return handler == VM_CompareAndBranch ? VM_CompareValues : handler;
}

// The step test of the debugger loop: true when the run stops before the
// instruction at position.
bool StepStops(VMFrame* f)
{
    const char* source = VM_FrameSource(f);
    if (VM_StepMode < 0 || !source) return false;
    const VMDebugEntry* entry = VM_FindPosEntry(VM_FrameDebugTable(f), f->position + 4);
    const int line = VM_LineFromPos(entry, source, nullptr);
    if (source == s_stopSource && line == s_stopLine) return false;
    bool stop = false;
    if (VM_StepMode == 0) stop = true;
    else if (VM_StepMode == 1) stop = f->depth <= s_stepDepth;
    else if (VM_StepMode == 2) stop = f->depth <= s_stepDepth && source != s_stopSource;
    if (stop) {
        s_stopSource = source;
        s_stopLine = line;
        s_stepDepth = f->depth;
    }
    return stop;
}

// After an error stopped the run inside script calls: every call still open
// gives back what it holds.
uint8_t* Unwind(uint8_t* sp, VMFrame* f)
{
    while (f->callRecord != f->bottomRecord) {
        VM_ReleaseRange(f, sp, VM_Floor(f));
        f->depth = std::max(f->depth, 1);
        sp = VM_PopCallFrame(VM_Floor(f), f);
    }
    f->depth = 0;
    f->position = f->codeSize;
    return sp;
}

// One instruction through its handler, the loop's form under a debugger.
uint8_t* RunInstructionsDebug(VMFrame* f, uint8_t* sp)
{
    while (!f->stopped && f->position < f->codeSize) {
        if (sp - f->stack < VM_STACK_HEADROOM) {
            sp = VM_GrowStack(sp, f);
            continue;
        }
        const int32_t at = f->position;
        uint32_t word = VM_Load<uint32_t>(reinterpret_cast<const uint8_t*>(f->code) + at);
        VMHandler handler = f->handlers[f->handlerIndex++];
        if (DebuggerConnected()) {
            handler = OneInstruction(handler, word);
            if (++s_instructionCount > 20000) {
                s_instructionCount = 0;
                if (s_debugger.update) s_debugger.update();
            }
            if (StepStops(f) || VM_BreakRequest) {
                VM_BreakRequest = false;
                VM_StepMode = -1;
                word = 0xff0f0000u;
            }
            // Armed breakpoints live in the code words, which the pre-decoder did
            // not see; a word it found running past the end stays an error.
            if ((word >> 24) == VMO_BREAK && handler != VM_BadInstruction) handler = DoPopNull;
        }
        VM_CHECK_INSTRUCTION(f, at, handler);
        f->instruction = at;
        f->position = at + 4 + ((word & 0x40000000u) ? VM_OperandSize(VM_FirstType(word)) : 0);
        sp = handler(word, sp, reinterpret_cast<const uint8_t*>(f->code) + at + 4, f);
        VM_CurrentFrame = f;
    }
    return sp;
}

// One instruction at a time through its opcode's own handler: none of the
// steps, nor the handlers the pre-decoder joins or specialises. The slow and
// simple reading of the code, which the steps are checked against.
uint8_t* RunInstructionsPlain(VMFrame* f, uint8_t* sp)
{
    const VMHandlerSet& set = VM_HandlerSet();
    const auto* code = reinterpret_cast<const uint8_t*>(f->code);
    while (!f->stopped && f->position < f->codeSize) {
        if (sp - f->stack < VM_STACK_HEADROOM) {
            sp = VM_GrowStack(sp, f);
            continue;
        }
        const int32_t at = f->position;
        const uint32_t word = VM_Load<uint32_t>(code + at);
        const int32_t operandSize = (word & 0x40000000u) ? VM_OperandSize(VM_FirstType(word)) : 0;
        const bool whole =
            std::strcmp(VM_OpcodeName(word >> 24), "unknown") != 0 && operandSize <= f->codeSize - at - 4;
        const VMHandler handler = whole ? set.byIndex[(word >> 24) & 0x1F] : set.badInstruction;
        VM_CHECK_INSTRUCTION(f, at, handler);
        f->handlerIndex = f->indexMap[at / 4] + 1;
        f->instruction = at;
        f->position = at + 4 + operandSize;
        sp = handler(word, sp, code + at + 4, f);
        VM_CurrentFrame = f;
        code = reinterpret_cast<const uint8_t*>(f->code);  // a call or return switches the code
    }
    return sp;
}

// The loop's instructions from sp until the run stops, the code ends or a
// throw leaves it; under a debugger it also stops at breakpoints and steps.
[[gnu::always_inline]] inline uint8_t* RunInstructions(VMFrame* f, uint8_t* sp, bool debug)
{
    return debug ? RunInstructionsDebug(f, sp) : VM_OneInstructionAtATime ? RunInstructionsPlain(f, sp)
                                                                          : VM_RunSteps(f, sp);
}

// The loop stopped at sp: the run goes on where a handler catches a throw
// or a called script ran off its end, then gives back what it holds.
void EndRun(VMFrame* f, uint8_t* sp, ScriptValue* result, bool debug, int32_t savedCount)
{
    for (;;) {
        VM_CHECK_BOUNDARY(f);
        if (VM_Exception.pending) {
            if (!VM_CatchException(f, &sp)) break;
        } else if (!f->stopped && f->depth > 0 && f->callRecord != f->bottomRecord) {
            // A called script ran off its end: it returns the number 0.
            VM_ReleaseRange(f, sp, VM_Floor(f));
            sp = VM_PopCallFrame(VM_Floor(f), f);
            sp = VM_PushValue(f, sp, VM_Real(0.0));
        } else {
            break;
        }
        sp = RunInstructions(f, sp, debug);
    }
    sp = Unwind(sp, f);
    if (VM_RunEnded) VM_RunEnded(f, sp);
    VM_ArgumentCount = savedCount;
    uint8_t* bottom = VM_Floor(f);
    if (result && !VM_Exception.pending && sp < bottom && VM_Tag(f, sp) == VMTAG_VALUE) {
        if (result->MayOwn()) ScriptValue_FreePayload(result);
        ScriptValue top;
        VM_TakeValue(f, sp, &top, "Return");
        *result = top;
        sp += 16;
    }
    if (sp < bottom) VM_ReleaseRange(f, sp, bottom);
    if (f->bottomRecord->handlerRecord) {
        JS_DeleteExceptionHandlers(f->bottomRecord->handlerRecord);
        f->bottomRecord->handlerRecord = nullptr;
    }
}

// The loop over a prepared frame.
[[gnu::always_inline]] inline void RunLoop(VMFrame* f, ScriptValue* result, bool debug)
{
    const int32_t savedCount = VM_ArgumentCount;
    EndRun(f, RunInstructions(f, VM_Floor(f), debug), result, debug, savedCount);
}
}  // namespace

bool VM_PrepareCode(VMFrame* f, VMBuffer* buffer)
{
    if (buffer && buffer->Prepare(VM_HandlerSet())) return true;
    f->codeSize = 0;
    VM_RuntimeError(f, "Execution Error - code could not be prepared");
    return false;
}

uint8_t* VM_GrowStack(uint8_t* sp, VMFrame* f)
{
    const int32_t oldSize = f->stackSize;
    // Doubling keeps deep recursion from copying the stack over and over.
    const int32_t newSize = oldSize * 2;
    if (newSize > VM_STACK_LIMIT) {
        VM_RuntimeError(f, "Stack overflow in %s", VM_FrameName(f));
        return sp;
    }
    auto* block = static_cast<uint8_t*>(QS_ALLOC(newSize, true));
    auto* tags = static_cast<uint8_t*>(QS_ALLOC(newSize / 8, true));
    if (!block || !tags) {
        QS_FREE(block);
        QS_FREE(tags);
        VM_RuntimeError(f, "Stack overflow in %s", VM_FrameName(f));
        return sp;
    }
    uint8_t* old = f->stack;
    uint8_t* oldTags = f->tags;
    const int32_t added = newSize - oldSize;
    std::memcpy(block + added, old, oldSize);
    std::memcpy(tags + added / 8, f->tags, oldSize / 8);
    const ptrdiff_t shift = (block + added) - old;
    auto inOld = [&](const void* p) {
        return p >= static_cast<const void*>(old) && p < static_cast<const void*>(old + oldSize);
    };
    f->stack = block;
    f->tags = tags;
    f->stackSize = newSize;
    // Arrays owned by values on the stack follow them. Only the live part is
    // looked at: below the stack pointer a kept block holds what earlier runs left.
    for (int32_t slot = static_cast<int32_t>((sp + shift - block) / 8); slot < newSize / 8; ++slot) {
        if (tags[slot] != VMTAG_VALUE) continue;
        auto* v = reinterpret_cast<ScriptValue*>(block + slot * 8);
        if (v->Kind() == VALUE_ARRAY && v->arr && inOld(v->arr->owner))
            v->arr->owner = reinterpret_cast<ScriptValue*>(reinterpret_cast<uint8_t*>(v->arr->owner) + shift);
    }
    f->callRecord = reinterpret_cast<VMCallRecord*>(reinterpret_cast<uint8_t*>(f->callRecord) + shift);
    f->bottomRecord = reinterpret_cast<VMCallRecord*>(reinterpret_cast<uint8_t*>(f->bottomRecord) + shift);
    if (inOld(VM_ArgumentBase))
        VM_ArgumentBase = reinterpret_cast<ScriptValue*>(reinterpret_cast<uint8_t*>(VM_ArgumentBase) + shift);
    QS_FREE(old);
    QS_FREE(oldTags);
    return sp + shift;
}

namespace {
// The stack block of a run: its arguments, local cells and bottom record
// and one block of room; beyond the stack's limit when over it.
int64_t BlockNeeded(int argc, int32_t count)
{
    return 16 + 16 * static_cast<int64_t>(argc) + 16 * static_cast<int64_t>(count) +
           static_cast<int64_t>(sizeof(VMCallRecord)) + VM_STACK_HEADROOM;
}
int32_t BlockSize(int64_t needed)
{
    return static_cast<int32_t>((needed + VM_STACK_BLOCK - 1) / VM_STACK_BLOCK * VM_STACK_BLOCK);
}

// Lays the bottom record of a run below its cells: what marks it as the
// bottom (no buffer, no previous record) and what the throw support and the
// collector read of every record; its other words belong to a caller it does
// not have. A finished run leaves it as laid.
[[gnu::always_inline]] inline void LayBottom(VMFrame& frame, uint8_t* cells)
{
    auto* bottom = reinterpret_cast<VMCallRecord*>(cells - sizeof(VMCallRecord));
    std::memset(&VM_Tag(&frame, reinterpret_cast<uint8_t*>(bottom)), VMTAG_PLAIN, sizeof *bottom / 8);
    bottom->previousRecord = -1;
    bottom->buffer = nullptr;
    bottom->handlerRecord = nullptr;
    bottom->locals = nullptr;
    frame.callRecord = frame.bottomRecord = bottom;
}

// What each run sets of its frame, whatever its block: the code entry,
// self and other, the run's state at its start and its locals. Every field
// is written once, here or where the block and the code are set: a run is
// short, and a zero-fill first would cost a good part of it.
[[gnu::always_inline]] inline void StartFrame(VMFrame& frame, CCode* code, int32_t count,
                                              CInstance* self, CInstance* other, KVObjectBase* locals)
{
    frame.nested = nullptr;
    frame.self = self;
    frame.other = other;
    frame.entry = code;
    frame.depth = 0;
    frame.instruction = 0;
    frame.stopped = false;
    frame.localsGiven = locals ? 1 : 0;
    frame.locals = locals;
    frame.localCount = count;
}

// A started frame becomes the current run, and gives way to the one before
// it when its run ends.
[[gnu::always_inline]] inline void EnterFrame(VMFrame& frame)
{
    frame.previous = VM_CurrentFrame;
    if (VM_CurrentFrame) VM_CurrentFrame->nested = &frame;
    VM_CurrentFrame = &frame;
    ++s_nestedRuns;
}
[[gnu::always_inline]] inline void LeaveFrame(VMFrame& frame)
{
    --s_nestedRuns;
    VM_CurrentFrame = frame.previous;
    if (VM_CurrentFrame) VM_CurrentFrame->nested = nullptr;
}

// What a finished run leaves behind of its locals: an object it made of them,
// and what its own cells hold (nothing owned once an object took them). Their
// tags stay: a block is freed or kept, and a kept block's next run lays its
// cells' tags anew before anything reads them.
[[gnu::always_inline]] inline void EndLocals(VMFrame& frame, int32_t count)
{
    if (!frame.localsGiven && frame.locals) VM_FreeLocals(frame.locals);
    VM_ReleaseDroppedValues(&frame, reinterpret_cast<uint8_t*>(frame.bottomRecord + 1), count);
}

// A run of code in a block of size bytes with count local cells on the stack
// (none: the locals are an object); the run prepares the code.
void RunCode(CCode* code, int32_t count, int32_t size, CInstance* self, CInstance* other,
             ScriptValue* result, KVObjectBase* locals, int argc, ScriptValue* args, KVObjectBase* argumentsObject)
{
    VMFrame frame;
    const StackBlock block = TakeBlock(size);
    frame.stack = block.stack;
    frame.tags = block.tags;
    frame.stackSize = size;
    uint8_t* end = frame.stack + size;
    uint8_t* argBase = end - 16 - 16 * argc;
    // The run holds copies: what the code writes to its arguments stays its
    // own, and the caller's values (which may be borrowed) are left alone.
    for (int i = 0; i < argc; ++i) {
        ScriptValue copy = ScriptValue_Undefined();
        copy.Assign(args[i]);
        VM_PlaceValue(&frame, argBase + 16 * i, copy);
    }
    const int32_t savedCount = VM_ArgumentCount;
    ScriptValue* savedBase = VM_ArgumentBase;
    VM_ArgumentCount = argc;
    VM_ArgumentBase = reinterpret_cast<ScriptValue*>(argBase);
    uint8_t* cells = argBase - 16 * count;
    VM_LayLocals(&frame, cells, count);
    LayBottom(frame, cells);
    StartFrame(frame, code, count, self, other, locals);
    frame.buffer = nullptr;
    frame.code = nullptr;
    frame.codeSize = 0;
    frame.position = 0;
    frame.handlerIndex = 0;
    frame.handlers = nullptr;
    frame.indexMap = nullptr;
    frame.steps = nullptr;
    EnterFrame(frame);
    if (!locals && ObjectMode) frame.locals = VM_AllocLocals(VM_LocalsNeeded(code));
    if (argumentsObject) VM_SetArgumentsSlot(frame.locals, argumentsObject);
    if (VM_SetCode(&frame, code->m_bytecode, code->m_startOffset)) RunLoop(&frame, result, DebuggerConnected());
    LeaveFrame(frame);
    VM_ArgumentBase = savedBase;
    VM_ArgumentCount = savedCount;
    EndLocals(frame, count);
    // The copies lie at the end of the block, where a grown stack kept them.
    if (argc) VM_ReleaseValues(&frame, frame.stack + frame.stackSize - 16 - 16 * argc, argc);
    GiveBackBlock(frame.stack, frame.tags, frame.stackSize);
}

// A planned run in the warm frame (which is free). Its block is taken and
// laid out when the last planned run's layout differs, and kept for the next
// unless the run grew the stack. Laid: the frame's code, names and state are
// as the last run of plan's code left them (s_warm.laidFor), and only the
// instance and the start are set.
template <bool Laid>
[[gnu::always_inline]] inline void RunWarm(const VMRunPlan& plan, CInstance* self, CInstance* other, bool debug)
{
    VMFrame& frame = s_warm.frame;
    const int32_t count = plan.localCount;
    const uint32_t generation = VM_BufferGeneration;
    if (!Laid && (s_warm.localCount != count || frame.stackSize != plan.blockSize)) {
        if (s_warm.localCount >= 0) GiveBackBlock(frame.stack, frame.tags, frame.stackSize);
        const StackBlock block = TakeBlock(plan.blockSize);
        frame.stack = block.stack;
        frame.tags = block.tags;
        frame.stackSize = plan.blockSize;
        LayBottom(frame, frame.stack + plan.blockSize - 16 - 16 * count);
        s_warm.localCount = count;
    }
    s_warm.busy = true;
    auto* const floor = reinterpret_cast<uint8_t*>(frame.bottomRecord);
    uint8_t* cells = floor + sizeof(VMCallRecord);
    const int32_t savedCount = VM_ArgumentCount;
    ScriptValue* savedBase = VM_ArgumentBase;
    VM_ArgumentCount = 0;
    VM_ArgumentBase = reinterpret_cast<ScriptValue*>(cells + 16 * count);
    if (count) VM_LayLocals(&frame, cells, count);
    if (Laid) {
        frame.self = self;
        frame.other = other;
        frame.instruction = 0;
        frame.stopped = false;
    } else {
        StartFrame(frame, plan.code, count, self, other, nullptr);
        VM_UseCode(&frame, plan.buffer);
    }
    frame.position = plan.code->m_startOffset;
    frame.handlerIndex = plan.handlerIndex;
    EnterFrame(frame);
    uint8_t* sp = RunInstructions(&frame, floor, debug);
    // A run that ends as it began (nothing on its stack, no call open, no
    // locals object, no try block, no throw on its way, no one to tell) has
    // nothing to give back, and leaves the frame as the next run of its code
    // starts with it: calls put back their callers' code, names and cells
    // as they return, and a grown stack leaves the stack pointer in another
    // block.
    const bool asBegun = sp == floor && frame.callRecord == frame.bottomRecord && !frame.locals &&
                         !frame.bottomRecord->handlerRecord && !VM_Exception.pending && !VM_RunEnded;
    if (!asBegun) [[unlikely]]
        EndRun(&frame, sp, nullptr, debug, 0);
    LeaveFrame(frame);
    VM_ArgumentBase = savedBase;
    VM_ArgumentCount = savedCount;
    if (!asBegun) [[unlikely]]
        EndLocals(frame, count);
    else if (count)
        VM_ReleaseDroppedValues(&frame, cells, count);
    s_warm.laidFor = asBegun ? plan.code : nullptr;
    s_warm.laidGeneration = generation;
    if (frame.stackSize != plan.blockSize) [[unlikely]] {
        GiveBackBlock(frame.stack, frame.tags, frame.stackSize);
        s_warm.localCount = -1;
    }
    s_warm.busy = false;
}

// A run that lays the frame out, kept out of the road of the runs that find it laid.
[[gnu::noinline]] void RunWarmCold(const VMRunPlan& plan, CInstance* self, CInstance* other, bool debug)
{
    RunWarm<false>(plan, self, other, debug);
}
}  // namespace

void VM_Interpret(CCode* code, CInstance* self, CInstance* other, ScriptValue* result, KVObjectBase* locals, int argc,
                  ScriptValue* args, KVObjectBase* argumentsObject)
{
    // No code runs while a thrown value is on its way to its handler.
    if (!code || !code->m_bytecode || VM_Exception.pending) return;
    const char* name = VM_EntryName(code, true);
    if (s_nestedRuns >= kMaxNestedRuns) {
        VM_RuntimeError(VM_CurrentFrame, "Stack overflow...\n%s", name);
        return;
    }
    if (TraceScripts && LogConsole) LogConsole->Output("script = %s\n", name);
    if (VM_ListOnRun && LogConsole) VM_ListCode(name, code->m_bytecode, LogConsole);
    if (argc < 0 || !args) argc = 0;

    // Object-mode code may take its locals as a scope at any time: they start
    // as an object there. Elsewhere they live on the stack.
    const bool onStack = !locals && !ObjectMode;
    const int32_t count = onStack ? VM_LocalsNeeded(code) : 0;
    const int64_t needed = BlockNeeded(argc, count);
    if (needed > VM_STACK_LIMIT) {
        VM_RuntimeError(VM_CurrentFrame, "Stack overflow...\n%s", name);
        return;
    }
    RunCode(code, count, BlockSize(needed), self, other, result, locals, argc, args, argumentsObject);
}

bool VM_InterpretPlan(CCode* code, VMRunPlan* plan)
{
    // Object mode lays its locals out as an object: its runs take the general road.
    if (ObjectMode) return false;
    VMBuffer* buffer = code->m_bytecode;
    if (!buffer->m_steps && !buffer->Prepare(VM_HandlerSet())) return false;
    const int32_t codeSize = buffer->m_code ? buffer->m_size & ~3 : 0;
    const int32_t start = code->m_startOffset;
    if (start < 0 || start > codeSize || (start & 3) || buffer->m_indexMap[start / 4] < 0) return false;
    const int32_t count = VM_LocalsNeeded(code);
    const int64_t needed = BlockNeeded(0, count);
    if (needed > VM_STACK_LIMIT) return false;
    plan->code = code;
    plan->buffer = buffer;
    plan->localCount = count;
    plan->blockSize = BlockSize(needed);
    plan->handlerIndex = buffer->m_indexMap[start / 4];
    return true;
}

void VM_InterpretPlanned(const VMRunPlan& plan, CInstance* self, CInstance* other)
{
    if (VM_Exception.pending) return;
    // What the general entry reports or lists takes its road, as does a run
    // nested in a planned one.
    if (s_warm.busy || s_nestedRuns >= kMaxNestedRuns || TraceScripts || VM_ListOnRun || ObjectMode) {
        VM_Interpret(plan.code, self, other, nullptr, nullptr, 0, nullptr, nullptr);
        return;
    }
    // The runs of a walk find the frame laid out for their code by the run before.
    const bool debug = DebuggerConnected();
    if (s_warm.laidFor == plan.code && s_warm.laidGeneration == VM_BufferGeneration &&
        s_warm.frame.buffer == plan.buffer && !debug)
        RunWarm<true>(plan, self, other, false);
    else
        RunWarmCold(plan, self, other, debug);
}

uint8_t* VM_BreakService(uint32_t word, uint8_t* sp, VMFrame* f, bool stepBack)
{
    const uint32_t special = word & 0xFFFF;
    if (special == 0xFFFF) {
        if (!VM_Has(f, sp, 8)) return sp;
        const int32_t index = VM_Load<int32_t>(sp);
        if (index < 0) VM_RuntimeError(f, "Array index must be positive");
        else if (index >= 32000) VM_RuntimeError(f, "Array index must be < %d", 32000);
        return sp;
    }
    if (special != 0) return sp;
    // Back to the break word itself: a word of the code's own may carry the
    // operand flag, and the loop then stepped over an operand too.
    if (stepBack) f->position -= 4 + ((word & 0x40000000u) ? VM_OperandSize(VM_FirstType(word)) : 0);
    VM_UnpatchBreakpoints();
    if (DebuggerConnected() && s_debugger.pausedLoop) s_debugger.pausedLoop();
    const int32_t at = f->position;
    // A break word the code itself holds (not a patched breakpoint) may stand
    // where no instruction can be read back: the run ends there.
    if (at < 0 || at > f->codeSize - 4 || !f->indexMap) {
        f->position = f->codeSize;
        VM_PatchBreakpoints();
        return sp;
    }
    const uint32_t real = VM_Load<uint32_t>(reinterpret_cast<const uint8_t*>(f->code) + at);
    f->instruction = at;
    f->position = at + 4 + ((real & 0x40000000u) ? VM_OperandSize(VM_FirstType(real)) : 0);
    if ((real >> 24) != VMO_BREAK && f->indexMap[at / 4] >= 0) {
        f->handlerIndex = f->indexMap[at / 4] + 1;
        const VMHandler handler = OneInstruction(f->handlers[f->indexMap[at / 4]], real);
        sp = handler(real, sp, reinterpret_cast<const uint8_t*>(f->code) + at + 4, f);
    }
    VM_PatchBreakpoints();
    return sp;
}

void VM_BeginStep(int32_t mode)
{
    const VMFrame* f = VM_CurrentFrame;
    s_stopSource = f ? VM_FrameSource(f) : nullptr;
    s_stopLine = -1;
    s_stepDepth = f ? f->depth : 0;
    if (s_stopSource)
        s_stopLine = VM_LineFromPos(VM_FindPosEntry(VM_FrameDebugTable(f), f->instruction + 4), s_stopSource, nullptr);
    VM_StepMode = mode;
}

bool VM_AddBreakpoint(uint32_t* address)
{
    // One address takes one slot, however often it is added.
    for (int i = 0; i < VM_BREAKPOINT_SLOTS - 1; ++i)
        if (VM_Breakpoints[i].address == address) return true;
    for (int i = 0; i < VM_BREAKPOINT_SLOTS - 1; ++i) {
        if (VM_Breakpoints[i].address) continue;
        VM_Breakpoints[i].address = address;
        VM_Breakpoints[i].savedWord = *address;
        return true;
    }
    return false;
}

void VM_RemoveBreakpoint(uint32_t* address)
{
    for (int i = 0; i < VM_BREAKPOINT_SLOTS - 1; ++i) {
        if (VM_Breakpoints[i].address != address) continue;
        *address = VM_Breakpoints[i].savedWord;
        VM_Breakpoints[i].address = nullptr;
        VM_Breakpoints[i].savedWord = 0;
    }
}

void VM_ClearBreakpoints()
{
    VM_UnpatchBreakpoints();
    for (BreakpointSlot& slot : VM_Breakpoints) slot = BreakpointSlot{0, nullptr};
}

void VM_PatchBreakpoints()
{
    for (BreakpointSlot& slot : VM_Breakpoints)
        if (slot.address) *slot.address = VM_BREAK_WORD;
}

void VM_UnpatchBreakpoints()
{
    for (BreakpointSlot& slot : VM_Breakpoints)
        if (slot.address) *slot.address = slot.savedWord;
}

VMDebuggerHooks VM_SetDebuggerHooks(const VMDebuggerHooks& hooks)
{
    const VMDebuggerHooks previous = s_debugger;
    s_debugger = hooks;
    return previous;
}

void VM_Init()
{
    for (BreakpointSlot& slot : VM_Breakpoints) slot = BreakpointSlot{0, nullptr};
    s_instructionCount = 0;
    VM_StepMode = -1;
    VM_BreakRequest = false;
}

VM_HANDLER(VM_BadInstruction)
{
    (void)operand;
    if (std::strcmp(VM_OpcodeName(word >> 24), "unknown") != 0)
        VM_RuntimeError(f, "Execution Error - operand of %s at 0x%08x runs past the end of the code",
                        VM_OpcodeName(word >> 24), static_cast<uint32_t>(f->instruction));
    else
        VM_RuntimeError(f, "Execution Error - unknown opcode 0x%02x at 0x%08x", word >> 24,
                        static_cast<uint32_t>(f->instruction));
    return sp;
}

#ifdef QS_CHECK_STEPS
namespace {
[[noreturn]] void OffBoundary(const VMFrame* f, const char* what, int32_t at)
{
    std::fprintf(stderr, "interpreter check: %s at offset %d of %d bytes of code in %s\n", what, at, f->codeSize,
                 VM_FrameName(f));
    std::abort();
}

bool StartsInstruction(const VMFrame* f, int32_t at)
{
    return at >= 0 && at < f->codeSize && (at & 3) == 0 && f->indexMap && f->indexMap[at / 4] >= 0;
}
}  // namespace

void VM_CheckInstruction(const VMFrame* f, int32_t at, VMHandler handler)
{
    if (!StartsInstruction(f, at)) OffBoundary(f, "an instruction read where none starts", at);
    if (handler == VM_BadInstruction) return;
    const uint32_t word = VM_Load<uint32_t>(reinterpret_cast<const uint8_t*>(f->code) + at);
    const int32_t operandSize = (word & 0x40000000u) ? VM_OperandSize(VM_FirstType(word)) : 0;
    if (operandSize > f->codeSize - at - 4) OffBoundary(f, "an operand read past the end of the code", at);
}

void VM_CheckBoundary(const VMFrame* f)
{
    if (f->stopped || VM_Exception.pending || f->position == f->codeSize || StartsInstruction(f, f->position)) return;
    OffBoundary(f, "the loop left the code between instructions", f->position);
}
#endif
