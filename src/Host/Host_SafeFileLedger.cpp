#include "Host/Host_SafeFileLedger.h"

#include "Host/Host_SafeFileLogFiles.h"
#include "Host/Host_SafeFileOrder.h"
#include "Host/Host_SafeFileStage.h"
#include "Host/Host_Time.h"

#include <fcntl.h>
#include <stdio.h>
#include <limits.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

using Save = HostSafeFileLedgerSave;

namespace {
// The saves, in a ring whose slots are written only once the save they held
// was released: the end reads them while others are added.
constexpr size_t kRing = kHostSafeFileLedgerSaves;
std::atomic<Save*> s_ring[kRing];
// The saves ever added, with kEnding set once the end began (after which
// none is added), and the saves ever released: the ledger holds those between.
constexpr uint64_t kEnding = uint64_t(1) << 63;
std::atomic<uint64_t> s_added{0};
std::atomic<uint64_t> s_released{0};
// The process whose ledger this is: a forked child finishes nothing of it.
std::atomic<pid_t> s_process{0};

// Temporaries of saves begun and not yet added nor abandoned, in slots that
// never move; a slot is free, used, or taken by the end (which removes the file).
constexpr int kFree = 0, kUsed = 1, kTaken = 2;
struct OpenSlot {
    std::atomic<int> state{kFree};
    char* path = nullptr;
};
constexpr size_t kChunkSlots = 256;
constexpr size_t kSlotChunks = 1024;
std::atomic<OpenSlot*> s_slotChunks[kSlotChunks];
std::atomic<size_t> s_slots{0};  // slots ever handed out
std::vector<int>* s_freeSlots = nullptr;
// The temporary being made (under the batch's lock) and the thread making it.
char s_making[PATH_MAX];
std::atomic<int> s_maker{0};

// The end: 0 before, 1 while it runs, 2 once it is over.
std::atomic<int> s_endState{0};
std::atomic<bool> s_gaveUp{false};
std::atomic<int64_t> s_answered{0};
// The saves the end finishes, for the syncers and for its losses' report.
std::atomic<uint64_t> s_endFirst{0};
std::atomic<uint64_t> s_endLast{0};

// The end's syncers: threads that wait until the end begins, then sync the
// temporaries of its saves, each file alone and several at once (the disk
// takes syncs that come together in one go), ahead of the end's renames.
// Never a sync of a whole file system: that would wait for what other
// programs write to the disk too.
int s_wake[2] = {-1, -1};
std::atomic<uint64_t> s_nextToSync{0};

int ThreadId() { return int(gettid()); }

int64_t Milliseconds() { return int64_t(HostTime_MonotonicNanoseconds() / 1000000); }

void PauseMillisecond()
{
    const timespec pause{0, 1000 * 1000};
    nanosleep(&pause, nullptr);
}

// A temporary's bytes with its metadata: the mode and owner it took from the
// file it replaces last as its bytes do (fdatasync need not keep them).
int SyncWhole(int fd) { return fsync(fd) == 0 ? 0 : errno; }

#ifdef QS_HOLD_DISK_HOOK
// Test builds stand in for a disk that stops answering: the end's syncs and
// renames of a target whose path holds $QS_HOLD_DISK never come back. They
// stand in for a slow one too: every rename of a target whose path holds
// $QS_SLOW_DISK, by the end or by the finisher, takes $QS_SLOW_DISK_MS
// milliseconds (default 1) longer, and waits until the file
// $QS_SLOW_DISK_UNTIL exists where that is given. They stand in for a kill
// at any point between the finisher's renames too: past its first
// $QS_STOP_AFTER_RENAMES renames the finisher makes the file $QS_STOPPED and
// renames nothing more. They stand in for a disk that another program fills
// while the finisher has yet to make the temporaries of held saves: the
// finisher makes none until the file $QS_HOLD_MAKING_UNTIL exists. They
// stand in for a device that fails writes: every sync of a temporary whose
// target holds $QS_FAIL_SYNC fails with EIO. And for a disk that cannot
// rename without replacing (some network disks): where $QS_NO_RENAME_NOREPLACE
// is set, such a rename is refused with EINVAL.
char s_held[256];
bool s_noReplaceRefused = false;
char s_failSync[256];
char s_slow[256];
char s_until[PATH_MAX];
int s_slowMilliseconds = 1;
char s_stopped[PATH_MAX];
long s_stopAfter = -1;
std::atomic<long> s_renames{0};
char s_makingUntil[PATH_MAX];

void ReadHold()
{
    const char* held = std::getenv("QS_HOLD_DISK");
    if (held && std::strlen(held) < sizeof s_held) std::strcpy(s_held, held);
    const char* slow = std::getenv("QS_SLOW_DISK");
    if (slow && std::strlen(slow) < sizeof s_slow) std::strcpy(s_slow, slow);
    if (const char* pace = std::getenv("QS_SLOW_DISK_MS")) s_slowMilliseconds = std::atoi(pace);
    const char* until = std::getenv("QS_SLOW_DISK_UNTIL");
    if (until && std::strlen(until) < sizeof s_until) std::strcpy(s_until, until);
    const char* stopped = std::getenv("QS_STOPPED");
    const char* stopAfter = std::getenv("QS_STOP_AFTER_RENAMES");
    if (stopped && stopAfter && std::strlen(stopped) < sizeof s_stopped) {
        std::strcpy(s_stopped, stopped);
        s_stopAfter = std::atol(stopAfter);
    }
    s_noReplaceRefused = std::getenv("QS_NO_RENAME_NOREPLACE") != nullptr;
    const char* failSync = std::getenv("QS_FAIL_SYNC");
    if (failSync && std::strlen(failSync) < sizeof s_failSync) std::strcpy(s_failSync, failSync);
    const char* makingUntil = std::getenv("QS_HOLD_MAKING_UNTIL");
    if (makingUntil && std::strlen(makingUntil) < sizeof s_makingUntil) std::strcpy(s_makingUntil, makingUntil);
}

int SyncFile(int fd, const char* target)
{
    if (s_failSync[0] && std::strstr(target, s_failSync)) return EIO;
    return SyncWhole(fd);
}

void HoldMakingIfAsked()
{
    while (s_makingUntil[0] && access(s_makingUntil, F_OK) != 0) PauseMillisecond();
}

void StopIfAsked()
{
    if (s_stopAfter < 0 || s_renames++ < s_stopAfter) return;
    close(open(s_stopped, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    for (;;) pause();
}

void HoldIfAsked(const char* target)
{
    if (s_held[0] && std::strstr(target, s_held))
        for (;;) pause();
    if (!s_slow[0] || !std::strstr(target, s_slow)) return;
    for (int i = 0; i < s_slowMilliseconds; ++i) PauseMillisecond();
    while (s_until[0] && access(s_until, F_OK) != 0) PauseMillisecond();
}
int RenameNoReplace(const char* from, const char* to)
{
    if (!s_noReplaceRefused) return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    errno = EINVAL;
    return -1;
}
#else
int RenameNoReplace(const char* from, const char* to)
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
int SyncFile(int fd, const char*) { return SyncWhole(fd); }
void ReadHold() {}
void HoldIfAsked(const char*) {}
void HoldMakingIfAsked() {}
void StopIfAsked() {}
#endif

void* Syncer(void*)
{
    char byte;
    while (read(s_wake[0], &byte, 1) != 1)
        if (errno != EINTR) return nullptr;
    const uint64_t last = s_endLast.load();
    for (uint64_t i; (i = s_nextToSync++) < last;) {
        Save* save = s_ring[i % kRing].load();
        if (save->state.load() != Save::kWaiting || save->synced.load()) continue;
        // One into a folder made in the batch waits for the end to stage that folder.
        if (save->folder.load() < 0 && HostSafeFileLedger_Waiting(save->madeIn)) continue;
        HoldIfAsked(save->target);
        // Made here, or by the thread that has it; one finished meanwhile is gone: nothing to sync.
        if (save->made.load() != Save::kMade) HostSafeFileLedger_Make(save);
        else if (HostSafeFileLedger_SyncTemporary(save) == 0) save->synced = true;
    }
    return nullptr;
}

}  // namespace

// A new random part for a temporary whose name is taken: the 16 hexadecimal
// digits before its suffix.
void HostSafeFileLedger_NewName(char* temporary)
{
    static std::atomic<uint64_t> counter{0};
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits))
        bits = uint64_t(HostTime_MonotonicNanoseconds()) ^ (counter++ * 0x9E3779B97F4A7C15ull);
    const size_t length = std::strlen(temporary);
    constexpr size_t kSuffix = sizeof ".qssave" - 1, kDigits = 16;
    if (length < kSuffix + kDigits) return;
    for (size_t i = 0; i < kDigits; ++i, bits >>= 4)
        temporary[length - kSuffix - 1 - i] = "0123456789abcdef"[bits & 15];
}

