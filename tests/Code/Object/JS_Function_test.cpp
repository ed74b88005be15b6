/*
 * Checks how apply and call pass on the receiver and arguments, what Function and its prototype do
 * when called, and which receivers the Boolean methods accept. A native function, Record, notes
 * what it was given in shared statics and returns its argument count. Tests therefore read the
 * count from the result and the details from the statics, which describe the latest call only.
 */
#include "Code/Object/JS_Function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/JSBuiltinsFixture.h"
#include "Code/ValueTestSupport.h"

namespace QS_FILE_ID {

namespace {
// What the recording function last saw.
KVObjectBase* s_this = nullptr;
// Runs parallel to s_numbers, with one entry for each argument of the last call.
std::vector<uint32_t> s_kinds;
std::vector<double> s_numbers;

QS_BUILTIN(Record)
{
    s_this = reinterpret_cast<KVObjectBase*>(self);
    s_kinds.clear();
    s_numbers.clear();
    for (int i = 0; i < argc; ++i) {
        s_kinds.push_back(args[i].Kind());
        // -1 marks an argument that is not a real, so s_kinds is needed to tell it from a true -1.
        s_numbers.push_back(args[i].Kind() == VALUE_REAL ? args[i].real : -1);
    }
    ScriptValue_SetReal(result, argc);
}

class FunctionTest : public JSBuiltinsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since f takes JS_FunctionPrototype as its prototype.
        JSBuiltinsTest::SetUp();
        f = JS_NewNativeFunction(Record, 1, false);
        s_this = nullptr;
    }
    // Calls apply on f: the first argument becomes the receiver and the second supplies the
    // arguments.
    ScriptValue Apply(std::vector<ScriptValue> args) { return CallOn(f, GetObject(JS_FunctionPrototype, "apply"), args); }
    // The length is set apart from the elements, so a test can claim more elements than exist.
    ScriptValue ArrayLike(double length, std::vector<std::pair<const char*, double>> elements)
    {
        ScriptValue made = ScriptValue_Undefined();
        JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
        made.obj->AddReal("length", length, VALUE_FLAG_ENUMERABLE);
        for (const auto& [name, value] : elements) made.obj->AddReal(name, value, VALUE_FLAG_ENUMERABLE);
        return made;
    }
    KVObjectBase* f = nullptr;
};
}  // namespace

TEST_F(FunctionTest, ApplyAndCallTakeTheirThisAndArguments)
{
    EXPECT_EQ(Apply({Null(), ArrayLike(2, {{"0", 1}, {"1", 2}})}).real, 2);
    // A null receiver is replaced by the global object.
    EXPECT_EQ(s_this, global);
    EXPECT_EQ(s_numbers, (std::vector<double>{1, 2}));
    KVObjectBase* o = GetObject(global, "Math");
    EXPECT_EQ(Apply({Obj(o)}).real, 0);
    EXPECT_EQ(s_this, o);
    // Length 2 with only element "0" still passes two arguments; the gap arrives as VALUE_UNSET,
    // not as undefined.
    Apply({Obj(o), ArrayLike(2, {{"0", 7}})});
    EXPECT_EQ(s_kinds, (std::vector<uint32_t>{VALUE_REAL, VALUE_UNSET}));
    // Negative, NaN and fractional lengths: no arguments, or the whole part.
    EXPECT_EQ(Apply({Obj(o), ArrayLike(-3, {})}).real, 0);
    EXPECT_EQ(Apply({Obj(o), ArrayLike(NAN, {})}).real, 0);
    EXPECT_EQ(Apply({Obj(o), ArrayLike(1.9, {{"0", 4}})}).real, 1);
    // A huge length is refused with an error before the function is called with it.
    EXPECT_FATAL_ERROR(Apply({Obj(o), ArrayLike(4e9, {})}), "RangeError: Too many arguments in function call");
    EXPECT_FATAL_ERROR(Apply({Obj(o), Num(5)}), "TypeError: Second argument to Function.prototype.apply is not an object");

    KVObjectBase* call = GetObject(JS_FunctionPrototype, "call");
    // The first argument is the receiver, so two of the three reach f. The primitive 5 is wrapped,
    // and f sees a Number object.
    EXPECT_EQ(CallOn(f, call, {Num(5), Num(1), Num(2)}).real, 2);
    EXPECT_TRUE(s_this && JS_HasClass(s_this, "Number"));
    EXPECT_EQ(CallOn(f, call).real, 0);
    EXPECT_EQ(s_this, global);
    ScriptValue plain = ScriptValue_Undefined();
    JS_NewStandardObject(&plain, nullptr, nullptr, 0, nullptr);
    EXPECT_FATAL_ERROR(CallOn(plain.obj, call), "TypeError: Using Function.prototype.call on a non-callable object");
    EXPECT_FATAL_ERROR(CallOn(plain.obj, GetObject(JS_FunctionPrototype, "apply")),
                       "TypeError: Using Function.prototype.apply on a non-callable object");
}

TEST_F(FunctionTest, FunctionPrototypeToStringAndTheEmptyConstructor)
{
    // The text is the same bare form whatever the native function does; neither name nor body is
    // shown.
    EXPECT_EQ(TextOf(CallOn(f, GetObject(JS_FunctionPrototype, "toString"))), "function () {}");
    // The prototype can be called, as the next check shows, yet toString refuses it as a receiver.
    EXPECT_FATAL_ERROR(CallOn(JS_FunctionPrototype, GetObject(JS_FunctionPrototype, "toString")), "TypeError: NoMessage");
    EXPECT_EQ(CallOn(global, JS_FunctionPrototype).Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
    // The body text is not compiled: the call gives undefined, not a new function.
    EXPECT_EQ(CallOn(global, GetObject(global, "Function"), {Text("return 1")}).Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(JS_PrototypeOf(f), JS_FunctionPrototype);
    EXPECT_EQ(JS_PrototypeOf(JS_FunctionPrototype), JS_ObjectPrototype);
}

TEST_F(FunctionTest, BooleanToStringAndValueOfCheckTheirReceiver)
{
    ScriptValue no = ScriptValue_Undefined();
    ScriptValue f0 = Bool(false);
    JS_Boolean_Construct(&no, nullptr, nullptr, 1, &f0);
    EXPECT_EQ(TextOf(Call(no, "toString")), "false");
    const ScriptValue truth = Call(Bool(true), "valueOf");
    EXPECT_EQ(truth.Kind(), static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(truth.real, 1);
    // The prototype is itself accepted as a Boolean, and holds false.
    EXPECT_EQ(TextOf(CallOn(JS_BooleanPrototype, GetObject(JS_BooleanPrototype, "toString"))), "false");
    ScriptValue number = ScriptValue_Undefined();
    const ScriptValue one = Num(1);
    // Wrapping a number gives an object of class Number. It has a primitive value too, so the
    // refusals below must come from the class.
    F_JS_ToObject(&number, &one);
    EXPECT_FATAL_ERROR(CallOn(number.obj, GetObject(JS_BooleanPrototype, "valueOf")),
                       "TypeError: Boolean.valueOf : object is not a Boolean");
    EXPECT_FATAL_ERROR(CallOn(number.obj, GetObject(JS_BooleanPrototype, "toString")),
                       "TypeError: Boolean.toString : object is not a Boolean");
}

}  // namespace QS_FILE_ID
