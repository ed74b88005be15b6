// The numeric built-ins: rounding, elementary functions, trigonometry in a
// single-precision pipeline, plane geometry, aggregates and the tolerance.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/MathEpsilon.h"
#include "Function/Function_Math.h"
#include "Function/Function_MathRoutines.h"

namespace {
// Single precision puts this slightly above pi, so the sine of kPi is about -8.7e-8 rather than 0;
// kSnap hides that residue.
constexpr float kPi = 3.1415927f;
constexpr float kSnap = 1e-5f;
constexpr float kLengthDirSnap = 1e-4f;

// Trigonometric results below the snap threshold are exactly 0.
void SetSnapped(ScriptValue* result, float r) { ScriptValue_SetReal(result, std::fabs(r) < kSnap ? 0.0 : r); }
// Multiplying before dividing fixes how the float rounds: 180 comes back as exactly kPi, and 90 as
// exactly half of it.
float ToRadians(float degrees) { return degrees * kPi / 180.0f; }
float ToDegrees(float radians) { return radians * 180.0f / kPi; }
// The function runs in double and its result is narrowed once. The parameter type also selects the
// double overload of std::sin and its siblings.
float Library(double (*fn)(double), float x) { return static_cast<float>(fn(x)); }

// arcsin/arccos domain check on the float argument; reports and gives 0 outside it.
bool InUnitRange(ScriptValue* result, float x, const char* message)
{
    // NaN fails both comparisons and is reported too. On false the result is already set to 0, so
    // callers must leave it alone.
    if (x >= -1.0f && x <= 1.0f) return true;
    ReportRuntimeError(message, false);
    ScriptValue_SetReal(result, 0.0);
    return false;
}

constexpr const char* kArcSinError = "Error in function arcsin().";
constexpr const char* kArcCosError = "Error in function arccos().";

// Drops a small excess beyond a whole number, measured away from zero: 5.00005 becomes 5 and
// -3.00005 becomes -3. A value just short of a whole, such as 4.99995, truncates to 4, differs by
// almost 1 and stays as it is.
float LengthDirSnap(float r)
{
    const float whole = std::trunc(r);
    return std::fabs(r - whole) < kLengthDirSnap ? whole : r;
}

// Strict weak order for the median sort: NaN after every number.
bool LessNanLast(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }
}  // namespace

double DegToRad(double degrees) { return degrees * static_cast<double>(kPi) / 180.0; }

float PointDirection(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    // Vertical directions are answered exactly, without atan2 and its rounding. Coincident points
    // give 0.
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        return dy < 0.0f ? 90.0f : 0.0f;
    }
    // With y pointing down, atan2 grows clockwise, so the angle is mirrored. From (0, 0) to (1, 1)
    // a is 45 and the result 315; to (1, -1) a is -45 and the result 45.
    const float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx))) * 180.0f / kPi;
    return a <= 0.0f ? -a : 360.0f - a;
}

// ---------------------------------------------------------------- rounding and elementary

QS_BUILTIN(F_Abs) { ScriptValue_SetReal(result, std::fabs(Arg_Real(args, 0))); }

QS_BUILTIN(F_Round)
{
    const double rounded = std::nearbyint(Arg_Real(args, 0));  // default mode: ties to even
    // The range of a signed 32-bit integer, tested after rounding: 2147483647.4 passes as
    // 2147483647, while 3000000000 gives 0.
    const bool fits = rounded >= -2147483648.0 && rounded <= 2147483647.0;  // NaN fails
    ScriptValue_SetReal(result, fits ? rounded : 0.0);
}

// Floor and ceil have no 32-bit limit, unlike F_Round.
QS_BUILTIN(F_Floor) { ScriptValue_SetReal(result, std::floor(Arg_Real(args, 0))); }
QS_BUILTIN(F_Ceil) { ScriptValue_SetReal(result, std::ceil(Arg_Real(args, 0))); }

QS_BUILTIN(F_Sign)
{
    const double x = Arg_Real(args, 0);
    ScriptValue_SetReal(result, x > 0.0 ? 1.0 : (x == 0.0 ? 0.0 : -1.0));
}

QS_BUILTIN(F_Frac)
{
    const double x = Arg_Real(args, 0);
    // Truncation is towards zero, so the fraction keeps the sign of x: -2.75 gives -0.75.
    ScriptValue_SetReal(result, x - std::trunc(x));
}

