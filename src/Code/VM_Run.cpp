#include "Code/VM_Main.h"

#include <cstring>

#include "Code/GCRegistry.h"

VMFrame* VM_CurrentFrame = nullptr;
int32_t VM_ArgumentCount = 0;
ScriptValue* VM_ArgumentBase = nullptr;

namespace {
VMRunCodeFn s_interpreter = nullptr;
const VMHandlerSet* s_handlers = nullptr;
}

void VM_SetInterpreter(VMRunCodeFn run, const VMHandlerSet* handlers)
{
    s_interpreter = run;
    s_handlers = handlers;
}

const VMHandlerSet* VM_InterpreterHandlers() { return s_handlers; }

void VM_RunCode(CCode* code, CInstance* self, CInstance* other, ScriptValue* result, KVObjectBase* locals, int argc,
                ScriptValue* args, KVObjectBase* argumentsObject)
{
    if (s_interpreter) s_interpreter(code, self, other, result, locals, argc, args, argumentsObject);
}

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
        for (const VMCallRecord* record = run->callRecord; record;) {
            GC_MarkObject(record->locals);
            if (record == run->bottomRecord || record->previousRecord < 0) break;
            record = reinterpret_cast<const VMCallRecord*>(end - record->previousRecord);
        }
        // Above the innermost record everything is live: stack locals,
        // arguments and what the outer calls pushed.
        for (uint8_t* p = reinterpret_cast<uint8_t*>(run->callRecord); p < end; p += 8)
            if (run->tags[(p - run->stack) / 8] == VMTAG_VALUE) GC_MarkValue(reinterpret_cast<ScriptValue*>(p));
    }
}
