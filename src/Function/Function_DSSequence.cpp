// Stack, queue and priority-queue built-ins. These structures belong to the
// main thread and take no lock.
#include "DataStructure/DS_Native.h"
#include "DataStructure/DS_Priority.h"
#include "DataStructure/DS_Queue.h"
#include "DataStructure/DS_Stack.h"
#include "Function/Function_DSRoutines.h"

namespace {
// The destination is argument 0 and the source argument 1. Both handles must be valid before
// anything is changed, so a bad source leaves the destination as it was.
template <typename T>
void CopyStructure(DsHandleTable<T>& table, ScriptValue* args)
{
    // When both handles are bad there is one report, not two, because a null destination returns
    // before the source is looked up.
    T* destination = DsArg(table, args, 0);
    if (!destination) return;
    if (T* source = DsArg(table, args, 1)) destination->Copy(source);
}

// A slot that is already empty is reported like any bad handle.
void Destroy(bool (*destroy)(int32_t), ScriptValue* args)
{
    // The structure itself is not needed here, so DsArg is not used; a false from the destroy
    // function stands for the bad handle.
    if (!destroy(Arg_Int32(args, 0))) Ds_ReportBadHandle();
}

// The result is written only for a valid handle; after a report it keeps whatever it held on
// entry. EmptyOf and WriteOf follow the same rule.
template <typename T>
void SizeOf(DsHandleTable<T>& table, ScriptValue* result, ScriptValue* args)
{
    if (T* s = DsArg(table, args, 0)) ScriptValue_SetReal(result, s->Size());
}

template <typename T>
void EmptyOf(DsHandleTable<T>& table, ScriptValue* result, ScriptValue* args)
{
    if (T* s = DsArg(table, args, 0)) ScriptValue_SetReal(result, s->Empty() ? 1.0 : 0.0);
}

template <typename T>
void WriteOf(DsHandleTable<T>& table, ScriptValue* result, ScriptValue* args)
{
    // DsResult_Text takes over the text that Write returns, so it must not be freed here.
    if (T* s = DsArg(table, args, 0)) DsResult_Text(result, s->Write());
}

// The caller works out the legacy flag, since stacks and queues read it differently from priority
// queues.
template <typename T>
void ReadInto(DsHandleTable<T>& table, ScriptValue* args, bool legacy)
{
    T* s = DsArg(table, args, 0);
    if (!s) return;
    // Without a text the structure is not touched at all, so its old contents stay.
    if (const char* text = Arg_String(args, 1)) s->Read(text, legacy);
}
}  // namespace

QS_BUILTIN(F_DsStackCreate)
{
    ScriptValue_SetReal(result, DsStack_Create());
}

QS_BUILTIN(F_DsStackDestroy)
{
    Destroy(DsStack_Destroy, args);
}

QS_BUILTIN(F_DsStackClear)
{
    if (CDS_Stack* stack = DsArg(DsStackTable, args, 0)) stack->Clear();
}

QS_BUILTIN(F_DsStackCopy)
{
    CopyStructure(DsStackTable, args);
}

QS_BUILTIN(F_DsStackSize)
{
    SizeOf(DsStackTable, result, args);
}

QS_BUILTIN(F_DsStackEmpty)
{
    EmptyOf(DsStackTable, result, args);
}

// Takes any number of values after the handle, which is why it goes by argc and not by a fixed
// count.
QS_BUILTIN(F_DsStackPush)
{
    // Without a value the handle is reported even when it is valid.
    if (argc < 2) {
        Ds_ReportBadHandle();
        return;
    }
    CDS_Stack* stack = DsArg(DsStackTable, args, 0);
    if (!stack) return;
    // Starts at 1 because args[0] is the handle. With the arguments handle, 5, 6, 7 the values go
    // on in that order and 7 is pushed last.
    for (int i = 1; i < argc; ++i) stack->Push(&args[i]);
}

QS_BUILTIN(F_DsStackPop)
{
    // The copy is made at once, so the pointer from Pop is not needed beyond this statement. A
    // null pointer gives undefined.
    if (CDS_Stack* stack = DsArg(DsStackTable, args, 0)) DsResult_Copy(result, stack->Pop());
}

QS_BUILTIN(F_DsStackTop)
{
    // DsResult_Copy takes the marks off its own copy, not off the value Top points to.
    if (CDS_Stack* stack = DsArg(DsStackTable, args, 0)) DsResult_Copy(result, stack->Top());
}

QS_BUILTIN(F_DsStackWrite)
{
    WriteOf(DsStackTable, result, args);
}

QS_BUILTIN(F_DsStackRead)
{
    ReadInto(DsStackTable, args, DsArg_LegacyInt(argc, args));
}

QS_BUILTIN(F_DsQueueCreate)
{
    ScriptValue_SetReal(result, DsQueue_Create());
}

QS_BUILTIN(F_DsQueueDestroy)
{
    Destroy(DsQueue_Destroy, args);
}

QS_BUILTIN(F_DsQueueClear)
{
    if (CDS_Queue* queue = DsArg(DsQueueTable, args, 0)) queue->Clear();
}

QS_BUILTIN(F_DsQueueCopy)
{
    CopyStructure(DsQueueTable, args);
}

