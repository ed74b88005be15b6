/*
 * Pins down how script values convert to numbers, pointers, text and hashes, and how they compare
 * and add. Most tests walk a table of cases with expected results, and the kind of the value
 * decides which rule applies. Kinds without a conversion end in a fatal error, whose message is
 * checked. Arrays bring in shared state: a copy refers to the same array until an access meant for
 * writing gives the non-owner a clone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "Code/Code_ValueConvert.h"
#include "Base/HeapTextBuilder.h"
#include "ValueTestSupport.h"

namespace QS_FILE_ID {

namespace {
// Writes through the element access that creates the array, row and element as needed. One index
// carries both row and column as row * 32000 + column, so 32001 is row 1, column 1.
void Put(ScriptValue* array, int32_t index, double d) { ScriptValue_SetReal(ScriptValue_ArrayElementForWrite(array, index), d); }
}  // namespace

TEST(ValueConvert, NumericConversionsByKind)
{
    struct Case {
        const char* what;
        ScriptValue value;
        double real;
        int32_t i32;
        int64_t i64;
        intptr_t ptr;
    };
    const double big = 1e30;
    // Reals lose their fraction toward zero, so -3.9 gives -3. The int32 results for wide values
    // are the low 32 bits of the int64 result: 2^40 + 7 gives 7, and 1e30 saturates to INT64_MAX,
    // whose low half is all ones, so -1. For -1e30 the low half of INT64_MIN is 0. The bool
    // payload 0x3FF0000000000000 is the bit pattern of the real 1.0.
    const Case cases[] = {
        {"3.9", ScriptValue_Real(3.9), 3.9, 3, 3, 3},
        {"-3.9", ScriptValue_Real(-3.9), -3.9, -3, -3, -3},
        {"bool", MakeValue(VALUE_BOOL, 0x3FF0000000000000), 1.0, 1, 1, 1},
        {"int32", MakeValue(VALUE_INT32, static_cast<uint32_t>(-5)), -5.0, -5, -5, -5},
        {"int64", MakeValue(VALUE_INT64, (int64_t{1} << 40) + 7), 1099511627783.0, 7, (int64_t{1} << 40) + 7,
         static_cast<intptr_t>((int64_t{1} << 40) + 7)},
        {"undefined", ScriptValue_Undefined(), 0.0, 0, 0, 0},
        {"1e30 saturates", ScriptValue_Real(big), big, -1, INT64_MAX, INT64_MAX},
        {"-1e30 saturates", ScriptValue_Real(-big), -big, 0, INT64_MIN, INT64_MIN},
        {"ptr", MakeValue(VALUE_PTR, 0x123456789), 0.0, 0x23456789, 0x123456789, 0x123456789},
    };
    for (const Case& c : cases) {
        ScriptValue v = c.value;
        // A pointer has no real value; asking for one is a fatal error, which KindErrorsAreFatal
        // covers.
        if (v.Kind() != VALUE_PTR) {
            EXPECT_EQ(ScriptValue_ToReal(&v), c.real) << c.what;
        }
        EXPECT_EQ(ScriptValue_ToInt32(&v), c.i32) << c.what;
        EXPECT_EQ(ScriptValue_ToInt64(&v), c.i64) << c.what;
        EXPECT_EQ(ScriptValue_ToPointer(&v), c.ptr) << c.what;
    }
    // NaN has no integer value and becomes 0 instead of saturating.
    ScriptValue nan = ScriptValue_Real(NAN);
    EXPECT_EQ(ScriptValue_ToInt32(&nan), 0);
    EXPECT_EQ(ScriptValue_ToInt64(&nan), 0);
}

TEST(ValueConvert, StringsParseAsTheCLibraryDoes)
{
    struct Case {
        const char* text;
        double real;
        int32_t i32;
        int64_t i64;
        intptr_t ptr;
    };
    // Decimal parsing stops at the first character that does not fit, so "12abc" is 12, but the
    // pointer conversion reads hexadecimal and takes it all as 0x12abc. Text too large for an
    // int32 saturates at INT32_MAX, unlike a large real, which keeps its low bits.
    const Case cases[] = {
        {"12abc", 12.0, 12, 12, 0x12abc},
        {"abc", 0.0, 0, 0, 0xabc},
        {"ff", 0.0, 0, 0, 255},
        {" -7.5", -7.5, -7, -7, -7},
        {"99999999999", 99999999999.0, INT32_MAX, 99999999999, 0x99999999999},
    };
    for (const Case& c : cases) {
        HeldValue v(c.text);
        EXPECT_EQ(ScriptValue_ToReal(&v.v), c.real) << c.text;
        EXPECT_EQ(ScriptValue_ToInt32(&v.v), c.i32) << c.text;
        EXPECT_EQ(ScriptValue_ToInt64(&v.v), c.i64) << c.text;
        EXPECT_EQ(ScriptValue_ToPointer(&v.v), c.ptr) << c.text;
    }
    HeldValue none;
    // A string value made from a null text converts to zero like an empty one.
    ScriptValue_SetString(&none.v, nullptr);
    EXPECT_EQ(ScriptValue_ToReal(&none.v), 0.0);
    EXPECT_EQ(ScriptValue_ToInt32(&none.v), 0);
    EXPECT_EQ(ScriptValue_ToPointer(&none.v), 0);
}

TEST(ValueConvert, ArraysConvertThroughElementZeroCreatingItWhenMissing)
{
    HeldValue empty;
    ScriptValue_ArrayElementForWrite(&empty.v, -1);  // an array with one empty row
    // The conversion asks for element 0 for writing, so it adds a real there; the length of 1
    // below is a side effect of this read.
    EXPECT_EQ(ScriptValue_ToInt32(&empty.v), 0);
    ASSERT_EQ(empty.v.arr->rowCount, 1);
    ASSERT_EQ(empty.v.arr->rows[0].length, 1);
    EXPECT_EQ(empty.v.arr->rows[0].elements[0].kind, VALUE_REAL);

    HeldValue owner;
    Put(&owner.v, 0, 6.5);
    HeldValue copy;
    // Assign shares the array and leaves owner.v as its owner, so copy.v is a non-owner when it is
    // converted.
    copy.v.Assign(owner.v);
    EXPECT_EQ(ScriptValue_ToReal(&copy.v), 6.5);
    EXPECT_NE(copy.v.arr, owner.v.arr);  // the non-owner converted through a clone
}

TEST(ValueConvert, KindErrorsAreFatal)
{
    ScriptValue ptr = MakeValue(VALUE_PTR, 16);
    ScriptValue unset = MakeValue(VALUE_UNSET);
    ScriptValue object = MakeValue(VALUE_OBJECT);
    ScriptValue null = MakeValue(VALUE_NULL);
    // The number in the message is the kind: 3 is a pointer, 6 an object and 12 null. An unset
    // value has its own message.
    EXPECT_FATAL_ERROR(ScriptValue_ToReal(&ptr), "REAL argument incorrect type 3");
    EXPECT_FATAL_ERROR(ScriptValue_ToReal(&unset), "REAL argument is unset");
    EXPECT_FATAL_ERROR(ScriptValue_ToInt32(&unset), "I32 argument is unset");
    EXPECT_FATAL_ERROR(ScriptValue_ToInt32(&object), "I32 argument incorrect type 6");
    EXPECT_FATAL_ERROR(ScriptValue_ToInt64(&null), "I64 argument incorrect type 12");
    EXPECT_FATAL_ERROR(ScriptValue_ToPointer(&unset), "PTR argument is unset");
    EXPECT_FATAL_ERROR(ScriptValue_Hash(&unset), "HASH argument is unset");
    EXPECT_FATAL_ERROR(TextOf(unset), "STRING argument is unset");
}

TEST(ValueConvert, KindNames)
{
    // The position in this list is the kind number, so the order must match the VALUE_ constants.
    const char* names[] = {"number", "string", "array", "ptr",   "vec3",     "undefined", "object",  "int32",
                           "vec4",   "vec44",  "int64", "accessor", "null", "bool",      "iterator"};
    for (uint32_t k = 0; k < 15; ++k) {
        // The extra flag bit checks that the lookup masks flags off before it uses the kind.
        ScriptValue v = MakeValue(k | KIND_NESTED_LIST);
        EXPECT_STREQ(ScriptValue_KindName(&v), names[k]);
    }
    ScriptValue unset = MakeValue(VALUE_UNSET);
    EXPECT_STREQ(ScriptValue_KindName(&unset), "unknown");
}

TEST(ValueText, TextFormsByKind)
{
    struct Case {
        ScriptValue value;
        const char* text;
    };
    // Whole reals print without decimals, others with two. 1e20 is whole but does not fit an
    // int64, so it takes the decimal form. Negative zero prints as plain 0. An object without a
    // pointer gives "null", whereas the null kind gives empty text.
    const Case cases[] = {
        {ScriptValue_Real(0.1), "0.10"},
        {ScriptValue_Real(1.0 / 3.0), "0.33"},
        {ScriptValue_Real(-2.0), "-2"},
        {ScriptValue_Real(3.0), "3"},
        {ScriptValue_Real(2.5), "2.50"},
        {ScriptValue_Real(-0.0), "0"},
        {ScriptValue_Real(1e20), "100000000000000000000.00"},
        {ScriptValue_Real(NAN), "NaN"},
        {MakeValue(VALUE_BOOL, 0x3FF0000000000000), "1"},
        {MakeValue(VALUE_BOOL, 0), "0"},
        {MakeValue(VALUE_INT32, static_cast<uint32_t>(-7)), "-7"},
        {MakeValue(VALUE_INT64, int64_t{1} << 40), "1099511627776"},
        {ScriptValue_Undefined(), "undefined"},
        {MakeValue(VALUE_OBJECT, 0), "null"},
        {MakeValue(VALUE_NULL), ""},
        {MakeValue(VALUE_VEC3), ""},
        {MakeValue(VALUE_STRING, 0), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(c.value), c.text);
    HeldValue s("text");
    EXPECT_EQ(TextOf(s.v), "text");
}

// Numbers' texts at the edges of the integer form, as string() makes them and
// as they are appended.
TEST(ValueText, NumberTextsAtTheEdgesOfTheIntegerForm)
{
    struct Case {
        ScriptValue value;
        std::string text;
    };
    // 2^63 is one more than the largest int64 and so the first positive real that loses the
    // integer form; -2^63 still fits and keeps it.
    const double two63 = 9223372036854775808.0;
    // Reals just below 2^63 are 1024 apart, hence the text ending in 4784. 9007199254740993.0 is
    // already rounded to an even neighbour when the literal is read. 0.125 lies exactly between
    // 0.12 and 0.13 and goes to the even digit, while 99.999 rounds up to 100.00. A small negative
    // keeps its sign as -0.00. The text of 1e300 stops after 63 characters, although the number
    // has 301 digits.
    const Case cases[] = {
        {ScriptValue_Real(-0.0), "0"},
        {ScriptValue_Real(-1.0), "-1"},
        {ScriptValue_Real(999999.0), "999999"},
        {ScriptValue_Real(9007199254740992.0), "9007199254740992"},
        {ScriptValue_Real(9007199254740993.0), "9007199254740992"},
        {ScriptValue_Real(-9007199254740994.0), "-9007199254740994"},
        {ScriptValue_Real(std::nextafter(two63, 0.0)), "9223372036854774784"},
        {ScriptValue_Real(-two63), "-9223372036854775808"},
        {ScriptValue_Real(two63), "9223372036854775808.00"},
        {ScriptValue_Real(-std::nextafter(-two63, -INFINITY)), "9223372036854777856.00"},
        {ScriptValue_Real(0.5), "0.50"},
        {ScriptValue_Real(-0.001), "-0.00"},
        {ScriptValue_Real(0.125), "0.12"},
        {ScriptValue_Real(99.999), "100.00"},
        {ScriptValue_Real(std::nextafter(1.0, 2.0)), "1.00"},
        {ScriptValue_Real(std::nextafter(1.0, 0.0)), "1.00"},
        {ScriptValue_Real(INFINITY), "inf"},
        {ScriptValue_Real(-INFINITY), "-inf"},
        {ScriptValue_Real(-NAN), "NaN"},
        {ScriptValue_Real(1e300), "100000000000000005250476025520442024870446858110815915491585411"},
        {MakeValue(VALUE_INT32, static_cast<uint32_t>(INT32_MIN)), "-2147483648"},
        {MakeValue(VALUE_INT32, 0), "0"},
        {MakeValue(VALUE_INT64, INT64_MIN), "-9223372036854775808"},
        {MakeValue(VALUE_INT64, INT64_MAX), "9223372036854775807"},
        {MakeValue(VALUE_INT64, 10), "10"},
        {MakeValue(VALUE_INT64, -99), "-99"},
    };
    for (const Case& c : cases) {
        // The caller owns the returned text and must give it back with Code_FreeMemory.
        char* text = ValueToNewString(&c.value);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text, c.text) << c.value.real;
        Code_FreeMemory(text);
        EXPECT_EQ(TextOf(c.value), c.text) << c.value.real;
    }
}

TEST(ValueText, ArraysPrintRowByRowAndCyclesStop)
{
    HeldValue one;
    Put(&one.v, 0, 1);
    Put(&one.v, 1, 2);
    // A comma and a space follow each row, the last one too, which accounts for the two spaces
    // before the closing brace.
    EXPECT_EQ(TextOf(one.v), "{ { 1,2 },  }");

    HeldValue two;
    Put(&two.v, 0, 1);
    // Index 32000 is row 1, column 0, so this starts a second row instead of lengthening the
    // first.
    Put(&two.v, 32000, 2);
    Put(&two.v, 32001, 3);
    EXPECT_EQ(TextOf(two.v), "{ { 1 }, { 2,3 },  }");

    HeldValue empty;
    ScriptValue_ArrayElementForWrite(&empty.v, ARRAY_INDEX_NONE);
    // Nothing has been stored, so the outer braces print with nothing between them.
    EXPECT_EQ(TextOf(empty.v), "{  }");

    HeldValue cyclic;
    Put(&cyclic.v, 0, 0);
    // Element 0 now refers to the array that contains it. When the conversion meets the array
    // again inside itself, it prints empty braces and goes no deeper.
    ScriptValue_ArrayElementForWrite(&cyclic.v, 0)->Assign(cyclic.v);
    EXPECT_EQ(TextOf(cyclic.v), "{ { {  } },  }");
    // A later, separate conversion prints the array in full again.
    EXPECT_EQ(TextOf(cyclic.v), "{ { {  } },  }");
    // The array holds a reference to itself, so its count could not reach zero without this.
    ScriptValue_SetUndefined(ScriptValue_ArrayElementForWrite(&cyclic.v, 0));  // break the cycle
}

TEST(ValueText, TextBuilderAppendsTextForms)
{
    HeapTextBuilder builder;
    HeldValue s("x=");
    TextBuilder_AppendValue(&builder, &s.v);
    ScriptValue n = ScriptValue_Real(2.5);
    TextBuilder_AppendValue(&builder, &n);
    HeldValue longText(std::string(300, 'y').c_str());
    TextBuilder_AppendValue(&builder, &longText.v);
    EXPECT_EQ(std::string(builder.data), "x=2.50" + std::string(300, 'y'));
    // The three parts add up to 2 + 4 + 300 characters. The capacity must be strictly larger,
    // since data is also read as a terminated string.
    EXPECT_EQ(builder.length, 306);
    EXPECT_GT(builder.capacity, builder.length);
}

TEST(ValueHash, HashByKind)
{
    HeldValue abc("abc");
    EXPECT_EQ(ScriptValue_Hash(&abc.v), 0xCADBBE3Du);
    ScriptValue number = ScriptValue_Real(-3.7);
    // Numbers hash to their truncated integer value, so -3.7 gives -3 as an unsigned number.
    // Distinct values can therefore share a hash.
    EXPECT_EQ(ScriptValue_Hash(&number), static_cast<uint32_t>(-3));
    ScriptValue boolean = MakeValue(VALUE_BOOL, 0x3FF0000000000000);
    // A true bool hashes to 0 and not 1, unlike the number 1.
    EXPECT_EQ(ScriptValue_Hash(&boolean), 0u);
    ScriptValue i64 = MakeValue(VALUE_INT64, (int64_t{5} << 32) | 9);
    // The low 32 bits are what counts; the 5 in the upper half is dropped.
    EXPECT_EQ(ScriptValue_Hash(&i64), 9u);
    ScriptValue undefined = ScriptValue_Undefined();
    EXPECT_EQ(ScriptValue_Hash(&undefined), 0u);
    ScriptValue noString = MakeValue(VALUE_STRING, 0);
    EXPECT_EQ(ScriptValue_Hash(&noString), 0u);
}

TEST(ValueCompare, ComparisonByKindPair)
{
    // The bytes of the last string are above 0x7F. As signed chars they would be negative and sort
    // before "apple"; as unsigned bytes they sort after it.
    HeldValue a("apple"), b("banana"), a2("apple"), high("\xC3\xA9");
    HeldValue arr, arrCopy, other;
    Put(&arr.v, 0, 1);
    arrCopy.v.Assign(arr.v);
    // Same content as arr but a separate array. It compares as different, because arrays are
    // matched by identity and not by elements.
    Put(&other.v, 0, 1);
    ScriptValue noText = MakeValue(VALUE_STRING, 0);
    ScriptValue obj = MakeValue(VALUE_OBJECT, 0x1000);
    struct Case {
        const char* what;
        ScriptValue x, y;
        // The largest difference that still counts as equal when a real takes part; the bool and
        // int32 pair ignores it, so 1 and 2 differ even with a tolerance of 5.
        double tolerance;
        int expected;
    };
    // An int32 meets a real in float precision, where 1.00000001 becomes 1, so the pair is equal
    // even at 1e-10. An int64 is compared without rounding, so 2^53 + 1 stays above 2^53 and
    // INT64_MAX below 2^63. NaN is unordered, even with itself. Pointers run the other way round
    // from numbers: the lower one gives 1. An object or null gives 1 even against an equal value,
    // so a result of 1 does not prove an order.
    const Case cases[] = {
        {"equal within tolerance", ScriptValue_Real(1.0), ScriptValue_Real(1.05), 0.1, 0},
        {"less", ScriptValue_Real(1.0), ScriptValue_Real(2.0), 0.1, -1},
        {"greater", ScriptValue_Real(3.0), ScriptValue_Real(2.0), 0.1, 1},
        {"NaN", ScriptValue_Real(NAN), ScriptValue_Real(1.0), 0.1, ORDER_UNORDERED},
        {"NaN with itself", ScriptValue_Real(NAN), ScriptValue_Real(NAN), 0.1, ORDER_UNORDERED},
        {"NaN with int32", ScriptValue_Real(NAN), MakeValue(VALUE_INT32, 0), 0.1, ORDER_UNORDERED},
        {"like infinities", ScriptValue_Real(INFINITY), ScriptValue_Real(INFINITY), 0, 0},
        {"unlike infinities", ScriptValue_Real(-INFINITY), ScriptValue_Real(INFINITY), 0.1, -1},
        {"bool with number", MakeValue(VALUE_BOOL, 0x3FF0000000000000), ScriptValue_Real(1.0), 0, 0},
        {"int32 with number in float", MakeValue(VALUE_INT32, 1), ScriptValue_Real(1.00000001), 1e-10, 0},
        {"number with int32", ScriptValue_Real(0.5), MakeValue(VALUE_INT32, 1), 0.1, -1},
        {"bool with int32 exact", MakeValue(VALUE_BOOL, 0x3FF0000000000000), MakeValue(VALUE_INT32, 2), 5, -1},
        {"number with int64 by real value", ScriptValue_Real(3.9), MakeValue(VALUE_INT64, 3), 0, 1},
        {"int64 with number", MakeValue(VALUE_INT64, 2), ScriptValue_Real(3.0), 0, -1},
        {"int64 within tolerance", MakeValue(VALUE_INT64, 3), ScriptValue_Real(2.95), 0.1, 0},
        {"int64 max below 2^63", MakeValue(VALUE_INT64, INT64_MAX), ScriptValue_Real(0x1p63), 0, -1},
        {"1e19 above int64 max", ScriptValue_Real(1e19), MakeValue(VALUE_INT64, INT64_MAX), 0, 1},
        {"int64 min above -infinity", MakeValue(VALUE_INT64, INT64_MIN), ScriptValue_Real(-INFINITY), 0, 1},
        {"int64 min equal to -2^63", MakeValue(VALUE_INT64, INT64_MIN), ScriptValue_Real(-0x1p63), 0, 0},
        {"int64 with NaN", MakeValue(VALUE_INT64, 0), ScriptValue_Real(NAN), 0.1, ORDER_UNORDERED},
        {"2^53 + 1 unrounded", MakeValue(VALUE_INT64, 9007199254740993), ScriptValue_Real(0x1p53), 0, 1},
        {"int32 with int64", MakeValue(VALUE_INT32, static_cast<uint32_t>(-1)), MakeValue(VALUE_INT64, -1), 0, 0},
        {"int64 with int32", MakeValue(VALUE_INT64, 5), MakeValue(VALUE_INT32, 4), 0, 1},
        {"undefined pair", ScriptValue_Undefined(), ScriptValue_Undefined(), 0, 0},
        {"equal strings", a.v, a2.v, 0, 0},
        {"string before", a.v, b.v, 0, -1},
        {"string after", b.v, a.v, 0, 1},
        {"unsigned bytes", high.v, a.v, 0, 1},
        {"string without record", noText, a.v, 0, 1},
        {"same array", arr.v, arrCopy.v, 0, 0},
        {"different arrays", arr.v, other.v, 0, 1},
        {"ptr lower", MakeValue(VALUE_PTR, 0x10), MakeValue(VALUE_PTR, 0x20), 0, 1},
        {"ptr higher", MakeValue(VALUE_PTR, 0x20), MakeValue(VALUE_PTR, 0x10), 0, -1},
        {"same object", obj, obj, 0, 1},
        {"number with string", ScriptValue_Real(3), a.v, 0, -1},
        {"string with number", a.v, ScriptValue_Real(3), 0, 1},
        {"null pair", MakeValue(VALUE_NULL), MakeValue(VALUE_NULL), 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Value_CompareEpsilon(&c.x, &c.y, c.tolerance), c.expected) << c.what;
}

TEST(ValueOperators, AddAssignByKind)
{
    ScriptValue n = ScriptValue_Real(1.5);
    HeldValue two("2");
    // The left side's kind decides: a real converts the string "2" and adds it, 1.5 + 2 = 3.5.
    n.AddAssign(two.v);
    EXPECT_EQ(n.real, 3.5);

    HeldValue s("ab");
    HeldValue t("cd");
    // The record's address is kept so its count can be checked later. keep.v shares it, so it
    // outlives the change to s.v, and the append has to build a new record instead of editing this
    // one.
    RefString* old = s.v.str;
    HeldValue keep;
    keep.v.Assign(s.v);
    s.v.AddAssign(t.v);
    EXPECT_STREQ(ScriptValue_StringText(&s.v), "abcd");
    EXPECT_EQ(s.v.str->length, 4);
    EXPECT_EQ(old->count, 1);  // the shared old text is untouched
    EXPECT_STREQ(ScriptValue_StringText(&keep.v), "ab");
    // Source and target are the same value here, so the old text must still be readable while the
    // new one is built.
    s.v.AddAssign(s.v);
    EXPECT_STREQ(ScriptValue_StringText(&s.v), "abcdabcd");

    ScriptValue i = MakeValue(VALUE_INT32, INT32_MAX);
    ScriptValue one = ScriptValue_Real(1);
    // Integer addition wraps round in both widths: the maximum plus 1 becomes the minimum.
    i.AddAssign(one);
    EXPECT_EQ(i.i32, INT32_MIN);
    ScriptValue l = MakeValue(VALUE_INT64, INT64_MAX);
    l.AddAssign(one);
    EXPECT_EQ(l.i64, INT64_MIN);
}

TEST(ValueOperators, AddAssignOfMismatchedKindsIsFatal)
{
    // A string does not convert a number on its right, although a number does convert a string.
    // The expected messages are regular expressions, hence the escaped plus signs and parentheses.
    EXPECT_FATAL_ERROR(
        {
            HeldValue s("a");
            ScriptValue three = ScriptValue_Real(3);
            s.v.AddAssign(three);
        },
        "invalid type for \\+= lhs=a \\(type=1\\), rhs=3 \\(type=0\\)");
    EXPECT_FATAL_ERROR(
        {
            ScriptValue u = ScriptValue_Undefined();
            ScriptValue one = ScriptValue_Real(1);
            u.AddAssign(one);
        },
        "invalid type for \\+= lhs=undefined \\(type=5\\), rhs=1 \\(type=0\\)");
}

}  // namespace QS_FILE_ID
