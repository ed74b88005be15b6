/*
 * Calls the array built-ins by name and checks what they return, what they store and which errors
 * they report; the last two tests do the same for the kind tests and the conversions to real,
 * int64 and ptr. An array test builds its input with Array or array_create, passes it on through
 * Ref, and then looks at the record directly, through Row0 or through the measuring built-ins.
 * TakeError follows the calls whose report, or lack of one, matters. One array per test can live
 * in the fixture member, which is released after the test; further arrays kept in local variables
 * are released by the test itself.
 */
#include <string>
#include <vector>

#include "Code/Code_ValueConvert.h"
#include "MathFunctionFixture.h"

namespace QS_FILE_ID {

namespace {
// The array sits in the fixture rather than in the test body because a failed ASSERT leaves the
// body at once, while TearDown still runs and releases it.
struct MathArrays : MathFunctions {
    ScriptValue a = ScriptValue_Undefined();

    // The release comes before the base class's own teardown. It also runs for tests that leave
    // the member undefined, such as the one that copies within a single array.
    void TearDown() override
    {
        ScriptValue_SetUndefined(&a);
        MathFunctions::TearDown();
    }
    // A new array of reals in row 0.
    static ScriptValue Array(std::vector<double> values)
    {
        // Starting from size 0, the writes at 0, 1, 2 and so on each extend the row by one, so its
        // length ends up equal to the number of values. An empty vector leaves an array without
        // elements.
        ScriptValue v = Call("array_create", {R(0)});
        for (size_t i = 0; i < values.size(); ++i) Call("array_set", {Ref(v), R(static_cast<double>(i)), R(values[i])});
        return v;
    }
    // Row 0 as reals (a string element reads as -1).
    static std::vector<double> Row0(const ScriptValue& v)
    {
        std::vector<double> out;
        // The kind is tested before the record pointer is read. A non-array, a null record and an
        // array without rows all give an empty vector, so a test that must tell them apart checks
        // the kind itself.
        if (v.Kind() != VALUE_ARRAY || !v.arr || v.arr->rowCount == 0) return out;
        for (int32_t i = 0; i < v.arr->rows[0].length; ++i) {
            const ScriptValue& e = v.arr->rows[0].elements[i];
            // The marker stands for any kind but a plain real, an int32 included. Expecting 0 from
            // Row0 therefore also proves that the element is a real.
            out.push_back(e.Kind() == VALUE_REAL ? e.real : -1);
        }
        return out;
    }
};

// Writes the whole kind word as given, with no masking, next to a raw 64-bit payload. This makes
// values that the ordinary helpers would not build, such as an array kind with a zero payload.
ScriptValue Kinded(uint32_t kind, int64_t payload = 0)
{
    ScriptValue v = ScriptValue_Undefined();
    v.i64 = payload;
    v.kind = kind;
    return v;
}
}  // namespace

TEST_F(MathArrays, CreateFillsRowZeroAndSpillsIntoFurtherRows)
{
    a = Call("array_create", {R(3)});
    EXPECT_EQ(Row0(a), (std::vector<double>{0, 0, 0}));
    ScriptValue_SetUndefined(&a);

    a = Call("array_create", {R(3), S("a")});
    ASSERT_EQ(a.arr->rows[0].length, 3);
    // Equal pointers show that the three elements share one string record. The count of exactly 3
    // shows that each element holds a reference and that none is left over from the argument.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.arr->rows[0].elements[i].str, a.arr->rows[0].elements[0].str);
    EXPECT_EQ(a.arr->rows[0].elements[0].str->count, 3);
    ScriptValue_SetUndefined(&a);

    // A size of zero or below still has to give a real array, not undefined, and its length is 0.
    for (double size : {0.0, -2.0}) {
        a = Call("array_create", {R(size)});
        ASSERT_EQ(a.Kind(), VALUE_ARRAY);
        EXPECT_EQ(Num("array_length_1d", {Ref(a)}), 0);
        ScriptValue_SetUndefined(&a);
    }

    // A row takes 32000 elements, so 32001 splits into row 1 and a remainder of 1. The expected
    // shape is two rows where row 0 stays empty and row 1 has a single element.
    a = Call("array_create", {R(32001)});
    EXPECT_EQ(Num("array_height_2d", {Ref(a)}), 2);
    EXPECT_EQ(Num("array_length_2d", {Ref(a), R(0)}), 0);
    EXPECT_EQ(Num("array_length_2d", {Ref(a), R(1)}), 1);
}

TEST_F(MathArrays, MeasuresGiveZeroOutsideAndForNonArrays)
{
    a = Array({1, 2});
    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        double expected;
    };
    // Rows -1 and 1 lie on either side of the one existing row. The height cases also depend on
    // the argument count: the same array gives 1 when passed alone and 0 when a second argument
    // follows it.
    for (Case& c : std::vector<Case>{{"array_length_2d", {Ref(a), R(-1)}, 0},
                                     {"array_length_2d", {Ref(a), R(1)}, 0},
                                     {"array_length_2d", {Ref(a), R(0)}, 2},
                                     {"array_length_2d", {R(5), R(0)}, 0},
                                     {"array_length_1d", {S("ab")}, 0},
                                     {"array_height_2d", {R(1)}, 0},
                                     {"array_height_2d", {Ref(a), R(0)}, 0},
                                     {"array_height_2d", {Ref(a)}, 1}}) {
        EXPECT_EQ(Num(c.name, c.args), c.expected) << c.name;
    }
}

