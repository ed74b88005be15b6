#include "World/Instance_Pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "World/InstanceFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {
using InstancePool = InstanceWorld;

uintptr_t At(const CInstance* instance)
{
    return reinterpret_cast<uintptr_t>(instance);
}

std::vector<CInstance*> Make(int32_t n, int32_t firstId)
{
    std::vector<CInstance*> made;
    for (int32_t i = 0; i < n; ++i) made.push_back(new CInstance(0, 0, firstId + i, -1, false));
    return made;
}
}  // namespace

// Records made one after another lie one after another on line boundaries;
// the freed places are taken again lowest first, across chunks; when every
// record is back no chunk is held.
TEST_F(InstancePool, RecordsFillTheLowestFreePlacesAndChunksGoWhenEmpty)
{
    // Records other tests left alive may leave holes: fill them until a new chunk opens.
    const int32_t chunksBefore = InstancePool_ChunkCount();
    std::vector<CInstance*> filler;
    while (InstancePool_ChunkCount() == chunksBefore) filler.push_back(new CInstance(0, 0, 90000, -1, false));
    std::vector<CInstance*> made = Make(150, 100000);
    EXPECT_EQ(InstancePool_ChunkCount(), chunksBefore + 3);
    const uintptr_t stride = INSTANCE_RECORD_SIZE;
    int32_t adjacent = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(At(made[i]) % 64, 0u) << i;
        if (i > 0 && At(made[i]) == At(made[i - 1]) + stride) ++adjacent;
    }
    // Only the steps from one chunk to the next two break the run.
    EXPECT_GE(adjacent, 147);

    std::vector<uintptr_t> freed;
    for (size_t i : {70u, 5u, 140u, 3u}) {
        freed.push_back(At(made[i]));
        delete made[i];
    }
    std::sort(freed.begin(), freed.end());
    std::vector<CInstance*> again = Make(4, 200000);
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(At(again[i]), freed[i]) << i;
    // The pool is full again: the next record takes a new place.
    std::vector<CInstance*> more = Make(1, 300000);
    EXPECT_EQ(std::count(freed.begin(), freed.end(), At(more[0])), 0);

    for (CInstance* instance : made) {
        if (std::find(again.begin(), again.end(), instance) == again.end() &&
            std::count(freed.begin(), freed.end(), At(instance)) == 0)
            delete instance;
    }
    for (CInstance* instance : again) delete instance;
    for (CInstance* instance : filler) delete instance;
    delete more[0];
    EXPECT_EQ(InstancePool_ChunkCount(), chunksBefore);
}

#if defined(__SANITIZE_ADDRESS__)
// A destroyed instance's record is poisoned until it is taken again, as a
// freed C-heap block would be.
TEST_F(InstancePool, ADestroyedRecordIsPoisonedInSanitizerBuilds)
{
    std::vector<CInstance*> made = Make(2, 100000);
    auto* record = reinterpret_cast<volatile char*>(made[0]);
    delete made[0];
    EXPECT_TRUE(__asan_address_is_poisoned(const_cast<char*>(record) + 100));
    std::vector<CInstance*> again = Make(1, 100002);
    EXPECT_FALSE(__asan_address_is_poisoned(const_cast<char*>(record) + 100));
    delete again[0];
    delete made[1];
}
#endif
