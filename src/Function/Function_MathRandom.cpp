// The random built-ins over the engine's generator.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Base/Random.h"
#include "Base/Timing.h"
#include "Code/Code_Arguments.h"
#include "Function/Function_Math.h"
#include "Function/Function_MathRoutines.h"
#include "Host/Host_Time.h"

namespace {
// Two generator outputs, low word first: a non-negative 63-bit number, or all
// 64 bits for the spans 63 bits cannot cover.
uint64_t Draw(bool full)
{
    const uint64_t lo = Random_Next();
    const uint64_t hi = Random_Next() & (full ? 0xffffffffu : 0x7fffffffu);
    return hi << 32 | lo;
}

// The integer random routine: a draw in 0 .. span inclusive. Spans are unsigned so that the bounds of the
// 64-bit range neither overflow nor leave a modulus of 0 (span + 1 wraps to 0
// only for the full range, which a 64-bit draw covers as it is).
uint64_t Random_NextInt64(uint64_t span)
{
    constexpr uint64_t kTop63 = uint64_t{1} << 63;
    const uint64_t r = Draw(span >= kTop63);
    const uint64_t modulus = span + 1;
    return modulus == 0 ? r : r % modulus;
}

uint64_t Magnitude(int64_t n) { return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n); }
}  // namespace

int64_t Random_IntUpTo(int64_t n)
{
    const uint64_t offset = Random_NextInt64(Magnitude(n));
    return static_cast<int64_t>(n < 0 ? 0 - offset : offset);
}

int64_t Random_IntBetween(int64_t a, int64_t b)
{
    const int64_t base = std::min(a, b);
    const uint64_t span = static_cast<uint64_t>(std::max(a, b)) - static_cast<uint64_t>(base);
    return static_cast<int64_t>(static_cast<uint64_t>(base) + Random_NextInt64(span));
}

QS_BUILTIN(F_Random)
{
    const double x = Arg_Real(args, 0);
    ScriptValue_SetReal(result, Random_NextReal(1.0) * x);
}

QS_BUILTIN(F_RandomRange)
{
    const double lo = Arg_Real(args, 0), hi = Arg_Real(args, 1);
    ScriptValue_SetReal(result, std::min(lo, hi) + Random_NextReal(1.0) * std::fabs(lo - hi));
}

QS_BUILTIN(F_IRandom)
{
    ScriptValue_SetReal(result, static_cast<double>(Random_IntUpTo(Arg_Int64(args, 0))));
}

QS_BUILTIN(F_IRandomRange)
{
    const int64_t lo = Arg_Int64(args, 0), hi = Arg_Int64(args, 1);
    ScriptValue_SetReal(result, static_cast<double>(Random_IntBetween(lo, hi)));
}

QS_BUILTIN(F_RandomUseOldVersion)
{
    Random_SetOldVersion(Arg_Int32(args, 0) > 0);
    ScriptValue_SetReal(result, 0.0);
}

QS_BUILTIN(F_RandomSetSeed)
{
    Random_Seed(Arg_UInt32(args, 0));
    ScriptValue_SetReal(result, 0.0);
}

QS_BUILTIN(F_RandomGetSeed)
{
    ScriptValue_SetReal(result, static_cast<double>(Random_GetSeed()));
}

// Seeds from the clock: the time since start-up plus the raw clock count.
QS_BUILTIN(F_Randomize)
{
    const uint64_t t = Timing_Microseconds() + HostTime_MonotonicNanoseconds();
    const auto lo = static_cast<uint32_t>(t);
    const auto hi = static_cast<uint32_t>(t >> 32);
    const uint32_t seed = (lo + hi) ^ static_cast<uint32_t>((t >> 16) & 0xFFFF) ^ (lo << 16);
    Random_Seed(seed);
    ScriptValue_SetReal(result, static_cast<double>(seed));
}

QS_BUILTIN(F_Choose)
{
    if (argc <= 0) {
        ScriptValue_SetReal(result, 0.0);
        return;
    }
    const int i = std::min(static_cast<int>(Random_NextInt(argc)), argc - 1);
    result->Assign(args[i]);
}
