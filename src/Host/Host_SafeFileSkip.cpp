#include "Host/Host_SafeFileSkip.h"
#include "Host/Host_SafeFileLogFiles.h"
#include "Host/Host_SafeFileStage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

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
        return Nearer(same == m_exact.end() ? kNotSkipped : same->second,
                      folder == m_folder.end() ? kNotSkipped : folder->second);
    }
    void Add(const Reached& name, size_t index)
    {
        if (Exact(name)) m_exact[name] = index;
        else m_folder[FolderKey(name)] = index;
    }

private:
    size_t Nearer(size_t a, size_t b) const
    {
        if (a == kNotSkipped) return b;
        if (b == kNotSkipped) return a;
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
    if (before == kNotSkipped) {
        struct stat st;
        return lstat(saves[save].save->target, &st) != 0 && errno == ENOENT;
    }
    const Waiting& earlier = saves[before];
    if (earlier.save->kind == Change::kDelete) return earlier.reached == name;
    return earlier.save->kind == Change::kRename && earlier.source && *earlier.source == name;
}

// What a change passed over and taken back needs before it is made, as the
// pass prepares it: a folder made at its waiting name, a save's temporary
// made and synced (in the folder made for it, where that one waits).
int Stage(const Waiting& waiting)
{
    Change* change = waiting.save;
    if (change->kind == Change::kMakeFolder) return HostSafeFileStage_Folder(change);
    if (change->kind != Change::kSave) return 0;
    if (HostSafeFileLedger_Waiting(change->madeIn) && change->folder.load() < 0)
        change->folder = HostSafeFileStage_FolderOf(change);
    const int error = HostSafeFileLedger_Make(change);
    TheBatch().unwritten -= waiting.held;
    return error;
}

// A save the pass may pass over: held in memory, its temporary not made.
bool Held(const Change* save) { return save->kind == Change::kSave && save->made.load() == Change::kUnmade; }
// A folder made in the pass and destroyed again in it, with nothing but
// held saves, deletes and renames within it between (no folder in it, no
// file moved in or out): none of it shows, and all of it is passed over.
void SkipFolders(const std::vector<Waiting>& saves, const std::vector<size_t>& next, std::vector<size_t>& skipped)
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
            const bool plain = (change->kind == Change::kSave && Held(change)) || change->kind == Change::kDelete ||
                               (change->kind == Change::kRename && source == target);
            if (!plain || in(waiting.reached) != target) target->passable = false;
        }
        if (source && source != target) source->passable = false;
    }
    for (const auto& [id, folder] : made) {
        const size_t m = folder.index, d = next[m];
        const Waiting& make = saves[m];
        if (!folder.passable || d == kNotSkipped || saves[d].save->kind != Change::kDestroyFolder ||
            saves[d].reached != make.reached || !HostSafeFileLogFiles_Inside(make.save->target))
            continue;
        skipped[m] = skipped[d] = d;
        for (const size_t i : folder.within) skipped[i] = d;
    }
}
}  // namespace

std::vector<size_t> SkipSuperseded(const std::vector<Waiting>& saves)
{
    const size_t count = saves.size();
    std::vector<size_t> skipped(count, kNotSkipped);
    for (const Waiting& waiting : saves) {
        if (!Counts(waiting)) continue;
        const Change* change = waiting.save;
        if (!HostSafeFileLogFiles_Loggable(change)) return skipped;
    }
    if (!HostSafeFileLogFiles_Make()) return skipped;
    // The next change to reach each change's target, and the last before it.
    std::vector<size_t> next(count, kNotSkipped), previous(count, kNotSkipped);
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
        if (!Counts(save) || !Held(save.save) || !Exact(save.reached) || next[i] == kNotSkipped) continue;
        const size_t j = next[i];
        if (Ends(saves[j], save.reached)) {
            skipped[i] = j;
            continue;
        }
        // Moved on by a rename, from a name that held nothing before the save, to one that a change then ends.
        const Waiting& rename = saves[j];
        if (rename.save->kind != Change::kRename || !rename.source || *rename.source != save.reached ||
            !Exact(rename.reached) || rename.reached == save.reached || next[j] == kNotSkipped ||
            !Ends(saves[next[j]], rename.reached) || !EmptyBefore(saves, i, previous[i]))
            continue;
        skipped[i] = skipped[j] = next[j];
    }
    SkipFolders(saves, next, skipped);
    for (size_t i = 0; i < count; ++i)
        if (skipped[i] != kNotSkipped && !HostSafeFileLedger_Replace(saves[i].save)) skipped[i] = kNotSkipped;
    return skipped;
}

void TakeBackSkipped(const std::vector<Waiting>& saves, const std::vector<size_t>& skipped, std::vector<int>& errors)
{
    for (size_t i = 0; i < saves.size(); ++i) {
        if (skipped[i] == kNotSkipped || !HostSafeFileLedger_TakeBack(saves[i].save)) continue;
        const int error = Stage(saves[i]);
        if (error != EINPROGRESS) errors[i] = error;
    }
}

bool MakeSkippedBeforeCut(const std::vector<Waiting>& saves, const std::vector<size_t>& skipped, size_t cut,
                          LateFailures& failures)
{
    HostSafeFileOrder order;
    bool made = true;
    for (size_t i = 0; i < cut && made; ++i) {
        if (skipped[i] == kNotSkipped || skipped[i] < cut) continue;
        Change* change = saves[i].save;
        if (!HostSafeFileLedger_TakeBack(change) || !HostSafeFileLedger_Claim(change)) continue;
        int error = Stage(saves[i]);
        const char* source = change->kind == Change::kRename ? change->temporary : nullptr;
        if (!error) {
            HostSafeFileOrder_Before(order, change->target, source);
            error = HostSafeFileLedger_Apply(change);
        }
        if (!error) {
            HostSafeFileOrder_After(order, change->target, source);
            HostSafeFileLedger_Finished(change);
            continue;
        }
        if (change->kind == Change::kSave && change->error.load() == 0) HostSafeFileLedger_RemoveTemporary(change);
        change->failure = error;
        change->told = true;
        failures.push_back({saves[i].lateFailure, saves[i].given, ErrorText(error)});
        HostSafeFileLedger_Finished(change);
        made = false;
    }
    HostSafeFileOrder_Sync(order);
    return made;
}

void ReleaseSkipped(const std::vector<Waiting>& saves, const std::vector<size_t>& skipped)
{
    for (size_t i = 0; i < saves.size(); ++i)
        if (skipped[i] != kNotSkipped && saves[i].save->state.load() == Change::kReplaced &&
            saves[i].save->made.load() == Change::kUnmade)
            TheBatch().unwritten -= saves[i].held;
}
}  // namespace safe_file
