/*
 * Declares the routines behind the ds_ built-ins together with the helpers their bodies share. A
 * typical body turns its first argument into a structure with DsArg, stops when that gives null,
 * calls the structure, and hands the outcome to DsResult_Copy or DsResult_Text. The bodies are
 * spread over several source files while one table in Function_Data_Structures.cpp ties them to
 * script names, so both sides meet in these declarations. A declaration alone gives a script
 * nothing to call; a table row or a replaced routine does that.
 */
#pragma once
// The routines of the data-structure built-ins and what they share: handle
// arguments, results without nested marks, text results and read flags.
#include <cstdint>

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "DataStructure/DS_Handles.h"

class CInstance;

// The structure named by argument n, or null after the bad-handle report.
template <typename T>
T* DsArg(DsHandleTable<T>& table, ScriptValue* args, int n)
{
    // Argument n must exist, because the argument count is not known here; the calling built-in
    // has to make sure of it.
    T* structure = table.Get(Arg_Int32(args, n));
    // The report is made here, so a caller that gets null just returns and does not report again.
    if (!structure) Ds_ReportBadHandle();
    return structure;
}

// result becomes a copy of value without its nested marks, or undefined for null.
void DsResult_Copy(ScriptValue* result, const ScriptValue* value);
// result becomes the text (a memory-manager text, taken over) or "".
void DsResult_Text(ScriptValue* result, char* text);
// The legacy flag of the _read built-ins: false unless exactly 3 arguments.
bool DsArg_LegacyInt(int argc, ScriptValue* args);
// Differs from the int form in how the third argument is read: here Arg_Bool decides, there the
// integer must be above 0. The priority queue's read uses this form, the stack's and the queue's
// use the other.
bool DsArg_LegacyBool(int argc, ScriptValue* args);
// A destroy built-in of lists and maps: a handle outside the table is
// reported, an empty slot inside it is not.
bool DsArg_InTable(int32_t handle, int32_t count);

QS_BUILTIN(F_DsSetPrecision);
QS_BUILTIN(F_DsExists);

// Stacks, queues and priority queues share templates for copy, size, empty, write and read, so a
// change to one of those templates reaches all three kinds.
QS_BUILTIN(F_DsStackCreate);
QS_BUILTIN(F_DsStackDestroy);
QS_BUILTIN(F_DsStackClear);
QS_BUILTIN(F_DsStackCopy);
QS_BUILTIN(F_DsStackSize);
QS_BUILTIN(F_DsStackEmpty);
QS_BUILTIN(F_DsStackPush);
QS_BUILTIN(F_DsStackPop);
QS_BUILTIN(F_DsStackTop);
QS_BUILTIN(F_DsStackWrite);
QS_BUILTIN(F_DsStackRead);

QS_BUILTIN(F_DsQueueCreate);
QS_BUILTIN(F_DsQueueDestroy);
QS_BUILTIN(F_DsQueueClear);
QS_BUILTIN(F_DsQueueCopy);
QS_BUILTIN(F_DsQueueSize);
QS_BUILTIN(F_DsQueueEmpty);
QS_BUILTIN(F_DsQueueEnqueue);
QS_BUILTIN(F_DsQueueDequeue);
QS_BUILTIN(F_DsQueueHead);
QS_BUILTIN(F_DsQueueTail);
QS_BUILTIN(F_DsQueueWrite);
QS_BUILTIN(F_DsQueueRead);

QS_BUILTIN(F_DsPriorityCreate);
QS_BUILTIN(F_DsPriorityDestroy);
QS_BUILTIN(F_DsPriorityClear);
QS_BUILTIN(F_DsPriorityCopy);
QS_BUILTIN(F_DsPrioritySize);
QS_BUILTIN(F_DsPriorityEmpty);
QS_BUILTIN(F_DsPriorityAdd);
QS_BUILTIN(F_DsPriorityChangePriority);
QS_BUILTIN(F_DsPriorityFindPriority);
QS_BUILTIN(F_DsPriorityDeleteValue);
QS_BUILTIN(F_DsPriorityDeleteMin);
QS_BUILTIN(F_DsPriorityFindMin);
QS_BUILTIN(F_DsPriorityDeleteMax);
QS_BUILTIN(F_DsPriorityFindMax);
QS_BUILTIN(F_DsPriorityWrite);
QS_BUILTIN(F_DsPriorityRead);

QS_BUILTIN(F_DsListCreate);
QS_BUILTIN(F_DsListDestroy);
QS_BUILTIN(F_DsListClear);
QS_BUILTIN(F_DsListCopy);
QS_BUILTIN(F_DsListSize);
QS_BUILTIN(F_DsListEmpty);
QS_BUILTIN(F_DsListAdd);
QS_BUILTIN(F_DsListInsert);
QS_BUILTIN(F_DsListReplace);
QS_BUILTIN(F_DsListDelete);
QS_BUILTIN(F_DsListFindIndex);
QS_BUILTIN(F_DsListFindValue);
QS_BUILTIN(F_DsListMarkAsList);
QS_BUILTIN(F_DsListMarkAsMap);
QS_BUILTIN(F_DsListSort);
QS_BUILTIN(F_DsListShuffle);
QS_BUILTIN(F_DsListWrite);
QS_BUILTIN(F_DsListRead);
QS_BUILTIN(F_DsListSet);
QS_BUILTIN(F_DsListSetPost);
QS_BUILTIN(F_DsListSetPre);

