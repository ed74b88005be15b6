// A runner for the end-to-end test of object mode's start-up: the room's
// creation code writes whether each built-in object exists on the global
// object, then the names a for-in walk over "resource" lists (sorted) with
// the index each one holds.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_PropertyIterator.h"
#include "Code/ObjectBase.h"
#include "TestModule.h"

namespace {
void RoomCode(CInstance*, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("RoomCode", 1);
    KVObjectBase* global = Variable_GlobalObject();
    std::string missing;
    for (const char* name : {"Function", "Object", "Array", "String", "Math", "Boolean", "Error", "EvalError",
                             "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError", "Number", "Date",
                             "RegExp", "JSON", "NaN", "Infinity", "undefined", "isNaN", "parseInt", "resource"}) {
        ScriptValue v = ScriptValue_Undefined();
        JS_Object_GetProperty(global, &v, name);
        if (v.Kind() == VALUE_UNSET) missing += std::string(" ") + name;
        ScriptValue_SetUndefined(&v);
    }
    std::printf("missing:%s\n", missing.empty() ? " none" : missing.c_str());
    ScriptValue resource = ScriptValue_Undefined();
    JS_Object_Get(global, &resource, "resource");
    if (resource.Kind() != VALUE_OBJECT) return;
    std::vector<std::string> lines;
    PropertyIterator walk(resource.obj, VALUE_FLAG_ENUMERABLE, true, PropertyIterator::SNAPSHOT);
    for (std::string name; walk.Next(&name);) {
        ScriptValue v = ScriptValue_Undefined();
        JS_Object_Get(resource.obj, &v, name.c_str());
        lines.push_back(name + "=" + std::to_string(static_cast<int>(v.real)));
        ScriptValue_SetUndefined(&v);
    }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& l : lines) all += " " + l;
    std::printf("resource:%s\n", all.c_str());
}

CompiledCodeEntry s_code[1] = {{"RoomCode", RoomCode}};
}  // namespace

QS_TEST_MODULE(objectmodel, s_code)