QS_BUILTIN(F_Sqrt)
{
    const double x = Arg_Real(args, 0);
    // NaN is not below 0, so it passes without a report and comes out as NaN.
    if (x < 0.0) {
        ReportRuntimeError("Cannot apply sqrt to negative number.", false);
        ScriptValue_SetReal(result, 0.0);
        return;
    }
    ScriptValue_SetReal(result, std::sqrt(x));
}

QS_BUILTIN(F_Sqr)
{
    const double x = Arg_Real(args, 0);
    ScriptValue_SetReal(result, x * x);
}

QS_BUILTIN(F_Exp) { ScriptValue_SetReal(result, std::exp(Arg_Real(args, 0))); }
// The logarithms report nothing, unlike F_Sqrt: 0 gives minus infinity and a negative number NaN.
QS_BUILTIN(F_Ln) { ScriptValue_SetReal(result, std::log(Arg_Real(args, 0))); }
// A quotient of natural logarithms can differ from std::log2 in the last bits, even for exact
// powers of two.
QS_BUILTIN(F_Log2) { ScriptValue_SetReal(result, std::log(Arg_Real(args, 0)) / std::log(2.0)); }
QS_BUILTIN(F_Log10) { ScriptValue_SetReal(result, std::log10(Arg_Real(args, 0))); }

QS_BUILTIN(F_LogN)
{
    const double n = Arg_Real(args, 0);
    const double x = Arg_Real(args, 1);
    // The base is the first argument: 2 and 8 give 3, to within rounding.
    ScriptValue_SetReal(result, std::log(x) / std::log(n));
}

QS_BUILTIN(F_Power)
{
    const double x = Arg_Real(args, 0);
    const double n = Arg_Real(args, 1);
    ScriptValue_SetReal(result, std::pow(x, n));
}

// ---------------------------------------------------------------- trigonometry

QS_BUILTIN(F_Sin) { SetSnapped(result, Library(std::sin, Arg_Float(args, 0))); }
QS_BUILTIN(F_Cos) { SetSnapped(result, Library(std::cos, Arg_Float(args, 0))); }
QS_BUILTIN(F_Tan) { SetSnapped(result, Library(std::tan, Arg_Float(args, 0))); }
QS_BUILTIN(F_ArcTan) { SetSnapped(result, Library(std::atan, Arg_Float(args, 0))); }

QS_BUILTIN(F_ArcSin)
{
    const float x = Arg_Float(args, 0);
    if (InUnitRange(result, x, kArcSinError)) SetSnapped(result, Library(std::asin, x));
}

QS_BUILTIN(F_ArcCos)
{
    const float x = Arg_Float(args, 0);
    if (InUnitRange(result, x, kArcCosError)) SetSnapped(result, Library(std::acos, x));
}

QS_BUILTIN(F_ArcTan2)
{
    // The y part comes first, as in std::atan2; two zeros give 0.
    const float y = Arg_Float(args, 0);
    const float x = Arg_Float(args, 1);
    SetSnapped(result, static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))));
}

QS_BUILTIN(F_DSin) { SetSnapped(result, Library(std::sin, ToRadians(Arg_Float(args, 0)))); }
// An angle of 90 becomes a float just above pi/2 with a cosine near -4.4e-8, which the snap turns
// into 0.
QS_BUILTIN(F_DCos) { SetSnapped(result, Library(std::cos, ToRadians(Arg_Float(args, 0)))); }
QS_BUILTIN(F_DTan) { SetSnapped(result, Library(std::tan, ToRadians(Arg_Float(args, 0)))); }
// The snap follows the conversion, so here the threshold is 1e-5 degrees, not radians.
QS_BUILTIN(F_DArcTan) { SetSnapped(result, ToDegrees(Library(std::atan, Arg_Float(args, 0)))); }

QS_BUILTIN(F_DArcSin)
{
    const float x = Arg_Float(args, 0);
    if (InUnitRange(result, x, kArcSinError)) SetSnapped(result, ToDegrees(Library(std::asin, x)));
}

QS_BUILTIN(F_DArcCos)
{
    const float x = Arg_Float(args, 0);
    if (InUnitRange(result, x, kArcCosError)) SetSnapped(result, ToDegrees(Library(std::acos, x)));
}

