#include "Code/Code_Reset.h"

#include "Code/CodeChunks.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Link.h"
#include "Code/Code_Main.h"
#include "Code/Code_Profiler.h"
#include "Code/Code_ValueIndex.h"
#include "Code/Code_Variable.h"
#include "Code/Object/JS_Exception.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_Math.h"
#include "Code/MathEpsilon.h"
#include "Code/ObjectBase.h"
#include "Code/VM_Main.h"

void Code_DropBorrowed()
{
    VM_CurrentFrame = nullptr;
    VM_ArgumentBase = nullptr;
    VM_ArgumentCount = 0;
    CurrentBuiltinFunction = nullptr;
    JS_ForgetGlobalObject(GlobalScopeObject);  // the scope head, whatever it is, and the prototypes
    JS_Math_Seed();
    JS_DropPendingException();
}

void Code_ResetLayer()
{
    Code_ProfilerActive = false;
    Code_FreeEntries();  // the game's code, if the runner has not unloaded it
    CodeChunks_Free();
    Variable_SetGlobalObject(nullptr, nullptr);  // the variable layer's reset freed it
    CodeFunction_FreeAll();
    Variable_BuiltIn_Free();
    Variable_FreeNames();
    Code_Constant_Free();
    KVObjectBase::FreePool();
    LinkRecord_Free();
    CompiledCodeMode = true;
    g_ArrayIndexFault = {false, 0, 0, 0, 0};
    MathEpsilon = 1e-10;
}
