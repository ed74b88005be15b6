// Conversions of values by the object model's rules: to primitives (asking
// an object's valueOf and toString), booleans, numbers, integers, strings and
// objects.
#include "Code/Object/JS_Main.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Base/ErrorReport.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Object/JS_Number.h"
#include "Code/Object/JS_Text.h"
#include "Code/NumberText.h"
#include "Code/ObjectBase.h"
#include "Host/Host_Locale.h"

// While this is null, JS_NewWrapperObject gives Boolean objects no "[[Prototype]]" property.
KVObjectBase* JS_BooleanPrototype = nullptr;

namespace {
// Decides which values F_JS_ToPrimitive passes on unchanged and which results of valueOf or
// toString TryMethod accepts.
bool IsPrimitiveKind(uint32_t kind)
{
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL: return true;
    default: return false;
    }
}

// Releases what out held before making the new string, so text must not point into out's own old
// string.
void SetText(ScriptValue* out, const char* text)
{
    ScriptValue_SetUndefined(out);
    ScriptValue_InitString(out, text);
}

// A bool keeps its truth in real as 1.0 or 0.0; JS_ToBoolean, JS_ConvertToNumber and the
// comparisons read it from there.
void SetBool(ScriptValue* result, bool truth)
{
    ScriptValue_SetUndefined(result);
    result->real = truth ? 1.0 : 0.0;
    result->kind = VALUE_BOOL;
}

// Skips white space from *cursor; false when the text ends first.
bool SkipWhiteSpace(const char** cursor)
{
    // Decoding moves the cursor past the character, so it is put back to where that character
    // began. The caller then sees the first character that is not white space, or the terminator.
    for (;;) {
        const char* at = *cursor;
        const uint32_t c = UTF8_DecodeCodePoint(cursor);
        if (c == 0) {
            *cursor = at;
            return false;
        }
        if (!JS_IsStrWhiteSpaceChar(c)) {
            *cursor = at;
            return true;
        }
    }
}

// "0x" then at least one hexadecimal digit, wrapping into 32 bits; *cursor
// ends after the digits.
double ReadHexadecimal(const char** cursor)
{
    // The caller has already matched the two prefix characters. Without a digit after them the
    // result is NaN and the cursor stays where it was.
    const char* c = *cursor + 2;
    if (JS_RadixDigitValue(static_cast<unsigned char>(*c), 16) < 0) return NAN;
    // Unsigned arithmetic makes an overflow wrap, where signed overflow would be undefined. "0x1F"
    // runs through 1 and then 1 * 16 + 15 = 31.
    uint32_t n = 0;
    for (int digit; (digit = JS_RadixDigitValue(static_cast<unsigned char>(*c), 16)) >= 0; ++c)
        n = n * 16u + static_cast<uint32_t>(digit);
    *cursor = c;
    return static_cast<int32_t>(n);
}

// Reads a whole text as one number: null, empty or blank text is 0, white space around the number
// is allowed, and anything else left over makes it NaN. So " 12 " gives 12 and "12px" gives NaN.
double TextToNumber(const char* text)
{
    if (!text || !*text) return 0.0;
    const char* c = text;
    if (!SkipWhiteSpace(&c)) return 0.0;
    double value = NAN;
    if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X')) {
        value = ReadHexadecimal(&c);
        if (std::isnan(value)) return NAN;
    } else if (std::strncmp(c, "Infinity", 8) == 0) {
        value = INFINITY;
        c += 8;
    } else if (std::strncmp(c, "+Infinity", 9) == 0 || std::strncmp(c, "-Infinity", 9) == 0) {
        value = c[0] == '-' ? -INFINITY : INFINITY;
        c += 9;
    } else if (*c == '+' || *c == '-' || *c == '.' || (*c >= '0' && *c <= '9')) {
        // The test of the first character keeps words such as "nan" away from the decimal reader.
        // When the reader consumes nothing, end still equals c and the text is no number.
        char* end = nullptr;
        bool overflow = false;
        value = Host_ReadDecimalC(c, &end, &overflow);
        if (end == c) return NAN;
        c = end;
    } else {
        return NAN;
    }
    // SkipWhiteSpace returns true when it finds a character that is not white space, which here
    // means unread text after the number.
    return SkipWhiteSpace(&c) ? NAN : value;
}

