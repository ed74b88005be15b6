#pragma once
// The log of what waits: the changes the process made to its files and that
// are not on the disk yet, in the order made (the step's batch, then those
// handed to the applier, Host_SafeFileApplier.h), with what they leave at
// each name for the views (Host_SafeFileViews.h) to answer from.
#include "Host/Host_SafeFile.h"
#include "Host/Host_SafeFileClock.h"
#include "Host/Host_SafeFileLedger.h"
#include "Host/Host_SafeFileMirror.h"
#include "Host/Host_SafeFileNames.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace safe_file {
// A folder made or destroyed by a change not finished, by its path: what the
// names in it and below it are meanwhile (Host_SafeFileViews.h). A folder
// made is new and empty but for the changes waiting in it: its names are
// keyed by a number of its own (device 0) until no change keyed so waits.
struct FolderChange {
    std::string path;
    bool made = false;
    bool folds = false;  // takes names as its parent does (Host_SafeFileCase.h)
    ino_t id = 0;
    uint64_t position = HostSafeFileLedgerSave::kNoFolder;  // its change's place in the ledger
    int holds = 0;  // the changes (and saves begun) that key names by it, or are it
};
using FolderHold = std::shared_ptr<FolderChange>;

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
    std::vector<FolderHold> folders;  // the folders made or destroyed it holds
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
    // Saves in the batch or not yet finished (an end begun finishes those
    // the views keep), or failures not yet reported.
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
        bool folder = false;  // what the last leaves there is a folder
    };
    std::unordered_map<Reached, Pending, ReachedHash> reached;
    // Of each folder (FolderKey): how many changes handed to the finisher
    // are not finished, and while there are any, its mirror where it has one.
    std::unordered_map<Reached, int, ReachedHash> working;
    std::unordered_map<Reached, HostSafeFileMirror, ReachedHash> mirrors;
    // The folders made or destroyed by changes not finished, by path, and
    // how many (read without the lock: none, as a rule, and nothing to ask).
    std::unordered_map<std::string, FolderHold> folders;
    std::atomic<size_t> folderCount{0};
    ino_t folderIds = 0;
    LateFailures failures;  // found by the finisher
    // A cut was made while the step under way ran: the changes the game
    // asks for until it ends are refused (Refusal, Host_SafeFileApplier.h).
    std::atomic<bool> cutInStep{false};
    bool finisher = false;  // its thread runs
    bool exitHook = false;
};

Batch& TheBatch();

inline constexpr char kEnding[] = "the process is ending";
// A change the game made after one that failed at its turn.
inline const char* const kDroppedReason = kHostSafeFileDropped;

// Each change counts for its name and for every name of its folder; one
// added (change 1) tells whether it leaves a file (or a folder) there.
void CountReached(Batch& batch, const Reached& reached, int change, bool there = true, bool folder = false);
// Each change waiting counts for its names: a rename's source too.
void CountChange(Batch& batch, const Waiting& waiting, int change);
void CountTarget(Batch& batch, const std::string& target, int change);
// Under the batch's lock: the holds of folders made or destroyed let go; a
// folder that nothing holds any more is no longer told apart.
void LetGo(Batch& batch, std::vector<FolderHold>& holds);
// Whether a save not yet finished may be at the name reached: a wide name
// may be any of its folder's, an ASCII one a wide one's too.
bool MayBePending(const Batch& batch, const Reached& reached);
// Under the batch's lock: the change just before in the batch is a save of target.
bool SameSaveBefore(const Batch& batch, const std::string& target);
// The held room of the save just before in the batch when it is of the same
// target: this save takes its place (Host_SafeFile_CommitInBatch).
size_t HeldRoomReplaced(const HostSafeFile* file);
// Not the process that saved (a forked child): it finishes nothing of them.
bool InChild(const Batch& batch);
void NoteHolds(Batch& batch);
// The lines a delete or a rename that failed or was dropped is named by, in both logs.
// Without the batch's lock: the folder itself, or, where a change waiting
// makes it, the nearest folder above it already on the disk, in which it
// will lie. Asked of the disk instead, a name not there yet is looked up
// under its parent's lock, which the finisher's change there may hold
// while a busy disk keeps it waiting.
std::string FolderOnDisk(std::string folder);

void LogDeleteFailure(const char* path, const char* reason);
void LogRenameFailure(const char* path, const char* reason);
void LogFolderNotMade(const char* path, const char* reason);
void LogFolderNotDestroyed(const char* path, const char* reason);

// Under the batch's lock. The step's saves go to the finisher, after those
// handed before; where no thread can be had for it, they are finished here.
// Their folders get mirrors unless the caller waits for them to be finished.
void HandOff(Batch& batch, std::unique_lock<std::mutex>& hold, bool mirror = true);
// Under the batch's lock: hands the step's saves off and waits until every
// save is at its name.
void HandOffAndAwait(Batch& batch, std::unique_lock<std::mutex>& hold);
// Lets the batch's lock go and reports the failures the finisher found.
void ReportAndLetGo(Batch& batch, std::unique_lock<std::mutex>& hold);

// A change of names, after the changes made before it: false once the
// process is ending (or refused after a failure found in the step, which
// report is then given). Its keys are taken again holding the folders made
// that they lie in; a folder made (but one made at once, madeAlready) or
// destroyed is told apart by its path from now on. stage: the name a
// folder made waits at or a folder destroyed goes to; folds: a folder
// made takes names as its parent does.
bool Journal(HostSafeFileLedgerSave::Kind kind, const char* source, const char* target, Reached key,
             std::optional<Reached> sourceKey, HostSafeFileLateFailure report, const std::string& stage = "",
             bool folds = false, bool madeAlready = false);
// Batching is off (the runner's steps have not begun), or the process is a
// forked child: a change is made at once, after those before it.
bool AtOnce(const Batch& batch);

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
}  // namespace safe_file
