#include "Code/Object/JS_Call.h"

#include <gtest/gtest.h>

#include "Code/Code_Value.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Code/ValueTestSupport.h"
#include "GameData/GameHeader.h"

namespace QS_FILE_ID {

namespace {
KVObjectBase* s_self = nullptr;
// Starts at -1, because 0 is a count that a real call can have.
int s_argc = -1;

QS_BUILTIN(Remember)
{
    s_self = reinterpret_cast<KVObjectBase*>(self);
    s_argc = argc;
    // A native function called as a method gets the same object in both places, so a routine may
    // read this from either.
    EXPECT_EQ(self, other);
    // The 5 lets the caller check that the routine's result arrives in its own out value.
    ScriptValue_SetReal(result, 5);
}

// The compiled function of a script function object: remembers this and
// returns an object of its own, which construction must drop.
bool RunCompiled(void*, KVObjectBase* self, ScriptValue* out, int argc, ScriptValue*)
{
    s_self = self;
    s_argc = argc;
    // If new took the returned value, the object made would differ from the one remembered in
    // s_self.
    JS_NewStandardObject(out, nullptr, nullptr, 0, nullptr);
    return true;
}

class JSCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectMode = true;
        s_self = nullptr;
        s_argc = -1;
        // Setting a runner returns the one before it, which is kept for TearDown. Null means that
        // tests start with no way to run compiled script functions.
        saved = JS_SetScriptRunner(nullptr);
    }
    void TearDown() override
    {
        JS_SetScriptRunner(saved);
        GC_Collect();
    }
    static KVObjectBase* NewObject()
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_NewStandardObject(&v, nullptr, nullptr, 0, nullptr);
        return v.obj;
    }
    static ScriptValue ObjectValue(KVObjectBase* object)
    {
        ScriptValue v = ScriptValue_Undefined();
        v.obj = object;
        v.kind = VALUE_OBJECT;
        return v;
    }
    static ScriptValue Get(KVObjectBase* object, const char* name)
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_Object_Get(object, &v, name);
        return v;
    }
    // A script function object without interpreter code, as compiled-code mode makes them.
    static KVObjectBase* CompiledScriptFunction()
    {
        KVObjectBase* function = JS_NewNativeFunction(nullptr, 0, false);
        // Just the address is used, as a non-null script pointer; the number itself is not read
        // here. It is static so that the address stays valid after this function returns.
        static int script = 0;
        function->AddPointer("[[Call_Script]]", &script, 0);
        // Makes new go through the script function's own construction. The slot 0 filled next
        // holds the object that becomes the prototype of what new creates.
        function->AddPointer("[[Construct]]", reinterpret_cast<void*>(JS_ScriptFunction_Construct), 0);
        *function->SlotAt(0) = ObjectValue(NewObject());
        return function;
    }

    JSScriptRunner saved = nullptr;
};
}  // namespace

TEST_F(JSCallTest, ANativeFunctionRunsWithThisAsSelfAndOther)
{
    KVObjectBase* function = JS_NewNativeFunction(Remember, 2, true);
    KVObjectBase* self = NewObject();
    ScriptValue out = ScriptValue_Undefined();
    ScriptValue args[2] = {ScriptValue_Real(1), ScriptValue_Real(2)};
    EXPECT_EQ(JS_CallFunction(self, &out, function, 2, args), JS_CONVERTED);
    EXPECT_EQ(s_self, self);
    EXPECT_EQ(s_argc, 2);
    EXPECT_EQ(out.real, 5);
    const ScriptValue notAnObject = ScriptValue_Real(1);
    // A value that is not an object gives a failure code here and raises no error, so the caller
    // has to look at the code.
    EXPECT_EQ(JS_CallValue(self, &out, &notAnObject, 0, nullptr), JS_FAILED);
    const ScriptValue length = Get(function, "length");
    // The length comes from the number given when the function was made, not from a call.
    EXPECT_EQ(length.real, 2);
}

TEST_F(JSCallTest, TheArgumentsObjectOfOneArgumentToALengthThreeFunction)
{
    KVObjectBase* function = JS_NewNativeFunction(Remember, 3, false);
    ScriptValue out = ScriptValue_Undefined();
    ScriptValue arg = ScriptValue_Undefined();
    ScriptValue_InitString(&arg, "first");
    // The last argument decides about callee: false sets it to the function, while true, used
    // further down, leaves it unset.
    JS_CreateArgumentsObject(&out, function, 1, &arg, false);
    // Clearing the caller's value before the checks shows that the arguments object keeps its own
    // hold on the string.
    ScriptValue_SetUndefined(&arg);
    KVObjectBase* arguments = out.obj;
    EXPECT_TRUE(JS_HasClass(arguments, "Arguments"));

    ScriptValue v = Get(arguments, "length");
    // Counts the arguments that were passed, 1, and not the 3 that the function declares.
    EXPECT_EQ(v.real, 1);
    v = Get(arguments, "0");
    EXPECT_STREQ(ScriptValue_StringText(&v), "first");
    EXPECT_EQ(v.flags, 7u);
    ScriptValue_SetUndefined(&v);
    // The parameters left out are holes, as an index past them is.
    EXPECT_EQ(Get(arguments, "1").Kind(), VALUE_UNSET);
    EXPECT_EQ(Get(arguments, "2").Kind(), VALUE_UNSET);
    EXPECT_EQ(Get(arguments, "3").Kind(), VALUE_UNSET);
    v = Get(arguments, "callee");
    EXPECT_EQ(v.obj, function);

    // A write of an element goes to the store, keeping its flags.
    const ScriptValue nine = ScriptValue_Real(9);
    EXPECT_EQ(JS_Object_Put(arguments, &nine, "0", false), JS_DEFINE_DONE);
    v = Get(arguments, "0");
    EXPECT_EQ(v.real, 9);
    EXPECT_EQ(v.flags, 7u);
    // Writing an element that already exists leaves the length alone.
    EXPECT_EQ(Get(arguments, "length").real, 1);

    JS_CreateArgumentsObject(&out, function, 0, nullptr, true);
    EXPECT_EQ(Get(out.obj, "callee").Kind(), VALUE_UNSET);
    EXPECT_EQ(Get(out.obj, "length").real, 0);
}

