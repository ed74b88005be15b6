// The text form of values.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Base/ErrorReport.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Base/HeapTextBuilder.h"
#include "Base/IntegerText.h"

namespace {
// Cycle guard: every call counts a visit; records visited since the outermost
// call began (mark >= generation) print only their braces.
uint32_t s_visitCounter = 0;
// How many ScriptValue_AppendText calls are active. Each return path must lower it again: if it
// stayed above zero, the next conversion would keep the old generation and skip arrays and objects
// printed earlier.
int32_t s_depth = 0;
// The visit counter as it stood when the outermost call began. With a generation of 8, an array
// marked 5 was last printed by an earlier conversion and prints in full; one marked 8 or more has
// been reached in this one.
uint32_t s_generation = 0;
bool s_cutReported = false;  // the text of the value being converted was cut and said so

// Both bounds are exact doubles: -2^63 fits an int64 and is let in, 2^63 does not and is kept out,
// so a cast after this test is defined. NaN and the infinities fail the comparisons.
bool IsIntegral64(double d)
{
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::trunc(d) == d;
}

// The length of what snprintf left in a kNumberTextSize buffer: a longer
// text (a huge number's "%.2f") is cut there.
int Printed(int written) { return written < 0 ? 0 : written < kNumberTextSize ? written : kNumberTextSize - 1; }

// One row holding 1 and 2 gives "{ { 1,2 },  }", since each row ends in a comma, the last one too.
// The mark is set before the elements are walked, which ends the recursion when an array contains
// itself. An array met twice side by side also prints its rows only the first time.
void AppendArray(char** cursor, char** start, int32_t* capacity, RefArray* array)
{
    AppendTextGrow(cursor, start, capacity, "{ ");
    if (array && array->visitMark < s_generation) {
        array->visitMark = s_visitCounter;
        for (int32_t r = 0; r < array->rowCount; ++r) {
            const RefArrayRow& row = array->rows[r];
            AppendTextGrow(cursor, start, capacity, "{ ");
            for (int32_t c = 0; c < row.length; ++c) {
                if (c > 0) AppendTextGrow(cursor, start, capacity, ",");
                ScriptValue_AppendText(cursor, start, capacity, &row.elements[c]);
            }
            AppendTextGrow(cursor, start, capacity, " }, ");
        }
    }
    AppendTextGrow(cursor, start, capacity, " }");
}

void AppendObject(char** cursor, char** start, int32_t* capacity, KVObjectBase* object)
{
    if (!object) {
        AppendTextGrow(cursor, start, capacity, "null");
        return;
    }
    if (object->m_visitMark >= s_generation) return;
    // Marked before toString runs, because that call may convert the same object again. The depth
    // is still above zero then, so the generation holds and the inner visit adds nothing.
    object->m_visitMark = s_visitCounter;
    ScriptValue method = ScriptValue_Undefined();
    JS_Object_GetProperty(object, &method, "toString");
    if (method.Kind() != VALUE_UNSET && JS_IsCallable(&method)) {
        ScriptValue result = ScriptValue_Undefined();
        JS_CallValue(object, &result, &method, 0, nullptr);
        if (const char* text = ScriptValue_StringText(&result)) AppendTextGrow(cursor, start, capacity, text);
        // The result is released only after its text has been copied into the buffer.
        ScriptValue_SetUndefined(&result);
    }
    if (method.Kind() != VALUE_UNSET) ScriptValue_SetUndefined(&method);
}
}  // namespace

int ScriptValue_NumberText(const ScriptValue* value, char* number)
{
    switch (value->Kind()) {
    case VALUE_REAL:
        // NaN is spelled out here because printf's spelling differs between C libraries; the 4
        // bytes include the terminator.
        if (std::isnan(value->real)) {
            std::memcpy(number, "NaN", 4);
            return 3;
        }
        // Whole numbers take the integer path and show no decimals: 3.0 gives "3", while 2.5 goes
        // on to "2.50".
        if (IsIntegral64(value->real)) return IntegerToText(number, static_cast<int64_t>(value->real));
        return Printed(std::snprintf(number, kNumberTextSize, "%.2f", value->real));
    case VALUE_PTR:
        return Printed(std::snprintf(number, kNumberTextSize, "%p", value->ptr));
    case VALUE_INT32:
        return IntegerToText(number, value->i32);
    case VALUE_INT64:
        return IntegerToText(number, value->i64);
    case VALUE_BOOL:
        number[0] = value->real == 0.0 ? '0' : '1';
        number[1] = 0;
        return 1;
    default:
        return -1;
    }
}

