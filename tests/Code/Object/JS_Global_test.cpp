/*
 * Checks the global object that scripts see, the qs object through which engine functions,
 * constants and variables are reached, and the error types. The fixture registers a few engine
 * names, then creates the global object, then installs the built-ins, and undoes this after each
 * test. Reads and writes on qs travel to the registered getter and setter, which share one static
 * number. Error tests go through the constructors found on the global object and compare texts and
 * prototype chains.
 */
#include "Code/Object/JS_Global.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Error.h"
#include "Code/Object/JS_Main.h"
#include "Runner/Runner_ObjectModel.h"
#include "Code/ObjectBase.h"
#include "Code/ValueTestSupport.h"
#include "GameData/GameHeader.h"
#include "Variable/Variable_Value.h"
#include "support/EngineReset.h"

namespace QS_FILE_ID {

namespace {
// Backs the room_speed variable. Being static it outlives a test, so SetUp puts it back to 30.
double s_roomSpeed = 30;
bool GetRoomSpeed(CInstance*, int32_t, ScriptValue* out)
{
    ScriptValue_SetReal(out, s_roomSpeed);
    return true;
}
bool SetRoomSpeed(CInstance*, int32_t, ScriptValue* value)
{
    s_roomSpeed = value->real;
    return true;
}
QS_BUILTIN(DrawThing) { ScriptValue_SetReal(result, 1); }

ScriptValue ObjectValue(KVObjectBase* object)
{
    ScriptValue v = ScriptValue_Undefined();
    v.obj = object;
    v.kind = VALUE_OBJECT;
    return v;
}

// The caller releases the text with ScriptValue_SetUndefined.
ScriptValue Text(const char* text)
{
    ScriptValue v = ScriptValue_Undefined();
    ScriptValue_InitString(&v, text);
    return v;
}

class JSGlobalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectMode = true;
        s_roomSpeed = 30;
        // The engine names are registered before the global object and the built-ins are made, so
        // that qs has them to show.
        CodeFunction_Register("draw_thing", DrawThing, 3, 0);
        Code_Constant_AddReal("c_red", 255);
        // Shares its name with a property of the global object, to prove that such a constant is
        // kept out of qs.
        Code_Constant_AddReal("global", -5);
        Variable_BuiltIn_Add("room_speed", GetRoomSpeed, SetRoomSpeed);
        // Has no setter. It serves as the instance variable that must not appear on qs.
        Variable_BuiltIn_Add("x", GetRoomSpeed, nullptr);
        Variable_SetCounts(0, 0, 0);
        Variable_CreateGlobalObject();
        JS_InitBuiltInObjects();
        global = Variable_GlobalObject();
    }
    // The global object goes with the reset; then what only it reached is collected.
    void TearDown() override
    {
        EngineReset();
        GC_Collect();
    }

    // A missing or non-object property is reported without ending the test, and null comes back. A
    // caller that goes on to use the pointer should check it first, as the tests do for qs and
    // draw_thing.
    KVObjectBase* Object(KVObjectBase* in, const char* name)
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_Object_Get(in, &v, name);
        EXPECT_EQ(v.Kind(), static_cast<uint32_t>(VALUE_OBJECT)) << name;
        return v.Kind() == VALUE_OBJECT ? v.obj : nullptr;
    }
    // The text of a value through its string conversion ("<failed>" when that fails).
    static std::string TextOf(ScriptValue v)
    {
        // Only the converted text is released here. The value passed in stays with the caller, who
        // can go on using it, as the tests do with their errors.
        ScriptValue text = ScriptValue_Undefined();
        const int status = JS_ConvertToString(&text, &v);
        std::string result = status == JS_CONVERTED ? ScriptValue_StringText(&text) : "<failed>";
        ScriptValue_SetUndefined(&text);
        return result;
    }
    // A new error made by the constructor called (not constructed) with the arguments.
    ScriptValue MakeError(const char* type, int argc, ScriptValue* args)
    {
        ScriptValue out = ScriptValue_Undefined();
        JS_CallFunction(global, &out, Object(global, type), argc, args);
        return out;
    }
    // JS_InstanceOf expects the constructor first and the value second, the reverse of how a
    // script writes it. The answer is a truth value held in real.
    bool InstanceOf(const ScriptValue& value, const char* type)
    {
        ScriptValue args[2] = {ObjectValue(Object(global, type)), value};
        ScriptValue answer = ScriptValue_Undefined();
        JS_InstanceOf(&answer, nullptr, nullptr, 2, args);
        return answer.real != 0;
    }

    KVObjectBase* global = nullptr;
};
}  // namespace

