/*
 * Works out the runner's paths on first request and keeps each as a static copy made by
 * Runner_CopyText, so callers borrow the pointer and do not free it. The default game path builds
 * on the executable path, the game folder on GameFilePath. Runner_FreeGameFolder drops the cached
 * folder, which has to happen when GameFilePath changes, or the old folder would still be
 * returned.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Host/Host_Paths.h"
#include "Runner/Runner_Entry.h"
#include "Options/Options_Runner.h"
#include "Options/Options_Strings.h"

namespace {
char* s_executablePath = nullptr;
char* s_defaultGamePath = nullptr;
char* s_gameFolder = nullptr;

// The text up to and including its last '/'; "" when it has none.
std::string FolderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, slash + 1) : std::string();
}
}  // namespace

const char* GetExecutablePath()
{
    if (!s_executablePath) {
        std::string path;
        if (!Host_ExecutablePath(path)) return "";
        s_executablePath = Runner_CopyText(path.c_str());
    }
    return s_executablePath;
}

const char* GetDefaultGameFilePath()
{
    if (!s_defaultGamePath) {
        // For "/opt/game/runner" this gives "/opt/game/data.win"; the slash comes with the folder
        // text.
        const std::string path = FolderOf(GetExecutablePath()) + "data.win";
        s_defaultGamePath = Runner_CopyText(path.c_str());
    }
    return s_defaultGamePath;
}

const char* GetGameFolder()
{
    // Returned without being cached, so a game file set later still gets its own folder.
    if (!GameFilePath) return "./";
    if (!s_gameFolder) {
        std::string folder = FolderOf(GameFilePath);
        // A bare file name lies in the current folder, not in the root.
        if (folder.empty()) folder = "./";
        s_gameFolder = Runner_CopyText(folder.c_str());
    }
    return s_gameFolder;
}

void Runner_FreeGameFolder()
{
    Runner_FreeText(&s_gameFolder);
}

