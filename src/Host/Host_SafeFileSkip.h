#pragma once
// What a logged pass need not make. Its log makes the whole pass one change
// of the disk: a cut leaves the state before it or after it, never one in
// between. So a save whose file a later change of the pass replaces or
// deletes, before any other change reaches its name, never shows: making
// it would cost a sync of its temporary for nothing, and a game that saves
// and deletes a file every step would pay one a step. Such a save is passed
// over, and with it a rename that only carries such a file to a name that a
// later change replaces or deletes the same way (from a name that was empty
// before the save). Only saves still held in memory are passed over, so
// that each can be made after all where the pass goes without its log or
// is cut short.
#include <cstddef>
#include <vector>

#include "Host/Host_SafeFileLog.h"
#include "Host/Host_SafeFileOrder.h"

namespace safe_file {
inline constexpr size_t kNotSkipped = size_t(-1);

// Passes over what a pass about to be logged need not make (their ledger
// state kReplaced): for each change, the position of the later one that
// ends what it leaves, or kNotSkipped. Nothing is passed over where the
// pass cannot be logged. A name in a folder made in the pass is never
// passed over: it is keyed apart from every name on the disk.
std::vector<size_t> SkipSuperseded(const std::vector<Waiting>& saves);

// The pass goes without its log (a staging failed, or no log could be
// written): every change passed over is taken back and, for a save, its
// temporary made and synced. errors gets each one's failure.
void TakeBackSkipped(const std::vector<Waiting>& saves, const std::vector<size_t>& skipped, std::vector<int>& errors);

// The pass was cut at the change cut, after its log was retired: the changes
// before the cut passed over for one at or past it are made after all, in
// their order, each as a change without a log (folders synced between, in
// order). The failures go to failures; false where one failed (the rest are
// not made).
bool MakeSkippedBeforeCut(const std::vector<Waiting>& saves, const std::vector<size_t>& skipped, size_t cut,
                          LateFailures& failures);

// Once the pass is over: the room held for the saves passed over and never made is free.
void ReleaseSkipped(const std::vector<Waiting>& saves, const std::vector<size_t>& skipped);
}  // namespace safe_file
