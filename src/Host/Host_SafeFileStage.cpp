#include "Host/Host_SafeFileStage.h"
#include "Host/Host_SafeFileLogFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
using Change = HostSafeFileLedgerSave;

constexpr int kNameTries = 100;

const char* LastPart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Where a name of the change's folder is reached: in the folder made for
// it, or by its path.
struct Place {
    int folder;
    const char* name;
};
Place InFolderOf(const Change* change, const char* path)
{
    const int folder = HostSafeFileStage_FolderOf(change);
    return folder >= 0 ? Place{folder, LastPart(path)} : Place{AT_FDCWD, path};
}

HostSafeFileIdentity Identify(int folder, const char* name)
{
    struct stat st;
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (S_ISDIR(st.st_mode)) return {uint64_t(st.st_dev), uint64_t(st.st_ino), 0, 0};
    if (!S_ISREG(st.st_mode)) return {};
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

HostSafeFileIdentity IdentifyOpen(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? HostSafeFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), 0, 0}
                               : HostSafeFileIdentity{};
}

// Stages the change once, whichever thread comes first; another coming
// meanwhile is told EINPROGRESS, and one that interrupted its own staging
// (the end in a signal handler) stages it again.
template <typename Stage>
int Once(Change* change, Stage stage)
{
    const int self = int(gettid());
    for (;;) {
        int staged = change->staged.load();
        if (staged == Change::kMade) return change->stageError;
        if (staged == Change::kUnmade) {
            if (change->staged.compare_exchange_strong(staged, self)) break;
            continue;
        }
        if (staged == self) break;
        return EINPROGRESS;
    }
    change->stageError = stage();
    change->staged = Change::kMade;
    HostSafeFileLedger_Answered();
    return change->stageError;
}

// The folder at its name, where a log does not name it, or at its waiting name.
int MakeFolder(Change* change)
{
    const int parent = HostSafeFileStage_FolderOf(change);
    change->direct = !HostSafeFileLogFiles_Inside(change->target);
    char* path = change->direct ? change->target : change->stage;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const Place place = parent >= 0 ? Place{parent, LastPart(path)} : Place{AT_FDCWD, path};
        const bool made = mkdirat(place.folder, place.name, 0755) == 0;
        if (!made && errno != EEXIST) return errno;
        if (made || change->direct) {
            const int fd = openat(place.folder, place.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) return errno;
            change->stagedFolder = fd;
            change->file = IdentifyOpen(fd);
            return 0;
        }
        HostSafeFileLedger_NewName(change->stage);
    }
    return EEXIST;
}

// Where the file a change finds at path lies while its batch waits: where
// the change before it that put it there left it (a save's temporary, a
// rename's second name), or path itself. False where no name of it can be
// told (a rename before it that kept no second name).
bool Found(const Change* change, const char* path, Place& place)
{
    place = InFolderOf(change, path);
    const Change* before = HostSafeFileLedger_LastAt(change, path);
    if (!before) return true;
    if (before->kind == Change::kSave) {
        HostSafeFileLedger_PlaceOf(before, place.folder, place.name);
        return true;
    }
    if (before->kind != Change::kRename || before->unlogged) return false;
    place = InFolderOf(before, before->stage);
    return true;
}

// What a change finds at path, as the disk identifies it.
HostSafeFileIdentity IdentifyFound(const Change* change, const char* path)
{
    Place place;
    return Found(change, path, place) ? Identify(place.folder, place.name) : HostSafeFileIdentity{};
}

// A second name of the file a rename moves, beside its target: the file
// lies where the change before it that put it at its source left it.
int LinkRenamed(Change* change)
{
    Place found;
    if (!Found(change, change->temporary, found)) {
        change->unlogged = true;
        return 0;
    }
    const int fromFolder = found.folder;
    const char* from = found.name;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const Place to = InFolderOf(change, change->stage);
        if (linkat(fromFolder, from, to.folder, to.name, 0) == 0) {
            change->file = Identify(to.folder, to.name);
            return 0;
        }
        if (errno == EEXIST) {
            HostSafeFileLedger_NewName(change->stage);
            continue;
        }
        // A disk that keeps no second name of a file (or no such link
        // there): the batch goes without a log.
        if (errno == EPERM || errno == EXDEV || errno == ENOTSUP || errno == EMLINK || errno == ENOSYS) {
            change->unlogged = true;
            return 0;
        }
        return errno;
    }
    return EEXIST;
}
}  // namespace

int HostSafeFileStage_FolderOf(const Change* change)
{
    if (change->madeIn == Change::kNoFolder) return -1;
    const Change* made = HostSafeFileLedger_Waiting(change->madeIn);
    return made ? made->stagedFolder : -1;
}

int HostSafeFileStage_Folder(Change* change)
{
    return Once(change, [&] { return MakeFolder(change); });
}

int HostSafeFileStage_Change(Change* change)
{
    return Once(change, [&] {
        const Place target = InFolderOf(change, change->target);
        switch (change->kind) {
        case Change::kSave: {
            int folder;
            const char* name;
            HostSafeFileLedger_PlaceOf(change, folder, name);
            change->file = Identify(folder, name);
            change->prior = IdentifyFound(change, change->target);
            return change->file.inode != 0 ? 0 : ENOENT;
        }
        case Change::kDelete: change->file = IdentifyFound(change, change->target); return 0;
        case Change::kRename:
            change->prior = IdentifyFound(change, change->target);
            return LinkRenamed(change);
        case Change::kDestroyFolder: {
            const Change* made = HostSafeFileLedger_LastAt(change, change->target);
            change->file = made && made->kind == Change::kMakeFolder ? IdentifyOpen(made->stagedFolder)
                                                                     : Identify(target.folder, target.name);
            return 0;
        }
        default: return 0;
        }
    });
}

void HostSafeFileStage_Folders(const Change* change, HostSafeFileOrder& folders)
{
    const bool stages = change->kind == Change::kSave || change->kind == Change::kMakeFolder ||
                        (change->kind == Change::kRename && !change->unlogged);
    if (!stages) return;
    const int folder = HostSafeFileStage_FolderOf(change);
    if (folder >= 0) HostSafeFileOrder_Folder(folders, folder);
    else HostSafeFileOrder_After(folders, change->target, nullptr);
    if (change->kind == Change::kMakeFolder) HostSafeFileOrder_Folder(folders, change->stagedFolder);
}

void HostSafeFileStage_Clear(const Change* change)
{
    if (change->kind != Change::kRename || change->unlogged || change->staged.load() != Change::kMade ||
        change->stageError != 0)
        return;
    const Place stage = InFolderOf(change, change->stage);
    unlinkat(stage.folder, stage.name, 0);
}