QS_BUILTIN(F_DsQueueSize)
{
    SizeOf(DsQueueTable, result, args);
}

QS_BUILTIN(F_DsQueueEmpty)
{
    EmptyOf(DsQueueTable, result, args);
}

QS_BUILTIN(F_DsQueueEnqueue)
{
    // Asks only for the handle: with argc 1 and a valid queue the loop below runs zero times and
    // nothing is reported, whereas F_DsStackPush reports that case.
    if (argc < 1) {
        Ds_ReportBadHandle();
        return;
    }
    CDS_Queue* queue = DsArg(DsQueueTable, args, 0);
    if (!queue) return;
    // Values are enqueued from left to right, so the leftmost one is first in line.
    for (int i = 1; i < argc; ++i) queue->Enqueue(&args[i]);
}

QS_BUILTIN(F_DsQueueDequeue)
{
    if (CDS_Queue* queue = DsArg(DsQueueTable, args, 0)) DsResult_Copy(result, queue->Dequeue());
}

QS_BUILTIN(F_DsQueueHead)
{
    if (CDS_Queue* queue = DsArg(DsQueueTable, args, 0)) DsResult_Copy(result, queue->Head());
}

QS_BUILTIN(F_DsQueueTail)
{
    if (CDS_Queue* queue = DsArg(DsQueueTable, args, 0)) DsResult_Copy(result, queue->Tail());
}

QS_BUILTIN(F_DsQueueWrite)
{
    WriteOf(DsQueueTable, result, args);
}

QS_BUILTIN(F_DsQueueRead)
{
    ReadInto(DsQueueTable, args, DsArg_LegacyInt(argc, args));
}

QS_BUILTIN(F_DsPriorityCreate)
{
    // Made before a slot is known to be free, so the failure of Store has to be handled below.
    auto* queue = new CDS_Priority();
    const int32_t handle = DsPriorityTable.Store(queue);
    // A negative handle means the table did not take the queue, so it is deleted here or it would
    // leak. The negative number still reaches the script as the result.
    if (handle < 0) delete queue;
    ScriptValue_SetReal(result, handle);
}

QS_BUILTIN(F_DsPriorityDestroy)
{
    Destroy(DsPriority_Destroy, args);
}

QS_BUILTIN(F_DsPriorityClear)
{
    if (CDS_Priority* queue = DsArg(DsPriorityTable, args, 0)) queue->Clear();
}

QS_BUILTIN(F_DsPriorityCopy)
{
    CopyStructure(DsPriorityTable, args);
}

QS_BUILTIN(F_DsPrioritySize)
{
    SizeOf(DsPriorityTable, result, args);
}

QS_BUILTIN(F_DsPriorityEmpty)
{
    EmptyOf(DsPriorityTable, result, args);
}

QS_BUILTIN(F_DsPriorityAdd)
{
    if (CDS_Priority* queue = DsArg(DsPriorityTable, args, 0)) queue->Add(&args[1], &args[2]);
}

QS_BUILTIN(F_DsPriorityChangePriority)
{
    if (CDS_Priority* queue = DsArg(DsPriorityTable, args, 0)) queue->ChangePriority(&args[1], &args[2]);
}

QS_BUILTIN(F_DsPriorityFindPriority)
{
    // The priority comes back as a pointer to a script value and not as a number, so it takes the
    // same path as a found value; null gives undefined.
    if (CDS_Priority* queue = DsArg(DsPriorityTable, args, 0)) DsResult_Copy(result, queue->FindPriority(&args[1]));
}

QS_BUILTIN(F_DsPriorityDeleteValue)
{
    if (CDS_Priority* queue = DsArg(DsPriorityTable, args, 0)) queue->DeleteValue(&args[1]);
}

QS_BUILTIN(F_DsPriorityDeleteMin)
{
    // DeleteMin fills the result itself and returns no pointer to copy from, so this path does not
    // go through DsResult_Copy as F_DsPriorityFindMin does.
    if (CDS_Priority* queue = DsArg(DsPriorityTable, args, 0)) queue->DeleteMin(result);
}

QS_BUILTIN(F_DsPriorityFindMin)
{
    if (CDS_Priority* queue = DsArg(DsPriorityTable, args, 0)) DsResult_Copy(result, queue->FindMin());
}

QS_BUILTIN(F_DsPriorityDeleteMax)
{
    // Works like F_DsPriorityDeleteMin: the queue writes the result directly.
    if (CDS_Priority* queue = DsArg(DsPriorityTable, args, 0)) queue->DeleteMax(result);
}

QS_BUILTIN(F_DsPriorityFindMax)
{
    if (CDS_Priority* queue = DsArg(DsPriorityTable, args, 0)) DsResult_Copy(result, queue->FindMax());
}

QS_BUILTIN(F_DsPriorityWrite)
{
    WriteOf(DsPriorityTable, result, args);
}

QS_BUILTIN(F_DsPriorityRead)
{
    // Uses the bool form of the flag, unlike stacks and queues. Exchanging the two would change
    // scripts' results, as the int form turns a third argument of -1 into false.
    ReadInto(DsPriorityTable, args, DsArg_LegacyBool(argc, args));
}
