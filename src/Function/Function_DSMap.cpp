// Map built-ins. Maps are filled by other threads too, so every one of them
// holds DsMutex from the handle lookup until its result is written.
#include "Base/ErrorReport.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "DataStructure/DS_Values.h"
#include "Function/Function_DSRoutines.h"

namespace {
// Call it with DsMutex held and drop the pointer before letting go: another thread could destroy
// the map as soon as the lock is free.
DsMap* MapArg(ScriptValue* args)
{
    return DsArg(DsMapTable, args, 0);
}

// Selects the map call AddNested makes at its end: Add or Replace.
enum NestedOp { NESTED_ADD, NESTED_REPLACE };

// Stores a list or map handle under a key with its nested mark; the map then
// owns that structure. The value must be a plain real naming a live one.
void AddNested(ScriptValue* result, ScriptValue* args, uint32_t mark, NestedOp op)
{
    // Taken before the first lookup and held until the function returns, on the early returns as
    // well.
    DsMutexLock lock;
    ScriptValue_SetReal(result, 0.0);
    DsMap* map = MapArg(args);
    if (!map) return;
    // A copy, so the nested mark goes into the map without changing the caller's argument.
    ScriptValue value = args[2];
    bool live = false;
    // A value of any other kind is refused without a lookup, even if it could be converted to a
    // number.
    if (value.kind == VALUE_REAL) {
        const int32_t handle = Arg_Int32(args, 2);
        // The mark decides which table is searched: handle 3 with a list mark must be a live list,
        // and a map numbered 3 does not count.
        live = mark == KIND_NESTED_LIST ? DsListTable.Get(handle) != nullptr : DsMapTable.Get(handle) != nullptr;
    }
    if (!live) {
        ReportRuntimeError(mark == KIND_NESTED_LIST ? "Invalid list index for value" : "Invalid map index for value",
                           false);
        return;
    }
    DsValue_MarkNested(&value, mark);
    // By now the value is known to name a live structure, so the map is never given a marked
    // handle that names nothing.
    const bool done = op == NESTED_ADD ? map->Add(&args[1], &value) : map->Replace(&args[1], &value);
    ScriptValue_SetReal(result, done ? 1.0 : 0.0);
}

// A find that hands back a key (or null).
template <typename F>
void FindKey(ScriptValue* result, ScriptValue* args, F&& find)
{
    DsMutexLock lock;
    // The key still belongs to the map, so it is copied to result while the lock is held.
    if (DsMap* map = MapArg(args)) DsResult_Copy(result, find(map));
}
}  // namespace

QS_BUILTIN(F_DsMapCreate)
{
    // Only a call with exactly one argument chooses the bucket count; with none or several the
    // default is used.
    ScriptValue_SetReal(result, DsMap_Create(argc == 1 ? Arg_Int32(args, 0) : DsMap::DEFAULT_BUCKETS));
}

QS_BUILTIN(F_DsMapDestroy)
{
    // The lock comes before the range test because other threads can change the table too.
    DsMutexLock lock;
    const int32_t handle = Arg_Int32(args, 0);
    if (DsArg_InTable(handle, DsMapTable.count)) DsMap_Destroy(handle);
}

QS_BUILTIN(F_DsMapClear)
{
    DsMutexLock lock;
    if (DsMap* map = MapArg(args)) map->Clear();
}

QS_BUILTIN(F_DsMapCopy)
{
    DsMutexLock lock;
    DsMap* destination = MapArg(args);
    if (!destination) return;
    if (DsMap* source = DsArg(DsMapTable, args, 1)) destination->Copy(source);
}

QS_BUILTIN(F_DsMapSize)
{
    DsMutexLock lock;
    if (DsMap* map = MapArg(args)) ScriptValue_SetReal(result, map->Size());
}

QS_BUILTIN(F_DsMapEmpty)
{
    DsMutexLock lock;
    ScriptValue_SetReal(result, 0.0);
    if (DsMap* map = MapArg(args)) ScriptValue_SetReal(result, map->Empty() ? 1.0 : 0.0);
}

