#include "Host/Host_SafeFile.h"

#include "Host/Host_Folders.h"
#include "Host/Host_Log.h"
#include "Host/Host_SafeFileCase.h"
#include "Host/Host_SafeFileLedger.h"
#include "Host/Host_SafeFileMirror.h"
#include "Host/Host_Time.h"
#include "Host/Host_Watchdog.h"

#include <algorithm>
#include <iterator>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <condition_variable>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <set>
#include <string_view>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {
constexpr char kSuffix[] = ".qssave";
constexpr size_t kBufferSize = 64 * 1024;
// The temporary's name keeps this much of the target's, so that it stays
// within the file system's name limit.
constexpr size_t kNameKept = 180;
constexpr int kMaxDepth = 32;
// Names taken by others are passed over; a random part makes each try new.
constexpr int kNameTries = 100;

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

// The time the steps' thread spends finishing saves (Host_SafeFile_SavingMilliseconds).
struct SavingClock {
    std::mutex lock;
    pthread_t steps{};
    bool stepsKnown = false;
    int depth = 0;       // finishings under way, one inside another
    int64_t began = 0;   // when the outermost began, while depth > 0
    int64_t spent = 0;   // the finishings over
};

SavingClock& TheSavingClock()
{
    static SavingClock* clock = new SavingClock;  // read by the watchdog until the process ends
    return *clock;
}

int64_t NowMilliseconds() { return int64_t(HostTime_MonotonicNanoseconds() / 1000000); }

// A finishing begun at began counts up to now, or up to the stall time past
// its last answer of the disk.
int64_t Counted(int64_t began, int64_t now)
{
    const int64_t answered = std::max(began, HostSafeFileLedger_LastAnswer());
    return std::max<int64_t>(0, std::min(now, answered + kHostSafeFileStallMilliseconds) - began);
}

// Holds the saving clock while the steps' thread finishes saves; other threads
// do not hold the game, and their finishings do not count.
class Finishing {
public:
    Finishing()
    {
        SavingClock& clock = TheSavingClock();
        const std::lock_guard<std::mutex> hold(clock.lock);
        m_counts = clock.stepsKnown && pthread_equal(clock.steps, pthread_self());
        if (m_counts && clock.depth++ == 0) clock.began = NowMilliseconds();
    }
    ~Finishing()
    {
        if (!m_counts) return;
        SavingClock& clock = TheSavingClock();
        const std::lock_guard<std::mutex> hold(clock.lock);
        if (--clock.depth == 0) clock.spent += Counted(clock.began, NowMilliseconds());
    }
    Finishing(const Finishing&) = delete;
    Finishing& operator=(const Finishing&) = delete;

private:
    bool m_counts = false;
};

