/*
 * Checks the numeric built-ins: their registration, rounding, trigonometry, geometry, aggregates,
 * random numbers and the comparison tolerance. Plain cases go through tables that ExpectNumbers
 * runs, comparing results exactly and requiring an empty error report. Tests for reported errors,
 * for result kinds and for random numbers call the built-ins directly. The random tests depend on
 * call order, because the generator's state is shared: each seeds it and then draws, and calling
 * Random_Seed or Random_Next in between changes what the built-ins return next.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "Base/Random.h"
#include "MathFunctionFixture.h"

namespace QS_FILE_ID {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct NumberCase {
    const char* name;
    std::vector<double> args;
    double expected;
};

std::ostream& operator<<(std::ostream& os, const NumberCase& c)
{
    os << c.name << "(";
    for (double a : c.args) os << a << ",";
    return os << ") = " << c.expected;
}

// Each case gives exactly its result and reports nothing.
void ExpectNumbers(const std::vector<NumberCase>& cases)
{
    for (const NumberCase& c : cases) {
        std::vector<ScriptValue> args;
        for (double a : c.args) args.push_back(MathFunctions::R(a));
        const double got = MathFunctions::Num(c.name, args);
        // NaN compares unequal to everything, itself included, so an expected NaN needs its own
        // check.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(got)) << c << ", got " << got;
        } else {
            // The comparison is exact, so results computed in single precision need an expected
            // value written as a float. Negative zero still equals 0, which is why the cases do
            // not tell the two apart.
            EXPECT_EQ(got, c.expected) << c;
        }
        EXPECT_EQ(MathFunctions::TakeError(), "") << c;
    }
}
}  // namespace

TEST_F(MathFunctions, RegistersTheGroupInTableOrderWithItsCountsAndFlags)
{
    int32_t first = -1, last = -1;
    ASSERT_TRUE(CodeFunction_Find("is_bool", &first));
    ASSERT_TRUE(CodeFunction_Find("angle_difference", &last));
    // Indexes are positions in the registration table, from 0 to 115 for 116 functions. Inserting
    // or moving an entry shifts those after it and shows up here and in the list below.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 115);
    EXPECT_EQ(CodeFunction_Count(), 116);

    struct Expect {
        const char* name;
        int32_t index;
        int32_t count;
        uint8_t flag;
    };
    // The 2-D array built-ins carry the counts their routines read.
    for (const Expect& e : {Expect{"array_get_2D", 19, 3, 0}, Expect{"array_set_2D", 20, 4, 0},
                            Expect{"array_set_2D_post", 22, 4, 0}, Expect{"array_create", 24, -1, 0},
                            Expect{"min3", 67, 3, 0}, Expect{"clamp", 72, 3, 1}, Expect{"lerp", 73, 3, 1},
                            Expect{"string_format", 78, 3, 0}, Expect{"math_set_epsilon", 113, 1, 0}}) {
        int32_t id = -1;
        ASSERT_TRUE(CodeFunction_Find(e.name, &id)) << e.name;
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t count = 0;
        uint8_t flag = 0;
        CodeFunction_GetInfo(id, &name, &routine, &count, &flag);
        EXPECT_EQ(id, e.index) << e.name;
        EXPECT_EQ(count, e.count) << e.name;
        EXPECT_EQ(flag, e.flag) << e.name;
    }

    // Comparing routine pointers proves that two names are the same built-in rather than two that
    // merely agree on some inputs. EXPECT_TRUE is used because ASSERT_TRUE returns without a value
    // and would not compile in a lambda that returns one.
    auto routineOf = [](const char* builtin) {
        int32_t id = -1;
        EXPECT_TRUE(CodeFunction_Find(builtin, &id));
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t count = 0;
        uint8_t flag = 0;
        CodeFunction_GetInfo(id, &name, &routine, &count, &flag);
        return routine;
    };
    EXPECT_EQ(routineOf("randomise"), routineOf("randomize"));
    EXPECT_EQ(routineOf("dot_product_normalized"), routineOf("dot_product_normalised"));
    EXPECT_EQ(routineOf("max3"), routineOf("max"));
}

TEST_F(MathFunctions, RoundingAndElementaryFunctions)
{
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The result of round must
    // fit an int32, otherwise it is 0: 3e9 is too large, while 2147483647.4 rounds to the largest
    // value that fits. The function floor has no such limit. For sign, NaN is neither zero nor
    // positive and ends up as -1. The base comes first in logn: 2 to the power 10 is 1024.
    ExpectNumbers({NumberCase{"round", {2.5}, 2}, NumberCase{"round", {3.5}, 4}, NumberCase{"round", {-2.5}, -2},
                      NumberCase{"round", {-0.5}, 0}, NumberCase{"round", {3e9}, 0}, NumberCase{"round", {-3e9}, 0},
                      NumberCase{"round", {kNaN}, 0}, NumberCase{"round", {2147483647.4}, 2147483647},
                      NumberCase{"floor", {3e9 + 0.5}, 3e9}, NumberCase{"ceil", {-1.5}, -1},
                      NumberCase{"sign", {-0.0}, 0}, NumberCase{"sign", {kNaN}, -1}, NumberCase{"sign", {-7}, -1},
                      NumberCase{"frac", {-2.25}, -0.25}, NumberCase{"abs", {-3}, 3}, NumberCase{"sqr", {-3}, 9},
                      NumberCase{"log2", {8}, 3}, NumberCase{"logn", {2, 1024}, 10}, NumberCase{"power", {2, -1}, 0.5},
                      NumberCase{"ln", {0}, -INFINITY}, NumberCase{"sqrt", {2.25}, 1.5}});
}

TEST_F(MathFunctions, TrigonometrySnapsInSinglePrecision)
{
    // Results very close to zero become exactly 0: the float nearest to pi has a sine of about
    // -0.00000009, and even a sine of 0.000001 is dropped. The argument 1.00000001 is over the
    // limit for arccos as a double but becomes exactly 1 as a float, so it gives 0 instead of an
    // error.
    ExpectNumbers({NumberCase{"sin", {3.1415927}, 0}, NumberCase{"cos", {1.5707964}, 0},
                      NumberCase{"dsin", {180}, 0}, NumberCase{"dcos", {90}, 0}, NumberCase{"sin", {0.000001}, 0},
                      NumberCase{"darctan", {0.0000001}, 0},
                      NumberCase{"sin", {0.5}, static_cast<float>(std::sin(static_cast<double>(0.5f)))},
                      NumberCase{"dsin", {30}, 0.5f}, NumberCase{"arccos", {1.00000001}, 0},
                      NumberCase{"darccos", {-1}, 180}, NumberCase{"darctan2", {-1, -1}, -135},
                      NumberCase{"arctan2", {1, 0}, 1.5707963705062866}, NumberCase{"sin", {kNaN}, kNaN},
                      NumberCase{"degtorad", {180}, 3.1415927410125732},
                      NumberCase{"radtodeg", {3.1415927410125732}, 180}});
}

TEST_F(MathFunctions, GeometryInSinglePrecision)
{
    // The y axis points down, so direction 90 has a negative y and a target below lies at 270.
    // Angle differences fall in -180 up to but not including 180: 10 - 350 = -340 becomes 20, and
    // both 180 and -180 become -180. A length just past a whole number loses its tiny fraction,
    // 3.00001 to 3, while 2.99999 keeps its value. Normalising a zero vector divides 0 by 0 and
    // gives NaN.
    ExpectNumbers({NumberCase{"lengthdir_x", {10, 60}, 4.9999995f}, NumberCase{"lengthdir_x", {10, 90}, 0},
                      NumberCase{"lengthdir_y", {10, 90}, -10}, NumberCase{"lengthdir_y", {10, 0}, 0},
                      NumberCase{"lengthdir_x", {3.00001, 0}, 3}, NumberCase{"lengthdir_x", {2.99999, 0}, 2.99999f},
                      NumberCase{"lengthdir_x", {-3.00004, 0}, -3},
                      NumberCase{"point_direction", {0, 0, 0, 10}, 270}, NumberCase{"point_direction", {0, 0, 0, -10}, 90},
                      NumberCase{"point_direction", {0, 0, 0, 0}, 0}, NumberCase{"point_direction", {0, 0, -1, 0}, 180},
                      NumberCase{"point_direction", {0, 0, 1, 1}, 315}, NumberCase{"point_direction", {5, 5, 6, 5}, 0},
                      NumberCase{"angle_difference", {10, 350}, 20}, NumberCase{"angle_difference", {350, 10}, -20},
                      NumberCase{"angle_difference", {0, 180}, -180}, NumberCase{"angle_difference", {180, 0}, -180},
                      NumberCase{"angle_difference", {-720, 45}, -45},
                      NumberCase{"point_distance", {1, 1, 4, 5}, 5}, NumberCase{"point_distance_3d", {0, 0, 0, 2, 3, 6}, 7},
                      NumberCase{"dot_product", {1, 2, 3, 4}, 11}, NumberCase{"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
                      NumberCase{"dot_product_normalised", {2, 0, 0, 5}, 0},
                      NumberCase{"dot_product_normalized", {3, 0, -7, 0}, -1},
                      NumberCase{"dot_product_3d_normalised", {0, 0, 2, 0, 0, 9}, 1},
                      NumberCase{"dot_product_normalised", {0, 0, 1, 1}, kNaN}});
}

TEST_F(MathFunctions, AggregatesClampAndLerp)
{
    // With an even number of values the median is the upper of the middle two, without averaging:
    // index 4 / 2 = 2 holds 3. When the lower limit of clamp is above the upper one, the upper
    // wins: 1 is raised to 4 and then cut to 2. No limit applies to the amount in lerp: 10 + 10 *
    // 1.5 = 25.
    ExpectNumbers({NumberCase{"median", {1, 2, 3, 4}, 3}, NumberCase{"median", {}, 0},
                      NumberCase{"median", {kNaN, 5, 1}, 5}, NumberCase{"median", {9, -1, 4}, 4},
                      NumberCase{"mean", {1, 2, 6}, 3}, NumberCase{"mean", {}, 0}, NumberCase{"min", {}, 0},
                      NumberCase{"max", {3, 9, -2}, 9}, NumberCase{"min3", {3, 9, -2}, -2},
                      NumberCase{"clamp", {5, 0, 3}, 3}, NumberCase{"clamp", {-5, 0, 3}, 0},
                      NumberCase{"clamp", {1, 4, 2}, 2}, NumberCase{"lerp", {10, 20, 1.5}, 25}});
}

TEST_F(MathFunctions, RangeErrorsReportAndGiveZero)
{
    struct Case {
        const char* name;
        double arg;
        const char* message;
    };
    // As a float, 1.0000001 is still above 1, unlike the 1.00000001 that arccos accepts above. NaN
    // counts as out of range, and the degree forms report under the names of the radian ones.
    for (const Case& c : {Case{"sqrt", -1, "Cannot apply sqrt to negative number."},
                          Case{"arcsin", 2, "Error in function arcsin()."},
                          Case{"arccos", 1.0000001, "Error in function arccos()."},
                          Case{"darcsin", -1.5, "Error in function arcsin()."},
                          Case{"darccos", kNaN, "Error in function arccos()."}}) {
        EXPECT_EQ(Num(c.name, {R(c.arg)}), 0) << c.name;
        const std::string report = TakeError();
        EXPECT_NE(report.find(c.message), std::string::npos) << c.name << ": " << report;
        // A range error is reported but must not stop the script, which goes on with the result 0.
        EXPECT_EQ(report.find("FATAL"), std::string::npos) << c.name;
    }
}

TEST_F(MathFunctions, MinMaxAndChooseReturnTheArgumentItself)
{
    // The text "10" is compared as a number but handed back as the string it was, not as a
    // converted copy.
    ScriptValue m = Call("max", {S("10"), R(5)});
    ASSERT_EQ(m.Kind(), VALUE_STRING);
    EXPECT_STREQ(ScriptValue_StringText(&m), "10");
    ScriptValue_SetUndefined(&m);

    m = Call("min", {I32(2), R(2.0)});
    EXPECT_EQ(m.Kind(), VALUE_INT32);  // a tie keeps the earliest
    EXPECT_EQ(m.i32, 2);

    std::set<std::string> seen;
    // If the three choices are equally likely, the chance that 200 draws miss one of them is about
    // 2 in 10^35, so the test does not fail by luck.
    for (int i = 0; i < 200; ++i) seen.insert(Str("choose", {S("a"), S("b"), S("c")}));
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Num("choose", {}), 0);
}

TEST_F(MathFunctions, SeededRandomRepeatsAndKeepsTheSeedUnsigned)
{
    Num("random_set_seed", {R(1234)});
    EXPECT_EQ(Num("random_get_seed", {}), 1234);
    std::vector<double> first;
    for (int i = 0; i < 5; ++i) first.push_back(Num("random", {R(100)}));
    // Setting the same seed again must restart the sequence from its first number.
    Num("random_set_seed", {R(1234)});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Num("random", {R(100)}), first[i]);

    Num("random_set_seed", {R(-1)});
    // The seed is read back as an unsigned 32-bit number, so -1 becomes 2^32 - 1.
    EXPECT_EQ(Num("random_get_seed", {}), 4294967295.0);

    const double seed = Num("randomize", {});
    EXPECT_GE(seed, 0);
    // The seed that randomize returns must be the one now in force, so a script can store it and
    // replay the run.
    EXPECT_EQ(Num("random_get_seed", {}), seed);
}

TEST_F(MathFunctions, IntegerRandomDrawsSixtyThreeBitsFromTwoOutputs)
{
    // Rebuilds the draw by hand: the first output is the low half and the second, cut to 31 bits,
    // the high half, which keeps the result non-negative. The two calls stand in separate
    // statements because their order matters and C++ does not fix it within one expression.
    Random_Seed(77);
    const uint64_t lo = Random_Next();
    const uint64_t hi = Random_Next() & 0x7fffffff;
    const uint64_t r = hi << 32 | lo;
    // Seeding again before each call makes the built-in consume the same two outputs that were
    // combined above.
    Random_Seed(77);
    // The upper limit can be drawn too, hence the remainder by 1001. A negative limit mirrors the
    // same draw below zero, and -5 to 5 spans 5 + 5 + 1 = 11 values.
    EXPECT_EQ(Num("irandom", {R(1000)}), static_cast<double>(r % 1001));
    Random_Seed(77);
    EXPECT_EQ(Num("irandom", {R(-1000)}), -static_cast<double>(r % 1001));
    Random_Seed(77);
    EXPECT_EQ(Num("irandom_range", {R(-5), R(5)}), -5.0 + static_cast<double>(r % 11));
}

TEST_F(MathFunctions, IntegerRandomStaysInRangeUpToTheSixtyFourBitLimits)
{
    Random_Seed(5);
    std::set<double> small, negative, truncated;
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(Num("irandom", {R(0)}), 0);
        EXPECT_EQ(Num("irandom_range", {R(5), R(5)}), 5);
        // The limits are given in reverse order and both can still be drawn. The sets checked
        // after the loop must match exactly, so they catch a value outside the range as well as
        // one that is not reached.
        small.insert(Num("irandom_range", {R(3), R(1)}));
        negative.insert(Num("irandom", {R(-3)}));
        truncated.insert(Num("irandom", {R(2.9)}));
    }
    EXPECT_EQ(small, (std::set<double>{1, 2, 3}));
    EXPECT_EQ(negative, (std::set<double>{-3, -2, -1, 0}));
    EXPECT_EQ(truncated, (std::set<double>{0, 1, 2}));

    // Spans of 2^63 and 2^64 values neither overflow nor divide by zero, and
    // the full span reaches both halves.
    constexpr int64_t kMin = INT64_MIN, kMax = INT64_MAX;
    bool below = false, above = false;
    for (int i = 0; i < 100; ++i) {
        const double up = Num("irandom", {I64(kMax)});
        EXPECT_GE(up, 0);
        // The limit 9223372036854775807 has no exact double and becomes 2^63 here. The draw is
        // rounded in the same way when it is read as a double, so the comparison still holds for
        // the largest values.
        EXPECT_LE(up, 9223372036854775807.0);
        const double down = Num("irandom", {I64(kMin)});
        EXPECT_LE(down, 0);
        EXPECT_GE(down, -9223372036854775808.0);
        const double full = Num("irandom_range", {I64(kMax), I64(kMin)});
        EXPECT_GE(full, -9223372036854775808.0);
        EXPECT_LE(full, 9223372036854775807.0);
        below = below || full < 0;
        above = above || full > 0;
    }
    EXPECT_TRUE(below && above);
    // A range of one value at either end of the int64 range must give that value.
    EXPECT_EQ(Random_IntBetween(kMax, kMax), kMax);
    EXPECT_EQ(Random_IntBetween(kMin, kMin), kMin);
    // The lowest int64 has no positive counterpart, so the routine cannot simply negate its
    // argument.
    EXPECT_LE(Random_IntUpTo(kMin), 0);
}

TEST_F(MathFunctions, RandomRangeCoversTheSpanBetweenEitherOrder)
{
    Random_Seed(9);
    for (int i = 0; i < 200; ++i) {
        // The limits come in reverse order, and the smaller one can be drawn while the larger
        // cannot. With a negative argument, random covers the span above -4 up to and including 0.
        const double v = Num("random_range", {R(5), R(2)});
        EXPECT_GE(v, 2);
        EXPECT_LT(v, 5);
        const double w = Num("random", {R(-4)});
        EXPECT_LE(w, 0);
        EXPECT_GT(w, -4);
    }
}

TEST_F(MathFunctions, EpsilonAcceptsOnlyZeroToBelowOne)
{
    struct Case {
        double set;
        double expected;
    };
    // The cases build on one another, so their order matters. The first sets 0.5, and the values
    // 1, -0.1 and NaN are refused and leave it in place. Zero is accepted but stored as 1e-11, so
    // the tolerance does not become 0.
    MathEpsilon = 1e-10;
    for (const Case& c : {Case{0.5, 0.5}, Case{1, 0.5}, Case{-0.1, 0.5}, Case{kNaN, 0.5}, Case{0, 1e-11},
                          Case{0.999, 0.999}}) {
        ScriptValue result = Call("math_set_epsilon", {R(c.set)});
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(MathEpsilon, c.expected) << c.set;
        EXPECT_EQ(Num("math_get_epsilon", {}), c.expected);
    }
}

TEST_F(MathFunctions, FloatArgumentsRejectStringsWhereRealArgumentsConvertThem)
{
    EXPECT_EQ(Num("abs", {S("-4")}), 4);
    EXPECT_EQ(TakeError(), "");
    // The same kind of text that abs turned into a number is refused by sin, and the report names
    // the argument and its type. The result is ignored because the report is what matters.
    Num("sin", {S("1")});
    EXPECT_NE(TakeError().find("sin argument 1 incorrect type (string) expecting a Number"), std::string::npos);
}

}  // namespace QS_FILE_ID
