#include "Host/Host_SafeFileMove.h"
#include "Host/Host_SafeFileLedger.h"
#include "Host/Host_SafeFileOrder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <initializer_list>

namespace {
// Hidden from the game as the temporaries are, and never taken for one of
// them (it holds no process id), so the removal of leftovers keeps it.
constexpr char kRecord[] = "/.rename.qssave";
// The record's first bytes: a file the game saved at that name is not one,
// and is neither read, overwritten nor removed.
constexpr char kMark[] = "qs-rename\n";
constexpr size_t kMarkSize = sizeof kMark - 1;

char s_area[PATH_MAX - sizeof kRecord];
std::atomic<bool> s_open{false};

// dest = the parts one after another, false when they do not fit.
bool Join(char (&dest)[PATH_MAX], std::initializer_list<const char*> parts)
{
    size_t at = 0;
    for (const char* part : parts) {
        const size_t length = std::strlen(part);
        if (at + length >= sizeof dest) return false;
        std::memcpy(dest + at, part, length);
        at += length;
    }
    dest[at] = '\0';
    return true;
}

// The part of path below the area, or null where path is not in it.
const char* InArea(const char* path)
{
    const size_t length = std::strlen(s_area);
    return std::strncmp(path, s_area, length) == 0 && path[length] == '/' ? path + length + 1 : nullptr;
}

bool SameFile(const char* a, const char* b)
{
    struct stat first, second;
    return lstat(a, &first) == 0 && lstat(b, &second) == 0 && S_ISREG(first.st_mode) && S_ISREG(second.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool WriteAll(int fd, const char* bytes, size_t size)
{
    int error = 0;
    return HostSafeFileLedger_WriteAll(fd, reinterpret_cast<const uint8_t*>(bytes), size, error);
}

// Reads up to sizeof bytes of the file at path; false where it is no
// record of ours (missing, not a plain file, or without the mark). One cut
// before its sync may hold only a part of the mark, or nothing: it is ours,
// so that it is removed and not taken for the game's.
template <size_t N>
bool ReadRecord(const char* path, char (&bytes)[N], size_t& size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    size = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        for (ssize_t n; size < N && (n = read(fd, bytes + size, N - size)) > 0;) size += size_t(n);
    close(fd);
    return std::memcmp(bytes, kMark, std::min(size, kMarkSize)) == 0;
}

// The record holds the mark, then the source and the target below the area,
// each ended by a zero byte; one torn by a cut before its sync is not read,
// as its rename was not made. Where both names reach the one file, the
// rename was made and its source's folder not synced: the source's name
// goes. False when there is no record of ours.
bool FinishLeft(const char* record)
{
    char stored[kMarkSize + 2 * PATH_MAX + 1];
    size_t size = 0;
    if (!ReadRecord(record, stored, size)) return false;
    if (size <= kMarkSize) return true;
    const char* bytes = stored + kMarkSize;
    size -= kMarkSize;
    const size_t sourceLength = strnlen(bytes, size);
    const char* target = bytes + std::min(sourceLength + 1, size);
    const size_t targetLength = strnlen(target, sourceLength < size ? size - sourceLength - 1 : 0);
    const bool whole = sourceLength > 0 && targetLength > 0 && sourceLength + targetLength + 2 == size;
    char from[PATH_MAX], to[PATH_MAX];
    if (whole && Join(from, {s_area, "/", bytes}) && Join(to, {s_area, "/", target}) && SameFile(from, to) &&
        unlink(from) == 0)
        HostSafeFileOrder_SyncNow(from);
    return true;
}
}  // namespace

void HostSafeFileMove_Open(const char* area)
{
    s_open = false;
    size_t length = std::strlen(area);
    while (length > 1 && area[length - 1] == '/') --length;
    if (length == 0 || length >= sizeof s_area) return;
    std::memcpy(s_area, area, length);
    s_area[length] = '\0';
    char record[PATH_MAX];
    if (!Join(record, {s_area, kRecord})) return;
    if (FinishLeft(record) && unlink(record) == 0) HostSafeFileOrder_SyncNow(record);
    s_open = true;
}

bool HostSafeFileMove_Record(const char* source, const char* target)
{
    struct stat st;
    char record[PATH_MAX];
    const char* from = s_open.load() ? InArea(source) : nullptr;
    const char* to = s_open.load() ? InArea(target) : nullptr;
    if (!from || !to || lstat(source, &st) != 0 || !S_ISREG(st.st_mode) || !Join(record, {s_area, kRecord}))
        return false;
    // A file the game keeps at the record's name stays: this rename goes unrecorded.
    char head[kMarkSize];
    size_t size = 0;
    if (lstat(record, &st) == 0 && !ReadRecord(record, head, size)) return false;
    const int fd = open(record, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, kMark, kMarkSize) && WriteAll(fd, from, std::strlen(from) + 1) && WriteAll(fd, to, std::strlen(to) + 1) &&
                         fsync(fd) == 0;
    close(fd);
    if (!written) {
        unlink(record);
        return false;
    }
    HostSafeFileOrder_SyncNow(record);
    return true;
}

void HostSafeFileMove_Done()
{
    char record[PATH_MAX];
    if (Join(record, {s_area, kRecord})) unlink(record);
}
