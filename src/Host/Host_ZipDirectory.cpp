/*
 * Finds the central directory records that carry method 99 without a usable encryption field.
 * HostZip_FindUnknownMethods reads the tail of the file, searches it backwards for the end record,
 * loads the directory that record points to and walks its records in order. Lengths taken from the
 * file are checked against the buffer before the bytes they cover are read. A failed read or a
 * malformed record ends the work with whatever was found so far.
 */
#include "Host/Host_ZipDirectory.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace {
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kRecordSignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kRecordSize = 46;
constexpr uint64_t kMostComment = 0xFFFF;
constexpr uint32_t kEncryptedMethod = 99;
// The field that says how such an entry is encrypted, and the least of it the
// library reads.
constexpr uint32_t kEncryptionField = 0x9901;
constexpr uint32_t kEncryptionFieldSize = 7;
// A directory bigger than this is left to the library (some million entries).
constexpr uint64_t kMostDirectory = 64ull << 20;

// Puts the lowest byte first whatever the host's byte order: the bytes 50 4b 01 02 give
// 0x02014b50. A width above 4 would push bits out of the result.
uint32_t Le(const uint8_t* at, int width)
{
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

// pread may return fewer bytes than asked, hence the loop. Reaching the end of the file before
// size bytes have arrived counts as failure.
bool ReadAt(int fd, uint8_t* out, size_t size, uint64_t at)
{
    while (size > 0) {
        const ssize_t n = pread(fd, out, size, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        at += uint64_t(n);
        size -= size_t(n);
    }
    return true;
}

bool HasEncryptionField(const uint8_t* extra, size_t size)
{
    // The extra data is a run of blocks: a two-byte id, a two-byte length, then that many bytes. A
    // block that claims to run past the end stops the search as not found.
    for (size_t at = 0; at + 4 <= size;) {
        const uint32_t id = Le(extra + at, 2), length = Le(extra + at + 2, 2);
        if (at + 4 + length > size) return false;
        if (id == kEncryptionField && length >= kEncryptionFieldSize) return true;
        at += 4 + length;
    }
    return false;
}
}  // namespace

std::vector<HostZipUnknownMethod> HostZip_FindUnknownMethods(int fd, uint64_t size)
{
    std::vector<HostZipUnknownMethod> found;
    if (size < kEndSize) return found;
    // The end record lies within the last 64 KiB of comment room; the last one
    // whose directory lies before it is taken.
    const uint64_t tailAt = size - std::min(size, kEndSize + kMostComment);
    // A 100000-byte file gives a tail of 65557 bytes starting at 34443; a file smaller than that
    // is read whole.
    std::vector<uint8_t> tail(size_t(size - tailAt));
    if (!ReadAt(fd, tail.data(), tail.size(), tailAt)) return found;
    // The test lowers the index before the body runs, so a 22-byte tail is tried at offset 0 only.
    for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        const uint8_t* end = tail.data() + at;
        if (Le(end, 4) != kEndSignature) continue;
        const uint32_t count = Le(end + 10, 2), directorySize = Le(end + 12, 4), directoryAt = Le(end + 16, 4);
        // The 64-bit form keeps its numbers elsewhere.
        if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryAt == 0xFFFFFFFF) return found;
        // The end record must come after its directory. A signature that fails this may be chance
        // bytes in a comment, so the search goes on. The sum is made in 64 bits because two 32-bit
        // values could wrap.
        if (uint64_t(directoryAt) + directorySize > tailAt + at) continue;
        if (directorySize > kMostDirectory) return found;
        std::vector<uint8_t> directory(directorySize);
        if (!ReadAt(fd, directory.data(), directory.size(), directoryAt)) return found;
        size_t record = 0;
        for (int64_t entry = 0; entry < count && record + kRecordSize <= directory.size(); ++entry) {
            const uint8_t* r = directory.data() + record;
            if (Le(r, 4) != kRecordSignature) break;
            const size_t name = Le(r + 28, 2), extra = Le(r + 30, 2), comment = Le(r + 32, 2);
            if (record + kRecordSize + name + extra + comment > directory.size()) break;
            // The extra data follows the name, and the method field sits 10 bytes into the record,
            // which gives the file offset stored below.
            if (Le(r + 10, 2) == kEncryptedMethod && !HasEncryptionField(r + kRecordSize + name, extra))
                found.push_back({uint64_t(directoryAt) + record + 10, entry});
            record += kRecordSize + name + extra + comment;
        }
        return found;
    }
    return found;
}
