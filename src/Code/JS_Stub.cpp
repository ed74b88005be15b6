// Stand-ins: see JS_Main.h. The set-up makes the built-in objects that exist
// so far, in their order (Math, Boolean, Date, JSON and Function.prototype
// are not made yet); the resource object is not made yet.
#include "Code/JS_Array.h"
#include "Code/JS_Error.h"
#include "Code/JS_Global.h"
#include "Code/JS_Main.h"
#include "Code/JS_Number.h"
#include "Code/JS_ObjectConstructor.h"
#include "Code/JS_String.h"

void JS_InitBuiltInObjects()
{
    JS_InitGlobalObject();
    JS_InitObjectBuiltins();
    JS_InitArrayBuiltins();
    JS_InitString();
    JS_InitErrors();
    JS_InitNumber();
    JS_InitRegExp();
}

void JS_CreateResourceObject() {}