namespace {

// Where a save's temporary is reached: its name in the folder lent to it, or its path.
struct Place {
    int folder;
    const char* name;
};

Place PlaceOf(const Save* save)
{
    const int folder = save->folder.load();
    if (folder < 0) return {AT_FDCWD, save->temporary};
    const char* slash = std::strrchr(save->temporary, '/');
    return {folder, slash ? slash + 1 : save->temporary};
}

// Syncs the temporary name (in folder, or AT_FDCWD) of a save of target: 0, or the error.
int SyncMade(int folder, const char* name, const char* target)
{
    int fd = openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = openat(folder, name, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = SyncFile(fd, target);
    close(fd);
    HostSafeFileLedger_Answered();
    return error;
}

// The temporary of save made, written and on disk; on failure nothing is left of it.
int MakeTemporary(Save* save)
{
    constexpr int kNameTries = 100;
    int fd = -1;
    // The name changes in place where it is taken: the place's name follows it.
    const Place place = PlaceOf(save);
    for (int attempt = 0; attempt < kNameTries && fd < 0; ++attempt) {
        fd = openat(place.folder, place.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
        if (fd < 0) HostSafeFileLedger_NewName(save->temporary);
    }
    if (fd < 0) return EEXIST;
    if (save->keepsOwner) HostSafeFileLedger_KeepOwner(place.folder, place.name, save->uid, save->gid, save->mode);
    int error = 0;
    // One a later change of its logged pass ends is not synced (Host_SafeFileEnded.h).
    if (HostSafeFileLedger_WriteAll(fd, save->bytes, save->size, error) && !save->passing.load())
        error = SyncFile(fd, save->target);
    if (close(fd) != 0 && !error) error = errno;
    if (error) unlinkat(place.folder, place.name, 0);
    return error;
}

// Started with the ledger's first save, as the end may come where no thread
// can be started (a signal handler).
void StartSyncers()
{
    if (s_wake[0] >= 0 || pipe2(s_wake, O_CLOEXEC) != 0) return;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    for (int i = 0; i < kHostSafeFileSyncers - 1; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &attributes, Syncer, nullptr) != 0) break;
    }
    pthread_attr_destroy(&attributes);
}

void Own()
{
    if (s_process.load() != 0) return;
    s_process = getpid();
    ReadHold();
    StartSyncers();
}

OpenSlot& Slot(size_t index) { return s_slotChunks[index / kChunkSlots].load()[index % kChunkSlots]; }

// A rename's source, whose folder the rename changes too; else null.
const char* SourceOf(const Save* change) { return change->kind == Save::kRename ? change->temporary : nullptr; }

// Waits while another thread has the change in hand (a pass's change the
// end found under way): false when the disk stopped answering meanwhile.
bool AwaitOthers(Save* save, int self)
{
    for (int state = save->state.load(); state > 0 && state != self; state = save->state.load()) {
        if (HostSafeFileLedger_Stalled()) return false;
        PauseMillisecond();
    }
    return true;
}

// Runs step (staging or making) until no other thread has the change in
// hand: its error, or EINPROGRESS when the disk stopped answering meanwhile.
template <typename Step>
int Waited(Step step)
{
    int error;
    while ((error = step()) == EINPROGRESS && !HostSafeFileLedger_Stalled()) PauseMillisecond();
    return error;
}

// One change made, staged before (its error, where staging failed, is its
// failure); one that fails drops the changes after it. The end
// interrupted this thread in the middle of it: it goes on with it.
void FinishOne(Save* save, int self, HostSafeFileOrder& order)
{
    int state = save->state.load();
    if (state != Save::kWaiting && state != self) return;
    if (state == Save::kWaiting && !save->state.compare_exchange_strong(state, self)) return;
    HoldIfAsked(save->target);
    int error = save->staged.load() == Save::kMade ? save->stageError : EINPROGRESS;
    if (save->kind == Save::kSave) {
        const bool made = save->made.load() == Save::kMade && save->error.load() == 0;
        if (!error) error = made ? 0 : save->error.load() ? save->error.load() : EINPROGRESS;
        if (!error && !save->synced.load()) error = HostSafeFileLedger_SyncTemporary(save);
        if (!error) HostSafeFileOrder_Before(order, save->target);
        if (!error) error = HostSafeFileLedger_PutSave(save);
        // ENOENT: the interrupted thread had put it at its name already.
        if (error == ENOENT && made) error = 0;
        if (!error) HostSafeFileOrder_After(order, save->target, nullptr);
        else if (made) HostSafeFileLedger_RemoveTemporary(save);
    } else {
        if (!error) HostSafeFileOrder_Before(order, save->target, SourceOf(save));
        if (!error) error = HostSafeFileLedger_Apply(save);
        if (error == 0) HostSafeFileOrder_After(order, save->target, SourceOf(save));
        // A file deleted meanwhile by another program is gone as the game asked.
        if (error == ENOENT && save->kind == Save::kDelete) error = 0;
    }
    HostSafeFileLedger_Answered();
    if (error) {
        save->failure = error;
        HostSafeFileLedger_DropAfter(save);
    }
    save->state = Save::kDone;
}

// Before the end's own changes: the changes a pass made just before it
// came are synced, so that the pass's log is no longer needed and goes for
// good. False when the disk stopped answering.
bool SettlePass(uint64_t first, uint64_t last, int self, HostSafeFileOrder& order)
{
    for (uint64_t i = first; i < last; ++i)
        if (!AwaitOthers(s_ring[i % kRing].load(), self)) return false;
    bool made = false;
    for (uint64_t i = first; i < last; ++i) {
        const Save* save = s_ring[i % kRing].load();
        if (save->state.load() != Save::kDone || save->failure.load() != 0) continue;
        // What the pass made unsynced, as a later change of it would end it, which may be the end's now.
        if ((save->kind == Save::kSave && save->passing.load()) || (save->kind == Save::kRename && save->fileLoose))
            HostSafeFileLedger_SyncName(save->target);
        if (save->kind == Save::kMakeFolder && save->passing.load() && save->stagedFolder >= 0)
            HostSafeFileOrder_Folder(order, save->stagedFolder);
        HostSafeFileOrder_After(order, save->target, SourceOf(save));
        made = true;
    }
    if (!made) return true;
    HostSafeFileOrder_Sync(order);
    HostSafeFileLogFiles_Retire(false);
    HostSafeFileLogFiles_Settle();
    return true;
}

// Every change left staged in order (folders, then temporaries, then the
// rest: as a pass does), each waited for while another thread has it.
// False when the disk stopped answering.
bool StageAll(uint64_t first, uint64_t last)
{
    const auto each = [&](auto step) {
        for (uint64_t i = first; i < last; ++i) {
            Save* save = s_ring[i % kRing].load();
            if (save->state.load() == Save::kWaiting && Waited([&] { return step(save); }) == EINPROGRESS) return false;
        }
        return true;
    };
    return each([](Save* save) { return save->kind == Save::kMakeFolder ? HostSafeFileStage_Folder(save) : 0; }) &&
           each([](Save* save) {
               if (save->kind != Save::kSave) return 0;
               if (save->folder.load() < 0 && HostSafeFileStage_FolderOf(save) >= 0)
                   save->folder = HostSafeFileStage_FolderOf(save);
               const int error = HostSafeFileLedger_Make(save);
               return error == EINPROGRESS ? error : 0;
           }) &&
           each([](Save* save) { return save->kind == Save::kMakeFolder ? 0 : HostSafeFileStage_Change(save); });
}

// The end's log, of the changes left before the first that cannot be made:
// true once on the disk, false where the end goes without one.
bool LogEnd(uint64_t first, uint64_t last)
{
    static HostSafeFileOrder staged;
    staged.count = 0;
    staged.journaled = true;
    if (!HostSafeFileLogFiles_Ready()) return false;
    uint64_t end = first;
    size_t waiting = 0;
    for (; end < last; ++end) {
        const Save* save = s_ring[end % kRing].load();
        const int state = save->state.load();
        if (state != Save::kWaiting) continue;
        if (save->stageError || (save->kind == Save::kSave && save->error.load())) break;
        if (!HostSafeFileLogFiles_Loggable(save)) return false;
        HostSafeFileStage_Folders(save, staged);
        ++waiting;
    }
    // Nothing left to make (or only what fails at once): nothing to log.
    if (waiting == 0) return true;
    HostSafeFileOrder_Sync(staged);
    if (!HostSafeFileLogFiles_Begin(true)) return false;
    for (uint64_t i = first; i < end; ++i) {
        const Save* save = s_ring[i % kRing].load();
        if (save->state.load() == Save::kWaiting) HostSafeFileLogFiles_Add(true, save);
    }
    return HostSafeFileLogFiles_End(true) == 0;
}

// A change after a failed one: not made, and its temporary, where made, removed.
void Drop(Save* save)
{
    int waiting = Save::kWaiting;
    if (!save->state.compare_exchange_strong(waiting, Save::kDropped)) return;
    // One being made is removed by its maker.
    if (save->kind == Save::kSave && save->made.load() == Save::kMade && save->error.load() == 0)
        HostSafeFileLedger_RemoveTemporary(save);
}

// The temporaries of saves begun and not added: nothing would finish them.
void RemoveOpen(int self)
{
    int maker = s_maker.load();
    while (maker != 0 && maker != self && !HostSafeFileLedger_Stalled()) {
        PauseMillisecond();
        maker = s_maker.load();
    }
    if (maker == self) unlink(s_making);
    const size_t slots = s_slots.load();
    for (size_t i = 0; i < slots; ++i) {
        OpenSlot& slot = Slot(i);
        int used = kUsed;
        if (slot.state.compare_exchange_strong(used, kTaken)) unlink(slot.path);
    }
}
}  // namespace

