#pragma once
// The record of a rename of a file from one folder into another. On a disk
// that keeps only what its syncs promise, such a rename is two changes, one
// in each folder, and a power cut between the two syncs keeps the file at
// both names (syncing the source's folder first would keep it at neither).
// A record written and synced before the rename, in the save area's root,
// names both: the next start, finding it, removes the source's name where
// both names still reach the one file, so a cut keeps the state before the
// rename or after it. Written from the end of the process too (a signal
// handler): it allocates nothing and takes no lock.

// Where the save area is, at the start: a rename a power cut left half done
// is finished there, and the records of renames go there from now on.
void HostSafeFileMove_Open(const char* area);
// Before a rename of the file at source into target's folder: its record,
// written and synced. False when none was written (no area open, a path
// outside it, not a plain file, a file of the game's own at the record's
// name, or the disk failed).
bool HostSafeFileMove_Record(const char* source, const char* target);
// Once the rename is in both folders: the record removed, its removal
// synced with the root's next sync (a record left names a rename finished).
void HostSafeFileMove_Done();
