#include "Host/Host_SafeFileLog.h"
#include "Host/Host_Log.h"
#include "Host/Host_SafeFileApplier.h"
#include "Host/Host_SafeFileLogFiles.h"
#include "Host/Host_SafeFileOrder.h"
#include "Host/Host_SafeFileSave.h"
#include "Host/Host_SafeFileViews.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace safe_file {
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
}  // namespace

Batch& TheBatch()
{
    static Batch* batch = new Batch;  // outlives the exit handler that finishes it
    return *batch;
}

// Each change counts for its name and for every name of its folder; one
// added (change 1) tells whether it leaves a file there.
void CountReached(Batch& batch, const Reached& reached, int change, bool there, bool folder)
{
    for (const Reached& key : {reached, Reached{reached.device, reached.folder, kAnyName}}) {
        Batch::Pending& pending = batch.reached[key];
        if (change > 0) {
            pending.there = there;
            pending.folder = folder;
        }
        if ((pending.count += change) <= 0) batch.reached.erase(key);
    }
}

// Each change waiting counts for its names: a rename's source too.
void CountChange(Batch& batch, const Waiting& waiting, int change)
{
    using Kind = HostSafeFileLedgerSave::Kind;
    const Kind kind = waiting.save->kind;
    CountReached(batch, waiting.reached, change, kind != Kind::kDelete && kind != Kind::kDestroyFolder,
                 kind == Kind::kMakeFolder);
    if (waiting.source) CountReached(batch, *waiting.source, change, false);
}

void LetGo(Batch& batch, std::vector<FolderHold>& holds)
{
    for (const FolderHold& hold : holds) {
        if (--hold->holds > 0) continue;
        const auto at = batch.folders.find(hold->path);
        if (at != batch.folders.end() && at->second == hold) batch.folders.erase(at);
    }
    holds.clear();
    batch.folderCount = batch.folders.size();
}