bool HostSafeFileLedger_WriteAll(int fd, const uint8_t* data, size_t size, int& error, int64_t offset)
{
    while (size > 0) {
        const ssize_t n = offset < 0 ? write(fd, data, size) : pwrite(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= size_t(n);
        if (offset >= 0) offset += n;
    }
    return true;
}

void HostSafeFileLedger_KeepOwner(int folder, const char* name, unsigned uid, unsigned gid, unsigned mode)
{
    // Saves made as another user (root) stay the owner's files where that is allowed. The owner
    // goes first: a change of owner clears set-user/group-id bits. Where the owner cannot be
    // kept, those bits are not given to a file that would then run as us.
    bool sameOwner = uid == geteuid() && gid == getegid();
    if (!sameOwner) sameOwner = fchownat(folder, name, uid, gid, AT_SYMLINK_NOFOLLOW) == 0;
    fchmodat(folder, name, mode & (sameOwner ? 07777 : 01777), 0);
}

int HostSafeFileLedger_PutAtName(int folder, const char* temporary, const char* target)
{
    struct stat old;
    if (stat(target, &old) == 0 && S_ISREG(old.st_mode)) {
        if (faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)) return errno;
        // Its mode or owner may have changed since the save was made.
        struct stat made;
        if (fstatat(folder, temporary, &made, AT_SYMLINK_NOFOLLOW) == 0 &&
            (made.st_mode != old.st_mode || made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
            HostSafeFileLedger_KeepOwner(folder, temporary, old.st_uid, old.st_gid, old.st_mode);
            // On the disk before its name is: a power cut keeps the file's mode with its bytes.
            if (const int error = SyncMade(folder, temporary, target)) return error;
        }
    }
    return renameat(folder, temporary, AT_FDCWD, target) == 0 ? 0 : errno;
}

int HostSafeFileLedger_PutSave(const Save* save)
{
    const Place place = PlaceOf(save);
    return HostSafeFileLedger_PutAtName(place.folder, place.name, save->target);
}

void HostSafeFileLedger_RemoveTemporary(const Save* save)
{
    const Place place = PlaceOf(save);
    unlinkat(place.folder, place.name, 0);
}

Save* HostSafeFileLedger_NewSave(const char* temporary, const char* target)
{
    auto* save = new Save;
    save->temporary = strdup(temporary);
    save->target = strdup(target);
    return save;
}

Save* HostSafeFileLedger_NewHeldSave(const char* temporary, const char* target, const uint8_t* bytes, size_t size)
{
    Save* save = HostSafeFileLedger_NewSave(temporary, target);
    save->bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(save->bytes, bytes, size);
    save->size = size;
    save->made = Save::kUnmade;
    return save;
}

Save* HostSafeFileLedger_NewChange(Save::Kind kind, const char* source, const char* target, const char* stage)
{
    Save* change = HostSafeFileLedger_NewSave(source ? source : "", target);
    change->kind = kind;
    change->synced = true;  // nothing to put on disk ahead of it
    if (stage) change->stage = strdup(stage);
    return change;
}

int HostSafeFileLedger_Apply(const Save* change)
{
    switch (change->kind) {
    case Save::kSave: return HostSafeFileLedger_PutSave(change);
    case Save::kDelete: return unlink(change->target) == 0 ? 0 : errno;
    case Save::kRename: return HostSafeFileLedger_Rename(change->temporary, change->target);
    // Made at its name already where it was staged so.
    case Save::kMakeFolder: return change->direct ? 0 : HostSafeFileLedger_Rename(change->stage, change->target);
    case Save::kDestroyFolder: return HostSafeFileLedger_Rename(change->target, change->stage);
    }
    return EINVAL;
}

int HostSafeFileLedger_Rename(const char* from, const char* to)
{
    if (RenameNoReplace(from, to) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A disk without renames that replace nothing: the views found nothing
    // at the target when the game asked, and no change of the game's comes
    // between (the changes are made in order), so a plain rename, one change
    // to the disk, replaces nothing the game made. Never a link and an
    // unlink: between the two both names would be there.
    struct stat st;
    if (lstat(to, &st) == 0) return EEXIST;
    return rename(from, to) == 0 ? 0 : errno;
}

void HostSafeFileLedger_FreeSave(Save* save)
{
    if (save->ownsFolder) close(save->folder.load());
    if (save->stagedFolder >= 0) close(save->stagedFolder);
    std::free(save->stage);
    std::free(save->temporary);
    std::free(save->target);
    std::free(save->bytes);
    delete save;
}

int HostSafeFileLedger_Make(Save* save)
{
    const int self = ThreadId();
    for (;;) {
        int made = save->made.load();
        if (made == Save::kMade) return save->error.load();
        if (made == Save::kUnmade) {
            if (save->made.compare_exchange_strong(made, self)) break;
            continue;
        }
        // The end interrupted this thread making it: it makes it again.
        if (made == self) break;
        return EINPROGRESS;
    }
    const int error = MakeTemporary(save);
    save->error = error;
    save->synced = error == 0 && !save->passing.load();
    save->made = Save::kMade;
    HostSafeFileLedger_Answered();
    // Replaced or dropped meanwhile: nothing will rename it.
    const int state = save->state.load();
    if (!error && (state == Save::kReplaced || state == Save::kDropped)) HostSafeFileLedger_RemoveTemporary(save);
    return error;
}

void HostSafeFileLedger_BeforeRename(const char* target)
{
    StopIfAsked();
    HoldIfAsked(target);
}

void HostSafeFileLedger_BeforeMaking() { HoldMakingIfAsked(); }

int HostSafeFileLedger_SyncTemporary(const Save* save)
{
    const Place place = PlaceOf(save);
    return SyncMade(place.folder, place.name, save->target);
}

int HostSafeFileLedger_SyncName(const char* path) { return SyncMade(AT_FDCWD, path, path); }

bool HostSafeFileLedger_Add(Save* save)
{
    Own();
    uint64_t added = s_added.load();
    if ((added & kEnding) || added - s_released.load() >= kRing) return false;
    // The slot's save was released before the end could read it.
    save->position = added;
    s_ring[added % kRing] = save;
    // Seen by the end only once counted; fails when the end began meanwhile.
    return s_added.compare_exchange_strong(added, added + 1);
}

void HostSafeFileLedger_PlaceOf(const Save* save, int& folder, const char*& name)
{
    const Place place = PlaceOf(save);
    folder = place.folder;
    name = place.name;
}

Save* HostSafeFileLedger_Waiting(uint64_t position)
{
    const uint64_t added = s_added.load() & ~kEnding;
    return position >= s_released.load() && position < added ? s_ring[position % kRing].load() : nullptr;
}

const Save* HostSafeFileLedger_LastAt(const Save* change, const char* path)
{
    for (uint64_t i = change->position; i-- > s_released.load();) {
        const Save* before = s_ring[i % kRing].load();
        const int state = before->state.load();
        if (before->kind == Save::kDelete || state == Save::kReplaced || state == Save::kDropped ||
            std::strcmp(before->target, path) != 0)
            continue;
        return state == Save::kDone ? nullptr : before;
    }
    return nullptr;
}

bool HostSafeFileLedger_Full() { return (s_added.load() & ~kEnding) - s_released.load() >= kRing; }

bool HostSafeFileLedger_Release(size_t count)
{
    // Once the end began it reads the saves from where the ledger stood.
    if (HostSafeFileLedger_Ending()) return false;
    s_released += count;
    // An end that begins from here on reads the saves after these: an end
    // that began before may still read these, and then they stay.
    return !HostSafeFileLedger_Ending();
}

bool HostSafeFileLedger_Ending() { return (s_added.load() & kEnding) != 0; }

bool HostSafeFileLedger_Claim(Save* save)
{
    if (HostSafeFileLedger_Ending()) return false;
    int waiting = Save::kWaiting;
    return save->state.compare_exchange_strong(waiting, ThreadId());
}

bool HostSafeFileLedger_Replace(Save* save)
{
    int waiting = Save::kWaiting;
    if (!save->state.compare_exchange_strong(waiting, Save::kReplaced)) return false;
    // One being made is removed by its maker.
    if (save->kind == Save::kSave && save->made.load() == Save::kMade && save->error.load() == 0)
        HostSafeFileLedger_RemoveTemporary(save);
    return true;
}

void HostSafeFileLedger_Finished(Save* save)
{
    save->state = Save::kDone;
    HostSafeFileLedger_Answered();
}

void HostSafeFileLedger_DropAfter(const Save* failed)
{
    // The ledger holds every change after the failed one, which is not released yet.
    const uint64_t last = s_added.load() & ~kEnding;
    for (uint64_t i = failed->position + 1; i < last; ++i) Drop(s_ring[i % kRing].load());
}

void HostSafeFileLedger_TellEndLosses(void (*tell)(const Save* change))
{
    if (s_endState.load() != 2) return;
    for (uint64_t i = s_endFirst.load(); i < s_endLast.load(); ++i) {
        Save* change = s_ring[i % kRing].load();
        const bool lost = change->failure.load() != 0 || change->state.load() == Save::kDropped;
        if (lost && !change->told.exchange(true)) tell(change);
    }
}

bool HostSafeFileLedger_Making(const char* temporary)
{
    Own();
    const size_t length = std::strlen(temporary);
    if (length >= sizeof s_making) return !HostSafeFileLedger_Ending();
    std::memcpy(s_making, temporary, length + 1);
    s_maker = ThreadId();
    if (!HostSafeFileLedger_Ending()) return true;
    s_maker = 0;
    return false;
}

int HostSafeFileLedger_Made(bool made, const char* temporary)
{
    int index = -1;
    if (made) {
        if (!s_freeSlots) s_freeSlots = new std::vector<int>;
        if (!s_freeSlots->empty()) {
            index = s_freeSlots->back();
            s_freeSlots->pop_back();
        } else if (s_slots.load() < kSlotChunks * kChunkSlots) {
            index = int(s_slots.load());
            std::atomic<OpenSlot*>& chunk = s_slotChunks[size_t(index) / kChunkSlots];
            if (!chunk.load()) chunk = new OpenSlot[kChunkSlots];
        }
        if (index >= 0) {
            OpenSlot& slot = Slot(size_t(index));
            slot.path = strdup(temporary);
            slot.state = kUsed;
            if (size_t(index) == s_slots.load()) s_slots = size_t(index) + 1;
        }
    }
    s_maker = 0;
    return index;
}

void HostSafeFileLedger_Forget(int slot)
{
    if (slot < 0) return;
    OpenSlot& open = Slot(size_t(slot));
    int used = kUsed;
    // Taken by the end: it removes the file, and its name stays for it.
    if (!open.state.compare_exchange_strong(used, kFree)) return;
    std::free(open.path);
    open.path = nullptr;
    s_freeSlots->push_back(slot);
}

void HostSafeFileLedger_Answered() { s_answered = Milliseconds(); }

int64_t HostSafeFileLedger_LastAnswer() { return s_answered.load(); }

bool HostSafeFileLedger_Stalled() { return Milliseconds() - s_answered.load() > kHostSafeFileStallMilliseconds; }

bool HostSafeFileLedger_Finish()
{
    const pid_t owner = s_process.load();
    if (owner != 0 && owner != getpid()) return true;
    // A road that comes while another starts must not find a stale answer.
    HostSafeFileLedger_Answered();
    int before = 0;
    if (!s_endState.compare_exchange_strong(before, 1)) {
        // Another road out is at it: the process ends once it is done.
        return HostSafeFileLedger_AwaitOver();
    }
    // The saves not yet released, read once no pass can release more (HostSafeFileLedger_Release).
    const uint64_t last = s_added.fetch_or(kEnding) & ~kEnding;
    const uint64_t first = s_released.load();
    s_nextToSync = first;
    s_endFirst = first;
    s_endLast = last;
    if (last > first && s_wake[1] >= 0) {
        const char bytes[kHostSafeFileSyncers] = {};
        if (write(s_wake[1], bytes, sizeof bytes - 1) <= 0) {
            // No syncer woke: the end syncs each save itself.
        }
    }
    const int self = ThreadId();
    // Static: a signal handler's stack may be small.
    static HostSafeFileOrder order;
    order.count = 0;
    order.journaled = true;
    HostSafeFileLogFiles_TakeForEnd();
    bool whole = SettlePass(first, last, self, order) && StageAll(first, last);
    order.journaled = whole && LogEnd(first, last);
    // A change that fails drops those after it (FinishOne): they are passed over.
    for (uint64_t i = first; i < last && whole; ++i) {
        Save* save = s_ring[i % kRing].load();
        whole = AwaitOthers(save, self);
        if (whole) FinishOne(save, self, order);
    }
    if (whole) {
        HostSafeFileOrder_Sync(order);
        bool cut = false;
        for (uint64_t i = first; i < last; ++i) {
            const Save* save = s_ring[i % kRing].load();
            cut = cut || save->failure.load() != 0;
            if (save->kind == Save::kRename && save->state.load() != Save::kWaiting) HostSafeFileStage_Clear(save);
        }
        // What the log holds past a change that failed must never be made.
        if (cut && order.journaled) {
            HostSafeFileLogFiles_Retire(true);
            HostSafeFileLogFiles_Settle();
        }
        HostSafeFileLogFiles_Remove();
        RemoveOpen(self);
    }
    s_gaveUp = !whole;
    s_endState = 2;
    return whole;
}

bool HostSafeFileLedger_Over() { return s_endState.load() == 2; }

bool HostSafeFileLedger_AwaitOver()
{
    while (s_endState.load() != 2 && !HostSafeFileLedger_Stalled()) PauseMillisecond();
    return s_endState.load() == 2 && !s_gaveUp.load();
}
