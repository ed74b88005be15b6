/*
 * Builds script results that are one-row arrays. A shared helper clears the result, attaches a new
 * array and sizes its row, and the callers then fill the elements in place from a plain C array.
 * When the helper gives null they stop without writing an element.
 */
#include "Function/Function_RealArray.h"

#include "Code/Code_Value.h"

namespace {
// A new one-row array of count elements in result, null when it cannot be made.
ScriptValue* NewRow(ScriptValue* result, int32_t count)
{
    ScriptValue_SetUndefined(result);
    RefArray* array = RefArray_New(result);
    if (!array) return nullptr;
    result->arr = array;
    result->kind = VALUE_ARRAY;
    if (!RefArray_EnsureRow(array, 0, "Function_RealArray")) return nullptr;
    // The call takes the last column index, so 5 values ask for column 4. A count of 0 skips it,
    // as there is no last column.
    if (count > 0 && !RefArray_EnsureColumn(array, 0, count - 1, "Function_RealArray")) return nullptr;
    return array->rows[0].elements;
}

template <typename T>
void ReturnReals(ScriptValue* result, int32_t count, const T* values)
{
    ScriptValue* row = NewRow(result, count);
    if (!row) return;
    for (int32_t k = 0; k < count; ++k) ScriptValue_SetReal(&row[k], values[k]);
}
}  // namespace

void Function_ReturnRealArray(ScriptValue* result, int32_t count, const double* values)
{
    ReturnReals(result, count, values);
}

void Function_ReturnFloatArray(ScriptValue* result, int32_t count, const float* values)
{
    ReturnReals(result, count, values);
}

void Function_ReturnMixedArray(ScriptValue* result, int32_t count, const MixedValue* values)
{
    ScriptValue* row = NewRow(result, count);
    if (!row) return;
    for (int32_t k = 0; k < count; ++k) {
        if (values[k].text) ScriptValue_SetString(&row[k], values[k].text);
        else ScriptValue_SetReal(&row[k], values[k].real);
    }
}
