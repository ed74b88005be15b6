#pragma once
// The folders whose changes a batch makes, and when each is synced: a
// folder's names last only once the folder is synced, and a disk may keep
// any folder's unsynced changes or none. Where the batch's log covers its
// changes (journaled), each folder is synced once at the batch's end,
// whatever order its changes came in: a cut before that is finished from
// the log. Without a log, the folder holding changes not yet synced is
// synced before a change in another folder is made, so that a power cut
// keeps the state after a prefix of the changes. Used by the finisher's
// passes and by the end of the process (from a signal handler too): it
// allocates nothing and takes no lock.
#include <cstddef>

struct HostSafeFileOrder {
    // A folder by its path (the first length bytes of path, which outlives
    // the batch's syncs), or by an open descriptor (fd >= 0).
    struct Folder {
        const char* path;
        size_t length;
        int fd;
    };
    static constexpr size_t kFolders = 64;
    Folder folders[kFolders];
    size_t count = 0;  // the folders with changes not synced yet
    bool journaled = false;
};

// Before a change to target (a rename's from source, else null): without a
// log, the folders with changes not synced, where target's is not among
// them, are synced first.
void HostSafeFileOrder_Before(HostSafeFileOrder& order, const char* target, const char* source = nullptr);
// After the change to target (a rename's from source, else null) was made:
// its folders hold a change not synced. Without a log, a rename of a file
// between two folders is synced at once, the target's folder first (a cut
// between the two syncs keeps the file at both names rather than at none).
void HostSafeFileOrder_After(HostSafeFileOrder& order, const char* target, const char* source);
// A folder changed, by an open descriptor that outlives the batch's syncs.
void HostSafeFileOrder_Folder(HostSafeFileOrder& order, int fd);
// Syncs every folder left with changes, each once.
void HostSafeFileOrder_Sync(HostSafeFileOrder& order);
// A change made at once, after every change before it was synced: its folder synced now.
void HostSafeFileOrder_SyncNow(const char* target);
