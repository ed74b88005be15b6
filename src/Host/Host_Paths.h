#pragma once
// File-system services of the host: where the executable lies, the user's data
// folder for save areas, and the few file operations the runner needs before
// any game data is read.
#include <cstdint>
#include <cstdio>
#include <string>

// Full path of the running executable (/proc/self/exe); false when unknown.
bool Host_ExecutablePath(std::string& out);

// The user's data folder, without a trailing slash (the root folder gives ""): $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share, else the password database's home
// folder plus /.local/share. False when none of these is known.
bool Host_UserDataFolder(std::string& out);
// The user's folder for what programs keep of their own between runs, as
// Host_UserDataFolder: $XDG_STATE_HOME, else $HOME/.local/state.
bool Host_UserStateFolder(std::string& out);

// path made absolute against the current folder, with "." and ".." components
// and repeated slashes resolved by text alone (the file need not exist).
bool Host_MakeAbsolutePath(const char* path, std::string& out);

// path (absolute, without "." or ".." steps) with every symbolic link of
// the part of it that exists followed; what does not exist yet is kept as
// it is. False when that cannot be told.
bool Host_ResolvedPath(const char* path, std::string& out);

// True when path, which lies textually at or below folder (both absolute,
// without "." or ".." steps), still lies inside folder once every symbolic
// link on the way is followed. A link that leads out of folder or nowhere
// gives false, unless what it leads to is a save not yet finished (which it
// waits for, Host_SafeFile_Settle); steps that do not exist yet stay inside
// (they would be made as plain folders and files). Links in folder's own
// path are its own affair.
bool Host_PathStaysInside(const char* path, const char* folder);

// Opens a file for reading ("rb") without waiting on it: a name that is not
// a regular file (a pipe, device, socket or folder) is refused at once, and
// all but a folder with a line in the host log, so that no reader blocks on
// a pipe that nobody writes. Null when refused or not opened.
std::FILE* Host_OpenForReading(const char* path);

// True when path is a regular file that opens for reading (as above).
bool Host_FileReadable(const char* path);

// Why path cannot be read as a file, in the system's words ("No such file or
// directory", "Is a directory", "Permission denied", ...); empty when it opens
// for reading. A pipe or device is not opened: "not a regular file".
std::string Host_FileUnreadableReason(const char* path);

// True when path names a regular file (links followed).
bool Host_IsRegularFile(const char* path);

// The size of an open file; false when it is not a regular file (a folder,
// pipe or device) or cannot be queried.
bool Host_OpenFileSize(std::FILE* file, uint64_t* size);

// Calls visit(name) for every plain, writable, non-hidden file directly in
// folder (no folders, links, devices or dot-files). False when the folder
// cannot be read.
bool Host_EnumerateFiles(const char* folder, void (*visit)(const char* name, void* user), void* user);

// Removes an empty folder the caller made, taking its making back
// (Host_SafeFile_UnmakeFolder): from the changes waiting where it is still
// among them, else in its turn, or at once once the process is ending, as
// no change reached into it. False when it is not there or not empty.
bool Host_RemoveMadeFolder(const char* path);

// The changes below reach the disk after every change made before them, in
// the order they were made (Host_SafeFile.h: a delete or a rename of a file
// waits in the journal of the saves, answered at once); once the process is
// ending they are refused.

// Creates one folder, after every change before it (while the runner's
// steps run, as a change of the batch, answered at once: Host_SafeFile.h);
// an existing folder is no error, a file (a save still waiting included) is.
bool Host_CreateFolder(const char* path);

// Moves a file or a folder; never replaces an existing target
// (Host_SafeFile_Rename).
bool Host_RenameFile(const char* from, const char* to);

// True when path names a folder (links followed).
bool Host_IsFolder(const char* path);

// Removes a file (not a folder); true when it is removed as the process
// sees it (Host_SafeFile_Delete).
bool Host_DeleteFile(const char* path);

// The bytes this user may still write on the file system that holds path, or
// the nearest folder above it that exists (path need not exist yet). False
// when that cannot be told.
bool Host_FreeSpace(const char* path, uint64_t* bytes);
