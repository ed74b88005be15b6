// The script built-ins: names and text of scripts, and calls of a script
// (or, in object mode, of a callable object) chosen at run time.
#include "Function/Function_Script.h"

#include <vector>

#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Object/JS_Main.h"
#include "GameData/GameHeader.h"
#include "Script/Script_Main.h"
#include "World/Instance.h"

namespace {
// Arguments script_execute passes on; further ones are dropped.
constexpr int kMaxScriptArguments = 15;

bool Need(int argc, int count) { return Arg_Need(argc, count, "script"); }

QS_BUILTIN(F_Exists)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetReal(result, Script_IsValid(Arg_Int32(args, 0)) ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetName)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetString(result, Script_NameOf(Arg_Int32(args, 0)));
}
QS_BUILTIN(F_GetText)
{
    if (!Need(argc, 1)) return;
    const CScript* script = Script_Get(Arg_Int32(args, 0));
    char* text = script ? script->GetText() : nullptr;
    ScriptValue_SetString(result, text ? text : "");
    QS_FREE(text);
}

QS_BUILTIN(F_Execute)
{
    if (!Need(argc, 1)) return;
    if (ObjectMode && args[0].Kind() == VALUE_OBJECT && JS_IsCallable(&args[0])) {
        JS_CallValue(self, result, &args[0], argc - 1, args + 1);
        return;
    }
    // Only a number names a script: any other value, read as one, would give 0
    // (or the low bits of a huge index) and run a script nobody asked for.
    const int32_t index = Script_IndexOfValue(&args[0]);
    if (index < 0) return ReportRuntimeError("Trying to execute non-existing script.", false);
    Script_ExecuteCopies(result, self, other, index, argc - 1 < kMaxScriptArguments ? argc - 1 : kMaxScriptArguments,
                         args + 1);
}

const BuiltinRow kScript[] = {
    {"script_name", F_GetName, 1},     {"script_exists", F_Exists, 1}, {"script_get_name", F_GetName, 1},
    {"script_get_text", F_GetText, 1}, {"script_execute", F_Execute, -1},
};
}  // namespace

void Script_ExecuteCopies(ScriptValue* result, CInstance* self, CInstance* other, int32_t index, int count,
                          const ScriptValue* values)
{
    // The script releases the copies it is given; the caller's values stay its own.
    std::vector<ScriptValue> copies(static_cast<size_t>(count), ScriptValue_Undefined());
    for (int k = 0; k < count; ++k) copies[static_cast<size_t>(k)].Assign(values[k]);
    ScriptValue local = ScriptValue_Undefined();
    if (!Script_Call(index, self, other, count, &local, copies.data())) {
        const char* text = ErrorLast_Get();
        if (text) ReportRuntimeError(text, false);
    }
    for (ScriptValue& copy : copies) ScriptValue_SetUndefined(&copy);
    ScriptValue_SetUndefined(result);
    *result = local;
    if (result->Kind() == VALUE_ARRAY && result->arr && result->arr->owner == &local) result->arr->owner = result;
}

void InitScriptFunctions()
{
    CodeFunction_RegisterTable(kScript);
}
