/*
 * Checks JSON.parse and JSON.stringify on script objects, calling both through the fixture's
 * Static helper. Parsed text is examined member by member, and malformed text must end in a fatal
 * SyntaxError. Stringify first gets objects built by hand, which allows property flags and
 * undefined values that JSON text cannot express, and then the results of parse, so that each
 * function is held against the other.
 */
#include "DataStructure/DS_JsonObject.h"

#include <gtest/gtest.h>

#include <string>

#include "Code/JSBuiltinsFixture.h"
#include "Code/ValueTestSupport.h"

namespace QS_FILE_ID {

namespace {
using JSONTest = JSBuiltinsTest;
}  // namespace

TEST_F(JSONTest, ParseMakesObjectsOfMembersSkipsNullsAndKeepsBooleans)
{
    const ScriptValue parsed =
        Static("JSON", "parse", {Text("{\"a\": 1, \"b\": [1, \"two\"], \"c\": null, \"d\": true, \"e\": \"x\", \"f\": {\"g\": 2.5}}")});
    // Fatal on failure, because the next line reads the object pointer out of the value.
    ASSERT_EQ(parsed.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    KVObjectBase* o = parsed.obj;
    EXPECT_EQ(Get(o, "a").real, 1);
    EXPECT_EQ(Get(o, "d").Kind(), static_cast<uint32_t>(VALUE_BOOL));
    // A boolean keeps its truth as 1 in the real field; the kind alone sets it apart from a
    // number.
    EXPECT_EQ(Get(o, "d").real, 1);
    EXPECT_EQ(TextOf(Get(o, "e")), "x");
    EXPECT_EQ(Get(o, "c").Kind(), static_cast<uint32_t>(VALUE_UNSET));
    EXPECT_EQ(Get(GetObject(o, "f"), "g").real, 2.5);
    // An array member becomes an Array object.
    KVObjectBase* b = GetObject(o, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(JS_HasClass(b, "Array"));
    EXPECT_EQ(Get(b, "length").real, 2);
    EXPECT_EQ(TextOf(Get(b, "1")), "two");
    // So does a top-level array; a top-level scalar is its value.
    const ScriptValue list = Static("JSON", "parse", {Text("[null, 3]")});
    ASSERT_EQ(list.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    // Unlike a null member, a null element is kept, so the elements after it hold their index.
    EXPECT_EQ(Get(list.obj, "0").Kind(), static_cast<uint32_t>(VALUE_NULL));
    EXPECT_EQ(Static("JSON", "parse", {Text(" 42 ")}).real, 42);
    EXPECT_EQ(TextOf(Static("JSON", "parse", {Text("\"s\"")})), "s");
}

TEST_F(JSONTest, ParseErrorsNameTheOffsetWhereReadingStopped)
{
    // The object ends at offset 1 and the space at 2 is skipped, which makes x at 3 the first
    // offending character.
    EXPECT_FATAL_ERROR(Static("JSON", "parse", {Text("{} x")}),
                       "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 3 of input");
    // Here the text runs out before the closing brace. There is no character to point at, so the
    // message carries no offset.
    EXPECT_FATAL_ERROR(Static("JSON", "parse", {Text("{\"a\": 1")}), "SyntaxError: JSON.parse - error parsing input data");
    EXPECT_FATAL_ERROR(Static("JSON", "parse", {Text("{\"a\" 1}")}),
                       "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 5 of input");
}

TEST_F(JSONTest, StringifyWritesOwnEnumerablePropertiesInTheWalksOrder)
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* o = made.obj;
    const ScriptValue one = Num(1), x = Text("x");
    JS_Object_Put(o, &one, "a", false);
    JS_Object_Put(o, &x, "b", false);
    // Without VALUE_FLAG_ENUMERABLE this property must be missing from the text.
    o->AddReal("hidden", 5, VALUE_FLAG_WRITABLE);
    const std::string text = TextOf(Static("JSON", "stringify", {Obj(o)}));
    EXPECT_TRUE(text == "{ \"a\": 1.000000, \"b\": \"x\" }" || text == "{ \"b\": \"x\", \"a\": 1.000000 }") << text;

    ScriptValue inner = ScriptValue_Undefined();
    JS_NewStandardObject(&inner, nullptr, nullptr, 0, nullptr);
    ScriptValue outer = ScriptValue_Undefined();
    JS_NewStandardObject(&outer, nullptr, nullptr, 0, nullptr);
    outer.obj->AddObject("o", inner.obj, VALUE_FLAG_ENUMERABLE);
    // Has to run before inner gets its member below, since outer refers to that same object.
    EXPECT_EQ(TextOf(Static("JSON", "stringify", {outer})), "{ \"o\": { } }");
    EXPECT_EQ(TextOf(Static("JSON", "stringify", {inner})), "{ }");
    const ScriptValue undefined = ScriptValue_Undefined();
    // The name needs escaping for both its quote and its slash. The undefined value is not dropped
    // but written as an empty object.
    inner.obj->AddValue("q\"/", &undefined, VALUE_FLAG_ENUMERABLE);
    EXPECT_EQ(TextOf(Static("JSON", "stringify", {inner})), "{ \"q\\\"\\/\": { } }");
    // Without an argument: undefined; a value that is no object: its own text.
    EXPECT_EQ(Static("JSON", "stringify").Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(TextOf(Static("JSON", "stringify", {Num(2)})), "2.000000");
}

TEST_F(JSONTest, StringifyOfParseKeepsTheTextForm)
{
    // These texts are already in the form stringify writes: spaces inside the braces, six
    // decimals, escaped slashes. Text such as {"a":1.5} would come back changed.
    for (const char* text : {"{ \"a\": 1.500000 }", "{ \"s\": \"t\\/u\" }", "{ }", "{ \"n\": 2.000000, \"m\": 0.000000 }"}) {
        const ScriptValue parsed = Static("JSON", "parse", {Text(text)});
        const std::string again = TextOf(Static("JSON", "stringify", {parsed}));
        // Member order follows the property list: compare as sets of members for the two-member text.
        if (std::string(text).find("\"m\"") != std::string::npos)
            EXPECT_TRUE(again == text || again == "{ \"m\": 0.000000, \"n\": 2.000000 }") << again;
        else
            EXPECT_EQ(again, text);
    }
}

}  // namespace QS_FILE_ID
