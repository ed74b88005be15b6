#pragma once
// What a logged pass need not sync. Its log makes the whole pass one change
// of the disk as far as a power cut goes: the next start finishes it from
// the log. So a save whose file a later change of the pass replaces or
// deletes, before any other change reaches its name, is made in its turn
// as every change is (a kill still leaves a prefix of the game's changes)
// but its temporary is not synced: no state a cut leaves keeps its bytes,
// and a game that saves and deletes a file every step would otherwise pay
// a sync a step. The same goes for a save that a rename only carries on to
// a name a later change ends (from a name that held nothing before it),
// and for a folder made and destroyed again in the pass with the files
// saved in it. Their files are logged by device and inode alone, as a cut
// may leave any size and time of them.
#include <cstddef>
#include <vector>

#include "Host/Host_SafeFileLog.h"

namespace safe_file {
inline constexpr size_t kNotEnded = size_t(-1);

// Marks what a pass about to be logged need not sync (HostSafeFileLedgerSave::
// passing): for each change, the position of the later change that ends
// what it leaves, or kNotEnded. Nothing is marked where no log can be kept.
std::vector<size_t> MarkEnded(const std::vector<Waiting>& saves);

// Once the pass is staged: every file the log names that a marked save made
// is logged by device and inode alone (HostSafeFileLedgerSave::loose).
void LoosenEnded(const std::vector<Waiting>& saves);

// The pass goes without its log, or whole only to a change whose staging
// failed: the marks are taken back and each marked save's temporary synced
// (its failure into errors), as every save's is then.
void UnmarkEnded(const std::vector<Waiting>& saves, std::vector<int>& errors);

// The pass was cut at the change cut: what a marked change before the cut
// left, which only a change at or past it would have ended, is synced now
// (a save's file, wherever the pass left it; a folder made), before its
// folders and before the log is retired.
void SyncEndedBeforeCut(const std::vector<Waiting>& saves, const std::vector<size_t>& ended, size_t cut);
}  // namespace safe_file
