#pragma once
// The temporary-files folder.

// Start-up: the folder is the environment's TMPDIR, else TEMP, else TMP,
// else /tmp (a second call chooses again); one that does not exist is made.
void InitTempDirectory();
// The chosen folder as the environment names it; "" before InitTempDirectory.
const char* GetTempDirectory();
// The chosen folder as a full path without a trailing '/', where the game
// may read and write; "" before InitTempDirectory, and for the root folder,
// which would open the whole file system to the game.
const char* TempDirectory_Root();
// Called when a write creates the file at fullPath: a new file inside the
// temporary-files folder is remembered for CleanTempDirectory.
void TempDirectory_NoteCreated(const char* fullPath);
// Called when the file at from is renamed to to (to null: deleted): the run
// made the file at its new name when it made the old one, or when it moved a
// file into the temporary-files folder where nothing was; a file of the
// user's stays the user's.
void TempDirectory_NoteMoved(const char* from, const char* to);
// The folder at fullPath was destroyed: the files the run made in it are
// gone, and whatever is made at their names later is not the run's.
void TempDirectory_ForgetBelow(const char* fullPath);
// The file at fullPath is the user's, wherever it lies (one the player chose
// in a file dialog, a report asked for): the clean-up leaves it, made by the
// run before or after this call.
void TempDirectory_Keep(const char* fullPath);
// Game end: removes the files this run created in the temporary-files folder
// and still there; the folder itself and whatever others put there stay.
void CleanTempDirectory();
