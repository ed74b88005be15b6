#include "Host/Host_Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
size_t PageSize()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}


// Large pages where the system offers them on request: one fault then
// stands for hundreds of small ones.
[[maybe_unused]] void AdviseLargePages(void* block, size_t length)
{
    constexpr size_t kLargePage = size_t{2} << 20;
    if (length >= kLargePage) madvise(block, length, MADV_HUGEPAGE);
}
}  // namespace

// Under AddressSanitizer the blocks come from the C heap instead: its leak
// checker then sees them (a block left behind is reported, and the pointers
// held in one are followed), and their growth counts in the heap's figures.
#if defined(QS_ADDRESS_SANITIZER)
void* HostMemory_Map(size_t size)
{
    return size == 0 ? nullptr : std::calloc(1, HostMemory_Length(size));
}

void* HostMemory_Grow(void* block, size_t oldSize, size_t newSize)
{
    if (newSize <= oldSize) return block;
    const size_t oldLength = HostMemory_Length(oldSize);
    const size_t newLength = HostMemory_Length(newSize);
    if (newLength > oldLength) {
        void* grown = std::realloc(block, newLength);
        if (!grown) return nullptr;
        block = grown;
    }
    std::memset(static_cast<uint8_t*>(block) + oldSize, 0, newLength - oldSize);
    return block;
}

void HostMemory_Unmap(void* block, size_t) { std::free(block); }
#else
void* HostMemory_Map(size_t size)
{
    if (size == 0) return nullptr;
    const size_t length = HostMemory_Length(size);
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    AdviseLargePages(block, length);
    return block;
}

void* HostMemory_Grow(void* block, size_t oldSize, size_t newSize)
{
    if (newSize <= oldSize) return block;
    const size_t oldLength = HostMemory_Length(oldSize);
    const size_t newLength = HostMemory_Length(newSize);
    if (newLength > oldLength) {
        void* grown = mremap(block, oldLength, newLength, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED) return nullptr;
        block = grown;
        AdviseLargePages(block, newLength);
    }
    // Pages added by the kernel are zero; the rest of the old last page is
    // cleared here, whatever was left in it.
    std::memset(static_cast<uint8_t*>(block) + oldSize, 0, oldLength - oldSize);
    return block;
}

void HostMemory_Unmap(void* block, size_t size)
{
    if (block) munmap(block, HostMemory_Length(size));
}
#endif

namespace {
size_t Ceiling()
{
    static const size_t ceiling = [] {
        const char* text = std::getenv("QS_MEMORY_LIMIT");
        char* end = nullptr;
        const unsigned long long bytes = text ? std::strtoull(text, &end, 10) : 0;
        return text && end != text && *end == 0 ? size_t(bytes) : SIZE_MAX;
    }();
    return ceiling;
}

std::atomic<size_t> s_claimed{0};
}  // namespace

bool HostMemory_Claim(size_t bytes)
{
    const size_t ceiling = Ceiling();
    if (ceiling == SIZE_MAX) return true;
    size_t claimed = s_claimed.load(std::memory_order_relaxed);
    do {
        if (bytes > ceiling - claimed) return false;
    } while (!s_claimed.compare_exchange_weak(claimed, claimed + bytes, std::memory_order_relaxed));
    return true;
}

void HostMemory_Unclaim(size_t bytes)
{
    if (Ceiling() != SIZE_MAX) s_claimed.fetch_sub(bytes, std::memory_order_relaxed);
}

size_t HostMemory_Length(size_t size)
{
    const size_t page = PageSize();
    return (size + page - 1) / page * page;
}

size_t HostMemory_HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool HostMemory_KeepFreedPages()
{
    return mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
}
