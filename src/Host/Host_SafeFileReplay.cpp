#include "Host/Host_SafeFileReplay.h"
#include "Host/Host_Folders.h"
#include "Host/Host_Log.h"
#include "Host/Host_SafeFileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {
using Identity = HostSafeFileIdentity;

// A name of a log: its area and its path below it.
using Name = std::pair<uint8_t, std::string>;

// What the batch leaves at a name: the file or folder it puts there (found
// at stage, a name in its folder, or the parent's for a folder), and what
// may be taken away there: the files it replaced or removed, the folders it
// destroyed (each with the name it goes to).
struct Put {
    Identity identity;
    std::string stage;
    bool folder = false;
};
struct Final {
    std::optional<Put> put;
    std::vector<Identity> files;
    std::vector<std::pair<Identity, std::string>> folders;
};

size_t Depth(const std::string& path) { return size_t(std::count(path.begin(), path.end(), '/')); }

std::string FolderPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string LastPart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool Contains(const std::vector<Identity>& files, const Identity& found)
{
    return std::any_of(files.begin(), files.end(),
                       [&](const Identity& logged) { return HostSafeFileIdentity_Is(logged, found); });
}

std::string Text(const char* bytes, size_t length) { return std::string(bytes, length); }

// Why a path below its area is no name of it: "" when it is one (parts
// that are names, none "." or "..", no slash at either end, no zero byte).
const char* PathFault(const std::string& path)
{
    if (path.empty()) return "no name";
    if (path.front() == '/') return "a full path";
    if (path.find('\0') != std::string::npos) return "a name holding a zero byte";
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return "a name that climbs out of its folder or is not one";
        if (slash == std::string::npos) return "";
        start = slash + 1;
    }
}

// Why a record is not followed: "" when every check passes.
const char* RecordFault(const HostSafeFileRecord& record, bool temporaryFolderKnown)
{
    if (record.kind < kHostSafeFileSave || record.kind > kHostSafeFileDestroyFolder) return "a change of no known kind";
    if (record.area == kHostSafeFileTemporaryFolder && !temporaryFolderKnown)
        return "a temporary-files folder other than this run's";
    if (record.area != kHostSafeFileSaveArea && record.area != kHostSafeFileTemporaryFolder) return "no known folder";
    const std::string target = Text(record.target, record.targetLength);
    const std::string source = Text(record.source, record.sourceLength);
    const std::string stage = Text(record.stage, record.stageLength);
    if (const char* fault = PathFault(target); *fault) return fault;
    const bool renames = record.kind == kHostSafeFileRename;
    if (renames) {
        if (const char* fault = PathFault(source); *fault) return fault;
        if (source == target) return "the same name twice";
    } else if (!source.empty()) {
        return "a name where none belongs";
    }
    if (record.kind == kHostSafeFileDelete) {
        if (!stage.empty()) return "a name where none belongs";
    } else {
        // A waiting name is one of the runner's temporaries' (which no game may make), beside its target.
        if (stage.find('/') != std::string::npos || safe_file::TemporaryOwner(stage.c_str()) == 0)
            return "a waiting name that is not the runner's";
        if (stage == LastPart(target) || (renames && FolderPart(source) == FolderPart(target) && stage == LastPart(source)))
            return "the same name twice";
    }
    if (record.file.inode == 0) return "no file";
    return "";
}

// The batch's end at each name, the records taken in order.
std::map<Name, Final> Finals(const std::vector<const HostSafeFileRecord*>& records)
{
    std::map<Name, Final> finals;
    const auto dropPut = [](Final& final) {
        if (final.put && !final.put->folder) final.files.push_back(final.put->identity);
        final.put.reset();
    };
    for (const HostSafeFileRecord* record : records) {
        const Name target{record->area, Text(record->target, record->targetLength)};
        const std::string stage = Text(record->stage, record->stageLength);
        Final& at = finals[target];
        switch (record->kind) {
        case kHostSafeFileSave:
        case kHostSafeFileRename:
            if (record->kind == kHostSafeFileRename) {
                Final& from = finals[{record->area, Text(record->source, record->sourceLength)}];
                dropPut(from);
                from.files.push_back(record->file);
            }
            dropPut(at);
            if (record->prior.inode != 0) at.files.push_back(record->prior);
            at.files.push_back(record->file);
            at.put = Put{record->file, stage, false};
            break;
        case kHostSafeFileDelete:
            dropPut(at);
            at.files.push_back(record->file);
            break;
        case kHostSafeFileMakeFolder:
            at.put = Put{record->file, stage, true};
            break;
        case kHostSafeFileDestroyFolder: {
            at.put.reset();
            at.folders.emplace_back(record->file, stage);
            // What lies in it goes with it.
            const std::string below = target.second + "/";
            for (auto it = finals.lower_bound({record->area, below});
                 it != finals.end() && it->first.first == record->area && it->first.second.rfind(below, 0) == 0;)
                it = finals.erase(it);
            break;
        }
        default: break;
        }
    }
    return finals;
}

