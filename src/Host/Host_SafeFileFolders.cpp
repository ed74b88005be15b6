#include "Host/Host_SafeFile.h"
#include "Host/Host_Log.h"
#include "Host/Host_SafeFileCase.h"
#include "Host/Host_SafeFileLog.h"
#include "Host/Host_SafeFileLogFiles.h"
#include "Host/Host_SafeFileViews.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

// Folders made and destroyed as changes of the batch (Host_SafeFile.h).
using namespace safe_file;

namespace {
std::string WithoutTrailingSlash(const char* path)
{
    std::string text = path;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// What is at path as the process sees it: a folder, something else, or nothing.
enum class At { Nothing, Folder, Other };
At WhatIsAt(const std::string& path)
{
    struct stat st;
    switch (Look(path.c_str())) {
    case Seen::None: return At::Nothing;
    case Seen::Folder: return At::Folder;
    case Seen::Left:
    case Seen::File:
    case Seen::Other: return At::Other;
    default: return lstat(path.c_str(), &st) != 0 ? At::Nothing : S_ISDIR(st.st_mode) ? At::Folder : At::Other;
    }
}
}  // namespace

int Host_SafeFile_MakeFolder(const char* path)
{
    if (!path || !path[0]) return 0;
    if (AtOnce(TheBatch())) return -1;
    const std::string folder = WithoutTrailingSlash(path);
    Reached key;
    struct stat st;
    switch (WhatIsAt(folder)) {
    case At::Folder: return 1;
    // A link to a folder is one too.
    case At::Other: return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
    default: break;
    }
    // Its parent must be a folder the user may make folders in (one the batch makes is).
    if (!KeyOf(folder.c_str(), key) || (key.device == 0 && key.folder == 0)) return 0;
    const std::string parent = FolderOf(folder);
    if (key.device != 0 && faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return 0;
    const bool folds = key.device != 0 && HostSafeFile_FoldsCase(parent, key.device, key.folder);
    // Where no log names it (the save area itself, or a folder outside the
    // game's folders), an empty folder is no change the game sees: made at
    // once, unsynced; its parent is synced with its batch's.
    const bool atOnce = !HostSafeFileLogFiles_Inside(folder.c_str());
    if (atOnce && mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return 0;
    return Journal(HostSafeFileLedgerSave::kMakeFolder, "", folder.c_str(), key, std::nullopt, LogFolderNotMade,
                   Host_SafeFile_HiddenName(folder.c_str()), folds, atOnce)
               ? 1
               : 0;
}

int Host_SafeFile_DestroyFolder(const char* path)
{
    if (!path || !path[0]) return 0;
    if (AtOnce(TheBatch())) return -1;
    const std::string folder = WithoutTrailingSlash(path);
    Reached key;
    if (WhatIsAt(folder) != At::Folder || !KeyOf(folder.c_str(), key)) return 0;
    return Journal(HostSafeFileLedgerSave::kDestroyFolder, "", folder.c_str(), key, std::nullopt,
                   LogFolderNotDestroyed, Host_SafeFile_HiddenName(folder.c_str()))
               ? 1
               : 0;
}

bool Host_SafeFile_UnmakeFolder(const char* path)
{
    if (!path || !path[0]) return false;
    Batch& batch = TheBatch();
    const std::string folder = WithoutTrailingSlash(path);
    {
        // Still in the step's batch, with nothing made in it: its making is taken back.
        std::unique_lock<std::mutex> hold(batch.lock);
        for (auto it = batch.saves.rbegin(); it != batch.saves.rend(); ++it) {
            if (it->replaced || it->save->kind != HostSafeFileLedgerSave::kMakeFolder || folder != it->save->target)
                continue;
            const auto made = batch.folders.find(folder);
            if (made == batch.folders.end() || made->second->holds != 1 || !HostSafeFileLedger_Replace(it->save)) break;
            it->replaced = true;
            CountChange(batch, *it, -1);
            LetGo(batch, it->folders);
            NoteHolds(batch);
            return true;
        }
    }
    const int destroyed = Host_SafeFile_DestroyFolder(folder.c_str());
    // Made at once (batching off), or once the process is ending, a folder of nothing is removed at once.
    return destroyed == 1 || (destroyed == -1 || Host_SafeFile_Ending() ? rmdir(folder.c_str()) == 0 : false);
}
