#pragma once
// Files replaced whole or not at all. The bytes go to a new temporary file
// beside the target (".<name>.<pid>-<random>.qssave", created exclusively, with
// the mode of the file it replaces or the default), are flushed to disk, and
// the temporary is then renamed over the target and the folder flushed. Until
// then the old file stays as it was; when anything fails the temporary is
// removed and the old file kept. The new file takes the owner and mode of
// the file at the target as it is when it is renamed there: one its user may
// no longer write by then (made read-only) is kept, and the save fails. A
// hard link at the target is replaced, never written through; a symbolic
// link at the target is followed to the file it names. A device or pipe at
// the target cannot be replaced and is written in place (a pipe whose
// reader has gone fails the save; it raises no SIGPIPE).
// A folder at the target, or a file its user may not write, is refused. A
// file its user may write in a folder where no temporary may be made (no
// permission) is written in place: only then can a save be torn.
//
// While batching is on (the runner's steps), saves committed in a batch are
// finished together by the finisher, a thread of its own, while the steps go
// on: each temporary is flushed by a sync of its own file (several at once;
// never a sync of the whole file system, which would wait for other
// programs' writes too), then they are renamed in the order they were
// committed, a folder flushed before a change in another is made and the
// last at the end (Host_SafeFileOrder.h), so that a power cut keeps a prefix. A save of up to a megabyte holds
// its bytes and the finisher makes its temporary, so that the thread that
// saves makes nothing on the disk (a bigger one makes its temporary at its
// first megabyte, and any once a request to end came from outside). A save
// of a target right after another of the same target takes its place; with
// other saves between, both are finished, so that an end cut short keeps a
// prefix of the saves in the order made. Batches are finished in the order
// they were handed off (Host_SafeFile_HandOff at each step's end, or a batch
// grown past a size or a number of files); the saves handed off and not yet
// finished are bounded, and a save past the bound waits for the finisher.
// Deletes and renames of files go in the same batches, kept in their order
// among the saves (Host_SafeFile_Delete, Host_SafeFile_Rename): the batches
// are the one journal of the changes the process makes to its files, and
// the disk gets them in that order, so that a kill leaves a prefix of them.
// Until a change is finished the disk holds the old state; the host's own
// file operations ask the journal first: a test of a name that a change
// waiting deletes or makes is answered at once, a listing of a folder is
// answered from its names and the changes since (Host_SafeFile_List), and
// those that read what a change waiting made (opening, starting programs)
// wait for the changes to be finished first, so the process sees what it
// changed. A folder made, renamed or destroyed (moved out of reach first) is
// flushed into its parent at once, before any later change can last. A
// change that fails when it is finished (the disk failing, or
// another program changing its names meanwhile) ends the prefix: every
// change added before the failure was found, behind it, is dropped and
// logged, every change asked for from then until the step ends is refused
// (Host_SafeFile_StepEnded), and the process sees the disk's names again. In a
// folder the finisher has changes to make in, a test of any other name is
// answered from the folder's mirror (Host_SafeFileMirror.h) where it has
// one, not from the disk, whose lookup of a name not cached would wait for
// the finisher's change under way there. What
// changes folders (making or removing one, renaming one, a save finished at
// once) waits for every change made before it. Once the end of the process
// began no change is taken any more: what the disk holds after the end is
// the state after the changes taken before it, and what waits for changes
// to be finished then (a read) waits for the end, which finishes them.
//
// The code keeps a write-ahead log's shape: one save's new file
// (Host_SafeFileSave.h, here), the log of the changes that wait
// (Host_SafeFileLog.h), the applier that makes them on the disk and decides
// what a failure ends (Host_SafeFileApplier.h), and the views that answer
// the process's reads from the log (Host_SafeFileViews.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Host/Host_SafeFileMirror.h"

struct HostSafeFile;

// Starts replacing path. Null, with the reason in reason, when no temporary
// can be made (the folder is missing or read-only, looked up without making
// anything) or the target is refused (a folder, or a file the user may not write).
HostSafeFile* Host_SafeFile_Begin(const char* path, std::string& reason);
// Appends bytes; false once anything failed (the reason comes with Commit).
bool Host_SafeFile_Write(HostSafeFile* file, const void* data, size_t size);
// Writes out, flushes and renames over the target; frees the handle. False,
// with the reason, when the new file could not be finished: the old file is
// then untouched and the temporary gone.
bool Host_SafeFile_Commit(HostSafeFile* file, std::string& reason);
// Drops the new bytes and the temporary; frees the handle.
void Host_SafeFile_Abandon(HostSafeFile* file);

