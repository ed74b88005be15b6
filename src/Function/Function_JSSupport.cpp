/*
 * Ties a fixed set of built-in names to the JS_ routines that carry them out. The routines come
 * from the Code/Object headers; the one function here only lists them in a table, each with its
 * name and argument count, and hands the table over for registration. It keeps no other state.
 */
#include "Function/Function_JSSupport.h"

#include "Code/Code_Function.h"
#include "Code/Object/JS_Call.h"
#include "Code/Object/JS_Exception.h"
#include "Code/Object/JS_Support.h"
#include "Script/Script_Function.h"

void InitJSSupportFunctions()
{
    // Several names may lead to one routine: the three error reports all use JS_TestError. The
    // "@@" names must match, character for character, what the calling code looks up.
    static const BuiltinRow kEntries[] = {
        {"$ERROR", JS_TestError, 1},
        {"ERROR", JS_TestError, 1},
        {"testFailed", JS_TestError, 1},
        {"@@typeof@@", JS_TypeOf, 1},
        {"@@new@@", JS_New, 1},
        {"@@delete@@", JS_DeleteValue, 1},
        {"@@try_hook@@", JS_TryHook, 2},
        {"@@try_unhook@@", JS_TryUnhook, 0},
        {"@@throw@@", JS_ThrowValue, 1},
        {"@@finish_catch@@", JS_FinishCatch, 0},
        {"@@finish_finally@@", JS_FinishFinally, 0},
        {"@@script_ref@@", JS_NewScriptFunction, 0},
        {"@@instanceof@@", JS_InstanceOf, 2},
        {"@@This@@", JS_This, 0},
        {"@@Null@@", JS_Null, 0},
        {"@@Other@@", JS_Other, 0},
        {"@@GlobalScope@@", JS_GlobalScope, 0},
        {"@@NewQSCArray@@", JS_NewQSCArray, 0},
        {"@@NewArray@@", JS_NewArrayLiteral, 0},
        {"@@NewObject@@", JS_NewObjectLiteral, 0},
        {"@@NewProperty@@", JS_NewAccessorLiteral, 0},
        {"@@ForInIterator@@", JS_ForInIterator, 0},
        {"@@ForInIteratorGetNext@@", JS_ForInIteratorGetNext, 0},
        {"@@ForInIteratorDelete@@", JS_ForInIteratorDelete, 0},
    };
    CodeFunction_RegisterTable(kEntries, 1);
}