// sign(x) * floor(|x|) as a 64-bit integer's low 32 bits; 0 for NaN, the infinities and 0.
uint32_t LowBits(double d)
{
    if (!std::isfinite(d) || d == 0.0) return 0;
    const double whole = std::trunc(d);
    // Beyond 2^63 a double has no bits below 2^32: the low word is 0.
    if (std::fabs(whole) >= 9223372036854775808.0) return 0;
    // Going through a signed 64-bit integer gives negative numbers their two's complement bits: -1
    // becomes 4294967295, and 4294967297 becomes 1.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(whole)));
}

// Calls the method of that name when it is callable: 2 an exception is
// pending, 0 a primitive came back (in out), 1 none did.
int TryMethod(KVObjectBase* object, ScriptValue* out, const char* name)
{
    // The method runs with object as this and no arguments. A missing or uncallable method counts
    // as JS_FAILED, just like one that returned an object, so the caller goes on to the next name.
    ScriptValue method = ScriptValue_Undefined();
    JS_Object_Get(object, &method, name);
    int status = JS_FAILED;
    if (JS_IsCallable(&method)) {
        ScriptValue result = ScriptValue_Undefined();
        status = JS_CallFunction(object, &result, method.obj, 0, nullptr);
        // out takes over result as it is, so result is not released on this path.
        if (status == JS_CONVERTED && IsPrimitiveKind(result.Kind())) {
            ScriptValue_SetUndefined(out);
            *out = result;
            return JS_CONVERTED;
        }
        ScriptValue_SetUndefined(&result);
        // The call itself may have succeeded with a result that is no primitive; that is turned
        // into JS_FAILED. Only a pending exception keeps its own status, since it must stop the
        // search.
        if (status != JS_EXCEPTION_PENDING) status = JS_FAILED;
    }
    ScriptValue_SetUndefined(&method);
    return status;
}

// The primitive of an object converted with hint, released after convert ran on it.
template <typename Convert>
int ThroughPrimitive(const ScriptValue* value, int hint, Convert convert)
{
    // convert calls back into the conversion that started here. This goes only one level deep,
    // because F_JS_ToPrimitive hands back a primitive and never an object when it succeeds.
    ScriptValue primitive = ScriptValue_Undefined();
    const int status = F_JS_ToPrimitive(&primitive, value, hint);
    if (status != JS_CONVERTED) return status;
    const int converted = convert(&primitive);
    ScriptValue_SetUndefined(&primitive);
    return converted == JS_CONVERTED ? JS_CONVERTED : JS_FAILED;
}
}  // namespace

// Primitives come back as they are, whatever the hint; only objects run methods. An object value
// with a null pointer, or a kind such as an array, ends in the fatal error.
int F_JS_ToPrimitive(ScriptValue* out, const ScriptValue* value, int hint)
{
    if (IsPrimitiveKind(value->Kind())) {
        // value is read before out is released, so the two may be the same variable.
        ScriptValue copy = ScriptValue_Undefined();
        copy.Assign(*value);
        ScriptValue_SetUndefined(out);
        *out = copy;
        return JS_CONVERTED;
    }
    if (value->Kind() == VALUE_OBJECT && value->obj) return JS_Object_DefaultValue(value->obj, out, hint);
    FatalRuntimeError("unhandled type for F_JS_ToPrimitive");
    return JS_FAILED;
}

// Tries valueOf and toString in the order the hint asks for and takes the first primitive. A
// string hint starts with toString and a numeric one with valueOf. Under other hints only objects
// of class "Date" start with toString, so that dates act as text by default.
int JS_Object_DefaultValue(KVObjectBase* object, ScriptValue* out, int hint)
{
    bool stringFirst = hint == VALUE_STRING;
    if (hint != VALUE_STRING && hint != VALUE_REAL && hint != VALUE_INT32 && hint != VALUE_INT64)
        stringFirst = JS_HasClass(object, "Date");
    const char* order[2] = {"valueOf", "toString"};
    if (stringFirst) std::swap(order[0], order[1]);
    for (const char* name : order) {
        const int status = TryMethod(object, out, name);
        // Both a primitive and a pending exception end the search; only JS_FAILED lets the second
        // method run.
        if (status != JS_FAILED) return status;
    }
    return JS_FAILED;
}

