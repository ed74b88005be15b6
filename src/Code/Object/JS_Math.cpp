/*
 * Implements the functions of Math over doubles and builds the object that holds them. Arguments
 * pass through NumberArgument, which converts them and raises on failure; a routine then returns
 * at once and leaves its result alone. Functions of one argument are instances of the Unary
 * template, max and min share Extreme, and Pow settles its special cases before it calls the C
 * library. The random generator keeps its state in s_state, which JS_Math_Seed resets.
 */
#include "Code/Object/JS_Math.h"

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "Code/Code_Value.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"

namespace {
constexpr uint32_t kSeed = 2101988;
// Unsigned, so that the generator's multiplication wraps modulo 2^32 by definition.
uint32_t s_state = kSeed;

// Argument i as a number; false (TypeError raised unless an exception is pending) when it fails.
bool NumberArgument(ScriptValue* args, int i, double* out)
{
    ScriptValue n = ScriptValue_Real(NAN);
    const int status = JS_ConvertToNumber(&n, &args[i]);
    // With JS_EXCEPTION_PENDING nothing is raised here, so the exception under way is not
    // replaced.
    if (status == JS_FAILED) JS_RaiseTypeError("NoMessage");
    *out = n.Kind() == VALUE_REAL ? n.real : NAN;
    return status == JS_CONVERTED;
}

// The one-argument functions: NaN without an argument.
template <double (*F)(double)>
QS_BUILTIN(Unary)
{
    double x = NAN;
    // Only argument 0 is converted; further arguments are ignored.
    if (argc > 0 && !NumberArgument(args, 0, &x)) return;
    ScriptValue_SetReal(result, argc > 0 ? F(x) : NAN);
}

// Plain double(double) functions, so that Unary can take each one as a template argument without
// choosing among the overloads in <cmath>.
double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }

// Ties to even, as a 32-bit integer; 0 for what no such integer holds.
double Round(double x)
{
    // Written as a negated range so that NaN fails it too and gives 0.
    if (!(x >= -2147483648.5 && x <= 2147483647.5)) return 0;
    const double r = std::nearbyint(x);   // the default rounding mode: ties to even
    // The range is tested again after rounding: 2147483647.5 ties to 2147483648, which no longer
    // fits and gives 0. Adding 0.0 turns the -0 that -0.5 rounds to into +0.
    return r >= -2147483648.0 && r <= 2147483647.0 ? r + 0.0 : 0;
}

// Running maximum (less = false) or minimum over the arguments.
void Extreme(ScriptValue* result, int argc, ScriptValue* args, bool less)
{
    // The start value loses to every other number, and is the result without arguments: -Infinity
    // for max, Infinity for min.
    double value = less ? INFINITY : -INFINITY;
    for (int i = 0; i < argc; ++i) {
        double x = NAN;
        if (!NumberArgument(args, i, &x)) return;
        // Once NaN is found it stays, but the loop goes on so that the remaining arguments are
        // still converted and can still raise.
        if (std::isnan(value)) continue;
        if (std::isnan(x) || (less ? x < value : x > value)) value = x;
    }
    ScriptValue_SetReal(result, value);
}

bool IsOddInteger(double y)
{
    if (!(y >= -2147483648.0 && y <= 2147483647.0) || y != std::trunc(y)) return false;
    // The bit test also holds for negative numbers: -3 & 1 is 1.
    return (static_cast<int64_t>(y) & 1) != 0;
}

