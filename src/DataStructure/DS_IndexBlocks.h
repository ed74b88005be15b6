#pragma once
// The slot arrays of large map indexes, kept for reuse after a map frees
// them. A map of a million keys grows its index through blocks of 1 to
// 32 MiB; building and emptying such maps in a loop would otherwise hand
// those blocks back to the system and fault their pages in afresh every
// time. Blocks below 1 MiB come and go through the memory manager as
// before. The kept blocks total at most DS_INDEX_BLOCKS_KEPT bytes; a block
// that would pass that is freed. Safe from any thread.
#include <cstddef>

constexpr size_t DS_INDEX_BLOCK_SMALLEST_KEPT = size_t{1} << 20;
constexpr size_t DS_INDEX_BLOCKS_KEPT = size_t{64} << 20;

// A block of bytes, every byte 0: a kept one of that exact size when there
// is one, else a new one. Null when memory runs out.
void* DsIndexBlocks_Take(size_t bytes);
// Keeps or frees a block of bytes from DsIndexBlocks_Take (null is ignored).
void DsIndexBlocks_Give(void* block, size_t bytes);
// Bytes of the blocks kept now.
size_t DsIndexBlocks_KeptBytes();
// Frees every kept block.
void DsIndexBlocks_Release();
