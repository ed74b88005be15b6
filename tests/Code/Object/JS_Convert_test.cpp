/*
 * Checks how script values convert to numbers, 32-bit integers, texts, booleans, primitives and
 * objects, and how the built-in functions resting on those conversions answer. Small helpers build
 * a value by filling its payload and setting its kind, run one conversion and release what was
 * passed in. Tests on objects use native valueOf and toString routines that append to one shared
 * log, so the order of calls can be compared as a string. The fixture switches ObjectMode on and
 * empties that log before each test, and runs the collector afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Code/Code_Value.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_Number.h"
#include "Code/ObjectBase.h"
#include "Code/ValueTestSupport.h"
#include "GameData/GameHeader.h"

namespace QS_FILE_ID {

namespace {
// The receiver of the value has to release it with ScriptValue_SetUndefined. ToNumber and ToText
// do that for their argument; a test that keeps the value in a local does it itself.
ScriptValue Text(const char* text)
{
    ScriptValue v = ScriptValue_Undefined();
    ScriptValue_InitString(&v, text);
    return v;
}

ScriptValue Int32(int32_t n)
{
    ScriptValue v = ScriptValue_Undefined();
    // Clearing i64 has to come first: where the two fields share storage, doing it after the next
    // line would wipe out n.
    v.i64 = 0;
    v.i32 = n;
    v.kind = VALUE_INT32;
    return v;
}

ScriptValue Int64(int64_t n)
{
    ScriptValue v = ScriptValue_Undefined();
    v.i64 = n;
    v.kind = VALUE_INT64;
    return v;
}

// Stores the bare pointer and takes no reference, so the object's lifetime is left to the
// collector.
ScriptValue ObjectValue(KVObjectBase* object)
{
    ScriptValue v = ScriptValue_Undefined();
    v.obj = object;
    v.kind = VALUE_OBJECT;
    return v;
}

// Takes over the value passed in and releases it, so a text handed over must not be released again
// by the caller. A failed conversion is recorded but doesn't stop the test; the number returned
// then means nothing.
double ToNumber(ScriptValue v)
{
    ScriptValue out = ScriptValue_Undefined();
    EXPECT_EQ(JS_ConvertToNumber(&out, &v), JS_CONVERTED);
    ScriptValue_SetUndefined(&v);
    return out.real;
}

std::string ToText(ScriptValue v, int* status = nullptr)
{
    ScriptValue out = ScriptValue_Undefined();
    const int s = JS_ConvertToString(&out, &v);
    if (status) *status = s;
    const char* text = out.Kind() == VALUE_STRING ? ScriptValue_StringText(&out) : nullptr;
    // Copied before out is released, because text points at the string that out holds.
    std::string result = text ? text : "<none>";
    ScriptValue_SetUndefined(&out);
    ScriptValue_SetUndefined(&v);
    return result;
}

// What valueOf and toString routines of the object under test return, and in which order they ran.
std::string s_calls;
// The trailing space separates entries in the log, so two calls in a row read as, for example,
// "object toString ".
QS_BUILTIN(ValueOfSeven)
{
    s_calls += "valueOf ";
    ScriptValue_SetReal(result, 7);
}
QS_BUILTIN(ToStringText)
{
    s_calls += "toString ";
    ScriptValue_SetUndefined(result);
    ScriptValue_InitString(result, "text");
}
// Hands back the very object it was called on, which is the simplest result that is not a
// primitive.
QS_BUILTIN(ReturnsObject)
{
    s_calls += "object ";
    ScriptValue_SetUndefined(result);
    *result = ObjectValue(reinterpret_cast<KVObjectBase*>(self));
}

class JSConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectMode = true;
        s_calls.clear();
    }
    void TearDown() override { GC_Collect(); }

    // Builds an ordinary object whose own valueOf and toString are found before inherited ones. A
    // className replaces "[[Class]]", which lets a test have a "Date" without running the Date
    // constructor; null leaves the class as it was made.
    static KVObjectBase* WithMethods(BuiltinRoutine valueOf, BuiltinRoutine toString, const char* className = nullptr)
    {
        ScriptValue v = ScriptValue_Undefined();
        JS_NewStandardObject(&v, nullptr, nullptr, 0, nullptr);
        if (className) v.obj->AddString("[[Class]]", className, 0);
        v.obj->AddObject("valueOf", JS_NewNativeFunction(valueOf, 0, false), 0);
        v.obj->AddObject("toString", JS_NewNativeFunction(toString, 0, false), 0);
        return v.obj;
    }
};
}  // namespace

TEST_F(JSConvertTest, TextReadsAsANumberOnlyWhenWhiteSpaceSurroundsOneWholeNumber)
{
    // Hex digits end up in a signed 32-bit number, so "0xFFFFFFFF" is -1 and not 4294967295. Blank
    // text is 0, but a prefix, sign or point without digits is NaN. The UTF-8 rows show U+00A0,
    // U+2028, U+3000 and U+FEFF being skipped as white space, while U+0085 is not. Literals such
    // as "\xC2\xA0" "8" are split because a hex escape would otherwise swallow the digit after it.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {" 12 ", 12},          {"12px", NAN},        {"", 0},
        {"   ", 0},            {"0x1F", 31},         {"0x", NAN},
        {"0xFFFFFFFF", -1},    {"0x1g", NAN},        {"Infinity", INFINITY},
        {"-Infinity", -INFINITY}, {"+Infinity", INFINITY}, {"infinity", NAN},
        {"Infinityx", NAN},    {"+5", 5},            {".5", 0.5},
        {".", NAN},            {"-", NAN},           {"1e3", 1000},
        {"abc", NAN},          {"\t\n 4 \r", 4},     {"\xC2\xA0" "8\xE2\x80\xA8", 8},
        {"\xE3\x80\x80" "9", 9}, {"\xEF\xBB\xBF" "3", 3}, {"\xC2\x85" "3", NAN},
        {"1 2", NAN},
    };
    for (const Case& c : cases) {
        const double got = ToNumber(Text(c.text));
        // NaN compares unequal even to itself, so the rows expecting it need their own check.
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(got)) << c.text;
        else EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST_F(JSConvertTest, PrimitivesConvertToNumbersByKind)
{
    // A boolean keeps its truth in the real field, so retagging a real 1 as VALUE_BOOL makes true.
    ScriptValue b = ScriptValue_Real(1);
    b.kind = VALUE_BOOL;
    EXPECT_EQ(ToNumber(b), 1);
    EXPECT_EQ(ToNumber(Int64(-3)), -3);
    ScriptValue null = ScriptValue_Undefined();
    null.kind = VALUE_NULL;
    EXPECT_EQ(ToNumber(null), 0);
    EXPECT_TRUE(std::isnan(ToNumber(ScriptValue_Undefined())));
}

TEST_F(JSConvertTest, Int32AndUint32WrapTheTruncatedNumber)
{
    // The number is cut toward zero first and then taken modulo 4294967296. So 4294967298.7
    // becomes 4294967298 and then 2, and -1.5 becomes -1, which is 4294967295 unsigned. 1e300 is a
    // multiple of that modulus and gives 0, as NaN and the infinities do.
    struct Case {
        double in;
        double int32;
        double uint32;
    } cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0},
        {4294967295.0, -1, 4294967295.0},
        {-1.5, -1, 4294967295.0},
        {-1, -1, 4294967295.0},
        {NAN, 0, 0},
        {INFINITY, 0, 0},
        {4294967298.7, 2, 2},
        {1e300, 0, 0},
    };
    for (const Case& c : cases) {
        ScriptValue in = ScriptValue_Real(c.in);
        ScriptValue out = ScriptValue_Undefined();
        ASSERT_EQ(JS_ConvertToInt32(&out, &in), JS_CONVERTED);
        // Both conversions leave their result in real, where a double holds the full signed and
        // unsigned 32-bit ranges exactly.
        EXPECT_EQ(out.real, c.int32) << c.in;
        ASSERT_EQ(JS_ConvertToUint32(&out, &in), JS_CONVERTED);
        EXPECT_EQ(out.real, c.uint32) << c.in;
    }
    // The integer conversion cuts toward zero and turns NaN into 0, but does not wrap: an infinity
    // stays infinite. It returns a plain double and has no status to check.
    const ScriptValue integers[] = {ScriptValue_Real(-1.5), ScriptValue_Real(NAN), ScriptValue_Real(-INFINITY)};
    EXPECT_EQ(JS_ConvertToInteger(&integers[0]), -1.0);
    EXPECT_EQ(JS_ConvertToInteger(&integers[1]), 0.0);
    EXPECT_EQ(JS_ConvertToInteger(&integers[2]), -INFINITY);
}

TEST_F(JSConvertTest, PrimitivesConvertToTheirTexts)
{
    // The sign of a negative zero is dropped in the text, although the infinity two lines below
    // keeps its sign.
    EXPECT_EQ(ToText(ScriptValue_Real(-0.0)), "0");
    EXPECT_EQ(ToText(ScriptValue_Real(NAN)), "NaN");
    EXPECT_EQ(ToText(ScriptValue_Real(-INFINITY)), "-Infinity");
    EXPECT_EQ(ToText(ScriptValue_Real(0.1)), "0.1");
    // From 1e21 on, numbers are written with an exponent.
    EXPECT_EQ(ToText(ScriptValue_Real(1e21)), "1e+21");
    EXPECT_EQ(ToText(Int32(-42)), "-42");
    EXPECT_EQ(ToText(Int64(1234567890123LL)), "1234567890123");
    ScriptValue b = ScriptValue_Real(0);
    b.kind = VALUE_BOOL;
    EXPECT_EQ(ToText(b), "false");
    ScriptValue null = ScriptValue_Undefined();
    null.kind = VALUE_NULL;
    EXPECT_EQ(ToText(null), "null");
    EXPECT_EQ(ToText(ScriptValue_Undefined()), "undefined");
}

TEST_F(JSConvertTest, ObjectsConvertThroughValueOfOrToStringInTheOrderTheHintAsks)
{
    // The first method that returns a primitive ends the search, so the log holds one entry per
    // conversion. A number conversion starts with valueOf, a text conversion with toString.
    KVObjectBase* plain = WithMethods(ValueOfSeven, ToStringText);
    EXPECT_EQ(ToNumber(ObjectValue(plain)), 7);
    EXPECT_EQ(s_calls, "valueOf ");
    s_calls.clear();
    EXPECT_EQ(ToText(ObjectValue(plain)), "text");
    EXPECT_EQ(s_calls, "toString ");

    // Without a hint a Date asks toString first; others valueOf.
    s_calls.clear();
    ScriptValue out = ScriptValue_Undefined();
    ScriptValue date = ObjectValue(WithMethods(ValueOfSeven, ToStringText, "Date"));
    // -1 stands for no hint; the choice then depends on the "[[Class]]" text set by WithMethods.
    ASSERT_EQ(F_JS_ToPrimitive(&out, &date, -1), JS_CONVERTED);
    EXPECT_EQ(s_calls, "toString ");
    ScriptValue_SetUndefined(&out);

    // A method returning an object is passed over for the other.
    s_calls.clear();
    // valueOf returns the object itself, so toString is tried next; its "text" is no number, hence
    // NaN.
    EXPECT_TRUE(std::isnan(ToNumber(ObjectValue(WithMethods(ReturnsObject, ToStringText)))));
    EXPECT_EQ(s_calls, "object toString ");
}

TEST_F(JSConvertTest, AnObjectWithoutAPrimitiveFailsWithStatusOne)
{
    // Neither method yields a primitive. Each is tried once, which gives the log "object object ",
    // and then the conversion fails.
    ScriptValue object = ObjectValue(WithMethods(ReturnsObject, ReturnsObject));
    ScriptValue out = ScriptValue_Undefined();
    EXPECT_EQ(F_JS_ToPrimitive(&out, &object, 0), JS_FAILED);
    EXPECT_EQ(s_calls, "object object ");
    // Starts at a value different from JS_FAILED, so the check also proves that ToText wrote the
    // status.
    int status = -1;
    ToText(object, &status);
    EXPECT_EQ(status, JS_FAILED);
    EXPECT_EQ(JS_ConvertToNumber(&out, &object), JS_FAILED);
}

TEST_F(JSConvertTest, BooleansOfEveryKind)
{
    ScriptValue null = ScriptValue_Undefined();
    null.kind = VALUE_NULL;
    // The text "0" counts as true although it converts to the number 0: texts are not turned into
    // numbers on the way to a boolean.
    ScriptValue zeroText = Text("0");
    ScriptValue empty = Text("");
    ScriptValue object = ObjectValue(WithMethods(ValueOfSeven, ToStringText));
    ScriptValue nan = ScriptValue_Real(NAN);
    const ScriptValue minusOne = Int64(-1);
    const ScriptValue zero = Int32(0);
    EXPECT_TRUE(JS_ToBoolean(&minusOne));
    EXPECT_FALSE(JS_ToBoolean(&zero));
    EXPECT_TRUE(JS_ToBoolean(&zeroText));
    EXPECT_FALSE(JS_ToBoolean(&empty));
    EXPECT_FALSE(JS_ToBoolean(&nan));
    EXPECT_FALSE(JS_ToBoolean(&null));
    EXPECT_TRUE(JS_ToBoolean(&object));
    ScriptValue_SetUndefined(&zeroText);
    ScriptValue_SetUndefined(&empty);
    ScriptValue pointer = ScriptValue_Undefined();
    pointer.ptr = nullptr;
    pointer.kind = VALUE_PTR;
    // A raw pointer has no boolean meaning and raises a fatal error naming its kind. The
    // parentheses are escaped because the expected message is matched as a pattern.
    EXPECT_FATAL_ERROR(EXPECT_FALSE(JS_ToBoolean(&pointer)), "unhandled type \\(3\\) for JS_ToBoolean");
}

TEST_F(JSConvertTest, ToObjectWrapsPrimitivesAndRefusesNullAndUndefined)
{
    ScriptValue out = ScriptValue_Undefined();
    ScriptValue null = ScriptValue_Undefined();
    null.kind = VALUE_NULL;
    EXPECT_EQ(F_JS_ToObject(&out, &null), JS_FAILED);
    const ScriptValue undefined = ScriptValue_Undefined();
    EXPECT_EQ(F_JS_ToObject(&out, &undefined), JS_FAILED);

    const ScriptValue five = Int32(5);
    ASSERT_EQ(F_JS_ToObject(&out, &five), JS_CONVERTED);
    // Fatal on a mismatch, because the lines below follow out.obj.
    ASSERT_EQ(out.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_TRUE(JS_HasClass(out.obj, "Number"));
    ScriptValue primitive = ScriptValue_Undefined();
    JS_Object_Get(out.obj, &primitive, "[[PrimitiveValue]]");
    // The int32 5 is kept in the wrapper as a real, so it is read from that field.
    EXPECT_EQ(primitive.real, 5);

    ScriptValue truth = ScriptValue_Real(1);
    truth.kind = VALUE_BOOL;
    ASSERT_EQ(F_JS_ToObject(&out, &truth), JS_CONVERTED);
    EXPECT_TRUE(JS_HasClass(out.obj, "Boolean"));
    JS_Object_Get(out.obj, &primitive, "[[PrimitiveValue]]");
    EXPECT_EQ(primitive.real, 1);

    // A value that is already an object is passed through: the same pointer comes back, not a
    // wrapper around it.
    const ScriptValue object = out;
    ScriptValue again = ScriptValue_Undefined();
    ASSERT_EQ(F_JS_ToObject(&again, &object), JS_CONVERTED);
    EXPECT_EQ(again.obj, object.obj);
}

TEST_F(JSConvertTest, BuiltInEntryPointsOfBooleanStringIsNaNAndIsFinite)
{
    ScriptValue result = ScriptValue_Undefined();
    ScriptValue args[1] = {Text("")};
    JS_Boolean_Call(&result, nullptr, nullptr, 1, args);
    EXPECT_EQ(result.Kind(), static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(result.real, 0);
    JS_IsNaN(&result, nullptr, nullptr, 1, args);
    EXPECT_EQ(result.real, 0);  // "" is 0
    // The text has to be released before the slot is overwritten, or its string would leak.
    ScriptValue_SetUndefined(&args[0]);
    args[0] = Text("x");
    JS_IsNaN(&result, nullptr, nullptr, 1, args);
    EXPECT_EQ(result.real, 1);
    ScriptValue_SetUndefined(&args[0]);
    args[0] = ScriptValue_Real(INFINITY);
    JS_IsFinite(&result, nullptr, nullptr, 1, args);
    EXPECT_EQ(result.real, 0);
    JS_String_Call(&result, nullptr, nullptr, 1, args);
    EXPECT_STREQ(ScriptValue_StringText(&result), "Infinity");
    // With no arguments the args pointer is null, so the routine must look at the count before
    // reading one.
    JS_String_Call(&result, nullptr, nullptr, 0, nullptr);
    EXPECT_STREQ(ScriptValue_StringText(&result), "");
    ScriptValue_SetUndefined(&result);
}

TEST(JSWhiteSpace, FollowsTheUnicodeCategoriesAboveLatin1)
{
    // The accepted set is wider than the space characters: the surrogate 0xD800, the private-use
    // 0xE000 and the combining mark 0x0903 are in it.
    for (uint32_t c : {0x20u, 0x09u, 0x0Bu, 0xA0u, 0x1680u, 0x2000u, 0x200Au, 0x2029u, 0x3000u, 0xFEFFu, 0xD800u,
                       0xE000u, 0x0903u})
        EXPECT_TRUE(JS_IsStrWhiteSpaceChar(c)) << std::hex << c;
    // 0x85 is refused here just as the text conversion above refuses it, and 0x110000 lies one
    // past the last Unicode code point.
    for (uint32_t c : {0x41u, 0x00u, 0x85u, 0x9Fu, 0x4E00u, 0x110000u})
        EXPECT_FALSE(JS_IsStrWhiteSpaceChar(c)) << std::hex << c;
}

}  // namespace QS_FILE_ID
