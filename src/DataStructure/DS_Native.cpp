/*
 * Lets native code create, fill and empty script data structures by handle. Each creator builds an
 * object, stores it in its handle table and returns the slot's handle, or -1. The adders turn C
 * types into ScriptValues. Map adds mostly go through AddToMap, which does lookup and insertion
 * under one lock and then releases the pair. List and queue calls look the handle up without
 * taking the lock here.
 */
#include "DataStructure/DS_Native.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "DataStructure/DS_Grid.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Queue.h"
#include "DataStructure/DS_Stack.h"

namespace {
// Takes no lock itself, so a caller that needs one must already hold it, as DsMap_Create does. The
// constructor arguments are passed by value.
template <typename T, typename... Args>
int32_t CreateIn(DsHandleTable<T>& table, Args... args)
{
    T* structure = new (std::nothrow) T(args...);
    if (!structure) return -1;
    const int32_t handle = table.Store(structure);
    // A negative handle means the table did not take the structure, so it still belongs to this
    // function.
    if (handle < 0) delete structure;
    return handle;
}

CDS_List* ListOrReport(int32_t handle)
{
    CDS_List* list = DsListTable.Get(handle);
    if (!list) Ds_ReportBadHandle();
    return list;
}

// Adds key/value to a map, reporting a bad handle when asked to. The key and
// the value are released here.
bool AddToMap(int32_t handle, ScriptValue key, ScriptValue value, bool report)
{
    bool added = false;
    {
        // Lookup and add share one lock, so the map cannot be destroyed between them by a thread
        // that takes DsMutex. The block ends before the pair is released, which keeps that work
        // outside the lock.
        DsMutexLock lock;
        if (DsMap* map = DsMapTable.Get(handle))
            added = map->Add(&key, &value);
        else if (report)
            Ds_ReportBadHandle();
    }
    // Runs on every path, including a bad handle or a key already present, so callers hand the
    // pair over and must not release it themselves.
    ScriptValue_SetUndefined(&key);
    ScriptValue_SetUndefined(&value);
    return added;
}

ScriptValue StringValue(const char* text)
{
    ScriptValue value = ScriptValue_Undefined();
    // A null text becomes the empty string, so a null key passed to the DsMap_Add functions files
    // its value under "".
    ScriptValue_InitString(&value, text ? text : "");
    return value;
}
}  // namespace

int32_t DsList_Create()
{
    return CreateIn(DsListTable);
}

int32_t DsMap_Create()
{
    return DsMap_Create(DsMap::DEFAULT_BUCKETS);
}

int32_t DsMap_Create(int32_t buckets)
{
    DsMutexLock lock;
    return CreateIn(DsMapTable, buckets);
}

int32_t DsStack_Create()
{
    return CreateIn(DsStackTable);
}

int32_t DsGrid_Create(int32_t width, int32_t height)
{
    if (!DsGrid::SizeAllowed(width, height)) return -1;
    const int32_t handle = CreateIn(DsGridTable, width, height);
    // The constructor cannot return a failure, so a width other than the one asked for is the sign
    // of it. By then the grid is already in the table, hence the destroy by handle instead of a
    // plain delete.
    if (handle >= 0 && DsGridTable.slots[handle]->Width() != width) {
        DsGrid_Destroy(handle);  // its cells could not be allocated
        return -1;
    }
    return handle;
}

void DsList_AddInt64Value(int32_t list, int64_t value)
{
    if (CDS_List* target = ListOrReport(list)) {
        ScriptValue v = ScriptValue_Undefined();
        // Written straight into the integer field: a trip through a double would lose digits above
        // 2^53, turning 9007199254740993 into 9007199254740992.
        v.i64 = value;
        v.kind = VALUE_INT64;
        target->Add(&v);
    }
}

void DsList_AddMapValue(int32_t list, int32_t map)
{
    // With a bad list handle nothing is appended, so the map stays with the caller.
    if (CDS_List* target = ListOrReport(list)) {
        ScriptValue v = ScriptValue_Real(map);
        DsValue_MarkNested(&v, KIND_NESTED_MAP);
        target->Add(&v);
    }
}

void DsList_Clear(int32_t list)
{
    if (CDS_List* target = ListOrReport(list)) target->Clear();
}

void DsMap_AddRealValue(int32_t map, const char* key, double value)
{
    AddToMap(map, StringValue(key), ScriptValue_Real(value), true);
}

void DsMap_AddIntValue(int32_t map, const char* key, int32_t value)
{
    AddToMap(map, StringValue(key), ScriptValue_Real(value), true);
}

void DsMap_AddInt64Value(int32_t map, const char* key, int64_t value)
{
    ScriptValue v = ScriptValue_Undefined();
    v.i64 = value;
    v.kind = VALUE_INT64;
    AddToMap(map, StringValue(key), v, true);
}

void DsMap_AddStringValue(int32_t map, const char* key, const char* value)
{
    AddToMap(map, StringValue(key), StringValue(value), true);
}

