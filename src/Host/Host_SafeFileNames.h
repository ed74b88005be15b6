#pragma once
// The names the journal of safe saves (Host_SafeFile.h) works with: what a
// name reaches on the disk, however it is spelled, the temporaries' names
// beside their targets, and the paths' parts.
#include "Host/Host_SafeFileMirror.h"

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace safe_file {
// The file a name reaches, however it is spelled (links, "." and "..",
// doubled slashes): its folder, by device and inode, and its last part as
// the folder compares names (its letters' case folded where the folder folds
// case). Two names that may reach the same file so read alike; those that
// cannot, apart.
struct Reached {
    dev_t device = 0;
    ino_t folder = 0;
    std::string name;
    bool operator==(const Reached&) const = default;
};

struct ReachedHash {
    size_t operator()(const Reached& reached) const
    {
        return std::hash<std::string>()(reached.name) ^ (size_t(reached.folder) * 0x9E3779B97F4A7C15ull) ^
               size_t(reached.device);
    }
};

// No file's name holds a slash or is empty: these stand for all names of a
// folder that folds case with a character past ASCII, and for every name of
// a folder. A folder that folds case may take such a name for another that differs in a
// letter's case or its Unicode normal form, or even for an ASCII one (the
// Kelvin sign for k), by rules of its own that the runner cannot read.
inline const char* const kWideName = kHostSafeFileWideName;
inline constexpr char kAnyName[] = "";

// The key of the folder of a name: its Reached with kAnyName.
inline Reached FolderKey(const Reached& name) { return {name.device, name.folder, kAnyName}; }

enum class Reach { Nothing, File, Folder };

// What path reaches, links at its last part followed: a file (or a name
// where no file is yet) in a folder, a folder, or nothing (no such folder).
Reach ReachOf(std::string path, Reached& reached);

// The last part of a path.
std::string BaseName(const std::string& path);
// The folder of a path, "." for a bare name.
std::string FolderOf(const std::string& path);
void SyncFolder(const std::string& folder);
std::string ErrorText(int error);
// The file a save replaces: a symbolic link at the name means the file it names.
std::string Target(const char* path);
// The process id in a temporary's name, or 0 when the name is not one.
pid_t TemporaryOwner(const char* name);
// A temporary's name beside the target; another is tried where it is taken.
std::string TemporaryName(const std::string& folder, const std::string& name);
}  // namespace safe_file