QS_BUILTIN(F_DsMapCreate);
QS_BUILTIN(F_DsMapDestroy);
QS_BUILTIN(F_DsMapClear);
QS_BUILTIN(F_DsMapCopy);
QS_BUILTIN(F_DsMapSize);
QS_BUILTIN(F_DsMapEmpty);
QS_BUILTIN(F_DsMapAdd);
QS_BUILTIN(F_DsMapSet);
QS_BUILTIN(F_DsMapSetPre);
QS_BUILTIN(F_DsMapSetPost);
QS_BUILTIN(F_DsMapAddList);
QS_BUILTIN(F_DsMapAddMap);
QS_BUILTIN(F_DsMapReplace);
QS_BUILTIN(F_DsMapReplaceList);
QS_BUILTIN(F_DsMapReplaceMap);
QS_BUILTIN(F_DsMapDelete);
QS_BUILTIN(F_DsMapExists);
QS_BUILTIN(F_DsMapFindValue);
QS_BUILTIN(F_DsMapFindPrevious);
QS_BUILTIN(F_DsMapFindNext);
QS_BUILTIN(F_DsMapFindFirst);
QS_BUILTIN(F_DsMapFindLast);
QS_BUILTIN(F_DsMapWrite);
QS_BUILTIN(F_DsMapRead);
// The two load routines set their result to -1 before they look for the file or buffer, so a
// missing one leaves -1 behind.
QS_BUILTIN(F_DsMapSecureSave);
QS_BUILTIN(F_DsMapSecureLoad);
QS_BUILTIN(F_DsMapSecureSaveBuffer);
QS_BUILTIN(F_DsMapSecureLoadBuffer);

QS_BUILTIN(F_DsGridCreate);
QS_BUILTIN(F_DsGridDestroy);
QS_BUILTIN(F_DsGridCopy);
QS_BUILTIN(F_DsGridResize);
QS_BUILTIN(F_DsGridWidth);
QS_BUILTIN(F_DsGridHeight);
QS_BUILTIN(F_DsGridClear);
QS_BUILTIN(F_DsGridSet);
// Has no table row of its own: DsGrid_SetBoundsChecking(false) puts it behind the name
// ds_grid_set, so it must take its arguments in the same order as F_DsGridSet.
QS_BUILTIN(F_DsGridSetFast);
// The Pre and Post forms have their own rows and are not exchanged when bounds checking changes.
QS_BUILTIN(F_DsGridSetPre);
QS_BUILTIN(F_DsGridSetPost);
QS_BUILTIN(F_DsGridAdd);
QS_BUILTIN(F_DsGridMultiply);
QS_BUILTIN(F_DsGridSetRegion);
QS_BUILTIN(F_DsGridAddRegion);
QS_BUILTIN(F_DsGridMultiplyRegion);
QS_BUILTIN(F_DsGridSetDisk);
QS_BUILTIN(F_DsGridAddDisk);
QS_BUILTIN(F_DsGridMultiplyDisk);
QS_BUILTIN(F_DsGridSetGridRegion);
QS_BUILTIN(F_DsGridAddGridRegion);
QS_BUILTIN(F_DsGridMultiplyGridRegion);
QS_BUILTIN(F_DsGridGet);
// Exchanged together with F_DsGridSetFast, so reading and writing cells follow the same setting.
QS_BUILTIN(F_DsGridGetFast);
QS_BUILTIN(F_DsGridGetSum);
QS_BUILTIN(F_DsGridGetMax);
QS_BUILTIN(F_DsGridGetMin);
QS_BUILTIN(F_DsGridGetMean);
QS_BUILTIN(F_DsGridGetDiskSum);
QS_BUILTIN(F_DsGridGetDiskMax);
QS_BUILTIN(F_DsGridGetDiskMin);
QS_BUILTIN(F_DsGridGetDiskMean);
QS_BUILTIN(F_DsGridValueExists);
QS_BUILTIN(F_DsGridValueX);
QS_BUILTIN(F_DsGridValueY);
QS_BUILTIN(F_DsGridValueDiskExists);
QS_BUILTIN(F_DsGridValueDiskX);
QS_BUILTIN(F_DsGridValueDiskY);
QS_BUILTIN(F_DsGridShuffle);
QS_BUILTIN(F_DsGridWrite);
QS_BUILTIN(F_DsGridRead);
QS_BUILTIN(F_DsGridSort);
