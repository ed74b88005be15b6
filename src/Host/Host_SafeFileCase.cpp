#include "Host/Host_SafeFileCase.h"

#include "Host/Host_SafeFileMirror.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {
// File systems whose every folder takes names apart from their case as one.
constexpr uint32_t kFoldingFileSystems[] = {
    MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC,
    0x5346544e,  // NTFS
    0x7366746e,  // NTFS (the newer driver)
    0xFF534D42,  // SMB (CIFS)
    0xFE534D42,  // SMB2
    0x482b,      // HFS+
};
// Folders asked about are kept, up to so many.
constexpr size_t kKept = 4096;

bool AskTheDisk(const std::string& folder)
{
#ifdef QS_HOLD_DISK_HOOK
    // Test builds stand in for a folder that folds case (none can be made
    // where the kernel lacks the tables for it): one whose path holds
    // $QS_FOLDS_CASE.
    const char* standIn = std::getenv("QS_FOLDS_CASE");
    if (standIn && standIn[0] && folder.find(standIn) != std::string::npos) return true;
#endif
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool folds = false;
    struct statfs disk {};
    if (fstatfs(fd, &disk) == 0)
        for (const uint32_t type : kFoldingFileSystems) folds = folds || uint32_t(disk.f_type) == type;
    int flags = 0;
    if (!folds && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) folds = (flags & FS_CASEFOLD_FL) != 0;
    close(fd);
    return folds;
}
}  // namespace

bool HostSafeFile_FoldsCase(const std::string& folder, dev_t device, ino_t inode)
{
    static std::mutex lock;
    static auto* known = new std::unordered_map<uint64_t, bool>;  // by device and inode, folded together
    const uint64_t key = (uint64_t(device) << 40) ^ uint64_t(inode);
    {
        const std::lock_guard<std::mutex> hold(lock);
        const auto at = known->find(key);
        if (at != known->end()) return at->second;
    }
    const bool folds = AskTheDisk(folder);
    const std::lock_guard<std::mutex> hold(lock);
    if (known->size() >= kKept) known->clear();
    known->emplace(key, folds);
    return folds;
}

std::string HostSafeFile_NameKey(const std::string& name, bool folds)
{
    return folds ? HostSafeFile_Folded(name) : name;
}
