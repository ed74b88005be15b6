/*
 * Converts script values to plain numbers and pointers, hashes them, orders them and adds them in
 * place. The converters switch on the kind and take an array through its element [0][0], which
 * they fetch for writing, so converting can create that element or clone a shared array. Kinds
 * without a conversion go to FatalRuntimeError, followed by a 0 result. Comparisons yield an
 * ORDER_ code, which Value_OrderHolds turns into the answer of one operator and Value_SortOrder
 * into an order that has a place for NaN. AddAssign builds on the converters and lets the left
 * operand's kind decide.
 */
#include "Code/Code_ValueConvert.h"

#include "Base/CRC32.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Base/ErrorReport.h"

namespace {
// Indexed by ScriptValueKind, so the order must follow that enum from 0 to 14. VALUE_UNSET lies
// far outside and is named "unknown".
const char* const kKindNames[] = {
    "number", "string", "array", "ptr",   "vec3",  "undefined", "object",   "int32",
    "vec4",   "vec44",  "int64", "accessor", "null", "bool",      "iterator",
};

bool IsNumberOrBool(uint32_t kind) { return kind == VALUE_REAL || kind == VALUE_BOOL; }

// The text's base-10 long as a 32-bit platform reads it (saturating).
int32_t ParseInt32(const char* text)
{
    // Parsing stops at the first character that is no digit, so "12abc" gives 12 and a text
    // without a leading number gives 0. "3000000000" is cut to INT32_MAX.
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Element [0][0], created when missing; an array shared with a value that
// is not its owner is cloned first.
ScriptValue* FirstElement(ScriptValue* value) { return ScriptValue_ArrayElementForWrite(value, 0); }
}  // namespace

int64_t DoubleToInt64(double d)
{
    // Casting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
    // answered first. The upper test uses >= because 2^63 itself no longer fits, the lower one <
    // because -2^63 does.
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}

float DoubleToFloat(double d)
{
    // The largest finite float, written as a double. Anything beyond becomes an infinity
    // explicitly; NaN fails both tests and passes through the cast.
    constexpr double kMax = 3.4028234663852886e38;
    if (d > kMax) return INFINITY;
    if (d < -kMax) return -INFINITY;
    return static_cast<float>(d);
}

double ScriptValue_ToReal(ScriptValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real;
    case VALUE_STRING: {
        const char* text = ScriptValue_StringText(value);
        // Reads the leading number and ignores the rest: "12.5px" gives 12.5, and a text that
        // starts with no number gives 0.
        return text ? std::atof(text) : 0.0;
    }
    case VALUE_ARRAY: {
        ScriptValue* e = FirstElement(value);
        // The element may itself be an array, hence the recursion. A missing element is created as
        // the real 0, so an empty array converts to 0 and has one element afterwards.
        return e ? ScriptValue_ToReal(e) : 0.0;
    }
    case VALUE_INT32:
        return value->i32;
    case VALUE_INT64:
        return static_cast<double>(value->i64);
    case VALUE_UNDEFINED:
        return 0.0;
    case VALUE_UNSET:
        FatalRuntimeError("REAL argument is unset");
        return 0.0;
    default:
        FatalRuntimeError("REAL argument incorrect type %d", static_cast<int>(value->Kind()));
        return 0.0;
    }
}

int32_t ScriptValue_ToInt32(ScriptValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return DoubleToInt32(value->real);
    case VALUE_STRING: {
        const char* text = ScriptValue_StringText(value);
        return text ? ParseInt32(text) : 0;
    }
    case VALUE_ARRAY: {
        ScriptValue* e = FirstElement(value);
        return e ? ScriptValue_ToInt32(e) : 0;
    }
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_INT64:
        // Keeps the low 32 bits without saturating: the int64 4294967297 becomes 1, while the
        // string "4294967297" becomes INT32_MAX.
        return static_cast<int32_t>(static_cast<uint32_t>(value->i64));
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_UNSET:
        FatalRuntimeError("I32 argument is unset");
        return 0;
    default:
        FatalRuntimeError("I32 argument incorrect type %d", static_cast<int>(value->Kind()));
        return 0;
    }
}

