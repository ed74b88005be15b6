#include "Function/Function_JSSupport.h"

#include "Code/Code_Function.h"
#include "Code/Object/JS_Call.h"
#include "Code/Object/JS_Exception.h"
#include "Code/Object/JS_Support.h"
#include "Script/Script_Function.h"

void InitJSSupportFunctions()
{
    struct Entry {
        const char* name;
        int32_t argumentCount;
        BuiltinRoutine routine;
    };
    static const Entry kEntries[] = {
        {"$ERROR", 1, JS_TestError},
        {"ERROR", 1, JS_TestError},
        {"testFailed", 1, JS_TestError},
        {"@@typeof@@", 1, JS_TypeOf},
        {"@@new@@", 1, JS_New},
        {"@@delete@@", 1, JS_DeleteValue},
        {"@@try_hook@@", 2, JS_TryHook},
        {"@@try_unhook@@", 0, JS_TryUnhook},
        {"@@throw@@", 1, JS_ThrowValue},
        {"@@finish_catch@@", 0, JS_FinishCatch},
        {"@@finish_finally@@", 0, JS_FinishFinally},
        {"@@script_ref@@", 0, JS_NewScriptFunction},
        {"@@instanceof@@", 2, JS_InstanceOf},
        {"@@This@@", 0, JS_This},
        {"@@Null@@", 0, JS_Null},
        {"@@Other@@", 0, JS_Other},
        {"@@GlobalScope@@", 0, JS_GlobalScope},
        {"@@NewQSCArray@@", 0, JS_NewQSCArray},
        {"@@NewArray@@", 0, JS_NewArrayLiteral},
        {"@@NewObject@@", 0, JS_NewObjectLiteral},
        {"@@NewProperty@@", 0, JS_NewAccessorLiteral},
        {"@@ForInIterator@@", 0, JS_ForInIterator},
        {"@@ForInIteratorGetNext@@", 0, JS_ForInIteratorGetNext},
        {"@@ForInIteratorDelete@@", 0, JS_ForInIteratorDelete},
    };
    for (const Entry& e : kEntries) CodeFunction_Register(e.name, e.routine, e.argumentCount, 1);
}
