// Script function objects of object mode: made from a script, called and
// constructed through the object model with an activation object and an
// Arguments object, bracketed by the profiler.
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_Profiler.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Code/VM_Main.h"
#include "Interpreter/VMFixture.h"
#include "Script/Script_Function.h"

namespace QS_FILE_ID {

namespace {
// Inspect leaves these for the tests, which compare them by identity. They outlive a single test,
// so SetUp clears them.
KVObjectBase* s_this = nullptr;
KVObjectBase* s_returned = nullptr;
ScriptValue s_arguments = ScriptValue_Undefined();
std::vector<std::string> s_scopes;
ScriptValue s_kept = ScriptValue_Undefined();

// Remembers this and the running call's Arguments object (slot 0 of its
// activation object), and returns a fresh object.
QS_BUILTIN(Inspect)
{
    // The cast turns the instance-typed parameter back into the object the call was given as this.
    s_this = reinterpret_cast<KVObjectBase*>(self);
    // The built-in has no frame of its own here: VM_CurrentFrame is still the calling script's, so
    // locals is that script's activation object. With no frame or no slot 0, s_arguments ends up
    // undefined.
    KVObjectBase* activation = VM_CurrentFrame ? VM_CurrentFrame->locals : nullptr;
    const ScriptValue* slot = activation ? activation->PeekSlot(0) : nullptr;
    s_arguments = slot ? *slot : ScriptValue_Undefined();
    JS_NewStandardObject(result, nullptr, nullptr, 0, nullptr);
    s_returned = result->obj;
}

QS_BUILTIN(Keep)
{
    s_kept = args[0];
    *result = ScriptValue_Real(0);
}

// Writes kind and index joined by a colon, so kind 1 with index 1 gives "1:1". RecordEnd takes no
// arguments, so only the position of an "end" tells which scope it closes.
void RecordBegin(int32_t kind, int32_t index) { s_scopes.push_back(std::to_string(kind) + ":" + std::to_string(index)); }
void RecordEnd() { s_scopes.push_back("end"); }

struct VMScriptFunctionTest : VMTest {
    int32_t inspectId = -1, refId = -1, keepId = -1;
    // Made by SetUp over script 0. Its slot 0 holds the prototype object.
    KVObjectBase* function = nullptr;

    void SetUp() override
    {
        VMTest::SetUp();
        CodeFunction_Register("vm_test_inspect", Inspect, 0, 0);
        // The object model's own maker is registered as a built-in, so that bytecode can call it
        // by id.
        CodeFunction_Register("vm_test_script_ref", JS_NewScriptFunction, 1, 0);
        CodeFunction_Register("vm_test_keep", Keep, 1, 0);
        // The ids must be known before Load, because they are pasted into the source text as call
        // operands.
        ASSERT_TRUE(CodeFunction_Find("vm_test_inspect", &inspectId) && CodeFunction_Find("vm_test_script_ref", &refId) &&
                    CodeFunction_Find("vm_test_keep", &keepId));
        s_this = s_returned = nullptr;
        s_arguments = s_kept = ScriptValue_Undefined();
        s_scopes.clear();
        // Script 0 (entry 1) returns what the inspection made; entry 2 makes
        // a function object of script 0 while it runs and keeps it.
        Load({"push.d 0\nconv.d.v", "call.i " + std::to_string(inspectId) + " 0\nret.v",
              "push.d 100000\nconv.d.v\ncall.i " + std::to_string(refId) + " 1\ncall.i " + std::to_string(keepId) +
                  " 1\npopz.v\npush.d 1\nconv.d.v"},
             {1});
        // Set after Load, since reading the game's header sets the mode too.
        ObjectMode = true;
        // A script's id is the base plus its index, so the base alone means script 0.
        ScriptValue id = ScriptValue_Real(CALLID_SCRIPT_BASE);
        ScriptValue made = ScriptValue_Undefined();
        JS_NewScriptFunction(&made, nullptr, nullptr, 1, &id);
        ASSERT_EQ(made.Kind(), VALUE_OBJECT);
        function = made.obj;
    }
    void TearDown() override
    {
        CodeFunction_FreeAll();
        VMTest::TearDown();
    }
    static ScriptValue ObjectValue(KVObjectBase* object)
    {
        ScriptValue v = ScriptValue_Undefined();
        v.obj = object;
        v.kind = VALUE_OBJECT;
        return v;
    }
    // Gives -1 for whatever is not a real number, so an absent property can't pass for the 0, 1 or
    // 8 expected by the tests.
    static double Number(KVObjectBase* object, const char* name)
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_Object_Get(object, &v, name);
        return v.Kind() == VALUE_REAL ? v.real : -1;
    }
};
}  // namespace

