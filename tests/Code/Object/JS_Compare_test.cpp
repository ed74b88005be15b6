// ==, === and < by the object model's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Code/JSBuiltinsFixture.h"
#include "Code/Object/JS_Number.h"
#include "Code/ValueTestSupport.h"

namespace QS_FILE_ID {

namespace {
using CompareTest = JSBuiltinsTest;

// A number of a kind other than VALUE_REAL, for showing that the equality comparisons do not treat
// it as a number.
ScriptValue Int32(int32_t i)
{
    ScriptValue v = ScriptValue_Undefined();
    v.i32 = i;
    v.kind = VALUE_INT32;
    return v;
}

// "1", "0" or "undefined" for the relational comparison x < y.
std::string Less(const ScriptValue& x, const ScriptValue& y)
{
    ScriptValue out = ScriptValue_Undefined();
    EXPECT_EQ(JS_AbstractRelationalCompare(&out, &x, &y, true), JS_CONVERTED);
    // Undefined is the answer when NaN takes part, so a caller must tell it from false. Otherwise
    // the answer is 0 or 1 of kind VALUE_REAL, not a boolean.
    if (out.Kind() == VALUE_UNDEFINED) return "undefined";
    EXPECT_EQ(out.Kind(), static_cast<uint32_t>(VALUE_REAL));
    return out.real != 0 ? "1" : "0";
}

bool Equal(const ScriptValue& x, const ScriptValue& y)
{
    ScriptValue out = ScriptValue_Real(0);
    EXPECT_EQ(JS_AbstractEqualityCompare(&out, &x, &y), JS_CONVERTED);
    // The answer is a number, nonzero for equal, and not of kind VALUE_BOOL.
    EXPECT_EQ(out.Kind(), static_cast<uint32_t>(VALUE_REAL));
    return out.real != 0;
}
}  // namespace

TEST_F(CompareTest, AbstractEqualityConvertsMixedKinds)
{
    ScriptValue five = ScriptValue_Undefined();
    const ScriptValue n5 = Num(5);
    // The routine takes arguments that are not const, hence the cast. The same 5 goes into both
    // constructions, giving two separate objects with one value.
    JS_Number_Construct(&five, nullptr, nullptr, 1, const_cast<ScriptValue*>(&n5));
    ScriptValue other = ScriptValue_Undefined();
    JS_Number_Construct(&other, nullptr, nullptr, 1, const_cast<ScriptValue*>(&n5));
    const ScriptValue undefined = ScriptValue_Undefined();
    struct Case {
        const char* label;
        ScriptValue x, y;
        bool equal;
    };
    // Mixed kinds are brought to numbers step by step: for "1" == true, true becomes 1 and then
    // "1" becomes 1, and "" becomes 0. Null and undefined equal each other but neither 0 nor
    // false. An object is turned into its primitive value against a number or text, yet two
    // objects are equal just when they are the same one. A 32-bit integer equals nothing in these
    // rows, not even the same integer.
    const Case cases[] = {
        {"NaN == NaN", Num(NAN), Num(NAN), false},
        {"null == undefined", Null(), undefined, true},
        {"undefined == null", undefined, Null(), true},
        {"null == 0", Null(), Num(0), false},
        {"undefined == false", undefined, Bool(false), false},
        {"\"1\" == 1", Text("1"), Num(1), true},
        {"1 == \"1\"", Num(1), Text("1"), true},
        {"true == 1", Bool(true), Num(1), true},
        {"\"1\" == true", Text("1"), Bool(true), true},
        {"\"\" == 0", Text(""), Num(0), true},
        {"0 == -0", Num(0), Num(-0.0), true},
        {"object 5 == 5", five, Num(5), true},
        {"\"5\" == object 5", Text("5"), five, true},
        {"two objects with one value", five, other, false},
        {"an object and itself", five, five, true},
        {"\"a\" == \"a\"", Text("a"), Text("a"), true},
        {"\"a\" == \"b\"", Text("a"), Text("b"), false},
        {"int32 1 == int32 1", Int32(1), Int32(1), false},
        {"int32 1 == 1", Int32(1), Num(1), false},
        {"null == an object", Null(), five, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Equal(c.x, c.y), c.equal) << c.label;
}

TEST_F(CompareTest, StrictEqualityNeverConvertsAndOnlyKnowsTheScriptKinds)
{
    const ScriptValue zero = Num(0), minusZero = Num(-0.0), nan = Num(NAN), one = Num(1), oneText = Text("1"),
                      oneAgain = Text("1"), i1 = Int32(1), n = Null();
    EXPECT_TRUE(JS_StrictEqualityCompare(&zero, &minusZero));
    // Both pointers are the same, here and for i1 below, so the comparison must not take equal
    // addresses as a short cut to true.
    EXPECT_FALSE(JS_StrictEqualityCompare(&nan, &nan));
    EXPECT_FALSE(JS_StrictEqualityCompare(&one, &oneText));
    EXPECT_FALSE(JS_StrictEqualityCompare(&i1, &i1));
    EXPECT_FALSE(JS_StrictEqualityCompare(&i1, &one));
    EXPECT_TRUE(JS_StrictEqualityCompare(&n, &n));
    // The two texts were made separately, so it is their characters that count and not where they
    // are stored.
    EXPECT_TRUE(JS_StrictEqualityCompare(&oneText, &oneAgain));
}

TEST_F(CompareTest, RelationalComparisonOfTextsNumbersAndNaN)
{
    struct Case {
        const char* label;
        ScriptValue x, y;
        const char* less;
    };
    // Two texts are compared character by character and a prefix comes first, so "10" is less than
    // "9" because '1' is less than '9'. With one number present both sides become numbers, and 10
    // < "9" is false. The text "x" becomes NaN, which leaves the answer undefined, and null
    // becomes 0. The two non-ASCII characters are code points 233 and 20013.
    const Case cases[] = {
        {"\"abc\" < \"abd\"", Text("abc"), Text("abd"), "1"},
        {"\"ab\" < \"abc\"", Text("ab"), Text("abc"), "1"},
        {"\"10\" < \"9\"", Text("10"), Text("9"), "1"},
        {"\"abc\" < \"ab\"", Text("abc"), Text("ab"), "0"},
        {"\"a\" < \"a\"", Text("a"), Text("a"), "0"},
        {"\"\\u00e9\" < \"\\u4e2d\" by code points", Text("\xC3\xA9"), Text("\xE4\xB8\xAD"), "1"},
        {"10 < \"9\"", Num(10), Text("9"), "0"},
        {"NaN < 1", Num(NAN), Num(1), "undefined"},
        {"1 < NaN", Num(1), Num(NAN), "undefined"},
        {"\"x\" < 1", Text("x"), Num(1), "undefined"},
        {"-0 < +0", Num(-0.0), Num(0), "0"},
        {"-Infinity < -1e308", Num(-INFINITY), Num(-1e308), "1"},
        {"1 < Infinity", Num(1), Num(INFINITY), "1"},
        {"Infinity < Infinity", Num(INFINITY), Num(INFINITY), "0"},
        {"null < 1", Null(), Num(1), "1"},
        {"false < true", Bool(false), Bool(true), "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Less(c.x, c.y), c.less) << c.label;
}

TEST_F(CompareTest, AnObjectWithoutAPrimitiveValueRaisesTypeError)
{
    ScriptValue bare = ScriptValue_Undefined();
    JS_NewStandardObject(&bare, nullptr, nullptr, 0, nullptr);
    // With a null prototype the search for the conversion methods ends at the object itself, which
    // has none, so no primitive value can be made.
    bare.obj->AddNull("[[Prototype]]", 0);   // no valueOf, no toString
    const ScriptValue one = Num(1), a = Text("a");
    // Starts as a number so that the last check can see whether the failed comparisons changed its
    // kind.
    ScriptValue out = ScriptValue_Real(7);
    EXPECT_FATAL_ERROR(JS_AbstractEqualityCompare(&out, &one, &bare),
                       "TypeError: Failed to convert right-hand-side of == to a primitive.");
    // The operands change sides, because each side of == is converted separately and has its own
    // message.
    EXPECT_FATAL_ERROR(JS_AbstractEqualityCompare(&out, &bare, &a),
                       "TypeError: Failed to convert left-hand-side of == to a primitive.");
    EXPECT_FATAL_ERROR(JS_AbstractRelationalCompare(&out, &one, &bare, true),
                       "TypeError: Comparison failed to convert left argument to primitive value.");
    EXPECT_EQ(out.Kind(), static_cast<uint32_t>(VALUE_REAL));
}

}  // namespace QS_FILE_ID
