#pragma once
// What an archive's central directory says that the archive library would
// refuse the whole archive for: an entry marked as encrypted (method 99)
// without the field that says how. Only such an entry is unreadable; the
// others are sound.
#include <cstdint>
#include <vector>

struct HostZipUnknownMethod {
    uint64_t offset;  // of the entry's two-byte method field in the file
    int64_t entry;    // the entry's number, in directory order
};

// The entries of the archive open on fd (size bytes) marked so; none when its
// directory cannot be found or is in the 64-bit form (the library then
// judges the archive alone).
std::vector<HostZipUnknownMethod> HostZip_FindUnknownMethods(int fd, uint64_t size);
