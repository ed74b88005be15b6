#include "World/Instance_Walk.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "World/InstanceFixture.h"

namespace QS_FILE_ID {

namespace {
using InstanceWalk = InstanceWorld;

// Instances of depths 0, 10, 20, ... on a depth list, plus the ones a visit makes.
struct Room {
    std::vector<std::unique_ptr<CInstance>> all;
    InstanceDepthList list;

    explicit Room(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) list.Insert(Make(static_cast<float>(10 * i)));
    }
    ~Room()
    {
        while (list.first) list.Remove(list.first);
    }
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;
    CInstance* Make(float depth)
    {
        all.push_back(std::make_unique<CInstance>(0, 0, 100000 + static_cast<int32_t>(all.size()), -1, false));
        all.back()->depth = depth;
        return all.back().get();
    }
    // The instance made k-th.
    CInstance* At(int32_t k) { return all[static_cast<size_t>(k)].get(); }
};

// What a visit does to the room when it reaches the instance made k-th.
using Change = std::function<void(Room&, CInstance* visited)>;

std::vector<int32_t> Ids(const std::vector<CInstance*>& instances)
{
    std::vector<int32_t> ids;
    for (const CInstance* instance : instances) ids.push_back(instance->id);
    return ids;
}

// The ids a walk visits when visiting the instance made at changes the room.
template <typename Walk>
std::vector<int32_t> Visited(Room& room, int32_t at, const Change& change, Walk walk)
{
    std::vector<CInstance*> seen;
    walk(room.list, [&](CInstance* instance) {
        seen.push_back(instance);
        if (instance->id == 100000 + at) change(room, instance);
    });
    return Ids(seen);
}

void LinkWalk(InstanceDepthList& list, const std::function<void(CInstance*)>& visit)
{
    for (CInstance* instance = list.first; instance;) {
        CInstance* next = instance->m_next;
        visit(instance);
        instance = next;
    }
}

void OrderWalk(InstanceDepthList& list, const std::function<void(CInstance*)>& visit)
{
    Instance_WalkList<&CInstance::m_next>(list, [](const CInstance*, size_t) {}, visit);
}

std::vector<int32_t> ListIds(const InstanceDepthList& list)
{
    std::vector<CInstance*> order;
    for (CInstance* i = list.first; i; i = i->m_next) order.push_back(i);
    return Ids(order);
}
}  // namespace

// A walk through the order array visits what a walk along the links visits,
// whatever a visit does to the list: a walk that finds the array stale, one
// that finds it current, and the walk after a change, at the first, a middle
// and the last instance.
TEST_F(InstanceWalk, VisitsWhatTheLinksVisitWhateverAVisitChanges)
{
    constexpr int32_t kCount = 100;  // more than the walk's look-ahead
    const std::vector<std::pair<const char*, Change>> changes = {
        {"nothing", [](Room&, CInstance*) {}},
        {"a new instance at the tail", [](Room& room, CInstance*) { room.list.Insert(room.Make(10000)); }},
        {"a new instance just after the visited one",
         [](Room& room, CInstance* visited) { room.list.Insert(room.Make(visited->depth + 5)); }},
        {"a new instance at the head", [](Room& room, CInstance*) { room.list.Insert(room.Make(-1)); }},
        {"an instance two places on leaves",
         [](Room& room, CInstance* visited) {
             if (visited->m_next && visited->m_next->m_next) room.list.Remove(visited->m_next->m_next);
         }},
        {"the visited instance leaves", [](Room& room, CInstance* visited) { room.list.Remove(visited); }},
        {"the last instance moves to the head",
         [](Room& room, CInstance*) {
             CInstance* last = room.list.last;
             room.list.Remove(last);
             last->depth = -5;
             room.list.Insert(last);
         }},
    };
    for (const auto& [what, change] : changes) {
        for (const int32_t at : {0, kCount / 2, kCount - 1}) {
            SCOPED_TRACE(std::string(what) + " at " + std::to_string(at));
            Room expected(kCount);
            const std::vector<int32_t> links = Visited(expected, at, change, LinkWalk);
            // The first walk finds no array and fills it.
            Room cold(kCount);
            EXPECT_EQ(Visited(cold, at, change, OrderWalk), links);
            EXPECT_EQ(ListIds(cold.list), ListIds(expected.list));
            // A walk of an unchanged list leaves the array current, so the
            // next one goes through it.
            Room warm(kCount);
            OrderWalk(warm.list, [](CInstance*) {});
            ASSERT_EQ(warm.list.order.builtAt, warm.list.changes);
            EXPECT_EQ(Visited(warm, at, change, OrderWalk), links);
            // After the change the next walk sees the list as it is now.
            const Change none = [](Room&, CInstance*) {};
            EXPECT_EQ(Visited(warm, -1, none, OrderWalk), ListIds(warm.list));
            EXPECT_EQ(Visited(warm, -1, none, OrderWalk), ListIds(warm.list));
        }
    }
}

