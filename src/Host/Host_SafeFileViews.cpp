#include "Host/Host_SafeFileViews.h"
#include "Host/Host_SafeFileCase.h"
#include "Host/Host_SafeFileLogFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace safe_file {
namespace {
// A folder of more names has no mirror (its names are looked up on the
// disk), nor have more folders at once.
constexpr size_t kMirrorNames = 1024;
constexpr size_t kMirrors = 16;

// A change made in the view of the names of one folder (key): false when
// the view can no longer tell. type is that of a file it renames: taken from
// the view where the file was in that folder, given otherwise (DT_UNKNOWN:
// the disk tells).
bool ViewChange(HostSafeFileMirror& view, const Reached& key, const Waiting& waiting, unsigned char& type)
{
    if (waiting.source && FolderKey(*waiting.source) == key &&
        !HostSafeFileMirror_Take(view, BaseName(waiting.save->temporary), type))
        return false;
    if (FolderKey(waiting.reached) != key) return true;
    const std::string name = BaseName(waiting.save->target);
    unsigned char gone;
    const HostSafeFileLedgerSave::Kind kind = waiting.save->kind;
    if (kind == HostSafeFileLedgerSave::kDelete || kind == HostSafeFileLedgerSave::kDestroyFolder)
        return HostSafeFileMirror_Take(view, name, gone);
    const unsigned char made = waiting.source                                ? type
                               : kind == HostSafeFileLedgerSave::kMakeFolder ? static_cast<unsigned char>(DT_DIR)
                                                                             : static_cast<unsigned char>(DT_REG);
    return HostSafeFileMirror_Put(view, name, made, kMirrorNames);
}

constexpr int kNotPending = -1, kUnsure = -2, kFolder = 2;

// Whether the folder made that a key names is still told apart: its
// changes may have finished since the key was taken (the disk tells then).
bool Live(const Batch& batch, const Reached& key)
{
    if (key.device != 0 || key.folder == 0) return true;
    return std::any_of(batch.folders.begin(), batch.folders.end(),
                       [&](const auto& folder) { return folder.second->made && folder.second->id == key.folder; });
}

// A name in a folder made by a change waiting is one of that change's
// folder, or nothing: that folder holds nothing else.
int PendingAt(const Batch& batch, const Reached& key)
{
    if (!Live(batch, key)) return kNotPending;
    const bool made = key.device == 0;
    if (key.name == kWideName) return batch.reached.count({key.device, key.folder, kAnyName}) ? kUnsure : made ? 0 : kNotPending;
    if (batch.reached.count({key.device, key.folder, kWideName})) return kUnsure;
    const auto at = batch.reached.find(key);
    if (at == batch.reached.end()) return made ? 0 : kNotPending;
    return at->second.folder ? kFolder : at->second.there ? 1 : 0;
}

Seen FromPending(int known)
{
    return known == kUnsure      ? Seen::Unsure
           : known == kNotPending ? Seen::Disk
           : known == kFolder     ? Seen::Folder
           : known == 1           ? Seen::Left
                                  : Seen::None;
}

// Under the batch's lock: what the changes waiting make of folder (a path
// without a trailing slash): the disk tells (none touches it or a folder
// it lies in), a folder made by one (made), or none (destroyed by one, or
// lying in one made or destroyed, which hold no such folder).
enum class FolderIs { Disk, Made, Gone };
FolderIs SeeFolder(const Batch& batch, std::string folder, FolderHold& made)
{
    for (bool itself = true; folder.size() > 1; itself = false) {
        const auto at = batch.folders.find(folder);
        if (at != batch.folders.end()) {
            if (!at->second->made || !itself) return FolderIs::Gone;
            made = at->second;
            return FolderIs::Made;
        }
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos) break;
        folder.resize(slash == 0 ? 1 : slash);
    }
    return FolderIs::Disk;
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The key of a name in a folder the changes waiting make or destroy: the
// made folder's, or one of no folder; false where the disk tells.
bool KeyInFolderChanged(const std::string& folder, const std::string& name, Reached& key, FolderHold* hold)
{
    Batch& batch = TheBatch();
    if (batch.folderCount.load() == 0) return false;
    const std::lock_guard<std::mutex> lock(batch.lock);
    FolderHold made;
    switch (SeeFolder(batch, folder, made)) {
    case FolderIs::Made:
        key = {0, made->id, HostSafeFile_NameKey(name, made->folds)};
        // Held: it stays told apart until the holder lets go (LetGo).
        if (hold) {
            ++made->holds;
            *hold = made;
        }
        return true;
    case FolderIs::Gone: key = {0, 0, name}; return true;
    default: return false;
    }
}
}  // namespace

