#include "Host/Host_SafeFileEnded.h"
#include "Host/Host_SafeFileLogFiles.h"
#include "Host/Host_SafeFileOrder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <utility>

namespace safe_file {
namespace {

using Change = HostSafeFileLedgerSave;

// A name that reaches one file for sure: not one that stands for several
// names of a folder that folds case, nor for all of them, nor a name in a
// folder made in the batch.
bool Exact(const Reached& name) { return name.device != 0 && name.name != kWideName && name.name != kAnyName; }

// Whether a change of the pass is one to plan with: not replaced in its batch already.
bool Counts(const Waiting& waiting) { return !waiting.replaced && waiting.save->state.load() == Change::kWaiting; }

// For each exact name, the change after it (or before it, walking back)
// that first reaches it: one of the same name, or one of a name that may
// be any of its folder's.
class Touches {
public:
    explicit Touches(bool forward) : m_forward(forward) {}
    size_t Of(const Reached& name) const
    {
        const auto same = m_exact.find(name);
        const auto folder = m_folder.find(FolderKey(name));
        return Nearer(same == m_exact.end() ? kNotEnded : same->second,
                      folder == m_folder.end() ? kNotEnded : folder->second);
    }
    void Add(const Reached& name, size_t index)
    {
        if (Exact(name)) m_exact[name] = index;
        else m_folder[FolderKey(name)] = index;
    }

private:
    size_t Nearer(size_t a, size_t b) const
    {
        if (a == kNotEnded) return b;
        if (b == kNotEnded) return a;
        return m_forward ? std::max(a, b) : std::min(a, b);
    }
    bool m_forward;
    std::unordered_map<Reached, size_t, ReachedHash> m_exact, m_folder;
};

// A change that ends what is at name: a save over it, or its delete.
bool Ends(const Waiting& waiting, const Reached& name)
{
    const Change::Kind kind = waiting.save->kind;
    return (kind == Change::kSave || kind == Change::kDelete) && waiting.reached == name;
}

// Whether nothing was at the save's target before it: a change of the pass
// before it took the file there away, or, where none reached it, the disk
// holds none.
bool EmptyBefore(const std::vector<Waiting>& saves, size_t save, size_t before)
{
    const Reached& name = saves[save].reached;
    if (before == kNotEnded) {
        struct stat st;
        return lstat(saves[save].save->target, &st) != 0 && errno == ENOENT;
    }
    const Waiting& earlier = saves[before];
    if (earlier.save->kind == Change::kDelete) return earlier.reached == name;
    return earlier.save->kind == Change::kRename && earlier.source && *earlier.source == name;
}

// A folder made in the pass and destroyed again in it, with nothing but
// saves, deletes and renames within it between (no folder in it, no file
// moved in or out): none of it outlives the pass.
void EndFolders(const std::vector<Waiting>& saves, const std::vector<size_t>& next, std::vector<size_t>& ended)
{
    struct Made {
        size_t index;
        bool passable = true;
        std::vector<size_t> within{};  // the changes whose names lie in it
    };
    // The folders made in the pass, by the number their names are keyed by, and that number by their change's place.
    std::unordered_map<ino_t, Made> made;
    std::unordered_map<uint64_t, ino_t> byPosition;
    for (size_t i = 0; i < saves.size(); ++i) {
        const Change* change = saves[i].save;
        if (!Counts(saves[i]) || change->kind != Change::kMakeFolder) continue;
        for (const FolderHold& folder : saves[i].folders)
            if (folder->made && folder->position == change->position) {
                made[folder->id] = {i};
                byPosition[change->position] = folder->id;
            }
    }
    if (made.empty()) return;
    const auto in = [&](const Reached& name) -> Made* {
        const auto folder = name.device == 0 ? made.find(name.folder) : made.end();
        return folder == made.end() ? nullptr : &folder->second;
    };
    for (size_t i = 0; i < saves.size(); ++i) {
        const Waiting& waiting = saves[i];
        if (!Counts(waiting)) continue;
        const Change* change = waiting.save;
        const auto position = byPosition.find(change->madeIn);
        Made* target = position == byPosition.end() ? nullptr : &made[position->second];
        Made* source = waiting.source ? in(*waiting.source) : nullptr;
        if (target) {
            target->within.push_back(i);
            const bool plain = change->kind == Change::kSave || change->kind == Change::kDelete ||
                               (change->kind == Change::kRename && source == target);
            if (!plain || in(waiting.reached) != target) target->passable = false;
        }
        if (source && source != target) source->passable = false;
    }
    for (const auto& [id, folder] : made) {
        const size_t m = folder.index, d = next[m];
        const Waiting& make = saves[m];
        if (!folder.passable || d == kNotEnded || saves[d].save->kind != Change::kDestroyFolder ||
            saves[d].reached != make.reached || !HostSafeFileLogFiles_Inside(make.save->target))
            continue;
        ended[m] = d;
        for (const size_t i : folder.within) ended[i] = d;
    }
}
}  // namespace

std::vector<size_t> MarkEnded(const std::vector<Waiting>& saves)
{
    const size_t count = saves.size();
    std::vector<size_t> ended(count, kNotEnded);
    for (const Waiting& waiting : saves)
        if (Counts(waiting) && !HostSafeFileLogFiles_Loggable(waiting.save)) return ended;
    if (!HostSafeFileLogFiles_Make()) return ended;
    // The next change to reach each change's target, and the last before it.
    std::vector<size_t> next(count, kNotEnded), previous(count, kNotEnded);
    Touches after(false), before(true);
    for (size_t i = count; i-- > 0;) {
        if (!Counts(saves[i])) continue;
        if (Exact(saves[i].reached)) next[i] = after.Of(saves[i].reached);
        after.Add(saves[i].reached, i);
        if (saves[i].source) after.Add(*saves[i].source, i);
    }
    for (size_t i = 0; i < count; ++i) {
        if (!Counts(saves[i])) continue;
        if (Exact(saves[i].reached)) previous[i] = before.Of(saves[i].reached);
        before.Add(saves[i].reached, i);
        if (saves[i].source) before.Add(*saves[i].source, i);
    }
    for (size_t i = 0; i < count; ++i) {
        const Waiting& save = saves[i];
        if (!Counts(save) || save.save->kind != Change::kSave || !Exact(save.reached) || next[i] == kNotEnded)
            continue;
        const size_t j = next[i];
        if (Ends(saves[j], save.reached)) {
            ended[i] = j;
            continue;
        }
        // Moved on by a rename, from a name that held nothing before the save, to one that a change then ends.
        const Waiting& rename = saves[j];
        if (rename.save->kind != Change::kRename || !rename.source || *rename.source != save.reached ||
            !Exact(rename.reached) || rename.reached == save.reached || next[j] == kNotEnded ||
            !Ends(saves[next[j]], rename.reached) || !EmptyBefore(saves, i, previous[i]))
            continue;
        ended[i] = ended[j] = next[j];
    }
    EndFolders(saves, next, ended);
    for (size_t i = 0; i < count; ++i)
        if (ended[i] != kNotEnded) saves[i].save->passing = true;
    return ended;
}

void LoosenEnded(const std::vector<Waiting>& saves)
{
    std::vector<std::pair<uint64_t, uint64_t>> files;
    for (const Waiting& waiting : saves)
        if (waiting.save->passing.load() && waiting.save->kind == Change::kSave && waiting.save->file.inode != 0)
            files.emplace_back(waiting.save->file.device, waiting.save->file.inode);
    if (files.empty()) return;
    std::sort(files.begin(), files.end());
    const auto made = [&](const HostSafeFileIdentity& file) {
        return file.inode != 0 && std::binary_search(files.begin(), files.end(), std::make_pair(file.device, file.inode));
    };
    for (const Waiting& waiting : saves) {
        waiting.save->fileLoose = made(waiting.save->file);
        waiting.save->priorLoose = made(waiting.save->prior);
    }
}

void UnmarkEnded(const std::vector<Waiting>& saves, std::vector<int>& errors)
{
    for (size_t i = 0; i < saves.size(); ++i) {
        Change* change = saves[i].save;
        if (!change->passing.exchange(false) || change->kind != Change::kSave) continue;
        if (change->made.load() != Change::kMade || change->error.load() != 0 || change->synced.load()) continue;
        const int error = HostSafeFileLedger_SyncTemporary(change);
        change->synced = error == 0;
        if (error && !errors[i]) errors[i] = error;
    }
}

void SyncEndedBeforeCut(const std::vector<Waiting>& saves, const std::vector<size_t>& ended, size_t cut)
{
    HostSafeFileOrder folders;
    folders.journaled = true;
    for (size_t i = 0; i < cut; ++i) {
        const Change* change = saves[i].save;
        if (ended[i] == kNotEnded || ended[i] < cut || change->state.load() != Change::kDone ||
            change->failure.load() != 0)
            continue;
        // A save's file is at its name, or where a rename marked with it moved it on.
        if (change->kind == Change::kSave || change->kind == Change::kRename) HostSafeFileLedger_SyncName(change->target);
        if (change->kind == Change::kMakeFolder && change->stagedFolder >= 0)
            HostSafeFileOrder_Folder(folders, change->stagedFolder);
    }
    HostSafeFileOrder_Sync(folders);
}
}  // namespace safe_file
