#pragma once
// Folder listings with file attributes, and removal of whole folders. The
// attribute bits are those game code knows: read-only, hidden, system,
// folder, archive.
#include <cstdint>

constexpr uint32_t HOST_ATTR_READONLY = 0x01;  // the owner may not write it
constexpr uint32_t HOST_ATTR_HIDDEN = 0x02;    // its name starts with a dot
constexpr uint32_t HOST_ATTR_SYSTEM = 0x04;    // a device, pipe or socket
constexpr uint32_t HOST_ATTR_FOLDER = 0x10;
constexpr uint32_t HOST_ATTR_ARCHIVE = 0x20;   // a regular file

// The attribute bits of a path (links followed); 0 when it does not exist.
uint32_t Host_FileAttributes(const char* path);

// Calls visit(name, attributes) for each entry of folder, "." and ".." left
// out, whose name matches pattern: only * (any run of characters) and ? (one
// character, however many bytes of UTF-8 it takes) are wildcards; every other
// character, brackets and a leading dot included, is itself, so "*.*" takes
// only names holding a dot. False when the folder cannot be read.
bool Host_FindFiles(const char* folder, const char* pattern,
                    void (*visit)(const char* name, uint32_t attributes, void* user), void* user);

// Deletes a folder with everything in it, in one change after every change
// made before (Host_SafeFile.h; while the runner's steps run, a change of
// the batch, answered at once): it is moved out of reach in one rename
// (Host_SafeFile_HiddenName), then emptied; links are removed, never
// followed. True when the folder is gone; false, touching nothing, when path
// names no folder (or a link), or once the process is ending.
bool Host_DeleteTree(const char* path);

// Removes name (in the folder parent, or AT_FDCWD) with everything in it, a
// folder made writable where it must give up its entries; stops at the first
// entry that cannot be removed. True when it is gone.
bool Host_RemoveTreeAt(int parent, const char* name);
