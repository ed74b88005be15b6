// The temporary-files folder: chosen once at start-up from the environment.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Base/MemoryManager.h"
#include "Host/Host_Environment.h"
#include "Host/Host_Paths.h"
#include "IO/IO_Files.h"
#include "IO/LoadSave.h"

namespace {
char* s_tempDirectory = nullptr;
std::string s_tempRoot;
std::vector<std::string> s_createdFiles;
// The user's files (TempDirectory_Keep): never one of the run's own, however
// they come to be made, for as long as the process lives.
std::vector<std::string> s_keptFiles;

bool Kept(const char* path)
{
    return std::find(s_keptFiles.begin(), s_keptFiles.end(), path) != s_keptFiles.end();
}

bool Inside(const char* path, const char* dir)
{
    size_t n = std::strlen(dir);
    while (n > 1 && dir[n - 1] == '/') --n;
    return n > 0 && std::strncmp(path, dir, n) == 0 && path[n] == '/' && path[n + 1];
}

// A save area inside the temporary folder holds the game's saves, which
// outlive the run.
bool IsTemporaryFile(const char* path)
{
    return Inside(path, TempDirectory_Root()) && !Inside(path, SavePrePend());
}

void Forget(const char* path)
{
    s_createdFiles.erase(std::remove(s_createdFiles.begin(), s_createdFiles.end(), path), s_createdFiles.end());
}
}  // namespace

void InitTempDirectory()
{
    const char* chosen = nullptr;
    for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
        chosen = Host_GetEnvironment(name);
        if (chosen && chosen[0]) break;
        chosen = nullptr;
    }
    if (!chosen) chosen = "/tmp";
    const size_t n = std::strlen(chosen) + 1;
    char* copy = static_cast<char*>(QS_ALLOC(n, false));
    std::memcpy(copy, chosen, n);
    QS_FREE(s_tempDirectory);
    s_tempDirectory = copy;
    std::string full;
    s_tempRoot = Host_MakeAbsolutePath(chosen, full) && full != "/" ? full : "";
    // The game expects the folder it is given to be there.
    if (!s_tempRoot.empty()) CreateDirectoryRecursive(s_tempRoot.c_str());
}

const char* TempDirectory_Root()
{
    return s_tempRoot.c_str();
}

const char* GetTempDirectory()
{
    return s_tempDirectory ? s_tempDirectory : "";
}

void TempDirectory_NoteCreated(const char* fullPath)
{
    if (fullPath && IsTemporaryFile(fullPath) && !Kept(fullPath)) s_createdFiles.emplace_back(fullPath);
}

void TempDirectory_NoteMoved(const char* from, const char* to)
{
    if (!from) return;
    Forget(from);
    if (!to) return;
    // A rename never replaces a file: the new name held nothing.
    if (Kept(from)) TempDirectory_Keep(to);
    else TempDirectory_NoteCreated(to);
}

void TempDirectory_ForgetBelow(const char* folder)
{
    s_createdFiles.erase(std::remove_if(s_createdFiles.begin(), s_createdFiles.end(),
                                        [folder](const std::string& path) { return Inside(path.c_str(), folder); }),
                         s_createdFiles.end());
}

void TempDirectory_Keep(const char* fullPath)
{
    if (!fullPath) return;
    Forget(fullPath);
    if (!Kept(fullPath)) s_keptFiles.emplace_back(fullPath);
}

void CleanTempDirectory()
{
    for (const std::string& path : s_createdFiles) Host_DeleteFile(path.c_str());
    s_createdFiles.clear();
}
