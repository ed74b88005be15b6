#include "IO/LoadSave.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Host/Host_Paths.h"
#include "Host/Host_SafeFile.h"
#include "IO/IO_Files.h"
#include "Options/Options_Strings.h"

namespace {
std::string s_programDirectory;  // "" while unset; else ends with '/'
std::string s_executableFolder;  // the bundle while no game file is known
char* s_savePrefix = nullptr;    // null reads as ""
char* s_gameName = nullptr;      // null reads as ""

// The absolute path of a game's name, with its "." and ".." steps resolved.
bool FullPath(const char* name, std::string& out)
{
    if (!name || !name[0]) return false;
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return Host_MakeAbsolutePath(path.c_str(), out);
}

std::string CurrentFolder()
{
    std::string folder;
    return Host_MakeAbsolutePath(".", folder) ? folder : std::string();
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// The text of path below folder (with or without its trailing separator),
// "" when path is the folder itself, or false when path is neither:
// "/a/bc" is not inside "/a/b".
bool AtOrBelow(const std::string& path, std::string folder, std::string& rest)
{
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return false;
    rest.clear();
    if (path == folder) return true;
    const size_t n = folder == "/" ? 1 : folder.size() + 1;
    if (path.size() <= n || !StartsWith(path, folder) || path[n - 1] != '/') return false;
    rest = path.substr(n);
    return true;
}

// The temporary-files folder holds full, the full path of a name the game
// gave whole (a relative name is one of the save area's): it is taken there
// as it is, unless the current folder or the game's lies in that folder and
// holds it too (a file beside the game is the save area's, also when the
// game lies in the temporary-files folder).
bool InTempFolder(const char* name, const std::string& full)
{
    const std::string root = TempDirectory_Root();
    std::string rest;
    if (name[0] != '/' && name[0] != '\\') return false;
    if (!AtOrBelow(full, root, rest)) return false;
    for (std::string folder : {CurrentFolder(), s_programDirectory}) {
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (AtOrBelow(full, folder, rest) && AtOrBelow(folder, root, rest)) return false;
    }
    return true;
}

// The runner's own folder by its spelling alone: a link into it from the
// save area or the temporary-files folder leads out of that folder and is
// refused there already.
bool InRunnersFolder(const std::string& path)
{
    std::string rest;
    return AtOrBelow(path, LoadSave_RunnersFolder(), rest);
}

// False, storing nothing, when path does not fit.
bool Store(char* out, int size, const std::string& path)
{
    if (path.size() >= size_t(size)) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

void InitProgramDirectory(const char* gameFilePath)
{
    const std::string previous = s_programDirectory;
    s_programDirectory.clear();
    std::string full;
    if (!FullPath(gameFilePath, full)) return;
    s_programDirectory = full.substr(0, full.rfind('/') + 1);
    if (s_programDirectory == previous) return;
    const std::string rule(73, '#');
    VerboseConsole->Output("%s\n", rule.c_str());
    VerboseConsole->Output("####!!!!$$$$$$ pwd - %s\n", s_programDirectory.c_str());
    VerboseConsole->Output("%s\n", rule.c_str());
}

const char* LoadSave_WorkingDirectory()
{
    return s_programDirectory.c_str();
}

const char* LoadSave_BundleFolder()
{
    if (!s_programDirectory.empty()) return s_programDirectory.c_str();
    if (s_executableFolder.empty()) {
        std::string exe;
        s_executableFolder = Host_ExecutablePath(exe) ? exe.substr(0, exe.rfind('/') + 1) : "/";
    }
    return s_executableFolder.c_str();
}

void LoadSave_MakeBundlePath(char* out, int size, const char* name)
{
    if (!out || size <= 0) return;
    out[0] = '\0';
    std::string full, rest;
    if (!FullPath(name, full)) return;
    const std::string bundle = LoadSave_BundleFolder();
    std::string result;
    if (InTempFolder(name, full)) {
        // A link put there by anyone leads no read out of it.
        if (!Host_PathStaysInside(full.c_str(), TempDirectory_Root())) return;
        result = full;
    } else if (AtOrBelow(full, CurrentFolder(), rest)) {
        result = StartsWith(full, bundle) ? full : bundle + rest;
    } else if (AtOrBelow(full, s_programDirectory, rest)) {
        result = bundle + rest;
    } else if (FileWhitelist_Match(&FileWhitelist_Read, full.c_str()) && !LoadSave_RunnersOwn(full.c_str())) {
        result = full;
    }
    if (!result.empty() && InRunnersFolder(result)) return;
    // The save area may lie in the bundle: a link put there from outside
    // leads no bundle read out of it either.
    const std::string save = SavePrePend();
    if (AtOrBelow(result, save, rest) && !Host_PathStaysInside(result.c_str(), save.c_str())) return;
    Store(out, size, result);
}

namespace {
enum class Asked { Save, Lookup, Quiet };

// The refusal of a name: a save names the path it would have written, a
// lookup the name as the game gave it.
void Refuse(Asked asked, const char* name, const std::string& path)
{
    if (asked == Asked::Save) LogConsole->Output("Error! not allowing save with filename '%s'\n", path.c_str());
    if (asked == Asked::Lookup) LogConsole->Output("Error! not allowing lookup of filename '%s'\n", name);
}

void MakeSavePath(char* out, int size, const char* name, Asked asked)
{
    if (!out || size <= 0) return;
    out[0] = '\0';
    std::string full, rest;
    if (!FullPath(name, full)) return;
    const std::string save = SavePrePend();
    // The runner's own folder is no game's, whatever a list admits.
    const bool listed = FileWhitelist_Match(&FileWhitelist_Write, full.c_str()) && !LoadSave_RunnersOwn(full.c_str());
    std::string result;
    // The folder the result lies in, which no link may lead it out of; ""
    // when the name is in neither the save area nor the temporary-files
    // folder (without a save area a relative name would land in the current
    // folder).
    std::string root;
    if (!save.empty() && AtOrBelow(full, save, rest)) {
        // Taken first: the save area often lies below the current folder or
        // the game's (~/.local/share/<game> from the home folder), and a path
        // made here must name the same file when it is built again.
        result = save + rest;
        root = save;
    } else if (InTempFolder(name, full)) {
        result = full;
        root = TempDirectory_Root();
    } else if (!save.empty() && (AtOrBelow(full, CurrentFolder(), rest) || AtOrBelow(full, s_programDirectory, rest))) {
        // The current folder or the game's, or a name in it: the save area
        // ("." and "sub/.." name the save area itself), or that name in it.
        result = save + rest;
        root = save;
    }
    // A link put into the folder from outside must not lead a write or a
    // delete out of it.
    if (!root.empty() && !Host_PathStaysInside(result.c_str(), root.c_str())) {
        Refuse(asked, name, result);
        return;
    }
    if (root.empty()) {
        if (!listed) {
            Refuse(asked, name, full);
            return;
        }
        result = full;
    } else if (listed && root == save && asked != Asked::Quiet) {
        LogConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
    }
    // Cut short, the path would name another file.
    if (InRunnersFolder(result) || !Store(out, size, result)) Refuse(asked, name, result);
}
}  // namespace

void LoadSave_MakeSavePath(char* out, int size, const char* name)
{
    MakeSavePath(out, size, name, Asked::Save);
}

void LoadSave_LookUpSavePath(char* out, int size, const char* name)
{
    MakeSavePath(out, size, name, Asked::Quiet);
}

void LoadSave_FindSavePath(char* out, int size, const char* name)
{
    MakeSavePath(out, size, name, Asked::Lookup);
}

bool LoadSave_InFoldersArea(const char* path, const char* folder)
{
    std::string rest;
    // The save area first: it may lie in the temporary-files folder.
    for (const std::string& area : {std::string(SavePrePend()), std::string(TempDirectory_Root())})
        if (AtOrBelow(folder, area, rest)) return AtOrBelow(path, area, rest);
    return true;
}

bool LoadSave_FileExists(const char* fullPath)
{
    return Host_FileReadable(fullPath);
}

bool LoadSave_BundleFileExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_MakeBundlePath(path, sizeof path, name);
    return Host_FileReadable(path);
}

bool LoadSave_SaveFileExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_FindSavePath(path, sizeof path, name);
    return Host_FileReadable(path);
}

bool LoadSave_ResolvePath(const char* name, char* out, int size)
{
    if (LoadSave_SaveFileExists(name)) LoadSave_MakeSavePath(out, size, name);
    else if (LoadSave_BundleFileExists(name)) LoadSave_MakeBundlePath(out, size, name);
    else return false;
    return out[0] != '\0';
}

bool LoadSave_IsUrl(const char* name)
{
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

uint8_t* LoadSave_ReadAssetFile(const char* name, uint32_t* size)
{
    if (size) *size = 0;
    if (!name) return nullptr;
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, size);
    if (LoadSave_BundleFileExists(name)) return LoadSave_ReadBundleFile(name, size);
    if (LoadSave_FileExists(name)) return LoadSave_ReadWholeFile(name, size);
    return nullptr;
}

uint8_t* LoadSave_ReadWholeFile(const char* fullPath, uint32_t* size)
{
    if (size) *size = 0;
    FILE* f = Host_OpenForReading(fullPath);
    if (!f) return nullptr;
    uint64_t length = 0;
    uint8_t* data = nullptr;
    // Sizes are 32-bit wherever files are held in memory.
    if (Host_OpenFileSize(f, &length) && length < 0x7FFFFFFFull) {
        data = static_cast<uint8_t*>(QS_ALLOC(length ? size_t(length) : 1, true));
        if (std::fread(data, 1, size_t(length), f) != size_t(length)) {
            QS_FREE(data);
            data = nullptr;
        } else if (size) {
            *size = uint32_t(length);
        }
    }
    std::fclose(f);
    return data;
}

uint8_t* LoadSave_ReadBundleFile(const char* name, uint32_t* size)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_MakeBundlePath(path, sizeof path, name);
    return LoadSave_ReadWholeFile(path, size);
}

