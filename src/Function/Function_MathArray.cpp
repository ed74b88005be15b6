// The array built-ins, the kind tests and the conversions. The built-ins get
// bit copies of their arguments, so writes land in the caller's own array.
#include <cstdint>
#include <vector>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Code_ValueIndex.h"
#include "Code/MathEpsilon.h"
#include "Function/Function_MathRoutines.h"

namespace {
bool IsArray(const ScriptValue& v) { return v.Kind() == VALUE_ARRAY; }

int32_t RowLength(const RefArray* array, int64_t row)
{
    return array && row >= 0 && row < array->rowCount ? array->rows[row].length : -1;
}

// The element at row x 32000 + column, or null outside the array.
const ScriptValue* Element(const RefArray* array, int64_t row, int64_t column)
{
    if (column < 0 || column >= RowLength(array, row)) return nullptr;
    return &array->rows[row].elements[column];
}

const ScriptValue* ElementAt(const RefArray* array, int32_t index)
{
    int32_t row, column;
    DecodeArrayIndex(index, &row, &column);
    return Element(array, row, column);
}

// A 2-D position as the one index the arrays use; false when it has none
// (a negative part, or an index beyond 32 bits).
bool Index2D(int64_t row, int64_t column, int32_t* index)
{
    const int64_t i = row * ARRAY_ROW_STRIDE + column;
    if (row < 0 || column < 0 || i > INT32_MAX) return false;
    *index = static_cast<int32_t>(i);
    return true;
}

void SetBool(ScriptValue* result, bool b)
{
    ScriptValue_SetReal(result, b ? 1.0 : 0.0);
    result->kind = VALUE_BOOL;
}

// The setters' checks: the argument count, then an array in argument 0 that has its record.
bool SetterArgumentsOk(int argc, ScriptValue* args, int required, const char* name)
{
    const bool array = argc > 0 && IsArray(args[0]);
    if (argc != required || (array && !args[0].arr)) {
        if (array) FatalRuntimeError("%s :: takes %d arguments", name, required);
        else FatalRuntimeError("%s :: argument 0 is not an array", name);
        return false;
    }
    if (!array) {
        FatalRuntimeError("%s :: argument 0 is not an array", name);
        return false;
    }
    return true;
}

bool Store(ScriptValue* array, int32_t index, const ScriptValue* value)
{
    return ScriptValue_ArraySet(array, value, index);
}

// The old element (the real 0 where there was none) into result, then the store.
void StorePost(ScriptValue* result, ScriptValue* array, bool hasIndex, int32_t index, const ScriptValue* value)
{
    const ScriptValue* old = hasIndex ? ElementAt(array->arr, index) : nullptr;
    if (old) result->Assign(*old);
    else ScriptValue_SetReal(result, 0.0);
    if (hasIndex) Store(array, index, value);
}
}  // namespace

// ---------------------------------------------------------------- kind tests

namespace {
void KindIs(ScriptValue* result, ScriptValue* args, uint32_t kind) { ScriptValue_SetReal(result, args[0].kind == kind ? 1.0 : 0.0); }
}  // namespace

QS_BUILTIN(F_IsBool) { KindIs(result, args, VALUE_BOOL); }
QS_BUILTIN(F_IsReal) { KindIs(result, args, VALUE_REAL); }
QS_BUILTIN(F_IsString) { KindIs(result, args, VALUE_STRING); }
QS_BUILTIN(F_IsArray) { KindIs(result, args, VALUE_ARRAY); }
QS_BUILTIN(F_IsUndefined) { KindIs(result, args, VALUE_UNDEFINED); }
QS_BUILTIN(F_IsInt32) { KindIs(result, args, VALUE_INT32); }
QS_BUILTIN(F_IsInt64) { KindIs(result, args, VALUE_INT64); }
QS_BUILTIN(F_IsPtr) { KindIs(result, args, VALUE_PTR); }
QS_BUILTIN(F_IsVec3) { KindIs(result, args, VALUE_VEC3); }
QS_BUILTIN(F_IsVec4) { KindIs(result, args, VALUE_VEC4); }
QS_BUILTIN(F_IsMatrix) { KindIs(result, args, VALUE_VEC44); }

QS_BUILTIN(F_TypeOf)
{
    ScriptValue_SetString(result, ScriptValue_KindName(&args[0]));
}

// ---------------------------------------------------------------- conversions

