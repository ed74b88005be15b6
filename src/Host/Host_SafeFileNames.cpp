#include "Host/Host_SafeFileNames.h"
#include "Host/Host_Folders.h"
#include "Host/Host_SafeFileCase.h"
#include "Host/Host_SafeFileLedger.h"
#include "Host/Host_SafeFileViews.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace safe_file {
namespace {
constexpr char kSuffix[] = ".qssave";
// The temporary's name keeps this much of the target's, so that it stays
// within the file system's name limit.
constexpr size_t kNameKept = 180;
constexpr int kMaxDepth = 32;

std::atomic<uint64_t> s_counter{0};

// 64 random bits for a temporary's name; where the system has none to give,
// bits that still differ at every call.
uint64_t RandomPart()
{
    uint64_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) == ssize_t(sizeof value)) return value;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec)) ^ (s_counter++ * 0x9E3779B97F4A7C15ull);
}

std::string Hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}
}  // namespace

// The last part of a path.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder of a path, "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& folder)
{
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
        HostSafeFileLedger_Answered();
    }
}

std::string ErrorText(int error)
{
    char text[256];
    return strerror_r(error, text, sizeof text);
}

// The file a save replaces: a symbolic link at the name means the file it names.
std::string Target(const char* path)
{
    struct stat st;
    char resolved[PATH_MAX];
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && realpath(path, resolved)) return resolved;
    return path;
}

// The process id in a temporary's name, or 0 when the name is not one.
pid_t TemporaryOwner(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t suffix = sizeof kSuffix - 1;
    if (name[0] != '.' || length <= suffix || std::strcmp(name + length - suffix, kSuffix) != 0) return 0;
    const std::string stem(name, length - suffix);
    const size_t dot = stem.rfind('.');
    if (dot == std::string::npos || dot == 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(stem.c_str() + dot + 1, &end, 10);
    return pid > 0 && pid <= INT_MAX && *end == '-' ? pid_t(pid) : 0;
}

namespace {
// An ended process that nobody has reaped yet (a zombie) no longer runs.
bool ProcessRuns(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno != EPERM) return false;
    char path[64], stat[512] = {};
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    const ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    // The state follows the name, which is in parentheses and may hold any byte.
    const char* end = n > 0 ? std::strrchr(stat, ')') : nullptr;
    return !(end && end[1] == ' ' && (end[2] == 'Z' || end[2] == 'X'));
}

void RemoveLeftoversIn(int folder, int depth)
{
    DIR* listing = fdopendir(folder);
    if (!listing) {
        close(folder);
        return;
    }
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st;
        if (fstatat(dirfd(listing), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const pid_t owner = S_ISDIR(st.st_mode) || S_ISREG(st.st_mode) ? TemporaryOwner(name) : 0;
        const bool left = owner != 0 && owner != getpid() && !ProcessRuns(owner);
        // A folder left was being destroyed.
        if (left && S_ISDIR(st.st_mode)) Host_RemoveTreeAt(dirfd(listing), name);
        else if (left) unlinkat(dirfd(listing), name, 0);
        else if (S_ISDIR(st.st_mode)) folders.push_back(name);
    }
    if (depth < kMaxDepth) {
        for (const std::string& name : folders) {
            const int sub = openat(dirfd(listing), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) RemoveLeftoversIn(sub, depth + 1);
        }
    }
    closedir(listing);
}
}  // namespace

// What path reaches, links at its last part followed: a file (or a name
// where no file is yet) in a folder, a folder, or nothing (no such folder).
Reach ReachOf(std::string path, Reached& reached)
{
    constexpr int kMaxLinks = 40;
    for (int link = 0; link <= kMaxLinks; ++link) {
        if (path.empty()) return Reach::Nothing;
        if (path.back() == '/') return Reach::Folder;
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name == "." || name == "..") return Reach::Folder;
        if (Reach changed; ReachInFolderChanged(path, folder, name, reached, changed)) return changed;
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Reach::Nothing;
        reached = {st.st_dev, st.st_ino, HostSafeFile_NameKey(name, HostSafeFile_FoldsCase(folder, st.st_dev, st.st_ino))};
        if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return Reach::File;
        if (S_ISDIR(st.st_mode)) return Reach::Folder;
        char target[PATH_MAX];
        const ssize_t length = S_ISLNK(st.st_mode) ? readlink(path.c_str(), target, sizeof target - 1) : -1;
        if (length <= 0) return Reach::File;
        target[length] = '\0';
        path = target[0] == '/' ? std::string(target) : folder + "/" + target;
    }
    return Reach::File;
}

// A temporary's name beside the target; another is tried where it is taken.
std::string TemporaryName(const std::string& folder, const std::string& name)
{
    return folder + "." + name.substr(0, kNameKept) + "." + std::to_string(getpid()) + "-" + Hex(RandomPart()) +
           kSuffix;
}
}  // namespace safe_file

using namespace safe_file;

void Host_SafeFile_RemoveLeftovers(const char* folder)
{
    if (!folder || !folder[0]) return;
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) RemoveLeftoversIn(fd, 0);
}

std::string Host_SafeFile_HiddenName(const char* path)
{
    const std::string text = path;
    const std::string folder = FolderOf(text);
    return TemporaryName(folder == "/" ? "/" : folder + "/", BaseName(text));
}