// No object method is asked here, so any object is true, even a Boolean object made from false. Of
// the strings only the empty one is false: "0" and "false" are true.
bool JS_ToBoolean(const ScriptValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return value->real != 0.0 && !std::isnan(value->real);
    case VALUE_INT32: return value->i32 != 0;
    case VALUE_INT64: return value->i64 != 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL: return false;
    case VALUE_STRING: {
        const char* text = ScriptValue_StringText(value);
        return text && *text;
    }
    case VALUE_OBJECT: return true;
    default:
        FatalRuntimeError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(value->Kind()));
        return false;
    }
}

// An unlisted kind, such as an array, returns JS_CONVERTED but leaves out untouched. Callers
// therefore put a real into out first, NaN or 0, and that value becomes the result for such kinds.
int JS_ConvertToNumber(ScriptValue* out, const ScriptValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64: ScriptValue_SetReal(out, ScriptValue_ToReal(value)); return JS_CONVERTED;
    case VALUE_NULL: ScriptValue_SetReal(out, 0.0); return JS_CONVERTED;
    case VALUE_UNDEFINED: ScriptValue_SetReal(out, NAN); return JS_CONVERTED;
    case VALUE_STRING: ScriptValue_SetReal(out, TextToNumber(ScriptValue_StringText(value))); return JS_CONVERTED;
    case VALUE_OBJECT:
        return ThroughPrimitive(value, VALUE_REAL,
                                [out](const ScriptValue* primitive) { return JS_ConvertToNumber(out, primitive); });
    default: return JS_CONVERTED;
    }
}

// Drops the fraction towards zero, so -3.7 gives -3; the infinities pass through and NaN gives 0.
// The status is not passed on: when the conversion fails, n is still NaN and the result is 0.
double JS_ConvertToInteger(const ScriptValue* value)
{
    ScriptValue n = ScriptValue_Real(NAN);
    JS_ConvertToNumber(&n, value);
    const double d = n.Kind() == VALUE_REAL ? n.real : NAN;
    if (std::isnan(d)) return 0.0;
    return std::isinf(d) ? d : std::trunc(d);
}

// Wraps into the signed 32-bit range instead of clamping: 4294967295 gives -1 and 2147483648 gives
// -2147483648. When the conversion fails, out keeps its old value.
int JS_ConvertToInt32(ScriptValue* out, const ScriptValue* value)
{
    ScriptValue n = ScriptValue_Real(0.0);
    const int status = JS_ConvertToNumber(&n, value);
    if (status != JS_CONVERTED) return status;
    ScriptValue_SetReal(out, static_cast<int32_t>(LowBits(n.real)));
    return JS_CONVERTED;
}

// Takes the same low 32 bits as JS_ConvertToInt32 but reads them as unsigned, so -1 gives
// 4294967295.
int JS_ConvertToUint32(ScriptValue* out, const ScriptValue* value)
{
    ScriptValue n = ScriptValue_Real(0.0);
    const int status = JS_ConvertToNumber(&n, value);
    if (status != JS_CONVERTED) return status;
    ScriptValue_SetReal(out, LowBits(n.real));
    return JS_CONVERTED;
}

int JS_ConvertToString(ScriptValue* out, const ScriptValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: {
        const double d = ScriptValue_ToReal(value);
        char text[256];
        // NaN, the infinities and zero are written out here, ahead of the general number
        // formatting. The zero test matches both zeros, so -0 gives "0".
        if (std::isnan(d)) SetText(out, "NaN");
        else if (std::isinf(d)) SetText(out, d < 0 ? "-Infinity" : "Infinity");
        else if (d == 0.0) SetText(out, "0");
        else SetText(out, NumberToText(text, &d, 0, sizeof text) ? text : "NaN");
        return JS_CONVERTED;
    }
    case VALUE_STRING: {
        // The reference is added before out is released. If out and value are the same variable,
        // releasing first could free the text that is about to be stored.
        const ScriptValue copy = *value;
        ScriptValue_AddRef(&copy);
        ScriptValue_SetUndefined(out);
        *out = copy;
        // The flags belong to the property slot the string was read from, not to the string, so
        // the converted value starts without them.
        out->flags = 0;
        return JS_CONVERTED;
    }
    case VALUE_UNDEFINED: SetText(out, "undefined"); return JS_CONVERTED;
    case VALUE_NULL: SetText(out, "null"); return JS_CONVERTED;
    case VALUE_BOOL: SetText(out, value->real != 0.0 ? "true" : "false"); return JS_CONVERTED;
    case VALUE_OBJECT:
        return ThroughPrimitive(value, VALUE_STRING,
                                [out](const ScriptValue* primitive) { return JS_ConvertToString(out, primitive); });
    default: SetText(out, "[[unknown]]"); return JS_CONVERTED;
    }
}

