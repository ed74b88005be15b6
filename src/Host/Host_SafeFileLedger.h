#pragma once
// The ledger of the saves waiting in the batch or for the finisher
// (Host_SafeFile.h) and of the temporaries of saves begun, kept so that the
// end of the process can finish them from any thread at any moment: from a
// signal handler that interrupted the very thread changing them, or beside
// the finisher's pass over them. The batch's own code changes the ledger under the batch's lock;
// the end reads it without any lock, allocates nothing and frees nothing.
//
// The end (HostSafeFileLedger_Finish) puts the saves at their names in the
// order they were added, each made whole first by a sync of its own file, its
// temporary made first where it held its bytes (the ledger's threads make
// and sync the files ahead of it, several at once), so that
// an end cut short keeps a prefix of them; a change that fails ends that
// prefix, and those after it are not made. It counts every answer the disk
// gives (a sync, a rename): only a disk that gives none for
// kHostSafeFileStallMilliseconds is taken for one that stopped answering. A
// thread in the middle of a save is waited for while the disk answers, and
// taken over when it is the thread the end interrupted.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Host/Host_SafeFileJournal.h"

// A change that waits for its batch. A save: its temporary, renamed over its
// target once its bytes are on disk; a small save's temporary is made by
// whoever finishes it, from the bytes the save holds, so that the thread that
// saved makes no call on the folder. Or a delete of its target, a rename of
// its source (in temporary) to its target, a folder made at its target (made
// at its stage, a name beside it, and renamed there), or a folder destroyed
// (renamed to its stage, out of reach, then emptied), kept in the same order.
struct HostSafeFileLedgerSave {
    enum Kind { kSave, kDelete, kRename, kMakeFolder, kDestroyFolder };
    static constexpr int kWaiting = 0;
    static constexpr int kReplaced = -1;  // a later save of the target took its place
    static constexpr int kDone = -2;      // at its name, or failed and its temporary gone
    static constexpr int kDropped = -3;   // a change before it failed: it is not made, its temporary gone
    static constexpr int kUnmade = 0;     // its temporary is not made yet
    static constexpr int kMade = -1;      // made (or its making failed: error)
    Kind kind = kSave;
    char* temporary = nullptr;  // owned; its random part changes where the name is taken; a rename's source
    char* target = nullptr;     // owned
    // The bytes of a temporary not made yet (owned), and the owner and mode
    // it takes from the file it replaces when keepsOwner is set.
    uint8_t* bytes = nullptr;
    size_t size = 0;
    bool keepsOwner = false;
    unsigned uid = 0, gid = 0, mode = 0;
    // The folder its temporary is made in, opened by the pass that finishes
    // it and lent to it, so that the temporary is still reached (and
    // removed) when the folder is moved meanwhile; -1: reached by its path.
    // A save whose temporary was made as its bytes came owns the folder it
    // opened then (ownsFolder): it is reached there however late it is finished.
    std::atomic<int> folder{-1};
    bool ownsFolder = false;
    // kUnmade, kMade, or the id of the thread making it.
    std::atomic<int> made{kMade};
    std::atomic<int> error{0};  // why its making failed
    // kWaiting, kReplaced, kDone, or the id of the thread that finishes it.
    std::atomic<int> state{kWaiting};
    std::atomic<bool> synced{false};  // its bytes are on disk
    uint64_t position = 0;            // in the order of the ledger
    std::atomic<int> failure{0};      // why it failed at its turn
    std::atomic<bool> told{false};    // its failure or drop is logged
    // Staged before its batch's log is written (Host_SafeFileStage.h): a
    // rename's second name in its target's folder, a folder's waiting name
    // beside it, or the name a destroyed folder goes to (owned; null for
    // the others); kUnmade, kMade, or the id of the thread staging it.
    char* stage = nullptr;
    std::atomic<int> staged{kUnmade};
    // The ledger's position of the folder made for its target, while that
    // one waits (kNoFolder: its folder is on the disk): the change lies in
    // that folder wherever it is then.
    static constexpr uint64_t kNoFolder = ~uint64_t(0);
    uint64_t madeIn = kNoFolder;
    // A folder made: the folder itself, open (owned), and whether it was made
    // at its name at once as it was staged (outside the folders a log names,
    // or the save area itself: an empty folder there is no change the game sees).
    int stagedFolder = -1;
    bool direct = false;
    // What it moves or removes, and what was at its target before, as the
    // disk identifies them when it was staged; unlogged: it cannot be told
    // by a log (the disk keeps no second name for a file).
    HostSafeFileIdentity file, prior;
    bool unlogged = false;
    int stageError = 0;
    // A later change of its logged pass ends what it leaves
    // (Host_SafeFileEnded.h): a save's temporary is not synced. And whether
    // its file, or what was at its target, is one such a save made: the
    // log names it by device and inode alone.
    std::atomic<bool> passing{false};
    bool fileLoose = false, priorLoose = false;
};

