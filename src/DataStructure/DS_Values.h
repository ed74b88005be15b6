#pragma once
// What every data structure shares: the tolerance of its value comparisons,
// the nested-structure marks of stored handles, and moving value records
// inside growable arrays.
#include <cstdint>

#include "Code/Code_Value.h"

// Tolerance of every comparison a data structure makes.
constexpr double kDsStartPrecision = 1e-08;
extern double DsPrecision;
// Stores |precision|.
void DsSetPrecision(double precision);
// The order of two values within the precision (ValueOrder of
// Code_ValueConvert.h); DsSortOrder places a NaN after every number, for
// sorts and for the least or greatest.
int DsCompare(const ScriptValue* a, const ScriptValue* b);
int DsSortOrder(const ScriptValue* a, const ScriptValue* b);

class DsMap;
class CDS_List;

enum DsNestedKind : int32_t { DS_NESTED_NONE = 0, DS_NESTED_LIST = 1, DS_NESTED_MAP = 2 };
// A real carrying a mark names a nested structure; both marks mean a map.
DsNestedKind DsValue_NestedKind(const ScriptValue* value);
// The handle a marked real names (truncated toward zero).
int32_t DsValue_NestedHandle(const ScriptValue* value);
// Marks a stored real as naming a nested list or map (KIND_NESTED_LIST or
// KIND_NESTED_MAP) and keeps, in its flags word, the generation of the slot
// it names now: the mark holds that structure, not the number.
void DsValue_MarkNested(ScriptValue* value, uint32_t mark);
// The structure a marked value holds; null when it is gone (its slot empty
// or taken by another since) or the value names none of that kind.
DsMap* DsValue_NestedMap(const ScriptValue* value);
CDS_List* DsValue_NestedList(const ScriptValue* value);
// Destroys the structure a marked value holds, when it is still there.
void DsValue_DestroyNested(const ScriptValue* value);
// A value as it leaves a container: a plain real without mark or generation.
void DsValue_Unmark(ScriptValue* value);

// Containers refuse to hold more values than this: a position or size from
// game code must never turn into an allocation the machine cannot make.
constexpr int64_t DS_MAX_VALUES = int64_t{1} << 27;

// Grows a value array to newCapacity slots (new slots are the real 0) and
// re-points the owner links of arrays it holds. False, array unchanged, when
// the size is refused or memory runs out.
bool DsValues_Grow(ScriptValue** items, int32_t* capacity, int64_t newCapacity);
// Room for at least needed slots in an array of *allocated: one too small
// grows by half again at least, so that a container grown a few slots at a
// time moves each value a bounded number of times. False as DsValues_Grow.
bool DsValues_Reserve(ScriptValue** items, int32_t* allocated, int64_t needed);
// Moves a record without touching reference counts; src keeps stale bits.
void DsValue_Move(ScriptValue* dst, ScriptValue* src);
void DsValue_Swap(ScriptValue* a, ScriptValue* b);
// A slot that no longer holds a reference becomes the real 0 (no release).
inline void DsValue_Forget(ScriptValue* value)
{
    *value = ScriptValue_Real(0.0);
}
// Releases every slot of an array and frees it.
void DsValues_Free(ScriptValue* items, int32_t capacity);
