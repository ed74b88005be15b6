#include "Host/Host_Paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "Host/Host_Log.h"
#include "Host/Host_SafeFile.h"
#include "Host/Host_SafeFileOrder.h"

bool Host_ExecutablePath(std::string& out)
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return false;
    buffer[n] = '\0';
    out = buffer;
    return true;
}

namespace {
// An XDG folder: $variable when it is an absolute path (relative or empty
// values are ignored, as the XDG rules require), else fallback below the
// home folder ($HOME, else the password database's).
bool UserFolder(const char* variable, const char* fallback, std::string& out)
{
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') {
        out = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* pw = getpwuid(getuid());
            home = (pw && pw->pw_dir && pw->pw_dir[0] == '/') ? pw->pw_dir : nullptr;
        }
        if (!home) return false;
        out = home;
        while (!out.empty() && out.back() == '/') out.pop_back();
        out += fallback;
    }
    // The root folder itself becomes the empty text, so that callers can
    // always append "/" and a name.
    while (!out.empty() && out.back() == '/') out.pop_back();
    return true;
}
}  // namespace

bool Host_UserDataFolder(std::string& out) { return UserFolder("XDG_DATA_HOME", "/.local/share", out); }

bool Host_UserStateFolder(std::string& out) { return UserFolder("XDG_STATE_HOME", "/.local/state", out); }

