// A runner for the table of what built-ins give game code (tests/Runner/
// Run_BuiltinResultTable_test.cpp): the compiled road's side. Its one code
// entry, the create event, reads rows.txt from the current folder, one
// call a line ("<key>\t<built-in>\t<argument>..."; an argument is "n:<number>"
// or "s:<text>"; "value:<built-in>" calls the built-in's function value, as
// object-mode code does), calls each built-in as compiled game code does and
// writes "CELL <key> <typeof> <string>" of its result, as the bytecode side
// shows it.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Object/JS_Call.h"
#include "TestModule.h"
#include "Variable/Variable_Value.h"

namespace {
// The built-in's result, started undefined by the call itself.
ScriptValue CallByName(CInstance* self, const std::string& name, std::vector<ScriptValue>& args)
{
    ScriptValue result = ScriptValue_Undefined();
    int32_t index = -1;
    if (!CodeFunction_Find(name.c_str(), &index)) {
        std::printf("missing %s\n", name.c_str());
        return result;
    }
    std::vector<ScriptValue*> pointers;
    for (ScriptValue& v : args) pointers.push_back(&v);
    CallBuiltinFunction(self, self, &result, static_cast<int>(args.size()), index, pointers.data());
    return result;
}

// The result of the built-in's function value called with self as this.
ScriptValue CallAsValue(CInstance* self, const std::string& name, std::vector<ScriptValue>& args)
{
    ScriptValue result = ScriptValue_Undefined();
    ScriptValue function = ScriptValue_Undefined();
    if (!Variable_BuiltinAsObject(name.c_str(), &function)) {
        std::printf("missing %s\n", name.c_str());
        return result;
    }
    JS_CallValue(reinterpret_cast<KVObjectBase*>(self), &result, &function, static_cast<int>(args.size()),
                 args.data());
    ScriptValue_SetUndefined(&function);
    return result;
}

// name(value) as text (typeof, string).
std::string Text(CInstance* self, const char* name, const ScriptValue& value)
{
    std::vector<ScriptValue> args(1, ScriptValue_Undefined());
    args[0].Assign(value);
    ScriptValue text = CallByName(self, name, args);
    const char* chars = text.Kind() == VALUE_STRING ? ScriptValue_StringText(&text) : nullptr;
    std::string out = chars ? chars : "<not a text>";
    ScriptValue_SetUndefined(&text);
    ScriptValue_SetUndefined(&args[0]);
    return out;
}

void Create(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    std::ifstream rows("rows.txt");
    for (std::string line; std::getline(rows, line);) {
        std::istringstream fields(line);
        std::string key, name, arg;
        std::getline(fields, key, '\t');
        std::getline(fields, name, '\t');
        std::vector<ScriptValue> args;
        while (std::getline(fields, arg, '\t')) {
            ScriptValue v = ScriptValue_Undefined();
            if (arg.rfind("s:", 0) == 0) ScriptValue_InitString(&v, arg.c_str() + 2);
            else v = ScriptValue_Real(std::stod(arg.substr(2)));
            args.push_back(v);
        }
        const std::string byValue = "value:";
        ScriptValue result = name.rfind(byValue, 0) == 0 ? CallAsValue(self, name.substr(byValue.size()), args)
                                                         : CallByName(self, name, args);
        for (ScriptValue& v : args) ScriptValue_SetUndefined(&v);
        std::printf("CELL %s %s %s\n", key.c_str(), Text(self, "typeof", result).c_str(),
                    Text(self, "string", result).c_str());
        ScriptValue_SetUndefined(&result);
    }
    std::printf("CELLS DONE\n");
    TestModule_Call(self, self, "game_end", {});
}

CompiledCodeEntry s_code[] = {{"results_create", Create}};
}  // namespace

QS_TEST_MODULE(results, s_code)
