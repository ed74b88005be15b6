#pragma once
// The start's part of the journal (Host_SafeFileJournal.h). A process that
// ended by a kill or a power cut may have left its last batch of changes
// half made: the start brings each name its log names to what the batch
// leaves there, whatever part of the batch the disk kept (the file a name
// ends with, found at the name, at its waiting name, or at the name a
// rename takes it from; a name the batch empties loses only a file the log
// says the batch replaced or removed there), so that the disk holds the
// state after the batch, and a cut during this replay leaves a log that
// replays the same way. The log is input, not a command: every record is
// checked before anything is done, and one that fails a check is left out
// with a line in the log (a name that is not one below its folder, climbs
// out of it or goes through a link, names the same name twice, a waiting
// name that is not one of the runner's, a folder other than the one the
// runner's own paths say); a name holding a file other than the one the
// log says is left as it is.
#include <cstdint>
#include <string>

#include "Host/Host_SafeFileJournal.h"

// The names of one process's logs in the journal's folder: the one its
// batches are written to (held with a lock for as long as the process runs)
// and the one its end writes (Host_SafeFileLedger.h).
inline constexpr char kHostSafeFileBatchLog[] = ".pass";
inline constexpr char kHostSafeFileEndLog[] = ".end";

// Replays, in folder, the logs that no running process holds, each of the
// save area and temporary-files folder given (paths of the runner's own,
// without a trailing slash; a log of another save area is left for its
// own), then removes them.
void HostSafeFileReplay_Folder(const char* folder, const char* saveArea, const char* temporaryFolder);

// Brings the names of one whole log to the state its batch leaves, as the
// folders given hold them; name says which log it is in the lines it
// writes. False where the log is not of this save area (nothing done).
bool HostSafeFileReplay_Log(const HostSafeFileLog& log, const char* name, const char* saveArea,
                            const char* temporaryFolder);
