/*
 * Binds the ds_ script names to their routines and holds the helpers those routines share.
 * InitDataStructureFunctions hands over the whole table, and DsGrid_SetBoundsChecking can later
 * exchange the routines behind two of its names. The result helpers turn what a structure returns
 * into a script value: DsResult_Copy for stored values, DsResult_Text for a text whose ownership
 * passes on. The argument helpers read the optional legacy flag and check handle ranges. The two
 * built-ins defined here, ds_set_precision and ds_exists, belong to no single kind of structure.
 */
#include "Function/Function_Data_Structures.h"

#include <cstring>

#include "Code/Code_Function.h"
#include "DataStructure/DS_Values.h"
#include "Function/Function_DSRoutines.h"

namespace {
// The table order is the group's.
const BuiltinRow kDsFunctions[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};
}  // namespace

// Has to run before DsGrid_SetBoundsChecking, which replaces routines under names that this call
// registers.
void InitDataStructureFunctions()
{
    // The table lists the checked grid routines, so bounds checking starts out switched on.
    CodeFunction_RegisterTable(kDsFunctions, 1);
}

// No flag is stored: the choice lives in which routine each name points to, so the grid routines
// need not test a setting on each call. Calling it again with the same value installs the same
// routines.
void DsGrid_SetBoundsChecking(bool check)
{
    // The text must match the name in the table row exactly, so renaming the row means changing it
    // here too.
    CodeFunction_ReplaceRoutine("ds_grid_set", check ? F_DsGridSet : F_DsGridSetFast);
    // Switched in the same call as ds_grid_set, so the two names never differ in whether they
    // report.
    CodeFunction_ReplaceRoutine("ds_grid_get", check ? F_DsGridGet : F_DsGridGetFast);
}

// The value may still sit inside a structure, as with a stack's top, so it is taken as const and
// the marks are removed from a local copy. A script thus gets a plain value while the structure
// still knows which of its elements are nested.
void DsResult_Copy(ScriptValue* result, const ScriptValue* value)
{
    // Undefined is written explicitly, so the result does not keep what it held before.
    if (!value) {
        ScriptValue_SetUndefined(result);
        return;
    }
    ScriptValue copy = *value;
    // Must come before Assign, or the script would receive a value that still carries its nested
    // mark.
    DsValue_Unmark(&copy);
    result->Assign(copy);
}

// A non-null text belongs to the result after this call, so the caller must neither free it nor go
// on using it. It has to end in a NUL, because its length is measured here.
void DsResult_Text(ScriptValue* result, char* text)
{
    // Only null takes the second branch; an empty text that is not null is adopted with length 0.
    // For the text abc the length passed is 3, without the NUL.
    if (text)
        ScriptValue_AdoptString(result, text, std::strlen(text));
    else
        ScriptValue_SetString(result, "");
}

bool DsArg_LegacyInt(int argc, ScriptValue* args)
{
    // The count is tested first, so args[2] is read only when it exists. With 3 arguments a last
    // one of 1 gives true, and 0 or -1 gives false; with 2 or 4 arguments the answer is false
    // whatever they hold.
    return argc == 3 && Arg_Int32(args, 2) > 0;
}

bool DsArg_LegacyBool(int argc, ScriptValue* args)
{
    // Here too the count guards the read of args[2]; the conversion to true or false is left to
    // Arg_Bool.
    return argc == 3 && Arg_Bool(args, 2);
}

// True says only that the handle is a possible index, not that its slot is filled, so the caller
// still has to deal with an empty slot.
bool DsArg_InTable(int32_t handle, int32_t count)
{
    // With a count of 4 the handles 0 to 3 pass, while -1 and 4 are reported.
    if (handle >= 0 && handle < count) return true;
    Ds_ReportBadHandle();
    return false;
}

// Takes no handle and leaves the result as it was.
QS_BUILTIN(F_DsSetPrecision)
{
    DsSetPrecision(Arg_Real(args, 0));
}

// A script can use this to probe a handle: one that names nothing gives 0, and this routine makes
// no bad-handle report, unlike those that go through DsArg.
QS_BUILTIN(F_DsExists)
{
    // The type is needed besides the handle because each kind has its own table, so the same
    // number can name a stack and a queue at once.
    const int32_t handle = Arg_Int32(args, 0), type = Arg_Int32(args, 1);
    ScriptValue_SetReal(result, Ds_Exists(handle, type) ? 1.0 : 0.0);
}
