// Equality and relational comparison of values by the object model's rules.
// Only numbers, strings, undefined, null, bools and objects take part in the
// conversions: the engine's own kinds (int32, int64, arrays, vectors,
// pointers) are never equal to anything, not even to an identical value.
#include "Code/Object/JS_Main.h"

#include <cmath>
#include <cstring>

#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Object/JS_Text.h"

namespace {
// A string value can have no text pointer; it then reads as "", so strcmp and the decoder are
// never handed null from here.
const char* TextOf(const ScriptValue* value)
{
    const char* text = ScriptValue_StringText(value);
    return text ? text : "";
}

// Same-kind equality of == and ===.
bool SameKindEqual(const ScriptValue* x, const ScriptValue* y)
{
    // Both sides must already have the same kind, since x's kind alone picks the field read from
    // both. Strings compare byte by byte up to the terminator, objects by identity: two objects
    // with equal contents are unequal.
    switch (x->Kind()) {
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_REAL: return x->real == y->real;   // NaN is unequal, +0 equals -0
    case VALUE_BOOL: return x->real == y->real;
    case VALUE_STRING: return std::strcmp(TextOf(x), TextOf(y)) == 0;
    case VALUE_OBJECT: return x->obj == y->obj;
    default: return false;
    }
}

void SetNumber(ScriptValue* out, double d)
{
    ScriptValue_SetReal(out, d);
}

// The conversions of the mixed-kind steps: the converted operand replaces
// one side and the comparison starts again.
enum class Convert { Number, Primitive };

// Converts the operand that convertLeft selects into a local and compares again with it in the
// same position. The recursion ends because each step moves towards a number: an object becomes a
// primitive, a bool or string becomes a number. For true == "1" the steps are 1 == "1", then 1 ==
// 1, which gives 1.
int CompareConverted(ScriptValue* out, const ScriptValue* x, const ScriptValue* y, bool convertLeft,
                     Convert how)
{
    ScriptValue converted = ScriptValue_Undefined();
    const ScriptValue* operand = convertLeft ? x : y;
    const int status = how == Convert::Number ? JS_ConvertToNumber(&converted, operand)
                                              : F_JS_ToPrimitive(&converted, operand, 0);
    if (status == JS_FAILED) {
        ScriptValue_SetUndefined(&converted);
        // The first index picks the conversion, the second the side: [1][0] is the right-hand side
        // to a primitive.
        static const char* const kMessages[2][2] = {
            {"Failed to convert right-hand-side of == to a number.",
             "Failed to convert left-hand-side of == to a number."},
            {"Failed to convert right-hand-side of == to a primitive.",
             "Failed to convert left-hand-side of == to a primitive."}};
        JS_RaiseTypeError(kMessages[how == Convert::Primitive][convertLeft]);
        return JS_FAILED;
    }
    // A value thrown by valueOf or toString is already on its way to a handler, so no second error
    // is raised and out stays unwritten.
    if (status != JS_CONVERTED) {
        ScriptValue_SetUndefined(&converted);
        return status;
    }
    const int result = convertLeft ? JS_AbstractEqualityCompare(out, &converted, y)
                                   : JS_AbstractEqualityCompare(out, x, &converted);
    ScriptValue_SetUndefined(&converted);
    return result;
}

// Whether prefix's bytes begin text's.
bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// 1 when a < b by code points, else 0.
double TextLess(const char* a, const char* b)
{
    // When b's bytes begin a, the texts are equal or a is the longer one, so a is not less. The
    // second test is the mirror case: "app" begins "apple", so "app" < "apple" gives 1.
    if (StartsWith(a, b)) return 0;
    if (StartsWith(b, a)) return 1;
    // The decoder advances both pointers, so the loop compares the texts position by position. The
    // test for 0 stops it at the terminator when no difference was found.
    for (;;) {
        const uint32_t ca = UTF8_DecodeCodePoint(&a);
        const uint32_t cb = UTF8_DecodeCodePoint(&b);
        if (ca != cb) return ca < cb ? 1 : 0;
        if (ca == 0) return 0;
    }
}

// The caller has already sorted out NaN. Equality is tested first so that two infinities of the
// same sign give 0 before the one-sided tests below.
double NumberLess(double nx, double ny)
{
    if (nx == ny) return 0;   // both zeros included
    if (nx == INFINITY) return 0;
    if (ny == INFINITY) return 1;
    if (ny == -INFINITY) return 0;
    if (nx == -INFINITY) return 1;
    return nx < ny ? 1 : 0;
}
// The order of two primitives of which one at least is a 64-bit integer,
// by their real values: its number (a or b) would round the integer.
int IntegerOrder(const ScriptValue& px, const ScriptValue& py, double a, double b)
{
    if (px.Kind() == VALUE_INT64 && py.Kind() == VALUE_INT64)
        return px.i64 < py.i64 ? ORDER_LESS : px.i64 > py.i64 ? ORDER_GREATER : ORDER_EQUAL;
    // Value_OrderIntegerNumber takes the integer first, so when the integer is the right operand
    // the order is worked out the other way round and then reversed.
    if (px.Kind() == VALUE_INT64) return Value_OrderIntegerNumber(px.i64, b, 0.0);
    return Value_OrderReversed(Value_OrderIntegerNumber(py.i64, a, 0.0));
}
}  // namespace

