/*
 * Checks the map through its public calls: how keys hash and compare, the order of iteration, what
 * Clear, Delete, Copy and destruction do to nested structures, and how references to shared text
 * are counted. Expected orders are computed in the tests from DsMap_HashKey masked to the bucket
 * count, then set against ForEach and the FindNext and FindPrevious walks. Some tests use a local
 * DsMap; those about nesting create maps and lists by id and reach them through DsMapTable and
 * DsListTable, because ownership is recorded as an id with a nested kind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "DataStructure/DsTestSupport.h"

namespace QS_FILE_ID {

namespace {
using DsMapTest = DsFixture;

// Lists the keys in ForEach order. A key that is not a string prints its real field with six
// decimals, so 1 reads "1.000000" and reals that differ only further down look alike.
std::vector<std::string> KeyTexts(DsMap& map)
{
    std::vector<std::string> keys;
    map.ForEach([&](DsMapElement* e) {
        keys.push_back(e->key.Kind() == VALUE_STRING ? StringOf(&e->key) : std::to_string(e->key.real));
    });
    return keys;
}

TEST_F(DsMapTest, KeysHashByCrcAndIterateByBucket)
{
    // These values pin the hash itself, since the bucket, and so the order scripts see, follows
    // from it. An undefined key hashes to 0.
    EXPECT_EQ(DsMap_HashKey(&Val("abc")), 0xCADBBE3Du);
    EXPECT_EQ(DsMap_HashKey(&Val(1)), 0x3807EC16u);
    EXPECT_EQ(DsMap_HashKey(&Val()), 0u);
    // int64 and bool keys hash as the double they convert to.
    EXPECT_EQ(DsMap_HashKey(&Int64(1)), 0x3807EC16u);
    // The default 256 buckets use the low byte of the hash: 0x3807EC16 ends in 0x16, bucket 22,
    // and 0xCADBBE3D in 0x3D, bucket 61. The real key therefore comes first although it was added
    // second.
    DsMap map;
    map.Add(&Val("abc"), &Val(0));
    map.Add(&Val(1), &Val(0));
    EXPECT_EQ(KeyTexts(map), (std::vector<std::string>{"1.000000", "abc"}));  // bucket 22, then 61
    EXPECT_EQ(StringOf(map.FindLast()), "abc");
}

// Which keys one map holds as one element: pairs added one after the other.
TEST_F(DsMapTest, KeyEqualityFollowsHashAndTolerantComparison)
{
    // One element needs both equal hashes and an equal comparison. 0.1 + 0.2 is near 0.3, and -0
    // equals 0, but their bits and hashes differ, so each pair makes two. INT64_MAX converts to
    // the double 2^63 and shares its hash, yet the comparison parts them; INT64_MIN is exactly
    // -2^63 and merges. The bool's payload 0x3FF0000000000000 is the bits of 1.0.
    Val object = OfKind(VALUE_OBJECT, 0x1234);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Val first, second;
        int size;
    } cases[] = {
        {"real and int64 of 3", Val(3), Int64(3), 1},
        {"int64 max and 2^63", Int64(INT64_MAX), Val(0x1p63), 2},
        {"int64 min and -2^63", Int64(INT64_MIN), Val(-0x1p63), 1},
        {"int64 0 and NaN", Int64(0), Val(nan), 2},
        {"0 and -0", Val(0.0), Val(-0.0), 2},
        {"0.3 and 0.1 + 0.2", Val(0.3), Val(0.1 + 0.2), 2},
        {"NaN twice", Val(nan), Val(nan), 2},
        {"true and 1", OfKind(VALUE_BOOL, 0x3FF0000000000000), Val(1), 1},
        {"same object twice", object, object, 2},
        {"undefined twice", Val(), Val(), 1},
        {"equal strings", Val("k"), Val("k"), 1},
    };
    for (auto& c : cases) {
        DsMap map;
        EXPECT_TRUE(map.Add(&c.first, &Val(1))) << c.name;
        // Add refuses a key the map already holds, so the second call returns true just where two
        // elements are expected.
        EXPECT_EQ(map.Add(&c.second, &Val(2)), c.size == 2) << c.name;
        EXPECT_EQ(map.Size(), c.size) << c.name;
    }
    // An object key does not compare equal even to itself: it can be added but not looked up
    // again.
    DsMap map;
    map.Add(&object, &Val(1));
    EXPECT_FALSE(map.Exists(&object));
}

TEST_F(DsMapTest, SetTakesTheLatestKeyKindAndReportsThePreviousValue)
{
    DsMap map;
    map.Add(&Val(3), &Val("old"));
    // Starts with a text of its own, so the check below shows that Set overwrote it.
    Val previous("stale");
    // Set on an existing key swaps the stored key as well as the value: the real 3 becomes an
    // int64 3 while the size stays 1.
    map.Set(&Int64(3), &Val("new"), &previous);
    ASSERT_EQ(map.Size(), 1);
    EXPECT_EQ(StringOf(&previous), "old");
    EXPECT_EQ(map.FindFirst()->Kind(), static_cast<uint32_t>(VALUE_INT64));
    // With no earlier value to report, Set hands back the value just stored, here 7.
    map.Set(&Val("absent"), &Val(7), &previous);
    EXPECT_EQ(previous.v.real, 7);
    EXPECT_TRUE(map.Replace(&Val(3), &Val(9)));
    // Replace returns false for a missing key but still adds it, which is why the first Delete of
    // "other" succeeds below.
    EXPECT_FALSE(map.Replace(&Val("other"), &Val(9)));
    EXPECT_EQ(map.FindElement(&Int64(3))->value.real, 9);
    EXPECT_TRUE(map.Delete(&Val("other")));
    EXPECT_FALSE(map.Delete(&Val("other")));
    // What remains is the key 3 and "absent".
    EXPECT_EQ(map.Size(), 2);
}

TEST_F(DsMapTest, NeighboursCompareByValueWithoutTheHash)
{
    DsMap map(1);  // one chain, in insertion order
    map.Add(&Val(3), &Val(0));
    map.Add(&Val("b"), &Val(0));
    map.Add(&Val("c"), &Val(0));
    EXPECT_EQ(KeyTexts(map), (std::vector<std::string>{"3.000000", "b", "c"}));
    // Exists goes by the hash, which differs for 3.000000001. FindNext and FindPrevious compare
    // values under the precision, so the same key counts as the stored 3 and leads to "b".
    EXPECT_FALSE(map.Exists(&Val(3.000000001)));
    EXPECT_EQ(StringOf(map.FindNext(&Val(3.000000001))), "b");
    EXPECT_EQ(StringOf(map.FindPrevious(&Val("c"))), "b");
    // Both ends of the chain give null, and so does a key that matches nothing.
    EXPECT_EQ(map.FindNext(&Val("c")), nullptr);
    EXPECT_EQ(map.FindNext(&Val("absent")), nullptr);
    EXPECT_EQ(map.FindPrevious(&Val(3)), nullptr);
    DsMap empty;
    EXPECT_EQ(empty.FindFirst(), nullptr);
    EXPECT_EQ(empty.FindLast(), nullptr);
}

TEST_F(DsMapTest, BucketCountsBelowOneTakeTheDefaultOthersRiseToAPowerOfTwo)
{
    EXPECT_EQ(DsMap(0).BucketCount(), 256);
    EXPECT_EQ(DsMap(-5).BucketCount(), 256);
    EXPECT_EQ(DsMap(1).BucketCount(), 1);
    EXPECT_EQ(DsMap(100).BucketCount(), 128);
    // 300 keys in 128 buckets force some chains to hold several elements, so look-ups must go past
    // the first one.
    DsMap map(100);
    for (int i = 0; i < 300; ++i) map.Add(&Val(i), &Val(i));
    for (int i = 0; i < 300; ++i) ASSERT_EQ(map.FindElement(&Val(i))->value.real, i);
}

TEST_F(DsMapTest, ClearDestroysNestedStructuresToAnyDepthDeleteDoesNot)
{
    // Ownership runs outer to inner to list, with "kept" hanging directly from outer.
    const int32_t outer = DsMap_Create(), inner = DsMap_Create(), list = DsList_Create(), kept = DsList_Create();
    DsMap_AddListValue(inner, "list", list);
    DsMapTable.Get(outer)->Add(&Val("inner"), &Nested(inner, KIND_NESTED_MAP));
    DsMap_AddListValue(outer, "kept", kept);
    // Delete drops only the element. The list it named lives on, and the later Clear of outer no
    // longer reaches it.
    DsMapTable.Get(outer)->Delete(&Val("kept"));
    EXPECT_TRUE(Ds_Exists(kept, DS_TYPE_LIST));
    // Clear destroys inner, whose own destruction takes the list with it; outer is emptied but
    // stays valid.
    DsMap_Clear(outer);
    EXPECT_FALSE(Ds_Exists(inner, DS_TYPE_MAP));
    EXPECT_FALSE(Ds_Exists(list, DS_TYPE_LIST));
    EXPECT_TRUE(Ds_Exists(outer, DS_TYPE_MAP));
    EXPECT_EQ(DsMapTable.Get(outer)->Size(), 0);
}

TEST_F(DsMapTest, MapsNestedInThemselvesClearAndDestroyOnce)
{
    const int32_t self = DsMap_Create();
    // The map holds its own id as a nested map, so clearing it meets itself. It must come out
    // empty, still existing, and without endless recursion.
    DsMapTable.Get(self)->Add(&Val("me"), &Nested(self, KIND_NESTED_MAP));
    DsMap_Clear(self);
    EXPECT_TRUE(Ds_Exists(self, DS_TYPE_MAP));
    EXPECT_EQ(DsMapTable.Get(self)->Size(), 0);

    // A cycle through a list: destroying either end frees both once.
    const int32_t map = DsMap_Create(), list = DsList_Create();
    DsMap_AddListValue(map, "l", list);
    DsList_AddMapValue(list, map);
    // The Clear above removed the self reference, so it is put back to try Destroy on the same
    // shape.
    DsMapTable.Get(self)->Add(&Val("me"), &Nested(self, KIND_NESTED_MAP));
    EXPECT_TRUE(DsMap_Destroy(self));
    // Clearing the list destroys the map, which in turn names the list. The list being cleared has
    // to survive that round trip.
    DsList_Clear(list);
    EXPECT_FALSE(Ds_Exists(map, DS_TYPE_MAP));
    EXPECT_TRUE(Ds_Exists(list, DS_TYPE_LIST));
}

TEST_F(DsMapTest, CopyOwnsNoNestedStructureAndCopyOntoItselfKeepsTheMap)
{
    const int32_t source = DsMap_Create(), copy = DsMap_Create(), list = DsList_Create();
    DsMap_AddListValue(source, "l", list);
    DsMap_AddStringValue(source, "s", "text");
    DsMap_AddRealValue(copy, "old", 1);
    // Copy replaces the target's contents, so "old" goes. The nested list arrives as a plain real
    // holding the id, without the mark that would make the copy its owner; otherwise both maps
    // would destroy the same list.
    DsMapTable.Get(copy)->Copy(DsMapTable.Get(source));
    EXPECT_EQ(DsMapTable.Get(copy)->Size(), 2);
    EXPECT_FALSE(DsMapTable.Get(copy)->Exists(&Val("old")));
    const ScriptValue& copied = DsMapTable.Get(copy)->FindElement(&Val("l"))->value;
    EXPECT_EQ(copied.kind, VALUE_REAL);
    EXPECT_EQ(copied.real, list);
    DsMap_Destroy(copy);
    EXPECT_TRUE(Ds_Exists(list, DS_TYPE_LIST));
    // Copying onto itself must not empty the map before reading it. The marks must survive too:
    // destroying source afterwards still frees the list.
    DsMapTable.Get(source)->Copy(DsMapTable.Get(source));
    EXPECT_EQ(DsMapTable.Get(source)->Size(), 2);
    DsMap_Destroy(source);
    EXPECT_FALSE(Ds_Exists(list, DS_TYPE_LIST));
}

// The look-up index must leave the order of the buckets alone: a large map
// walked every way, with keys deleted and added again, keeps bucket order.
TEST_F(DsMapTest, ALargeMapKeepsBucketOrderThroughDeletesAndFindsEveryKey)
{
    constexpr int kKeys = 100000;
    DsMap map;
    std::vector<std::pair<uint32_t, std::string>> expected;  // (bucket, key) in insertion order
    for (int i = 0; i < kKeys; ++i) {
        const std::string key = "key" + std::to_string(i);
        ASSERT_TRUE(map.Add(&Val(key.c_str()), &Val(i)));
        // Keys at multiples of 3 are left out because they are deleted below. The mask 255 matches
        // the default 256 buckets.
        if (i % 3 != 0) expected.emplace_back(DsMap_HashKey(&Val(key.c_str())) & 255u, key);
    }
    for (int i = 0; i < kKeys; i += 3) ASSERT_TRUE(map.Delete(&Val(("key" + std::to_string(i)).c_str())));
    EXPECT_FALSE(map.Delete(&Val("key0")));
    for (int i = 0; i < kKeys; ++i) {
        const DsMapElement* e = map.FindElement(&Val(("key" + std::to_string(i)).c_str()));
        ASSERT_EQ(e != nullptr, i % 3 != 0) << i;
        if (e) {
            ASSERT_EQ(e->value.real, i);
        }
    }
    // A key added again goes to the end of its bucket rather than back to its old place, so it is
    // appended to expected before the sort.
    EXPECT_TRUE(map.Add(&Val("key0"), &Val(-1)));
    expected.emplace_back(DsMap_HashKey(&Val("key0")) & 255u, "key0");
    // Stability matters: it keeps insertion order among the keys of one bucket.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::string> order;
    for (const auto& [bucket, key] : expected) order.push_back(key);
    EXPECT_EQ(KeyTexts(map), order);
    std::vector<std::string> forward, backward;
    // Each step passes the key just returned back in, so the walk relies on finding that key's
    // element again.
    for (const ScriptValue* k = map.FindFirst(); k; k = map.FindNext(k)) forward.push_back(StringOf(k));
    for (const ScriptValue* k = map.FindLast(); k; k = map.FindPrevious(k)) backward.push_back(StringOf(k));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, order);
    EXPECT_EQ(backward, order);
}

// A small map keeps its elements in one chain until it grows past kFew: its
// order, look-ups, repeats and walks must be those of the bucket array it
// makes then, on both sides of that point, through deletes and a refill.
TEST_F(DsMapTest, SmallMapsListAndFindAsTheirBucketsWouldAcrossGrowing)
{
    for (const int32_t buckets : {1, 16, 256}) {
        for (const int count : {2, DsMap::kFew, DsMap::kFew + 1, 40}) {
            DsMap map(buckets);
            // The second round refills the same map after Clear, so a map that grew in the first
            // round is also tested when it starts empty.
            for (int round = 0; round < 2; ++round) {
                // (bucket, key, value) in insertion order; every third
                // deleted; in the first round every fifth key twice (the
                // legacy text's repeats), in the refill none, so it walks.
                std::vector<std::tuple<uint32_t, std::string, int>> expected;
                for (int i = 0; i < count; ++i) {
                    // In the first round i = 4 yields "k3" again and i = 9 yields "k8" again.
                    const std::string key = "k" + std::to_string(round == 0 && i % 5 == 4 ? i - 1 : i);
                    ASSERT_TRUE(map.AddDuplicate(&Val(key.c_str()), &Val(i)));
                    // Bucket counts here are powers of two, so the mask picks the bucket; with one
                    // bucket it is 0 and plain insertion order remains.
                    expected.emplace_back(DsMap_HashKey(&Val(key.c_str())) & uint32_t(buckets - 1), key, i);
                }
                std::vector<std::string> gone;
                // The keys are gathered before anything is erased, since erasing shifts the
                // positions in expected. A position may name a repeat: i = 9 in the first round
                // gives "k8", and the entry removed is then the one added at 8.
                for (int i = 0; i < count; i += 3) gone.push_back(std::get<1>(expected[size_t(i)]));
                for (const std::string& key : gone) {
                    ASSERT_TRUE(map.Delete(&Val(key.c_str()))) << key;
                    // The first of equal keys goes.
                    expected.erase(std::find_if(expected.begin(), expected.end(),
                                                [&](const auto& e) { return std::get<1>(e) == key; }));
                }
                std::stable_sort(expected.begin(), expected.end(),
                                 [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
                std::vector<std::string> order;
                for (const auto& [bucket, key, value] : expected) {
                    order.push_back(key);
                    // A lambda of clang 14 cannot capture a binding: key comes in by name.
                    const auto first = std::find_if(expected.begin(), expected.end(),
                                                    [&wanted = key](const auto& e) { return std::get<1>(e) == wanted; });
                    ASSERT_NE(map.FindElement(&Val(key.c_str())), nullptr) << key;
                    // With a repeated key the look-up must return the value of the earliest one
                    // left, which the stable sort keeps first in expected.
                    EXPECT_EQ(map.FindElement(&Val(key.c_str()))->value.real, std::get<2>(*first)) << key;
                }
                const auto where = "buckets " + std::to_string(buckets) + ", count " + std::to_string(count);
                EXPECT_EQ(map.Size(), int32_t(order.size())) << where;
                EXPECT_EQ(KeyTexts(map), order) << where;
                std::vector<std::string> backward;
                for (const ScriptValue* k = map.FindLast(); k; k = map.FindPrevious(k)) backward.push_back(StringOf(k));
                std::reverse(backward.begin(), backward.end());
                // The walk finds its place by key, and a repeated key does not single out one
                // element, so its order is compared only in the round without repeats.
                if (round == 1) {
                    EXPECT_EQ(backward, order) << where;
                }
                EXPECT_EQ(map.FindElement(&Val("absent")), nullptr);
                map.Clear();
                EXPECT_EQ(map.Size(), 0);
            }
        }
    }
}

// A repeated key (kept by the legacy text) is found, replaced and deleted
// first-come first; each delete uncovers the next repeat.
TEST_F(DsMapTest, RepeatedKeysAreFoundAndDeletedInInsertionOrder)
{
    // One bucket puts all elements in a single chain, so the neighbours follow insertion order.
    DsMap map(1);
    map.AddDuplicate(&Val("k"), &Val(1));
    map.AddDuplicate(&Val("x"), &Val(9));
    map.AddDuplicate(&Val("k"), &Val(2));
    map.AddDuplicate(&Val("k"), &Val(3));
    EXPECT_FALSE(map.Add(&Val("k"), &Val(4)));
    // Only the first "k" changes, from 1 to 10; the repeats keep 2 and 3. FindNext likewise starts
    // from that first one and reaches "x".
    EXPECT_TRUE(map.Replace(&Val("k"), &Val(10)));
    EXPECT_EQ(StringOf(map.FindNext(&Val("k"))), "x");
    std::vector<double> seen;
    // Ends when no repeat is left, having seen 10, 2 and 3 in turn; "x" remains.
    while (const DsMapElement* e = map.FindElement(&Val("k"))) {
        seen.push_back(e->value.real);
        ASSERT_TRUE(map.Delete(&Val("k")));
    }
    EXPECT_EQ(seen, (std::vector<double>{10, 2, 3}));
    EXPECT_EQ(map.Size(), 1);
    DsMap copy;
    copy.Copy(&map);
    EXPECT_EQ(copy.FindElement(&Val("x"))->value.real, 9);
}
}  // namespace

namespace {
// Cells given back by deletes are taken again, and emptying a map releases
// each element once, whether it holds nested structures (emptied in
// iteration order) or not (emptied cell by cell), sizes across the runs.
TEST_F(DsMapTest, EmptyingAfterDeletesAndReusedCellsReleasesEachElementOnce)
{
    // The text's reference count serves as the probe: 1 for this variable plus one for each
    // element whose value shares it.
    Val shared("shared text");
    for (const bool nested : {false, true}) {
        for (const int count : {1, 3, 17, 5000}) {
            auto* map = new DsMap();
            for (int i = 0; i < count; ++i) map->Add(&Val(i), &shared);
            for (int i = 0; i < count; i += 2) map->Delete(&Val(i));
            int32_t list = -1;
            if (nested) {
                list = DsList_Create();
                map->Add(&Val(-1), &Nested(list, KIND_NESTED_LIST));
            }
            // The half keys are new to the map and come after the deletes, so they can take freed
            // cells. For a count of 17, the 8 odd keys stay and 5 half keys join them, giving 13
            // live elements and a reference count of 14.
            for (int i = 0; i < count; i += 4) map->Add(&Val(i + 0.5), &shared);
            int live = 0;
            map->ForEach([&](DsMapElement* e) { live += e->value.Kind() == VALUE_STRING; });
            EXPECT_EQ(shared.v.str->count, 1 + live) << count;
            map->Clear();
            EXPECT_EQ(map->Size(), 0);
            // Back to the variable's own reference: an element released twice would leave less
            // than 1, one missed would leave more.
            EXPECT_EQ(shared.v.str->count, 1) << count << (nested ? " with a nested list" : "");
            if (nested) {
                EXPECT_EQ(DsListTable.Get(list), nullptr);
            }
            // The emptied map takes elements again.
            for (int i = 0; i < count; ++i) ASSERT_TRUE(map->Add(&Val(i), &shared));
            EXPECT_EQ(map->Size(), count);
            // Deleted while full, so the destructor has to release the elements itself, with no
            // Clear before it.
            delete map;
            EXPECT_EQ(shared.v.str->count, 1);
        }
    }
}
}  // namespace

}  // namespace QS_FILE_ID
