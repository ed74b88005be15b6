#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "DataStructure/DS_IndexBlocks.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DsTestSupport.h"

namespace QS_FILE_ID {

namespace {
struct DsIndexBlocksTest : DsFixture {
    void SetUp() override
    {
        DsFixture::SetUp();
        DsIndexBlocks_Release();
    }
    void TearDown() override
    {
        DsIndexBlocks_Release();
        DsFixture::TearDown();
    }
};

bool AllZero(const void* block, size_t bytes)
{
    const auto* p = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < bytes; ++i)
        if (p[i]) return false;
    return true;
}

// A kept block comes back cleared, only for its own size; small blocks are
// not kept; what is kept never passes the bound, whatever is given.
TEST_F(DsIndexBlocksTest, KeptBlocksComeBackClearedAndStayWithinTheBound)
{
    const size_t mib = DS_INDEX_BLOCK_SMALLEST_KEPT;
    void* small = DsIndexBlocks_Take(mib / 2);
    ASSERT_NE(small, nullptr);
    DsIndexBlocks_Give(small, mib / 2);
    EXPECT_EQ(DsIndexBlocks_KeptBytes(), 0u);

    void* block = DsIndexBlocks_Take(mib);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllZero(block, mib));
    std::memset(block, 0xAB, mib);
    DsIndexBlocks_Give(block, mib);
    EXPECT_EQ(DsIndexBlocks_KeptBytes(), mib);
    void* other = DsIndexBlocks_Take(2 * mib);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, block);
    EXPECT_TRUE(AllZero(other, 2 * mib));
    void* again = DsIndexBlocks_Take(mib);
    EXPECT_EQ(again, block);
    EXPECT_TRUE(AllZero(again, mib));
    EXPECT_EQ(DsIndexBlocks_KeptBytes(), 0u);
    DsIndexBlocks_Give(again, mib);
    DsIndexBlocks_Give(other, 2 * mib);

    std::vector<void*> big;
    for (int i = 0; i < 5; ++i) {
        big.push_back(DsIndexBlocks_Take(16 * mib));
        ASSERT_NE(big.back(), nullptr);
    }
    for (void* b : big) DsIndexBlocks_Give(b, 16 * mib);
    EXPECT_LE(DsIndexBlocks_KeptBytes(), DS_INDEX_BLOCKS_KEPT);
    EXPECT_GE(DsIndexBlocks_KeptBytes(), DS_INDEX_BLOCKS_KEPT - 16 * mib);
    DsIndexBlocks_Release();
    EXPECT_EQ(DsIndexBlocks_KeptBytes(), 0u);
}

// A map emptied and filled with other keys, and a new map built after a
// large one went, take the index blocks their forerunner gave back: neither
// may find a key it no longer holds or miss one it does, through deletes.
TEST_F(DsIndexBlocksTest, MapsBuiltOnKeptIndexBlocksFindExactlyTheirKeys)
{
    constexpr int kKeys = 70000;
    auto fill = [](DsMap& map, double offset) {
        for (int i = 0; i < kKeys; ++i) ASSERT_TRUE(map.Add(&Val(i + offset), &Val(i)));
    };
    auto check = [](DsMap& map, double offset, double gone) {
        for (int i = 0; i < kKeys; ++i) {
            const DsMapElement* e = map.FindElement(&Val(i + offset));
            ASSERT_NE(e, nullptr) << i;
            ASSERT_EQ(e->value.real, i);
            ASSERT_FALSE(map.Exists(&Val(i + gone))) << i;
        }
        for (int i = 0; i < kKeys; i += 2) ASSERT_TRUE(map.Delete(&Val(i + offset)));
        for (int i = 0; i < kKeys; ++i) ASSERT_EQ(map.Exists(&Val(i + offset)), i % 2 == 1) << i;
    };

    auto* map = new DsMap();
    fill(*map, 0);
    map->Clear();
    EXPECT_GT(DsIndexBlocks_KeptBytes(), 0u);
    fill(*map, 0.25);
    check(*map, 0.25, 0);
    delete map;
    DsMap next;
    fill(next, 0.5);
    check(next, 0.5, 0.25);
}
}  // namespace

}  // namespace QS_FILE_ID