// Whether a save not yet finished may be at the name reached: a wide name
// may be any of its folder's, an ASCII one a wide one's too.
bool MayBePending(const Batch& batch, const Reached& reached)
{
    if (reached.name == kWideName) return batch.reached.count({reached.device, reached.folder, kAnyName}) != 0;
    return batch.reached.count(reached) || batch.reached.count({reached.device, reached.folder, kWideName});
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

void LogDeleteFailure(const char* path, const char* reason) { Host_Warn("Error! could not delete '%s': %s\n", path, reason); }
void LogRenameFailure(const char* path, const char* reason)
{
    Host_Warn("Error! could not rename a file to '%s': %s\n", path, reason);
}

void LogFolderNotMade(const char* path, const char* reason)
{
    Host_Warn("Error! could not create the folder '%s': %s\n", path, reason);
}

void LogFolderNotDestroyed(const char* path, const char* reason)
{
    Host_Warn("Error! could not destroy the folder '%s': %s\n", path, reason);
}

void NoteHolds(Batch& batch)
{
    batch.holds = !batch.saves.empty() || batch.finished != batch.handOffs || !batch.failures.empty() ||
                  !batch.reached.empty();
}

// Under the batch's lock. The step's saves go to the finisher, after those
// handed before; where no thread can be had for it, they are finished here.
// Their folders get mirrors unless the caller waits for them to be finished.
void HandOff(Batch& batch, std::unique_lock<std::mutex>& hold, bool mirror)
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

// Under the batch's lock: hands the step's saves off and waits until every
// save is at its name. Once the process is ending, the end puts them there:
// what waits for them waits for the end (the lock let go meanwhile), so that
// a read after the end began sees every change made before it.
void HandOffAndAwait(Batch& batch, std::unique_lock<std::mutex>& hold)
{
    HandOff(batch, hold, false);
    const uint64_t handOffs = batch.handOffs;
    Await(batch, hold, [&] { return batch.finished >= handOffs; });
    if (!HostSafeFileLedger_Ending() || InChild(batch)) return;
    hold.unlock();
    HostSafeFileLedger_AwaitOver();
    hold.lock();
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

namespace {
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

bool Journal(HostSafeFileLedgerSave::Kind kind, const char* source, const char* target, Reached key,
             std::optional<Reached> sourceKey, HostSafeFileLateFailure report, const std::string& stage,
             bool folds, bool madeAlready)
{
    using Kind = HostSafeFileLedgerSave::Kind;
    std::vector<FolderHold> holds(2);
    if (key.device == 0) KeyOf(target, key, &holds[0]);
    if (sourceKey && sourceKey->device == 0) KeyOf(source, *sourceKey, &holds[1]);
    const uint64_t madeIn = holds[0] ? holds[0]->position : HostSafeFileLedgerSave::kNoFolder;
    if (holds[0] && kind == Kind::kMakeFolder) folds = holds[0]->folds;
    std::erase(holds, nullptr);
    Batch& batch = TheBatch();
    std::unique_lock<std::mutex> hold(batch.lock);
    AwaitRoomInLedger(batch, hold);
    const char* refusal = Refusal(batch);
    HostSafeFileLedgerSave* change = nullptr;
    if (!refusal) {
        // A rename's file gets a second name beside its target as it is staged (Host_SafeFileStage.h).
        const std::string second = kind == Kind::kRename ? Host_SafeFile_HiddenName(target) : stage;
        change = HostSafeFileLedger_NewChange(kind, source, target, second.empty() ? nullptr : second.c_str());
        change->madeIn = madeIn;
        if (!HostSafeFileLedger_Add(change)) {
            HostSafeFileLedger_FreeSave(change);
            change = nullptr;
        }
    }
    if (!change) {
        LetGo(batch, holds);
        ReportAndLetGo(batch, hold);
        if (refusal == kDroppedReason) report(target, refusal);
        return false;
    }
    if ((kind == Kind::kMakeFolder && !madeAlready) || kind == Kind::kDestroyFolder) {
        const FolderHold folder = std::make_shared<FolderChange>();
        *folder = {target, kind == Kind::kMakeFolder, folds, ++batch.folderIds, change->position, 1};
        batch.folders[target] = folder;
        batch.folderCount = batch.folders.size();
        holds.push_back(folder);
    }
    NoteAdded(batch);
    Enter(batch, hold, {target, key, sourceKey, change, report, 0, 0, false, std::move(holds)});
    return true;
}

bool AtOnce(const Batch& batch) { return !batch.on || InChild(batch); }

std::string FolderOnDisk(std::string folder)
{
    Batch& batch = TheBatch();
    const std::lock_guard<std::mutex> hold(batch.lock);
    for (auto made = batch.folders.find(folder); made != batch.folders.end() && made->second->made;
         made = batch.folders.find(folder)) {
        const std::string above = FolderOf(folder);
        if (above == folder) break;
        folder = above;
    }
    return folder;
}
}  // namespace safe_file

using namespace safe_file;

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
    const char* refusal = error ? nullptr : Refusal(batch);
    if (refusal) error = ECANCELED;
    HostSafeFileLedgerSave* save = nullptr;
    if (!error && file->deferred) {
        save = HostSafeFileLedger_NewHeldSave(file->temporary.c_str(), file->target.c_str(), file->pending.data(),
                                              size);
        save->keepsOwner = file->ownerKnown;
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
    std::vector<FolderHold> folders;
    if (file->madeFolder) folders.push_back(std::move(file->madeFolder));
    if (error) {
        LetGo(batch, folders);
        RemoveMade(file);
        ReportAndLetGo(batch, hold);
        reason = error != ECANCELED ? ErrorText(error) : refusal ? refusal : kEnding;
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
        LetGo(batch, earlier.folders);
    }
    const size_t held = file->deferred ? HeldRoom(size) : 0;
    batch.unwritten += held;
    batch.byTarget[file->target] = batch.saves.size();
    batch.bytes += size;
    // Its temporary is made in the folder made for it while that one waits.
    if (!folders.empty()) save->madeIn = folders[0]->position;
    Waiting waiting{file->given, file->reached, std::nullopt, save, lateFailure, size, held, false, std::move(folders)};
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
    if (on) TimeStepsThread();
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

bool Host_SafeFile_ChangeNow(HostSafeFileLateFailure report, const char* path)
{
    // A change before this one that fails as they are finished, or one found
    // failed before in this step, refuses this one.
    Host_SafeFile_Flush();
    const char* refusal = Refusal(TheBatch());
    if (refusal == kDroppedReason && report) report(path, refusal);
    // No log covers a change made at once: none left live may be followed after it.
    if (!refusal) HostSafeFileLogFiles_Settle();
    return !refusal;
}

bool Host_SafeFile_Delete(const char* path)
{
    if (!path || !path[0]) return false;
    Reached key;
    struct stat st;
    if (AtOnce(TheBatch()) || !KeyOf(path, key)) {
        if (!Host_SafeFile_ChangeNow(LogDeleteFailure, path) || unlink(path) != 0) return false;
        HostSafeFileOrder_SyncNow(path);
        return true;
    }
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

namespace {
// The mount of a folder (the one it will lie in where a change waiting
// makes it): false where none can be asked.
bool MountOf(const std::string& folder, struct statx& st)
{
    return statx(AT_FDCWD, FolderOnDisk(folder).c_str(), 0, STATX_MNT_ID, &st) == 0;
}

// Whether the folders of two names lie in one mount, the only place where a
// rename moves a file. Unknown counts as one: the rename tells then.
bool OneMount(const char* from, const char* to)
{
    // Within one folder (most renames) nothing need be asked of the disk.
    const std::string fromFolder = FolderOf(from), toFolder = FolderOf(to);
    if (fromFolder == toFolder) return true;
    struct statx a, b;
    if (!MountOf(fromFolder, a) || !MountOf(toFolder, b)) return true;
    if (a.stx_mask & b.stx_mask & STATX_MNT_ID) return a.stx_mnt_id == b.stx_mnt_id;
    return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor;
}
}  // namespace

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
            // Into a folder destroyed, or none: nothing can be put there.
            if (target.device == 0 && target.folder == 0) return false;
            if (!ThereNow(from, there) || ThereNow(to, taken)) return false;
            // Refused now as the disk would refuse it: found by the finisher,
            // the failure would drop the changes after it.
            if (!OneMount(from, to)) {
                LogRenameFailure(to, ErrorText(EXDEV).c_str());
                return false;
            }
            return Journal(HostSafeFileLedgerSave::kRename, from, to, target, source, LogRenameFailure);
        }
    }
    if (!Host_SafeFile_ChangeNow(LogRenameFailure, to)) return false;
    HostSafeFileOrder order;
    HostSafeFileOrder_Before(order, to, from);
    const bool renamed = HostSafeFileLedger_Rename(from, to) == 0;
    if (renamed) HostSafeFileOrder_After(order, to, from);
    HostSafeFileOrder_Sync(order);
    return renamed;
}

