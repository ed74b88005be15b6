#pragma once
// The routines behind the built-ins that code compiled in object mode calls
// by name: typeof, delete, the special references (this, other, null, the
// global scope), the literals (engine arrays, Array objects, plain objects,
// accessor pairs), for-in loops and the test scripts' error reports. The
// routines of new, instanceof, try and throw live with calls
// (JS_Call.h) and exceptions (JS_Exception.h).
#include "Code/Code_Function.h"

struct ScriptValue;
class CInstance;

void JS_TestError(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_TypeOf(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_DeleteValue(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_This(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Null(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Other(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_GlobalScope(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_NewQSCArray(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_NewArrayLiteral(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_NewObjectLiteral(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
// Arguments (setter, getter).
void JS_NewAccessorLiteral(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
// The loop's iterator (a value of kind iterator), or undefined for undefined and null.
void JS_ForInIterator(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
// The next name, or undefined when the walk is over.
void JS_ForInIteratorGetNext(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_ForInIteratorDelete(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