bool Host_MakeAbsolutePath(const char* path, std::string& out)
{
    if (!path || !path[0]) return false;
    std::string full;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return false;
        full = cwd;
        full += '/';
    }
    full += path;

    std::vector<std::string> parts;
    size_t i = 0;
    while (i < full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        const std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    out.clear();
    for (const std::string& part : parts) out += "/" + part;
    if (out.empty()) out = "/";
    return true;
}
bool Host_ResolvedPath(const char* path, std::string& out)
{
    if (!path || path[0] != '/') return false;
    std::string existing = path, rest;
    char real[PATH_MAX];
    while (!realpath(existing.c_str(), real)) {
        if ((errno != ENOENT && errno != ENOTDIR) || existing == "/") return false;
        const size_t slash = existing.rfind('/');
        rest = existing.substr(slash) + rest;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
    out = std::string(real) == "/" && !rest.empty() ? rest : real + rest;
    return true;
}

namespace {
bool InsideOf(const std::string& path, const std::string& folder)
{
    if (folder == "/") return true;
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}
}  // namespace

bool Host_PathStaysInside(const char* path, const char* folder)
{
    if (!path || !folder) return false;
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const std::string text = path;
    if (!InsideOf(text, root)) return false;
    char real[PATH_MAX];
    // Nothing below a folder that does not exist yet can be a link.
    if (!realpath(root.c_str(), real)) return errno == ENOENT;
    const std::string inside = real;
    std::string at = inside;
    size_t i = root == "/" ? 1 : root.size() + 1;
    while (i < text.size()) {
        size_t j = text.find('/', i);
        if (j == std::string::npos) j = text.size();
        const std::string step = text.substr(i, j - i);
        i = j + 1;
        if (step.empty()) continue;
        const std::string next = at == "/" ? "/" + step : at + "/" + step;
        // No link where the changes waiting, or the mirror of a folder they change, tell what is there.
        const HostSafeFileSeen seen = Host_SafeFile_Seen(next.c_str());
        if (seen == HostSafeFileSeen::Nothing) return true;
        if (seen != HostSafeFileSeen::Unknown) {
            at = next;
            continue;
        }
        struct stat st;
        if (lstat(next.c_str(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) {
            at = next;
            continue;
        }
        if (!realpath(next.c_str(), real)) {
            // A link to a name saved but not yet put in place reaches that save once it is.
            if (errno != ENOENT) return false;
            Host_SafeFile_Settle(next.c_str());
            if (!realpath(next.c_str(), real)) return false;
        }
        at = real;
        if (!InsideOf(at, inside)) return false;
    }
    return true;
}

namespace {
// Opens a file whose name the changes waiting do not answer for.
std::FILE* OpenAfterTheChanges(const char* path)
{
    Host_SafeFile_Settle(path);
    // Opening a pipe for reading waits for a writer unless it does not block;
    // the type is then taken from what was opened, not from the name, which
    // may change in between.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        if (known && !S_ISDIR(st.st_mode)) Host_Log("%s is not a regular file (a pipe or device): not read\n", path);
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) close(fd);
    return file;
}
}  // namespace

std::FILE* Host_OpenForReading(const char* path)
{
    // A file that a change waiting deletes is gone for the game already.
    if (!path || !path[0] || Host_SafeFile_Known(path) == 0) return nullptr;
    return OpenAfterTheChanges(path);
}

bool Host_FileReadable(const char* path)
{
    if (!path || !path[0]) return false;
    // What a change waiting leaves at the name is known without the disk.
    if (const int known = Host_SafeFile_Known(path); known >= 0) return known == 1;
    // As the folder's listing tells it, where that is told without the disk.
    if (HostSafeFileFacts facts; Host_SafeFile_Facts(path, facts)) return facts.readable;
    std::FILE* file = OpenAfterTheChanges(path);
    if (file) std::fclose(file);
    return file != nullptr;
}

std::string Host_FileUnreadableReason(const char* path)
{
    if (!path || !path[0] || Host_SafeFile_Known(path) == 0) return std::strerror(ENOENT);
    Host_SafeFile_Settle(path);
    struct stat st;
    if (stat(path, &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return {};
}

bool Host_IsRegularFile(const char* path)
{
    if (const int known = Host_SafeFile_Known(path); known >= 0) return known == 1;
    Host_SafeFile_Settle(path);
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool Host_OpenFileSize(std::FILE* file, uint64_t* size)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool Host_EnumerateFiles(const char* folder, void (*visit)(const char* name, void* user), void* user)
{
    Host_SafeFile_Settle(nullptr);
    DIR* dir = opendir(folder);
    if (!dir) return false;
    // Names are gathered first so that the visitor may rename files safely.
    std::vector<std::string> names;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;  // hidden
        struct stat st;
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;        // folders, links, devices
        if (!(st.st_mode & S_IWUSR)) continue;      // read-only
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& name : names) visit(name.c_str(), user);
    return true;
}

namespace {
void LogFolderNotMade(const char* path, const char* reason)
{
    Host_Warn("Error! could not create the folder '%s': %s\n", path, reason);
}
}  // namespace

bool Host_CreateFolder(const char* path)
{
    // While the runner's steps run, a change of the batch, answered at once.
    if (const int made = Host_SafeFile_MakeFolder(path); made >= 0) return made == 1;
    // The changes made before are put in place first, so that the disk
    // changes in the order the game made its changes (a save waiting at this
    // name is so refused now rather than lost when its rename finds a folder).
    if (!Host_SafeFile_ChangeNow(LogFolderNotMade, path)) return false;
    if (mkdir(path, 0755) == 0) {
        // In its parent's names on the disk before any later change lasts:
        // a save into it would otherwise be lost with it to a power cut.
        HostSafeFileOrder_SyncNow(path);
        return true;
    }
    struct stat st;
    return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Host_RemoveMadeFolder(const char* path) { return Host_SafeFile_UnmakeFolder(path); }

bool Host_RenameFile(const char* from, const char* to) { return Host_SafeFile_Rename(from, to); }

bool Host_IsFolder(const char* path)
{
    struct stat st;
    if (!path) return false;
    const HostSafeFileSeen seen = Host_SafeFile_Seen(path);
    if (seen != HostSafeFileSeen::Unknown) return seen == HostSafeFileSeen::Folder;
    if (HostSafeFileFacts facts; Host_SafeFile_Facts(path, facts)) return S_ISDIR(facts.reached);
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Host_DeleteFile(const char* path) { return Host_SafeFile_Delete(path); }

bool Host_FreeSpace(const char* path, uint64_t* bytes)
{
    if (!path || !path[0]) return false;
    std::string at = path;
    struct statvfs fs;
    while (statvfs(at.c_str(), &fs) != 0) {
        if ((errno != ENOENT && errno != ENOTDIR) || at == "/" || at == ".") return false;
        const size_t slash = at.find_last_of('/');
        at = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
    }
    *bytes = uint64_t(fs.f_bavail) * fs.f_frsize;
    return true;
}
