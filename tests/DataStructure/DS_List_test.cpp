#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Base/Random.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Native.h"
#include "DataStructure/DsTestSupport.h"

namespace QS_FILE_ID {

namespace {
using DsListTest = DsFixture;

// The kind and number of each entry, e.g. "r1 i1 sa".
std::string Describe(CDS_List& list)
{
    std::string out;
    for (int32_t i = 0; i < list.Size(); ++i) {
        const ScriptValue* v = list.GetItem(i);
        if (!out.empty()) out += ' ';
        switch (v->Kind()) {
        case VALUE_STRING:
            out += "s" + StringOf(v);
            break;
        case VALUE_INT64:
            out += "i" + std::to_string(v->i64);
            break;
        case VALUE_UNDEFINED:
            out += "u";
            break;
        default: {
            char number[32];
            std::snprintf(number, sizeof number, "%.10g", v->real);
            out += "r" + std::string(number);
        }
        }
    }
    return out;
}

TEST_F(DsListTest, GrowsBySixteenThenByAnEighth)
{
    CDS_List list;
    std::vector<std::pair<int, int>> seen;  // (count before the add, capacity after)
    for (int i = 0; i < 145; ++i) {
        const int before = list.Size();
        list.Add(&Val(i));
        if (before == 0 || before == 16 || before == 128 || before == 144) seen.emplace_back(before, list.Capacity());
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 16}, {16, 32}, {128, 144}, {144, 162}}));
}

TEST_F(DsListTest, PositionsOutsideTheListDoNothingSetExtendsIt)
{
    CDS_List list;
    list.Set(5, &Val("x"), nullptr);
    EXPECT_EQ(Describe(list), "r0 r0 r0 r0 r0 sx");
    EXPECT_EQ(list.Set(-1, &Val(1), nullptr), nullptr);
    list.Insert(list.Size(), &Val(9));
    list.Insert(list.Size() + 1, &Val(8));
    list.Insert(-1, &Val(8));
    list.Insert(0, &Val(7));
    EXPECT_EQ(Describe(list), "r7 r0 r0 r0 r0 r0 sx r9");
    list.Delete(0);
    list.Delete(list.Size());
    list.Replace(list.Size(), &Val(1));
    list.Replace(5, &Val("y"));
    EXPECT_EQ(Describe(list), "r0 r0 r0 r0 r0 sy r9");
    Val old;
    EXPECT_EQ(list.Set(5, &Val(4), &old), &old);
    EXPECT_EQ(StringOf(&old), "y");
    EXPECT_EQ(list.GetItem(7), nullptr);
    // A huge position is refused instead of allocating for it.
    EXPECT_EQ(list.Set(0x7FFFFFFF, &Val(1), nullptr), nullptr);
    EXPECT_EQ(list.Size(), 7);
}

TEST_F(DsListTest, FindIndexComparesUnderThePrecision)
{
    CDS_List list;
    list.Add(&Val("a"));
    list.Add(&Int64(1));
    EXPECT_EQ(list.FindIndex(&Val(1)), 1);
    EXPECT_EQ(list.FindIndex(&Val(1.5)), -1);  // an int64 against a number by their real values
    EXPECT_EQ(list.FindIndex(&Val("b")), -1);
}

TEST_F(DsListTest, SortIsStableAscendingAndReversesTiesDescending)
{
    // 1 and 1.000000001 are equal under the precision.
    for (bool ascending : {true, false}) {
        CDS_List list;
        for (const Val& v : {Val(2), Val(1), Val("a"), Val(1.000000001)}) list.Add(&v);
        list.Sort(ascending);
        EXPECT_EQ(Describe(list), ascending ? "r1 r1.000000001 r2 sa" : "sa r2 r1.000000001 r1");
    }
}

namespace {
// Each entry exactly: its kind and every digit, so that equal values of two
// kinds (the real 1 and true, 0 and -0) show which went where.
std::string Exactly(const ScriptValue* v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v->real);
    switch (v->Kind()) {
    case VALUE_STRING: return "s" + StringOf(v);
    case VALUE_BOOL: return std::string("b") + text;
    case VALUE_REAL: return std::string("r") + text;
    case VALUE_INT64: return "i" + std::to_string(v->i64);
    default: return "k" + std::to_string(v->Kind());
    }
}

// The list sorted one step at a time, as the list sorted before it sorted
// in n log n: each value walks down past those it goes before.
std::vector<std::string> SortedStepByStep(const std::vector<Val>& values, bool ascending)
{
    std::vector<const ScriptValue*> items;
    for (const Val& v : values) items.push_back(&v);
    for (size_t i = 1; i < items.size(); ++i) {
        for (size_t j = i; j > 0; --j) {
            if ((DsSortOrder(items[j - 1], items[j]) > 0) != ascending) break;
            std::swap(items[j - 1], items[j]);
        }
    }
    std::vector<std::string> out;
    for (const ScriptValue* v : items) out.push_back(Exactly(v));
    return out;
}

Val Bool(bool truth)
{
    Val out(truth ? 1 : 0);
    out.v.kind = VALUE_BOOL;
    return out;
}
}  // namespace

