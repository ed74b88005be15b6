/*
 * Checks how structures get, keep and lose their handles. A handle is an index into a table of
 * pointers, so a number outlives its structure and can later name another one. The first tests pin
 * down which slot is handed out next and how the table grows; the following ones cover what the
 * helpers do with live and dead handles. The last two put load on the same global tables: two
 * threads create maps while the main thread walks them under DsMutexLock, and large random trees
 * are destroyed or cleared from their top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "DataStructure/DsTestSupport.h"

namespace QS_FILE_ID {

namespace {
using DsHandlesTest = DsFixture;

TEST_F(DsHandlesTest, DestroyedSlotsAreReusedLowestFirst)
{
    const int32_t base = DsListTable.count;
    const int32_t a = DsList_Create(), b = DsList_Create(), c = DsList_Create();
    // Slots below a are taken, since a was the lowest empty one. Once b is destroyed it is
    // therefore the lowest empty slot, and the next create must return it.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    EXPECT_TRUE(DsList_Destroy(b));
    EXPECT_FALSE(DsList_Destroy(b));
    EXPECT_EQ(DsList_Create(), b);
    // The count does not shrink on destroy. From a base of 0 the three lists raise it to 3; from a
    // base of 10 with slots 0 to 2 empty it stays 10.
    EXPECT_EQ(DsListTable.count, std::max(base, c + 1));
}

TEST_F(DsHandlesTest, TablesStartAtSixteenSlotsAndDouble)
{
    DsHandleTable<int> table;
    // The vector gets its full size up front, so the element addresses stored in the table stay
    // valid.
    std::vector<int> items(33);
    for (int i = 0; i < 16; ++i) table.Store(&items[static_cast<size_t>(i)]);
    EXPECT_EQ(table.capacity, 16);
    EXPECT_EQ(table.Store(&items[16]), 16);
    EXPECT_EQ(table.capacity, 32);
    for (int i = 17; i < 33; ++i) EXPECT_EQ(table.Store(&items[static_cast<size_t>(i)]), i);
    // Index 32 is the 33rd entry, one more than 32 slots hold, so the table has doubled again.
    EXPECT_EQ(table.capacity, 64);
    EXPECT_EQ(table.Take(3), &items[3]);
    EXPECT_EQ(table.Get(3), nullptr);
    EXPECT_EQ(table.Get(33), nullptr);  // above the count
    EXPECT_EQ(table.Get(-1), nullptr);
    // Alloc names the slot without filling it: 3 is still empty afterwards, and the second Store
    // below lands there once slot 1 is full again.
    EXPECT_EQ(table.Alloc(), 3);
    // Emptied slots come back lowest first, whatever order they emptied in.
    EXPECT_EQ(table.Take(20), &items[20]);
    EXPECT_EQ(table.Take(1), &items[1]);
    EXPECT_EQ(table.Store(&items[1]), 1);
    EXPECT_EQ(table.Store(&items[3]), 3);
    EXPECT_EQ(table.Store(&items[20]), 20);
    EXPECT_EQ(table.Alloc(), 33);
    // The slot array is freed by hand here; the pointers in it belong to items.
    QS_FREE(table.slots);
}

TEST_F(DsHandlesTest, ExistsChecksTypeAndHandle)
{
    const int32_t list = DsList_Create(), stack = DsStack_Create();
    struct Case {
        int32_t handle, type;
        bool exists;
    } cases[] = {
        {list, DS_TYPE_LIST, true}, {stack, DS_TYPE_STACK, true}, {list, 7, false},
        {-1, DS_TYPE_MAP, false},   {1 << 20, DS_TYPE_LIST, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Ds_Exists(c.handle, c.type), c.exists) << c.handle << " " << c.type;
    DsList_Destroy(list);
    EXPECT_FALSE(Ds_Exists(list, DS_TYPE_LIST));
    // Asking about a dead or out-of-range handle is a normal question, so it must print nothing.
    EXPECT_EQ(console.text, "");
}

TEST_F(DsHandlesTest, NativeHelpersReportHandlesThatNameNothing)
{
    // Nothing is created after the destroy, so this number keeps naming an empty slot for the rest
    // of the test.
    const int32_t gone = DsList_Create();
    DsList_Destroy(gone);
    DsList_AddInt64Value(gone, 1);
    DsMap_AddRealValue(-1, "k", 1);
    DsMap_Clear(1 << 20);
    EXPECT_FALSE(DsMap_LockedAddReal(-1, "k", 1));
    // Four calls miss but three messages are expected. DsMap_LockedAddReal is the one that also
    // hands its failure back as a result.
    size_t reports = 0;
    for (size_t at = console.text.find("Data structure with index does not exist."); at != std::string::npos;
         at = console.text.find("Data structure with index does not exist.", at + 1))
        ++reports;
    EXPECT_EQ(reports, 3u);
}

TEST_F(DsHandlesTest, NativeHelpersFillMapsAndLists)
{
    const int32_t map = DsMap_Create(), list = DsList_Create();
    DsMap_AddRealValue(map, "r", 1.5);
    DsMap_AddIntValue(map, "i", 2);
    DsMap_AddInt64Value(map, "l", int64_t{1} << 40);
    DsMap_AddStringValue(map, "s", "text");
    DsMap_AddRealValue(map, "r", 9);  // present: not replaced
    EXPECT_TRUE(DsMap_LockedAddString(map, "t", "more"));
    // The result tells whether the key was added: "t" is already present, so this is false and
    // "more" stays.
    EXPECT_FALSE(DsMap_LockedAddReal(map, "t", 1));
    DsMap* m = DsMapTable.Get(map);
    EXPECT_EQ(m->FindElement(&Val("r"))->value.real, 1.5);
    // An int goes into a map as a real, while int64 values keep their own kind and all their bits.
    EXPECT_EQ(m->FindElement(&Val("i"))->value.kind, VALUE_REAL);
    EXPECT_EQ(m->FindElement(&Val("l"))->value.i64, int64_t{1} << 40);
    EXPECT_EQ(StringOf(&m->FindElement(&Val("t"))->value), "more");
    DsList_AddInt64Value(list, 5);
    EXPECT_EQ(DsListTable.Get(list)->GetItem(0)->Kind(), static_cast<uint32_t>(VALUE_INT64));
}

// Threads other than the main one create and fill maps through the helpers.
TEST_F(DsHandlesTest, ThreadsCreateAndFillMapsConcurrently)
{
    constexpr int kThreads = 2, kMaps = 200, kKeys = 8;
    // Each thread appends to its own inner vector, and the outer one is sized before they start,
    // so this needs no lock.
    std::vector<std::vector<int32_t>> made(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it; the rest is shared by reference and
        // lives until the join.
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kMaps; ++i) {
                const int32_t map = DsMap_Create();
                // The value identifies thread and map, as i stays below 1000: map 5 of thread 1
                // holds 1005 under every key.
                for (int k = 0; k < kKeys; ++k) DsMap_LockedAddReal(map, std::to_string(k).c_str(), t * 1000 + i);
                made[static_cast<size_t>(t)].push_back(map);
            }
        });
    }
    go = true;
    // Meanwhile the main thread walks the table as game code would.
    for (int round = 0; round < 200; ++round) {
        // Held for a whole walk, so the table cannot grow or move under the loop. A map may be
        // seen half filled, hence the upper bound instead of an exact size.
        DsMutexLock lock;
        for (int32_t h = 0; h < DsMapTable.count; ++h) {
            if (DsMap* m = DsMapTable.Get(h)) {
                ASSERT_LE(m->Size(), kKeys);
            }
        }
    }
    // The handles in made may be read without a lock only after this.
    for (auto& thread : threads) thread.join();
    std::vector<int32_t> all;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kMaps; ++i) {
            const int32_t handle = made[static_cast<size_t>(t)][static_cast<size_t>(i)];
            DsMap* m = DsMapTable.Get(handle);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->Size(), kKeys);
            EXPECT_EQ(m->FindElement(&Val("3"))->value.real, t * 1000 + i);
            all.push_back(handle);
        }
    }
    // No map was destroyed, so all 400 handles must differ; std::unique returns the end when it
    // finds no neighbours alike.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
}
// Random nestings of maps and lists, each owned once, destroyed from the top:
// every structure of the tree goes and nothing else does. Some trees are
// chains deeper than any recursion could walk; in some a leaf names the top
// structure back, which a clear of the top leaves alone.
TEST_F(DsHandlesTest, RandomNestingsAreDestroyedWholeAtAnyDepth)
{
    enum End { DESTROY, CLEAR };
    const struct {
        uint32_t seed;
        int count;
        int chainPercent;  // how often a new structure hangs below the last one
        bool backMark;
        End end;
    } cases[] = {
        {1, 2000, 0, false, DESTROY},   {2, 2000, 50, false, CLEAR},   {3, 2000, 90, true, CLEAR},
        {4, 2000, 90, true, DESTROY},   {5, 150000, 100, false, DESTROY}, {6, 150000, 100, true, CLEAR},
    };
    // Belongs to no tree, so it must survive every case.
    const int32_t bystander = DsMap_Create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        std::mt19937 random(c.seed);
        struct Node {
            int32_t handle;
            bool map;
        };
        // Node 0 is the top and is a map in every case, which lets the end of the case use the
        // DsMap calls.
        std::vector<Node> nodes{{DsMap_Create(), true}};
        for (int i = 1; i < c.count; ++i) {
            const bool map = random() % 2 == 0;
            const Node node{map ? DsMap_Create() : DsList_Create(), map};
            // The parent is picked before the new node is appended, so a node cannot hang below
            // itself. With 100 percent it is the last node each time, giving one chain; with 0 it
            // is any earlier node. The reference must not be used after the push_back, which may
            // move the nodes.
            const Node& parent = int(random() % 100) < c.chainPercent ? nodes.back() : nodes[random() % nodes.size()];
            const Val value = Nested(node.handle, map ? KIND_NESTED_MAP : KIND_NESTED_LIST);
            if (parent.map) DsMapTable.Get(parent.handle)->Add(&Val(i), &value);
            else DsListTable.Get(parent.handle)->Add(&value);
            nodes.push_back(node);
        }
        const Node& top = nodes.front();
        if (c.backMark) {
            const Node& leaf = nodes.back();
            const Val back = Nested(top.handle, KIND_NESTED_MAP);
            if (leaf.map) DsMapTable.Get(leaf.handle)->Add(&Val("top"), &back);
            else DsListTable.Get(leaf.handle)->Add(&back);
        }
        if (c.end == DESTROY) EXPECT_TRUE(DsMap_Destroy(top.handle));
        else DsMap_Clear(top.handle);
        // No structure is created after the teardown, so a handle that still exists means a node
        // that was left behind. A clear leaves one, the top itself; a destroy leaves none.
        int live = 0;
        for (const Node& node : nodes) live += Ds_Exists(node.handle, node.map ? DS_TYPE_MAP : DS_TYPE_LIST) ? 1 : 0;
        EXPECT_EQ(live, c.end == CLEAR ? 1 : 0);
        if (c.end == CLEAR) {
            EXPECT_TRUE(Ds_Exists(top.handle, DS_TYPE_MAP));
            EXPECT_EQ(DsMapTable.Get(top.handle)->Size(), 0);
            DsMap_Destroy(top.handle);
        }
        EXPECT_TRUE(Ds_Exists(bystander, DS_TYPE_MAP));
    }
}
}  // namespace

}  // namespace QS_FILE_ID