enum class Kind { Nothing, File, Folder, Other };

// What a name in a folder is (a link not followed), and its identity.
Kind Look(int folder, const std::string& name, Identity& identity)
{
    struct stat st;
    identity = {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? Kind::Nothing : Kind::Other;
    if (S_ISDIR(st.st_mode)) {
        identity = {uint64_t(st.st_dev), uint64_t(st.st_ino), 0, 0};
        return Kind::Folder;
    }
    if (!S_ISREG(st.st_mode)) return Kind::Other;
    identity = {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return Kind::File;
}

bool Holds(int folder, const std::string& name, Kind kind, const Identity& identity)
{
    Identity found;
    return Look(folder, name, found) == kind && HostSafeFileIdentity_Is(identity, found);
}

// A rename that replaces nothing, also on a disk that cannot rename so
// (nothing else of this process changes the folder meanwhile).
bool MoveAside(int folder, const std::string& from, const std::string& to)
{
    if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st;
    return fstatat(folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
           renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

// One replay: the folders it reaches (walked part by part from its area,
// never through a link), each synced once at its end.
class Replay {
public:
    Replay(const char* log, const std::string& saveArea, const std::string& temporaryFolder) : m_log(log)
    {
        m_roots[0] = saveArea;
        m_roots[1] = temporaryFolder;
    }
    ~Replay()
    {
        for (const auto& [path, fd] : m_folders) close(fd);
    }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // The folder of a log's path (its area's root for ""), -1 where there is
    // none or a link is on the way.
    int Folder(uint8_t area, const std::string& path)
    {
        const Name key{area, path};
        const auto found = m_folders.find(key);
        if (found != m_folders.end()) return found->second;
        int fd = -1;
        if (path.empty()) {
            fd = m_roots[area].empty() ? -1 : open(m_roots[area].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } else {
            const int parent = Folder(area, FolderPart(path));
            if (parent >= 0)
                fd = openat(parent, LastPart(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd >= 0) m_folders.emplace(key, fd);
        return fd;
    }
    // Where a name is not reached, or is not what the log says: it is left.
    void Leave(const Name& name, const char* why)
    {
        Host_Warn("Error! the save journal %s: '%s' %s: left as it is\n", m_log, name.second.c_str(), why);
    }
    void Touched(uint8_t area, const std::string& folder) { m_synced.emplace_back(area, folder); }
    // Every folder changed, synced once: the batch is on the disk.
    void SyncAll()
    {
        std::vector<std::pair<uint64_t, uint64_t>> done;
        for (const Name& folder : m_synced) {
            const int fd = Folder(folder.first, folder.second);
            struct stat st;
            if (fd < 0 || fstat(fd, &st) != 0) continue;
            const std::pair<uint64_t, uint64_t> key{st.st_dev, st.st_ino};
            if (std::find(done.begin(), done.end(), key) != done.end()) continue;
            done.push_back(key);
            fsync(fd);
        }
    }

private:
    const char* m_log;
    std::string m_roots[2];
    std::map<Name, int> m_folders;
    std::vector<Name> m_synced;
};

// Folders first, the shallowest first: a folder the batch made goes to its
// name before what it holds is reached through it.
void PutFolders(Replay& replay, const std::map<Name, Final>& finals)
{
    std::vector<const std::pair<const Name, Final>*> folders;
    for (const auto& entry : finals)
        if ((entry.second.put && entry.second.put->folder) || !entry.second.folders.empty()) folders.push_back(&entry);
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto* a, const auto* b) { return Depth(a->first.second) < Depth(b->first.second); });
    for (const auto* entry : folders) {
        const Name& name = entry->first;
        const Final& final = entry->second;
        const int parent = replay.Folder(name.first, FolderPart(name.second));
        const std::string last = LastPart(name.second);
        if (parent < 0) {
            replay.Leave(name, "lies in no folder reached without a link");
            continue;
        }
        if (final.put && Holds(parent, last, Kind::Folder, final.put->identity)) continue;
        Identity found;
        const Kind kind = Look(parent, last, found);
        const auto destroyed = std::find_if(final.folders.begin(), final.folders.end(),
                                            [&](const auto& folder) { return folder.first == found; });
        if (kind == Kind::Folder && destroyed != final.folders.end()) {
            if (!MoveAside(parent, last, destroyed->second)) continue;
            replay.Touched(name.first, FolderPart(name.second));
        } else if (kind != Kind::Nothing) {
            replay.Leave(name, "is not the folder the journal says was there");
            continue;
        }
        if (!final.put) continue;
        if (Holds(parent, final.put->stage, Kind::Folder, final.put->identity) &&
            MoveAside(parent, final.put->stage, last))
            replay.Touched(name.first, FolderPart(name.second));
        else
            replay.Leave(name, "was not made");
    }
}

// Each file the batch leaves, from its waiting name, over nothing or over
// a file the batch replaced there.
void PutFiles(Replay& replay, const std::map<Name, Final>& finals)
{
    for (const auto& [name, final] : finals) {
        if (!final.put || final.put->folder) continue;
        const int folder = replay.Folder(name.first, FolderPart(name.second));
        const std::string last = LastPart(name.second);
        Identity found;
        const Kind kind = folder < 0 ? Kind::Other : Look(folder, last, found);
        if (kind == Kind::File && HostSafeFileIdentity_Is(final.put->identity, found)) continue;
        if (folder < 0 || !(kind == Kind::Nothing || (kind == Kind::File && Contains(final.files, found)))) {
            replay.Leave(name, "is not the file the journal says was there");
            continue;
        }
        if (Holds(folder, final.put->stage, Kind::File, final.put->identity) &&
            renameat(folder, final.put->stage.c_str(), folder, last.c_str()) == 0)
            replay.Touched(name.first, FolderPart(name.second));
        else
            replay.Leave(name, "was not saved");
    }
}

// Each name the batch empties loses the file the batch replaced or removed
// there; one that is the last name of a file the batch puts elsewhere (its
// put not made) stays.
void RemoveFiles(Replay& replay, const std::map<Name, Final>& finals)
{
    for (const auto& [name, final] : finals) {
        if (final.put || final.files.empty()) continue;
        const int folder = replay.Folder(name.first, FolderPart(name.second));
        const std::string last = LastPart(name.second);
        Identity found;
        if (folder < 0) replay.Leave(name, "lies in no folder reached without a link");
        if (folder < 0 || Look(folder, last, found) != Kind::File || !Contains(final.files, found)) continue;
        const bool needed = std::any_of(finals.begin(), finals.end(), [&](const auto& other) {
            const Final& put = other.second;
            if (!put.put || put.put->folder || !HostSafeFileIdentity_Is(put.put->identity, found)) return false;
            const int at = replay.Folder(other.first.first, FolderPart(other.first.second));
            return at < 0 || !Holds(at, LastPart(other.first.second), Kind::File, found);
        });
        if (needed) {
            replay.Leave(name, "holds the only name of a file the journal moves");
        } else if (unlinkat(folder, last.c_str(), 0) == 0) {
            replay.Touched(name.first, FolderPart(name.second));
        }
    }
}

// The waiting names left, and the folders destroyed: the runner's own.
void RemoveStages(Replay& replay, const std::vector<const HostSafeFileRecord*>& records)
{
    for (const HostSafeFileRecord* record : records) {
        if (record->kind == kHostSafeFileDelete) continue;
        const std::string target = Text(record->target, record->targetLength);
        const bool folder = record->kind == kHostSafeFileMakeFolder || record->kind == kHostSafeFileDestroyFolder;
        const int at = replay.Folder(record->area, FolderPart(target));
        const std::string stage = Text(record->stage, record->stageLength);
        if (at < 0 || !Holds(at, stage, folder ? Kind::Folder : Kind::File, record->file)) continue;
        if (folder ? Host_RemoveTreeAt(at, stage.c_str()) : unlinkat(at, stage.c_str(), 0) == 0)
            replay.Touched(record->area, FolderPart(target));
    }
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
}  // namespace

bool HostSafeFileReplay_Log(const HostSafeFileLog& log, const char* name, const char* saveArea,
                            const char* temporaryFolder)
{
    const std::string area = WithoutTrailingSlash(saveArea), temporary = WithoutTrailingSlash(temporaryFolder);
    if (area.empty() || WithoutTrailingSlash(log.saveArea) != area) return false;
    const bool temporaryKnown = !temporary.empty() && WithoutTrailingSlash(log.temporaryFolder) == temporary;
    std::vector<const HostSafeFileRecord*> records;
    for (const HostSafeFileRecord& record : log.records) {
        if (const char* fault = RecordFault(record, temporaryKnown); *fault) {
            Host_Warn("Error! the save journal %s names %s ('%s'): not followed\n", name, fault,
                      Text(record.target, record.targetLength).c_str());
            continue;
        }
        records.push_back(&record);
    }
    const std::map<Name, Final> finals = Finals(records);
    Replay replay(name, area, temporaryKnown ? temporary : "");
    PutFolders(replay, finals);
    PutFiles(replay, finals);
    RemoveFiles(replay, finals);
    RemoveStages(replay, records);
    replay.SyncAll();
    return true;
}

namespace {
// A log file read whole; false where it cannot be read or holds no whole log.
bool ReadLog(int folder, const std::string& name, std::vector<uint8_t>& bytes, HostSafeFileLog& log)
{
    constexpr size_t kMostBytes = size_t(1) << 30;
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    const bool read = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMostBytes &&
                      (bytes.resize(size_t(st.st_size)), pread(fd, bytes.data(), bytes.size(), 0) == st.st_size);
    if (fd >= 0) close(fd);
    return read && HostSafeFileLog_Read(bytes.data(), bytes.size(), log);
}
}  // namespace

void HostSafeFileReplay_Folder(const char* folder, const char* saveArea, const char* temporaryFolder)
{
    const int at = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return;
    std::vector<std::string> stems, ends;
    if (DIR* listing = fdopendir(dup(at))) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            for (const auto& [suffix, found] : {std::pair{std::string(kHostSafeFileBatchLog), &stems},
                                                std::pair{std::string(kHostSafeFileEndLog), &ends}})
                if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                    found->push_back(name.substr(0, name.size() - suffix.size()));
        }
        closedir(listing);
    }
    bool removed = false;
    for (const std::string& stem : stems) {
        const std::string batch = stem + kHostSafeFileBatchLog, end = stem + kHostSafeFileEndLog;
        // Held by the process that writes it while it runs: a process id alone is never trusted.
        const int held = openat(at, batch.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (held < 0 || flock(held, LOCK_EX | LOCK_NB) != 0) {
            if (held >= 0) close(held);
            continue;
        }
        // The end's log, where whole, comes after the batch's and holds its changes too.
        std::vector<uint8_t> batchBytes, endBytes;
        HostSafeFileLog batchLog, endLog;
        const bool batchWhole = ReadLog(at, batch, batchBytes, batchLog);
        const bool endWhole = ReadLog(at, end, endBytes, endLog);
        const bool endLast = endWhole && (!batchWhole || endLog.sequence > batchLog.sequence);
        const HostSafeFileLog* last = endLast ? &endLog : batchWhole ? &batchLog : nullptr;
        const std::string path = std::string(folder) + "/" + (endLast ? end : batch);
        bool mine = true;
        if (!last) Host_Log("The save journal %s holds no whole batch (one cut before it was written): dropped\n", path.c_str());
        else if (!last->retired) mine = HostSafeFileReplay_Log(*last, path.c_str(), saveArea, temporaryFolder);
        if (mine) {
            // The log not followed goes first: a cut between the two leaves the one followed, done.
            unlinkat(at, (endLast ? batch : end).c_str(), 0);
            unlinkat(at, (endLast ? end : batch).c_str(), 0);
            removed = true;
        }
        close(held);
    }
    // An end's log whose batch log is gone was followed already (its process makes the batch log first).
    for (const std::string& stem : ends) {
        struct stat st;
        if (fstatat(at, (stem + kHostSafeFileBatchLog).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            removed = unlinkat(at, (stem + kHostSafeFileEndLog).c_str(), 0) == 0 || removed;
    }
    if (removed) fsync(at);
    close(at);
}