bool ReachInFolderChanged(const std::string& path, const std::string& folder, const std::string& name,
                          Reached& reached, Reach& reach)
{
    Batch& batch = TheBatch();
    if (batch.folderCount.load() == 0) return false;
    const std::lock_guard<std::mutex> lock(batch.lock);
    FolderHold made;
    if (SeeFolder(batch, WithoutTrailingSlash(path), made) == FolderIs::Made) {
        reach = Reach::Folder;
        return true;
    }
    switch (SeeFolder(batch, folder, made)) {
    case FolderIs::Made:
        reached = {0, made->id, HostSafeFile_NameKey(name, made->folds)};
        reach = Reach::File;
        return true;
    case FolderIs::Gone: reach = Reach::Nothing; return true;
    default: return false;
    }
}

// Under the batch's lock, which it lets go while it reads them: each folder
// the step's changes touch where the finisher has nothing to do gets its
// mirror, read now, as nothing of this process changes it meanwhile.
void MirrorIdleFolders(Batch& batch, std::unique_lock<std::mutex>& hold)
{
    std::vector<std::pair<Reached, std::string>> idle;
    for (const Waiting& waiting : batch.saves) {
        if (waiting.replaced) continue;
        ForEachName(waiting, [&](const Reached& folder, const char* path) {
            const bool listed = std::any_of(idle.begin(), idle.end(), [&](const auto& f) { return f.first == folder; });
            if (listed || batch.working.count(folder) || batch.mirrors.size() + idle.size() >= kMirrors) return;
            // A folder made by a change waiting holds nothing but what changes waiting put there.
            if (folder.device == 0) batch.mirrors.emplace(folder, HostSafeFileMirror{});
            else idle.emplace_back(folder, FolderOf(path));
        });
    }
    if (idle.empty()) return;
    const uint64_t handOffs = batch.handOffs;
    hold.unlock();
    std::vector<std::pair<Reached, HostSafeFileMirror>> read;
    for (const auto& [folder, path] : idle) {
        HostSafeFileMirror mirror;
        mirror.folds = HostSafeFile_FoldsCase(path, folder.device, folder.folder);
        if (HostSafeFileMirror_Read(path, folder.device, folder.folder, kMirrorNames, mirror))
            read.emplace_back(folder, std::move(mirror));
    }
    hold.lock();
    // Changes handed meanwhile (by another thread) may have changed these folders since they were read.
    if (batch.handOffs != handOffs) return;
    for (auto& [folder, mirror] : read)
        if (!batch.working.count(folder)) batch.mirrors.emplace(folder, std::move(mirror));
}

// Under the batch's lock: a change handed to the finisher, made in the
// mirrors of its folders; a mirror that can no longer tell goes.
void Mirror(Batch& batch, const Waiting& waiting)
{
    if (batch.mirrors.empty()) return;
    unsigned char type = DT_UNKNOWN;
    const Reached to = FolderKey(waiting.reached);
    if (waiting.source && FolderKey(*waiting.source) != to) {
        const auto from = batch.mirrors.find(FolderKey(*waiting.source));
        if (from != batch.mirrors.end() && !ViewChange(from->second, from->first, waiting, type))
            batch.mirrors.erase(from);
    }
    const auto at = batch.mirrors.find(to);
    if (at != batch.mirrors.end() && !ViewChange(at->second, to, waiting, type)) batch.mirrors.erase(at);
}