// True when something is at path (links followed) that a save would replace
// or write: a file, even one that cannot be read, or a pipe or device, or a
// save not yet finished. Opens nothing, so a pipe is neither waited on nor reported.
bool Host_SafeFile_TargetExists(const char* path);

// Begin, one Write and Commit.
bool Host_SafeFile_WriteWhole(const char* path, const void* data, size_t size, std::string& reason);

// A save's failure found when its batch is finished: the target and the reason.
using HostSafeFileLateFailure = void (*)(const char* path, const char* reason);
// Turns batching on or off (off finishes the batch); it starts off.
void Host_SafeFile_BatchSaves(bool on);
// As Commit, but while batching is on the flush and rename wait for the
// finisher (a held save's temporary is made by it too); a save of the same
// target right after it in the same batch replaces this one. False, with the
// reason, when the bytes could not be written (for a held save: they would
// pass the file-size limit, or the disk has no room for them beside the
// held saves whose temporaries are not made yet, less the one this save
// replaces); a failure found when the
// finisher finishes it (the disk failing, or filled by another program
// meanwhile) is given to lateFailure (the old file is then kept) by the next
// commit, hand-off or flush, on its caller's thread. Waits while the saves not yet finished are past their
// bound. Targets that are written in place are finished at once.
bool Host_SafeFile_CommitInBatch(HostSafeFile* file, std::string& reason, HostSafeFileLateFailure lateFailure);
// Begin, one Write and CommitInBatch.
bool Host_SafeFile_WriteWholeInBatch(const char* path, const void* data, size_t size, std::string& reason,
                                     HostSafeFileLateFailure lateFailure);
// Hands the batch to the finisher and returns at once.
void Host_SafeFile_HandOff();
// Hands the batch to the finisher and waits for it: every save committed
// lasts and is at its name afterwards. Also done when the process exits normally.
void Host_SafeFile_Flush();
// Finishes the batch as the process ends, on this thread, without locks or
// allocation (a signal handler may call it, also one that interrupted a save
// or the finisher's pass), and ends batching for good: afterwards no save
// can be begun or added to a batch, and the temporaries of saves begun and
// not committed are removed. The saves, those handed to the finisher
// first, go to their names in the order they were committed, each made whole first; the disk is waited for as long as it
// answers. A failure is not reported; a forked child finishes nothing of its
// parent's. Another caller while one is at it waits for that one while the
// disk answers.
void Host_SafeFile_FinishForExit();
// FinishForExit on a thread of its own, for an end that cannot wait on a
// disk that stopped answering: returns once the batch is finished, or once
// no sync or rename has come back for kHostSafeFileStallMilliseconds
// (Host_SafeFileLedger.h).
void Host_SafeFile_FinishForExitApart();
// What the changes not yet finished say of path: 1 when the last of them
// leaves a file there, 0 when it leaves none (a delete, a rename's source,
// or a name its folder's mirror does not hold), -1 when none touches it
// (the disk tells).
int Host_SafeFile_Known(const char* path);
// What is at path as the process sees it, a link at its last part not
// followed, where the changes not yet finished or its folder's mirror tell
// it without a lookup on the disk (a file: one that a change waiting leaves
// there too); Unknown where only the disk tells.
enum class HostSafeFileSeen { Unknown, Nothing, File, Folder, Other };
HostSafeFileSeen Host_SafeFile_Seen(const char* path);
// Deletes the file (or link) at path, or renames the file from to to where
// nothing is at to: false when the change cannot be made as the changes
// before it leave the names, or once the process is ending. While batching
// is on the change goes into the batch after the changes before it and is
// made on the disk in that order (a failure found then, another program
// having changed the names meanwhile, is logged). A rename to another
// mount (another disk), which the disk refuses, is refused when asked, so
// that it drops no change after it; a rename of a folder, and
// any change while batching is off, is made at once after every change
// before it (Host_SafeFile_ChangeNow).
bool Host_SafeFile_Delete(const char* path);
bool Host_SafeFile_Rename(const char* from, const char* to);
// A folder made at path (its parent a folder; an existing folder, or a link
// to one, is made already) or the folder at path destroyed (moved out of
// reach in one rename, then emptied), as a change of the batch after those
// before it, answered at once and seen at once by every reader: 1 made or
// destroyed, 0 refused (nothing to make it in, or a file at its name; no
// folder to destroy; the process ending), -1 where batching is off (the
// caller makes it at once).
int Host_SafeFile_MakeFolder(const char* path);
int Host_SafeFile_DestroyFolder(const char* path);
// A folder just made whose making is taken back, nothing having been made
// in it: dropped from the step's batch while it is still there, else
// destroyed in its turn (or removed at once, empty, once the process is
// ending). True when it goes.
bool Host_SafeFile_UnmakeFolder(const char* path);
// Flushes every change made before, for a change made at once: false, with
// nothing to be made, once the process is ending or after a failure found
// in the step under way (the change is then given to report, by path,
// with kHostSafeFileDropped).
bool Host_SafeFile_ChangeNow(HostSafeFileLateFailure report = nullptr, const char* path = nullptr);
// The reason a change is refused for when a failure found in its step
// dropped the changes after it: a save so refused is named in both logs,
// as the failure was.
extern const char kHostSafeFileDropped[];
// The runner's step ended (its changes handed off): a failure found while it
// ran refuses no more changes (Host_SafeFile_Delete, Host_SafeFile_Rename,
// the saves in the batch, Host_SafeFile_ChangeNow).
void Host_SafeFile_StepEnded();
// True once the end of the process began: every change asked for from then on is refused.
bool Host_SafeFile_Ending();
// A name of a folder as the process sees it, and what the disk held there
// when the folder was read (Host_SafeFileMirror.h); none for a file the
// process made since (a change waiting may leave it there, not on the disk yet).
struct HostSafeFileEntry {
    std::string name;
    std::optional<HostSafeFileFacts> facts;
};
// How the names of a folder are told (Host_SafeFile_List): by the disk as it
// is (no change waits there), by the disk once every change is finished
// (Host_SafeFile_Settle), or by the journal, without a wait; or there is no
// such folder (a change waiting destroys it).
enum class HostSafeFileListing { Disk, Settle, Answered, Missing };
// The names of folder as the process sees them where changes wait there,
// told without waiting for the finisher: those of its mirror, or of the disk
// where the finisher has nothing to do there, with the changes since.
HostSafeFileListing Host_SafeFile_List(const char* folder, std::vector<HostSafeFileEntry>& entries);
// What the listing of its folder tells of path's name (Host_SafeFile_List),
// where its folder's mirror holds it, as read from the disk or as a file a
// change of the process put there, and no change waits there: false where
// the changes waiting or the disk tell.
bool Host_SafeFile_Facts(const char* path, HostSafeFileFacts& facts);

