#include "World/Instance_Pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "World/InstanceFixture.h"

#if defined(QS_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace QS_FILE_ID {

namespace {
using InstancePool = InstanceWorld;

uintptr_t At(const void* record)
{
    return reinterpret_cast<uintptr_t>(record);
}

// Records taken straight from the pool: no instance code runs in between.
std::vector<void*> Take(int32_t n)
{
    std::vector<void*> taken;
    for (int32_t i = 0; i < n; ++i) taken.push_back(InstancePool_Take(sizeof(CInstance)));
    return taken;
}
}  // namespace

// Records taken one after another lie one after another on line boundaries;
// the freed places are taken again lowest first, across chunks; when every
// record is back no chunk is held.
TEST_F(InstancePool, RecordsFillTheLowestFreePlacesAndChunksGoWhenEmpty)
{
    // Records other tests left alive may leave holes: fill them until a new chunk opens.
    const int32_t chunksBefore = InstancePool_ChunkCount();
    std::vector<void*> filler;
    while (InstancePool_ChunkCount() == chunksBefore) filler.push_back(InstancePool_Take(sizeof(CInstance)));
    // The rest of that chunk and two more: every held record is taken.
    std::vector<void*> made = Take(63 + 64 + 64);
    EXPECT_EQ(InstancePool_ChunkCount(), chunksBefore + 3);
    int32_t adjacent = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(At(made[i]) % 64, 0u) << i;
        if (i > 0 && At(made[i]) == At(made[i - 1]) + INSTANCE_RECORD_SIZE) ++adjacent;
    }
    // Only the steps from one chunk to the next two break the run.
    EXPECT_GE(adjacent, 188);
    EXPECT_EQ(InstancePool_Take(INSTANCE_RECORD_SIZE + 1), nullptr);

    std::vector<void*> freed;
    for (size_t i : {70u, 5u, 140u, 3u}) {
        freed.push_back(made[i]);
        InstancePool_Return(made[i]);
        made[i] = nullptr;
    }
    std::sort(freed.begin(), freed.end(), [](void* a, void* b) { return At(a) < At(b); });
    const std::vector<void*> again = Take(4);
    EXPECT_EQ(again, freed);
    // The pool is full again: the next record opens a chunk.
    void* more = InstancePool_Take(sizeof(CInstance));
    EXPECT_EQ(InstancePool_ChunkCount(), chunksBefore + 4);

    for (void* record : made) {
        if (record) InstancePool_Return(record);
    }
    for (void* record : again) InstancePool_Return(record);
    for (void* record : filler) InstancePool_Return(record);
    InstancePool_Return(more);
    EXPECT_EQ(InstancePool_ChunkCount(), chunksBefore);
}

#if defined(QS_ADDRESS_SANITIZER)
// A freed record is poisoned until it is taken again, as a freed C-heap block
// would be (the second record keeps the chunk held).
TEST_F(InstancePool, AFreedRecordIsPoisonedInSanitizerBuilds)
{
    std::vector<void*> taken = Take(2);
    auto* record = static_cast<char*>(taken[0]);
    InstancePool_Return(record);
    EXPECT_TRUE(__asan_address_is_poisoned(record + 100));
    void* again = InstancePool_Take(sizeof(CInstance));
    EXPECT_EQ(again, record);
    EXPECT_FALSE(__asan_address_is_poisoned(record + 100));
    InstancePool_Return(again);
    InstancePool_Return(taken[1]);
}
#endif

}  // namespace QS_FILE_ID
