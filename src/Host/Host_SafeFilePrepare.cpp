#include "Host/Host_SafeFilePrepare.h"
#include "Host/Host_Folders.h"
#include "Host/Host_SafeFileLogFiles.h"
#include "Host/Host_SafeFileStage.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

namespace safe_file {
namespace {
using Change = HostSafeFileLedgerSave;

// Each waiting save's temporary synced alone, several at once (the disk takes
// syncs that come together in one go): never a sync of the whole file
// system, which would wait for what other programs write to the same disk.
// The errors, save by save.
struct SyncJob {
    const std::vector<Waiting>* saves;
    std::vector<int>* errors;
    std::atomic<size_t> next{0};
};

void* SyncSome(void* argument)
{
    SyncJob& job = *static_cast<SyncJob*>(argument);
    for (size_t i; (i = job.next++) < job.saves->size();) {
        Change* save = (*job.saves)[i].save;
        // Replaced, taken by the end of the process begun meanwhile, or its
        // folder not made; a change other than a save has nothing to sync.
        if (save->state.load() != Change::kWaiting || save->kind != Change::kSave || (*job.errors)[i]) continue;
        // A held save's temporary is made and synced here.
        int error = HostSafeFileLedger_Make(save);
        if (error == EINPROGRESS) continue;
        // Its bytes are on the disk now, or will never be.
        TheBatch().unwritten -= (*job.saves)[i].held;
        // One a later change of its logged pass ends is not synced (Host_SafeFileEnded.h).
        if (!error && !save->synced.load() && !save->passing.load()) {
            error = HostSafeFileLedger_SyncTemporary(save);
            save->synced = error == 0;
        }
        (*job.errors)[i] = error;
    }
    return nullptr;
}

void SyncTemporaries(const std::vector<Waiting>& saves, std::vector<int>& errors)
{
    HostSafeFileLedger_BeforeMaking();
    SyncJob job{&saves, &errors};
    std::vector<pthread_t> helpers;
    const size_t wanted = std::min<size_t>(saves.size(), kHostSafeFileSyncers) - 1;
    for (pthread_t thread; helpers.size() < wanted && pthread_create(&thread, nullptr, SyncSome, &job) == 0;)
        helpers.push_back(thread);
    SyncSome(&job);
    for (const pthread_t helper : helpers) pthread_join(helper, nullptr);
}

// The folder made for a change's target, while that one waits.
bool InFolderMade(const Change* change) { return HostSafeFileLedger_Waiting(change->madeIn) != nullptr; }

// Stages each change staging is given (an end begun meanwhile stages what
// it takes itself), the error kept where there was none.
template <typename Stage>
void StageEach(const std::vector<Waiting>& saves, std::vector<int>& errors, Stage stage)
{
    for (size_t i = 0; i < saves.size(); ++i) {
        Change* change = saves[i].save;
        if (change->state.load() != Change::kWaiting || errors[i]) continue;
        const int error = stage(change);
        if (error != EINPROGRESS) errors[i] = error;
    }
}
}  // namespace

LentFolders::LentFolders(const std::vector<Waiting>& saves)
{
    constexpr size_t kLentFolders = 64;
    std::unordered_map<std::string, int> byPath;
    for (const Waiting& waiting : saves) {
        // A save that opened its folder as it made its temporary keeps it;
        // one into a folder made in the batch is lent that folder as it is staged.
        Change* save = waiting.save;
        if (save->kind != Change::kSave || save->folder.load() >= 0 || InFolderMade(save)) continue;
        const std::string folder = FolderOf(save->temporary);
        auto at = byPath.find(folder);
        if (at == byPath.end()) {
            const int fd = m_opened.size() < kLentFolders ? open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
            if (fd >= 0) m_opened.push_back(fd);
            at = byPath.emplace(folder, fd).first;
        }
        save->folder = at->second;
    }
}

LentFolders::~LentFolders()
{
    if (HostSafeFileLedger_Ending()) return;
    for (const int fd : m_opened) close(fd);
}

std::vector<int> Prepare(const std::vector<Waiting>& saves, std::unique_ptr<LentFolders>& lent)
{
    std::vector<int> errors(saves.size(), 0);
    lent = std::make_unique<LentFolders>(saves);
    StageEach(saves, errors, [](Change* change) {
        return change->kind == Change::kMakeFolder ? HostSafeFileStage_Folder(change) : 0;
    });
    for (const Waiting& waiting : saves) {
        Change* save = waiting.save;
        if (save->kind == Change::kSave && InFolderMade(save) && save->folder.load() < 0)
            save->folder = HostSafeFileStage_FolderOf(save);
    }
    SyncTemporaries(saves, errors);
    StageEach(saves, errors, [](Change* change) {
        return change->kind == Change::kMakeFolder ? 0 : HostSafeFileStage_Change(change);
    });
    return errors;
}

bool LogPass(const std::vector<Waiting>& saves, const std::vector<int>& errors)
{
    const size_t logged = size_t(std::find_if(errors.begin(), errors.end(), [](int e) { return e != 0; }) - errors.begin());
    for (size_t i = 0; i < logged; ++i)
        if (!saves[i].replaced && !HostSafeFileLogFiles_Loggable(saves[i].save)) return false;
    if (!HostSafeFileLogFiles_Make()) return false;
    HostSafeFileOrder staged;
    staged.journaled = true;
    // What a later change of the pass ends need not outlive a cut.
    for (size_t i = 0; i < logged; ++i)
        if (!saves[i].replaced && !saves[i].save->passing.load()) HostSafeFileStage_Folders(saves[i].save, staged);
    HostSafeFileOrder_Sync(staged);
    if (!HostSafeFileLogFiles_Begin(false)) return false;
    for (size_t i = 0; i < logged; ++i) HostSafeFileLogFiles_Add(false, saves[i].save);
    return HostSafeFileLogFiles_End(false) == 0;
}

void ClearPass(const std::vector<Waiting>& saves)
{
    for (const Waiting& waiting : saves) {
        if (HostSafeFileLedger_Ending()) return;
        const Change* change = waiting.save;
        const int state = change->state.load();
        const bool made = state == Change::kDone && change->failure.load() == 0;
        if (change->kind == Change::kRename && state != Change::kWaiting) HostSafeFileStage_Clear(change);
        if (change->kind == Change::kDestroyFolder && made) Host_RemoveTreeAt(AT_FDCWD, change->stage);
        // A folder made where its change was not: its waiting folder goes, as its saves' temporaries went.
        if (change->kind == Change::kMakeFolder && !made && change->stagedFolder >= 0 && !change->direct) {
            const int parent = HostSafeFileStage_FolderOf(change);
            const char* name = std::strrchr(change->stage, '/');
            Host_RemoveTreeAt(parent >= 0 ? parent : AT_FDCWD, parent >= 0 && name ? name + 1 : change->stage);
        }
    }
}
}  // namespace safe_file
