#pragma once
// The views: what the process sees at its names while changes wait in the
// log (Host_SafeFileLog.h), told from the log and the folders' mirrors
// without a look on the disk where they can tell.
#include "Host/Host_SafeFileLog.h"

#include <mutex>

namespace safe_file {
// What the game sees at a name, a link at its last part not followed, told
// without a look on the disk: nothing there, a change waiting leaves a file
// there (Left), or, in a folder with a mirror, what that holds (a file, a
// folder, something other). Disk: only the disk tells (a link, a folder
// without a mirror); Unsure: a name past ASCII may be one a change waiting
// touches. The journal's changes waiting first, then the folder's mirror.
enum class Seen { Disk, Unsure, None, Left, File, Folder, Other };
Seen SeenAt(const char* path);
// The one answer of what the game sees at path: SeenAt, and where that
// leaves it to the disk, what the changes waiting say of the name a link
// at it reaches.
Seen Look(const char* path);
// Whether something is at path as the game sees it; where that is not told, the disk's answer.
bool ThereNow(const char* path, Seen seen);
// The name itself, a link at it not followed: its folder and its last part
// folded. False for a name of a folder ("x/", ".", "..") or in none. In a
// folder a change waiting makes, the key is by that folder's number
// (device 0), held where hold is given (LetGo lets it go); in one it
// destroys (or in none within one it makes), a key of no folder (device and
// folder 0), where nothing is.
bool KeyOf(const char* path, Reached& key, FolderHold* hold = nullptr);

// What path (a name in folder) reaches where a change waiting makes or
// destroys its folder, or makes it: a folder made, a name in one (its key),
// or nothing (in one destroyed); false where the disk tells.
bool ReachInFolderChanged(const std::string& path, const std::string& folder, const std::string& name,
                          Reached& reached, Reach& reach);

// Calls visit(folder key, path) for the names a change makes or takes away:
// its target, and a rename's source.
template <typename Visit>
void ForEachName(const Waiting& waiting, Visit visit)
{
    visit(FolderKey(waiting.reached), waiting.save->target);
    if (waiting.source) visit(FolderKey(*waiting.source), waiting.save->temporary);
}

// Under the batch's lock, which it lets go while it reads them: each folder
// the step's changes touch where the finisher has nothing to do gets its
// mirror, read now, as nothing of this process changes it meanwhile.
void MirrorIdleFolders(Batch& batch, std::unique_lock<std::mutex>& hold);
// Under the batch's lock: a change handed to the finisher, made in the
// mirrors of its folders; a mirror that can no longer tell goes.
void Mirror(Batch& batch, const Waiting& waiting);
}  // namespace safe_file
