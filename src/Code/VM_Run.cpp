/*
 * Passes script execution to an interpreter plugged in through four shared hooks, and looks after
 * the frames of runs in progress. Code is either run directly or planned first and then run from
 * the plan. Active frames are linked from VM_CurrentFrame through previous, and the marking pass
 * walks that chain.
 */
#include "Code/VM_Main.h"

#include <cstring>

#include "Base/ErrorReport.h"
#include "Code/Code_Profiler.h"
#include "Code/GCRegistry.h"
#include "Options/Options_Runner.h"

VMFrame* VM_CurrentFrame = nullptr;
int32_t VM_ArgumentCount = 0;
ScriptValue* VM_ArgumentBase = nullptr;

namespace {
VMRunCodeFn s_interpreter = nullptr;
const VMHandlerSet* s_handlers = nullptr;
VMPlanRunFn s_plan = nullptr;
VMRunPlannedFn s_runPlanned = nullptr;
}

void VM_SetInterpreter(VMRunCodeFn run, const VMHandlerSet* handlers, VMPlanRunFn plan, VMRunPlannedFn runPlanned)
{
    s_interpreter = run;
    s_handlers = handlers;
    s_plan = plan;
    s_runPlanned = runPlanned;
}

bool VM_PlanRun(CCode* code, VMRunPlan* plan)
{
    *plan = VMRunPlan{};
    // Both plan hooks must be set, because VM_RunPlanned calls s_runPlanned without a check of its
    // own.
    if (!s_plan || !s_runPlanned || !code || code->m_compiled || !code->m_bytecode || code->m_bytecode->m_size <= 0 ||
        (code->m_kind != CODE_KIND_CODE && code->m_kind != CODE_KIND_CODE_FLAGGED))
        return false;
    if (s_plan(code, plan)) return true;
    *plan = VMRunPlan{};
    return false;
}

// Needs a plan for which VM_PlanRun returned true: plan.code and the hook are used unchecked.
void VM_RunPlanned(const VMRunPlan& plan, CInstance* self, CInstance* other)
{
    if (!CodeExecutionEnabled) return;
    CodeErrorFlag = false;
    Code_ProfilerBegin(PROFILE_CODE, plan.code->m_index);
    s_runPlanned(plan, self, other);
    Code_ProfilerEnd();
}

const VMHandlerSet* VM_InterpreterHandlers() { return s_handlers; }

void VM_RunCode(CCode* code, CInstance* self, CInstance* other, ScriptValue* result, KVObjectBase* locals, int argc,
                ScriptValue* args, KVObjectBase* argumentsObject)
{
    if (s_interpreter) s_interpreter(code, self, other, result, locals, argc, args, argumentsObject);
}

// Moves the frame's stack locals into an object on the first call and returns that same object
// afterwards. On a failed allocation it returns null with the cells untouched, so a later call can
// try again.
KVObjectBase* VM_LocalsObject(VMFrame* frame)
{
    if (frame->locals) return frame->locals;
    const int32_t count = frame->localCount;
    KVObjectBase* object = AllocLocalsObject(count);
    if (!object || (count > 0 && !object->m_slots)) {
        KVObjectBase::Free(object);
        return nullptr;
    }
    auto* cells = reinterpret_cast<ScriptValue*>(frame->callRecord + 1);
    if (count > 0) {
        std::memcpy(static_cast<void*>(object->m_slots), cells, sizeof(ScriptValue) * static_cast<size_t>(count));
        // The values were copied bytewise, so ownership tied to the old cell addresses has to be
        // rebased.
        ScriptValue_FixOwnersAfterMove(object->m_slots, reinterpret_cast<uintptr_t>(cells), count);
        // The cells stay laid out (the arguments lie above them) but own nothing now.
        std::memset(frame->tags + (reinterpret_cast<uint8_t*>(cells) - frame->stack) / 8, VMTAG_PLAIN,
                    2 * static_cast<size_t>(count));
    }
    frame->locals = object;
    return object;
}

void VM_MarkLiveRuns()
{
    for (VMFrame* run = VM_CurrentFrame; run; run = run->previous) {
        GC_MarkObject(run->locals);
        uint8_t* end = run->stack + run->stackSize;
        // Record links are distances back from the stack's end, not pointers; a negative one ends
        // the chain.
        for (const VMCallRecord* record = run->callRecord; record;) {
            GC_MarkObject(record->locals);
            JS_MarkExceptionHandlers(record->handlerRecord);
            if (record == run->bottomRecord || record->previousRecord < 0) break;
            record = reinterpret_cast<const VMCallRecord*>(end - record->previousRecord);
        }
        // Above the innermost record everything is live: stack locals,
        // arguments and what the outer calls pushed.
        for (uint8_t* p = reinterpret_cast<uint8_t*>(run->callRecord); p < end; p += 8)
            if (run->tags[(p - run->stack) / 8] == VMTAG_VALUE) GC_MarkValue(reinterpret_cast<ScriptValue*>(p));
    }
}