uint8_t* LoadSave_ReadSaveFile(const char* name, uint32_t* size)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_FindSavePath(path, sizeof path, name);
    return LoadSave_ReadWholeFile(path, size);
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_MakeSavePath(path, sizeof path, name);
    if (!path[0] || (!data && size)) return false;
    EnsureFileDirectory(path);
    const bool existed = Host_SafeFile_TargetExists(path);
    std::string reason;
    if (!Host_SafeFile_WriteWholeInBatch(path, data, size, reason, LoadSave_LogLateSaveFailure)) {
        LoadSave_LogSaveFailure(path, reason.c_str());
        return false;
    }
    if (!existed) TempDirectory_NoteCreated(path);
    return true;
}

namespace {
std::string SaveFailureLine(const char* path, const char* reason)
{
    return std::string("Error! could not save '") + path + "': " + reason + "\n";
}
}  // namespace

void LoadSave_LogSaveFailure(const char* path, const char* reason)
{
    // A save refused after a failure found in its step is named where the failure was.
    if (std::strcmp(reason, kHostSafeFileDropped) == 0) {
        LoadSave_LogLateSaveFailure(path, reason);
        return;
    }
    LogConsole->Output("%s", SaveFailureLine(path, reason).c_str());
}

void LoadSave_LogLateSaveFailure(const char* path, const char* reason)
{
    const std::string line = SaveFailureLine(path, reason);
    LogConsole->Output("%s", line.c_str());
    Console_CopyToOutputFile(line.c_str());
}

