/*
 * Mounts a small tmpfs, fills it wholly or to an exact number of free pages, and can turn it
 * read-only. The destructor unmounts it.
 */
#include "support/SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {
constexpr size_t kPage = 4096;
}

SmallDisk::SmallDisk(const std::string& where) : path(where)
{
    std::filesystem::create_directories(path);
    mounted = mount("qs-test", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") == 0;
}

SmallDisk::~SmallDisk()
{
    // Detaching works even while files on the disk are still open.
    if (mounted) umount2(path.c_str(), MNT_DETACH);
}

void SmallDisk::Fill() const
{
    std::ofstream filler(path + "/filler", std::ios::binary);
    const std::string block(kPage, 'f');
    // Flushing each block makes a full disk show at once and end the loop.
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
}

bool SmallDisk::LeaveFree(size_t pages) const
{
    struct statvfs disk {};
    if (statvfs(path.c_str(), &disk) != 0 || disk.f_frsize != kPage || disk.f_bfree < pages) return false;
    // The temporary stream closes at the end of this statement, so the count below sees the whole
    // file. With 1000 pages free and 3 wanted, it writes 997.
    std::ofstream(path + "/filler", std::ios::binary) << std::string((disk.f_bfree - pages) * kPage, 'f');
    return statvfs(path.c_str(), &disk) == 0 && disk.f_bfree == pages;
}

bool SmallDisk::MakeReadOnly() const
{
    // A remount replaces the flags, so the first mount's are given again.
    return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

void SmallDisk_Write(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // write may take only part of the bytes; the loop carries on from there.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
}