QS_BUILTIN(F_DArcTan2)
{
    const float y = Arg_Float(args, 0);
    const float x = Arg_Float(args, 1);
    // Plain mathematical orientation without the y flip of PointDirection: y 1 and x 0 give 90,
    // where a step of one unit down gives 270 there.
    SetSnapped(result, ToDegrees(static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)))));
}

QS_BUILTIN(F_DegToRad) { ScriptValue_SetReal(result, DegToRad(Arg_Real(args, 0))); }

QS_BUILTIN(F_RadToDeg)
{
    // Uses the same single-precision pi as DegToRad, so the two undo each other up to rounding.
    ScriptValue_SetReal(result, Arg_Real(args, 0) * 180.0 / static_cast<double>(kPi));
}

// ---------------------------------------------------------------- geometry

QS_BUILTIN(F_PointDistance)
{
    // Coordinates are narrowed before the subtraction and the squares are summed in float; only
    // the root is taken in double. Whole coordinates above 16777216 may therefore lose their last
    // digit.
    const float dx = Arg_Float(args, 2) - Arg_Float(args, 0);
    const float dy = Arg_Float(args, 3) - Arg_Float(args, 1);
    ScriptValue_SetReal(result, static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
}

QS_BUILTIN(F_PointDistance3D)
{
    const float dx = Arg_Float(args, 3) - Arg_Float(args, 0);
    const float dy = Arg_Float(args, 4) - Arg_Float(args, 1);
    const float dz = Arg_Float(args, 5) - Arg_Float(args, 2);
    ScriptValue_SetReal(result, static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz))));
}

QS_BUILTIN(F_PointDirection)
{
    ScriptValue_SetReal(result, PointDirection(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3)));
}

QS_BUILTIN(F_LengthDirX)
{
    const float length = Arg_Float(args, 0);
    const float c = Library(std::cos, ToRadians(Arg_Float(args, 1)));
    // The cosine itself is not snapped; the product is. Length 10 at 90 degrees gives about
    // -4.4e-7, which ends as 0.
    ScriptValue_SetReal(result, LengthDirSnap(length * c));
}

QS_BUILTIN(F_LengthDirY)
{
    const float length = Arg_Float(args, 0);
    const float s = Library(std::sin, ToRadians(Arg_Float(args, 1)));
    // Negated because screen y points down: length 10 at 90 degrees gives -10, upwards.
    ScriptValue_SetReal(result, LengthDirSnap(-(length * s)));
}

QS_BUILTIN(F_DotProduct)
{
    ScriptValue_SetReal(result, Arg_Real(args, 0) * Arg_Real(args, 2) + Arg_Real(args, 1) * Arg_Real(args, 3));
}

QS_BUILTIN(F_DotProduct3D)
{
    const double x1 = Arg_Real(args, 0), y1 = Arg_Real(args, 1), z1 = Arg_Real(args, 2);
    const double x2 = Arg_Real(args, 3), y2 = Arg_Real(args, 4), z2 = Arg_Real(args, 5);
    // The grouping decides how the double sum rounds, so reordering the terms can change the last
    // bits.
    ScriptValue_SetReal(result, z1 * z2 + (y1 * y2 + x1 * x2));
}

QS_BUILTIN(F_DotProductNormalised)
{
    const float x1 = Arg_Float(args, 0), y1 = Arg_Float(args, 1), x2 = Arg_Float(args, 2), y2 = Arg_Float(args, 3);
    const float l1 = static_cast<float>(std::sqrt(static_cast<double>(x1 * x1 + y1 * y1)));
    const float l2 = static_cast<float>(std::sqrt(static_cast<double>(x2 * x2 + y2 * y2)));
    // The dot product is divided by both lengths at once: (3, 4) and (4, 3) give 24 / (5 * 5) =
    // 0.96.
    ScriptValue_SetReal(result, (x1 * x2 + y1 * y2) / (l1 * l2));
}

