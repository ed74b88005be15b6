/*
 * Compares, marks, moves and frees the value records that data structures store. A stored real can
 * hold a nested list or map: marking it puts the slot's current generation in its flags, and later
 * lookups hand handle and generation together to the handle table. The array functions work on a
 * pointer and a capacity that the caller keeps. Where a record changes address, the owner link of
 * an array it owns is moved with it.
 */
#include "DataStructure/DS_Values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/MemoryManager.h"
#include "Code/Code_ValueConvert.h"
#include "DataStructure/DS_Handles.h"

double DsPrecision = kDsStartPrecision;

void DsSetPrecision(double precision)
{
    DsPrecision = std::fabs(precision);
}

int DsCompare(const ScriptValue* a, const ScriptValue* b)
{
    return Value_CompareEpsilon(a, b, DsPrecision);
}

int DsSortOrder(const ScriptValue* a, const ScriptValue* b)
{
    return Value_SortOrder(a, b, DsPrecision);
}

DsNestedKind DsValue_NestedKind(const ScriptValue* value)
{
    if (value->Kind() != VALUE_REAL) return DS_NESTED_NONE;
    if (value->kind & KIND_NESTED_MAP) return DS_NESTED_MAP;
    if (value->kind & KIND_NESTED_LIST) return DS_NESTED_LIST;
    return DS_NESTED_NONE;
}

int32_t DsValue_NestedHandle(const ScriptValue* value)
{
    return DoubleToInt32(value->real);
}

void DsValue_MarkNested(ScriptValue* value, uint32_t mark)
{
    value->kind |= mark;
    // Only a real names a structure; other kinds keep their flags.
    const DsNestedKind kind = DsValue_NestedKind(value);
    if (kind == DS_NESTED_NONE) return;
    const int32_t handle = DsValue_NestedHandle(value);
    DsMutexLock lock;
    value->flags = kind == DS_NESTED_MAP ? DsMapTable.Generation(handle) : DsListTable.Generation(handle);
}

DsMap* DsValue_NestedMap(const ScriptValue* value)
{
    if (DsValue_NestedKind(value) != DS_NESTED_MAP) return nullptr;
    return DsMapTable.GetHeld(DsValue_NestedHandle(value), value->flags);
}

CDS_List* DsValue_NestedList(const ScriptValue* value)
{
    if (DsValue_NestedKind(value) != DS_NESTED_LIST) return nullptr;
    return DsListTable.GetHeld(DsValue_NestedHandle(value), value->flags);
}

void DsValue_DestroyNested(const ScriptValue* value)
{
    // The lookup comes first because the handle alone may by now name another structure, which
    // must be left alone.
    if (DsValue_NestedMap(value)) DsMap_Destroy(DsValue_NestedHandle(value));
    else if (DsValue_NestedList(value)) DsList_Destroy(DsValue_NestedHandle(value));
}

void DsValue_Unmark(ScriptValue* value)
{
    // The kind test needs the marks, so flags is cleared before they are removed. Values that
    // aren't marked reals keep their flags.
    if (DsValue_NestedKind(value) != DS_NESTED_NONE) value->flags = 0;
    value->kind &= ~(KIND_NESTED_LIST | KIND_NESTED_MAP);
}

bool DsValues_Grow(ScriptValue** items, int32_t* capacity, int64_t newCapacity)
{
    if (newCapacity <= *capacity) return true;
    if (newCapacity > DS_MAX_VALUES) return false;
    ScriptValue* old = *items;
    const size_t bytes = static_cast<size_t>(newCapacity) * sizeof(ScriptValue);
    auto* grown = static_cast<ScriptValue*>(QS_REALLOC(old, bytes));
    if (!grown) {
        Code_ReportOutOfMemory("data structure", bytes);
        return false;
    }
    // The memory manager zero-fills grown memory only past the old block;
    // slots past the old capacity must read as the real 0.
    std::memset(static_cast<void*>(grown + *capacity), 0,
                static_cast<size_t>(newCapacity - *capacity) * sizeof(ScriptValue));
    // Owner links still hold addresses in the old block, so they are matched against its old
    // address, kept as a number since the block may be gone.
    ScriptValue_FixOwnersAfterMove(grown, reinterpret_cast<uintptr_t>(old), *capacity);
    *items = grown;
    *capacity = static_cast<int32_t>(newCapacity);
    return true;
}

bool DsValues_Reserve(ScriptValue** items, int32_t* allocated, int64_t needed)
{
    if (needed <= *allocated) return true;
    const int64_t grown = int64_t{*allocated} + *allocated / 2;
    // From 8 slots, a need of 9 gives 12 and a need of 20 gives 20. The half-again size is capped
    // at the limit, so a need that still fits isn't refused.
    return DsValues_Grow(items, allocated, std::max(needed, std::min(grown, DS_MAX_VALUES)));
}

void DsValue_Move(ScriptValue* dst, ScriptValue* src)
{
    *dst = *src;
    if (dst->Kind() == VALUE_ARRAY && dst->arr && dst->arr->owner == src) dst->arr->owner = dst;
}

void DsValue_Swap(ScriptValue* a, ScriptValue* b)
{
    if (a == b) return;
    // Ownership has to be read before the records trade places. An array that its record doesn't
    // own keeps its owner link.
    const bool aOwns = a->Kind() == VALUE_ARRAY && a->arr && a->arr->owner == a;
    const bool bOwns = b->Kind() == VALUE_ARRAY && b->arr && b->arr->owner == b;
    ScriptValue held = *a;
    *a = *b;
    *b = held;
    if (aOwns) b->arr->owner = b;
    if (bOwns) a->arr->owner = a;
}

void DsValues_Free(ScriptValue* items, int32_t capacity)
{
    if (!items) return;
    // Runs over the full capacity, so spare slots must hold valid records too; the zero fill in
    // DsValues_Grow provides them.
    for (int32_t i = 0; i < capacity; ++i) ScriptValue_SetUndefined(&items[i]);
    QS_FREE(items);
}
