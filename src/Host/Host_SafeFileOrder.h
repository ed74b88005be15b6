#pragma once
// The order in which the changes of several folders reach the disk. A
// folder's names last only once the folder is synced, and a disk may keep
// any folder's unsynced changes or none: so the folder holding changes not
// yet synced is synced before a change in another folder is made, and a
// power cut keeps the state after a prefix of the changes. Used by the
// finisher's passes and by the end of the process (from a signal handler
// too): it allocates nothing and takes no lock.
#include <climits>

struct HostSafeFileOrder {
    char unsynced[PATH_MAX] = "";  // the folder with changes not synced yet; "" when none
    bool recorded = false;         // a rename's record is on the disk (Host_SafeFileMove.h)
};

// Before a change to target (a rename's from source, else null): the folder
// with changes not synced, where it is not the target's, is synced first;
// for a rename of a file between two folders, its record is written.
void HostSafeFileOrder_Before(HostSafeFileOrder& order, const char* target, const char* source = nullptr);
// After the change to target (a rename's from source, else null) was made:
// its folder holds a change not synced. A rename between two folders is
// synced at once, the target's folder first, and its record removed (a cut
// between the two syncs keeps the file at both names, which the next start
// mends by the record, rather than at none).
void HostSafeFileOrder_After(HostSafeFileOrder& order, const char* target, const char* source);
// Syncs the folder left with changes; the record of a rename that failed is removed.
void HostSafeFileOrder_Sync(HostSafeFileOrder& order);
// A change made at once, after every change before it was synced: its folder synced now.
void HostSafeFileOrder_SyncNow(const char* target);