TEST_F(MathArrays, SettersGrowTheCallersArrayAndReturnTheirValues)
{
    a = Array({1, 2});
    ScriptValue shared = Ref(a);
    // Index 5 on an array of length 2 extends it to length 6, and the gap at 2, 3 and 4 is filled
    // with real zeros.
    Call("array_set", {Ref(a), R(5), R(9)});
    EXPECT_EQ(Row0(shared), (std::vector<double>{1, 2, 0, 0, 0, 9}));  // same record, changed in place

    // The flat index 32000 is split by the row size: 32000 / 32000 is row 1 and the remainder is
    // column 0. The array gains a second row of length 1.
    Call("array_set", {Ref(a), R(32000), R(4)});
    EXPECT_EQ(Num("array_height_2d", {Ref(a)}), 2);
    EXPECT_EQ(Num("array_length_2d", {Ref(a), R(1)}), 1);

    // The post form returns what the slot held before the write, the pre form the value just
    // written. Slot 0 goes from 1 to 7 to 8, so the results are 1 and then 8; the order of these
    // calls matters.
    EXPECT_EQ(Num("array_set_post", {Ref(a), R(0), R(7)}), 1);
    EXPECT_EQ(Num("array_set_pre", {Ref(a), R(0), R(8)}), 8);
    EXPECT_EQ(Num("array_set_post", {Ref(a), R(40), R(3)}), 0);  // nothing there before
    // The old value 4 is the one stored through flat index 32000, which shows that the flat and
    // the row and column forms reach the same slot.
    EXPECT_EQ(Num("array_set_2D_post", {Ref(a), R(1), R(0), R(6)}), 4);
    EXPECT_EQ(Num("array_set_2D_pre", {Ref(a), R(2), R(3), R(5)}), 5);
    EXPECT_EQ(Num("array_get_2D", {Ref(a), R(2), R(3)}), 5);
    EXPECT_EQ(Num("array_get_2D", {Ref(a), R(1), R(0)}), 6);

    // Negative positions and positions beyond one 32-bit index store nothing.
    const double height = Num("array_height_2d", {Ref(a)});
    Call("array_set", {Ref(a), R(-1), R(1)});
    Call("array_set_2D", {Ref(a), R(-1), R(0), R(1)});
    Call("array_set_2D", {Ref(a), R(2147483647), R(0), R(1)});
    EXPECT_EQ(Num("array_height_2d", {Ref(a)}), height);
    EXPECT_EQ(TakeError(), "");
    ScriptValue_SetUndefined(&shared);
}

