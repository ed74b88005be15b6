#include "Host/Host_SafeFile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr char kSuffix[] = ".qssave";
constexpr size_t kBufferSize = 64 * 1024;
// The temporary's name keeps this much of the target's, so that it stays
// within the file system's name limit.
constexpr size_t kNameKept = 180;
constexpr int kMaxDepth = 32;

std::atomic<unsigned> s_counter{0};

std::string ErrorText(int error)
{
    char text[256];
    return strerror_r(error, text, sizeof text);
}

bool WriteAll(int fd, const uint8_t* data, size_t size, int& error)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// WriteAll to a pipe or socket written in place: a reader that has gone
// answers EPIPE instead of ending the process with SIGPIPE.
bool WriteAllWithoutSignal(int fd, const uint8_t* data, size_t size, int& error)
{
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigemptyset(&pending);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    const bool written = WriteAll(fd, data, size, error);
    if (!written && error == EPIPE && !wasPending) {
        const timespec now = {0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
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
        if (S_ISDIR(st.st_mode)) {
            folders.push_back(name);
        } else if (S_ISREG(st.st_mode)) {
            const pid_t owner = TemporaryOwner(name);
            if (owner != 0 && owner != getpid() && !ProcessRuns(owner)) unlinkat(dirfd(listing), name, 0);
        }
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

struct HostSafeFile {
    int fd = -1;
    int error = 0;  // the first failure, 0 while all is well
    std::string target, temporary;  // no temporary: a device written in place
    std::vector<uint8_t> pending;
};

namespace {
// The bytes to the temporary, or to the pipe or device written in place.
bool Put(const HostSafeFile* file, const uint8_t* data, size_t size, int& error)
{
    return file->temporary.empty() ? WriteAllWithoutSignal(file->fd, data, size, error)
                                   : WriteAll(file->fd, data, size, error);
}

// A device or pipe at the name (one the user chose) cannot be replaced: it is
// written in place, and opened without waiting for a pipe's reader.
HostSafeFile* OpenInPlace(HostSafeFile* file, std::string& reason)
{
    file->fd = open(file->target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file->fd < 0) {
        reason = ErrorText(errno);
        delete file;
        return nullptr;
    }
    fcntl(file->fd, F_SETFL, fcntl(file->fd, F_GETFL) & ~O_NONBLOCK);
    file->pending.reserve(kBufferSize);
    return file;
}
}  // namespace

HostSafeFile* Host_SafeFile_Begin(const char* path, std::string& reason)
{
    if (!path || !path[0]) {
        reason = "no file name";
        return nullptr;
    }
    auto* file = new HostSafeFile;
    file->target = Target(path);
    const size_t slash = file->target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file->target.substr(0, slash + 1);
    const std::string name = file->target.substr(slash == std::string::npos ? 0 : slash + 1);
    struct stat old;
    const bool exists = stat(file->target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) return OpenInPlace(file, reason);
    const bool replaces = exists && S_ISREG(old.st_mode);
    // A folder at the name cannot be replaced, and a file that the user may
    // not write (made read-only) is kept, as a write in place would be
    // refused: both are refused before any byte is written.
    int refused = exists && !replaces ? EISDIR : 0;
    if (replaces && faccessat(AT_FDCWD, file->target.c_str(), W_OK, AT_EACCESS) != 0) refused = errno;
    if (refused) {
        reason = ErrorText(refused);
        delete file;
        return nullptr;
    }
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && file->fd < 0 && error == EEXIST; ++attempt) {
        file->temporary = folder + "." + name.substr(0, kNameKept) + "." + std::to_string(getpid()) + "-" +
                          std::to_string(s_counter++) + kSuffix;
        file->fd = open(file->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file->fd < 0) error = errno;
    }
    if (file->fd < 0) {
        reason = ErrorText(error);
        delete file;
        return nullptr;
    }
    if (replaces) {
        // Saves made as another user (root) stay the owner's files where that is allowed. The owner
        // goes first: a change of owner clears set-user/group-id bits. Where the owner cannot be
        // kept, those bits are not given to a file that would then run as us.
        bool sameOwner = old.st_uid == geteuid() && old.st_gid == getegid();
        if (!sameOwner) sameOwner = fchown(file->fd, old.st_uid, old.st_gid) == 0;
        fchmod(file->fd, old.st_mode & (sameOwner ? 07777 : 01777));
    }
    file->pending.reserve(kBufferSize);
    return file;
}

bool Host_SafeFile_Write(HostSafeFile* file, const void* data, size_t size)
{
    if (!file || file->error) return false;
    if (size == 0) return true;
    if (!data) {
        file->error = EINVAL;
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (file->pending.size() + size <= kBufferSize) {
        file->pending.insert(file->pending.end(), bytes, bytes + size);
        return true;
    }
    if (!Put(file, file->pending.data(), file->pending.size(), file->error)) return false;
    file->pending.clear();
    if (size >= kBufferSize) return Put(file, bytes, size, file->error);
    file->pending.assign(bytes, bytes + size);
    return true;
}

bool Host_SafeFile_Commit(HostSafeFile* file, std::string& reason)
{
    if (!file) {
        reason = "no file";
        return false;
    }
    const bool inPlace = file->temporary.empty();
    int error = file->error;
    if (!error) Put(file, file->pending.data(), file->pending.size(), error);
    if (!error && !inPlace && fsync(file->fd) != 0) error = errno;
    if (close(file->fd) != 0 && !error) error = errno;
    file->fd = -1;
    if (!error && !inPlace && rename(file->temporary.c_str(), file->target.c_str()) != 0) error = errno;
    if (error) {
        if (!inPlace) unlink(file->temporary.c_str());
        reason = ErrorText(error);
        delete file;
        return false;
    }
    if (inPlace) {
        delete file;
        return true;
    }
    // The rename itself lasts once the folder is on disk.
    const size_t slash = file->target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file->target.substr(0, slash);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    delete file;
    return true;
}

void Host_SafeFile_Abandon(HostSafeFile* file)
{
    if (!file) return;
    close(file->fd);
    if (!file->temporary.empty()) unlink(file->temporary.c_str());
    delete file;
}

bool Host_SafeFile_TargetExists(const char* path)
{
    struct stat st;
    return path && path[0] && stat(path, &st) == 0;
}

bool Host_SafeFile_WriteWhole(const char* path, const void* data, size_t size, std::string& reason)
{
    HostSafeFile* file = Host_SafeFile_Begin(path, reason);
    if (!file) return false;
    Host_SafeFile_Write(file, data, size);
    return Host_SafeFile_Commit(file, reason);
}

void Host_SafeFile_RemoveLeftovers(const char* folder)
{
    if (!folder || !folder[0]) return;
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) RemoveLeftoversIn(fd, 0);
}
