#pragma once
// One save's new file: its bytes held or in its temporary beside the
// target, until it is put at its name (Host_SafeFile.h).
#include "Host/Host_SafeFileNames.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace safe_file {
struct FolderChange;
}

struct HostSafeFile {
    ~HostSafeFile()
    {
        if (folder >= 0) close(folder);
    }
    int fd = -1;
    // The folder its temporary was made in, once made: the temporary is
    // renamed or removed there, also when the folder is moved meanwhile.
    int folder = -1;
    int slot = -1;  // the ledger's record of its temporary, for the end of the process
    int error = 0;  // the first failure, 0 while all is well
    std::string given, target, temporary;  // no temporary: written in place
    bool overwrites = false;  // a regular file written in place: cut to its new length
    // Its temporary is not made yet: the bytes wait in pending.
    bool deferred = false;
    bool replaces = false;  // a file is at the target as the game sees it
    // old is its state, read from the disk (else the file's own is taken as it is put at its name).
    bool ownerKnown = false;
    struct stat old {};
    safe_file::Reached reached;
    // The folder a change waiting makes that it lies in, held until the
    // save enters the batch or is given up (Host_SafeFileViews.h).
    std::shared_ptr<safe_file::FolderChange> madeFolder;
    std::vector<uint8_t> pending;
};

namespace safe_file {
// Lets the folder made it holds go (the batch's lock not held).
void LetGoMadeFolder(HostSafeFile* file);
// The bytes to the temporary, or to the pipe or device written in place. A
// temporary written as its bytes come takes room that the held saves before
// it were counted on: its bytes must fit beside theirs, as a held save's do.
bool Put(const HostSafeFile* file, const uint8_t* data, size_t size, int& error);
// Removes the temporary this process made, in the folder it made it in.
void RemoveMade(const HostSafeFile* file);
// The room a held save takes on the disk: its bytes in whole blocks.
size_t HeldRoom(size_t size);
// Whether a held save's bytes may be written, looked up without making
// anything on the disk: they must not pass the file-size limit, and the disk
// must have room for them and a file beside the held saves not yet written
// (EFBIG or ENOSPC, as a write would say). The held save it takes the place
// of (freed) is no longer counted.
int Room(const HostSafeFile* file, size_t size, size_t freed);
}  // namespace safe_file