int64_t ScriptValue_ToInt64(ScriptValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return DoubleToInt64(value->real);
    case VALUE_STRING: {
        const char* text = ScriptValue_StringText(value);
        return text ? std::strtoll(text, nullptr, 10) : 0;
    }
    case VALUE_ARRAY: {
        ScriptValue* e = FirstElement(value);
        return e ? ScriptValue_ToInt64(e) : 0;
    }
    case VALUE_PTR:
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(value->ptr));
    case VALUE_INT32:
        // Reads the 32-bit member so that the sign extends; the upper half of the payload is no
        // part of an int32.
        return value->i32;
    case VALUE_INT64:
        return value->i64;
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_UNSET:
        FatalRuntimeError("I64 argument is unset");
        return 0;
    default:
        FatalRuntimeError("I64 argument incorrect type %d", static_cast<int>(value->Kind()));
        return 0;
    }
}

intptr_t ScriptValue_ToPointer(ScriptValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return static_cast<intptr_t>(DoubleToInt64(value->real));
    case VALUE_STRING: {
        const char* text = ScriptValue_StringText(value);
        // Texts are read as hexadecimal here, unlike in the integer converters: "10" gives 16, not
        // 10.
        return text ? static_cast<intptr_t>(std::strtoll(text, nullptr, 16)) : 0;
    }
    case VALUE_ARRAY: {
        ScriptValue* e = FirstElement(value);
        return e ? ScriptValue_ToPointer(e) : 0;
    }
    case VALUE_PTR:
        return reinterpret_cast<intptr_t>(value->ptr);
    case VALUE_INT32:
        return value->i32;
    case VALUE_INT64:
        return static_cast<intptr_t>(value->i64);
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_UNSET:
        FatalRuntimeError("PTR argument is unset");
        return 0;
    default:
        FatalRuntimeError("PTR argument incorrect type %d", static_cast<int>(value->Kind()));
        return 0;
    }
}

const char* ScriptValue_KindName(const ScriptValue* value)
{
    uint32_t kind = value->Kind();
    return kind < sizeof kKindNames / sizeof kKindNames[0] ? kKindNames[kind] : "unknown";
}

// ---------------------------------------------------------------- hash

uint32_t ScriptValue_Hash(const ScriptValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL:
        return static_cast<uint32_t>(DoubleToInt32(value->real));
    case VALUE_STRING:
        if (!value->str) return 0;
        // A record with a null text gets a hash of its own, different from the 0 of a string value
        // that has no record.
        return value->str->text ? CRC32_String(value->str->text) : 0xFFFFFFFFu;
    case VALUE_ARRAY:
        // Hashes the address of the row table, not the contents: values sharing one array agree,
        // equal but separate arrays generally do not, and the hash can change when rows are added.
        return value->arr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value->arr->rows)) : 0;
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_UNSET:
        FatalRuntimeError("HASH argument is unset");
        return static_cast<uint32_t>(value->i64);
    default:
        return static_cast<uint32_t>(value->i64);
    }
}

// ---------------------------------------------------------------- comparison

namespace {
int OrderOf(double d, double tolerance)
{
    // Here d is a difference, and NaN has to be caught first because it would fail both
    // comparisons and come out as greater. The tolerance is inclusive: a difference of exactly
    // that size is equal.
    if (std::isnan(d)) return ORDER_UNORDERED;
    if (tolerance >= std::fabs(d)) return ORDER_EQUAL;
    return d < 0 ? ORDER_LESS : ORDER_GREATER;
}

template <typename T>
int Sign(T a, T b)
{
    return a < b ? ORDER_LESS : (a > b ? ORDER_GREATER : ORDER_EQUAL);
}

bool IsInteger(uint32_t kind) { return kind == VALUE_INT32 || kind == VALUE_INT64; }
int64_t IntegerOf(const ScriptValue* v) { return v->Kind() == VALUE_INT32 ? v->i32 : v->i64; }
}  // namespace

int Value_OrderNumbers(double a, double b, double tolerance)
{
    // The direct test is needed for infinities: two equal ones subtract to NaN and would read as
    // unordered.
    return a == b ? ORDER_EQUAL : OrderOf(a - b, tolerance);
}