// The sort gives the order of the step by step sort, with the same
// comparisons' outcome, for lists of every make: ties of equal values (in
// two kinds), numbers within the precision of each other (no order among
// them holds), numbers beside texts, and kinds that compare in no order.
TEST_F(DsListTest, SortGivesTheOrderOfTheStepByStepSort)
{
    std::mt19937 random(11);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    struct Make {
        const char* what;
        double precision;
        std::function<Val()> value;
    };
    const auto number = [&] { return Val(pick(6) + pick(3) * 0.6e-8); };
    const std::vector<Make> makes = {
        {"numbers near each other", kDsStartPrecision, number},
        {"numbers and bools", kDsStartPrecision, [&] { return pick(3) ? number() : Bool(pick(2)); }},
        {"zeros of both signs", 0, [&] { return Val(pick(2) ? 0.0 : -0.0); }},
        {"numbers and texts", kDsStartPrecision,
         [&] { return pick(2) ? number() : Val(std::string(1 + pick(2), static_cast<char>('a' + pick(3))).c_str()); }},
        {"under a wide precision", 2.5, number},
        {"under no precision", 0, number},
        {"with an int64", kDsStartPrecision, [&] { return pick(8) ? number() : Int64(pick(6)); }},
        {"with a bool beside texts", kDsStartPrecision,
         [&] { return pick(3) == 0 ? Bool(pick(2)) : pick(2) ? number() : Val("t"); }},
        {"with a number that is no number", kDsStartPrecision,
         [&] { return pick(8) ? number() : Val(std::nan("")); }},
    };
    for (const Make& make : makes) {
        DsSetPrecision(make.precision);
        for (int round = 0; round < 40; ++round) {
            std::vector<Val> values;
            for (int n = pick(30); n > 0; --n) values.push_back(make.value());
            for (bool ascending : {true, false}) {
                CDS_List list;
                for (const Val& v : values) list.Add(&v);
                list.Sort(ascending);
                std::vector<std::string> sorted;
                for (int32_t i = 0; i < list.Size(); ++i) sorted.push_back(Exactly(list.GetItem(i)));
                ASSERT_EQ(sorted, SortedStepByStep(values, ascending)) << make.what << (ascending ? " ascending" : " descending");
            }
        }
    }
    DsSetPrecision(kDsStartPrecision);
}

TEST_F(DsListTest, ShuffleKeepsEveryEntry)
{
    Random_Seed(7);
    CDS_List list;
    for (int i = 0; i < 20; ++i) list.Add(&Val(i));
    list.Shuffle();
    std::vector<int> entries;
    for (int i = 0; i < 20; ++i) entries.push_back(static_cast<int>(list.GetItem(i)->real));
    EXPECT_FALSE(std::is_sorted(entries.begin(), entries.end()));
    std::sort(entries.begin(), entries.end());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(entries[static_cast<size_t>(i)], i);
}

TEST_F(DsListTest, ClearDestroysMarkedStructuresAndCopyOwnsNone)
{
    const int32_t list = DsList_Create(), map = DsMap_Create(), other = DsList_Create();
    DsList_AddMapValue(list, map);
    DsListTable.Get(list)->Add(&Val("s"));
    DsListTable.Get(other)->Copy(DsListTable.Get(list));
    EXPECT_EQ(DsListTable.Get(other)->GetItem(0)->kind, VALUE_REAL);
    DsListTable.Get(other)->Copy(DsListTable.Get(other));
    EXPECT_EQ(Describe(*DsListTable.Get(other)), "r" + std::to_string(map) + " ss");
    DsList_Clear(other);
    EXPECT_TRUE(Ds_Exists(map, DS_TYPE_MAP));
    DsList_Clear(list);
    EXPECT_FALSE(Ds_Exists(map, DS_TYPE_MAP));
    EXPECT_EQ(DsListTable.Get(list)->Size(), 0);
    // Cleared slots read as undefined when Set exposes them again.
    DsListTable.Get(list)->Set(2, &Val(1), nullptr);
    EXPECT_EQ(Describe(*DsListTable.Get(list)), "u u r1");
}

// A copy takes over the slots of the source's capacity, which the stores'
// growth steps (16 past the count) set: a store past the copy's count then
// finds the source's real 0s up to there and the copy's own cleared slots
// after it, however far the arrays under them grew.
TEST_F(DsListTest, ACopyTakesTheSlotsOfTheSourcesCapacity)
{
    CDS_List target, source;
    for (int i = 0; i < 100; ++i) target.Set(i, &Val(i), nullptr);
    target.Clear();
    for (int i = 0; i < 53; ++i) source.Set(i, &Val(1), nullptr);  // capacity 17, 33, 49, 65
    target.Copy(&source);
    target.Set(99, &Val(2), nullptr);
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += i < 53 ? "r1 " : i < 65 ? "r0 " : i < 99 ? "u " : "r2";
    EXPECT_EQ(Describe(target), expected);
}
}  // namespace

}  // namespace QS_FILE_ID
