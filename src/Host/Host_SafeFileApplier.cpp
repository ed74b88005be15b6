#include "Host/Host_SafeFileApplier.h"
#include "Host/Host_Log.h"
#include "Host/Host_SafeFileLogFiles.h"
#include "Host/Host_SafeFileOrder.h"
#include "Host/Host_SafeFilePrepare.h"
#include "Host/Host_SafeFileEnded.h"
#include "Host/Host_SafeFileViews.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace safe_file {
namespace {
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

// A pass over saves, outside the batch's lock: every change staged (its
// temporary on disk, synced unless a later change of the pass ends it,
// Host_SafeFileEnded.h), the pass's log written, then each change made in the
// order made, with no sync between (the log finishes any a cut stops), and
// each folder changed synced once at the end; without a log, a folder is
// synced before a change in another is made. A change that fails stops the
// pass: the changes after it are dropped (LockForCut, its log no longer
// followed), and the pass ends holding the batch's lock for the rest of the
// cut (TakeAndFinish). Once the process is ending, its end finishes the
// saves not yet claimed.
Pass FinishSaves(std::unique_lock<std::mutex>& hold, const std::vector<Waiting>& saves)
{
    Pass pass;
    if (HostSafeFileLedger_Ending()) return pass;
    std::unique_ptr<LentFolders> lent;
    const std::vector<size_t> ended = MarkEnded(saves);
    const bool ends = std::any_of(ended.begin(), ended.end(), [](size_t e) { return e != kNotEnded; });
    std::vector<int> errors = Prepare(saves, lent);
    // What is left unsynced leans on the log of the whole pass: a pass cut
    // short before it is made, or without a log, syncs it as any other.
    if (ends && std::any_of(errors.begin(), errors.end(), [](int e) { return e != 0; })) UnmarkEnded(saves, errors);
    if (ends) LoosenEnded(saves);
    HostSafeFileOrder order;
    order.journaled = LogPass(saves, errors);
    if (ends && !order.journaled) UnmarkEnded(saves, errors);
    for (size_t i = 0; i < saves.size() && pass.cut == kNoCut; ++i) {
        HostSafeFileLedgerSave* save = saves[i].save;
        if (!HostSafeFileLedger_Claim(save)) continue;
        HostSafeFileLedger_BeforeRename(save->target);
        const bool saving = save->kind == HostSafeFileLedgerSave::kSave;
        int error = errors[i];
        const char* source = save->kind == HostSafeFileLedgerSave::kRename ? save->temporary : nullptr;
        if (!error) HostSafeFileOrder_Before(order, save->target, source);
        if (!error) error = HostSafeFileLedger_Apply(save);
        // A file another program deleted meanwhile is gone, as the game asked.
        if (error == ENOENT && save->kind == HostSafeFileLedgerSave::kDelete) error = 0;
        if (!error) {
            HostSafeFileOrder_After(order, save->target, source);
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
    // What only a change past the cut would have ended stays: it is synced before its folders are.
    if (pass.cut != kNoCut && ends) SyncEndedBeforeCut(saves, ended, pass.cut);
    HostSafeFileOrder_Sync(order);
    if (order.journaled) {
        HostSafeFileLogFiles_Retire(false);
        // What the log holds past the cut must never be made.
        if (pass.cut != kNoCut) HostSafeFileLogFiles_Settle();
    }
    // While the folders lent are open: the temporaries made for the changes dropped are removed there.
    if (pass.cut != kNoCut) LockForCut(hold, saves[pass.cut].save);
    ClearPass(saves);
    return pass;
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
    batch.folders.clear();
    batch.folderCount = 0;
    batch.finished = batch.handOffs;
    batch.cutInStep = true;
}
}  // namespace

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
        // Not released: an end of the process begun meanwhile makes the
        // changes this pass left, and the views keep them until it is over.
        for (Waiting& waiting : saves) {
            if (waiting.replaced || !release) continue;
            --batch.pendingFiles;
            batch.pendingBytes -= waiting.bytes;
            if (waiting.save->kind == HostSafeFileLedgerSave::kSave) CountTarget(batch, waiting.save->target, -1);
            CountChange(batch, waiting, -1);
            LetGo(batch, waiting.folders);
            ForEachName(waiting, [&](const Reached& folder, const char*) {
                if (--batch.working[folder] > 0) return;
                batch.working.erase(folder);
                batch.mirrors.erase(folder);
            });
        }
        batch.failures.insert(batch.failures.end(), pass.failures.begin(), pass.failures.end());
        batch.finished = handOffs;
    }
    // An end of the process begun meanwhile still reads them. Freed without
    // the lock: closing a folder the pass made and destroyed again lets the
    // disk free it, which a busy disk keeps waiting, and the steps with it.
    if (release) {
        hold.unlock();
        for (const Waiting& waiting : saves) HostSafeFileLedger_FreeSave(waiting.save);
        hold.lock();
    }
    ++batch.passes;
    NoteHolds(batch);
    batch.progress.notify_all();
}

namespace {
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
}  // namespace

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

const char* Refusal(const Batch& batch)
{
    if (HostSafeFileLedger_Ending()) return kEnding;
    return batch.cutInStep.load() ? kDroppedReason : nullptr;
}
}  // namespace safe_file

using namespace safe_file;

const char kHostSafeFileDropped[] = "a change the game made before it failed";

void Host_SafeFile_StepEnded() { TheBatch().cutInStep = false; }

bool Host_SafeFile_Ending() { return HostSafeFileLedger_Ending(); }

void Host_SafeFile_FinishForExit() { HostSafeFileLedger_Finish(); }

namespace {
// A change the end found failed, or dropped after one that did.
void TellEndLoss(const HostSafeFileLedgerSave* change)
{
    const int failure = change->failure.load();
    const std::string reason = failure ? ErrorText(failure) : kDroppedReason;
    switch (change->kind) {
    case HostSafeFileLedgerSave::kDelete: LogDeleteFailure(change->target, reason.c_str()); break;
    case HostSafeFileLedgerSave::kRename: LogRenameFailure(change->target, reason.c_str()); break;
    case HostSafeFileLedgerSave::kMakeFolder: LogFolderNotMade(change->target, reason.c_str()); break;
    case HostSafeFileLedgerSave::kDestroyFolder: LogFolderNotDestroyed(change->target, reason.c_str()); break;
    case HostSafeFileLedgerSave::kSave: Host_Warn("Error! could not save '%s': %s\n", change->target, reason.c_str());
    }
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
    HostSafeFileLedger_AwaitOver();
    const timespec pause{0, 1000 * 1000};
    // The changes the end lost are logged first; a log that never comes back
    // (held by a thread that no longer runs) holds the end as a disk that
    // stopped answering would, no longer.
    while (HostSafeFileLedger_Over() && !s_endLossesTold.load() && !HostSafeFileLedger_Stalled())
        nanosleep(&pause, nullptr);
}