int Value_OrderIntegerNumber(int64_t i, double d, double tolerance)
{
    if (std::isnan(d)) return ORDER_UNORDERED;
    // Beyond the int64 range, infinities included, the answer is known without subtracting, and
    // the cast of the whole part below stays defined.
    if (d >= 0x1p63) return ORDER_LESS;
    if (d < -0x1p63) return ORDER_GREATER;
    // i - d as (i - whole) - fraction: the whole part is an integer within
    // range and the fraction exact, so the difference is as near as a
    // double holds it and never 0 for an integer that is not d.
    const double whole = std::trunc(d);
    // The difference of two int64 values can need 65 bits, hence the wider type. For i = 2^53 + 1
    // and d = 2^53 the gap is 1, where converting i to double first would lose it. For i = 3 and d
    // = 2.5 the gap is 1 and the fraction 0.5, so i is greater by 0.5.
    const __int128 gap = static_cast<__int128>(i) - static_cast<int64_t>(whole);
    return Value_OrderNumbers(static_cast<double>(gap), d - whole, tolerance);
}

bool Value_OrderHolds(int order, int form)
{
    // The forms are 1 <, 2 <=, 3 ==, 4 !=, 5 >=, and > for other numbers. An unordered result
    // satisfies only form 4, so a comparison with NaN is false except for "not equal".
    switch (form) {
    case 1: return order == ORDER_LESS;
    case 2: return order == ORDER_LESS || order == ORDER_EQUAL;
    case 3: return order == ORDER_EQUAL;
    case 4: return order != ORDER_EQUAL;
    case 5: return order == ORDER_GREATER || order == ORDER_EQUAL;
    default: return order == ORDER_GREATER;
    }
}

// Tries the kind pairs in turn. The tolerance applies only where a real takes part, or a bool
// against a bool or int64; integer pairs and bool against int32 compare exactly.
int Value_CompareEpsilon(const ScriptValue* a, const ScriptValue* b, double tolerance)
{
    uint32_t ka = a->Kind(), kb = b->Kind();
    if (IsNumberOrBool(ka) && IsNumberOrBool(kb)) return Value_OrderNumbers(a->real, b->real, tolerance);
    if ((ka == VALUE_INT32 && kb == VALUE_REAL) || (ka == VALUE_REAL && kb == VALUE_INT32)) {
        // An int32 and a real meet in float precision, so 16777217 equals 16777216.0 here, whereas
        // an int64 takes the exact path below.
        float fa = ka == VALUE_INT32 ? static_cast<float>(a->i32) : DoubleToFloat(a->real);
        float fb = kb == VALUE_INT32 ? static_cast<float>(b->i32) : DoubleToFloat(b->real);
        return fa == fb ? ORDER_EQUAL : OrderOf(fa - fb, tolerance);
    }
    if (ka == VALUE_BOOL && kb == VALUE_INT32) return Sign<int64_t>(DoubleToInt32(a->real), b->i32);
    if (ka == VALUE_INT32 && kb == VALUE_BOOL) return Sign<int64_t>(a->i32, DoubleToInt32(b->real));
    if (IsNumberOrBool(ka) && kb == VALUE_INT64)
        return Value_OrderReversed(Value_OrderIntegerNumber(b->i64, a->real, tolerance));
    if (ka == VALUE_INT64 && IsNumberOrBool(kb)) return Value_OrderIntegerNumber(a->i64, b->real, tolerance);
    if (IsInteger(ka) && IsInteger(kb)) return Sign(IntegerOf(a), IntegerOf(b));
    if (ka == VALUE_UNDEFINED && kb == VALUE_UNDEFINED) return ORDER_EQUAL;
    if (ka == VALUE_STRING && kb == VALUE_STRING) {
        const char* ta = ScriptValue_StringText(a);
        const char* tb = ScriptValue_StringText(b);
        // A missing text equals nothing, not even another missing text.
        if (!ta || !tb) return ORDER_GREATER;
        return Sign(std::strcmp(ta, tb), 0);  // strcmp compares as unsigned bytes
    }
    // Arrays are equal only when both values hold the same array record; matching elements do not
    // count.
    if (ka == VALUE_ARRAY && kb == VALUE_ARRAY) return (a->arr && a->arr == b->arr) ? ORDER_EQUAL : ORDER_GREATER;
    if (ka == VALUE_PTR && kb == VALUE_PTR) {
        auto pa = reinterpret_cast<uintptr_t>(a->ptr), pb = reinterpret_cast<uintptr_t>(b->ptr);
        return pa == pb ? ORDER_EQUAL : (pa < pb ? ORDER_GREATER : ORDER_LESS);
    }
    // Kinds without a common rule are never equal, and the left operand decides: the real 1
    // against the string "1" is less, and swapped it is greater.
    return ka == VALUE_REAL ? ORDER_LESS : ORDER_GREATER;
}

