/*
 * Converts between numbers and text for scripts, and builds the Number constructor with its
 * prototype. The prototype methods first fetch the receiver's primitive number, then check their
 * arguments, and only then write a result; each failed check raises and returns with the result
 * untouched. Decimal text without a digit count comes from JS_ConvertToString, text in other
 * radixes from RadixText, and counted digits from snprintf into a local buffer. parseInt and
 * parseFloat turn argument 0 into a string value, parse its characters and release it afterwards.
 * JS_InitNumber has to run before JS_Number_Construct, which reads JS_NumberPrototype at each
 * call.
 */
#include "Code/Object/JS_Number.h"

#include <utf8proc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Host/Host_Locale.h"

KVObjectBase* JS_NumberPrototype = nullptr;

namespace {
constexpr uint32_t kMethodFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// Indexed by digit value, so 10 is 'a' and 35 is 'z', the last digit of radix 36.
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
// The text of a number in a radix: the integer part of the largest double in
// radix 2 takes 1,024 digits; fraction digits stop where this ends.
constexpr int kRadixTextSize = 1280;

// Native routines receive their object through the CInstance parameter; here it is a script
// object, so the pointer is cast back.
KVObjectBase* Receiver(CInstance* self) { return reinterpret_cast<KVObjectBase*>(self); }

void SetText(ScriptValue* result, const char* text)
{
    ScriptValue_SetUndefined(result);
    ScriptValue_InitString(result, text);
}

// The receiver's "[[PrimitiveValue]]" as a number; false when it has none.
bool PrimitiveNumber(CInstance* self, double* out)
{
    KVObjectBase* object = Receiver(self);
    if (!object) return false;
    ScriptValue primitive = ScriptValue_Undefined();
    JS_Object_GetOwnProperty(object, &primitive, "[[PrimitiveValue]]");
    // An unset value means the object has no such property, which differs from one holding
    // undefined.
    const bool found = primitive.Kind() != VALUE_UNSET;
    ScriptValue n = ScriptValue_Real(NAN);
    if (found) JS_ConvertToNumber(&n, &primitive);
    // Releases the fetched copy; the number is already in n. A primitive that gives no real number
    // counts as found and yields NaN.
    ScriptValue_SetUndefined(&primitive);
    *out = n.Kind() == VALUE_REAL ? n.real : NAN;
    return found;
}

// The number of a Number object receiver; raises TypeError message otherwise.
bool NumberReceiver(CInstance* self, double* out, const char* message)
{
    // The null check comes first because JS_HasClass is given the object itself. A Number object
    // without a primitive value also ends in the TypeError.
    if (Receiver(self) && JS_HasClass(Receiver(self), "Number") && PrimitiveNumber(self, out)) return true;
    JS_RaiseTypeError(message);
    return false;
}

void NumberText(ScriptValue* result, double value)
{
    const ScriptValue n = ScriptValue_Real(value);
    JS_ConvertToString(result, &n);
}

// An explicit undefined counts as an absent argument.
bool Given(int argc, ScriptValue* args) { return argc > 0 && args[0].Kind() != VALUE_UNDEFINED; }

// Digits of the integer n >= 1 in radix, most significant first, at text; the count.
int IntegerDigits(char* text, double n, int radix)
{
    char reversed[kRadixTextSize];
    int count = 0;
    // Division yields the lowest digit first, hence the reversal below: 10 in radix 2 gives 0, 1,
    // 0, 1 and becomes "1010". For an n below 1 nothing is written and the count is 0.
    while (n >= 1.0 && count < kRadixTextSize) {
        reversed[count++] = kDigits[static_cast<int>(std::fmod(n, radix))];
        n = std::floor(n / radix);
    }
    for (int i = 0; i < count; ++i) text[i] = reversed[count - 1 - i];
    return count;
}

void RadixText(ScriptValue* result, double value, int radix)
{
    // value must be finite: JS_Number_toString sends NaN and the infinities elsewhere, since they
    // would give no valid digit index. Traced for -2.5 in radix 2: the sign, then "10" for the
    // whole part, then 0.5 * 2 = 1 gives the digit 1 and leaves no fraction, so the text is
    // "-10.1".
    char text[kRadixTextSize];
    int length = 0;
    const double magnitude = std::fabs(value);
    if (value < 0) text[length++] = '-';
    const double whole = std::floor(magnitude);
    // IntegerDigits writes nothing for 0, so the leading zero of a number such as 0.5 is put in
    // here. The call below gets no remaining size: a sign and 1,024 digits fit, but a smaller
    // kRadixTextSize would need a limit there.
    if (whole == 0.0) text[length++] = '0';
    else length += IntegerDigits(text + length, whole, radix);
    double fraction = magnitude - whole;
    // Some fractions never end in a radix that is not a power of two (0.5 in
    // radix 3 is 0.1111...): the digits stop where the text is full.
    if (fraction != 0.0 && length < kRadixTextSize - 2) {
        text[length++] = '.';
        // Stops one short of the size to keep room for the terminator.
        while (fraction != 0.0 && length < kRadixTextSize - 1) {
            const double scaled = fraction * radix;
            const double digit = std::floor(scaled);
            text[length++] = kDigits[static_cast<int>(digit)];
            fraction = scaled - digit;
        }
    }
    text[length] = '\0';
    SetText(result, text);
}

// The receiver's number for the formatting methods, which take any receiver
// holding a primitive value; TypeError "NoMessage" for one without.
bool FormattedNumber(CInstance* self, double* value)
{
    // Unlike NumberReceiver this does not look at the class, so an object of another class with a
    // primitive value is formatted too.
    if (PrimitiveNumber(self, value)) return true;
    JS_RaiseTypeError("NoMessage");
    return false;
}

// The digit count: ToInteger of argument 0 (fallback when it is absent or
// undefined), within low..20; RangeError message otherwise.
bool DigitCount(int argc, ScriptValue* args, double fallback, double low, const char* message, int* digits)
{
    // The value is truncated before the range test, so 2.9 counts as 2. NaN becomes 0, which
    // passes where low is 0 and raises where low is 1; Infinity stays and raises.
    const double d = Given(argc, args) ? JS_ConvertToInteger(&args[0]) : fallback;
    // Tested as a double, before the cast, because casting an infinity or a huge value to int is
    // undefined.
    if (d < low || d > 20.0) {
        JS_RaiseRangeError(message);
        return false;
    }
    *digits = static_cast<int>(d);
    return true;
}

// Leading tab, line feed, form feed, carriage return and space.
const char* SkipParseBlanks(const char* text)
{
    while (*text == '\t' || *text == '\n' || *text == '\f' || *text == '\r' || *text == ' ') ++text;
    return text;
}

// The text of argument 0 through ToString; false when that fails (TypeError
// message raised unless an exception is already on its way).
bool ArgumentText(ScriptValue* args, ScriptValue* text, const char* message)
{
    const int status = JS_ConvertToString(text, &args[0]);
    // On success the caller owns the string in text and has to release it; on failure it is
    // released here.
    if (status == JS_CONVERTED && text->Kind() == VALUE_STRING) return true;
    ScriptValue_SetUndefined(text);
    if (status == JS_FAILED) JS_RaiseTypeError(message);
    return false;
}

double ParseInteger(const char* c, int32_t radix)
{
    // Traced for " -0x1Fz" with radix 0: the blank is skipped, the sign becomes -1, the prefix
    // selects radix 16, 1 and F give 1 * 16 + 15 = 31, and z ends the number, so the result is
    // -31.
    c = SkipParseBlanks(c);
    double sign = 1.0;
    if (*c == '-' || *c == '+') {
        if (*c == '-') sign = -1.0;
        ++c;
    }
    // c[1] is read only after c[0] matched '0', so the test never reads past the terminator of an
    // empty text.
    const bool hexPrefix = c[0] == '0' && (c[1] == 'x' || c[1] == 'X');
    // Radix 0 means none was given: 16 with a hex prefix, otherwise 10.
    if (radix == 0) {
        radix = 10;
        if (hexPrefix) {
            radix = 16;
            c += 2;
        }
    } else if (radix == 16 && hexPrefix) {
        c += 2;
    }
    // At least one digit must follow the sign and prefix, so "", "-" and "0x" give NaN. The
    // terminator is no digit, which also ends the loop below.
    if (radix < 2 || radix > 36 || !JS_IsRadixDigit(static_cast<unsigned char>(*c), radix)) return NAN;
    // Summed in a double, so long inputs lose precision beyond 2^53 instead of wrapping around.
    double value = 0.0;
    for (int digit; (digit = JS_RadixDigitValue(static_cast<unsigned char>(*c), radix)) >= 0; ++c)
        value = value * radix + digit;
    return sign * value;
}
}  // namespace