QS_BUILTIN(F_DotProduct3DNormalised)
{
    const float x1 = Arg_Float(args, 0), y1 = Arg_Float(args, 1), z1 = Arg_Float(args, 2);
    const float x2 = Arg_Float(args, 3), y2 = Arg_Float(args, 4), z2 = Arg_Float(args, 5);
    const float l1 = static_cast<float>(std::sqrt(static_cast<double>(x1 * x1 + y1 * y1 + z1 * z1)));
    const float l2 = static_cast<float>(std::sqrt(static_cast<double>(x2 * x2 + y2 * y2 + z2 * z2)));
    ScriptValue_SetReal(result, (x1 * x2 + y1 * y2 + z1 * z2) / (l1 * l2));
}

QS_BUILTIN(F_AngleDifference)
{
    // The first fmod leaves d between -360 and 360 with its sign. Adding 540 makes it positive, so
    // the second fmod and the shift end in -180 <= r < 180. For 10 and 350, d is -340, then 200,
    // and the result is 20; for 180 and 0 it is -180.
    const float d = std::fmod(Arg_Float(args, 0) - Arg_Float(args, 1), 360.0f);
    ScriptValue_SetReal(result, std::fmod(d + 540.0f, 360.0f) - 180.0f);
}

// ---------------------------------------------------------------- aggregates

namespace {
// min and max: a copy of the chosen argument, whatever its kind; ties keep the earliest.
void Extreme(ScriptValue* result, int argc, ScriptValue* args, bool wantMax)
{
    if (argc <= 0) {
        ScriptValue_SetReal(result, 0.0);
        return;
    }
    int chosen = 0;
    double current = Arg_Real(args, 0);
    for (int i = 1; i < argc; ++i) {
        const double v = Arg_Real(args, i);
        // The strict comparison keeps the earlier of two equal values. It is false for NaN, so a
        // later NaN is never chosen, while a NaN in first place stays.
        if (wantMax ? current < v : current > v) {
            chosen = i;
            current = v;
        }
    }
    result->Assign(args[chosen]);
}
}  // namespace

QS_BUILTIN(F_Min) { Extreme(result, argc, args, false); }
QS_BUILTIN(F_Max) { Extreme(result, argc, args, true); }

QS_BUILTIN(F_Mean)
{
    double sum = 0.0;
    for (int i = 0; i < argc; ++i) sum += Arg_Real(args, i);
    // No arguments give 0 instead of a division by zero.
    ScriptValue_SetReal(result, argc > 0 ? sum / argc : 0.0);
}

QS_BUILTIN(F_Median)
{
    if (argc <= 0) {
        ScriptValue_SetReal(result, 0.0);
        return;
    }
    std::vector<double> values;
    values.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) values.push_back(Arg_Real(args, i));
    // std::sort needs a strict weak order, which a plain < does not provide once NaN is among the
    // values.
    std::sort(values.begin(), values.end(), LessNanLast);
    // For an even count this is the upper of the two middle values, not their average: 1, 2, 3, 4
    // give index 2, so 3.
    ScriptValue_SetReal(result, values[static_cast<size_t>(argc / 2)]);
}

QS_BUILTIN(F_Clamp)
{
    const double value = Arg_Real(args, 0), lo = Arg_Real(args, 1), hi = Arg_Real(args, 2);
    // The upper bound is applied last and wins when the bounds are swapped: value 5 with bounds 10
    // and 1 gives 1.
    ScriptValue_SetReal(result, std::min(hi, std::max(lo, value)));
}

QS_BUILTIN(F_Lerp)
{
    const double from = Arg_Real(args, 0), to = Arg_Real(args, 1), t = Arg_Real(args, 2);
    // The factor is not limited to 0..1: from 10 to 20 with 1.5 gives 25.
    ScriptValue_SetReal(result, from + (to - from) * t);
}

// ---------------------------------------------------------------- tolerance

QS_BUILTIN(F_MathSetEpsilon)
{
    double e = Arg_Real(args, 0);
    // Written as a negated test so that NaN is refused as well. A refused value leaves the old
    // tolerance in place without a report.
    if (!(e >= 0.0 && e < 1.0)) return;
    // Zero is replaced by 1e-11, so no call here stores a zero tolerance. The value is shared:
    // F_ArrayEquals compares elements with it.
    MathEpsilon = e == 0.0 ? 1e-11 : e;
}

QS_BUILTIN(F_MathGetEpsilon) { ScriptValue_SetReal(result, MathEpsilon); }