void DsMap_AddOwnedStringValue(int32_t map, const char* key, char* value)
{
    // strlen needs a real text, so null takes the copying path with "".
    if (!value) return DsMap_AddStringValue(map, key, "");
    ScriptValue v = ScriptValue_Undefined();
    // Ownership moves here, before the add is tried. The caller must not use or free the text
    // afterwards, even if the key was present or the handle was bad.
    ScriptValue_AdoptString(&v, value, std::strlen(value));
    AddToMap(map, StringValue(key), v, true);
}

void DsMap_AddListValue(int32_t map, const char* key, int32_t list)
{
    ScriptValue v = ScriptValue_Real(list);
    DsValue_MarkNested(&v, KIND_NESTED_LIST);
    AddToMap(map, StringValue(key), v, true);
}

void DsMap_Clear(int32_t map)
{
    DsMutexLock lock;
    if (DsMap* target = DsMapTable.Get(map))
        target->Clear();
    else
        Ds_ReportBadHandle();
}

bool DsMap_LockedAddString(int32_t map, const char* key, const char* value)
{
    return AddToMap(map, StringValue(key), StringValue(value), false);
}

bool DsMap_LockedAddReal(int32_t map, const char* key, double value)
{
    return AddToMap(map, StringValue(key), ScriptValue_Real(value), false);
}

int32_t DsMap_CreateFromTriples(int32_t n, ...)
{
    // Nothing else can reach the map until it is published, so it is filled
    // without the lock.
    auto* map = new (std::nothrow) DsMap(DsMap::DEFAULT_BUCKETS);
    if (!map) return -1;
    va_list triples;
    va_start(triples, n);
    // Variadic arguments are not converted to the types read here, so each real must be passed as
    // a double (5.0, not 5) and an absent text as a null pointer. The triple "id", 5.0, null
    // stores the real 5; with "x" in place of null it stores the text "x".
    for (int32_t i = 0; i < n; ++i) {
        const char* key = va_arg(triples, const char*);
        const double real = va_arg(triples, double);
        const char* text = va_arg(triples, const char*);
        map->AddRealOrString(key, real, text);
    }
    va_end(triples);
    int32_t handle;
    {
        DsMutexLock lock;
        handle = DsMapTable.Store(map);
    }
    // The map was never published, so no other thread can hold it and it can be deleted without
    // the lock.
    if (handle < 0) delete map;
    return handle;
}

bool DsMap_TryAddReal(int32_t map, const char* key, double value)
{
    if (!key) return false;
    // The add happens under the lock too: another thread may be filling or
    // destroying the same map.
    DsMutexLock lock;
    DsMap* target = DsMapTable.Get(map);
    if (!target) return false;
    // The null text selects the real. The outcome of the add is not looked at, so an existing key
    // still gives true.
    target->AddRealOrString(key, value, nullptr);
    return true;
}

DsMap* DsMap_FromIndex(int32_t map)
{
    DsMutexLock lock;
    return DsMapTable.Get(map);
}

namespace {
CDS_Queue* QueueOrReport(int32_t handle)
{
    CDS_Queue* queue = DsQueueTable.Get(handle);
    if (!queue) Ds_ReportBadHandle();
    return queue;
}
}  // namespace

int32_t DsQueue_Create()
{
    return CreateIn(DsQueueTable);
}

void DsQueue_Clear(int32_t queue)
{
    if (queue < 0) return;
    if (CDS_Queue* target = QueueOrReport(queue)) target->Clear();
}

void DsQueue_Dequeue(int32_t queue, ScriptValue* result)
{
    // A negative or bad handle leaves result as it was; only an empty queue sets it to undefined.
    if (queue < 0) return;
    CDS_Queue* target = QueueOrReport(queue);
    if (!target) return;
    if (const ScriptValue* value = target->Dequeue()) {
        ScriptValue held = *value;
        // The nested mark is taken off the local copy, and result is assigned from that copy, so
        // it receives the handle as an ordinary value.
        DsValue_Unmark(&held);
        result->Assign(held);
    } else {
        ScriptValue_SetUndefined(result);
    }
}

void DsQueue_EnqueueValues(int32_t queue, int32_t n, ...)
{
    if (queue < 0) return;
    // One built-in call per pair, so a bad handle is reported for each.
    CDS_Queue* target = DsQueueTable.Get(queue);
    va_list pairs;
    va_start(pairs, n);
    for (int32_t i = 0; i < n; ++i) {
        const double real = va_arg(pairs, double);
        void* pointer = va_arg(pairs, void*);
        // Both arguments of a pair are read before the target is checked, which keeps the list in
        // step. The pair 2.5, null enqueues the real 2.5; with a pointer given, the real is
        // ignored.
        ScriptValue value = ScriptValue_Real(real);
        if (pointer) {
            value.ptr = pointer;
            value.kind = VALUE_PTR;
        }
        if (target)
            target->Enqueue(&value);
        else
            Ds_ReportBadHandle();
    }
    va_end(pairs);
}

int32_t DsQueue_Size(int32_t queue)
{
    if (queue < 0) return 0;
    CDS_Queue* target = QueueOrReport(queue);
    return target ? target->Size() : 0;
}
