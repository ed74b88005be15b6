/*
 * Lets game code bind functions of external libraries and call them by index. The define built-ins
 * turn script arguments into an array of text or real flags for DLL_Define, and the index it gives
 * goes back to the script. The call built-ins take that index first and pass the arguments after
 * it to DLL_Call, so a definition has to come before its calls. The general forms work out the
 * argument count at run time, while the numbered forms have it fixed as a template parameter.
 */
#include "Platform/Platform_External.h"

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Options/Options_Runner.h"
#include "Platform/Extension_DLL.h"

namespace {
using Args = ScriptValue*;

// Type values of game code: 1 is a text, anything else a real.
constexpr int32_t kTypeString = 1;

// Defines and reports a failure; the result is the index or -1.
void Define(ScriptValue* r, Args a, int32_t callType, int32_t n, const int32_t* types, int32_t resultType)
{
    // The result type shrinks to a yes or no here: 1 asks for a text, while 0, 2 or a negative
    // value asks for a real.
    const int32_t index =
        DLL_Define(Arg_String(a, 0), Arg_String(a, 1), callType, n, types, resultType == kTypeString);
    ScriptValue_SetReal(r, index);
    if (index == -1) ReportRuntimeError("Error defining an external function.", false);
}

// external_define(dll, name, call type, result type, n, type 1 ... type n)
QS_BUILTIN(F_Define)
{
    ScriptValue_SetReal(result, -1);
    // Five arguments are fixed and the fifth holds n, so n = 2 needs argc = 7. The sum is made in
    // 64 bits because a huge n from the script would overflow 32. A negative n fails too, as argc
    // is already at least 5.
    if (argc < 5 || argc != int64_t{Arg_Int32(args, 4)} + 5) {
        ReportRuntimeError("Wrong number of arguments to external_define()", false);
        return;
    }
    const int32_t n = argc - 5;
    if (n > kDllMaxArguments) {
        ReportRuntimeError("DLL functions can have at most 16 arguments", false);
        return;
    }
    int32_t types[kDllMaxArguments + 1] = {};
    for (int32_t k = 0; k < n; ++k) {
        const int32_t type = Arg_Int32(args, 5 + k);
        // Past the mixed limit the raw type must be 0, so a 2, which a shorter definition stores
        // as a real, is refused here.
        if (n > kDllMaxMixedArguments && type != 0) {
            ReportRuntimeError("DLL functions with more than 4 arguments cannot have string arguments", false);
            return;
        }
        types[k] = type == kTypeString ? 1 : 0;
    }
    Define(result, args, Arg_Int32(args, 2), n, types, Arg_Int32(args, 3));
}

// external_defineN(dll, name, type 1 ... type N, result type) for N up to 4;
// (dll, name, result type) with N real arguments above.
template <int N>
QS_BUILTIN(F_DefineN)
{
    // With N = 2 the types are arguments 2 and 3, the result type is argument 4, and five
    // arguments are needed. Above the mixed limit kTyped is 0, so the result type is argument 2
    // and the zeroed array makes the parameters reals.
    constexpr int kTyped = N <= kDllMaxMixedArguments ? N : 0;
    ScriptValue_SetReal(result, -1);
    if (!Arg_Need(argc, 3 + kTyped, "external_define")) return;
    int32_t types[kDllMaxArguments + 1] = {};
    for (int k = 0; k < kTyped; ++k) types[k] = Arg_Int32(args, 2 + k) == kTypeString ? 1 : 0;
    Define(result, args, 0, N, types, Arg_Int32(args, 2 + kTyped));
}

// external_call(index, arguments ...): -1 for a negative index.
QS_BUILTIN(F_Call)
{
    if (!Arg_Need(argc, 1, "external_call")) return;
    const int32_t index = Arg_Int32(args, 0);
    if (index < 0) {
        ScriptValue_SetReal(result, -1);
        return;
    }
    // More arguments than any definition takes match none.
    if (argc - 1 > kDllMaxArguments) {
        ScriptValue_SetReal(result, 0);
        return;
    }
    DLL_Call(index, argc - 1, args + 1, result);
}

// Exactly N arguments are passed on, starting after the index. The 0 set first is the answer when
// the argument check fails.
template <int N>
QS_BUILTIN(F_CallN)
{
    ScriptValue_SetReal(result, 0);
    if (Arg_Need(argc, N + 1, "external_call")) DLL_Call(Arg_Int32(args, 0), N, args + 1, result);
}

QS_BUILTIN(F_Free)
{
    ScriptValue_SetUndefined(result);
    if (Arg_Need(argc, 1, "external_free")) DLL_Free(Arg_String(args, 0));
}

// The -1 rows take a varying number of arguments, which their functions check themselves. The
// count for external_define4 is 7 (dll, name, four types, result type), but external_define5 drops
// to 3 because its types are implied.
const BuiltinRow kFunctions[] = {
    {"external_define", F_Define, -1},        {"external_call", F_Call, -1},
    {"external_free", F_Free, 1},             {"external_define0", F_DefineN<0>, 3},
    {"external_call0", F_CallN<0>, 1},        {"external_define1", F_DefineN<1>, 4},
    {"external_call1", F_CallN<1>, 2},        {"external_define2", F_DefineN<2>, 5},
    {"external_call2", F_CallN<2>, 3},        {"external_define3", F_DefineN<3>, 6},
    {"external_call3", F_CallN<3>, 4},        {"external_define4", F_DefineN<4>, 7},
    {"external_call4", F_CallN<4>, 5},        {"external_define5", F_DefineN<5>, 3},
    {"external_call5", F_CallN<5>, 6},        {"external_define6", F_DefineN<6>, 3},
    {"external_call6", F_CallN<6>, 7},        {"external_define7", F_DefineN<7>, 3},
    {"external_call7", F_CallN<7>, 8},        {"external_define8", F_DefineN<8>, 3},
    {"external_call8", F_CallN<8>, 9},
};
}  // namespace

void InitExternalFunctions()
{
    if (NoExternalCalls) return;
    CodeFunction_RegisterTable(kFunctions, 1);
}
