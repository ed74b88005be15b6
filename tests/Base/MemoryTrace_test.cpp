/*
 * Checks the binary trace that MemoryManager writes by reading the file back and comparing its
 * records with what the test did. A test attaches the file, pushes labels and allocates, detaches,
 * and then calls ReadRecords, which cuts the bytes into tagged records for ParseAlloc and
 * PointerAt to decode. Traced blocks that are still held are freed after the detach, so that their
 * frees add no records. The fixture gives each test its own path and marks the main thread, on
 * which labels depend.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/MemoryManager.h"
#include "Base/Thread.h"

namespace QS_FILE_ID {

namespace {
// In the file a record is a four-byte tag, a 32-bit payload length and the payload, so its header
// takes 8 bytes.
struct Record {
    std::string tag;
    std::string payload;
};

// Reads a little-endian number by starting at its highest byte: 28 00 00 00 gives 40. All four
// bytes must lie inside s, since operator[] does not check the index.
uint32_t U32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    // Without the cast, a byte such as 0xFF would widen to 0xFFFFFFFF where char is signed, and
    // the OR would overwrite the higher bytes.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

// Finds each record from the length of the one before it. A file that cannot be opened gives no
// bytes and so an empty list, which the size checks of the tests then report.
std::vector<Record> ReadRecords(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<Record> records;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const uint32_t n = U32(bytes, at + 4);
        EXPECT_LE(at + 8 + n, bytes.size()) << "record cut short";
        records.push_back({bytes.substr(at, 4), bytes.substr(at + 8, n)});
        at += 8 + n;
    }
    // Fails for a tail shorter than a header, and also for a last record whose length points past
    // the end, because at then lies beyond the size.
    EXPECT_EQ(at, bytes.size());
    return records;
}

// The pointer field: high word, then low word.
uintptr_t PointerAt(const std::string& payload, size_t at)
{
    // Each word is little-endian in itself; only the order of the two words is the other way
    // round.
    return (static_cast<uint64_t>(U32(payload, at)) << 32) | U32(payload, at + 4);
}

// The 24-byte ALLC payload: block at offset 0, size at 8, label at 16, frames at 20. A label is
// the zero-based position of its name among the NAME records, or -1 for none.
struct Alloc {
    uintptr_t block;
    uint64_t size;
    int32_t label;
    int32_t frames;
};

Alloc ParseAlloc(const Record& r)
{
    EXPECT_EQ(r.tag, "ALLC");
    EXPECT_EQ(r.payload.size(), 24u);
    // The size is stored low word first, unlike the pointer before it, so PointerAt cannot read
    // it.
    return {PointerAt(r.payload, 0), U32(r.payload, 8) | (static_cast<uint64_t>(U32(r.payload, 12)) << 32),
            static_cast<int32_t>(U32(r.payload, 16)), static_cast<int32_t>(U32(r.payload, 20))};
}

uintptr_t Addr(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

struct MemoryTraceTest : ::testing::Test {
    // Tests run as parallel processes: one file each.
    std::string path = ::testing::TempDir() + "qs_memory_trace_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
    // Labels pushed off the main thread are ignored, so the thread that runs the test has to be
    // marked before the first PushLabel.
    void SetUp() override { Thread_MarkMainThread(); }
    void TearDown() override
    {
        // Also reached when an ASSERT ends a test early with the trace still attached.
        MemoryManager::DetachTraceFile();
        std::remove(path.c_str());
    }

    // A labelled cell, a block without label, a free, a grow and an event.
    std::vector<Record> TraceSession(int capacity, const std::string& eventText)
    {
        EXPECT_TRUE(MemoryManager::AttachTraceFile(path.c_str(), capacity));
        MemoryManager::PushLabel("WAD file");
        void* cell = QS_ALLOC(40, false);
        MemoryManager::PopLabel();
        void* block = QS_ALLOC(300, false);
        QS_FREE(cell);
        void* grown = QS_REALLOC(block, 600);
        MemoryManager::TraceEvent("SwitchRoom to %s", eventText.c_str());
        MemoryManager::DetachTraceFile();
        QS_FREE(grown);  // after detaching: not traced
        cells = {Addr(cell), Addr(block), Addr(grown)};
        return ReadRecords(path);
    }
    // Addresses from the latest TraceSession: labelled cell, plain block, grown block. The blocks
    // are freed by then, so the values serve for comparison only.
    std::vector<uintptr_t> cells;
};
}  // namespace

TEST_F(MemoryTraceTest, RecordsRoundTrip)
{
    const auto records = TraceSession(0, "room0");
    // Five traced steps give seven records: the first use of the label adds a NAME, and the grow
    // takes two.
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].tag, "NAME");
    EXPECT_EQ(records[0].payload, "WAD file");
    const Alloc labelled = ParseAlloc(records[1]);
    EXPECT_EQ(labelled.block, cells[0]);
    EXPECT_EQ(labelled.size, 40u);
    EXPECT_EQ(labelled.label, 0);
    EXPECT_EQ(labelled.frames, 0);
    const Alloc plain = ParseAlloc(records[2]);
    EXPECT_EQ(plain.block, cells[1]);
    EXPECT_EQ(plain.size, 300u);
    EXPECT_EQ(plain.label, -1);
    EXPECT_EQ(records[3].tag, "FREE");
    EXPECT_EQ(PointerAt(records[3].payload, 0), cells[0]);
    // A grow is the new block's allocation, then the old block's free.
    const Alloc grown = ParseAlloc(records[4]);
    EXPECT_EQ(grown.block, cells[2]);
    EXPECT_EQ(grown.size, 600u);
    EXPECT_EQ(records[5].tag, "FREE");
    EXPECT_EQ(PointerAt(records[5].payload, 0), cells[1]);
    EXPECT_EQ(records[6].tag, "EVNT");
    EXPECT_EQ(records[6].payload, "SwitchRoom to room0");
}

TEST_F(MemoryTraceTest, BufferedWritesGiveTheSameRecordsAndCutLongEvents)
{
    const std::string longText(700, 'r');
    // Every round attaches the same path again, so the count of seven holds only if the file
    // starts empty each time.
    for (int capacity : {16, 64, 4096}) {
        const auto records = TraceSession(capacity, longText);
        ASSERT_EQ(records.size(), 7u) << capacity;
        EXPECT_EQ(records[0].payload, "WAD file");
        EXPECT_EQ(ParseAlloc(records[4]).size, 600u);
        // The full text has 14 + 700 = 714 characters. The record keeps the first 511, which is
        // the prefix and 497 of the r's.
        EXPECT_EQ(records[6].payload, ("SwitchRoom to " + longText).substr(0, 511)) << capacity;
    }
}

// All 40 names pass through one buffer, so ids have to follow the text and not the pointer, which
// is the same on each push.
TEST_F(MemoryTraceTest, EachNameGetsOneIdAcrossMapGrowth)
{
    ASSERT_TRUE(MemoryManager::AttachTraceFile(path.c_str(), 0));
    char label[32];  // one reused buffer, as the chunk-tag labels are
    std::vector<void*> blocks;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 40; ++i) {
            std::snprintf(label, sizeof label, "label %d", i);
            MemoryManager::PushLabel(label);
            blocks.push_back(QS_ALLOC(16, false));
            MemoryManager::PopLabel();
        }
    }
    MemoryManager::DetachTraceFile();
    for (void* p : blocks) QS_FREE(p);

    // First pass: each name's record, then its first use. Second pass: uses only.
    const auto records = ReadRecords(path);
    // The first pass writes 40 pairs of NAME and ALLC, records 0 to 79; the second adds 40 ALLC
    // records, 80 to 119.
    ASSERT_EQ(records.size(), 120u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(records[2 * i].tag, "NAME");
        EXPECT_EQ(records[2 * i].payload, "label " + std::to_string(i));
        EXPECT_EQ(ParseAlloc(records[2 * i + 1]).label, i);
        EXPECT_EQ(ParseAlloc(records[80 + i]).label, i) << "the second pass reuses the first pass's ids";
    }
}

TEST_F(MemoryTraceTest, LabelsBelongToTheMainThreadOnly)
{
    ASSERT_TRUE(MemoryManager::AttachTraceFile(path.c_str(), 0));
    MemoryManager::PushLabel("main");
    void* workerBlock = nullptr;
    Thread worker;
    ASSERT_TRUE(worker.Start(
        [](Thread* t) -> int {
            MemoryManager::PushLabel("worker");  // ignored off the main thread
            *static_cast<void**>(t->UserData()) = QS_ALLOC(8, false);
            return 0;
        },
        &workerBlock));
    // Joining before the next allocation fixes the order of the records and completes the write to
    // workerBlock.
    worker.Join();
    void* mainBlock = QS_ALLOC(8, false);
    MemoryManager::PopLabel();
    MemoryManager::DetachTraceFile();
    QS_FREE(workerBlock);
    QS_FREE(mainBlock);

    const auto records = ReadRecords(path);
    // A name is written when an allocation first uses it, not when it is pushed: "main" was pushed
    // before the worker ran, yet its record comes after the worker's.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(ParseAlloc(records[0]).label, -1) << "a worker's allocation has no label";
    EXPECT_EQ(records[1].tag, "NAME");
    EXPECT_EQ(records[1].payload, "main");
    EXPECT_EQ(ParseAlloc(records[2]).label, 0);
}

TEST_F(MemoryTraceTest, LabelDepthBeyond31KeepsTheDeepestStoredLabel)
{
    ASSERT_TRUE(MemoryManager::AttachTraceFile(path.c_str(), 0));
    // Each level has its own buffer, so that no push changes the text of a label still on the
    // stack. Index 0 stays unused, which makes the text match the depth.
    static char labels[34][8];
    for (int i = 1; i <= 33; ++i) {
        std::snprintf(labels[i], sizeof labels[i], "L%d", i);
        MemoryManager::PushLabel(labels[i]);
    }
    void* deep = QS_ALLOC(8, false);
    // The seven surplus pops must leave the depth at zero; otherwise "again" would not be the
    // label of the next allocation.
    for (int i = 0; i < 40; ++i) MemoryManager::PopLabel();  // more pops than pushes
    MemoryManager::PushLabel("again");
    void* shallow = QS_ALLOC(8, false);
    MemoryManager::PopLabel();
    void* none = QS_ALLOC(8, false);
    MemoryManager::DetachTraceFile();
    QS_FREE(deep);
    QS_FREE(shallow);
    QS_FREE(none);

    const auto records = ReadRecords(path);
    ASSERT_EQ(records.size(), 5u);
    // Of 33 pushes only the first 31 are stored, so the allocation made at depth 33 carries L31.
    EXPECT_EQ(records[0].payload, "L31");
    EXPECT_EQ(ParseAlloc(records[1]).label, 0);
    EXPECT_EQ(records[2].payload, "again");
    EXPECT_EQ(ParseAlloc(records[3]).label, 1);
    EXPECT_EQ(ParseAlloc(records[4]).label, -1);
}

TEST_F(MemoryTraceTest, AttachingStartsAFreshFileAndBadPathsFail)
{
    TraceSession(0, "first");
    const auto records = TraceSession(0, "second");
    ASSERT_EQ(records.size(), 7u) << "the file was emptied";
    EXPECT_EQ(records[0].payload, "WAD file") << "names restart with the file";
    EXPECT_EQ(records[6].payload, "SwitchRoom to second");

    EXPECT_FALSE(MemoryManager::AttachTraceFile("/nonexistent-dir/trace.bin", 0));
    EXPECT_FALSE(MemoryManager::AttachTraceFile(nullptr, 0));
    void* p = QS_ALLOC(8, false);  // not traced, nothing breaks
    QS_FREE(p);
}

}  // namespace QS_FILE_ID