TEST_F(JSGlobalTest, TheGlobalObjectNamesItselfAndShowsTheBuiltInsThroughQs)
{
    EXPECT_EQ(Object(global, "global"), global);
    KVObjectBase* qs = Object(global, "qs");
    ASSERT_NE(qs, nullptr);
    // The global object's scope has qs as its parent.
    EXPECT_EQ(global->m_parentScope, qs);
    EXPECT_EQ(GlobalScopeObject, global);

    ScriptValue v = ScriptValue_Undefined();
    JS_Object_Get(qs, &v, "room_speed");
    EXPECT_EQ(v.real, 30);
    const ScriptValue sixty = ScriptValue_Real(60);
    // The write runs SetRoomSpeed, so the static itself changes and not just a property stored on
    // qs.
    JS_Object_Put(qs, &sixty, "room_speed", false);
    EXPECT_EQ(s_roomSpeed, 60);
    // Instance variables and the constant "global" stay out.
    JS_Object_GetOwnProperty(qs, &v, "x");
    EXPECT_EQ(v.Kind(), static_cast<uint32_t>(VALUE_UNSET));
    JS_Object_GetOwnProperty(qs, &v, "global");
    EXPECT_EQ(v.Kind(), static_cast<uint32_t>(VALUE_UNSET));
    JS_Object_Get(qs, &v, "c_red");
    EXPECT_EQ(v.real, 255);
    JS_Object_GetOwnProperty(qs, &v, "c_red");
    // Enumerable is the only flag set on a constant.
    EXPECT_EQ(v.flags, VALUE_FLAG_ENUMERABLE);

    KVObjectBase* draw = Object(qs, "draw_thing");
    ASSERT_NE(draw, nullptr);
    // The length of the function object is the 3 given when draw_thing was registered.
    JS_Object_Get(draw, &v, "length");
    EXPECT_EQ(v.real, 3);
    ScriptValue result = ScriptValue_Undefined();
    EXPECT_EQ(JS_CallFunction(global, &result, draw, 0, nullptr), JS_CONVERTED);
    EXPECT_EQ(result.real, 1);

    JS_Object_Get(global, &v, "NaN");
    EXPECT_TRUE(std::isnan(v.real));
    JS_Object_Get(global, &v, "undefined");
    EXPECT_EQ(v.Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
}

TEST_F(JSGlobalTest, UnimplementedFunctionsAreFunctionsThatRaiseReferenceError)
{
    // The name exists and passes as callable, so a script that merely looks for it sees a
    // function. The error comes when it is called.
    ScriptValue encode = ObjectValue(Object(global, "encodeURI"));
    EXPECT_TRUE(JS_IsCallable(&encode));
    ScriptValue out = ScriptValue_Undefined();
    EXPECT_FATAL_ERROR(JS_CallValue(global, &out, &encode, 0, nullptr), "ReferenceError: unimplemented function");
    // JS_New takes the constructor as its first argument; what follows is passed on to it.
    ScriptValue args[2] = {ObjectValue(Object(global, "RegExp")), Text("a")};
    EXPECT_FATAL_ERROR(JS_New(&out, nullptr, nullptr, 2, args), "ReferenceError: unimplemented function");
    ScriptValue_SetUndefined(&args[1]);
}

TEST_F(JSGlobalTest, ErrorsNameTheirTypeAndMessage)
{
    ScriptValue boom = Text("boom");
    // Calling the constructor without new still yields an error object.
    ScriptValue error = MakeError("Error", 1, &boom);
    EXPECT_EQ(TextOf(error), "Error: boom");
    EXPECT_TRUE(InstanceOf(error, "Error"));
    EXPECT_FALSE(InstanceOf(error, "TypeError"));

    ScriptValue type = ScriptValue_Undefined();
    const ScriptValue constructor = ObjectValue(Object(global, "TypeError"));
    // The count of 1 covers the constructor alone, so the error gets no message and its text is
    // the bare type name without a colon.
    JS_New(&type, nullptr, nullptr, 1, const_cast<ScriptValue*>(&constructor));
    EXPECT_EQ(TextOf(type), "TypeError");

    ScriptValue range = MakeError("RangeError", 1, &boom);
    EXPECT_TRUE(InstanceOf(range, "RangeError"));
    // The specific types inherit from Error, so a RangeError counts as both, while the plain Error
    // above is no TypeError.
    EXPECT_TRUE(InstanceOf(range, "Error"));
    ScriptValue name = ScriptValue_Undefined();
    JS_Object_Get(JS_ErrorPrototype[JS_ERROR_RANGE], &name, "name");
    EXPECT_STREQ(ScriptValue_StringText(&name), "RangeError");
    ScriptValue_SetUndefined(&name);

    // The own name hides the one inherited from the prototype, which alters the text of this error
    // and leaves other RangeErrors alone.
    range.obj->AddString("name", "", 0);
    EXPECT_EQ(TextOf(range), "boom");
    ScriptValue_SetUndefined(&boom);
}

TEST_F(JSGlobalTest, ErrorToStringRefusesAnObjectThatIsNoError)
{
    ScriptValue plain = ScriptValue_Undefined();
    JS_NewStandardObject(&plain, nullptr, nullptr, 0, nullptr);
    ScriptValue out = ScriptValue_Undefined();
    // Built-in routines receive their object through the self parameter, hence the cast from a
    // script object to CInstance.
    EXPECT_FATAL_ERROR(JS_Error_toString(&out, reinterpret_cast<CInstance*>(plain.obj), nullptr, 0, nullptr),
                       "TypeError: NoMessage");
    // Raised errors inherit from their type's prototype.
    EXPECT_TRUE(InstanceOf(JS_Exception.current, "TypeError"));
}

}  // namespace QS_FILE_ID