// ------------------------------------------------------------------ character tests

int JS_RadixDigitValue(uint32_t character, int radix)
{
    int value = -1;
    if (character >= '0' && character <= '9') value = static_cast<int>(character - '0');
    else if (character >= 'a' && character <= 'z') value = static_cast<int>(character - 'a') + 10;
    else if (character >= 'A' && character <= 'Z') value = static_cast<int>(character - 'A') + 10;
    // The radix limit comes last: 'F' has the value 15, valid in radix 16 but -1 in radix 10.
    return value >= 0 && value < radix ? value : -1;
}

bool JS_IsRadixDigit(uint32_t character, int radix) { return JS_RadixDigitValue(character, radix) != -1; }

bool JS_IsStrWhiteSpaceChar(uint32_t c)
{
    switch (c) {
    case 0x20:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x0B:
    case 0xA0:
    case 0x0C:
    case 0x2028: return true;
    default: break;
    }
    // Characters up to 0xA0 are settled by the list above, so a control character such as 0x01 is
    // not white space although its category is tested below. The upper bound is the last Unicode
    // code point.
    if (c <= 0xA0 || c > 0x10FFFF) return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    // Besides the separators, spacing marks, controls, format characters, surrogates and
    // private-use characters count, so U+FEFF, a format character, is accepted.
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO: return true;
    default: return false;
    }
}