// The name itself, a link at it not followed: its folder and its last part
// folded. False for a name of a folder ("x/", ".", "..") or in none.
bool KeyOf(const char* path, Reached& key, FolderHold* hold)
{
    const std::string text = path;
    if (text.empty() || text.back() == '/') return false;
    const std::string name = BaseName(text);
    struct stat st;
    const std::string folder = FolderOf(text);
    if (name == "." || name == "..") return false;
    if (KeyInFolderChanged(folder, name, key, hold)) return true;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    key = {st.st_dev, st.st_ino, HostSafeFile_NameKey(name, HostSafeFile_FoldsCase(folder, st.st_dev, st.st_ino))};
    return true;
}

// Under the batch's lock: what the changes waiting say of a name: 1 that the
// last of them leaves a file there, 0 that it leaves none, kNotPending

Seen SeenAt(const char* path)
{
    Batch& batch = TheBatch();
    Reached own;
    if (!path || !path[0] || !batch.holds || InChild(batch) || !KeyOf(path, own)) return Seen::Disk;
    // In a folder destroyed, or in none within a folder made: nothing.
    if (own.device == 0 && own.folder == 0) return Seen::None;
    const std::lock_guard<std::mutex> hold(batch.lock);
    const Seen pending = FromPending(PendingAt(batch, own));
    const auto mirror = batch.mirrors.find(FolderKey(own));
    if (pending != Seen::Disk || mirror == batch.mirrors.end()) return pending;
    switch (HostSafeFileMirror_Find(mirror->second, BaseName(path))) {
    case -1: return Seen::None;
    case DT_REG: return Seen::File;
    case DT_DIR: return Seen::Folder;
    case DT_LNK:  // followed on the disk
    case DT_UNKNOWN: return Seen::Disk;
    default: return Seen::Other;
    }
}

// The one answer of what the game sees at path: SeenAt, and where that
// leaves it to the disk, what the changes waiting say of the name a link
// at it reaches.
Seen Look(const char* path)
{
    const Seen seen = SeenAt(path);
    Batch& batch = TheBatch();
    Reached reached;
    if (seen != Seen::Disk || !path || !path[0] || !batch.holds || InChild(batch) ||
        ReachOf(path, reached) != Reach::File)
        return seen;
    const std::lock_guard<std::mutex> hold(batch.lock);
    return FromPending(PendingAt(batch, reached));
}

// Whether something is at path as the game sees it; where that is not told, the disk's answer.
bool ThereNow(const char* path, Seen seen)
{
    struct stat st;
    return seen == Seen::Disk || seen == Seen::Unsure ? lstat(path, &st) == 0 : seen != Seen::None;
}
}  // namespace safe_file

using namespace safe_file;

int Host_SafeFile_Known(const char* path)
{
    // What the mirror read of a file it holds is told by Host_SafeFile_Facts.
    const Seen seen = Look(path);
    return seen == Seen::Left ? 1 : seen == Seen::None || seen == Seen::Folder ? 0 : kNotPending;
}

void Host_SafeFile_SettleToWrite(const char* path)
{
    Host_SafeFile_Settle(path);
    // No log covers what is written here: none left live may be followed after it.
    HostSafeFileLogFiles_Settle();
    Batch& batch = TheBatch();
    Reached key;
    if (!path || !path[0] || !batch.holds || InChild(batch) || !KeyOf(path, key)) return;
    const std::lock_guard<std::mutex> hold(batch.lock);
    batch.mirrors.erase(FolderKey(key));
}

HostSafeFileSeen Host_SafeFile_Seen(const char* path)
{
    switch (SeenAt(path)) {
    case Seen::None: return HostSafeFileSeen::Nothing;
    case Seen::Left:
    case Seen::File: return HostSafeFileSeen::File;
    case Seen::Folder: return HostSafeFileSeen::Folder;
    case Seen::Other: return HostSafeFileSeen::Other;
    default: return HostSafeFileSeen::Unknown;
    }
}