// A name beside path that no game reaches (a temporary's), for a folder
// destroyed: moved there in one rename, it is gone from the game's view at
// once; what is left of one (the process ended meanwhile) is removed as
// leftovers are.
std::string Host_SafeFile_HiddenName(const char* path);

// Flushes when path reaches the file of a save not yet finished, however it
// is spelled (a link, "." or "..", a doubled slash; in a folder that folds
// case, another case of its letters, and a name with a character past
// ASCII, or one saved with such a name, reaches every save of its folder),
// or reaches a folder; what touches a whole folder calls it with null.
void Host_SafeFile_Settle(const char* path);
// Settle, for a file about to be made or written at path outside the
// journal: its folder's mirror goes too, as it would not hold the file.
void Host_SafeFile_SettleToWrite(const char* path);

// The milliseconds the thread that turned batching on (the runner's steps)
// has spent finishing saves or waiting for the finisher to finish them (a
// flush, a full bound, a name it touches), for the watchdog, which does not
// count that time against a game asked to end; the finisher's work beside
// the running steps holds nothing. A wait counts while the disk answers:
// past kHostSafeFileStallMilliseconds (Host_SafeFileLedger.h) without a sync
// or rename coming back, no longer.
int64_t Host_SafeFile_SavingMilliseconds();
// True while that thread finishes saves, or waits for them, on a disk that
// has given no answer for kHostSafeFileStallMilliseconds: one that stopped answering.
bool Host_SafeFile_SavingStalled();

// Removes, below folder (links not followed), the temporaries of processes
// that ended before they could finish a save, and the folders they were
// destroying or making (Host_SafeFile_HiddenName); those of running
// processes stay.
void Host_SafeFile_RemoveLeftovers(const char* folder);
// A game's start: the journal (Host_SafeFileLogFiles.h) kept in
// journalFolder (a folder of the runner's own, outside every folder a game
// name reaches; none where it lies in the save area or the temporary-files
// folder), the batches processes that ended left half made there finished
// (Host_SafeFileReplay.h), then the leftovers below the save area removed.
void Host_SafeFile_Start(const char* saveArea, const char* temporaryFolder, const char* journalFolder);
