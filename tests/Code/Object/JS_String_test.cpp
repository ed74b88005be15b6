/*
 * Runs the script string built-ins against expected results, reaching them by method name on a
 * receiver, through the global String object, or by calling the native function directly. Texts
 * are written as UTF-8 bytes while lengths and indexes are expected in UTF-16 units; the offset
 * handed to a replacer is the exception and counts bytes. Larger groups of inputs sit in tables
 * whose rows are compared by text or by number. The replacer stub records its calls in file-level
 * variables, so a test that reads the count has to reset it first.
 */
#include "Code/Object/JS_String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/JSBuiltinsFixture.h"
#include "Code/Object/JS_Object.h"
#include "Code/ValueTestSupport.h"

namespace QS_FILE_ID {

namespace {
using StringTest = JSBuiltinsTest;

// Returns "x" whatever it is given; counts its calls and keeps the offset it saw.
int s_replacerCalls = 0;
// -1 stands for no offset seen, a value no real match position can take.
double s_replacerOffset = -1;
QS_BUILTIN(ReturnX)
{
    ++s_replacerCalls;
    // The match arrives in args[0] and its offset in args[1]; testing argc first keeps the read
    // inside the argument array.
    s_replacerOffset = argc > 1 ? args[1].real : -1;
    ScriptValue_SetUndefined(result);
    ScriptValue_InitString(result, "x");
}
}  // namespace

TEST_F(StringTest, PositionsAndLengthsCountUtf16Units)
{
    ScriptValue made = ScriptValue_Undefined();
    // Six bytes but five characters: the e acute takes two bytes and one UTF-16 unit, so a length
    // counted in bytes would give 6.
    ScriptValue text = Text("h\xC3\xA9llo");
    JS_String_Construct(&made, nullptr, nullptr, 1, &text);
    KVObjectBase* s = made.obj;
    EXPECT_EQ(Get(s, "length").real, 5);
    EXPECT_EQ(TextOf(Get(s, "1")), "\xC3\xA9");
    // An index past the end holds no character, as a name that is no index.
    for (const char* notIndex : {"5", "01", "-1", "1.0"}) {
        // The length is 5, so "5" is the first index past the end, while "01" and "1.0" equal 1 as
        // numbers but are not the spelling of an index.
        ScriptValue v = ScriptValue_Undefined();
        JS_Object_GetOwnProperty(s, &v, notIndex);
        EXPECT_EQ(v.Kind(), static_cast<uint32_t>(VALUE_UNSET)) << notIndex;
    }
    // A character reads as enumerable only; its placeholder lists it for for-in.
    ScriptValue c = ScriptValue_Undefined();
    JS_Object_GetOwnProperty(s, &c, "0");
    EXPECT_EQ(c.flags, VALUE_FLAG_ENUMERABLE);
    ScriptValue_SetUndefined(&c);

    const ScriptValue clef = Text("\xF0\x9D\x84\x9E");   // U+1D11E
    ScriptValue object = ScriptValue_Undefined();
    F_JS_ToObject(&object, &clef);
    EXPECT_EQ(Get(object.obj, "length").real, 2);
    // U+1D11E less 0x10000 is 0xD11E: its top ten bits, 0x34, give 0xD834 and its low ten, 0x11E,
    // give 0xDD1E. Unit 2 lies past the end and reads as 0, not NaN.
    EXPECT_EQ(Call(clef, "charCodeAt", {Num(0)}).real, 0xD834);
    EXPECT_EQ(Call(clef, "charCodeAt", {Num(1)}).real, 0xDD1E);
    EXPECT_EQ(Call(clef, "charCodeAt", {Num(2)}).real, 0);
    // One half of a pair comes out as that lone unit's three bytes.
    EXPECT_EQ(TextOf(Call(clef, "charAt", {Num(1)})), "\xED\xB4\x9E");
    // Taking both halves joins them into the one four-byte character again.
    EXPECT_EQ(TextOf(Call(clef, "slice", {Num(0), Num(2)})), "\xF0\x9D\x84\x9E");
}

TEST_F(StringTest, MethodsGiveTheirResultsOnATableOfCases)
{
    struct Case {
        const char* receiver;
        const char* method;
        std::vector<ScriptValue> args;
        // The kind of this value also picks the comparison: strings by text, anything else by
        // number.
        ScriptValue expected;
    };
    // Positions are cut to whole numbers, so 1.7 reads index 1. slice counts a negative end from
    // the back, so (1, -1) on six letters is 1 to 5, while substring turns -3 into 0 and swaps 4
    // and 1. lastIndexOf from 3 passes over the "b" at 4 and finds the one at 1. In "[$&$$$`$']"
    // the patterns stand for the match, a dollar sign, the text before and the text after, giving
    // "[b$ac]"; a "$" that starts no pattern is copied as it is.
    const std::vector<Case> cases = {
        {"abc", "charAt", {Num(5)}, Text("")},
        {"abc", "charAt", {Num(-1)}, Text("")},
        {"abc", "charAt", {Num(1.7)}, Text("b")},
        {"abc", "charCodeAt", {Num(3)}, Num(0)},
        {"abcabc", "indexOf", {Text("c"), Num(3)}, Num(5)},
        {"abc", "indexOf", {Text(""), Num(10)}, Num(3)},
        {"abc", "indexOf", {Text("c"), Num(-5)}, Num(2)},
        {"abc", "indexOf", {Text("x")}, Num(-1)},
        {"abcabc", "lastIndexOf", {Text("c")}, Num(5)},
        {"abcabc", "lastIndexOf", {Text("cx")}, Num(-1)},
        {"abc", "lastIndexOf", {Text("a"), Num(-1)}, Num(-1)},
        {"abcabc", "lastIndexOf", {Text("b"), Num(3)}, Num(1)},
        {"abc", "lastIndexOf", {Text("")}, Num(3)},
        {"abc", "concat", {Num(1), Text("d")}, Text("abc1d")},
        {"abc", "localeCompare", {Text("abd")}, Num(-1)},
        {"b", "localeCompare", {Text("a")}, Num(1)},
        {"abc", "slice", {Num(-2)}, Text("bc")},
        {"abc", "slice", {Num(2), Num(1)}, Text("")},
        {"abcdef", "slice", {Num(1), Num(-1)}, Text("bcde")},
        {"abcdef", "substring", {Num(4), Num(1)}, Text("bcd")},
        {"abcdef", "substring", {Num(-3), Num(2)}, Text("ab")},
        {"ABC\xC3\x89", "toLowerCase", {}, Text("abc\xC3\xA9")},
        {"\xC3\x9F", "toUpperCase", {}, Text("\xC3\x9F")},
        {"  x  ", "trim", {}, Text("x")},
        {"\vx", "trim", {}, Text("\vx")},
        {"\xE2\x80\xA8\xC2\xA0x\t\r\n\f", "trim", {}, Text("x")},
        {"\xEF\xBB\xBFx", "trim", {}, Text("\xEF\xBB\xBFx")},
        {"   ", "trim", {}, Text("")},
        {"", "trim", {}, Text("")},
        // replace: the first occurrence only, with the patterns of the replacement text.
        {"a-b-c", "replace", {Text("-"), Text("+")}, Text("a+b-c")},
        {"abc", "replace", {Text("b"), Text("[$&$$$`$']")}, Text("a[b$ac]c")},
        {"abc", "replace", {Text("x"), Text("y")}, Text("abc")},
        {"abc", "replace", {Text(""), Text("x")}, Text("xabc")},
        {"abc", "replace", {Text("b"), Text("$")}, Text("a$c")},
        {"abc", "replace", {Text("b"), Text("$1$")}, Text("a$1$c")},
        {"abc", "replace", {Text("c"), Text("$'|")}, Text("ab|")},
    };
    for (const Case& c : cases) {
        const ScriptValue out = Call(Text(c.receiver), c.method, c.args);
        const std::string label = std::string("\"") + c.receiver + "\"." + c.method;
        // This has to end the test on a mismatch, because the lines below read the text or the
        // number that the expected kind promises.
        ASSERT_EQ(out.Kind(), c.expected.Kind()) << label;
        if (c.expected.Kind() == VALUE_STRING) EXPECT_EQ(TextOf(out), TextOf(c.expected)) << label;
        else EXPECT_EQ(out.real, c.expected.real) << label;
    }
}

TEST_F(StringTest, ReplaceCallsAReplacerWithTheMatchAndItsByteOffset)
{
    // The counter outlives a single test, so the total checked at the end needs a known start.
    s_replacerCalls = 0;
    KVObjectBase* replacer = JS_NewNativeFunction(ReturnX, 3, false);
    // An empty pattern matches once, at position 0, so the "x" goes in front and nothing is
    // removed.
    EXPECT_EQ(TextOf(Call(Text("abc"), "replace", {Text(""), Obj(replacer)})), "xabc");
    EXPECT_EQ(TextOf(Call(Text("\xC3\xA9-b"), "replace", {Text("-"), Obj(replacer)})), "\xC3\xA9xb");
    // The e acute before the "-" is two bytes, hence 2; in UTF-16 units the match would be at 1.
    EXPECT_EQ(s_replacerOffset, 2);
    EXPECT_EQ(TextOf(Call(Text("abc"), "replace", {Text("z"), Obj(replacer)})), "abc");
    // Only the two calls that found a match count; the search for "z" must not run the replacer.
    EXPECT_EQ(s_replacerCalls, 2);
}

TEST_F(StringTest, ReplaceBuildsResultsPastTheOldFixedBufferAndRefusesOnesNoStringHolds)
{
    const std::string big(40000, 'a');
    const ScriptValue result = Call(Text("x"), "replace", {Text("x"), Text(big.c_str())});
    EXPECT_EQ(TextOf(result), big);
    // "$`" and "$'" copy the text around the match once per pattern: past 256 MB it is refused.
    const std::string source(1 << 16, 'b');
    std::string pattern;
    // 4097 patterns of 65536 bytes each make 268500992, just over 2^28 = 268435456; 4096 patterns
    // would land exactly on 2^28.
    for (int i = 0; i < (1 << 12) + 1; ++i) pattern += "$'";
    ScriptValue out = ScriptValue_Undefined();
    EXPECT_FATAL_ERROR(out = Call(Text(("x" + source).c_str()), "replace", {Text("x"), Text(pattern.c_str())}),
                       "RangeError: Invalid string length");
    // The error leaves the call before its result is assigned, so the value set beforehand is
    // still there.
    EXPECT_EQ(out.Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
}

TEST_F(StringTest, SplitCutsAtWholeCharactersWithLimitsAndEmptySeparators)
{
    using Texts = std::vector<std::string>;
    struct Case {
        const char* receiver;
        std::vector<ScriptValue> args;
        Texts expected;
    };
    // A separator at the end leaves a final empty piece, and an empty receiver gives one empty
    // piece with "," but none with an empty separator. A missing separator returns the whole text,
    // whereas an undefined passed explicitly is turned into the text "undefined" and cuts there.
    // The empty separator cuts between characters, so a four-byte one stays in one piece instead
    // of falling into halves.
    const std::vector<Case> cases = {
        {"a,b,c", {Text(",")}, {"a", "b", "c"}},
        {"a,b,c", {Text(","), Num(2)}, {"a", "b"}},
        {"a,b,c", {Text(","), Num(0)}, {}},
        {"a,b,", {Text(",")}, {"a", "b", ""}},
        {"", {Text("")}, {}},
        {"", {Text(",")}, {""}},
        {"abc", {Text("")}, {"a", "b", "c"}},
        {"abc", {}, {"abc"}},
        {"xundefinedy", {ScriptValue_Undefined()}, {"x", "y"}},
        {"\xC3\xA9", {Text("")}, {"\xC3\xA9"}},
        {"a\xF0\x9F\x98\x80\xE2\x82\xAC", {Text("")}, {"a", "\xF0\x9F\x98\x80", "\xE2\x82\xAC"}},
        {"a--b", {Text("--")}, {"a", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Elements(Call(Text(c.receiver), "split", c.args)), c.expected) << c.receiver;
}

TEST_F(StringTest, FromCharCodeJoinsSurrogatesAndStopsAtUnitZero)
{
    struct Case {
        std::vector<double> codes;
        const char* expected;
    };
    // Codes are reduced to 16 bits: -1 becomes 0xFFFF and 0x10041 becomes 0x41, "A". NaN becomes
    // 0, which ends the text, so the 66 after it is lost. The literal for 0xDE00 is split before
    // "A" because A is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {{72, 105}, "Hi"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{65, 0, 66}, "A"},
        {{-1}, "\xEF\xBF\xBF"},
        {{0xE000}, "\xEE\x80\x80"},
        {{0x10041}, "A"},
        {{0xD83D, 65}, "A"},         // a high surrogate before no low one is dropped
        {{65, 0xD83D}, "A\xED\xA0\xBD"},   // ... but stands for itself last
        {{0xDE00, 65}, "\xED\xB8\x80" "A"},
        {{NAN, 66}, ""},
    };
    for (const Case& c : cases) {
        std::vector<ScriptValue> args;
        for (double d : c.codes) args.push_back(Num(d));
        ScriptValue out = ScriptValue_Undefined();
        JS_String_fromCharCode(&out, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(TextOf(Hold(out)), c.expected) << c.codes.size() << " codes from " << c.codes[0];
    }
    EXPECT_EQ(TextOf(Static("String", "fromCharCode", {Num(72), Num(105)})), "Hi");
}

TEST_F(StringTest, ToStringNeedsAStringObject)
{
    KVObjectBase* toString = GetObject(JS_StringPrototype, "toString");
    EXPECT_EQ(TextOf(Call(Text("q"), "valueOf")), "q");
    ScriptValue five = ScriptValue_Undefined();
    const ScriptValue number = Num(5);
    F_JS_ToObject(&five, &number);
    // The method checks what its receiver wraps: a number object is refused rather than converted
    // to "5", and so is the prototype itself.
    EXPECT_FATAL_ERROR(CallOn(five.obj, toString), "TypeError: NoMessage");
    EXPECT_FATAL_ERROR(CallOn(JS_StringPrototype, toString), "TypeError: NoMessage");
    // The unimplemented methods raise their error.
    EXPECT_FATAL_ERROR(Call(Text("a"), "toLocaleUpperCase"), "ReferenceError: unimplemented function");
}

TEST_F(StringTest, TheConstructorConvertsItsArgument)
{
    KVObjectBase* constructor = GetObject(global, "String");
    ASSERT_NE(constructor, nullptr);
    // Called as a plain function, String returns the converted text and not an object.
    const ScriptValue called = CallOn(global, constructor, {Num(1.5)});
    EXPECT_EQ(TextOf(called), "1.5");
    ScriptValue made = ScriptValue_Undefined();
    // With no arguments the array pointer may be null, and the object wraps an empty text.
    JS_String_Construct(&made, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Get(made.obj, "length").real, 0);
    EXPECT_EQ(JS_PrototypeOf(made.obj), JS_StringPrototype);
    ScriptValue object = ScriptValue_Undefined();
    const ScriptValue pi = Text("pi");
    F_JS_ToObject(&object, &pi);
    ScriptValue text = ScriptValue_Undefined();
    // Converting a string object has to give back the text it wraps.
    EXPECT_EQ(JS_ConvertToString(&text, &object), JS_CONVERTED);
    EXPECT_EQ(TextOf(Hold(text)), "pi");
}

}  // namespace QS_FILE_ID