namespace {
// An array converts through its element [0][0], read without writing to it.
const ScriptValue* ConversionSource(const ScriptValue& v, const ScriptValue& zero)
{
    if (!IsArray(v)) return &v;
    const ScriptValue* first = Element(v.arr, 0, 0);
    return first ? first : &zero;
}
}  // namespace

QS_BUILTIN(F_Real)
{
    const ScriptValue zero = ScriptValue_Real(0.0);
    ScriptValue source = *ConversionSource(args[0], zero);
    ScriptValue_SetReal(result, ScriptValue_ToReal(&source));
}

QS_BUILTIN(F_Int64)
{
    const ScriptValue zero = ScriptValue_Real(0.0);
    ScriptValue source = *ConversionSource(args[0], zero);
    const int64_t v = ScriptValue_ToInt64(&source);
    ScriptValue_SetUndefined(result);
    result->i64 = v;
    result->kind = VALUE_INT64;
}

QS_BUILTIN(F_Ptr)
{
    const ScriptValue zero = ScriptValue_Real(0.0);
    ScriptValue source = *ConversionSource(args[0], zero);
    const intptr_t v = ScriptValue_ToPointer(&source);
    ScriptValue_SetUndefined(result);
    result->ptr = reinterpret_cast<void*>(v);
    result->kind = VALUE_PTR;
}

// ---------------------------------------------------------------- measuring and reading

QS_BUILTIN(F_ArrayLength1D)
{
    const int32_t length = IsArray(args[0]) ? RowLength(args[0].arr, 0) : -1;
    ScriptValue_SetReal(result, length > 0 ? length : 0);
}

QS_BUILTIN(F_ArrayLength2D)
{
    const bool array = IsArray(args[0]);
    const int32_t row = Arg_Int32(args, 1);
    const int32_t length = array ? RowLength(args[0].arr, row) : -1;
    ScriptValue_SetReal(result, length > 0 ? length : 0);
}

QS_BUILTIN(F_ArrayHeight2D)
{
    const bool counted = argc == 1 && IsArray(args[0]) && args[0].arr;
    ScriptValue_SetReal(result, counted ? args[0].arr->rowCount : 0);
}

QS_BUILTIN(F_ArrayGet)
{
    if (!IsArray(args[0]) || !args[0].arr) return;
    const RefArray* array = args[0].arr;
    const int32_t index = Arg_Int32(args, 1);
    if (const ScriptValue* e = ElementAt(array, index)) {
        result->Assign(*e);
        return;
    }
    int32_t row, column;
    DecodeArrayIndex(index, &row, &column);
    FatalRuntimeError("array_get :: Index [%d,%d] out of range [%d,%d]", row, column, array->rowCount,
                      RowLength(array, row));
}

QS_BUILTIN(F_ArrayGet2D)
{
    if (argc != 3 || !IsArray(args[0]) || !args[0].arr) return;
    const ScriptValue* e = Element(args[0].arr, Arg_Int32(args, 1), Arg_Int32(args, 2));
    if (e) result->Assign(*e);
    else ScriptValue_SetReal(result, 0.0);
}

// ---------------------------------------------------------------- writing

QS_BUILTIN(F_ArraySet)
{
    if (SetterArgumentsOk(argc, args, 3, "array_set")) Store(&args[0], Arg_Int32(args, 1), &args[2]);
}

QS_BUILTIN(F_ArraySetPre)
{
    if (!SetterArgumentsOk(argc, args, 3, "array_set")) return;
    Store(&args[0], Arg_Int32(args, 1), &args[2]);
    result->Assign(args[2]);
}

QS_BUILTIN(F_ArraySetPost)
{
    if (argc != 3) {
        FatalRuntimeError("array_set :: takes 3 arguments");
        return;
    }
    if (!IsArray(args[0]) || !args[0].arr) {
        FatalRuntimeError("trying to index a variable which is not an array");
        return;
    }
    StorePost(result, &args[0], true, Arg_Int32(args, 1), &args[2]);
}

QS_BUILTIN(F_ArraySet2D)
{
    if (!SetterArgumentsOk(argc, args, 4, "array_set_2d")) return;
    int32_t index;
    if (Index2D(Arg_Int32(args, 1), Arg_Int32(args, 2), &index)) Store(&args[0], index, &args[3]);
}

QS_BUILTIN(F_ArraySet2DPre)
{
    if (!SetterArgumentsOk(argc, args, 4, "array_set_2d")) return;
    int32_t index;
    if (Index2D(Arg_Int32(args, 1), Arg_Int32(args, 2), &index)) Store(&args[0], index, &args[3]);
    result->Assign(args[3]);
}

