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

QS_BUILTIN(JS_TestError);
QS_BUILTIN(JS_TypeOf);
QS_BUILTIN(JS_DeleteValue);
QS_BUILTIN(JS_This);
QS_BUILTIN(JS_Null);
QS_BUILTIN(JS_Other);
QS_BUILTIN(JS_GlobalScope);
QS_BUILTIN(JS_NewQSCArray);
QS_BUILTIN(JS_NewArrayLiteral);
QS_BUILTIN(JS_NewObjectLiteral);
// Arguments (setter, getter).
QS_BUILTIN(JS_NewAccessorLiteral);
// The loop's iterator (a value of kind iterator), or undefined for undefined and null.
QS_BUILTIN(JS_ForInIterator);
// The next name, or undefined when the walk is over.
QS_BUILTIN(JS_ForInIteratorGetNext);
QS_BUILTIN(JS_ForInIteratorDelete);
