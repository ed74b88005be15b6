// A runner for the end-to-end test of the built-ins that compiled object-mode
// code calls by name: the room's creation code looks each one up in the
// built-in table, as compiled code does, drives typeof, new, instanceof,
// delete, the literals and for-in loops with them and writes one line per
// finding to standard output; with QS_TEST_THROW set it then throws a text
// that no try block takes.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "TestModule.h"

namespace {

// Calls the built-in of that name with the arguments; the result.
ScriptValue Builtin(const char* name, std::vector<ScriptValue> args = {}, CInstance* self = nullptr)
{
    int32_t id = -1;
    ScriptValue out = ScriptValue_Undefined();
    const BuiltinFunction* f = CodeFunction_Find(name, &id) ? CodeFunction_At(id) : nullptr;
    if (!f || !f->routine) {
        std::printf("missing %s\n", name);
        return out;
    }
    f->routine(&out, self, self, static_cast<int>(args.size()), args.data());
    for (ScriptValue& a : args) ScriptValue_SetUndefined(&a);
    return out;
}

ScriptValue Text(const char* text)
{
    ScriptValue v = ScriptValue_Undefined();
    ScriptValue_InitString(&v, text);
    return v;
}

ScriptValue Obj(KVObjectBase* object)
{
    ScriptValue v = ScriptValue_Undefined();
    v.obj = object;
    v.kind = VALUE_OBJECT;
    return v;
}

std::string TypeOf(ScriptValue v)
{
    ScriptValue t = Builtin("@@typeof@@", {v});
    std::string text = ScriptValue_StringText(&t);
    ScriptValue_SetUndefined(&t);
    return text;
}

// The names a for-in loop over v visits, comma-separated.
std::string ForIn(ScriptValue v)
{
    ScriptValue iterator = Builtin("@@ForInIterator@@", {v});
    std::string names;
    // The loop's code skips its body when the subject gave no iterator.
    while (iterator.Kind() == VALUE_ITERATOR) {
        ScriptValue name = Builtin("@@ForInIteratorGetNext@@", {iterator});
        if (name.Kind() != VALUE_STRING) break;
        names += (names.empty() ? "" : ",") + std::string(ScriptValue_StringText(&name));
        ScriptValue_SetUndefined(&name);
    }
    std::vector<ScriptValue> end = {iterator};
    Builtin("@@ForInIteratorDelete@@", end);
    return names.empty() ? "-" : names;
}

KVObjectBase* GlobalNamed(const char* name)
{
    ScriptValue v = ScriptValue_Undefined();
    JS_Object_Get(Variable_GlobalObject(), &v, name);
    return v.Kind() == VALUE_OBJECT ? v.obj : nullptr;
}

double Number(KVObjectBase* object, const char* name)
{
    ScriptValue v = ScriptValue_Undefined();
    JS_Object_Get(object, &v, name);
    return v.Kind() == VALUE_REAL ? v.real : -1;
}

QS_BUILTIN(Noop) {}

void RoomCode(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("RoomCode", 1);
    ScriptValue unset = ScriptValue_Undefined();
    unset.kind = VALUE_UNSET;
    ScriptValue null = Builtin("@@Null@@");
    std::printf("typeof null=%s unset=%s number=%s text=%s\n", TypeOf(null).c_str(), TypeOf(unset).c_str(),
                TypeOf(ScriptValue_Real(1)).c_str(), TypeOf(Text("t")).c_str());
    std::printf("typeof builtin-only=%s native=%s Object=%s\n",
                TypeOf(Obj(JS_NewBuiltinAccessorFunction(reinterpret_cast<void*>(Noop), 0))).c_str(),
                TypeOf(Obj(JS_NewNativeFunction(Noop, 0, false))).c_str(), TypeOf(Obj(GlobalNamed("Object"))).c_str());

    // new Array(2) and an instanceof of it; an element stored later is listed by for-in, the hole is not.
    ScriptValue constructed = Builtin("@@new@@", {Obj(GlobalNamed("Array")), ScriptValue_Real(2)});
    ScriptValue answer = Builtin("@@instanceof@@", {Obj(GlobalNamed("Array")), constructed});
    const ScriptValue seven = ScriptValue_Real(7);
    JS_Object_Put(constructed.obj, &seven, "0", true);
    ScriptValue literal = Builtin("@@NewArray@@", {ScriptValue_Real(10), Text("b")});
    std::printf("instanceof=%g constructed=%s literal=%s\n", answer.real, ForIn(constructed).c_str(),
                ForIn(literal).c_str());

    // {a: 1, b: 2, a: 3} inheriting from {b: 9, c: 4, d: 5} with d non-enumerable.
    ScriptValue base = Builtin("@@NewObject@@", {Text("b"), ScriptValue_Real(9), Text("c"), ScriptValue_Real(4)});
    base.obj->AddReal("d", 5, VALUE_FLAG_WRITABLE);
    ScriptValue object = Builtin("@@NewObject@@", {Text("a"), ScriptValue_Real(1), Text("b"), ScriptValue_Real(2),
                                                   Text("a"), ScriptValue_Real(3)});
    object.obj->AddObject("[[Prototype]]", base.obj, 0);
    std::printf("a=%g b=%g c=%g for-in=%s\n", Number(object.obj, "a"), Number(object.obj, "b"),
                Number(object.obj, "c"), ForIn(object).c_str());
    std::printf("for-in undefined=%s null=%s text=%s\n", ForIn(ScriptValue_Undefined()).c_str(), ForIn(null).c_str(),
                ForIn(Text("hi")).c_str());

    ScriptValue doomed[1] = {Text("gone")};
    int32_t id = -1;
    if (CodeFunction_Find("@@delete@@", &id)) {
        ScriptValue out = ScriptValue_Undefined();
        CodeFunction_At(id)->routine(&out, nullptr, nullptr, 1, doomed);
        std::printf("delete argument=%s result=%s\n", TypeOf(doomed[0]).c_str(), TypeOf(out).c_str());
    }

    ScriptValue me = Builtin("@@This@@", {}, self);
    ScriptValue scope = Builtin("@@GlobalScope@@");
    ScriptValue engineArray = Builtin("@@NewQSCArray@@", {ScriptValue_Real(4), ScriptValue_Real(5)});
    ScriptValue pair = Builtin("@@NewProperty@@", {ScriptValue_Undefined(), Obj(JS_NewNativeFunction(Noop, 0, false))});
    std::printf("this=%d global=%d engine array=%d,%g,%g accessor=%d\n",
                me.Kind() == VALUE_OBJECT && me.obj == reinterpret_cast<KVObjectBase*>(self),
                scope.Kind() == VALUE_OBJECT && scope.obj == Variable_GlobalObject(),
                engineArray.Kind() == VALUE_ARRAY, engineArray.arr->rows[0].elements[0].real,
                engineArray.arr->rows[0].elements[1].real, JS_IsAccessorValue(&pair));
    ScriptValue_SetUndefined(&engineArray);
    if (std::getenv("QS_TEST_THROW")) {
        Builtin("@@throw@@", {Text("thrown text")});
        std::printf("not reached\n");
    }
}

CompiledCodeEntry s_code[1] = {{"RoomCode", RoomCode}};
}  // namespace

QS_TEST_MODULE(jssupport, s_code)
