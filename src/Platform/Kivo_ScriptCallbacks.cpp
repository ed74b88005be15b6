/*
 * Passes script calls from any thread to the one that drains them, through a ds queue of flat
 * values. One mutex guards both ends, so the values of one call stay together, and the table lock
 * is taken inside it while queueing. The drain takes calls off in order, runs them and reports
 * their errors.
 */
#include "Platform/Kivo_ScriptCallbacks.h"

#include <algorithm>
#include <vector>

#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Base/Thread.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Native.h"
#include "DataStructure/DS_Queue.h"
#include "Platform/Platform_Main.h"
#include "Script/Script_Main.h"

namespace {
int32_t s_queue = -1;
Mutex s_lock{"comsqsccallbacks"};

void Enqueue(CDS_Queue* queue, const ScriptValue& value) { queue->Enqueue(&value); }
}  // namespace

void Kivo_QueueScriptCallback(int32_t script, int32_t argc, const ScriptValue* args)
{
    s_lock.Lock();
    // The handle is made under the lock, so two threads queueing first calls cannot create two
    // queues.
    if (s_queue < 0) s_queue = DsQueue_Create();
    {
        DsMutexLock tables;
        if (CDS_Queue* queue = DsQueueTable.Get(s_queue)) {
            Enqueue(queue, ScriptValue_Real(script));
            Enqueue(queue, ScriptValue_Real(argc));
            for (int32_t i = 0; i < argc; ++i) Enqueue(queue, args[i]);
        }
    }
    s_lock.Unlock();
}

int32_t Kivo_ScriptCallbackQueue() { return s_queue; }

void Kivo_ResetScriptCallbacks() { s_queue = -1; }

void Kivo_ProcessScriptCallbacks()
{
    s_lock.Lock();
    // The lock is held while the scripts run, so another thread that queues a call waits until the
    // drain is over.
    while (s_queue != -1 && DsQueue_Size(s_queue) > 0) {
        ScriptValue first = ScriptValue_Undefined();
        DsQueue_Dequeue(s_queue, &first);
        // Written as a negation so that NaN is refused as well. One value is dropped, and the next
        // is tried as a script index.
        if (first.Kind() != VALUE_REAL || !(first.real >= 0)) {
            ScriptValue_SetUndefined(&first);
            continue;
        }
        const auto script = static_cast<int32_t>(first.real);
        ScriptValue count = ScriptValue_Undefined();
        DsQueue_Dequeue(s_queue, &count);
        // A count the queue cannot hold is cut to what is left in it.
        const double left = DsQueue_Size(s_queue);
        // A count of 5 with 3 values left gives 3; a negative or non-numeric count gives 0.
        const int32_t n = count.Kind() == VALUE_REAL && count.real > 0
                              ? static_cast<int32_t>(std::min(count.real, left))
                              : 0;
        ScriptValue_SetUndefined(&count);
        std::vector<ScriptValue> args(static_cast<size_t>(n), ScriptValue_Undefined());
        for (ScriptValue& arg : args) DsQueue_Dequeue(s_queue, &arg);
        ScriptValue result = ScriptValue_Undefined();
        // Cleared first, so an error left from earlier code is not blamed on this script.
        CodeErrorFlag = false;
        Script_Call(script, nullptr, nullptr, n, &result, args.data());
        if (CodeErrorFlag) {
            ReportRuntimeError(ErrorLast_Get() ? ErrorLast_Get() : "", false);
            CodeErrorFlag = false;
        }
        ScriptValue_SetUndefined(&result);
        for (ScriptValue& arg : args) ScriptValue_SetUndefined(&arg);
    }
    s_lock.Unlock();
}