// Writes real 1 or 0 to out; the return value only tells whether the comparison came through. The
// order of the tests matters: equal kinds first, then the undefined and null pair, then the
// conversions, each of which re-enters here.
int JS_AbstractEqualityCompare(ScriptValue* out, const ScriptValue* x, const ScriptValue* y)
{
    const uint32_t kx = x->Kind(), ky = y->Kind();
    const bool numberOrText[2] = {kx == VALUE_REAL || kx == VALUE_STRING, ky == VALUE_REAL || ky == VALUE_STRING};
    if (kx == ky) {
        SetNumber(out, SameKindEqual(x, y) ? 1 : 0);
        return JS_CONVERTED;
    }
    if ((kx == VALUE_UNDEFINED && ky == VALUE_NULL) || (kx == VALUE_NULL && ky == VALUE_UNDEFINED)) {
        SetNumber(out, 1);
        return JS_CONVERTED;
    }
    if (kx == VALUE_REAL && ky == VALUE_STRING) return CompareConverted(out, x, y, false, Convert::Number);
    if (kx == VALUE_STRING && ky == VALUE_REAL) return CompareConverted(out, x, y, true, Convert::Number);
    // A bool turns into a number before the object steps are reached, so true == "2" becomes 1 ==
    // "2", then 1 == 2, and gives 0.
    if (kx == VALUE_BOOL) return CompareConverted(out, x, y, true, Convert::Number);
    if (ky == VALUE_BOOL) return CompareConverted(out, x, y, false, Convert::Number);
    if (numberOrText[0] && ky == VALUE_OBJECT) return CompareConverted(out, x, y, false, Convert::Primitive);
    if (kx == VALUE_OBJECT && numberOrText[1]) return CompareConverted(out, x, y, true, Convert::Primitive);
    // Pairs left over are unequal without any conversion. So null == 0 gives 0, although the
    // relational comparison below reads null as 0.
    SetNumber(out, 0);
    return JS_CONVERTED;
}

// Nothing is converted, so this cannot raise and needs no status. 1 === true is false because the
// kinds differ, even though both keep their value in real.
bool JS_StrictEqualityCompare(const ScriptValue* x, const ScriptValue* y)
{
    return x->Kind() == y->Kind() && SameKindEqual(x, y);
}

// Computes x < y: out becomes 1 or 0, or undefined when a side is NaN. leftFirst only sets which
// operand is converted first, which scripts can notice when valueOf or toString has side effects.
int JS_AbstractRelationalCompare(ScriptValue* out, const ScriptValue* x, const ScriptValue* y, bool leftFirst)
{
    // Written before the operands are read, so out must not be the same variable as x or y. It
    // also leaves 0 in out when a conversion does not succeed.
    SetNumber(out, 0);
    ScriptValue px = ScriptValue_Undefined(), py = ScriptValue_Undefined();
    int status = leftFirst ? F_JS_ToPrimitive(&px, x, 0) : F_JS_ToPrimitive(&py, y, 0);
    // The second operand is converted only after the first came through, so a thrown value keeps
    // further methods from running.
    if (status == JS_CONVERTED) status = leftFirst ? F_JS_ToPrimitive(&py, y, 0) : F_JS_ToPrimitive(&px, x, 0);
    if (status == JS_FAILED) JS_RaiseTypeError("Comparison failed to convert left argument to primitive value.");
    if (status == JS_CONVERTED) {
        // Text order applies only to two strings: "10" < "9" gives 1 because '1' comes before '9',
        // while "10" < 9 compares 10 with 9 and gives 0.
        if (px.Kind() == VALUE_STRING && py.Kind() == VALUE_STRING) {
            SetNumber(out, TextLess(TextOf(&px), TextOf(&py)));
        } else {
            // Both sides are primitives by now, so these conversions call no script methods and
            // their status can be dropped.
            ScriptValue nx = ScriptValue_Real(NAN), ny = ScriptValue_Real(NAN);
            JS_ConvertToNumber(&nx, &px);
            JS_ConvertToNumber(&ny, &py);
            const double a = nx.Kind() == VALUE_REAL ? nx.real : NAN;
            const double b = ny.Kind() == VALUE_REAL ? ny.real : NAN;
            // As a double, 9007199254740993 rounds to 9007199254740992, so comparing a and b would
            // call these two equal. The integer path must therefore come before the plain number
            // path.
            if (px.Kind() == VALUE_INT64 || py.Kind() == VALUE_INT64) {
                const int order = IntegerOrder(px, py, a, b);
                if (order == ORDER_UNORDERED) ScriptValue_SetUndefined(out);
                else SetNumber(out, order == ORDER_LESS ? 1 : 0);
            } else if (std::isnan(a) || std::isnan(b)) {
                ScriptValue_SetUndefined(out);
            } else {
                SetNumber(out, NumberLess(a, b));
            }
        }
    }
    ScriptValue_SetUndefined(&px);
    ScriptValue_SetUndefined(&py);
    return status;
}