// Makes a save for the ledger whose temporary is made (it owns copies of the
// names), one whose temporary is still to be made from the size bytes at
// bytes (it owns a copy of them too), and frees one.
HostSafeFileLedgerSave* HostSafeFileLedger_NewSave(const char* temporary, const char* target);
HostSafeFileLedgerSave* HostSafeFileLedger_NewHeldSave(const char* temporary, const char* target,
                                                       const uint8_t* bytes, size_t size);
void HostSafeFileLedger_FreeSave(HostSafeFileLedgerSave* save);
// Makes a delete of target, a rename of source to target, a folder made or
// destroyed at target, for the ledger, with the name its staging uses
// (a rename's second name, a folder's waiting or hidden name), where it has one.
HostSafeFileLedgerSave* HostSafeFileLedger_NewChange(HostSafeFileLedgerSave::Kind kind, const char* source,
                                                     const char* target, const char* stage = nullptr);
// Makes a change other than a save on the disk: a delete, a rename that
// replaces nothing, a folder put at its name or moved out of reach. 0, or
// the error. Async-signal-safe.
int HostSafeFileLedger_Apply(const HostSafeFileLedgerSave* change);
// Renames from to to where nothing is at to (a folder too), in one rename
// also on a disk that cannot rename without replacing: 0, or the error. Async-signal-safe.
int HostSafeFileLedger_Rename(const char* from, const char* to);
// Writes all of the bytes (from offset where it is given, else where the
// file stands): false, with the error, when they could not be.
bool HostSafeFileLedger_WriteAll(int fd, const uint8_t* data, size_t size, int& error, int64_t offset = -1);
// Gives the new file name (in folder, or AT_FDCWD) the owner and mode of the one it replaces, where it may.
void HostSafeFileLedger_KeepOwner(int folder, const char* name, unsigned uid, unsigned gid, unsigned mode);
// Renames the temporary (in folder, or AT_FDCWD) over target, as the file
// at target is then: one its user may no longer write (made read-only
// since the save was made) is kept, and EACCES given, as at the save's
// start; one that may be replaced gives the new file its owner and mode.
// 0, or the error. Async-signal-safe.
int HostSafeFileLedger_PutAtName(int folder, const char* temporary, const char* target);
// PutAtName for a save, and the removal of its temporary, in the folder lent to it.
int HostSafeFileLedger_PutSave(const HostSafeFileLedgerSave* save);
void HostSafeFileLedger_RemoveTemporary(const HostSafeFileLedgerSave* save);
// Makes the temporary of a save from its bytes (a new name where one is
// taken), written and on disk: 0 once it is, whoever made it; the error when
// it could not be made (nothing is left of it); EINPROGRESS while another
// thread makes it. Async-signal-safe.
int HostSafeFileLedger_Make(HostSafeFileLedgerSave* save);

// Where a save's temporary is reached: its name in the folder lent to it
// (folder >= 0), or its path (AT_FDCWD).
void HostSafeFileLedger_PlaceOf(const HostSafeFileLedgerSave* save, int& folder, const char*& name);
// A new random part for a temporary's name (in place) whose name is taken.
void HostSafeFileLedger_NewName(char* temporary);
// The change at a position of the ledger while it is not released (its
// pass not over): null once it may be gone.
HostSafeFileLedgerSave* HostSafeFileLedger_Waiting(uint64_t position);
// The last change before change, not released, that leaves something at
// path (the same spelling), while it is not made yet: what change finds
// there is that change's. Null where the disk holds what is there.
const HostSafeFileLedgerSave* HostSafeFileLedger_LastAt(const HostSafeFileLedgerSave* change, const char* path);

