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
    if (waiting.save->kind == HostSafeFileLedgerSave::kDelete) return HostSafeFileMirror_Take(view, name, gone);
    const unsigned char made = waiting.source ? type : static_cast<unsigned char>(DT_REG);
    return HostSafeFileMirror_Put(view, name, made, kMirrorNames);
}

constexpr int kNotPending = -1, kUnsure = -2;

int PendingAt(const Batch& batch, const Reached& key)
{
    if (key.name == kWideName) return batch.reached.count({key.device, key.folder, kAnyName}) ? kUnsure : kNotPending;
    if (batch.reached.count({key.device, key.folder, kWideName})) return kUnsure;
    const auto at = batch.reached.find(key);
    return at == batch.reached.end() ? kNotPending : at->second.there ? 1 : 0;
}

Seen FromPending(int known)
{
    return known == kUnsure ? Seen::Unsure : known == kNotPending ? Seen::Disk : known == 1 ? Seen::Left : Seen::None;
}
}  // namespace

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
            if (!listed && !batch.working.count(folder) && batch.mirrors.size() + idle.size() < kMirrors)
                idle.emplace_back(folder, FolderOf(path));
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
bool KeyOf(const char* path, Reached& key)
{
    const std::string text = path;
    if (text.empty() || text.back() == '/') return false;
    const std::string name = BaseName(text);
    struct stat st;
    const std::string folder = FolderOf(text);
    if (name == "." || name == ".." || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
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
    return seen == Seen::Left ? 1 : seen == Seen::None ? 0 : kNotPending;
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
    if (!folder || !batch.holds || InChild(batch) || stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return HostSafeFileListing::Disk;
    const Reached key{st.st_dev, st.st_ino, kAnyName};
    std::unique_lock<std::mutex> hold(batch.lock);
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
        entries.push_back({name.first, HostSafeFileMirror_Facts(view, name.first, facts) ? std::optional(facts)
                                                                                         : std::nullopt});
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
