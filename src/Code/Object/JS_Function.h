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

void JS_Function_toString(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Function_apply(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Function_call(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Boolean_toString(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Boolean_valueOf(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