// Under the batch's lock. Adds a save after the others; false once the end
// began (the save is then not the ledger's) or while the ledger is full: it
// holds kHostSafeFileLedgerSaves saves added and not yet released, and the
// saves ahead must be finished first.
constexpr size_t kHostSafeFileLedgerSaves = size_t(1) << 16;
bool HostSafeFileLedger_Add(HostSafeFileLedgerSave* save);
bool HostSafeFileLedger_Full();
// The count oldest saves of the ledger are finished (a pass over them is
// over): the ledger lets them go, unless the end began. True when the caller
// may free them: the end will not read them.
bool HostSafeFileLedger_Release(size_t count);
// True once the end began: no save is added or begun after it.
bool HostSafeFileLedger_Ending();

// A pass over the batch takes a save to finish: false when it is replaced,
// done, or the end began (the end finishes it then).
bool HostSafeFileLedger_Claim(HostSafeFileLedgerSave* save);
// Marks a save replaced (its temporary, once made, is removed): false when the end has it already.
bool HostSafeFileLedger_Replace(HostSafeFileLedgerSave* save);
// A claimed save is at its name, or failed: counted as an answer of the disk.
void HostSafeFileLedger_Finished(HostSafeFileLedgerSave* save);
// A change that failed at its turn ends the prefix: every change added after
// it (up to now) is dropped, none of them made, their temporaries removed.
// Async-signal-safe; called before the failed change is Finished, so that an
// end waiting for it finds them dropped.
void HostSafeFileLedger_DropAfter(const HostSafeFileLedgerSave* failed);
// Calls tell for each change of the end's (HostSafeFileLedger_Finish) that
// failed or was dropped and is not logged yet; for a thread that may log.
void HostSafeFileLedger_TellEndLosses(void (*tell)(const HostSafeFileLedgerSave* change));
// How many syncs of files a pass over the batch, or the end, has under way
// at once: a disk takes syncs that come together in one go.
constexpr int kHostSafeFileSyncers = 8;
// Puts a save's temporary's bytes on disk (a sync of that file alone), counted as an
// answer of the disk: 0, or the error (ENOENT when the file is gone).
int HostSafeFileLedger_SyncTemporary(const HostSafeFileLedgerSave* save);
// Syncs the file at path, a save's name once it is put there: 0, or the error.
int HostSafeFileLedger_SyncName(const char* path);
// A pass is about to rename a claimed save: where the sanitizer build stands
// in for a slow or a stuck disk, it waits as that disk would (or for good,
// standing in for a kill between two renames).
void HostSafeFileLedger_BeforeRename(const char* target);
// A pass is about to make the temporaries of held saves: where the sanitizer
// build stands in for a disk that another program fills meanwhile, it waits.
void HostSafeFileLedger_BeforeMaking();

// Under the batch's lock, around the making of a temporary: Making before
// the file is made (false once the end began: then none may be made), Made
// after, with whether it was made; the slot to forget it by, -1 when none.
bool HostSafeFileLedger_Making(const char* temporary);
int HostSafeFileLedger_Made(bool made, const char* temporary);
// Under the batch's lock: a temporary that the end need not remove any more
// (its save was added or abandoned).
void HostSafeFileLedger_Forget(int slot);

// How long the end waits for a disk that gives no answer at all.
constexpr int kHostSafeFileStallMilliseconds = 10000;
// Counts an answer of the disk (a sync, a rename).
void HostSafeFileLedger_Answered();
// When the disk last answered, in milliseconds of the monotonic clock.
int64_t HostSafeFileLedger_LastAnswer();
// True when the disk has given no answer for kHostSafeFileStallMilliseconds.
bool HostSafeFileLedger_Stalled();

// The end: every save of the ledger finished, up to one that fails (those
// after it are dropped), then every temporary begun removed; when the ledger is another process's (a forked child), nothing.
// The first caller does it; another waits for it while the disk answers.
// False when it gave up on a disk that stopped answering.
bool HostSafeFileLedger_Finish();
// True once an end finished (or gave up).
bool HostSafeFileLedger_Over();
// Waits until the end that another road began is over, or the disk stalls:
// true when it finished every change.
bool HostSafeFileLedger_AwaitOver();
