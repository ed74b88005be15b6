#pragma once
// The methods of Array.prototype. The generic ones (join, pop, push,
// reverse, shift, slice, splice, toString, toLocaleString) go through
// "length" and the index names of this; the others read this's element
// store directly, its element count being the length, and skip holes.
//
// sort is a quicksort that turns to a heap sort on a range its partitions
// have failed to shrink (many equal elements, or a comparator that always
// answers the same), so no input makes it recurse without bound or take
// quadratic time. reduce and reduceRight of an array without a present
// element and without an initial value raise TypeError "Reduce of empty
// array with no initial value".
#include "Code/Code_Function.h"

struct ScriptValue;
class KVObjectBase;
class CInstance;

// Adds the methods to Array.prototype (flags writable and configurable).
void JS_InstallArrayMethods(KVObjectBase* prototype);

// Comparators of the sort: -1, 0 or 1, or -4 (an exception is pending) or -5
// (a conversion failed, or the comparison function is no object).
int JS_Array_DefaultCompare(const ScriptValue* compareFn, const ScriptValue* x, const ScriptValue* y);
int JS_Array_UserCompare(const ScriptValue* compareFn, const ScriptValue* x, const ScriptValue* y);
using JSArrayComparator = int (*)(const ScriptValue* compareFn, const ScriptValue* x, const ScriptValue* y);
// Sorts cells first .. last in place: 0, or the comparator's -4 or -5.
int JS_Array_QuickSort(ScriptValue* cells, int32_t first, int32_t last, const ScriptValue* compareFn,
                       JSArrayComparator comparator);