// A visit may walk the same list again (an event raised from inside an
// event): the inner walk visits what the links give, and the array the
// outer walk fills, or walks through, stays the list's order.
TEST_F(InstanceWalk, AWalkInsideAVisitLeavesTheArrayWhole)
{
    for (const bool warm : {false, true}) {
        SCOPED_TRACE(warm ? "array current" : "array stale");
        Room room(100);
        const std::vector<int32_t> ids = ListIds(room.list);
        if (warm) OrderWalk(room.list, [](CInstance*) {});
        std::vector<int32_t> inner;
        std::vector<int32_t> outer;
        OrderWalk(room.list, [&](CInstance* instance) {
            outer.push_back(instance->id);
            if (instance->id != 100050) return;
            // Made stale first when it was current: the inner walk then fills it.
            if (warm) room.list.Insert(room.Make(5000));
            OrderWalk(room.list, [&](CInstance* visited) { inner.push_back(visited->id); });
        });
        EXPECT_EQ(inner, ListIds(room.list));
        if (!warm) {
            EXPECT_EQ(outer, ids);
        }
        // Every later walk visits each instance once, in list order.
        const std::vector<int32_t> now = ListIds(room.list);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int32_t> seen;
            OrderWalk(room.list, [&](CInstance* instance) { seen.push_back(instance->id); });
            EXPECT_EQ(seen, now);
        }
    }
}

// An object's list, linked through the object links, likewise: an instance
// joining or leaving during a walk through a current array.
TEST_F(InstanceWalk, AnObjectListWalkFollowsJoinsAndLeaves)
{
    Room room(40);
    InstanceObjectList objectList;
    for (const auto& instance : room.all) objectList.Append(instance.get());
    const auto walk = [&](const std::function<void(CInstance*)>& visit) {
        std::vector<int32_t> seen;
        Instance_WalkList<&CInstance::m_objectNext>(
            objectList, [](const CInstance*, size_t) {},
            [&](CInstance* instance) {
                seen.push_back(instance->id);
                visit(instance);
            });
        return seen;
    };
    std::vector<int32_t> all;
    for (int32_t i = 0; i < 40; ++i) all.push_back(100000 + i);
    EXPECT_EQ(walk([](CInstance*) {}), all);
    ASSERT_EQ(objectList.order.builtAt, objectList.changes);
    // At the fifth instance the seventh leaves and a new one joins at the tail.
    CInstance* made = room.Make(0);
    const std::vector<int32_t> seen = walk([&](CInstance* instance) {
        if (instance->id != 100004) return;
        objectList.Remove(room.At(6));
        objectList.Append(made);
    });
    std::vector<int32_t> expected = all;
    expected.erase(expected.begin() + 6);
    expected.push_back(made->id);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(walk([](CInstance*) {}), expected);
    objectList.Clear();
}

}  // namespace QS_FILE_ID
