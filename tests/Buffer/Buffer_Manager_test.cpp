/*
 * Checks the table that hands out buffers by integer id: creation, lookup, deletion, and what a
 * refused request gives back. The table outlives a single test, so tests delete the buffers they
 * make, and expected ids are measured from the first one received, not from 0. Tests that provoke
 * errors silence the console and reset the global error flags afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "Base/Console.h"
#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Options/Options_Runner.h"

namespace QS_FILE_ID {

namespace {
TEST(BufferTableTest, IdsAreSmallReusedAndTheTableDoubles)
{
    std::vector<int> ids;
    // 33 buffers cannot fit in 32 slots, so a table that grows by doubling must now hold at least
    // 64.
    for (int i = 0; i < 33; ++i) ids.push_back(Buffer_Create(8, eBuffer_Grow, 1));
    // Ids start at the first free slot (earlier tests may hold none).
    for (int i = 1; i < 33; ++i) EXPECT_EQ(ids[i], ids[0] + i);
    EXPECT_GE(Buffer_Capacity(), 64);
    const int reused = ids[3];
    Buffer_Delete(reused);
    EXPECT_EQ(Buffer_Get(reused), nullptr);
    // The freed id is handed out again, here for a buffer of another class. It is still in ids, so
    // the loop below deletes the replacement too.
    EXPECT_EQ(Buffer_Create(4, eBuffer_Fast, 1), reused);
    EXPECT_EQ(Buffer_Get(reused)->Kind(), eBuffer_Fast);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(Buffer_Get(reused)), nullptr);
    for (int id : ids) Buffer_Delete(id);
    EXPECT_EQ(Buffer_Get(-1), nullptr);
    EXPECT_EQ(Buffer_Get(1 << 20), nullptr);
    Buffer_Delete(1 << 20);  // nothing there: nothing happens
}

TEST(BufferTableTest, WrappedMemoryIsAFixedBufferOverIt)
{
    auto* memory = static_cast<uint8_t*>(QS_ALLOC(4, true));
    const int id = Buffer_CreateWrapped(memory, 4, true);
    IBuffer* b = Buffer_Get(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Data(), memory);
    EXPECT_EQ(b->Kind(), eBuffer_Fixed);
    // Six bytes are offered but a fixed buffer keeps its size, so only 4 are taken.
    EXPECT_EQ(b->WriteBytes("abcdef", 1, 6), 4);
    Buffer_Delete(id);  // frees the memory it owns
}

// Only the bytes of live buffers count: not one past the end, not a deleted
// buffer's, not a made-up address.
TEST(BufferTableTest, AnAddressIsHeldOnlyWithinALiveBuffersBytes)
{
    // Offsets 0 to 15 belong to the buffer; 16 is the first one outside.
    const int id = Buffer_Create(16, eBuffer_Fixed, 1);
    const uint8_t* data = Buffer_Get(id)->Data();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(Buffer_HoldsAddress(data));
    EXPECT_TRUE(Buffer_HoldsAddress(data + 15));
    EXPECT_FALSE(Buffer_HoldsAddress(data + 16));
    EXPECT_FALSE(Buffer_HoldsAddress(reinterpret_cast<const void*>(uintptr_t{4096})));
    EXPECT_FALSE(Buffer_HoldsAddress(nullptr));
    Buffer_Delete(id);
    EXPECT_FALSE(Buffer_HoldsAddress(data));
}

TEST(BufferTableTest, ANegativeSizeMakesNoBuffer)
{
    Console_SetStdoutSuppressed(true);
    for (int kind : {eBuffer_Fixed, eBuffer_Grow, eBuffer_Fast}) EXPECT_EQ(Buffer_Create(-5, kind, 1), -1) << kind;
    Console_SetStdoutSuppressed(false);
    error_occurred = false;
}

TEST(BufferTableTest, AnUnknownKindIsFatal)
{
    const bool child = ChildGame;
    const HeadlessModeFlags headless = HeadlessMode;
    ChildGame = true;  // the fatal report returns instead of ending the process
    HeadlessMode.noDialogs = true;
    Console_SetStdoutSuppressed(true);
    for (int kind : {5, -1}) {
        FatalErrorShown = false;
        EXPECT_EQ(Buffer_Create(8, kind, 1), -1);
        ASSERT_NE(ErrorLast_Get(), nullptr);
        EXPECT_NE(std::string(ErrorLast_Get()).find("Unknown buffer type, should be one of buffer_fixed"), std::string::npos);
    }
    Console_SetStdoutSuppressed(false);
    // These are globals: left changed, they would alter how later tests report errors.
    ChildGame = child;
    HeadlessMode = headless;
    FatalErrorShown = error_occurred = false;
}
}  // namespace

}  // namespace QS_FILE_ID