double Pow(double x, double y)
{
    // The order matters: a NaN exponent wins over everything, then an exponent of 0 gives 1 even
    // for a NaN base.
    if (std::isnan(y)) return NAN;
    if (y == 0) return 1;
    if (std::isnan(x)) return NAN;
    if (std::isinf(y)) {
        const double a = std::fabs(x);
        // std::pow would give 1 for a base of 1 or -1 with an infinite exponent; scripts get NaN.
        if (a == 1) return NAN;
        // For 2 and -Infinity the two tests differ, giving 0; for 0.5 and -Infinity both are
        // false, giving Infinity.
        return (a > 1) == (y > 0) ? INFINITY : 0.0;
    }
    const bool odd = IsOddInteger(y);
    if (std::isinf(x)) {
        // A negative infinite base keeps its sign only for odd exponents: 3 gives -Infinity, -3
        // gives -0, 2 gives Infinity.
        if (!std::signbit(x)) return y > 0 ? INFINITY : 0.0;
        if (y > 0) return odd ? -INFINITY : INFINITY;
        return odd ? -0.0 : 0.0;
    }
    if (x == 0) {
        // signbit is needed because -0 == 0: a base of -0 with exponent -3 gives -Infinity, while
        // +0 gives Infinity.
        if (!std::signbit(x)) return y > 0 ? 0.0 : INFINITY;
        if (y > 0) return odd ? -0.0 : 0.0;
        return odd ? -INFINITY : INFINITY;
    }
    if (x < 0 && y != std::trunc(y)) return NAN;
    return std::pow(x, y);
}
}  // namespace

void JS_Math_Seed() { s_state = kSeed; }

QS_BUILTIN(JS_Math_abs)
{
    Unary<Abs>(result, self, other, argc, args);
}

QS_BUILTIN(JS_Math_round)
{
    Unary<Round>(result, self, other, argc, args);
}

QS_BUILTIN(JS_Math_atan2)
{
    double y = NAN, x = NAN;
    if (argc >= 2 && (!NumberArgument(args, 0, &y) || !NumberArgument(args, 1, &x))) return;
    ScriptValue_SetReal(result, argc >= 2 ? std::atan2(y, x) : NAN);
}

QS_BUILTIN(JS_Math_max)
{
    Extreme(result, argc, args, false);
}

QS_BUILTIN(JS_Math_min)
{
    Extreme(result, argc, args, true);
}

QS_BUILTIN(JS_Math_pow)
{
    double x = NAN, y = NAN;
    // The exponent is converted before the base, which scripts can notice when both are objects
    // with their own valueOf.
    if (argc >= 2 && (!NumberArgument(args, 1, &y) || !NumberArgument(args, 0, &x))) return;
    ScriptValue_SetReal(result, argc >= 2 ? Pow(x, y) : NAN);
}

QS_BUILTIN(JS_Math_random)
{
    s_state = s_state * 214013u + 2531011u;
    // Bits 16 to 30 of the state give 0 to 32767, scaled to 0 to 1. From the seed the first state
    // is 3178690071, whose bits give 15734, so the first value is about 0.480.
    ScriptValue_SetReal(result, static_cast<double>((s_state >> 16) & 0x7FFF) / 32767.0);
}

void JS_InitMath()
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* math = made.obj;
    math->AddString("[[Class]]", "Math", 0);
    static const struct {
        const char* name;
        double value;
    } kConstants[] = {
        {"E", 2.718281828459045},      {"LN10", 2.302585092994046},   {"LN2", 0.6931471805599453},
        {"LOG2E", 1.4426950408889634}, {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
        {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
    };
    // Flags of 0 make the constants read-only.
    for (const auto& c : kConstants) math->AddReal(c.name, c.value, 0);
    static const struct {
        const char* name;
        BuiltinRoutine routine;
    } kFunctions[] = {
        {"abs", JS_Math_abs},       {"acos", Unary<Acos>},   {"asin", Unary<Asin>},   {"atan", Unary<Atan>},
        {"atan2", JS_Math_atan2},   {"ceil", Unary<Ceil>},   {"cos", Unary<Cos>},     {"exp", Unary<Exp>},
        {"floor", Unary<Floor>},    {"log", Unary<Log>},     {"max", JS_Math_max},    {"min", JS_Math_min},
        {"pow", JS_Math_pow},       {"random", JS_Math_random}, {"round", JS_Math_round}, {"sin", Unary<Sin>},
        {"sqrt", Unary<Sqrt>},      {"tan", Unary<Tan>},
    };
    for (const auto& f : kFunctions) JS_AddNativeMethod(math, f.name, f.routine, 0, 0);
    if (KVObjectBase* global = JS_GlobalObject()) global->AddObject("Math", math, 0);
}