std::string ErrorText(int error)
{
    char text[256];
    return strerror_r(error, text, sizeof text);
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
    const bool written = HostSafeFileLedger_WriteAll(fd, data, size, error);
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

namespace {
// The file a name reaches, however it is spelled (links, "." and "..",
// doubled slashes): its folder, by device and inode, and its last part as
// the folder compares names (its letters' case folded where the folder folds
// case). Two names that may reach the same file so read alike; those that
// cannot, apart.
struct Reached {
    dev_t device = 0;
    ino_t folder = 0;
    std::string name;
    bool operator==(const Reached&) const = default;
};

struct ReachedHash {
    size_t operator()(const Reached& reached) const
    {
        return std::hash<std::string>()(reached.name) ^ (size_t(reached.folder) * 0x9E3779B97F4A7C15ull) ^
               size_t(reached.device);
    }
};

// No file's name holds a slash or is empty: these stand for all names of a
// folder that folds case with a character past ASCII, and for every name of
// a folder. A folder that folds case may take such a name for another that differs in a
// letter's case or its Unicode normal form, or even for an ASCII one (the
// Kelvin sign for k), by rules of its own that the runner cannot read.
const char* const kWideName = kHostSafeFileWideName;
const char kAnyName[] = "";

// The key of the folder of a name: its Reached with kAnyName.
Reached FolderKey(const Reached& name) { return {name.device, name.folder, kAnyName}; }

enum class Reach { Nothing, File, Folder };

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
}  // namespace

struct HostSafeFile {
    ~HostSafeFile()
    {
        if (folder >= 0) close(folder);
    }
    int fd = -1;
    // The folder its temporary was made in, once made: the temporary is
    // renamed or removed there, also when the folder is moved meanwhile.
    int folder = -1;
    int slot = -1;  // the ledger's record of its temporary, for the end of the process
    int error = 0;  // the first failure, 0 while all is well
    std::string given, target, temporary;  // no temporary: written in place
    bool overwrites = false;  // a regular file written in place: cut to its new length
    // Its temporary is not made yet: the bytes wait in pending.
    bool deferred = false;
    bool replaces = false;  // a file is at the target: old is its state
    struct stat old {};
    Reached reached;
    std::vector<uint8_t> pending;
};

namespace {
// A save waiting for its batch and then for the finisher, its bytes in its
// temporary or, for a small one, held until the finisher makes it; the
// ledger holds it for the end of the process.
struct Waiting {
    std::string given;
    Reached reached;
    // A rename's source: gone once it is made.
    std::optional<Reached> source;
    HostSafeFileLedgerSave* save = nullptr;
    HostSafeFileLateFailure lateFailure = nullptr;
    size_t bytes = 0;
    size_t held = 0;  // the room its held bytes take on the disk, until its temporary is made
    bool replaced = false;  // a later save of its target in the same batch took its place
};

// A save that failed as it was finished, reported by the game's side.
struct LateFailure {
    HostSafeFileLateFailure report;
    std::string path, reason;
};
using LateFailures = std::vector<LateFailure>;

struct Batch {
    std::mutex lock;
    std::condition_variable work;      // saves handed to the finisher
    std::condition_variable progress;  // a pass of the finisher is over
    std::atomic<bool> on{false};
    // Saves in the batch or not yet finished, or failures not yet reported.
    std::atomic<bool> holds{false};
    std::atomic<pid_t> owner{0};  // a forked child finishes nothing of its parent's
    // The saves of the step under way.
    std::vector<Waiting> saves;
    std::unordered_map<std::string, size_t> byTarget;  // target -> index in saves
    size_t bytes = 0;
    // Saves handed to the finisher that it has not taken yet, in the order made.
    std::vector<Waiting> handed;
    uint64_t handOffs = 0;  // batches handed
    uint64_t finished = 0;  // batches whose pass is over
    uint64_t passes = 0;
    // Of the saves handed and not finished (not replaced): their number,
    // their bytes and their targets.
    size_t pendingFiles = 0, pendingBytes = 0;
    // The room the held saves not yet made will take: a save is refused when
    // it would not fit beside them, so that every save answered true lands.
    std::atomic<size_t> unwritten{0};
    std::unordered_map<std::string, int> pendingTargets;
    // What the targets of the changes not finished reach: how many changes
    // wait there, and whether the last of them leaves a file there.
    struct Pending {
        int count = 0;
        bool there = false;
    };
    std::unordered_map<Reached, Pending, ReachedHash> reached;
    // Of each folder (FolderKey): how many changes handed to the finisher
    // are not finished, and while there are any, its mirror where it has one.
    std::unordered_map<Reached, int, ReachedHash> working;
    std::unordered_map<Reached, HostSafeFileMirror, ReachedHash> mirrors;
    LateFailures failures;  // found by the finisher
    // Cuts made: a change that failed at its turn dropped every change after it.
    std::atomic<uint64_t> cuts{0};
    bool finisher = false;  // its thread runs
    bool exitHook = false;
};

Batch& TheBatch()
{
    static Batch* batch = new Batch;  // outlives the exit handler that finishes it
    return *batch;
}

// A save that is done with its temporary (committed, abandoned or refused):
// the end of the process need not remove it any more.
void Forget(HostSafeFile* file)
{
    if (file->slot < 0) return;
    Batch& batch = TheBatch();
    const std::lock_guard<std::mutex> hold(batch.lock);
    HostSafeFileLedger_Forget(file->slot);
    file->slot = -1;
}

constexpr char kEnding[] = "the process is ending";
// A change the game made after one that failed at its turn.
constexpr char kDroppedReason[] = "a change the game made before it failed";
}  // namespace

namespace {
int Room(const HostSafeFile* file, size_t size, size_t freed);

// What the game sees at a name, a link at its last part not followed, told
// without a look on the disk: nothing there, a change waiting leaves a file
// there (Left), or, in a folder with a mirror, what that holds (a file, a
// folder, something other). Disk: only the disk tells (a link, a folder
// without a mirror); Unsure: a name past ASCII may be one a change waiting
// touches. The journal's changes waiting first, then the folder's mirror.
enum class Seen { Disk, Unsure, None, Left, File, Folder, Other };
Seen SeenAt(const char* path);

// The bytes to the temporary, or to the pipe or device written in place. A
// temporary written as its bytes come takes room that the held saves before
// it were counted on: its bytes must fit beside theirs, as a held save's do.
bool Put(const HostSafeFile* file, const uint8_t* data, size_t size, int& error)
{
    if (file->temporary.empty() && !file->overwrites) return WriteAllWithoutSignal(file->fd, data, size, error);
    if (!file->temporary.empty() && size > 0 && (error = Room(file, size, 0)) != 0) return false;
    return HostSafeFileLedger_WriteAll(file->fd, data, size, error);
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

namespace {
// A save holding up to this many bytes keeps them until it is finished
// (by the finisher, while batching); a bigger one writes them to its
// temporary as they come.
constexpr size_t kHeldBytes = 1 << 20;

// A temporary's name beside the target; another is tried where it is taken.
std::string TemporaryName(const std::string& folder, const std::string& name)
{
    return folder + "." + name.substr(0, kNameKept) + "." + std::to_string(getpid()) + "-" + Hex(RandomPart()) +
           kSuffix;
}

// Makes the temporary of a save that held its bytes so far, on the caller's
// thread; false, with the error in the handle, when it cannot be made.
bool MakeTemporary(HostSafeFile* file)
{
    int error = EEXIST;
    file->folder = open(FolderOf(file->temporary).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (file->folder < 0) error = errno;
    if (file->folder >= 0) {
        // A temporary is made and listed in one go: the end of the process
        // either refuses it before it is made or finds it to remove.
        Batch& batch = TheBatch();
        const std::lock_guard<std::mutex> hold(batch.lock);
        for (int attempt = 0; attempt < kNameTries && file->fd < 0 && error == EEXIST; ++attempt) {
            if (attempt > 0) file->temporary = TemporaryName(FolderOf(file->temporary) + "/", BaseName(file->target));
            if (!HostSafeFileLedger_Making(file->temporary.c_str())) {
                error = ECANCELED;
                break;
            }
            file->fd = openat(file->folder, BaseName(file->temporary).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              0666);
            if (file->fd < 0) error = errno;
            file->slot = HostSafeFileLedger_Made(file->fd >= 0, file->temporary.c_str());
        }
    }
    if (file->fd < 0) {
        file->error = error;
        return false;
    }
    file->deferred = false;
    if (file->replaces)
        HostSafeFileLedger_KeepOwner(AT_FDCWD, file->temporary.c_str(), file->old.st_uid, file->old.st_gid,
                                     file->old.st_mode);
    return true;
}

// Its temporary was made by this process: a name not made (or given up on) may be another's.
bool Made(const HostSafeFile* file) { return !file->temporary.empty() && !file->deferred && file->folder >= 0; }

// Removes the temporary this process made, in the folder it made it in.
void RemoveMade(const HostSafeFile* file)
{
    if (Made(file)) unlinkat(file->folder, BaseName(file->temporary).c_str(), 0);
}
}  // namespace

HostSafeFile* Host_SafeFile_Begin(const char* path, std::string& reason)
{
    if (!path || !path[0]) {
        reason = "no file name";
        return nullptr;
    }
    auto* file = new HostSafeFile;
    file->given = path;
    // A name where the game sees nothing is not looked up on the disk.
    const bool fresh = SeenAt(path) == Seen::None;
    file->target = fresh ? path : Target(path);
    const size_t slash = file->target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file->target.substr(0, slash + 1);
    const std::string name = file->target.substr(slash == std::string::npos ? 0 : slash + 1);
    struct stat& old = file->old;
    const bool exists = !fresh && stat(file->target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) return OpenInPlace(file, reason);
    file->replaces = exists && S_ISREG(old.st_mode);
    // A folder at the name cannot be replaced, and a file that the user may
    // not write (made read-only) is kept, as a write in place would be
    // refused: both are refused before any byte is written. So is a save
    // into a folder that is missing, or that no file may be made in (a
    // read-only disk), looked up without making anything there.
    int refused = exists && !file->replaces ? EISDIR : 0;
    if (file->replaces && faccessat(AT_FDCWD, file->target.c_str(), W_OK, AT_EACCESS) != 0) refused = errno;
    const std::string folderPath = folder.empty() ? "." : folder;
    struct stat at;
    if (!refused && stat(folderPath.c_str(), &at) != 0) refused = errno;
    if (!refused && !S_ISDIR(at.st_mode)) refused = ENOTDIR;
    if (refused) {
        reason = ErrorText(refused);
        delete file;
        return nullptr;
    }
    if (HostSafeFileLedger_Ending()) {
        reason = kEnding;
        delete file;
        return nullptr;
    }
    file->reached = {at.st_dev, at.st_ino,
                     HostSafeFile_NameKey(name, HostSafeFile_FoldsCase(folderPath, at.st_dev, at.st_ino))};
    if (faccessat(AT_FDCWD, folderPath.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        const int error = errno;
        if (!file->replaces || (error != EACCES && error != EPERM)) {
            reason = ErrorText(error);
            delete file;
            return nullptr;
        }
        // No temporary may be made in the folder, but the file may be written
        // (checked above): it is written in place, as the user allowed. Its
        // old bytes stay until the first are written; it is cut at the end.
        // The saves made before it are put in place first.
        if (!Host_SafeFile_ChangeNow()) {
            reason = HostSafeFileLedger_Ending() ? kEnding : kDroppedReason;
            delete file;
            return nullptr;
        }
        file->fd = open(file->target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (file->fd < 0) {
            reason = ErrorText(errno);
            delete file;
            return nullptr;
        }
        file->overwrites = true;
        file->pending.reserve(kBufferSize);
        return file;
    }
    file->temporary = TemporaryName(folder, name);
    file->deferred = true;
    // Asked to end from outside, the game's saves go to disk as they are
    // made: its grace counts the making as its own time, as the end will
    // finish what is pending soon.
    if (HostWatchdog_EndRequested() && !MakeTemporary(file)) {
        reason = file->error == ECANCELED ? kEnding : ErrorText(file->error);
        delete file;
        return nullptr;
    }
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
    if (file->deferred) {
        if (file->pending.size() + size <= kHeldBytes) {
            file->pending.insert(file->pending.end(), bytes, bytes + size);
            return true;
        }
        // Too big to hold: written as it comes from here on.
        if (!MakeTemporary(file)) return false;
    }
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
    if (file->deferred && !file->error) MakeTemporary(file);
    const bool inPlace = file->temporary.empty();
    int error = file->error;
    if (!error) Put(file, file->pending.data(), file->pending.size(), error);
    const Finishing finishing;
    if (!error && file->overwrites) {
        const off_t end = lseek(file->fd, 0, SEEK_CUR);
        if (end < 0 || ftruncate(file->fd, end) != 0 || fsync(file->fd) != 0) error = errno;
    }
    if (!error && !inPlace && fsync(file->fd) != 0) error = errno;
    HostSafeFileLedger_Answered();
    if (file->fd >= 0 && close(file->fd) != 0 && !error) error = errno;
    file->fd = -1;
    // The changes waiting in the batch are older: they land first, and once
    // the process is ending nothing lands after them.
    bool dropped = false;
    if (!error && !inPlace && !Host_SafeFile_ChangeNow()) {
        error = ECANCELED;
        dropped = !HostSafeFileLedger_Ending();
    }
    if (!error && !inPlace)
        error = HostSafeFileLedger_PutAtName(file->folder, BaseName(file->temporary).c_str(), file->target.c_str());
    HostSafeFileLedger_Answered();
    if (error) {
        RemoveMade(file);
        Forget(file);
        reason = error != ECANCELED ? ErrorText(error) : dropped ? kDroppedReason : kEnding;
        delete file;
        return false;
    }
    if (inPlace) {
        delete file;
        return true;
    }
    Forget(file);
    // The rename itself lasts once the folder is on disk.
    SyncFolder(FolderOf(file->target));
    delete file;
    return true;
}

void Host_SafeFile_Abandon(HostSafeFile* file)
{
    if (!file) return;
    if (file->fd >= 0) close(file->fd);
    Forget(file);
    RemoveMade(file);
    delete file;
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

namespace {
// A batch holding this many bytes, or saves of this many files, is handed to
// the finisher at once, so that it starts on them while the step goes on.
constexpr size_t kBatchBytes = 1 << 20;
constexpr size_t kBatchFiles = 1000;
// Saves handed to the finisher and not yet finished are bounded: a game that
// saves faster than the disk takes them waits once they hold this many bytes
// or files, so that an end of the process has little to finish and a killed
// one loses little. A game saving big files so waits for each batch of them
// as it is handed over: a kill leaves at most that batch's temporaries.
constexpr size_t kPendingBytes = kBatchBytes;
constexpr size_t kPendingFiles = 4000;

// Each change counts for its name and for every name of its folder; one
// added (change 1) tells whether it leaves a file there.
void CountReached(Batch& batch, const Reached& reached, int change, bool there = true)
{
    for (const Reached& key : {reached, Reached{reached.device, reached.folder, kAnyName}}) {
        Batch::Pending& pending = batch.reached[key];
        if (change > 0) pending.there = there;
        if ((pending.count += change) <= 0) batch.reached.erase(key);
    }
}

// Each change waiting counts for its names: a rename's source too.
void CountChange(Batch& batch, const Waiting& waiting, int change)
{
    CountReached(batch, waiting.reached, change, waiting.save->kind != HostSafeFileLedgerSave::kDelete);
    if (waiting.source) CountReached(batch, *waiting.source, change, false);
}

// Whether a save not yet finished may be at the name reached: a wide name
// may be any of its folder's, an ASCII one a wide one's too.
bool MayBePending(const Batch& batch, const Reached& reached)
{
    if (reached.name == kWideName) return batch.reached.count({reached.device, reached.folder, kAnyName}) != 0;
    return batch.reached.count(reached) || batch.reached.count({reached.device, reached.folder, kWideName});
}

// The room a held save takes on the disk: its bytes in whole blocks.
size_t HeldRoom(size_t size)
{
    constexpr size_t kBlock = 4096;
    return (size + kBlock - 1) / kBlock * kBlock;
}

// Whether a held save's bytes may be written, looked up without making
// anything on the disk: they must not pass the file-size limit, and the disk
// must have room for them and a file beside the held saves not yet written
// (EFBIG or ENOSPC, as a write would say). The held save it takes the place
// of (freed) is no longer counted.
int Room(const HostSafeFile* file, size_t size, size_t freed)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return EFBIG;
    // Read before the free space: a temporary made in between is then
    // counted twice, never not at all.
    const size_t unwritten = TheBatch().unwritten.load();
    size += unwritten > freed ? unwritten - freed : 0;
    struct statvfs disk {};
    if (statvfs(FolderOf(file->temporary).c_str(), &disk) != 0 || disk.f_frsize == 0) return 0;
    const bool root = geteuid() == 0;
    const unsigned long long blocks = root ? disk.f_bfree : disk.f_bavail;
    const unsigned long long files = root ? disk.f_ffree : disk.f_favail;
    if ((size + disk.f_frsize - 1) / disk.f_frsize > blocks || (disk.f_files != 0 && files == 0)) return ENOSPC;
    return 0;
}

// The held room of the save just before in the batch when it is of the same
// target: this save takes its place (Host_SafeFile_CommitInBatch).
// Under the batch's lock: the change just before in the batch is a save of target.
bool SameSaveBefore(const Batch& batch, const std::string& target)
{
    return !batch.saves.empty() && batch.saves.back().save->kind == HostSafeFileLedgerSave::kSave &&
           batch.saves.back().save->target == target;
}

size_t HeldRoomReplaced(const HostSafeFile* file)
{
    Batch& batch = TheBatch();
    const std::lock_guard<std::mutex> hold(batch.lock);
    return SameSaveBefore(batch, file->target) ? batch.saves.back().held : 0;
}

void CountTarget(Batch& batch, const std::string& target, int change)
{
    if ((batch.pendingTargets[target] += change) <= 0) batch.pendingTargets.erase(target);
}

// Not the process that saved (a forked child): it finishes nothing of them.
bool InChild(const Batch& batch)
{
    const pid_t owner = batch.owner.load();
    return owner != 0 && owner != getpid();
}

// A folder of more names has no mirror (its names are looked up on the
// disk), nor have more folders at once.
constexpr size_t kMirrorNames = 1024;
constexpr size_t kMirrors = 16;

// Calls visit(folder key, path) for the names a change makes or takes away:
// its target, and a rename's source.
template <typename Visit>
void ForEachName(const Waiting& waiting, Visit visit)
{
    visit(FolderKey(waiting.reached), waiting.save->target);
    if (waiting.source) visit(FolderKey(*waiting.source), waiting.save->temporary);
}

// Under the batch's lock, which it lets go while it reads them: each folder
// the step's changes touch where the finisher has nothing to do gets its
// mirror, read now, as nothing of this process changes it meanwhile.
void MirrorIdleFolders(Batch& batch, std::unique_lock<std::mutex>& hold)
{
    std::vector<std::pair<Reached, std::string>> idle;
    for (const Waiting& waiting : batch.saves) {
        if (waiting.replaced) continue;
        ForEachName(waiting, [&](const Reached& folder, const char* path) {
            const bool listed = std::any_of(idle.begin(), idle.end(), [&](const auto& f) { return f.first == folder; });
            if (!listed && !batch.working.count(folder) && batch.mirrors.size() + idle.size() < kMirrors)
                idle.emplace_back(folder, FolderOf(path));
        });
    }
    if (idle.empty()) return;
    const uint64_t handOffs = batch.handOffs;
    hold.unlock();
    std::vector<std::pair<Reached, HostSafeFileMirror>> read;
    for (const auto& [folder, path] : idle) {
        HostSafeFileMirror mirror;
        mirror.folds = HostSafeFile_FoldsCase(path, folder.device, folder.folder);
        if (HostSafeFileMirror_Read(path, folder.device, folder.folder, kMirrorNames, mirror))
            read.emplace_back(folder, std::move(mirror));
    }
    hold.lock();
    // Changes handed meanwhile (by another thread) may have changed these folders since they were read.
    if (batch.handOffs != handOffs) return;
    for (auto& [folder, mirror] : read)
        if (!batch.working.count(folder)) batch.mirrors.emplace(folder, std::move(mirror));
}

// A change made in the view of the names of one folder (key): false when
// the view can no longer tell. type is that of a file it renames: taken from
// the view where the file was in that folder, given otherwise (DT_UNKNOWN:
// the disk tells).
bool ViewChange(HostSafeFileMirror& view, const Reached& key, const Waiting& waiting, unsigned char& type)
{
    if (waiting.source && FolderKey(*waiting.source) == key &&
        !HostSafeFileMirror_Take(view, BaseName(waiting.save->temporary), type))
        return false;
    if (FolderKey(waiting.reached) != key) return true;
    const std::string name = BaseName(waiting.save->target);
    unsigned char gone;
    if (waiting.save->kind == HostSafeFileLedgerSave::kDelete) return HostSafeFileMirror_Take(view, name, gone);
    const unsigned char made = waiting.source ? type : static_cast<unsigned char>(DT_REG);
    return HostSafeFileMirror_Put(view, name, made, kMirrorNames);
}

// Under the batch's lock: a change handed to the finisher, made in the
// mirrors of its folders; a mirror that can no longer tell goes.
void Mirror(Batch& batch, const Waiting& waiting)
{
    if (batch.mirrors.empty()) return;
    unsigned char type = DT_UNKNOWN;
    const Reached to = FolderKey(waiting.reached);
    if (waiting.source && FolderKey(*waiting.source) != to) {
        const auto from = batch.mirrors.find(FolderKey(*waiting.source));
        if (from != batch.mirrors.end() && !ViewChange(from->second, from->first, waiting, type))
            batch.mirrors.erase(from);
    }
    const auto at = batch.mirrors.find(to);
    if (at != batch.mirrors.end() && !ViewChange(at->second, to, waiting, type)) batch.mirrors.erase(at);
}

// Each waiting save's temporary synced alone, several at once (the disk takes
// syncs that come together in one go): never a sync of the whole file
// system, which would wait for what other programs write to the same disk.
// The errors, save by save.
struct SyncJob {
    const std::vector<Waiting>* saves;
    std::vector<int>* errors;
    std::atomic<size_t> next{0};
};

void* SyncSome(void* argument)
{
    SyncJob& job = *static_cast<SyncJob*>(argument);
    for (size_t i; (i = job.next++) < job.saves->size();) {
        HostSafeFileLedgerSave* save = (*job.saves)[i].save;
        // Replaced, or taken by the end of the process begun meanwhile; a delete or rename has nothing to sync.
        if (save->state.load() != HostSafeFileLedgerSave::kWaiting || save->kind != HostSafeFileLedgerSave::kSave)
            continue;
        // A held save's temporary is made and synced here.
        int error = HostSafeFileLedger_Make(save);
        if (error == EINPROGRESS) continue;
        // Its bytes are on the disk now, or will never be.
        TheBatch().unwritten -= (*job.saves)[i].held;
        if (!error && !save->synced.load()) {
            error = HostSafeFileLedger_SyncTemporary(save);
            save->synced = error == 0;
        }
        (*job.errors)[i] = error;
    }
    return nullptr;
}

std::vector<int> SyncTemporaries(const std::vector<Waiting>& saves)
{
    HostSafeFileLedger_BeforeMaking();
    std::vector<int> errors(saves.size(), 0);
    SyncJob job{&saves, &errors};
    std::vector<pthread_t> helpers;
    const size_t wanted = std::min<size_t>(saves.size(), kHostSafeFileSyncers) - 1;
    for (pthread_t thread; helpers.size() < wanted && pthread_create(&thread, nullptr, SyncSome, &job) == 0;)
        helpers.push_back(thread);
    SyncSome(&job);
    for (const pthread_t helper : helpers) pthread_join(helper, nullptr);
    return errors;
}

// The folders of a pass's saves, each opened once and lent to its saves
// (HostSafeFileLedgerSave::folder): a temporary is made, synced, renamed
// and removed in the folder it was made in, also when that folder is moved
// meanwhile. Folders past the first kLentFolders are reached by their paths.
class LentFolders {
public:
    explicit LentFolders(const std::vector<Waiting>& saves)
    {
        constexpr size_t kLentFolders = 64;
        std::unordered_map<std::string, int> byPath;
        for (const Waiting& waiting : saves) {
            // A save that opened its folder as it made its temporary keeps it.
            if (waiting.save->kind != HostSafeFileLedgerSave::kSave || waiting.save->folder.load() >= 0) continue;
            const std::string folder = FolderOf(waiting.save->temporary);
            auto at = byPath.find(folder);
            if (at == byPath.end()) {
                const int fd =
                    m_opened.size() < kLentFolders ? open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
                if (fd >= 0) m_opened.push_back(fd);
                at = byPath.emplace(folder, fd).first;
            }
            waiting.save->folder = at->second;
        }
    }
    // An end of the process begun meanwhile finishes the saves the pass did
    // not claim with the folders lent to them: they stay open for it.
    ~LentFolders()
    {
        if (HostSafeFileLedger_Ending()) return;
        for (const int fd : m_opened) close(fd);
    }
    LentFolders(const LentFolders&) = delete;
    LentFolders& operator=(const LentFolders&) = delete;

private:
    std::vector<int> m_opened;
};

// Takes the batch's lock for a cut. An end of the process that began
// meanwhile may run in a signal handler on the thread that holds it: the
// changes after the failed one are then dropped without the lock, so that
// the end, waiting for the failed change, finds them dropped.
void LockForCut(std::unique_lock<std::mutex>& hold, HostSafeFileLedgerSave* failed)
{
    bool dropped = false;
    while (!hold.try_lock()) {
        if (!dropped && HostSafeFileLedger_Ending()) {
            HostSafeFileLedger_DropAfter(failed);
            HostSafeFileLedger_Finished(failed);
            dropped = true;
        }
        const timespec pause{0, 100 * 1000};
        nanosleep(&pause, nullptr);
    }
    if (dropped) return;
    // Under the lock no change is added: the cut takes exactly those answered before it.
    HostSafeFileLedger_DropAfter(failed);
    HostSafeFileLedger_Finished(failed);
}

// What a pass over saves found: the failures to log, and the change that
// failed at its turn, where one did (kNoCut when none).
constexpr size_t kNoCut = size_t(-1);
struct Pass {
    LateFailures failures;
    size_t cut = kNoCut;
};

// A pass over saves, outside the batch's lock: every temporary on disk, then
// each renamed over its target in the order made, then each folder synced.
// A change that fails stops the pass: the changes after it are dropped
// (LockForCut), and the pass ends holding the batch's lock for the rest of
// the cut (TakeAndFinish). Once the process is ending, its end finishes the
// saves not yet claimed.
Pass FinishSaves(std::unique_lock<std::mutex>& hold, const std::vector<Waiting>& saves)
{
    Pass pass;
    if (HostSafeFileLedger_Ending()) return pass;
    const LentFolders lent(saves);
    const std::vector<int> errors = SyncTemporaries(saves);
    std::set<std::string> folders;
    for (size_t i = 0; i < saves.size() && pass.cut == kNoCut; ++i) {
        HostSafeFileLedgerSave* save = saves[i].save;
        if (!HostSafeFileLedger_Claim(save)) continue;
        HostSafeFileLedger_BeforeRename(save->target);
        const bool saving = save->kind == HostSafeFileLedgerSave::kSave;
        int error = errors[i];
        if (!error) error = HostSafeFileLedger_Apply(save);
        // A file another program deleted meanwhile is gone, as the game asked.
        if (error == ENOENT && save->kind == HostSafeFileLedgerSave::kDelete) error = 0;
        if (!error) {
            folders.insert(FolderOf(save->target));
            if (save->kind == HostSafeFileLedgerSave::kRename) folders.insert(FolderOf(save->temporary));
            HostSafeFileLedger_Finished(save);
            continue;
        }
        // One whose making failed left nothing.
        if (saving && save->error.load() == 0) HostSafeFileLedger_RemoveTemporary(save);
        // The disk failed, or another program changed a name since the game's change was answered.
        save->failure = error;
        save->told = true;
        pass.failures.push_back({saves[i].lateFailure, saves[i].given, ErrorText(error)});
        pass.cut = i;
    }
    for (const std::string& folder : folders) SyncFolder(folder);
    // While the folders lent are open: the temporaries made for the changes dropped are removed there.
    if (pass.cut != kNoCut) LockForCut(hold, saves[pass.cut].save);
    return pass;
}

void NoteHolds(Batch& batch)
{
    batch.holds = !batch.saves.empty() || batch.finished != batch.handOffs || !batch.failures.empty();
}

// Under the batch's lock, after the cut: every change after the failed one
// (the rest of its pass, those handed, the step's) is dropped and logged, and
// nothing of the journal waits any more: the game sees the disk's names.
void DropAllAfterCut(Batch& batch, std::vector<Waiting>& rest)
{
    for (std::vector<Waiting>* changes : {&batch.handed, &batch.saves})
        rest.insert(rest.end(), std::make_move_iterator(changes->begin()), std::make_move_iterator(changes->end()));
    batch.handed.clear();
    batch.saves.clear();
    for (const Waiting& waiting : rest)
        if (!waiting.replaced && !waiting.save->told.exchange(true))
            batch.failures.push_back({waiting.lateFailure, waiting.given, kDroppedReason});
    batch.byTarget.clear();
    batch.bytes = 0;
    batch.pendingFiles = batch.pendingBytes = 0;
    batch.unwritten = 0;
    batch.pendingTargets.clear();
    batch.reached.clear();
    batch.working.clear();
    batch.mirrors.clear();
    batch.finished = batch.handOffs;
    ++batch.cuts;
}

// Takes the saves handed so far and finishes them (the lock is let go
// meanwhile); the ledger lets them go, and those waiting for the pass hear of it.
void TakeAndFinish(Batch& batch, std::unique_lock<std::mutex>& hold)
{
    std::vector<Waiting> saves = std::move(batch.handed);
    batch.handed.clear();
    const uint64_t handOffs = batch.handOffs;
    hold.unlock();
    const Pass pass = FinishSaves(hold, saves);
    bool release = false;
    if (pass.cut != kNoCut) {
        batch.failures.insert(batch.failures.end(), pass.failures.begin(), pass.failures.end());
        std::vector<Waiting> rest(std::make_move_iterator(saves.begin() + ptrdiff_t(pass.cut) + 1),
                                  std::make_move_iterator(saves.end()));
        saves.resize(pass.cut + 1);
        DropAllAfterCut(batch, rest);
        std::move(rest.begin(), rest.end(), std::back_inserter(saves));
        release = HostSafeFileLedger_Release(saves.size());
    } else {
        release = HostSafeFileLedger_Release(saves.size());
        hold.lock();
        for (const Waiting& waiting : saves) {
            if (waiting.replaced) continue;
            --batch.pendingFiles;
            batch.pendingBytes -= waiting.bytes;
            if (waiting.save->kind == HostSafeFileLedgerSave::kSave) CountTarget(batch, waiting.save->target, -1);
            CountChange(batch, waiting, -1);
            ForEachName(waiting, [&](const Reached& folder, const char*) {
                if (--batch.working[folder] > 0) return;
                batch.working.erase(folder);
                batch.mirrors.erase(folder);
            });
        }
        batch.failures.insert(batch.failures.end(), pass.failures.begin(), pass.failures.end());
        batch.finished = handOffs;
    }
    // An end of the process begun meanwhile still reads them.
    if (release)
        for (const Waiting& waiting : saves) HostSafeFileLedger_FreeSave(waiting.save);
    ++batch.passes;
    NoteHolds(batch);
    batch.progress.notify_all();
}

// The finisher: takes the saves handed to it, all that came meanwhile at
// once, and finishes them in the order they were made, while the steps go on.
void* Finisher(void*)
{
    Batch& batch = TheBatch();
    std::unique_lock<std::mutex> hold(batch.lock);
    for (;;) {
        batch.work.wait(hold, [&] { return !batch.handed.empty(); });
        TakeAndFinish(batch, hold);
    }
}

// Under the batch's lock. Starts the finisher; false when no thread can be had.
bool StartFinisher(Batch& batch)
{
    if (batch.finisher) return true;
    // Signals go to the game's threads: a handler that ends the process
    // waits for the finisher's save under way instead of interrupting it.
    sigset_t all, previous;
    sigfillset(&all);
    for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    batch.finisher = pthread_create(&thread, &attributes, Finisher, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return batch.finisher;
}

// Under the batch's lock. The step's saves go to the finisher, after those
// handed before; where no thread can be had for it, they are finished here.
// Their folders get mirrors unless the caller waits for them to be finished.
void HandOff(Batch& batch, std::unique_lock<std::mutex>& hold, bool mirror = true)
{
    if (mirror) MirrorIdleFolders(batch, hold);
    if (batch.saves.empty()) return;
    for (Waiting& waiting : batch.saves) {
        if (waiting.replaced) continue;
        ++batch.pendingFiles;
        batch.pendingBytes += waiting.bytes;
        if (waiting.save->kind == HostSafeFileLedgerSave::kSave) CountTarget(batch, waiting.save->target, 1);
        ForEachName(waiting, [&](const Reached& folder, const char*) { ++batch.working[folder]; });
        Mirror(batch, waiting);
    }
    batch.handed.insert(batch.handed.end(), std::make_move_iterator(batch.saves.begin()),
                        std::make_move_iterator(batch.saves.end()));
    batch.saves.clear();
    batch.byTarget.clear();
    batch.bytes = 0;
    ++batch.handOffs;
    if (StartFinisher(batch)) {
        batch.work.notify_one();
        return;
    }
    const Finishing finishing;
    TakeAndFinish(batch, hold);
}

// Under the batch's lock: waits until done() holds (or the process is
// ending, when the end finishes the saves). The wait is the runner's, not
// the game's (Host_SafeFile_SavingMilliseconds).
template <typename Done>
void Await(Batch& batch, std::unique_lock<std::mutex>& hold, Done done)
{
    if (done() || HostSafeFileLedger_Ending()) return;
    const Finishing finishing;
    batch.progress.wait(hold, [&] { return done() || HostSafeFileLedger_Ending(); });
}

// Under the batch's lock: hands the step's saves off and waits until every
// save is at its name.
void HandOffAndAwait(Batch& batch, std::unique_lock<std::mutex>& hold)
{
    HandOff(batch, hold, false);
    const uint64_t handOffs = batch.handOffs;
    Await(batch, hold, [&] { return batch.finished >= handOffs; });
}

// Lets the batch's lock go and reports the failures the finisher found.
void ReportAndLetGo(Batch& batch, std::unique_lock<std::mutex>& hold)
{
    const LateFailures failures = std::move(batch.failures);
    batch.failures.clear();
    NoteHolds(batch);
    hold.unlock();
    for (const LateFailure& failure : failures)
        if (failure.report) failure.report(failure.path.c_str(), failure.reason.c_str());
}

// Under the batch's lock: a full ledger waits for the finisher to let changes go.
void AwaitRoomInLedger(Batch& batch, std::unique_lock<std::mutex>& hold)
{
    while (HostSafeFileLedger_Full() && !HostSafeFileLedger_Ending()) {
        HandOff(batch, hold);
        const uint64_t passes = batch.passes;
        Await(batch, hold, [&] { return batch.passes != passes; });
    }
}

// Under the batch's lock: a change was added to the ledger.
void NoteAdded(Batch& batch)
{
    if (batch.owner.load() == 0) batch.owner = getpid();
    if (!batch.exitHook) batch.exitHook = std::atexit(Host_SafeFile_Flush) == 0;
}

// Under the batch's lock, which it lets go: the change added to the ledger
// enters the batch after the others; a batch grown past its size goes to the
// finisher, and a step waits while the changes not finished are past their bound.
void Enter(Batch& batch, std::unique_lock<std::mutex>& hold, Waiting waiting)
{
    batch.saves.push_back(std::move(waiting));
    CountChange(batch, batch.saves.back(), 1);
    batch.holds = true;
    if (batch.bytes >= kBatchBytes || batch.saves.size() >= kBatchFiles) HandOff(batch, hold);
    Await(batch, hold, [&] { return batch.pendingBytes < kPendingBytes && batch.pendingFiles < kPendingFiles; });
    ReportAndLetGo(batch, hold);
}
}  // namespace

bool Host_SafeFile_CommitInBatch(HostSafeFile* file, std::string& reason, HostSafeFileLateFailure lateFailure)
{
    if (!file || file->temporary.empty() || !TheBatch().on) return Host_SafeFile_Commit(file, reason);
    int error = file->error;
    size_t size = 0;
    if (file->deferred) {
        // Its bytes go to the finisher, which makes its temporary: this thread makes no call on the folder.
        size = file->pending.size();
        if (!error) error = Room(file, size, HeldRoomReplaced(file));
    } else {
        if (!error) Put(file, file->pending.data(), file->pending.size(), error);
        size = error ? 0 : size_t(lseek(file->fd, 0, SEEK_CUR));
        // Closed before it waits: its sync reopens it by name.
        if (close(file->fd) != 0 && !error) error = errno;
    }
    Batch& batch = TheBatch();
    std::unique_lock<std::mutex> hold(batch.lock);
    if (!error) AwaitRoomInLedger(batch, hold);
    HostSafeFileLedgerSave* save = nullptr;
    if (!error && file->deferred) {
        save = HostSafeFileLedger_NewHeldSave(file->temporary.c_str(), file->target.c_str(), file->pending.data(),
                                              size);
        save->keepsOwner = file->replaces;
        save->uid = file->old.st_uid;
        save->gid = file->old.st_gid;
        save->mode = file->old.st_mode;
    } else if (!error) {
        save = HostSafeFileLedger_NewSave(file->temporary.c_str(), file->target.c_str());
        save->folder = file->folder;
    }
    // Once the process is ending, nothing more will finish this save.
    if (save && !HostSafeFileLedger_Add(save)) {
        HostSafeFileLedger_FreeSave(save);
        error = ECANCELED;
    }
    // Listed as added before it is no longer listed as begun: the end finds it either way.
    HostSafeFileLedger_Forget(file->slot);
    if (error) {
        RemoveMade(file);
        ReportAndLetGo(batch, hold);
        reason = error == ECANCELED ? kEnding : ErrorText(error);
        delete file;
        return false;
    }
    if (!file->deferred) {
        // The save finishes its temporary in the folder it opened.
        save->ownsFolder = true;
        file->folder = -1;
    }
    NoteAdded(batch);
    // A save of the same target just before this one, with no other save
    // between, is dropped: a kill then leaves the saves of a prefix of those
    // made either way. One with saves between stays, so that it lands before them.
    if (SameSaveBefore(batch, file->target)) {
        Waiting& earlier = batch.saves.back();
        HostSafeFileLedger_Replace(earlier.save);
        earlier.replaced = true;
        batch.unwritten -= earlier.held;
        earlier.held = 0;
        CountChange(batch, earlier, -1);
    }
    const size_t held = file->deferred ? HeldRoom(size) : 0;
    batch.unwritten += held;
    batch.byTarget[file->target] = batch.saves.size();
    batch.bytes += size;
    Waiting waiting{file->given, file->reached, std::nullopt, save, lateFailure, size, held};
    delete file;
    Enter(batch, hold, std::move(waiting));
    return true;
}

bool Host_SafeFile_WriteWholeInBatch(const char* path, const void* data, size_t size, std::string& reason,
                                     HostSafeFileLateFailure lateFailure)
{
    HostSafeFile* file = Host_SafeFile_Begin(path, reason);
    if (!file) return false;
    Host_SafeFile_Write(file, data, size);
    return Host_SafeFile_CommitInBatch(file, reason, lateFailure);
}

void Host_SafeFile_BatchSaves(bool on)
{
    if (!on) Host_SafeFile_Flush();
    TheBatch().on = on;
    if (!on) return;
    SavingClock& clock = TheSavingClock();
    const std::lock_guard<std::mutex> hold(clock.lock);
    clock.steps = pthread_self();
    clock.stepsKnown = true;
}

int64_t Host_SafeFile_SavingMilliseconds()
{
    SavingClock& clock = TheSavingClock();
    const std::lock_guard<std::mutex> hold(clock.lock);
    return clock.spent + (clock.depth > 0 ? Counted(clock.began, NowMilliseconds()) : 0);
}

bool Host_SafeFile_SavingStalled()
{
    SavingClock& clock = TheSavingClock();
    const std::lock_guard<std::mutex> hold(clock.lock);
    if (clock.depth == 0) return false;
    const int64_t now = NowMilliseconds();
    return Counted(clock.began, now) < now - clock.began;
}

void Host_SafeFile_HandOff()
{
    Batch& batch = TheBatch();
    if (!batch.holds || InChild(batch)) return;
    std::unique_lock<std::mutex> hold(batch.lock);
    HandOff(batch, hold);
    ReportAndLetGo(batch, hold);
}

void Host_SafeFile_Settle(const char* path)
{
    Batch& batch = TheBatch();
    if (!batch.holds || InChild(batch)) return;
    // Whatever spelling reaches a file being saved waits for it; what may
    // reach a folder (a rename of one, its listing) waits for every save.
    Reached reached;
    const Reach reach = path ? ReachOf(path, reached) : Reach::Folder;
    if (reach == Reach::Nothing) return;
    std::unique_lock<std::mutex> hold(batch.lock);
    if (reach == Reach::File && !MayBePending(batch, reached)) return;
    HandOffAndAwait(batch, hold);
    ReportAndLetGo(batch, hold);
}

void Host_SafeFile_Flush() { Host_SafeFile_Settle(nullptr); }

namespace {
constexpr int kNotPending = -1, kUnsure = -2;

// The name itself, a link at it not followed: its folder and its last part
// folded. False for a name of a folder ("x/", ".", "..") or in none.
bool KeyOf(const char* path, Reached& key)
{
    const std::string text = path;
    if (text.empty() || text.back() == '/') return false;
    const std::string name = BaseName(text);
    struct stat st;
    const std::string folder = FolderOf(text);
    if (name == "." || name == ".." || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    key = {st.st_dev, st.st_ino, HostSafeFile_NameKey(name, HostSafeFile_FoldsCase(folder, st.st_dev, st.st_ino))};
    return true;
}

// Under the batch's lock: what the changes waiting say of a name: 1 that the
// last of them leaves a file there, 0 that it leaves none, kNotPending
// (the disk tells), kUnsure (a name past ASCII may be another of its folder).
int PendingAt(const Batch& batch, const Reached& key)
{
    if (key.name == kWideName) return batch.reached.count({key.device, key.folder, kAnyName}) ? kUnsure : kNotPending;
    if (batch.reached.count({key.device, key.folder, kWideName})) return kUnsure;
    const auto at = batch.reached.find(key);
    return at == batch.reached.end() ? kNotPending : at->second.there ? 1 : 0;
}

Seen FromPending(int known)
{
    return known == kUnsure ? Seen::Unsure : known == kNotPending ? Seen::Disk : known == 1 ? Seen::Left : Seen::None;
}

Seen SeenAt(const char* path)
{
    Batch& batch = TheBatch();
    Reached own;
    if (!path || !path[0] || !batch.holds || InChild(batch) || !KeyOf(path, own)) return Seen::Disk;
    const std::lock_guard<std::mutex> hold(batch.lock);
    const Seen pending = FromPending(PendingAt(batch, own));
    const auto mirror = batch.mirrors.find(FolderKey(own));
    if (pending != Seen::Disk || mirror == batch.mirrors.end()) return pending;
    switch (HostSafeFileMirror_Find(mirror->second, BaseName(path))) {
    case -1: return Seen::None;
    case DT_REG: return Seen::File;
    case DT_DIR: return Seen::Folder;
    case DT_LNK:  // followed on the disk
    case DT_UNKNOWN: return Seen::Disk;
    default: return Seen::Other;
    }
}

// The one answer of what the game sees at path: SeenAt, and where that
// leaves it to the disk, what the changes waiting say of the name a link
// at it reaches.
Seen Look(const char* path)
{
    const Seen seen = SeenAt(path);
    Batch& batch = TheBatch();
    Reached reached;
    if (seen != Seen::Disk || !path || !path[0] || !batch.holds || InChild(batch) ||
        ReachOf(path, reached) != Reach::File)
        return seen;
    const std::lock_guard<std::mutex> hold(batch.lock);
    return FromPending(PendingAt(batch, reached));
}

// Whether something is at path as the game sees it; where that is not told, the disk's answer.
bool ThereNow(const char* path, Seen seen)
{
    struct stat st;
    return seen == Seen::Disk || seen == Seen::Unsure ? lstat(path, &st) == 0 : seen != Seen::None;
}

void LogDeleteFailure(const char* path, const char* reason) { Host_Warn("Error! could not delete '%s': %s\n", path, reason); }
void LogRenameFailure(const char* path, const char* reason)
{
    Host_Warn("Error! could not rename a file to '%s': %s\n", path, reason);
}

// A delete or a rename, after the changes made before it: false once the process is ending.
bool Journal(HostSafeFileLedgerSave::Kind kind, const char* source, const char* target, const Reached& key,
             std::optional<Reached> sourceKey, HostSafeFileLateFailure report)
{
    Batch& batch = TheBatch();
    std::unique_lock<std::mutex> hold(batch.lock);
    AwaitRoomInLedger(batch, hold);
    HostSafeFileLedgerSave* change = HostSafeFileLedger_NewChange(kind, source, target);
    if (!HostSafeFileLedger_Add(change)) {
        HostSafeFileLedger_FreeSave(change);
        ReportAndLetGo(batch, hold);
        return false;
    }
    NoteAdded(batch);
    Enter(batch, hold, {target, key, sourceKey, change, report});
    return true;
}

// Batching is off (the runner's steps have not begun), or the names are not
// a file's in a folder: the change is made at once, after those before it.
bool AtOnce(const Batch& batch) { return !batch.on || InChild(batch); }
}  // namespace

int Host_SafeFile_Known(const char* path)
{
    // What the mirror read of a file it holds is told by Host_SafeFile_Facts.
    const Seen seen = Look(path);
    return seen == Seen::Left ? 1 : seen == Seen::None ? 0 : kNotPending;
}

void Host_SafeFile_SettleToWrite(const char* path)
{
    Host_SafeFile_Settle(path);
    Batch& batch = TheBatch();
    Reached key;
    if (!path || !path[0] || !batch.holds || InChild(batch) || !KeyOf(path, key)) return;
    const std::lock_guard<std::mutex> hold(batch.lock);
    batch.mirrors.erase(FolderKey(key));
}

HostSafeFileSeen Host_SafeFile_Seen(const char* path)
{
    switch (SeenAt(path)) {
    case Seen::None: return HostSafeFileSeen::Nothing;
    case Seen::Left:
    case Seen::File: return HostSafeFileSeen::File;
    case Seen::Folder: return HostSafeFileSeen::Folder;
    case Seen::Other: return HostSafeFileSeen::Other;
    default: return HostSafeFileSeen::Unknown;
    }
}

bool Host_SafeFile_ChangeNow()
{
    // A change before this one that fails as they are finished drops this one too.
    const uint64_t cuts = TheBatch().cuts.load();
    Host_SafeFile_Flush();
    return !HostSafeFileLedger_Ending() && TheBatch().cuts.load() == cuts;
}

bool Host_SafeFile_Delete(const char* path)
{
    if (!path || !path[0]) return false;
    Reached key;
    struct stat st;
    if (AtOnce(TheBatch()) || !KeyOf(path, key)) return Host_SafeFile_ChangeNow() && unlink(path) == 0;
    Seen seen = Look(path);
    if (seen == Seen::Unsure) {
        Host_SafeFile_Settle(path);
        seen = Seen::Disk;
    }
    if (seen == Seen::None || seen == Seen::Folder ||
        (seen == Seen::Disk && (lstat(path, &st) != 0 || S_ISDIR(st.st_mode))))
        return false;
    return Journal(HostSafeFileLedgerSave::kDelete, "", path, key, std::nullopt, LogDeleteFailure);
}

bool Host_SafeFile_Rename(const char* from, const char* to)
{
    if (!from || !from[0] || !to || !to[0]) return false;
    Reached source, target;
    struct stat st;
    if (!AtOnce(TheBatch()) && KeyOf(from, source) && KeyOf(to, target)) {
        Seen there = Look(from), taken = Look(to);
        if (there == Seen::Unsure || taken == Seen::Unsure) {
            Host_SafeFile_Settle(nullptr);
            there = taken = Seen::Disk;
        }
        // A folder moves at once, after every change before it: what lies in it is reached by its new name.
        const bool folder =
            there == Seen::Folder || (there == Seen::Disk && lstat(from, &st) == 0 && S_ISDIR(st.st_mode));
        if (!folder) {
            if (!ThereNow(from, there) || ThereNow(to, taken)) return false;
            return Journal(HostSafeFileLedgerSave::kRename, from, to, target, source, LogRenameFailure);
        }
    }
    return Host_SafeFile_ChangeNow() && HostSafeFileLedger_Rename(from, to) == 0;
}

HostSafeFileListing Host_SafeFile_List(const char* folder, std::vector<HostSafeFileEntry>& entries)
{
    Batch& batch = TheBatch();
    struct stat st;
    if (!folder || !batch.holds || InChild(batch) || stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return HostSafeFileListing::Disk;
    const Reached key{st.st_dev, st.st_ino, kAnyName};
    std::unique_lock<std::mutex> hold(batch.lock);
    if (!batch.reached.count(key)) return HostSafeFileListing::Disk;
    // The names with the changes handed to the finisher: its mirror, or,
    // where the finisher has nothing to do there, the disk's.
    HostSafeFileMirror view;
    const auto mirror = batch.mirrors.find(key);
    if (mirror != batch.mirrors.end()) {
        view = mirror->second;
    } else if (batch.working.count(key)) {
        return HostSafeFileListing::Settle;
    } else {
        view.folds = HostSafeFile_FoldsCase(folder, st.st_dev, st.st_ino);
        const uint64_t handOffs = batch.handOffs;
        hold.unlock();
        const bool read = HostSafeFileMirror_Read(folder, st.st_dev, st.st_ino, kMirrorNames, view);
        hold.lock();
        if (!read || batch.handOffs != handOffs) return HostSafeFileListing::Settle;
    }
    // Then the step's changes, not handed yet.
    for (const Waiting& waiting : batch.saves) {
        unsigned char type = DT_UNKNOWN;
        if (!waiting.replaced && !ViewChange(view, key, waiting, type)) return HostSafeFileListing::Settle;
    }
    for (const auto& name : view.names) {
        // The temporary of a big save, made as its bytes came, is no name of the game's.
        if (TemporaryOwner(name.first.c_str()) == getpid()) continue;
        HostSafeFileFacts facts;
        entries.push_back({name.first, HostSafeFileMirror_Facts(view, name.first, facts) ? std::optional(facts)
                                                                                         : std::nullopt});
    }
    return HostSafeFileListing::Answered;
}

bool Host_SafeFile_Facts(const char* path, HostSafeFileFacts& facts)
{
    Batch& batch = TheBatch();
    Reached own;
    if (!path || !path[0] || !batch.holds || InChild(batch) || !KeyOf(path, own)) return false;
    const std::lock_guard<std::mutex> hold(batch.lock);
    const auto mirror = batch.mirrors.find(FolderKey(own));
    return mirror != batch.mirrors.end() && PendingAt(batch, own) == kNotPending &&
           HostSafeFileMirror_Facts(mirror->second, BaseName(path), facts);
}

std::string Host_SafeFile_HiddenName(const char* path)
{
    const std::string text = path;
    const std::string folder = FolderOf(text);
    return TemporaryName(folder == "/" ? "/" : folder + "/", BaseName(text));
}

bool Host_SafeFile_TargetExists(const char* path)
{
    struct stat st;
    if (!path || !path[0]) return false;
    const Seen seen = Look(path);
    if (seen != Seen::Disk && seen != Seen::Unsure) return seen != Seen::None;
    if (stat(path, &st) == 0) return true;
    Batch& batch = TheBatch();
    if (!batch.holds) return false;
    const std::lock_guard<std::mutex> hold(batch.lock);
    const std::string target = Target(path);
    return batch.byTarget.count(path) || batch.byTarget.count(target) || batch.pendingTargets.count(path) ||
           batch.pendingTargets.count(target);
}

void Host_SafeFile_FinishForExit() { HostSafeFileLedger_Finish(); }

namespace {
// A change the end found failed, or dropped after one that did.
void TellEndLoss(const HostSafeFileLedgerSave* change)
{
    const int failure = change->failure.load();
    const std::string reason = failure ? ErrorText(failure) : kDroppedReason;
    if (change->kind == HostSafeFileLedgerSave::kDelete) LogDeleteFailure(change->target, reason.c_str());
    else if (change->kind == HostSafeFileLedgerSave::kRename) LogRenameFailure(change->target, reason.c_str());
    else Host_Warn("Error! could not save '%s': %s\n", change->target, reason.c_str());
}

std::atomic<bool> s_endLossesTold{false};

// The failures the finisher found that the game's thread has not logged yet:
// the process ends before it would.
void ReportFinishersFailures()
{
    Batch& batch = TheBatch();
    std::unique_lock<std::mutex> hold(batch.lock, std::defer_lock);
    const timespec pause{0, 1000 * 1000};
    while (!hold.try_lock()) {
        if (HostSafeFileLedger_Stalled()) return;
        nanosleep(&pause, nullptr);
    }
    ReportAndLetGo(batch, hold);
}

void* FinishForExitApart(void*)
{
    HostSafeFileLedger_Finish();
    // A thread of its own may log (Host_SafeFile_FinishForExitApart waits for it).
    HostSafeFileLedger_TellEndLosses(TellEndLoss);
    ReportFinishersFailures();
    s_endLossesTold = true;
    return nullptr;
}
}  // namespace

void Host_SafeFile_FinishForExitApart()
{
    // The stall is counted from now: the thread may take a while to start.
    HostSafeFileLedger_Answered();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, FinishForExitApart, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        HostSafeFileLedger_Finish();
        return;
    }
    const timespec pause{0, 1000 * 1000};
    while (!HostSafeFileLedger_Over() && !HostSafeFileLedger_Stalled()) nanosleep(&pause, nullptr);
    // The changes the end lost are logged first; a log that never comes back
    // (held by a thread that no longer runs) holds the end as a disk that
    // stopped answering would, no longer.
    while (HostSafeFileLedger_Over() && !s_endLossesTold.load() && !HostSafeFileLedger_Stalled())
        nanosleep(&pause, nullptr);
}
