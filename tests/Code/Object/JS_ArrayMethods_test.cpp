/*
 * Runs the Array.prototype methods by name on arrays and checks both the returned value and what
 * the array holds afterwards. The fixture builds arrays from lists of values, with an unset value
 * standing for a hole, and reads them back as texts in which a hole has its own word. The
 * callbacks are native routines that answer through result, and two of them also report through
 * file-level counters. A test has to zero such a counter just before the call it measures, because
 * the counters live on between calls and tests.
 */
#include "Code/Object/JS_ArrayMethods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/JSBuiltinsFixture.h"
#include "Code/Object/JS_Array.h"
#include "Code/ValueTestSupport.h"

namespace QS_FILE_ID {

namespace {
int s_visits = 0;
// Must point at the array being walked before VisitAndShrink runs, since a callback without
// captured state has no other way to be told which array to cut.
KVObjectBase* s_shrink = nullptr;

// forEach's callback: counts its calls and cuts the array to one element.
QS_BUILTIN(VisitAndShrink)
{
    ++s_visits;
    const ScriptValue one = ScriptValue_Real(1);
    // On a three-element array this drops elements 1 and 2 while forEach is still on element 0.
    JS_Object_Put(s_shrink, &one, "length", false);
}
// An answer between 0 and 1 tells a comparator result that is truncated from one whose sign is
// tested: 0.5 becomes 0, equal, in the first case and would mean greater in the second.
QS_BUILTIN(Half) { ScriptValue_SetReal(result, 0.5); }
int s_comparisons = 0;
QS_BUILTIN(Difference)
{
    ++s_comparisons;
    // Reads the numbers directly, so both elements must be of kind VALUE_REAL. For 9 and 10 it
    // gives -1, which puts 9 first.
    ScriptValue_SetReal(result, args[0].real - args[1].real);
}
QS_BUILTIN(Sum)
{
    // For reduce and reduceRight the first argument is the value gathered so far and the second
    // the current element.
    ScriptValue_SetReal(result, args[0].real + args[1].real);
}
QS_BUILTIN(IsBig)
{
    // The boolean is put together by hand: real holds 0 or 1 and kind is set last. An element of 2
    // gives false and one of 3 gives true.
    ScriptValue_SetUndefined(result);
    result->real = args[0].real > 2 ? 1 : 0;
    result->kind = VALUE_BOOL;
}

class ArrayMethodsTest : public JSBuiltinsTest {
protected:
    // An Array of the values; an unset value leaves a hole.
    ScriptValue Array(std::vector<ScriptValue> values)
    {
        ScriptValue made = ScriptValue_Undefined();
        // The wanted length goes in as the argument count, with no arguments behind it, and the
        // elements are then written straight into the store. An index that is passed over stays a
        // hole: 1, Hole(), 3 makes an array of length 3 with nothing at index 1.
        JS_NewArrayObject(&made, nullptr, nullptr, static_cast<int>(values.size()), nullptr);
        KVObjectBase* store = JS_Array_Store(made.obj);
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].Kind() != VALUE_UNSET) JS_ArrayStore_Set(store, static_cast<uint32_t>(i), &values[i]);
        return made;
    }
    static ScriptValue Hole()
    {
        ScriptValue v = ScriptValue_Undefined();
        // Unset is not the same as undefined: sort keeps undefined as an element of its own, while
        // map and reduce pass over an unset place.
        v.kind = VALUE_UNSET;
        return v;
    }
    // The 1 is the function's declared length and does not limit what the routine receives;
    // Difference and Sum read two arguments.
    ScriptValue Fn(BuiltinRoutine routine) { return Obj(JS_NewNativeFunction(routine, 1, false)); }
    // The elements as their texts ("undefined" for undefined, "hole" for a hole).
    std::vector<std::string> Texts(const ScriptValue& array)
    {
        std::vector<std::string> out;
        const double length = Get(array.obj, "length").real;
        for (int i = 0; i < static_cast<int>(length); ++i) {
            const ScriptValue element = Get(array.obj, std::to_string(i).c_str());
            ScriptValue text = ScriptValue_Undefined();
            // A hole is not converted, as its word is chosen by kind on the next line.
            if (element.Kind() != VALUE_UNSET) JS_ConvertToString(&text, &element);
            out.push_back(element.Kind() == VALUE_UNSET ? "hole" : TextOf(Hold(text)));
        }
        return out;
    }
};
}  // namespace

