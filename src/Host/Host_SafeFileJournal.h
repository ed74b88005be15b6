#pragma once
// The journal's log: before a batch of the process's changes to its files is
// made on the disk, what each change leaves at its names is written to a
// log of the process's own and synced once, so that a start after a power
// cut or a kill can finish the batch (Host_SafeFileReplay.h). A log names
// its files below the save area or the temporary-files folder, as the
// runner's own paths say, and each file by what identifies it on the disk.
// The writer allocates nothing and takes no lock: the end of the process
// writes its log from a signal handler too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file or folder as the disk identifies it while it lives: its device and
// inode, and for a file its size and the time its bytes were last written
// (neither changes as the runner renames or links it; a file made later
// under a freed inode number differs in them). Zero inode: none.
struct HostSafeFileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0;  // nanoseconds; 0 for a folder
    bool operator==(const HostSafeFileIdentity&) const = default;
};
// The time of a file written without a sync, which a later change of its
// batch ends: a cut may leave any size and time of it, and it is told by
// its device and inode alone.
inline constexpr int64_t kHostSafeFileAnyTime = INT64_MIN;
// Whether found on the disk is the file logged as logged.
inline bool HostSafeFileIdentity_Is(const HostSafeFileIdentity& logged, const HostSafeFileIdentity& found)
{
    if (logged.modified != kHostSafeFileAnyTime) return logged == found;
    return logged.device == found.device && logged.inode == found.inode;
}

// What a record does at its target (a path below its area):
//  save: the file waiting at stage (a name in the target's folder) becomes
//    the target, replacing prior;
//  delete: file, at the target, goes;
//  rename: file, at source (a path in the same area), goes to the target;
//    stage is a second name of it in the target's folder;
//  make folder: the folder waiting at stage (a name in the target's parent)
//    becomes the target;
//  destroy folder: the folder file at the target goes to stage (a name in
//    its parent), out of the game's reach, to be removed.
enum HostSafeFileRecordKind : uint8_t {
    kHostSafeFileSave = 1,
    kHostSafeFileDelete,
    kHostSafeFileRename,
    kHostSafeFileMakeFolder,
    kHostSafeFileDestroyFolder,
};
// The folders a log's paths lie below.
enum HostSafeFileArea : uint8_t { kHostSafeFileSaveArea = 0, kHostSafeFileTemporaryFolder = 1 };

struct HostSafeFileRecord {
    uint8_t kind = 0;
    uint8_t area = kHostSafeFileSaveArea;
    const char* target = "";
    size_t targetLength = 0;
    const char* source = "";
    size_t sourceLength = 0;
    const char* stage = "";
    size_t stageLength = 0;
    HostSafeFileIdentity file, prior;
};

// A log written as its records come, through a buffer of its own. Lengths
// past what a record can hold fail the log.
struct HostSafeFileLogWriter {
    int fd = -1;
    uint64_t bodyLength = 0;
    uint32_t count = 0;
    uint64_t hash = 0;
    int error = 0;
    size_t used = 0;
    uint8_t buffer[16 * 1024];
};

// Starts a log at the start of the file fd, naming the two folders (either
// may be "").
void HostSafeFileLog_Begin(HostSafeFileLogWriter& writer, int fd, const char* saveArea, const char* temporaryFolder);
void HostSafeFileLog_Add(HostSafeFileLogWriter& writer, const HostSafeFileRecord& record);
// Ends the log with its header (sequence orders the logs of one process)
// and syncs it: 0 once it is on the disk whole, else the error.
int HostSafeFileLog_End(HostSafeFileLogWriter& writer, uint64_t sequence);
// Marks the log in fd done: a start no longer follows it. Not synced.
void HostSafeFileLog_Retire(int fd);

// A log read back.
struct HostSafeFileLog {
    uint64_t sequence = 0;
    bool retired = false;
    std::string saveArea, temporaryFolder;
    std::vector<HostSafeFileRecord> records;  // pointing into the bytes read
};
// Reads a log: false where the bytes hold no whole one (none written, or
// torn by a cut before its sync, or damaged). Checks every length against
// the bytes; says nothing of the paths and names (Host_SafeFileReplay.h).
bool HostSafeFileLog_Read(const uint8_t* bytes, size_t size, HostSafeFileLog& log);
