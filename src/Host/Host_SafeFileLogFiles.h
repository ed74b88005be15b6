#pragma once
// The process's own logs (Host_SafeFileJournal.h): where they lie, their
// making, and the writing of a batch's log into them. The journal's folder
// (named by the runner for the game, outside every folder a game's names
// reach) holds two logs of the process, named for it and held with a lock
// while it runs: one the finisher writes each batch's log to, over the one
// before once that batch is on the disk, and one the end of the process
// writes its own to (from a signal handler too), which supersedes the
// other. Writing, retiring and the names' tests allocate nothing and take
// no lock.
#include <cstdint>

#include "Host/Host_SafeFileLedger.h"

// At the start: the journal's folder for this process's logs, and the
// folders their paths lie below (without a trailing slash; "" where there
// is none). False, with a line in the log, where the journal's folder lies
// in one of those folders (a game could change it): no log is kept then.
bool HostSafeFileLogFiles_Open(const char* folder, const char* saveArea, const char* temporaryFolder);
// The finisher's first work: the folder made (each folder made synced into
// its parent) and the two logs in it, held and synced. False, with a line
// in the log once, where they cannot be: batches go without a log then.
bool HostSafeFileLogFiles_Make();
// True once the logs are made: a batch whose changes all lie below the
// folders (HostSafeFileLogFiles_Loggable) is logged.
bool HostSafeFileLogFiles_Ready();

// Whether path lies strictly inside the save area or the temporary-files
// folder (spelled as given at the start, or with its links followed).
bool HostSafeFileLogFiles_Inside(const char* path);
// Whether a log can tell a change: its names lie inside those folders (a
// rename's in the same one) and it was staged with what the log names.
bool HostSafeFileLogFiles_Loggable(const HostSafeFileLedgerSave* change);

// The log of the batch (end false) or of the end: begun (false for a
// batch's once the end took the logs), a change added (one whose record
// tells nothing is left out), and ended: written whole and synced, 0, or
// the error (the batch then goes without its log).
bool HostSafeFileLogFiles_Begin(bool end);
void HostSafeFileLogFiles_Add(bool end, const HostSafeFileLedgerSave* change);
int HostSafeFileLogFiles_End(bool end);
// The end of the process takes the logs: a batch's log being written is
// waited for while the disk answers, and none is written after.
void HostSafeFileLogFiles_TakeForEnd();
// The log's batch is on the disk, or a change of it failed and those
// after it were dropped: it is done (not synced: a start that finds a
// finished batch's log live finds every name at its end).
void HostSafeFileLogFiles_Retire(bool end);
// Before a change no log covers, or once a log's batch was cut short: the
// logs retired and not synced since are synced, so that no cut after can
// leave them live.
void HostSafeFileLogFiles_Settle();
// The process ends with every change on the disk: its logs go (their
// descriptors stay open, as a thread may still write there).
void HostSafeFileLogFiles_Remove();
