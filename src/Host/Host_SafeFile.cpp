#include "Host/Host_SafeFile.h"
#include "Host/Host_SafeFileApplier.h"
#include "Host/Host_SafeFileCase.h"
#include "Host/Host_SafeFileSave.h"
#include "Host/Host_SafeFileViews.h"
#include "Host/Host_Watchdog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace safe_file {
namespace {
// Names taken by others are passed over; a random part makes each try new.
constexpr int kNameTries = 100;
constexpr size_t kBufferSize = 64 * 1024;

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

// A save holding up to this many bytes keeps them until it is finished
// (by the finisher, while batching); a bigger one writes them to its
// temporary as they come.
constexpr size_t kHeldBytes = 1 << 20;

// Makes the temporary of a save that held its bytes so far, on the caller's
// thread; false, with the error in the handle, when it cannot be made.
bool MakeTemporary(HostSafeFile* file)
{
    int error = EEXIST;
    // A folder a change waiting makes is made first (its temporary is made by the finisher otherwise).
    if (file->madeFolder) Host_SafeFile_Settle(FolderOf(file->temporary).c_str());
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
    if (file->ownerKnown)
        HostSafeFileLedger_KeepOwner(AT_FDCWD, file->temporary.c_str(), file->old.st_uid, file->old.st_gid,
                                     file->old.st_mode);
    return true;
}

// Its temporary was made by this process: a name not made (or given up on) may be another's.
bool Made(const HostSafeFile* file) { return !file->temporary.empty() && !file->deferred && file->folder >= 0; }
}  // namespace

// The bytes to the temporary, or to the pipe or device written in place. A
// temporary written as its bytes come takes room that the held saves before
// it were counted on: its bytes must fit beside theirs, as a held save's do.
bool Put(const HostSafeFile* file, const uint8_t* data, size_t size, int& error)
{
    if (file->temporary.empty() && !file->overwrites) return WriteAllWithoutSignal(file->fd, data, size, error);
    if (!file->temporary.empty() && size > 0 && (error = Room(file, size, 0)) != 0) return false;
    return HostSafeFileLedger_WriteAll(file->fd, data, size, error);
}

// Removes the temporary this process made, in the folder it made it in.
void RemoveMade(const HostSafeFile* file)
{
    if (Made(file)) unlinkat(file->folder, BaseName(file->temporary).c_str(), 0);
}

void LetGoMadeFolder(HostSafeFile* file)
{
    if (!file->madeFolder) return;
    Batch& batch = TheBatch();
    const std::lock_guard<std::mutex> hold(batch.lock);
    std::vector<FolderHold> holds{std::move(file->madeFolder)};
    LetGo(batch, holds);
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
    // Where a change waiting makes its folder, the file system is asked of the one it will lie in.
    const std::string folder = FolderOf(file->temporary);
    if (statvfs((file->madeFolder ? FolderOnDisk(folder) : folder).c_str(), &disk) != 0 || disk.f_frsize == 0)
        return 0;
    const bool root = geteuid() == 0;
    const unsigned long long blocks = root ? disk.f_bfree : disk.f_bavail;
    const unsigned long long files = root ? disk.f_ffree : disk.f_favail;
    if ((size + disk.f_frsize - 1) / disk.f_frsize > blocks || (disk.f_files != 0 && files == 0)) return ENOSPC;
    return 0;
}
}  // namespace safe_file

using namespace safe_file;

HostSafeFile* Host_SafeFile_Begin(const char* path, std::string& reason)
{
    if (!path || !path[0]) {
        reason = "no file name";
        return nullptr;
    }
    // A failure found in this step refuses the save before anything else does.
    if (Refusal(TheBatch()) == kDroppedReason) {
        reason = kDroppedReason;
        return nullptr;
    }
    auto* file = new HostSafeFile;
    file->given = path;
    // What the game sees at the name, where the changes waiting or its
    // folder's copy tell it, is not looked up on the disk, whose lookups there
    // may wait for the changes under way: nothing, a file (one a change waiting
    // leaves there, the game's own, or one the copy holds, as writable as it was
    // read), or a folder. Another program's change to it meanwhile is found as
    // the save is put at its name.
    int refused = 0;
    bool told = true;
    switch (SeenAt(path)) {
    case Seen::None: break;
    case Seen::Left: file->replaces = true; break;
    case Seen::File:
        file->replaces = true;
        if (HostSafeFileFacts facts; Host_SafeFile_Facts(path, facts) && !facts.writable) refused = EACCES;
        break;
    case Seen::Folder: refused = EISDIR; break;
    default: told = false;
    }
    // A name in a folder a change waiting makes (or destroys, or none in
    // one made): no disk holds that folder as the game sees it.
    Reached changed;
    const bool inChanged = told && KeyOf(path, changed) && changed.device == 0;
    if (inChanged && changed.folder == 0) refused = ENOENT;
    file->target = told ? path : Target(path);
    const size_t slash = file->target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file->target.substr(0, slash + 1);
    const std::string name = file->target.substr(slash == std::string::npos ? 0 : slash + 1);
    if (!told) {
        struct stat& old = file->old;
        const bool exists = stat(file->target.c_str(), &old) == 0;
        if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) return OpenInPlace(file, reason);
        file->replaces = file->ownerKnown = exists && S_ISREG(old.st_mode);
        // A folder at the name cannot be replaced, and a file that the user may
        // not write (made read-only) is kept, as a write in place would be
        // refused: both are refused before any byte is written.
        if (exists && !file->replaces) refused = EISDIR;
        if (file->replaces && faccessat(AT_FDCWD, file->target.c_str(), W_OK, AT_EACCESS) != 0) refused = errno;
    }
    // So is a save into a folder that is missing, or that no file may be made
    // in (a read-only disk), looked up without making anything there.
    const std::string folderPath = folder.empty() ? "." : folder;
    struct stat at;
    if (!refused && !inChanged && stat(folderPath.c_str(), &at) != 0) refused = errno;
    if (!refused && !inChanged && !S_ISDIR(at.st_mode)) refused = ENOTDIR;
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
    if (inChanged) {
        // Its folder stays told apart while the save is held, whatever the finisher makes meanwhile.
        file->temporary = TemporaryName(folder, name);
        file->deferred = true;
        KeyOf(path, file->reached, &file->madeFolder);
        return file;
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
    // Its temporary made, its folder is on the disk.
    LetGoMadeFolder(file);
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
    LetGoMadeFolder(file);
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
