// List built-ins. They take no lock themselves: the list clear, which
// destroys nested maps, takes DsMutex.
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Native.h"
#include "DataStructure/DS_Values.h"
#include "Function/Function_DSRoutines.h"

namespace {
// Looks only at argument 0; the copy, which has a second list, asks DsArg for argument 1 itself.
CDS_List* ListArg(ScriptValue* args)
{
    return DsArg(DsListTable, args, 0);
}

void Mark(ScriptValue* result, ScriptValue* args, uint32_t mark)
{
    CDS_List* list = ListArg(args);
    if (!list) return;
    ScriptValue* entry = list->GetItem(Arg_Int32(args, 1));
    // The mark is put on the entry inside the list, not on a copy, and before the entry is copied
    // to result. With no entry at that index nothing is marked and DsResult_Copy gets null.
    if (entry) DsValue_MarkNested(entry, mark);
    DsResult_Copy(result, entry);
}
}  // namespace

QS_BUILTIN(F_DsListCreate)
{
    ScriptValue_SetReal(result, DsList_Create());
}

QS_BUILTIN(F_DsListDestroy)
{
    const int32_t handle = Arg_Int32(args, 0);
    // The handle is held against the table's size before it is used; one outside the table
    // destroys nothing.
    if (DsArg_InTable(handle, DsListTable.count)) DsList_Destroy(handle);
}

QS_BUILTIN(F_DsListClear)
{
    if (CDS_List* list = ListArg(args)) list->Clear();
}

QS_BUILTIN(F_DsListCopy)
{
    CDS_List* destination = ListArg(args);
    if (!destination) return;
    if (CDS_List* source = DsArg(DsListTable, args, 1)) destination->Copy(source);
}

QS_BUILTIN(F_DsListSize)
{
    // A bad handle leaves result untouched here, where ds_grid_width writes 0 first.
    if (CDS_List* list = ListArg(args)) ScriptValue_SetReal(result, list->Size());
}

QS_BUILTIN(F_DsListEmpty)
{
    if (CDS_List* list = ListArg(args)) ScriptValue_SetReal(result, list->Empty() ? 1.0 : 0.0);
}

QS_BUILTIN(F_DsListAdd)
{
    // Without a value the handle is reported even when it is valid.
    if (argc < 2) {
        Ds_ReportBadHandle();
        return;
    }
    CDS_List* list = ListArg(args);
    if (!list) return;
    // Argument 0 is the list and each later one is added in order, so a call with four arguments
    // makes three Add calls after a single lookup.
    for (int i = 1; i < argc; ++i) list->Add(&args[i]);
}

QS_BUILTIN(F_DsListInsert)
{
    if (CDS_List* list = ListArg(args)) list->Insert(Arg_Int32(args, 1), &args[2]);
}

QS_BUILTIN(F_DsListReplace)
{
    if (CDS_List* list = ListArg(args)) list->Replace(Arg_Int32(args, 1), &args[2]);
}

QS_BUILTIN(F_DsListDelete)
{
    if (CDS_List* list = ListArg(args)) list->Delete(Arg_Int32(args, 1));
}

QS_BUILTIN(F_DsListFindIndex)
{
    if (CDS_List* list = ListArg(args)) ScriptValue_SetReal(result, list->FindIndex(&args[1]));
}

QS_BUILTIN(F_DsListFindValue)
{
    // GetItem hands back a pointer to the entry or null, and DsResult_Copy is given either.
    if (CDS_List* list = ListArg(args)) DsResult_Copy(result, list->GetItem(Arg_Int32(args, 1)));
}

QS_BUILTIN(F_DsListMarkAsList)
{
    Mark(result, args, KIND_NESTED_LIST);
}

QS_BUILTIN(F_DsListMarkAsMap)
{
    Mark(result, args, KIND_NESTED_MAP);
}

QS_BUILTIN(F_DsListSort)
{
    if (CDS_List* list = ListArg(args)) list->Sort(Arg_Bool(args, 1));
}

QS_BUILTIN(F_DsListShuffle)
{
    if (CDS_List* list = ListArg(args)) list->Shuffle();
}

QS_BUILTIN(F_DsListWrite)
{
    if (CDS_List* list = ListArg(args)) DsResult_Text(result, list->Write());
}

QS_BUILTIN(F_DsListRead)
{
    CDS_List* list = ListArg(args);
    if (!list) return;
    const char* text = Arg_String(args, 1);
    if (text) list->Read(text, DsArg_LegacyInt(argc, args));
}

QS_BUILTIN(F_DsListSet)
{
    if (CDS_List* list = ListArg(args)) list->Set(Arg_Int32(args, 1), &args[2], nullptr);
}

QS_BUILTIN(F_DsListSetPost)
{
    CDS_List* list = ListArg(args);
    // Set is handed result to fill. Only when it succeeds is the nested mark taken off, so that
    // game code receives the value without the list's own marking.
    if (list && list->Set(Arg_Int32(args, 1), &args[2], result)) DsValue_Unmark(result);
}

QS_BUILTIN(F_DsListSetPre)
{
    CDS_List* list = ListArg(args);
    if (!list) return;
    list->Set(Arg_Int32(args, 1), &args[2], nullptr);
    // What Set returned is not looked at, so once the list is found, result is the given value
    // whatever the index was.
    result->Assign(args[2]);
}
