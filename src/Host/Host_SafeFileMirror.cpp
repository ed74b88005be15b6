#include "Host/Host_SafeFileMirror.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

const char kHostSafeFileWideName[] = "/";

std::string HostSafeFile_Folded(const std::string& name)
{
    std::string folded;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) return kHostSafeFileWideName;
        folded += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return folded;
}

namespace {
// What name reaches, of the type its listing gave: mostly one question to
// the disk, as a folder of many names is read at a step's end.
HostSafeFileFacts FactsOf(int folder, const char* name, unsigned char type)
{
    HostSafeFileFacts facts;
    struct stat st;
    if (type != DT_LNK) facts.reached = DTTOIF(type);
    else if (fstatat(folder, name, &st, 0) == 0) facts.reached = st.st_mode & S_IFMT;
    if (!facts.reached) return facts;  // a link that leads nowhere
    if (faccessat(folder, name, R_OK | W_OK, 0) == 0) {
        facts.readable = S_ISREG(facts.reached);
        facts.writable = true;
        return facts;
    }
    if (errno == ENOENT) return {};  // gone since it was listed
    facts.readable = S_ISREG(facts.reached) && faccessat(folder, name, R_OK, 0) == 0;
    facts.writable = faccessat(folder, name, W_OK, 0) == 0;
    return facts;
}
}  // namespace

bool HostSafeFileMirror_Read(const std::string& folder, dev_t device, ino_t inode, size_t room,
                             HostSafeFileMirror& mirror)
{
    // Read without changing its access time: that change would wait for the disk's journal.
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int fd = open(folder.c_str(), kFlags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = open(folder.c_str(), kFlags);
    if (fd < 0) return false;
    struct stat st;
    DIR* listing = fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode ? fdopendir(fd) : nullptr;
    if (!listing) {
        close(fd);
        return false;
    }
    bool whole = true;
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // A disk whose listing gives no types (some network disks) is asked for each, now, while it answers.
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN && fstatat(dirfd(listing), name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            type = IFTODT(st.st_mode);
        if (type == DT_UNKNOWN || !HostSafeFileMirror_Put(mirror, name, type, room)) {
            whole = false;
            break;
        }
    }
    whole = whole && errno == 0;
    // Looked up now, while nothing of this process changes the folder: later
    // lookups of names not cached would wait for the changes it will have there.
    for (auto at = mirror.names.begin(); whole && at != mirror.names.end(); ++at)
        mirror.facts[at->first] = FactsOf(dirfd(listing), at->first.c_str(), at->second);
    closedir(listing);
    return whole;
}

bool HostSafeFileMirror_Facts(const HostSafeFileMirror& mirror, const std::string& name, HostSafeFileFacts& facts)
{
    const auto at = mirror.facts.find(name);
    if (at == mirror.facts.end()) return false;
    facts = at->second;
    return true;
}

int HostSafeFileMirror_Find(const HostSafeFileMirror& mirror, const std::string& name)
{
    if (!mirror.folds) {
        const auto at = mirror.names.find(name);
        return at == mirror.names.end() ? -1 : at->second;
    }
    const std::string folded = HostSafeFile_Folded(name);
    if (folded == kHostSafeFileWideName) return DT_UNKNOWN;
    const auto at = mirror.names.find(name);
    if (at != mirror.names.end()) return at->second;
    return mirror.folded.count(folded) ? DT_UNKNOWN : -1;
}

bool HostSafeFileMirror_Put(HostSafeFileMirror& mirror, const std::string& name, unsigned char type, size_t room)
{
    const std::string folded = mirror.folds ? HostSafeFile_Folded(name) : std::string();
    if (folded == kHostSafeFileWideName) return false;
    mirror.facts.erase(name);
    const auto [at, made] = mirror.names.emplace(name, type);
    if (!made) {
        at->second = type;
        return true;
    }
    if (mirror.folds) ++mirror.folded[folded];
    return mirror.names.size() <= room;
}

bool HostSafeFileMirror_Take(HostSafeFileMirror& mirror, const std::string& name, unsigned char& type)
{
    type = DT_UNKNOWN;
    const auto at = mirror.names.find(name);
    if (at == mirror.names.end()) return false;
    type = at->second;
    mirror.names.erase(at);
    mirror.facts.erase(name);
    if (!mirror.folds) return true;
    const auto folded = mirror.folded.find(HostSafeFile_Folded(name));
    if (--folded->second > 0) return false;
    mirror.folded.erase(folded);
    return true;
}
