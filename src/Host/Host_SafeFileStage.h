#pragma once
// Staging: what a batch's changes need on the disk before its log is
// written, so that the log can name where each file and folder is whatever
// part of the batch a cut leaves. A save's temporary is made (the ledger's
// part); a rename's file gets a second name beside its target (a hard link
// with a temporary's name), so that a cut that keeps the rename in one
// folder and not the other still finds it; a folder made is made at a
// temporary's name beside its name (or, where the folder lies in another
// made in the batch, in that one's) and renamed there in its turn, as a
// save is; every file and folder the log names is identified. By the
// finisher's pass and by the end of the process (from a signal handler
// too): each change is staged once, by whichever thread comes first, and
// nothing is allocated.
#include "Host/Host_SafeFileLedger.h"
#include "Host/Host_SafeFileOrder.h"

// A folder made, staged before the saves into it make their temporaries
// there: 0, or the error. EINPROGRESS while another thread stages it.
int HostSafeFileStage_Folder(HostSafeFileLedgerSave* change);
// Any other change, after the temporaries of the batch are made: 0, or the
// error (the change then fails at its turn). EINPROGRESS while another
// thread stages it.
int HostSafeFileStage_Change(HostSafeFileLedgerSave* change);
// The folder a change's target lies in while the folder made for it waits:
// that folder, open; -1 where its folder is reached by its path.
int HostSafeFileStage_FolderOf(const HostSafeFileLedgerSave* change);
// Notes the folders what the change staged lies in: synced before the log,
// so that the log never names a file that a cut loses with its name.
void HostSafeFileStage_Folders(const HostSafeFileLedgerSave* change, HostSafeFileOrder& folders);
// Once the batch is on the disk: the second name a rename staged goes.
void HostSafeFileStage_Clear(const HostSafeFileLedgerSave* change);