// cursor, start and capacity describe one growing block and change together. The block may start
// out null with capacity 0. text must not point into the block, which can move before the copy.
// When the text cannot be added, all three stay as they were.
char* AppendTextGrow(char** cursor, char** start, int32_t* capacity, const char* text)
{
    size_t used = *start ? static_cast<size_t>(*cursor - *start) : 0;
    size_t n = std::strlen(text);
    if (used + n + 1 > static_cast<size_t>(*capacity)) {
        // The capacity is a 32-bit count: a text that would pass it is not
        // appended, and the cut reported once for the value being converted.
        constexpr size_t kLargest = INT32_MAX;
        size_t needed = used + n + 1 + 1;
        if (needed > kLargest) {
            if (!s_cutReported) String_ReportTooLong();
            s_cutReported = true;
            return *cursor;
        }
        // Doubling keeps repeated appends cheap. With capacity 256, 250 bytes used and 10 to add,
        // 262 are needed and the block grows to 512. From capacity 0 the needed size wins, and a
        // doubling past the 32-bit limit is held at that limit.
        size_t grown = static_cast<size_t>(*capacity) * 2;
        size_t newCapacity = grown < needed ? needed : grown > kLargest ? kLargest : grown;
        auto* block = static_cast<char*>(Code_ReallocMemory(*start, newCapacity));
        if (!block) return *cursor;
        std::memset(block + used, 0, newCapacity - used);
        *start = block;
        *capacity = static_cast<int32_t>(newCapacity);
        *cursor = block + used;
    }
    // The terminator is copied too and the cursor stops on it, so the next append overwrites it
    // and the text is always terminated.
    std::memcpy(*cursor, text, n + 1);
    *cursor += n;
    return *cursor;
}

void ScriptValue_AppendText(char** cursor, char** start, int32_t* capacity, const ScriptValue* value)
{
    ++s_visitCounter;
    if (s_depth++ == 0) {
        // Only the outermost call starts a generation; nested calls for elements, or from a
        // toString, share its marks and its single report of a cut.
        s_generation = s_visitCounter;
        s_cutReported = false;
    }
    char number[kNumberTextSize];
    const int length = ScriptValue_NumberText(value, number);
    if (length >= 0) {
        AppendTextGrow(cursor, start, capacity, number);
        --s_depth;
        return;
    }
    switch (value->Kind()) {
    case VALUE_STRING:
        if (const char* text = ScriptValue_StringText(value)) AppendTextGrow(cursor, start, capacity, text);
        break;
    case VALUE_ARRAY:
        AppendArray(cursor, start, capacity, value->arr);
        break;
    case VALUE_UNDEFINED:
        AppendTextGrow(cursor, start, capacity, "undefined");
        break;
    case VALUE_OBJECT:
        AppendObject(cursor, start, capacity, value->obj);
        break;
    case VALUE_UNSET:
        FatalRuntimeError("STRING argument is unset");
        break;
    default:
        break;
    }
    --s_depth;
}

void TextBuilder_AppendValue(HeapTextBuilder* builder, const ScriptValue* value)
{
    int32_t scratchCapacity = 256;
    auto* scratch = static_cast<char*>(Code_AllocMemory(static_cast<size_t>(scratchCapacity)));
    if (!scratch) return;
    // An empty text from the start, so a value that appends nothing still leaves a valid string
    // for the builder.
    scratch[0] = 0;
    char* cursor = scratch;
    ScriptValue_AppendText(&cursor, &scratch, &scratchCapacity, value);
    builder->Append(scratch);
    // The conversion may have moved the block; scratch was updated through its address and is the
    // one to free.
    Code_FreeMemory(scratch);
}

char* ValueToNewString(const ScriptValue* value)
{
    // A number's text is known before anything is allocated: one block of its size.
    char number[kNumberTextSize];
    const int length = ScriptValue_NumberText(value, number);
    if (length >= 0) {
        auto* text = static_cast<char*>(Code_AllocMemory(static_cast<size_t>(length) + 1));
        if (text) std::memcpy(text, number, static_cast<size_t>(length) + 1);
        return text;
    }
    char* start = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    // Appending nothing to a null block allocates it, so a value without text comes back as an
    // empty string rather than null.
    AppendTextGrow(&cursor, &start, &capacity, "");
    ScriptValue_AppendText(&cursor, &start, &capacity, value);
    return start;
}