HostSafeFileListing Host_SafeFile_List(const char* folder, std::vector<HostSafeFileEntry>& entries)
{
    Batch& batch = TheBatch();
    struct stat st;
    if (!folder || !batch.holds || InChild(batch)) return HostSafeFileListing::Disk;
    // A folder a change waiting makes lists what the changes put there; one
    // it destroys (or none in one made) is no folder.
    Reached key;
    if (KeyInFolderChanged(WithoutTrailingSlash(folder), "", key, nullptr)) {
        if (key.folder == 0) return HostSafeFileListing::Missing;
    } else if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
        return HostSafeFileListing::Disk;
    } else {
        key = {st.st_dev, st.st_ino, kAnyName};
    }
    key.name = kAnyName;
    std::unique_lock<std::mutex> hold(batch.lock);
    // Its changes finished meanwhile: the disk tells, once they all are.
    if (!Live(batch, key)) return HostSafeFileListing::Settle;
    if (key.device == 0 && !batch.reached.count(key)) return HostSafeFileListing::Answered;
    if (!batch.reached.count(key)) return HostSafeFileListing::Disk;
    // The names with the changes handed to the finisher: its mirror, or,
    // where the finisher has nothing to do there, the disk's.
    HostSafeFileMirror view;
    const auto mirror = batch.mirrors.find(key);
    if (mirror != batch.mirrors.end()) {
        view = mirror->second;
    } else if (batch.working.count(key)) {
        return HostSafeFileListing::Settle;
    } else {
        view.folds = HostSafeFile_FoldsCase(folder, st.st_dev, st.st_ino);
        const uint64_t handOffs = batch.handOffs;
        hold.unlock();
        const bool read = HostSafeFileMirror_Read(folder, st.st_dev, st.st_ino, kMirrorNames, view);
        hold.lock();
        if (!read || batch.handOffs != handOffs) return HostSafeFileListing::Settle;
    }
    // Then the step's changes, not handed yet.
    for (const Waiting& waiting : batch.saves) {
        unsigned char type = DT_UNKNOWN;
        if (!waiting.replaced && !ViewChange(view, key, waiting, type)) return HostSafeFileListing::Settle;
    }
    for (const auto& name : view.names) {
        // The temporary of a big save, made as its bytes came, is no name of the game's.
        if (TemporaryOwner(name.first.c_str()) == getpid()) continue;
        HostSafeFileFacts facts;
        // What the process put there since: its own file, or folder.
        if (!HostSafeFileMirror_Facts(view, name.first, facts))
            facts = name.second == DT_DIR ? HostSafeFileFacts{S_IFDIR, false, true} : HostSafeFileFacts{S_IFREG, true, true};
        entries.push_back({name.first, facts});
    }
    return HostSafeFileListing::Answered;
}

bool Host_SafeFile_Facts(const char* path, HostSafeFileFacts& facts)
{
    Batch& batch = TheBatch();
    Reached own;
    if (!path || !path[0] || !batch.holds || InChild(batch) || !KeyOf(path, own)) return false;
    const std::lock_guard<std::mutex> hold(batch.lock);
    const auto mirror = batch.mirrors.find(FolderKey(own));
    if (mirror == batch.mirrors.end() || PendingAt(batch, own) != kNotPending) return false;
    if (HostSafeFileMirror_Facts(mirror->second, BaseName(path), facts)) return true;
    // A file a change of the process put there since the folder was read is its own.
    if (HostSafeFileMirror_Find(mirror->second, BaseName(path)) != DT_REG) return false;
    facts = {S_IFREG, true, true};
    return true;
}

bool Host_SafeFile_TargetExists(const char* path)
{
    struct stat st;
    if (!path || !path[0]) return false;
    const Seen seen = Look(path);
    if (seen != Seen::Disk && seen != Seen::Unsure) return seen != Seen::None;
    if (stat(path, &st) == 0) return true;
    Batch& batch = TheBatch();
    if (!batch.holds) return false;
    const std::lock_guard<std::mutex> hold(batch.lock);
    const std::string target = Target(path);
    return batch.byTarget.count(path) || batch.byTarget.count(target) || batch.pendingTargets.count(path) ||
           batch.pendingTargets.count(target);
}
