/*
 * Checks the Math functions against a table of calls, and the random generator against its fixed
 * sequence. Each row is called through the script-visible Math object, so the conversion of texts,
 * objects and missing arguments is tested along with the arithmetic. The random test depends on
 * seeding, because the generator keeps its state between calls.
 */
#include "Code/Object/JS_Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/JSBuiltinsFixture.h"
#include "Code/ValueTestSupport.h"

namespace QS_FILE_ID {

namespace {
using MathTest = JSBuiltinsTest;
}  // namespace

TEST_F(MathTest, FunctionsFollowTheirRoundingAndArgumentRules)
{
    // An object without a numeric primitive: converting it gives NaN, which abs then passes on.
    KVObjectBase* empty = nullptr;
    {
        ScriptValue made = ScriptValue_Undefined();
        JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
        empty = made.obj;
    }
    struct Case {
        const char* label;
        const char* function;
        std::vector<ScriptValue> args;
        double expected;   // NaN for NaN; the sign of a zero counts
    };
    // round sends ties to the even neighbour, so 0.5 gives 0, 1.5 and 2.5 both give 2, and -0.5
    // gives a positive zero. 3e9 lies above the int32 maximum 2147483647 and gives 0, as NaN does.
    // pow(1, Infinity) is NaN, where the C library's pow gives 1. max(-0, 0) keeps the negative
    // zero, and atan2 with its second argument missing is NaN.
    const std::vector<Case> cases = {
        {"abs(-0)", "abs", {Num(-0.0)}, 0.0},
        {"abs()", "abs", {}, NAN},
        {"abs(\"-3\")", "abs", {Text("-3")}, 3},
        {"abs({})", "abs", {Obj(empty)}, NAN},
        {"round(0.5)", "round", {Num(0.5)}, 0},
        {"round(1.5)", "round", {Num(1.5)}, 2},
        {"round(2.5)", "round", {Num(2.5)}, 2},
        {"round(-2.5)", "round", {Num(-2.5)}, -2},
        {"round(-0.5)", "round", {Num(-0.5)}, 0.0},
        {"round(3e9)", "round", {Num(3e9)}, 0},
        {"round(NaN)", "round", {Num(NAN)}, 0},
        {"max()", "max", {}, -INFINITY},
        {"min()", "min", {}, INFINITY},
        {"max(1, NaN, 3)", "max", {Num(1), Num(NAN), Num(3)}, NAN},
        {"max(-0, 0)", "max", {Num(-0.0), Num(0)}, -0.0},
        {"min(4, \"2\", 3)", "min", {Num(4), Text("2"), Num(3)}, 2},
        {"pow(NaN, 0)", "pow", {Num(NAN), Num(0)}, 1},
        {"pow(1, Infinity)", "pow", {Num(1), Num(INFINITY)}, NAN},
        {"pow(-8, 1/3)", "pow", {Num(-8), Num(1.0 / 3)}, NAN},
        {"pow(-0, -3)", "pow", {Num(-0.0), Num(-3)}, -INFINITY},
        {"pow(-0, -2)", "pow", {Num(-0.0), Num(-2)}, INFINITY},
        {"pow(-Infinity, 3)", "pow", {Num(-INFINITY), Num(3)}, -INFINITY},
        {"pow(0.5, -Infinity)", "pow", {Num(0.5), Num(-INFINITY)}, INFINITY},
        {"pow(2)", "pow", {Num(2)}, NAN},
        {"pow(2, 10)", "pow", {Num(2), Num(10)}, 1024},
        {"atan2(1)", "atan2", {Num(1)}, NAN},
        {"atan2(1, 0)", "atan2", {Num(1), Num(0)}, M_PI / 2},
        {"floor(-1.5)", "floor", {Num(-1.5)}, -2},
        {"sqrt(16)", "sqrt", {Num(16)}, 4},
    };
    for (const Case& c : cases) {
        const ScriptValue got = Static("Math", c.function, c.args);
        // Only a real has a meaningful real field, so a wrong kind ends the test here.
        ASSERT_EQ(got.Kind(), static_cast<uint32_t>(VALUE_REAL)) << c.label;
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(got.real)) << c.label << " gave " << got.real;
        } else {
            EXPECT_EQ(got.real, c.expected) << c.label;
            // A comparison with == treats 0 and -0 as equal, so the sign needs a check of its own.
            EXPECT_EQ(std::signbit(got.real), std::signbit(c.expected)) << c.label;
        }
    }
    EXPECT_EQ(Get(GetObject(global, "Math"), "PI").real, M_PI);
}

TEST_F(MathTest, RandomRepeatsItsSequenceFromTheSeed)
{
    // Seeding first makes the result independent of any draws made earlier in the process.
    JS_Math_Seed();
    const double first = Static("Math", "random").real;
    // Pins the exact quotient, about 0.48, so a change to the seed, the step or the divisor shows
    // up here.
    EXPECT_EQ(first, 15734.0 / 32767.0);
    const double second = Static("Math", "random").real;
    JS_Math_Seed();
    EXPECT_EQ(Static("Math", "random").real, first);
    // A second matching draw shows that the whole state was reset, not just the first result.
    EXPECT_EQ(Static("Math", "random").real, second);
}

}  // namespace QS_FILE_ID