TEST_F(MathArrays, ReadingOutsideTheArray)
{
    a = Array({1, 2, 3});
    EXPECT_EQ(Num("array_get", {Ref(a), R(2)}), 3);
    // A column past the end and a negative row read as 0 without a report here, while array_get
    // reports an error for a bad index.
    EXPECT_EQ(Num("array_get_2D", {Ref(a), R(0), R(99)}), 0);
    EXPECT_EQ(Num("array_get_2D", {Ref(a), R(-3), R(0)}), 0);
    EXPECT_EQ(TakeError(), "");

    struct Case {
        double index;
        const char* message;
    };
    // The first pair in the message is the index split by 32000: 5 gives row 0, column 5, and
    // 64000 gives row 2, column 0. Division truncates toward zero, so -1 stays at row 0, column
    // -1. The second pair is the number of rows and the length of the addressed row, with -1 for
    // the length when that row does not exist.
    for (const Case& c : {Case{5, "array_get :: Index [0,5] out of range [1,3]"},
                          Case{-1, "array_get :: Index [0,-1] out of range [1,3]"},
                          Case{64000, "array_get :: Index [2,0] out of range [1,-1]"}}) {
        Call("array_get", {Ref(a), R(c.index)});
        EXPECT_NE(TakeError().find(c.message), std::string::npos) << c.message;
    }

    // A first argument that is not an array, or a missing argument, gives undefined quietly,
    // unlike a bad index on a real array.
    EXPECT_EQ(Call("array_get", {R(1), R(0)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("array_get_2D", {Ref(a), R(0)}).Kind(), VALUE_UNDEFINED);  // one argument short
    EXPECT_EQ(Call("array_get_2D", {S("x"), R(0), R(0)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(MathArrays, MisusedSettersAreFatalWithTheirMessages)
{
    a = Array({1});
    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        const char* message;
    };
    // The name in a message is not always the name called: array_set_pre reports as array_set,
    // both 2-D forms report as array_set_2d, and array_set_post has wording of its own. For
    // array_set the kind of argument 0 is judged before the count, so two arguments starting with
    // a number give the message about the array.
    std::vector<Case> cases;
    cases.push_back({"array_set", {Ref(a), R(0)}, "array_set :: takes 3 arguments"});
    cases.push_back({"array_set", {R(1), R(0)}, "array_set :: argument 0 is not an array"});
    cases.push_back({"array_set_pre", {S("s"), R(0), R(1)}, "array_set :: argument 0 is not an array"});
    cases.push_back({"array_set", {}, "array_set :: argument 0 is not an array"});
    cases.push_back({"array_set_2D", {Ref(a), R(0), R(0)}, "array_set_2d :: takes 4 arguments"});
    cases.push_back({"array_set_2D_post", {R(0), R(0), R(0), R(0)}, "array_set_2d :: argument 0 is not an array"});
    cases.push_back({"array_set_post", {R(0), R(0), R(0)}, "trying to index a variable which is not an array"});
    cases.push_back({"array_equals", {Ref(a)}, "array_equals :: takes 2 arguments"});
    cases.push_back({"array_equals", {Ref(a), R(1)}, "array_equals :: argument 1 is not an array"});
    cases.push_back({"array_equals", {R(1), Ref(a)}, "array_equals :: argument 0 is not an array"});
    cases.push_back({"array_copy", {Ref(a), R(0), Ref(a), R(0)}, "array_copy :: takes 5 arguments"});
    cases.push_back({"array_copy", {Ref(a), R(0), R(1), R(0), R(1)}, "array_copy :: argument 2 is not an array"});
    cases.push_back({"array_copy", {R(1), R(0), Ref(a), R(0), R(1)}, "array_copy :: argument 0 is not an array"});
    // The kind says array but the payload is zero, so there is no record to write to. The count
    // message is expected although three arguments are passed.
    ScriptValue noRecord = Kinded(VALUE_ARRAY);
    cases.push_back({"array_set", {noRecord, R(0), R(1)}, "array_set :: takes 3 arguments"});
    for (Case& c : cases) {
        Call(c.name, c.args);
        // Both searches below use the same text, so the message and the FATAL mark are known to
        // come from one report.
        const std::string report = TakeError();
        EXPECT_NE(report.find(c.message), std::string::npos) << c.name << ": " << report;
        EXPECT_NE(report.find("FATAL"), std::string::npos) << c.name;
    }
    // None of the refused calls may have changed the array, although several of them were given
    // it.
    EXPECT_EQ(Row0(a), (std::vector<double>{1}));
}

TEST_F(MathArrays, EqualsComparesShapeThenElementsWithTheTolerance)
{
    struct Case {
        std::vector<double> x, y;
        bool equal;
    };
    // A difference of 1e-11 counts as equal and one of 0.001 does not. Different lengths are
    // unequal even when the shared elements match, and two empty arrays are equal.
    for (const Case& c : {Case{{1, 2}, {1, 2.00000000001}, true}, Case{{1}, {1, 2}, false},
                          Case{{1, 2}, {1, 2.001}, false}, Case{{}, {}, true}}) {
        ScriptValue result = Call("array_equals", {Array(c.x), Array(c.y)});
        ASSERT_EQ(result.Kind(), VALUE_BOOL);
        // The result has the bool kind but keeps its truth value in the real member, as 1.0 or
        // 0.0.
        EXPECT_EQ(result.real, c.equal ? 1.0 : 0.0);
        EXPECT_EQ(Num("is_bool", {result}), 1);
    }

    ScriptValue x = Call("array_create", {R(1), S("a")});
    ScriptValue y = Call("array_create", {R(1), S("a")});
    ScriptValue result = Call("array_equals", {Ref(x), Ref(y)});
    EXPECT_EQ(result.real, 1.0);
    Call("array_set", {Ref(y), R(0), I32(3)});
    Call("array_set", {Ref(x), R(0), R(3)});
    EXPECT_EQ(Call("array_equals", {Ref(x), Ref(y)}).real, 1.0);  // a real 3 equals an int32 3

    // The comparison reads the tolerance at the time of the call: 2 and 2.001 were unequal above
    // and become equal once 0.001 lies within 0.01.
    MathEpsilon = 0.01;
    EXPECT_EQ(Call("array_equals", {Array({1, 2}), Array({1, 2.001})}).real, 1.0);
    ScriptValue_SetUndefined(&x);
    ScriptValue_SetUndefined(&y);
}

TEST_F(MathArrays, CopyWithinOneArrayMovesEitherWay)
{
    struct Case {
        std::vector<double> start;
        double d, s, n;
        std::vector<double> expected;
    };
    // The members d, s and n are the destination index, the source index and the count. Where the
    // ranges overlap the direction matters: copying {1, 2, 3} from 0 to 1 front to back would
    // spread the first element and give {1, 1, 1, 1}, while copying {1, 2, 3, 4} from 1 to 0 back
    // to front would give {4, 4, 4, 4}. Counts of zero or below change nothing.
    for (const Case& c : {Case{{1, 2, 3}, 1, 0, 3, {1, 1, 2, 3}},
                          Case{{1, 2, 3, 4}, 0, 1, 3, {2, 3, 4, 4}},  // destination before the source
                          Case{{1, 2, 3, 4, 5}, 0, 2, 3, {3, 4, 5, 4, 5}},
                          Case{{1, 2}, 0, 0, 0, {1, 2}}, Case{{1, 2}, 0, 1, -4, {1, 2}}}) {
        ScriptValue v = Array(c.start);
        Call("array_copy", {Ref(v), R(c.d), Ref(v), R(c.s), R(c.n)});
        EXPECT_EQ(Row0(v), c.expected) << c.d << " " << c.s << " " << c.n;
        ScriptValue_SetUndefined(&v);
    }
}

TEST_F(MathArrays, CopyBetweenArraysGrowsTheDestinationAndSkipsMissingSources)
{
    a = Array({1});
    ScriptValue source = Array({7, 8, 9});
    // Elements 1 and 2 of the source land at 2 and 3, and the gap at 1 becomes 0. The missing
    // source elements add nothing, so the length ends at 4, not at 2 + 5 = 7.
    Call("array_copy", {Ref(a), R(2), Ref(source), R(1), R(5)});  // source elements 3..5 do not exist
    EXPECT_EQ(Row0(a), (std::vector<double>{1, 0, 8, 9}));

    // A huge count or far-off indexes stop at the source's end, not after 2^31 steps.
    Call("array_copy", {Ref(a), R(2147483000), Ref(source), R(-2147483647), R(2147483647)});
    // Three elements from destination -5 cover -5 to -3, all before the start, so nothing is
    // stored.
    Call("array_copy", {Ref(a), R(-5), Ref(source), R(0), R(3)});
    EXPECT_EQ(Row0(a), (std::vector<double>{1, 0, 8, 9}));
    EXPECT_EQ(Row0(source), (std::vector<double>{7, 8, 9}));
    EXPECT_EQ(TakeError(), "");
    ScriptValue_SetUndefined(&source);
}

TEST_F(MathFunctions, KindTestsReadTheWholeKindWord)
{
    // The two lists are parallel: entry t of tests belongs to entry t of kinds, so a new kind
    // needs its test at the same position. The loops try all 11 x 11 pairs and expect 1 just where
    // the two entries match.
    const uint32_t kinds[] = {VALUE_REAL, VALUE_STRING, VALUE_ARRAY, VALUE_PTR, VALUE_VEC3, VALUE_UNDEFINED,
                              VALUE_INT32, VALUE_VEC4, VALUE_VEC44, VALUE_INT64, VALUE_BOOL};
    const char* tests[] = {"is_real", "is_string", "is_array", "is_ptr", "is_vec3", "is_undefined",
                           "is_int32", "is_vec4", "is_matrix", "is_int64", "is_bool"};
    for (uint32_t kind : kinds) {
        for (size_t t = 0; t < std::size(tests); ++t) {
            ScriptValue v = ScriptValue_Undefined();
            v.kind = kind;
            // With the same zero payload for all kinds, the kind word alone can decide the answer.
            v.i64 = 0;
            EXPECT_EQ(Num(tests[t], {v}), kinds[t] == kind ? 1 : 0) << tests[t] << " of kind " << kind;
        }
    }
    // One extra bit in the kind word is enough to make is_real fail, while typeof ignores that bit
    // and still names the value a number.
    ScriptValue marked = R(4);
    marked.kind |= KIND_NESTED_LIST;
    EXPECT_EQ(Num("is_real", {marked}), 0);
    EXPECT_EQ(Str("typeof", {marked}), "number");

    struct Name {
        uint32_t kind;
        const char* name;
    };
    for (const Name& n : {Name{VALUE_INT64, "int64"}, Name{VALUE_VEC44, "vec44"}, Name{VALUE_NULL, "null"},
                          Name{VALUE_ITERATOR, "iterator"}, Name{VALUE_BOOL, "bool"}, Name{99, "unknown"}}) {
        ScriptValue v = ScriptValue_Undefined();
        v.kind = n.kind;
        EXPECT_EQ(Str("typeof", {v}), n.name);
    }
}

TEST_F(MathFunctions, ConversionsOfEveryKind)
{
    // Text converts by its leading number and the rest is ignored; empty text gives 0.
    EXPECT_EQ(Num("real", {S("3.5abc")}), 3.5);
    EXPECT_EQ(Num("real", {S("")}), 0);
    EXPECT_EQ(Num("real", {I64(-9)}), -9);
    EXPECT_EQ(Num("real", {ScriptValue_Undefined()}), 0);
    ScriptValue nested = Call("array_create", {R(1), S("7.25")});
    // An array converts through its first element, and that element is itself converted, here from
    // text.
    EXPECT_EQ(Num("real", {Ref(nested)}), 7.25);
    ScriptValue_SetUndefined(&nested);
    ScriptValue empty = Call("array_create", {R(0)});
    EXPECT_EQ(Num("real", {Ref(empty)}), 0);
    EXPECT_EQ(empty.arr->rowCount, 0);  // read, not created
    ScriptValue_SetUndefined(&empty);

    struct IntCase {
        ScriptValue arg;
        int64_t expected;
    };
    // Fractions are cut toward zero, so -7.9 gives -7. The largest int64 has to come out of its
    // text exactly, which rules out a detour through a double, where it would round to 2^63.
    for (IntCase c : {IntCase{S("12.9"), 12}, IntCase{R(-7.9), -7}, IntCase{I32(-3), -3},
                      IntCase{S("9223372036854775807"), INT64_MAX}, IntCase{ScriptValue_Undefined(), 0}}) {
        ScriptValue v = Call("int64", {c.arg});
        EXPECT_EQ(v.Kind(), VALUE_INT64);
        EXPECT_EQ(v.i64, c.expected);
    }
    // For ptr, text is read as hexadecimal without a prefix, so "ff" is 15 * 16 + 15 = 255, while
    // numbers keep their value apart from the fraction.
    for (IntCase c : {IntCase{S("ff"), 255}, IntCase{R(4096.7), 4096}, IntCase{I64(0x1234), 0x1234}}) {
        ScriptValue v = Call("ptr", {c.arg});
        EXPECT_EQ(v.Kind(), VALUE_PTR);
        EXPECT_EQ(reinterpret_cast<intptr_t>(v.ptr), c.expected);
    }
    EXPECT_EQ(TakeError(), "");

    struct Fatal {
        const char* name;
        ScriptValue arg;
        const char* message;
    };
    // An unset value is a fatal error for all three conversions, in contrast to an undefined one,
    // which real and int64 turn into 0 above.
    ScriptValue unset = ScriptValue_Undefined();
    unset.kind = VALUE_UNSET;
    ScriptValue pointer = ScriptValue_Undefined();
    pointer.kind = VALUE_PTR;
    for (const Fatal& f : {Fatal{"real", pointer, "REAL argument incorrect type 3"},
                           Fatal{"real", unset, "REAL argument is unset"},
                           Fatal{"int64", unset, "I64 argument is unset"},
                           Fatal{"ptr", unset, "PTR argument is unset"}}) {
        Call(f.name, {f.arg});
        EXPECT_NE(TakeError().find(f.message), std::string::npos) << f.message;
    }
}

}  // namespace QS_FILE_ID
