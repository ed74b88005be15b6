/*
 * Recycles large blocks, so that taking a size given back earlier need not go to the memory
 * manager. A block taken comes zeroed whether it is recycled or new, and one given back is either
 * kept or freed. One lock guards the list of kept blocks and its totals.
 */
#include "DataStructure/DS_IndexBlocks.h"

#include <cstring>

#include "Base/MemoryManager.h"
#include "Base/Thread.h"

namespace {
// The smallest kept block is 1 MiB and they total at most 64 MiB, so no
// more than 64 can be kept at once.
constexpr int kMaxKept = static_cast<int>(DS_INDEX_BLOCKS_KEPT / DS_INDEX_BLOCK_SMALLEST_KEPT);

struct KeptBlock {
    void* block;
    size_t bytes;
};

KeptBlock s_kept[kMaxKept];
int s_keptCount = 0;
size_t s_keptBytes = 0;

Mutex& KeptLock()
{
    // Never destroyed: maps held by other globals may free their index late.
    static Mutex* lock = new Mutex("DsIndexBlocks");
    return *lock;
}

void* TakeKept(size_t bytes)
{
    MutexScope guard(KeptLock());
    for (int i = 0; i < s_keptCount; ++i) {
        // Only the exact size will do, because the size passed when the block is given back
        // becomes its recorded size.
        if (s_kept[i].bytes != bytes) continue;
        void* block = s_kept[i].block;
        // The last entry fills the gap, so entries 0 to s_keptCount - 1 stay in use without holes.
        s_kept[i] = s_kept[--s_keptCount];
        s_keptBytes -= bytes;
        return block;
    }
    return nullptr;
}

bool Keep(void* block, size_t bytes)
{
    MutexScope guard(KeptLock());
    // A refused block stays with the caller, which frees it.
    if (s_keptCount == kMaxKept || s_keptBytes + bytes > DS_INDEX_BLOCKS_KEPT) return false;
    s_kept[s_keptCount++] = KeptBlock{block, bytes};
    s_keptBytes += bytes;
    return true;
}
}  // namespace

void* DsIndexBlocks_Take(size_t bytes)
{
    if (bytes >= DS_INDEX_BLOCK_SMALLEST_KEPT) {
        if (void* block = TakeKept(bytes)) {
            // Kept blocks still hold their old content. Clearing happens after the lock is
            // released, so other threads need not wait for it.
            std::memset(block, 0, bytes);
            return block;
        }
    }
    return QS_ALLOC(bytes, true);
}

void DsIndexBlocks_Give(void* block, size_t bytes)
{
    if (!block) return;
    if (bytes >= DS_INDEX_BLOCK_SMALLEST_KEPT && Keep(block, bytes)) return;
    QS_FREE(block);
}

size_t DsIndexBlocks_KeptBytes()
{
    MutexScope guard(KeptLock());
    return s_keptBytes;
}

void DsIndexBlocks_Release()
{
    MutexScope guard(KeptLock());
    for (int i = 0; i < s_keptCount; ++i) QS_FREE(s_kept[i].block);
    s_keptCount = 0;
    s_keptBytes = 0;
}