int Value_SortOrder(const ScriptValue* a, const ScriptValue* b, double tolerance)
{
    const int order = Value_CompareEpsilon(a, b, tolerance);
    // Unordered results come from NaN, which a sort needs to place: NaN goes after other numbers,
    // and two NaNs count as equal.
    if (order != ORDER_UNORDERED) return order;
    const bool nanA = IsNumberOrBool(a->Kind()) && std::isnan(a->real);
    const bool nanB = IsNumberOrBool(b->Kind()) && std::isnan(b->real);
    return nanA == nanB ? ORDER_EQUAL : nanA ? ORDER_GREATER : ORDER_LESS;
}

// ---------------------------------------------------------------- compound operators

void ScriptValue_OperatorTypeError(const char* op, const ScriptValue* lhs, const ScriptValue* rhs)
{
    char* texts[2] = {nullptr, nullptr};
    const ScriptValue* values[2] = {lhs, rhs};
    for (int i = 0; i < 2; ++i) {
        // Cursor and capacity start afresh for each operand, since they describe that operand's
        // own text buffer.
        char* cursor = nullptr;
        int32_t capacity = 0;
        AppendTextGrow(&cursor, &texts[i], &capacity, "");
        ScriptValue_AppendText(&cursor, &texts[i], &capacity, values[i]);
    }
    FatalRuntimeError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, texts[0],
                      static_cast<int>(lhs->Kind()), texts[1], static_cast<int>(rhs->Kind()));
    // The message is formatted from both texts, so they are released only after the report.
    Code_FreeMemory(texts[0]);
    Code_FreeMemory(texts[1]);
}

// The left kind is kept and the right operand is converted to it: the real 1 plus the string "2"
// gives 3, while a string accepts only another string and otherwise raises the type error.
ScriptValue& ScriptValue::AddAssign(ScriptValue& rhs)
{
    switch (Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        real += ScriptValue_ToReal(&rhs);
        break;
    case VALUE_STRING: {
        if (rhs.Kind() != VALUE_STRING) {
            ScriptValue_OperatorTypeError("+=", this, &rhs);
            break;
        }
        const char* a = ScriptValue_StringText(this);
        const char* b = ScriptValue_StringText(&rhs);
        // The left length comes from the record, which spares a scan of a text that grows by
        // repeated appending. An operand without text adds 0 bytes.
        const size_t na = a ? static_cast<size_t>(str->length) : 0;
        const size_t nb = b ? std::strlen(b) : 0;
        size_t total;
        if (!StringLength_Add(na, nb, &total)) {
            String_ReportTooLong();
            // A result past the limit leaves the empty string, while running out of memory below
            // leaves the left operand as it was.
            ScriptValue_SetString(this, "");
            break;
        }
        auto* text = static_cast<char*>(Code_AllocMemory(total + 1));
        if (!text) {
            Code_ReportOutOfMemory("string join", total + 1);
            break;
        }
        if (na) std::memcpy(text, a, na);
        if (nb) std::memcpy(text + na, b, nb);
        text[total] = 0;
        // The joined text is complete before the old string is released, so adding a string to
        // itself works. Other holders of the old record keep their text.
        ScriptValue_AdoptString(this, text, total);
        break;
    }
    case VALUE_INT32:
        // Adding as unsigned makes overflow wrap, INT32_MAX + 1 giving INT32_MIN, where signed
        // overflow would be undefined. The int64 case does the same.
        i32 = static_cast<int32_t>(static_cast<uint32_t>(i32) + static_cast<uint32_t>(ScriptValue_ToInt32(&rhs)));
        break;
    case VALUE_INT64:
        i64 = static_cast<int64_t>(static_cast<uint64_t>(i64) + static_cast<uint64_t>(ScriptValue_ToInt64(&rhs)));
        break;
    default:
        ScriptValue_OperatorTypeError("+=", this, &rhs);
        break;
    }
    return *this;
}
