// A runner for the table of script_execute's callables (tests/Runner/
// Run_ScriptExecuteTable_test.cpp): the compiled road's side. Code entry 0,
// the create event, reads rows.txt from the current folder, one call a line
// ("<key>\t<form>\t<target>"), makes the target, calls script_execute with it
// and the arguments 4 and 2 (by name, or through its function value for the
// form "method") and shows "CELL <key> <typeof> <string>" of the result
// through show_debug_message, so that the runner's reports fall between the
// cells as on the bytecode side. Entries 1 and 2 are the game's scripts:
// scr_zero, which says that it ran, and scr_pair(a, b), a * 10 + b.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Code_Variable.h"
#include "Code/Object/JS_Call.h"
#include "Code/Object/JS_Main.h"
#include "TestModule.h"
#include "Variable/Variable_Value.h"

namespace {
// The built-in's result, started undefined as compiled code starts it; the
// arguments stay the caller's.
ScriptValue Builtin(CInstance* self, const char* name, std::vector<ScriptValue>& args)
{
    ScriptValue result = ScriptValue_Undefined();
    int32_t index = -1;
    if (!CodeFunction_Find(name, &index)) {
        std::printf("missing %s\n", name);
        return result;
    }
    std::vector<ScriptValue*> pointers;
    for (ScriptValue& v : args) pointers.push_back(&v);
    CallBuiltinFunction(self, self, &result, static_cast<int>(args.size()), index, pointers.data());
    return result;
}

ScriptValue Text(const std::string& text)
{
    ScriptValue v = ScriptValue_Undefined();
    ScriptValue_InitString(&v, text.c_str());
    return v;
}

void Release(std::vector<ScriptValue>& values)
{
    for (ScriptValue& v : values) ScriptValue_SetUndefined(&v);
}

void Show(CInstance* self, const std::string& text)
{
    std::vector<ScriptValue> args = {Text(text)};
    ScriptValue none = Builtin(self, "show_debug_message", args);
    ScriptValue_SetUndefined(&none);
    Release(args);
}

// name(value) as text: typeof or string.
std::string TextOf(CInstance* self, const char* name, const ScriptValue& value)
{
    std::vector<ScriptValue> args(1, ScriptValue_Undefined());
    args[0].Assign(value);
    ScriptValue text = Builtin(self, name, args);
    const char* chars = text.Kind() == VALUE_STRING ? ScriptValue_StringText(&text) : nullptr;
    std::string out = chars ? chars : "<not a text>";
    ScriptValue_SetUndefined(&text);
    Release(args);
    return out;
}

// object.name (a path "A.B" of globals' members from the global object).
ScriptValue Member(KVObjectBase* object, const std::string& path)
{
    ScriptValue v = ScriptValue_Undefined();
    const size_t dot = path.find('.');
    JS_Object_Get(object, &v, path.substr(0, dot).c_str());
    if (dot == std::string::npos) return v;
    KVObjectBase* inner = v.Kind() == VALUE_OBJECT ? v.obj : nullptr;
    ScriptValue member = inner ? Member(inner, path.substr(dot + 1)) : ScriptValue_Undefined();
    ScriptValue_SetUndefined(&v);
    return member;
}

// The function value of script index.
ScriptValue ScriptFunction(CInstance* self, int index)
{
    std::vector<ScriptValue> id = {ScriptValue_Real(100000.0 + index)};
    return Builtin(self, "@@script_ref@@", id);
}

// The value a row's target names: "n:<number>", "s:<text>", "global:<path>",
// "script:<index>" (its function value), "member:<index>" (a struct's member
// m holding that), "struct" (a struct without members).
ScriptValue Target(CInstance* self, const std::string& target)
{
    const std::string kind = target.substr(0, target.find(':'));
    const std::string rest = target.size() > kind.size() ? target.substr(kind.size() + 1) : "";
    if (kind == "n") return ScriptValue_Real(std::stod(rest));
    if (kind == "s") return Text(rest);
    if (kind == "global") return Member(Variable_GlobalObject(), rest);
    if (kind == "script") return ScriptFunction(self, std::stoi(rest));
    std::vector<ScriptValue> members;
    if (kind == "member") members = {Text("m"), ScriptFunction(self, std::stoi(rest))};
    ScriptValue object = Builtin(self, "@@NewObject@@", members);
    Release(members);
    if (kind != "member" || object.Kind() != VALUE_OBJECT) return object;
    ScriptValue m = Member(object.obj, "m");
    ScriptValue_SetUndefined(&object);
    return m;
}

ScriptValue Execute(CInstance* self, const std::string& form, std::vector<ScriptValue>& args)
{
    if (form != "method") return Builtin(self, "script_execute", args);
    ScriptValue result = ScriptValue_Undefined();
    ScriptValue function = ScriptValue_Undefined();
    if (!Variable_BuiltinAsObject("script_execute", &function)) {
        std::printf("missing script_execute\n");
        return result;
    }
    JS_CallValue(reinterpret_cast<KVObjectBase*>(self), &result, &function, static_cast<int>(args.size()),
                 args.data());
    ScriptValue_SetUndefined(&function);
    return result;
}

void Create(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    std::ifstream rows("rows.txt");
    for (std::string line; std::getline(rows, line);) {
        std::istringstream fields(line);
        std::string key, form, target;
        std::getline(fields, key, '\t');
        std::getline(fields, form, '\t');
        std::getline(fields, target, '\t');
        std::vector<ScriptValue> args = {Target(self, target), ScriptValue_Real(4), ScriptValue_Real(2)};
        ScriptValue result = Execute(self, form, args);
        Release(args);
        Show(self, "CELL " + key + " " + TextOf(self, "typeof", result) + " " + TextOf(self, "string", result));
        ScriptValue_SetUndefined(&result);
    }
    Show(self, "CELLS DONE");
    TestModule_Call(self, self, "game_end", {});
}

void ScriptZero(CInstance* self, CInstance*, ScriptValue* result, int, ScriptValue**)
{
    Show(self, "script 0 ran");
    ScriptValue_SetUndefined(result);
    *result = Text("zero");
}

double RealOf(const ScriptValue* v) { return v && v->Kind() == VALUE_REAL ? v->real : -1000; }

void ScriptPair(CInstance*, CInstance*, ScriptValue* result, int argc, ScriptValue** args)
{
    ScriptValue_SetUndefined(result);
    *result = ScriptValue_Real(RealOf(argc > 0 ? args[0] : nullptr) * 10 + RealOf(argc > 1 ? args[1] : nullptr));
}

CompiledCodeEntry s_code[] = {{"scriptcalls_create", Create}, {"scr_zero", ScriptZero}, {"scr_pair", ScriptPair}};
}  // namespace

QS_TEST_MODULE(scriptcalls, s_code)