TEST_F(JSCallTest, CompiledScriptFunctionsRunThroughTheRunnerAndFailWithoutOne)
{
    KVObjectBase* function = CompiledScriptFunction();
    KVObjectBase* self = NewObject();
    ScriptValue out = ScriptValue_Undefined();
    // SetUp has removed the runner, so calling the function raises an error instead of quietly
    // doing nothing.
    EXPECT_FATAL_ERROR(JS_CallFunction(self, &out, function, 0, nullptr),
                       "Unable to find a handler for exception TypeError: NoMessage");
    JS_SetScriptRunner(RunCompiled);
    EXPECT_EQ(JS_CallFunction(self, &out, function, 0, nullptr), JS_CONVERTED);
    EXPECT_EQ(s_self, self);
    // An ordinary call keeps the object that RunCompiled returns; new, tested next, drops it.
    EXPECT_EQ(out.Kind(), VALUE_OBJECT);
}

TEST_F(JSCallTest, NewMakesAnObjectOfTheFunctionsPrototypeSlotWhateverTheFunctionReturns)
{
    JS_SetScriptRunner(RunCompiled);
    KVObjectBase* function = CompiledScriptFunction();
    KVObjectBase* prototype = function->SlotAt(0)->obj;
    // The first argument is the constructor and the rest are handed on to it, so a count of 2 here
    // reaches the constructor as 1.
    ScriptValue args[2] = {ObjectValue(function), ScriptValue_Real(1)};
    ScriptValue made = ScriptValue_Undefined();
    JS_New(&made, nullptr, nullptr, 2, args);
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_EQ(s_self, made.obj);  // the constructor ran on the new object
    EXPECT_EQ(s_argc, 1);
    EXPECT_EQ(JS_PrototypeOf(made.obj), prototype);

    ScriptValue answer = ScriptValue_Undefined();
    // The function comes first and the object second, the reverse of how a script writes made
    // instanceof function.
    ScriptValue test[2] = {ObjectValue(function), made};
    JS_InstanceOf(&answer, nullptr, nullptr, 2, test);
    EXPECT_EQ(answer.Kind(), VALUE_BOOL);
    EXPECT_EQ(answer.real, 1);

    // A prototype slot replaced by a number gives objects without a prototype.
    *function->SlotAt(0) = ScriptValue_Real(3);
    ScriptValue bare = ScriptValue_Undefined();
    JS_New(&bare, nullptr, nullptr, 1, args);
    ASSERT_EQ(bare.Kind(), VALUE_OBJECT);
    EXPECT_EQ(JS_PrototypeOf(bare.obj), nullptr);
    ScriptValue link = ScriptValue_Undefined();
    JS_DefaultGetOwnProperty(bare.obj, &link, "[[Prototype]]");
    // The link exists and holds null, which is different from having no such property, for which
    // the kind would be unset.
    EXPECT_EQ(link.Kind(), VALUE_NULL);
    // The same pair answered true a moment ago. Now slot 0 holds a number, so there is no
    // prototype object to look for and the test raises an error instead of answering false.
    EXPECT_FATAL_ERROR(JS_InstanceOf(&answer, nullptr, nullptr, 2, test),
                       "exception TypeError: Left-hand side of instanceof is not an object");
}

TEST_F(JSCallTest, NewAndInstanceofRefuseWhatCannotConstructOrHaveInstances)
{
    const struct {
        ScriptValue constructor;
        const char* error;
    } cases[] = {
        {[] {
             // An unset value stands for a constructor name that has no value. The lambda is
             // called on the spot because the table needs an expression here.
             ScriptValue v = ScriptValue_Undefined();
             v.kind = VALUE_UNSET;
             return v;
         }(),
         "ReferenceError: Trying to find a constructor which does not exist"},
        {ScriptValue_Real(1), "TypeError: Trying to construct something which isn't an object"},
        {ObjectValue(NewObject()), "TypeError: Trying to construct something that isn't a function"},
    };
    for (const auto& c : cases) {
        ScriptValue out = ScriptValue_Undefined();
        ScriptValue args[1] = {c.constructor};
        EXPECT_FATAL_ERROR(JS_New(&out, nullptr, nullptr, 1, args), c.error);
    }
    ScriptValue out = ScriptValue_Undefined();
    // Both are plain objects, so the check for an object passes and the one for a function fails.
    ScriptValue test[2] = {ObjectValue(NewObject()), ObjectValue(NewObject())};
    EXPECT_FATAL_ERROR(JS_InstanceOf(&out, nullptr, nullptr, 2, test),
                       "TypeError: Trying to find instances of something which isn't a function \\(2\\)");
    // A number fails earlier than a plain object did, as the check for an object comes before the
    // one for a function.
    test[0] = ScriptValue_Real(1);
    EXPECT_FATAL_ERROR(JS_InstanceOf(&out, nullptr, nullptr, 2, test),
                       "TypeError: Trying to look for instances of something which isn't an object");
    // The array still has two entries, but a count of 1 says that the object to test was not
    // given, and the count decides.
    EXPECT_FATAL_ERROR(JS_InstanceOf(&out, nullptr, nullptr, 1, test), "ReferenceError: lhs of instanceof does not exist");
}

}  // namespace QS_FILE_ID