QS_BUILTIN(F_ArraySet2DPost)
{
    if (!SetterArgumentsOk(argc, args, 4, "array_set_2d")) return;
    int32_t index = 0;
    const bool hasIndex = Index2D(Arg_Int32(args, 1), Arg_Int32(args, 2), &index);
    StorePost(result, &args[0], hasIndex, index, &args[3]);
}

namespace {
void NewEmptyArray(ScriptValue* result)
{
    ScriptValue_SetUndefined(result);
    result->kind = VALUE_ARRAY;
    result->arr = RefArray_New(result);
}
}  // namespace

QS_BUILTIN(F_ArrayCreate)
{
    NewEmptyArray(result);
    if (!result->arr || argc < 1) return;
    const int32_t size = Arg_Int32(args, 0);
    if (size <= 0) return;
    const ScriptValue zero = ScriptValue_Real(0.0);
    // The last element first: every row then has its full length at once.
    // Each store's refusal is reported (fatal); the rest would only be
    // refused in turn, and what was made goes back for the game's end.
    const int32_t first = argc < 2 ? size - 1 : 0;
    for (int32_t i = size - 1; i >= first; --i) {
        if (!Store(result, i, argc < 2 ? &zero : &args[1])) {
            NewEmptyArray(result);
            return;
        }
    }
}

// ---------------------------------------------------------------- comparing and copying

QS_BUILTIN(F_ArrayEquals)
{
    if (argc != 2) {
        FatalRuntimeError("array_equals :: takes 2 arguments");
        return;
    }
    if (!IsArray(args[0]) || !IsArray(args[1])) {
        FatalRuntimeError(IsArray(args[0]) ? "array_equals :: argument 1 is not an array"
                                        : "array_equals :: argument 0 is not an array");
        return;
    }
    const RefArray* x = args[0].arr;
    const RefArray* y = args[1].arr;
    const int32_t rows = x ? x->rowCount : 0;
    bool equal = rows == (y ? y->rowCount : 0);
    for (int32_t row = 0; equal && row < rows; ++row) {
        const RefArrayRow& rx = x->rows[row];
        const RefArrayRow& ry = y->rows[row];
        equal = rx.length == ry.length;
        for (int32_t c = 0; equal && c < rx.length; ++c) {
            equal = Value_CompareEpsilon(&ry.elements[c], &rx.elements[c], MathEpsilon) == 0;
        }
    }
    SetBool(result, equal);
}

// Copies n elements from source index s on to destination index d on. The
// source elements are taken before anything is stored, so a copy within one
// array behaves like a move whichever way the ranges overlap, and the
// destination may grow (and move its rows) freely. Source elements that do not
// exist are not stored.
QS_BUILTIN(F_ArrayCopy)
{
    if (argc != 5) {
        FatalRuntimeError("array_copy :: takes 5 arguments");
        return;
    }
    if (!IsArray(args[0]) || !IsArray(args[2])) {
        FatalRuntimeError(IsArray(args[0]) ? "array_copy :: argument 2 is not an array"
                                        : "array_copy :: argument 0 is not an array");
        return;
    }
    if (!args[0].arr) {
        FatalRuntimeError("array_copy :: takes 5 arguments");
        return;
    }
    const int64_t d = Arg_Int32(args, 1);
    const int64_t s = Arg_Int32(args, 3);
    const int64_t n = Arg_Int32(args, 4);
    const RefArray* source = args[2].arr;
    if (n <= 0 || !source) return;
    // No element lies at or beyond the end of the source's last row.
    const int64_t sourceEnd = static_cast<int64_t>(source->rowCount) * ARRAY_ROW_STRIDE;
    struct Pending {
        int32_t index;
        ScriptValue value;
    };
    std::vector<Pending> pending;
    for (int64_t k = s < 0 ? -s : 0; k < n && s + k < sourceEnd; ++k) {
        const ScriptValue* e = ElementAt(source, static_cast<int32_t>(s + k));
        const int64_t to = d + k;
        if (!e || to < 0 || to > INT32_MAX) continue;
        Pending p{static_cast<int32_t>(to), ScriptValue_Undefined()};
        p.value.Assign(*e);
        pending.push_back(p);
    }
    for (Pending& p : pending) {
        Store(&args[0], p.index, &p.value);
        ScriptValue_SetUndefined(&p.value);
    }
}
