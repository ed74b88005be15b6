// The instance pool: instance records in chunks of 64, each record on a
// cache-line boundary, handed out lowest address first. Instances made one
// after another lie one after another in memory, and a record freed after a
// frame is the first one taken again, so the room's list walks memory in
// order (which the processor's prefetching follows) however instances come
// and go. A chunk whose records are all free goes back to the allocator.
#include <bit>
#include <cstring>
#include <new>

#include "Base/MemoryManager.h"
#include "World/Instance.h"
#include "World/Instance_Pool.h"

#if defined(QS_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
// Free records are poisoned in sanitizer builds, so that a use of a destroyed
// instance is caught as it would be for a C-heap block.
#define QS_POISON_RECORD(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QS_UNPOISON_RECORD(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QS_POISON_RECORD(p, n) ((void)(p), (void)(n))
#define QS_UNPOISON_RECORD(p, n) ((void)(p), (void)(n))
#endif

namespace {
constexpr size_t kLine = 64;
constexpr size_t kRecordSize = INSTANCE_RECORD_SIZE;
constexpr int32_t kRecordsPerChunk = 64;  // one bit each in the free mask
constexpr size_t kChunkBytes = kRecordSize * kRecordsPerChunk;
constexpr uint64_t kAllFree = ~uint64_t{0};

struct Chunk {
    uint8_t* records;   // the first record, on a line boundary
    void* block;        // the allocation that holds the records
    uint64_t freeMask;  // bit k set: record k is free
};

struct Pool {
    Chunk* chunks = nullptr;  // ascending by address
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t firstFree = 0;  // every chunk below this one is full
};
Pool s_pool;

// The chunk holding p, or -1.
int32_t ChunkOf(const void* p)
{
    const auto* at = static_cast<const uint8_t*>(p);
    int32_t low = 0, high = s_pool.count - 1;
    while (low <= high) {
        const int32_t mid = (low + high) / 2;
        const Chunk& chunk = s_pool.chunks[mid];
        if (at < chunk.records)
            high = mid - 1;
        else if (at >= chunk.records + kChunkBytes)
            low = mid + 1;
        else
            return mid;
    }
    return -1;
}

// A new chunk of free records in its place by address; its index, or -1 when
// out of memory.
int32_t AddChunk()
{
    if (s_pool.count == s_pool.capacity) {
        const int32_t capacity = s_pool.capacity ? s_pool.capacity * 2 : 16;
        void* grown = QS_REALLOC(s_pool.chunks, sizeof(Chunk) * static_cast<size_t>(capacity));
        if (!grown) return -1;
        s_pool.chunks = static_cast<Chunk*>(grown);
        s_pool.capacity = capacity;
    }
    void* block = QS_ALLOC(kChunkBytes + kLine, false);
    if (!block) return -1;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kLine - 1) & ~uintptr_t{kLine - 1};
    auto* records = reinterpret_cast<uint8_t*>(first);
    int32_t at = 0;
    while (at < s_pool.count && s_pool.chunks[at].records < records) ++at;
    std::memmove(&s_pool.chunks[at + 1], &s_pool.chunks[at], sizeof(Chunk) * static_cast<size_t>(s_pool.count - at));
    s_pool.chunks[at] = Chunk{records, block, kAllFree};
    ++s_pool.count;
    QS_POISON_RECORD(records, kChunkBytes);
    return at;
}

void ReleaseChunk(int32_t index)
{
    Chunk& chunk = s_pool.chunks[index];
    QS_UNPOISON_RECORD(chunk.records, kChunkBytes);
    QS_FREE(chunk.block);
    --s_pool.count;
    std::memmove(&s_pool.chunks[index], &s_pool.chunks[index + 1],
                 sizeof(Chunk) * static_cast<size_t>(s_pool.count - index));
    if (s_pool.firstFree > index) --s_pool.firstFree;
    if (s_pool.count == 0) {
        QS_FREE(s_pool.chunks);
        s_pool = Pool{};
    }
}
}  // namespace

void* InstancePool_Take(size_t size)
{
    if (size > kRecordSize) return nullptr;
    int32_t index = s_pool.firstFree;
    while (index < s_pool.count && s_pool.chunks[index].freeMask == 0) ++index;
    if (index == s_pool.count) index = AddChunk();
    if (index < 0) return nullptr;
    s_pool.firstFree = index;
    Chunk& chunk = s_pool.chunks[index];
    const int slot = std::countr_zero(chunk.freeMask);
    chunk.freeMask &= chunk.freeMask - 1;
    uint8_t* record = chunk.records + static_cast<size_t>(slot) * kRecordSize;
    QS_UNPOISON_RECORD(record, kRecordSize);
    return record;
}

void InstancePool_Return(void* record)
{
    const int32_t index = ChunkOf(record);
    if (index < 0) return;
    Chunk& chunk = s_pool.chunks[index];
    const auto slot = static_cast<size_t>(static_cast<uint8_t*>(record) - chunk.records) / kRecordSize;
    chunk.freeMask |= uint64_t{1} << slot;
    QS_POISON_RECORD(record, kRecordSize);
    if (chunk.freeMask == kAllFree)
        ReleaseChunk(index);
    else if (index < s_pool.firstFree)
        s_pool.firstFree = index;
}

int32_t InstancePool_ChunkCount()
{
    return s_pool.count;
}

void* CInstance::operator new(size_t size)
{
    void* record = InstancePool_Take(size);
    if (!record) throw std::bad_alloc();
    return record;
}

void CInstance::operator delete(void* record)
{
    if (record) InstancePool_Return(record);
}