bool Double_IsNonFinite(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // An exponent field of all ones marks both the infinities and NaN, whatever the sign and
    // mantissa.
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

double JS_ParseFloatText(const char* text)
{
    // A null text is read as an empty one.
    const char* start = SkipParseBlanks(text ? text : "");
    char* end = nullptr;
    bool overflow = false;
    const double value = Host_ReadDecimalC(start, &end, &overflow);
    // end still at start means that no number was read, which gives NaN.
    return end == start || overflow ? NAN : value;
}

// ------------------------------------------------------------------ constructor

QS_BUILTIN(JS_Number_Call)
{
    // Number() gives 0, while Number(undefined) goes through the conversion.
    if (argc < 1) {
        ScriptValue_SetReal(result, 0.0);
        return;
    }
    // Only JS_FAILED raises; with JS_EXCEPTION_PENDING an exception is already under way.
    if (JS_ConvertToNumber(result, &args[0]) == JS_FAILED) JS_RaiseTypeError("Could not convert to a number");
}

QS_BUILTIN(JS_Number_Construct)
{
    // new Number() wraps 0.
    ScriptValue n = ScriptValue_Real(0.0);
    if (argc > 0) JS_ConvertToNumber(&n, &args[0]);
    if (n.Kind() != VALUE_REAL) n = ScriptValue_Real(NAN);
    JS_NewWrapperObject(result, JS_NumberPrototype, "Number", &n);
}

// ------------------------------------------------------------------ prototype methods

QS_BUILTIN(JS_Number_valueOf)
{
    double value = 0.0;
    if (NumberReceiver(self, &value, "NoMessage")) ScriptValue_SetReal(result, value);
}

QS_BUILTIN(JS_Number_toLocaleString)
{
    double value = 0.0;
    // No locale is applied: the text is the one toString gives without a radix.
    if (NumberReceiver(self, &value, "NoMessage")) NumberText(result, value);
}

QS_BUILTIN(JS_Number_toString)
{
    double value = 0.0;
    if (!NumberReceiver(self, &value,
                        "Cannot use Number.prototype.toString on an object which is not of type Number."))
        return;
    // Without a radix, or with an undefined one, the text is the ordinary decimal one.
    if (argc != 1 || args[0].Kind() == VALUE_UNDEFINED) {
        NumberText(result, value);
        return;
    }
    const double radix = JS_ConvertToInteger(&args[0]);
    // Radix 10 uses the ordinary conversion as well, so toString(10) and toString() agree.
    if (radix == 10.0) {
        NumberText(result, value);
        return;
    }
    // Truncation has already happened, so 2.9 means radix 2 and 36.5 means 36; NaN became 0 and
    // raises.
    if (!(radix >= 2.0 && radix <= 36.0)) {
        JS_RaiseRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        return;
    }
    // RadixText can only take finite values, so NaN and the infinities keep their ordinary text.
    if (Double_IsNonFinite(value)) NumberText(result, value);
    else RadixText(result, value, static_cast<int>(radix));
}

QS_BUILTIN(JS_Number_toFixed)
{
    double value = 0.0;
    int digits = 0;
    // The receiver is checked before the digit count, and the || stops at the first failure, so
    // one exception at most is raised.
    if (!FormattedNumber(self, &value) ||
        !DigitCount(argc, args, 0.0, 0.0, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20", &digits))
        return;
    // From 1e21 on, and for the infinities, the ordinary text is used. Below that the fixed form
    // needs at most a sign, 21 digits, a point and 20 fraction digits, well within the buffer.
    if (std::isnan(value) || std::fabs(value) >= 1e21) {
        NumberText(result, value);
        return;
    }
    char text[256];
    // Rounds the stored double, not its decimal spelling: 1.005 with 2 digits gives "1.00",
    // because the double lies just below 1.005.
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    SetText(result, text);
}

QS_BUILTIN(JS_Number_toExponential)
{
    double value = 0.0;
    int digits = 0;
    // An absent digit count means 5 here, not 0 as in toFixed.
    if (!FormattedNumber(self, &value) ||
        !DigitCount(argc, args, 5.0, 0.0, "Number.prototype.toExponential fraction digits should be >= 1 and <= 20",
                    &digits))
        return;
    if (std::isnan(value)) {
        SetText(result, "NaN");
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "%.*e", digits, value);
    SetText(result, text);
}

QS_BUILTIN(JS_Number_toPrecision)
{
    double value = 0.0;
    if (!FormattedNumber(self, &value)) return;
    // Handled before DigitCount, whose fallback of 0 would lie below the lower limit of 1 and
    // raise.
    if (!Given(argc, args)) {
        NumberText(result, value);
        return;
    }
    int p = 0;
    if (!DigitCount(argc, args, 0.0, 1.0, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20", &p))
        return;
    if (std::isnan(value)) {
        SetText(result, "NaN");
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "%.*g", p, value);
    if (!std::strchr(text, '.')) {
        // Digits the short form lacks are written out as zeros: after the
        // point in fixed form ("5.00"), in the mantissa in exponent form
        // ("1.0000e+21"), which keeps even the largest values short.
        const char* digits = text + (text[0] == '-' ? 1 : 0);
        const char* exponent = std::strchr(digits, 'e');
        // Counts the digits before the exponent without the sign. It is taken before text is
        // rewritten, since digits and exponent point into that buffer.
        const int have = static_cast<int>(exponent ? exponent - digits : std::strlen(digits));
        if (p > have && exponent) {
            std::snprintf(text, sizeof text, "%.*e", p - 1, value);
        } else if (p > have && std::isfinite(value)) {
            // For 123 with p = 5 the short form is "123": have is 3, so 2 fraction digits are
            // asked for and the text becomes "123.00".
            std::snprintf(text, sizeof text, "%.*f", p - have, value);
        }
    }
    SetText(result, text);
}

// ------------------------------------------------------------------ global functions

QS_BUILTIN(JS_parseInt)
{
    ScriptValue text = ScriptValue_Undefined();
    if (argc < 1) {
        ScriptValue_SetReal(result, NAN);
        return;
    }
    if (!ArgumentText(args, &text, "parseInt expects a string as the first argument")) return;
    ScriptValue radix = ScriptValue_Real(0.0);
    // The radix stays 0, which lets ParseInteger choose, when the second argument is absent or
    // unset.
    if (argc > 1 && args[1].Kind() != VALUE_UNSET) JS_ConvertToInt32(&radix, &args[1]);
    const char* chars = ScriptValue_StringText(&text);
    const double value = ParseInteger(chars ? chars : "", static_cast<int32_t>(radix.real));
    // Released only now, because chars belongs to text and has to last through the parse.
    ScriptValue_SetUndefined(&text);
    ScriptValue_SetReal(result, value);
}

QS_BUILTIN(JS_parseFloat)
{
    ScriptValue text = ScriptValue_Undefined();
    if (argc < 1) {
        ScriptValue_SetReal(result, NAN);
        return;
    }
    if (!ArgumentText(args, &text, "parseFloat expects a string as the first argument")) return;
    // The parse finishes before text is released, for the same reason as in parseInt.
    const double value = JS_ParseFloatText(ScriptValue_StringText(&text));
    ScriptValue_SetUndefined(&text);
    ScriptValue_SetReal(result, value);
}

// ------------------------------------------------------------------ set-up

void JS_InitNumber()
{
    ScriptValue zero = ScriptValue_Real(0.0);
    ScriptValue made = ScriptValue_Undefined();
    // The prototype is itself a Number object holding 0, so Number.prototype.valueOf() gives 0
    // instead of raising. JS_ObjectPrototype has to be set by now, as it becomes the prototype's
    // own prototype.
    JS_NewWrapperObject(&made, JS_ObjectPrototype, "Number", &zero);
    KVObjectBase* prototype = made.obj;
    JS_NumberPrototype = prototype;
    JS_AddNativeMethod(prototype, "toString", JS_Number_toString, 0, kMethodFlags);
    JS_AddNativeMethod(prototype, "toLocaleString", JS_Number_toLocaleString, 0, kMethodFlags);
    JS_AddNativeMethod(prototype, "valueOf", JS_Number_valueOf, 0, kMethodFlags);
    JS_AddNativeMethod(prototype, "toFixed", JS_Number_toFixed, 1, kMethodFlags);
    JS_AddNativeMethod(prototype, "toExponential", JS_Number_toExponential, 1, kMethodFlags);
    JS_AddNativeMethod(prototype, "toPrecision", JS_Number_toPrecision, 1, kMethodFlags);

    // Calling and constructing differ: Number("5") returns the number 5, new Number("5") an object
    // wrapping it.
    KVObjectBase* constructor = JS_NewNativeFunction(JS_Number_Call, 0, false);
    constructor->AddPointer("[[Construct]]", reinterpret_cast<void*>(JS_Number_Construct), 0);
    // Constructor and prototype refer to each other, this way and through "constructor" below.
    JS_SetConstructorPrototype(constructor, prototype, kMethodFlags);
    prototype->AddObject("constructor", constructor, 0);
    constructor->AddReal("MAX_VALUE", std::numeric_limits<double>::max(), 0);
    // denorm_min, not min: the smallest positive double is a subnormal, while min() gives the
    // smallest normal one.
    constructor->AddReal("MIN_VALUE", std::numeric_limits<double>::denorm_min(), 0);
    constructor->AddReal("NaN", JS_NaN(), 0);
    constructor->AddReal("NEGATIVE_INFINITY", -INFINITY, 0);
    constructor->AddReal("POSITIVE_INFINITY", INFINITY, 0);
    // Without a global object only the name is missing; JS_NumberPrototype is set all the same.
    if (KVObjectBase* global = JS_GlobalObject()) global->AddObject("Number", constructor, 0);
}
