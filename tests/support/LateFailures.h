#pragma once
// What the tests of a change that fails at its turn share (through the real
// runner): how another program makes it fail, and the files a folder holds.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/SmallDisk.h"

// The disk filled by another program, a device that fails its syncs (the
// test build's QS_FAIL_SYNC stand-in), a read-only remount, a rename target
// taken, a delete made impossible.
enum class LateFailureKind { Full, Device, ReadOnly, RenameTaken, DeleteRefused };

// The kinds that need a small disk of their own (support/SmallDisk.h).
bool LateFailure_OwnDisk(LateFailureKind kind);
// That disk, mounted at save (see its mounted); null for the other kinds.
std::unique_ptr<SmallDisk> LateFailure_Disk(LateFailureKind kind, const std::string& save);

// Shell text that starts the runner (quillstep_plain, headless) in dir on
// its game.win, with the save area below dir/save and environment, as $r;
// it logs to out.log and debug.log.
std::string LateFailure_Start(const std::string& dir, const std::string& environment);

// Runs run(i) for each row i below count, four at once on threads of their own.
void LateFailure_RunRows(size_t count, const std::function<void(size_t)>& run);

// Shell text by which another program makes the change fail: fills the
// small disk mounted at disk or remounts it read-only, writes "other" at
// renameTarget, or puts a folder at deleteTarget; none for Device.
std::string LateFailure_Script(LateFailureKind kind, const std::string& disk, const std::string& renameTarget,
                               const std::string& deleteTarget);

// The names directly in a folder: a file's bytes, or kFolderInState for a
// folder; the temporaries of saves (".qssave") left out.
using FolderState = std::map<std::string, std::string>;
extern const std::string kFolderInState;
FolderState LateFailure_ReadFolder(const std::string& folder);
std::string LateFailure_Describe(const FolderState& state);

// The code by which the game saves text to file (a text file written and closed).
std::string LateFailure_SaveText(const std::string& file, const std::string& text);
// A game of one object whose Create and Step events run these codes.
std::vector<uint8_t> LateFailure_Game(const std::string& create, const std::string& step);
