#pragma once
// The names of a folder that the finisher (Host_SafeFile.h) has changes to
// make in, as the process sees them: read in one listing when the finisher
// is given the folder's first change, while nothing of this process changes
// the folder, then changed as each later change of the process is handed to
// the finisher. A name looked up on the disk that the kernel has not cached
// waits for the folder's lock, which the finisher's rename holds while the
// disk's journal is busy with another program's writes: the mirror answers
// instead, and so does what it read of each name, for every reader of the
// folder alike. Another program's changes to the folder after the listing
// are not in it.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <unordered_map>

// What a name read from the disk reaches, its link followed: its type
// (S_IFMT bits; 0 for nothing, a link that leads nowhere), and whether the
// process may read it (a regular file) and write it.
struct HostSafeFileFacts {
    mode_t reached = 0;
    bool readable = false;
    bool writable = false;
};

struct HostSafeFileMirror {
    // The folder folds case (Host_SafeFileCase.h): names are also compared folded.
    bool folds = false;
    // Each name and its type (DT_REG, DT_DIR, DT_LNK, ...; DT_UNKNOWN: the disk tells).
    std::unordered_map<std::string, unsigned char> names;
    // What was read of the names as the disk held them; a name made or taken
    // by the process since has none (one it made is its own file).
    std::unordered_map<std::string, HostSafeFileFacts> facts;
    // Where the folder folds case: each name as it takes it, and how many names fold to it.
    std::unordered_map<std::string, int> folded;
};

// A name with its ASCII letters' case folded, as some file systems fold it;
// kHostSafeFileWideName for a name with a character past ASCII, which a
// folder that folds case may take for another by rules the runner cannot read.
extern const char kHostSafeFileWideName[];
std::string HostSafeFile_Folded(const std::string& name);

// Reads the names of folder, which must be the one of device and inode, into
// a mirror whose folds is set, with the facts of each name: false when it
// cannot be read, is another, holds more than room names, a name whose
// type neither its listing nor a look gives, or (where it folds case) a
// name past ASCII.
bool HostSafeFileMirror_Read(const std::string& folder, dev_t device, ino_t inode, size_t room,
                             HostSafeFileMirror& mirror);

// What was read of name on the disk: false where it was not (a name made or
// taken since, or none held by that spelling).
bool HostSafeFileMirror_Facts(const HostSafeFileMirror& mirror, const std::string& name, HostSafeFileFacts& facts);

// The type of name: as held; DT_UNKNOWN when only the disk can tell (in a
// folder that folds case, a name past ASCII, or one held names fold to as
// well); -1 when no such name is there.
int HostSafeFileMirror_Find(const HostSafeFileMirror& mirror, const std::string& name);

// A change handed to the finisher: name made with its type, or taken away
// (its type in type). False when the mirror can no longer answer for its
// folder: a mirror grown past room names, a name taken that it did not hold,
// or, where the folder folds case, a name past ASCII or one taken that
// another held name folds to.
bool HostSafeFileMirror_Put(HostSafeFileMirror& mirror, const std::string& name, unsigned char type, size_t room);
bool HostSafeFileMirror_Take(HostSafeFileMirror& mirror, const std::string& name, unsigned char& type);