// Every element keeps its place in the text: a hole, like null, is written as nothing between its separators.
TEST_F(ArrayMethodsTest, JoinWritesHolesAndNullAsNothing)
{
    EXPECT_EQ(TextOf(Call(Array({Num(1), Hole(), Num(3)}), "join")), "1,,3");
    EXPECT_EQ(TextOf(Call(Array({Num(1), Null(), Num(3)}), "join", {Text("-")})), "1--3");
    // A separator that is passed as undefined counts as given and turns into its text; the comma
    // comes from leaving the argument out.
    EXPECT_EQ(TextOf(Call(Array({Num(1), Num(2)}), "join", {ScriptValue_Undefined()})), "1undefined2");
    EXPECT_EQ(TextOf(Call(Array({}), "join")), "");
    EXPECT_EQ(TextOf(Call(Array({Text("a"), Num(2)}), "toString")), "a,2");
}

TEST_F(ArrayMethodsTest, TheGenericMethodsOnATableOfCases)
{
    struct Case {
        const char* label;
        std::vector<ScriptValue> array;
        const char* method;
        std::vector<ScriptValue> args;
        // Compared for each row, so that slice, concat and the searches are also shown to leave
        // their array as it was.
        std::vector<std::string> after;   // this afterwards
        // An Array as result is compared by its joined text, so the empty Array from a splice that
        // removes nothing reads as "".
        std::string result;               // the result's text
    };
    // Some rows traced: slice(-2) on three elements starts at 3 - 2 = 1 and gives 2,3. splice(1,
    // 2, "x") returns the two removed elements and leaves 1,x,4. lastIndexOf starting at 100
    // begins at the last element and finds index 2, while starting at 1 it sees just the first two
    // elements and finds index 0.
    const std::vector<Case> cases = {
        {"pop", {Num(1), Num(2), Num(3)}, "pop", {}, {"1", "2"}, "3"},
        {"pop of nothing", {}, "pop", {}, {}, "undefined"},
        {"push", {Num(1)}, "push", {Num(2), Num(3)}, {"1", "2", "3"}, "3"},
        {"shift", {Num(1), Num(2), Num(3)}, "shift", {}, {"2", "3"}, "1"},
        {"unshift", {Num(3)}, "unshift", {Num(1), Num(2)}, {"1", "2", "3"}, "3"},
        {"reverse", {Num(1), Num(2), Num(3)}, "reverse", {}, {"3", "2", "1"}, "3,2,1"},
        {"slice from the end", {Num(1), Num(2), Num(3)}, "slice", {Num(-2)}, {"1", "2", "3"}, "2,3"},
        {"splice removes and inserts", {Num(1), Num(2), Num(3), Num(4)}, "splice", {Num(1), Num(2), Text("x")},
         {"1", "x", "4"}, "2,3"},
        {"splice inserts", {Num(1), Num(4)}, "splice", {Num(1), Num(0), Num(2), Num(3)}, {"1", "2", "3", "4"}, ""},
        {"concat", {Num(1), Num(2)}, "concat", {Num(3), Array({Num(4)})}, {"1", "2"}, "1,2,3,4"},
        {"indexOf from a negative start", {Num(1), Num(2)}, "indexOf", {Num(2), Num(-1)}, {"1", "2"}, "-1"},
        {"indexOf is strict", {Text("2"), Num(2)}, "indexOf", {Num(2)}, {"2", "2"}, "1"},
        {"lastIndexOf beyond the end", {Num(2), Num(1), Num(2)}, "lastIndexOf", {Num(2), Num(100)}, {"2", "1", "2"}, "2"},
        {"lastIndexOf from before", {Num(2), Num(1), Num(2)}, "lastIndexOf", {Num(2), Num(1)}, {"2", "1", "2"}, "0"},
    };
    for (const Case& c : cases) {
        // Each row gets a new array, because pop, splice and others change the one they are called
        // on.
        const ScriptValue array = Array(c.array);
        ScriptValue result = Call(array, c.method, c.args);
        ScriptValue text = ScriptValue_Undefined();
        JS_ConvertToString(&text, &result);
        EXPECT_EQ(TextOf(Hold(text)), c.result) << c.label;
        EXPECT_EQ(Texts(array), c.after) << c.label;
    }
    // concat turns what is no Array into its text.
    const ScriptValue joined = Call(Array({Num(1)}), "concat", {Num(3)});
    // The kind has to be checked here, since the number 3 and the text "3" look the same in the
    // table's joined texts.
    EXPECT_EQ(Get(joined.obj, "1").Kind(), static_cast<uint32_t>(VALUE_STRING));
}