QS_BUILTIN(F_DsMapAdd)
{
    DsMutexLock lock;
    // Set in advance, so a bad handle answers 0 just as a refused add does.
    ScriptValue_SetReal(result, 0.0);
    if (DsMap* map = MapArg(args)) ScriptValue_SetReal(result, map->Add(&args[1], &args[2]) ? 1.0 : 0.0);
}

QS_BUILTIN(F_DsMapSet)
{
    DsMutexLock lock;
    if (DsMap* map = MapArg(args)) map->Set(&args[1], &args[2], nullptr);
}

QS_BUILTIN(F_DsMapSetPre)
{
    DsMutexLock lock;
    // Assigned before the lookup, so result is the given value even when the handle names no map.
    result->Assign(args[2]);
    if (DsMap* map = MapArg(args)) map->Set(&args[1], &args[2], nullptr);
}

QS_BUILTIN(F_DsMapSetPost)
{
    DsMutexLock lock;
    if (DsMap* map = MapArg(args)) {
        map->Set(&args[1], &args[2], result);
        // A value stored by AddNested carries a nested mark. It is taken off the copy in result,
        // since the mark belongs to values held in a structure.
        DsValue_Unmark(result);
    }
}

QS_BUILTIN(F_DsMapAddList)
{
    AddNested(result, args, KIND_NESTED_LIST, NESTED_ADD);
}

QS_BUILTIN(F_DsMapAddMap)
{
    AddNested(result, args, KIND_NESTED_MAP, NESTED_ADD);
}

QS_BUILTIN(F_DsMapReplace)
{
    DsMutexLock lock;
    ScriptValue_SetReal(result, 0.0);
    if (DsMap* map = MapArg(args)) ScriptValue_SetReal(result, map->Replace(&args[1], &args[2]) ? 1.0 : 0.0);
}

QS_BUILTIN(F_DsMapReplaceList)
{
    AddNested(result, args, KIND_NESTED_LIST, NESTED_REPLACE);
}

QS_BUILTIN(F_DsMapReplaceMap)
{
    AddNested(result, args, KIND_NESTED_MAP, NESTED_REPLACE);
}

QS_BUILTIN(F_DsMapDelete)
{
    DsMutexLock lock;
    if (DsMap* map = MapArg(args)) map->Delete(&args[1]);
}

QS_BUILTIN(F_DsMapExists)
{
    DsMutexLock lock;
    ScriptValue_SetReal(result, 0.0);
    if (DsMap* map = MapArg(args)) ScriptValue_SetReal(result, map->Exists(&args[1]) ? 1.0 : 0.0);
}

QS_BUILTIN(F_DsMapFindValue)
{
    DsMutexLock lock;
    if (DsMap* map = MapArg(args)) {
        DsMapElement* element = map->FindElement(&args[1]);
        // The pointer leads into the map's own element, so the copy must be made before the lock
        // is released. A missing key passes null.
        DsResult_Copy(result, element ? &element->value : nullptr);
    }
}

QS_BUILTIN(F_DsMapFindPrevious)
{
    FindKey(result, args, [args](DsMap* map) { return map->FindPrevious(&args[1]); });
}

QS_BUILTIN(F_DsMapFindNext)
{
    // Each step of a walk takes the lock anew, so another thread may change the map between two
    // calls. The place is given by the key in argument 1, not by a stored position.
    FindKey(result, args, [args](DsMap* map) { return map->FindNext(&args[1]); });
}

QS_BUILTIN(F_DsMapFindFirst)
{
    FindKey(result, args, [](DsMap* map) { return map->FindFirst(); });
}

QS_BUILTIN(F_DsMapFindLast)
{
    FindKey(result, args, [](DsMap* map) { return map->FindLast(); });
}

QS_BUILTIN(F_DsMapWrite)
{
    DsMutexLock lock;
    if (DsMap* map = MapArg(args)) DsResult_Text(result, map->Write());
}

QS_BUILTIN(F_DsMapRead)
{
    // Held for the whole read, so built-ins on other threads cannot see the map half filled.
    DsMutexLock lock;
    DsMap* map = MapArg(args);
    if (!map) return;
    const char* text = Arg_String(args, 1);
    map->Read(text, DsArg_LegacyInt(argc, args));
}
