#pragma once
// The save area and the bundle. Every file a game names is reached through
// here: the bundle is the game file's folder (read only), the save area the
// game's own folder in the user data folder (SavePrePend), written and read
// back. Names are re-rooted into one of them; a full path in the
// temporary-files folder (IO_Files.h) is taken there as it is, for reading
// and writing; anything else is refused unless an allowed list
// (FileWhitelist.h) admits it. A refused name gives an empty path, so every
// operation on it fails without touching the file system.
#include <cstddef>
#include <cstdint>
#include <string>

#include "IO/FileWhitelist.h"

struct LoadSaveFile;

// Room for any full path the system allows (PATH_MAX, its terminator included).
constexpr int LOADSAVE_PATH_SIZE = 4096;

// Remembers the program directory: the game file's folder, which is also the
// bundle and the game's working directory. Null forgets it (the bundle is then
// the executable's folder).
void InitProgramDirectory(const char* gameFilePath);
// The game file's folder as an absolute path ending in '/'; "" while none is known.
const char* LoadSave_WorkingDirectory();
// The bundle folder with a trailing '/'.
const char* LoadSave_BundleFolder();

// Path builders: write the full path of name under the bundle or the save
// area into out (size bytes), or "" when the name is null, refused or the
// path does not fit (a save-area path that does not fit is refused with the
// refusal's line). '\' in names is taken as a separator; "." and ".."
// steps are resolved first, so that "." or "sub/.." names the root itself.
void LoadSave_MakeBundlePath(char* out, int size, const char* name);
void LoadSave_MakeSavePath(char* out, int size, const char* name);
// As LoadSave_MakeSavePath for a name that is only looked for (the game file):
// a refusal is not logged, since nothing is written.
void LoadSave_LookUpSavePath(char* out, int size, const char* name);
// As LoadSave_MakeSavePath for a name that is looked for or read: a refusal
// is logged as a lookup of the name as the game gave it.
void LoadSave_FindSavePath(char* out, int size, const char* name);
// False when path, a full path, lies outside the area folder lies in (the
// save area or the temporary-files folder); true for a folder in neither.
bool LoadSave_InFoldersArea(const char* path, const char* folder);

bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_SaveFileExists(const char* name);
// The full path of name in the save area, else in the bundle, into out;
// false when it is in neither (or the path does not fit).
bool LoadSave_ResolvePath(const char* name, char* out, int size);
// True for an http:// or https:// name, which is fetched rather than opened.
bool LoadSave_IsUrl(const char* name);
// The whole file in a new memory-manager block (at least one byte, zeroed past
// the data) that the caller frees; its length in *size when size is not null.
// Null when the file cannot be read (folders and devices are not files).
uint8_t* LoadSave_ReadBundleFile(const char* name, uint32_t* size);
uint8_t* LoadSave_ReadSaveFile(const char* name, uint32_t* size);
uint8_t* LoadSave_ReadWholeFile(const char* fullPath, uint32_t* size);
// An image or asset file named by game code: from the save area, else the
// bundle, else the name taken as a full path.
uint8_t* LoadSave_ReadAssetFile(const char* name, uint32_t* size);
// Writes size bytes as the whole file at the save-area path of name,
// creating its folders: whole or not at all (Host_SafeFile.h). False, logged,
// when the file could not be written; the old file is then kept.
bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size);
// The log line of a save that failed, naming the file and the reason.
void LoadSave_LogSaveFailure(const char* path, const char* reason);
// The same line for a save that failed after it was answered true (found as
// it was put in place): in the output log as well, where the game's own
// lines are, since no result told the game.
void LoadSave_LogLateSaveFailure(const char* path, const char* reason);
bool LoadSave_DeleteSaveFile(const char* name);

// A new file streamed to a path that is already full (no re-rooting): the
// bytes go to a temporary that replaces the file only when the stream is
// closed (Host_SafeFile.h). Null, logged, when no temporary can be made. It
// only writes and closes; the in-memory handles of LoadSaveFOpen.h share its
// type and these two operations.
LoadSaveFile* LoadSave_OpenFile(const char* fullPath);
size_t LoadSaveFile_Write(const void* source, size_t elementSize, size_t count, LoadSaveFile* file);
// Closes: a stream or a writable handle replaces its file. False, logged,
// when that write failed (the old file is kept); true for other handles.
bool LoadSaveFile_Close(LoadSaveFile* file);
bool LoadSave_FileExists(const char* fullPath);

// Creates the folder of a file path (the text before its last '/').
void EnsureFileDirectory(const char* path);
// Creates a folder and its missing parents; true when it exists afterwards.
bool CreateDirectoryRecursive(const char* path);
bool DirectoryExists(const char* path);

// The folder the runner keeps its own state in between runs
// ("<user state folder>/quillstep"; "" where there is none), which no name a
// game gives reaches: the journal of its saves (Host_SafeFile.h) lies there.
std::string LoadSave_RunnersFolder();
// The game's journal folder in it, named for the game ("" before its name is known).
std::string LoadSave_JournalFolder();
// True when the full path path lies in the runner's folder, spelled so or
// through a link: refused to every file built-in.
bool LoadSave_RunnersOwn(const char* path);

// Prefix of the save area: "<user data folder>/<game name>/", computed once the
// game's name is known ("" before); every save path starts with it.
const char* SavePrePend();
// The game's name from its general header, used by SavePrePend.
void Runner_SetGameName(const char* name);
// Replaces the stored save prefix ("" makes SavePrePend compute it afresh).
void Runner_SetSavePrefix(const char* prefix);
