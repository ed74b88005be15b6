#pragma once
// Function.prototype (toString, apply, call) with the Function constructor,
// which makes no functions, and Boolean.prototype with the Boolean
// constructor.
//
// apply reads its argument array's "length" as an integer: a negative or
// NaN length passes no arguments, and one above JS_APPLY_MAX_ARGUMENTS
// raises RangeError "Too many arguments in function call".
#include <cstdint>

#include "Code/Code_Function.h"

struct ScriptValue;
class CInstance;

constexpr uint32_t JS_APPLY_MAX_ARGUMENTS = 1u << 20;

// Makes Function.prototype and the Function constructor ("Function" on the global object).
void JS_InitFunction();
// Makes Boolean.prototype and the Boolean constructor ("Boolean" on the global object).
void JS_InitBoolean();

QS_BUILTIN(JS_Function_toString);
QS_BUILTIN(JS_Function_apply);
QS_BUILTIN(JS_Function_call);
QS_BUILTIN(JS_Boolean_toString);
QS_BUILTIN(JS_Boolean_valueOf);
