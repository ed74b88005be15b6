#pragma once
// A pass's preparation (the finisher's, Host_SafeFileApplier.h): what its
// changes need on the disk before the first of them is made, and its log.
// Every change is staged (Host_SafeFileStage.h): the folders made first,
// then every save's temporary made and synced (several at once), then the
// rest; then the folders holding what was staged are synced and the pass's
// log written and synced (Host_SafeFileLogFiles.h), so that the changes
// that follow need no sync between them: the log finishes any a cut stops.
#include <memory>
#include <vector>

#include "Host/Host_SafeFileLog.h"

namespace safe_file {
class LentFolders;

// Stages the pass's changes; the error each one's staging met (it fails at
// its turn then). The saves are lent their folders, each opened once, for
// as long as lent lives.
std::vector<int> Prepare(const std::vector<Waiting>& saves, std::unique_ptr<LentFolders>& lent);
// The pass's log, of the changes before the first whose staging failed
// (those after it are dropped at its turn): true once it is on the disk,
// false where the pass goes without one (no log kept, or a change no log can tell).
bool LogPass(const std::vector<Waiting>& saves, const std::vector<int>& errors);
// Once the pass is over and its folders synced: the second names it
// staged and the folders it destroyed go, and the folders made for changes
// that were not made. Not once the process is ending: the end may still
// need them, and the next start removes what is left.
void ClearPass(const std::vector<Waiting>& saves);

// The folders of a pass's saves, each opened once and lent to its saves
// (HostSafeFileLedgerSave::folder): a temporary is made, synced, renamed
// and removed in the folder it was made in, also when that folder is moved
// meanwhile. Folders past the first kLentFolders are reached by their
// paths; a save into a folder made in the batch is lent that folder.
class LentFolders {
public:
    explicit LentFolders(const std::vector<Waiting>& saves);
    // An end of the process begun meanwhile finishes the saves the pass did
    // not claim with the folders lent to them: they stay open for it.
    ~LentFolders();
    LentFolders(const LentFolders&) = delete;
    LentFolders& operator=(const LentFolders&) = delete;

private:
    std::vector<int> m_opened;
};
}  // namespace safe_file