TEST_F(VMScriptFunctionTest, AScriptFunctionObjectCarriesItsScriptAndAPrototypeThatPointsBack)
{
    EXPECT_TRUE(JS_HasClass(function, "Function"));
    const ScriptValue value = ObjectValue(function);
    EXPECT_TRUE(JS_IsCallable(&value));
    EXPECT_EQ(Number(function, "length"), 0);
    const ScriptValue* prototype = function->PeekSlot(0);
    ASSERT_TRUE(prototype && prototype->Kind() == VALUE_OBJECT);
    ScriptValue back = ScriptValue_Undefined();
    JS_Object_Get(prototype->obj, &back, "constructor");
    EXPECT_EQ(back.obj, function);
    // No script: nothing is made.
    ScriptValue id = ScriptValue_Real(CALLID_SCRIPT_BASE + 5);
    // The 3 is a marker. Only script 0 is loaded, so id base + 5 finds nothing, and the maker must
    // leave its result as it was.
    ScriptValue untouched = ScriptValue_Real(3);
    JS_NewScriptFunction(&untouched, nullptr, nullptr, 1, &id);
    EXPECT_EQ(untouched.real, 3);
}

TEST_F(VMScriptFunctionTest, ACallRunsTheCodeWithThisAndAnArgumentsObjectInsideAProfilerScope)
{
    // The hooks and the active flag are global: the old hooks are put back and the flag is cleared
    // before the checks, so that no later call is recorded.
    const CodeProfilerHooks saved = Code_Profiler_SetHooks(CodeProfilerHooks{RecordBegin, RecordEnd});
    Code_ProfilerActive = true;
    ScriptValue self = ScriptValue_Undefined();
    JS_NewStandardObject(&self, nullptr, nullptr, 0, nullptr);
    ScriptValue out = ScriptValue_Undefined();
    ScriptValue arg = ScriptValue_Real(8);
    EXPECT_EQ(JS_CallFunction(self.obj, &out, function, 1, &arg), JS_CONVERTED);
    Code_ProfilerActive = false;
    Code_Profiler_SetHooks(saved);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(s_this, self.obj);
    // A plain call hands on the very object the script returned, unlike construction in the next
    // test.
    EXPECT_EQ(out.obj, s_returned);
    ASSERT_EQ(s_arguments.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Number(s_arguments.obj, "length"), 1);
    EXPECT_EQ(Number(s_arguments.obj, "0"), 8);
    const std::string inspect = "0:" + std::to_string(inspectId);
    // The script opens first and closes last, with the built-in nested inside. The script's scope
    // carries 1, the index of its code entry, not its script index 0.
    EXPECT_EQ(s_scopes, (std::vector<std::string>{"1:1", inspect, "end", "end"}));
}

TEST_F(VMScriptFunctionTest, ConstructionGivesTheNewObjectEvenWhenTheConstructorReturnsAnother)
{
    // JS_New takes the function to construct with as args[0].
    ScriptValue args[1] = {ObjectValue(function)};
    ScriptValue made = ScriptValue_Undefined();
    JS_New(&made, nullptr, nullptr, 1, args);
    EXPECT_EQ(Error(), "");
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    // The constructor ran with the new object as this. What it returned is a different object and
    // is dropped, and the new object's prototype is the one in the function's slot 0.
    EXPECT_EQ(s_this, made.obj);
    EXPECT_NE(made.obj, s_returned);
    EXPECT_EQ(JS_PrototypeOf(made.obj), function->PeekSlot(0)->obj);
}

TEST_F(VMScriptFunctionTest, AFunctionMadeInsideACallKeepsThatCallsActivationAsItsScope)
{
    // The activation object stays after the call for the collector instead
    // of going back to the pool.
    ScriptValue r = Run(2);
    EXPECT_EQ(Error(), "");
    ASSERT_EQ(s_kept.Kind(), VALUE_OBJECT);
    ScriptValue scope = ScriptValue_Undefined();
    // The scope is reached through the function that entry 2 kept, after the run that made it has
    // ended.
    JS_Object_GetProperty(s_kept.obj, &scope, "[[Scope]]");
    ASSERT_EQ(scope.Kind(), VALUE_OBJECT);
    EXPECT_TRUE(scope.obj->m_scopeCaptured);
    EXPECT_GE(scope.obj->m_registryIndex, 0);  // still alive, not pooled
    Release(r);
}

}  // namespace QS_FILE_ID