bool LoadSave_DeleteSaveFile(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_MakeSavePath(path, sizeof path, name);
    if (!Host_DeleteFile(path)) return false;
    TempDirectory_NoteMoved(path, nullptr);
    return true;
}

bool DirectoryExists(const char* path)
{
    return Host_IsFolder(path);
}

bool CreateDirectoryRecursive(const char* path)
{
    if (!path || !path[0]) return false;
    std::string folder = path;
    if (folder.size() >= 2 && folder.back() == '/') folder.pop_back();
    if (folder == "/" || Host_IsFolder(folder.c_str())) return true;
    const size_t cut = folder.rfind('/');
    // A bare name has no parent to create it in.
    if (cut == std::string::npos) return false;
    const std::string parent = cut == 0 ? "/" : folder.substr(0, cut);
    return CreateDirectoryRecursive(parent.c_str()) && Host_CreateFolder(folder.c_str());
}

void EnsureFileDirectory(const char* path)
{
    if (!path) return;
    const char* slash = std::strrchr(path, '/');
    if (!slash) return;
    // A relative folder lies in the current one, where the making of its parents ends.
    const std::string folder(path, slash);
    CreateDirectoryRecursive((path[0] == '/' ? folder : "./" + folder).c_str());
}

void Runner_SetGameName(const char* name)
{
    Runner_ReplaceText(&s_gameName, name);
}

void Runner_SetSavePrefix(const char* prefix)
{
    Runner_ReplaceText(&s_savePrefix, prefix);
}

namespace {
// The game's name as one folder name: it must not climb out of the folder
// it is put in or reach into another one. False where it cannot be one.
bool GameFolderName(std::string& name)
{
    if (!s_gameName || !s_gameName[0] || std::strcmp(s_gameName, ".") == 0 || std::strcmp(s_gameName, "..") == 0)
        return false;
    name = s_gameName;
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return true;
}
}  // namespace

const char* SavePrePend()
{
    const char* stored = s_savePrefix ? s_savePrefix : "";
    std::string name;
    if (stored[0] || !GameFolderName(name)) return stored;
    // Both of the game's choices of user folder (local or roaming) are the one
    // XDG data folder here.
    std::string folder;
    if (!Host_UserDataFolder(folder)) return stored;
    const std::string prefix = folder + "/" + name + "/";
    VerboseConsole->Output("SavePrePend = %s\n", prefix.c_str());
    Runner_ReplaceText(&s_savePrefix, prefix.c_str());
    return s_savePrefix;
}

std::string LoadSave_RunnersFolder()
{
    std::string state;
    return Host_UserStateFolder(state) ? state + "/quillstep" : std::string();
}

std::string LoadSave_JournalFolder()
{
    std::string name;
    const std::string runners = LoadSave_RunnersFolder();
    return runners.empty() || !GameFolderName(name) ? std::string() : runners + "/" + name;
}

bool LoadSave_RunnersOwn(const char* path)
{
    std::string full, rest, resolved, runners;
    const std::string folder = LoadSave_RunnersFolder();
    if (folder.empty() || !FullPath(path, full)) return false;
    if (AtOrBelow(full, folder, rest)) return true;
    // A link may lead there too.
    return Host_ResolvedPath(full.c_str(), resolved) && Host_ResolvedPath(folder.c_str(), runners) &&
           AtOrBelow(resolved, runners, rest);
}
