#include "Host/Host_Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Host/Host_Log.h"
#include "Host/Host_SafeFile.h"
#include "Host/Host_SafeFileOrder.h"

namespace {
uint32_t AttributesOf(mode_t mode, const char* name, bool writable)
{
    uint32_t bits = 0;
    if (S_ISDIR(mode)) bits |= HOST_ATTR_FOLDER;
    else if (S_ISREG(mode)) bits |= HOST_ATTR_ARCHIVE;
    else bits |= HOST_ATTR_SYSTEM;
    if (name[0] == '.') bits |= HOST_ATTR_HIDDEN;
    if (!writable) bits |= HOST_ATTR_READONLY;
    return bits;
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash && slash[1] ? slash + 1 : path;
}

// The bytes of the character at text: a UTF-8 sequence, or one byte that
// begins none.
size_t CharacterLength(const char* text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
    return n;
}

// * any run of characters, ? one character; every other byte is itself.
bool Matches(const char* pattern, const char* name)
{
    const char* afterStar = nullptr;  // the pattern after the last * passed
    const char* starTook = nullptr;   // where the name stood when that * began
    while (*name) {
        if (*pattern == '*') {
            afterStar = ++pattern;
            starTook = name;
        } else if (*pattern == '?') {
            ++pattern;
            name += CharacterLength(name);
        } else if (*pattern == *name) {
            ++pattern;
            ++name;
        } else if (afterStar) {
            // The last * takes one more character, and the rest tries again.
            starTook += CharacterLength(starTook);
            name = starTook;
            pattern = afterStar;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return !*pattern;
}

// Entries of an open folder by name, "." and ".." left out.
std::vector<std::string> Names(DIR* dir)
{
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    return names;
}

}  // namespace

bool Host_RemoveTreeAt(int parent, const char* name)
{
    struct stat st;
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return unlinkat(parent, name, 0) == 0;
    // A folder without write permission could not give up its entries.
    if (!(st.st_mode & S_IWUSR)) fchmodat(parent, name, st.st_mode | S_IWUSR | S_IXUSR, 0);
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    bool ok = true;
    for (const std::string& entry : Names(dir)) {
        if (!(ok = Host_RemoveTreeAt(dirfd(dir), entry.c_str()))) break;
    }
    closedir(dir);
    return ok && unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

uint32_t Host_FileAttributes(const char* path)
{
    struct stat st;
    if (!path || !path[0]) return 0;
    // As the folder's listing tells it, where that is told without the disk.
    if (HostSafeFileFacts facts; Host_SafeFile_Facts(path, facts))
        return facts.reached ? AttributesOf(facts.reached, BaseName(path), facts.writable) : 0;
    // A folder a change waiting makes is one the game may write in.
    if (Host_SafeFile_Seen(path) == HostSafeFileSeen::Folder) return AttributesOf(S_IFDIR, BaseName(path), true);
    // A change waiting leaves a file the game may write, or nothing, as the listing tells it.
    if (const int known = Host_SafeFile_Known(path); known >= 0)
        return known ? AttributesOf(S_IFREG, BaseName(path), true) : 0;
    Host_SafeFile_Settle(path);
    if (stat(path, &st) != 0) return 0;
    return AttributesOf(st.st_mode, BaseName(path), access(path, W_OK) == 0);
}

bool Host_FindFiles(const char* folder, const char* pattern,
                    void (*visit)(const char* name, uint32_t attributes, void* user), void* user)
{
    if (!folder || !pattern) return false;
    const char* path = folder[0] ? folder : ".";
    std::vector<std::pair<std::string, uint32_t>> found;
    // Where the game's changes wait in the folder, its names are told without
    // the disk, whose lookups there may wait for those changes.
    std::vector<HostSafeFileEntry> entries;
    const HostSafeFileListing listing = Host_SafeFile_List(path, entries);
    if (listing == HostSafeFileListing::Missing) return false;
    if (listing == HostSafeFileListing::Answered) {
        for (const HostSafeFileEntry& entry : entries) {
            const char* name = entry.name.c_str();
            // A file the game made since is not on the disk yet, or is its own: a file it may write.
            const HostSafeFileFacts facts = entry.facts.value_or(HostSafeFileFacts{S_IFREG, true, true});
            if (facts.reached && Matches(pattern, name))  // not a link that leads nowhere
                found.emplace_back(entry.name, AttributesOf(facts.reached, name, facts.writable));
        }
    } else {
        if (listing == HostSafeFileListing::Settle) Host_SafeFile_Settle(nullptr);
        DIR* dir = opendir(path);
        if (!dir) return false;
        for (const std::string& name : Names(dir)) {
            struct stat st;
            if (!Matches(pattern, name.c_str()) || fstatat(dirfd(dir), name.c_str(), &st, 0) != 0) continue;
            found.emplace_back(name, AttributesOf(st.st_mode, name.c_str(),
                                                  faccessat(dirfd(dir), name.c_str(), W_OK, 0) == 0));
        }
        closedir(dir);
    }
    for (const auto& [name, attributes] : found) visit(name.c_str(), attributes, user);
    return true;
}

namespace {
void LogFolderNotDestroyed(const char* path, const char* reason)
{
    Host_Warn("Error! could not destroy the folder '%s': %s\n", path, reason);
}
}  // namespace

bool Host_DeleteTree(const char* path)
{
    struct stat st;
    // While the runner's steps run, a change of the batch, answered at once.
    if (const int destroyed = Host_SafeFile_DestroyFolder(path); destroyed >= 0) return destroyed == 1;
    if (!path || !path[0] || lstat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // One change, after every change before it: the folder leaves the
    // game's reach in one rename, then what it held is removed.
    if (!Host_SafeFile_ChangeNow(LogFolderNotDestroyed, path)) return false;
    const std::string hidden = Host_SafeFile_HiddenName(path);
    if (rename(path, hidden.c_str()) != 0) return false;
    // Gone from its parent's names on the disk before any later change
    // lasts; what is left of it under the hidden name after a power cut is
    // removed as leftovers are.
    HostSafeFileOrder_SyncNow(path);
    Host_RemoveTreeAt(AT_FDCWD, hidden.c_str());
    return true;
}