TEST_F(ArrayMethodsTest, SortPutsUndefinedLastAndTakesAComparatorsSignOnly)
{
    const ScriptValue texts = Array({Text("b"), ScriptValue_Undefined(), Text("a")});
    Call(texts, "sort");
    EXPECT_EQ(Texts(texts), (std::vector<std::string>{"a", "b", "undefined"}));
    const ScriptValue numbers = Array({Num(10), Num(9), Num(1)});
    Call(numbers, "sort");
    // Without a comparator the elements are ordered by their texts, and "10" comes before "9"
    // because '1' sorts before '9'.
    EXPECT_EQ(Texts(numbers), (std::vector<std::string>{"1", "10", "9"}));
    Call(numbers, "sort", {Fn(Difference)});
    EXPECT_EQ(Texts(numbers), (std::vector<std::string>{"1", "9", "10"}));
    // 0.5 truncates to 0: every pair is equal and nothing moves past the pivot.
    const ScriptValue halves = Array({Num(3), Num(1), Num(2)});
    Call(halves, "sort", {Fn(Half)});
    // The exact order depends on how the sort moves equal elements; a stable sort would leave 3,
    // 1, 2. A change of algorithm therefore shows up here.
    EXPECT_EQ(Texts(halves), (std::vector<std::string>{"1", "3", "2"}));
    EXPECT_FATAL_ERROR(Call(halves, "sort", {Num(1)}),
                       "TypeError: Could not call comparison function from Array.prototype.sort");
}

TEST_F(ArrayMethodsTest, SortOfManyEqualValuesNeitherRecursesDeeplyNorTakesQuadraticTime)
{
    // A sort that recursed once per equal element would go 50,000 calls
    // deep; one that split such a run badly would compare it quadratically.
    // The comparisons are counted, not timed, so that it fails at any speed.
    const int n = 50000;
    std::vector<ScriptValue> same(n, ScriptValue_Real(7));
    // The one smaller value starts at the far end and must travel past all the equal ones to index
    // 0, which proves that the array was really sorted.
    same.push_back(Num(1));
    const ScriptValue array = Array(same);
    // Difference has counted calls from other sorts too, so the count starts afresh here.
    s_comparisons = 0;
    Call(array, "sort", {Fn(Difference)});
    EXPECT_EQ(Get(array.obj, "0").real, 1);
    EXPECT_EQ(Get(array.obj, std::to_string(n).c_str()).real, 7);
    // n log2 n is 50000 * 16 here; n squared would be 2.5e9.
    EXPECT_LE(s_comparisons, 4 * n * 16) << "about n log n comparisons, not n squared";
}

TEST_F(ArrayMethodsTest, IterationMethodsSkipHolesAndFollowAShrinkingArray)
{
    const ScriptValue numbers = Array({Num(1), Hole(), Num(3), Num(4)});
    // filter closes the gaps: of four places just the two accepted values remain, whereas map
    // below keeps the hole at its index.
    EXPECT_EQ(Texts(Call(numbers, "filter", {Fn(IsBig)})), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(Call(numbers, "some", {Fn(IsBig)}).real, 1);
    EXPECT_EQ(Call(numbers, "every", {Fn(IsBig)}).real, 0);
    const ScriptValue mapped = Call(numbers, "map", {Fn(IsBig)});
    EXPECT_EQ(Texts(mapped), (std::vector<std::string>{"false", "hole", "true", "true"}));
    // Without an initial value the first element present starts the sum: 1 + 3 + 4 = 8. The next
    // call starts from 10 and goes backwards, 10 + 4 + 3 + 1 = 18.
    EXPECT_EQ(Call(numbers, "reduce", {Fn(Sum)}).real, 8);
    EXPECT_EQ(Call(numbers, "reduceRight", {Fn(Sum), Num(10)}).real, 18);
    // With no elements the callback never runs, so every answers true and some answers false.
    EXPECT_EQ(Call(Array({}), "every", {Fn(IsBig)}).real, 1);
    EXPECT_EQ(Call(Array({}), "some", {Fn(IsBig)}).real, 0);
    // The length is 1 here, but a hole is no value to start from, so the array counts as empty.
    EXPECT_FATAL_ERROR(Call(Array({Hole()}), "reduce", {Fn(Sum)}), "TypeError: Reduce of empty array with no initial value");
    // The callback is checked even when there is no element to call it on.
    EXPECT_FATAL_ERROR(Call(Array({}), "forEach", {Num(1)}),
                       "TypeError: Could not call comparison function from Array.prototype.forEach");

    const ScriptValue shrinking = Array({Num(1), Num(2), Num(3)});
    s_shrink = shrinking.obj;
    s_visits = 0;
    Call(shrinking, "forEach", {Fn(VisitAndShrink)});
    // After the first call indices 1 and 2 no longer exist, so forEach must look at the array
    // again for each index instead of trusting the length it began with.
    EXPECT_EQ(s_visits, 1);
}

}  // namespace QS_FILE_ID