int F_JS_ToObject(ScriptValue* out, const ScriptValue* value)
{
    // The construct routines take an argument array they may write to, so they get a local copy
    // instead of the const value.
    ScriptValue argument = *value;
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: JS_Number_Construct(out, nullptr, nullptr, 1, &argument); return JS_CONVERTED;
    case VALUE_STRING: JS_String_Construct(out, nullptr, nullptr, 1, &argument); return JS_CONVERTED;
    case VALUE_BOOL: JS_Boolean_Construct(out, nullptr, nullptr, 1, &argument); return JS_CONVERTED;
    case VALUE_OBJECT: {
        // The object pointer is saved before out is released, so out may be value itself. The
        // result is the same object, not a new wrapper.
        const ScriptValue copy = *value;
        ScriptValue_SetUndefined(out);
        out->obj = copy.obj;
        out->kind = VALUE_OBJECT;
        return JS_CONVERTED;
    }
    // undefined and null have no object form. No error is raised here; the caller learns of it
    // only through JS_FAILED.
    case VALUE_UNDEFINED:
    case VALUE_NULL: return JS_FAILED;
    default:
        FatalRuntimeError("unhandled type (%d) for F_JS_ToObject", static_cast<int>(value->Kind()));
        return JS_FAILED;
    }
}

// ------------------------------------------------------------------ wrappers and built-in entry points

void JS_NewWrapperObject(ScriptValue* out, KVObjectBase* prototype, const char* className, const ScriptValue* primitive)
{
    // The new object is built completely in a local, and out is released only at the end, so
    // primitive may still point at out's old value while it is being stored.
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* object = made.obj;
    if (prototype) object->AddObject("[[Prototype]]", prototype, 0);
    object->AddString("[[Class]]", className, 0);
    if (primitive) object->AddValue("[[PrimitiveValue]]", primitive, 0);
    // Slot 0 receives a second object whose "constructor" refers back to the wrapper. The slot
    // takes over holder, so holder is not released here.
    ScriptValue holder = ScriptValue_Undefined();
    JS_NewStandardObject(&holder, nullptr, nullptr, 0, nullptr);
    holder.obj->AddObject("constructor", object, VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
    ScriptValue* slot = object->SlotAt(0);
    if (slot) {
        ScriptValue_SetUndefined(slot);
        *slot = holder;
        slot->flags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
    }
    ScriptValue_SetUndefined(out);
    *out = made;
}

// Without an argument the primitive is 0. self and other go unused, and must stay so, because
// F_JS_ToObject passes null for both.
QS_BUILTIN(JS_Boolean_Construct)
{
    ScriptValue primitive = ScriptValue_Real(argc > 0 && JS_ToBoolean(&args[0]) ? 1.0 : 0.0);
    JS_NewWrapperObject(result, JS_BooleanPrototype, "Boolean", &primitive);
}

QS_BUILTIN(JS_Boolean_Call)
{
    SetBool(result, argc > 0 && JS_ToBoolean(&args[0]));
}

QS_BUILTIN(JS_String_Call)
{
    // An absent argument gives empty text, while an undefined one that was passed goes on to the
    // conversion and gives "undefined".
    if (argc < 1 || args[0].Kind() == VALUE_UNSET) {
        SetText(result, "");
        return;
    }
    // Only JS_FAILED raises an error. With JS_EXCEPTION_PENDING a thrown value is already on its
    // way and must not be replaced.
    if (JS_ConvertToString(result, &args[0]) == JS_FAILED) JS_RaiseTypeError("NoMessage");
}

namespace {
// A missing argument, or one that cannot be converted, leaves the NaN set here. So JS_IsNaN gives
// true and JS_IsFinite false when called without arguments.
double NumberOfArgument(int argc, ScriptValue* args)
{
    ScriptValue n = ScriptValue_Real(NAN);
    if (argc > 0) JS_ConvertToNumber(&n, &args[0]);
    return n.Kind() == VALUE_REAL ? n.real : NAN;
}
}  // namespace

QS_BUILTIN(JS_IsNaN)
{
    SetBool(result, std::isnan(NumberOfArgument(argc, args)));
}

QS_BUILTIN(JS_IsFinite)
{
    SetBool(result, std::isfinite(NumberOfArgument(argc, args)));
}
