#pragma once
// Whether a folder takes names that differ in their letters' case for one
// name, so that the journal (Host_SafeFile.h) compares a waiting change's
// name with another as the folder does: exactly where it does not fold case
// (the usual Linux folder), with the letters' case folded where it does.
#include <sys/types.h>

#include <string>

// True for a folder marked to fold case (the casefold attribute of ext4 and
// f2fs) or of a file system that folds every name (FAT, exFAT, NTFS, SMB
// shares, HFS+); folder is the path of the folder of device and inode. Each
// folder is asked once.
bool HostSafeFile_FoldsCase(const std::string& folder, dev_t device, ino_t inode);

// The key a name is compared by in its folder: the name itself where the
// folder does not fold case; where it does, HostSafeFile_Folded's.
std::string HostSafeFile_NameKey(const std::string& name, bool folds);
