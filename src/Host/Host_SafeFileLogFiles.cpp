/*
 * Keeps two log files for the process, one for the batch being finished and one for the end of the
 * process, and turns ledger entries into the records written there. Opening sets the folders that
 * paths are measured against, making creates and syncs both files, and each log then goes through
 * begin, add, end and, once its changes are made, retire. A bool picks the log throughout, false
 * for the batch and true for the end, and doubles as the index into the paired arrays. s_writer
 * decides who may write the batch's log, and once the end has it, it stays taken until the next
 * opening.
 */
#include "Host/Host_SafeFileLogFiles.h"
#include "Host/Host_Log.h"
#include "Host/Host_Paths.h"
#include "Host/Host_SafeFile.h"
#include "Host/Host_SafeFileReplay.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {
using Change = HostSafeFileLedgerSave;

// The folders the logs' paths lie below, each as given and with its links
// followed, and the area each stands for.
struct Root {
    char path[PATH_MAX];
    size_t length;
    uint8_t area;
};
// Two areas in two spellings make at most four entries. An entry is filled before s_rootCount is
// raised to cover it.
Root s_roots[4];
std::atomic<int> s_rootCount{0};
char s_saveArea[PATH_MAX], s_temporaryFolder[PATH_MAX];

char s_folder[PATH_MAX];  // "" where no log is kept
char s_batchPath[PATH_MAX], s_endPath[PATH_MAX];
// Set by a successful Make and kept through Remove; the next Open closes them.
std::atomic<int> s_batchFd{-1}, s_endFd{-1};
// s_failed makes one failed attempt stick until the next Open, so that later batches neither try
// again nor repeat the warning.
std::atomic<bool> s_ready{false}, s_failed{false};
std::atomic<bool> s_retiredUnsynced[2];
// Who writes the batch's log now: 0, the finisher's thread id, or kEnd
// once the end has taken the logs (no batch's log is written after).
constexpr int kEnd = -1;
std::atomic<int> s_writer{0};
std::atomic<uint64_t> s_sequence{0};
HostSafeFileLogWriter s_writers[2];

// The terminator needs a byte too: a path of exactly PATH_MAX characters is refused, and the
// destination is then left as it was.
bool Copy(char (&to)[PATH_MAX], const std::string& from)
{
    if (from.size() >= sizeof to) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

// The character after the prefix decides: "/a/b" is below "/a", "/ab" is not. For the folder "/"
// the prefix has already used up the slash, so it is let through by name.
bool AtOrBelow(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/' || folder == "/");
}

void AddRoot(const std::string& path, uint8_t area)
{
    const int count = s_rootCount.load();
    if (path.empty() || path == "/" || count == 4 || !Copy(s_roots[count].path, path)) return;
    s_roots[count].length = path.size();
    s_roots[count].area = area;
    s_rootCount = count + 1;
}

// For the root "/s", "/s/a" passes while "/s" and "/s/" do not. An equal prefix proves that path
// has at least root.length characters, so the byte after it can be read, and the next one is read
// only behind a slash.
bool StrictlyIn(const char* path, const Root& root)
{
    return std::strncmp(path, root.path, root.length) == 0 && path[root.length] == '/' && path[root.length + 1];
}

// Where path lies strictly inside a root: its area and the part below. The
// save area first: it may lie in the temporary-files folder, whose part
// holding the save area (it, and the folders it lies in) is no area's.
bool Below(const char* path, uint8_t& area, const char*& rest)
{
    const int count = s_rootCount.load();
    for (const uint8_t wanted : {kHostSafeFileSaveArea, kHostSafeFileTemporaryFolder}) {
        for (int i = 0; i < count; ++i) {
            const Root& root = s_roots[i];
            if (root.area != wanted || !StrictlyIn(path, root)) continue;
            // With the temporary folder "/t" and the save area "/t/u/save", the path "/t/u" is
            // refused, as the save area's path goes on with a slash where it stops; "/t/x" is
            // accepted with the rest "x".
            for (int j = 0; j < count && wanted == kHostSafeFileTemporaryFolder; ++j) {
                const Root& save = s_roots[j];
                const size_t length = std::strlen(path);
                if (save.area == kHostSafeFileSaveArea && std::strncmp(save.path, path, length) == 0 &&
                    (save.path[length] == '/' || save.path[length] == '\0'))
                    return false;
            }
            area = root.area;
            // Points into the caller's path, so it lasts only as long as that string.
            rest = path + root.length + 1;
            return true;
        }
    }
    return false;
}

const char* LastPart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Each folder missing on the way to folder made, and synced into its parent:
// the logs must be found after a power cut. 0, or the error.
int MakeFolders(const std::string& folder)
{
    // The search starts at 1 to pass the leading slash, so folder must be absolute. For "/a/b" the
    // parts are "/a" and then, with slash at npos, the whole path, after which the loop returns.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) == 0) {
            const size_t up = part.rfind('/');
            // For "/a" the last slash is at 0 and the part before it is empty, which open would
            // refuse, so "/" is named instead.
            const int parent = open(up == 0 ? "/" : part.substr(0, up).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (parent >= 0) {
                fsync(parent);
                close(parent);
            }
        } else if (errno != EEXIST) {
            return errno;
        }
        if (slash == std::string::npos) return 0;
    }
}

// O_EXCL refuses a name already there, so a log never overwrites another. The lock belongs to the
// open file and goes when its last descriptor closes, the death of the process included; O_CLOEXEC
// keeps a program started from here from holding it on.
int MakeLog(const char* path, bool held)
{
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && held && flock(fd, LOCK_EX) != 0) {
        close(fd);
        unlink(path);
        return -1;
    }
    return fd;
}
}  // namespace

bool HostSafeFileLogFiles_Open(const char* folder, const char* saveArea, const char* temporaryFolder)
{
    // The logs of a game before, in this process, have all their batches on the disk.
    HostSafeFileLogFiles_Remove();
    // Only after Remove, which still writes through the batch's descriptor.
    for (std::atomic<int>* fd : {&s_batchFd, &s_endFd})
        if (fd->load() >= 0) close(fd->exchange(-1));
    s_failed = false;
    s_writer = 0;
    s_folder[0] = '\0';
    s_rootCount = 0;
    // These two must not be null ("" stands for none); folder may be.
    const std::string area = saveArea, temporary = temporaryFolder;
    std::string resolvedArea, resolvedTemporary, resolvedFolder;
    if (!Copy(s_saveArea, area) || !Copy(s_temporaryFolder, temporary)) return false;
    AddRoot(area, kHostSafeFileSaveArea);
    if (Host_ResolvedPath(area.c_str(), resolvedArea) && resolvedArea != area)
        AddRoot(resolvedArea, kHostSafeFileSaveArea);
    AddRoot(temporary, kHostSafeFileTemporaryFolder);
    if (Host_ResolvedPath(temporary.c_str(), resolvedTemporary) && resolvedTemporary != temporary)
        AddRoot(resolvedTemporary, kHostSafeFileTemporaryFolder);
    // The roots are set by now, so Inside answers even where no log is kept; s_folder stays empty,
    // and Make then returns false.
    if (!folder || folder[0] != '/') return false;
    Host_ResolvedPath(folder, resolvedFolder);
    for (const std::string& root : {area, resolvedArea, temporary, resolvedTemporary})
        for (const std::string& journal : {std::string(folder), resolvedFolder})
            if (AtOrBelow(journal, root) && root != "/") {
                Host_Warn("The save journal's folder %s lies in %s, which the game may change: its changes are "
                          "finished without a journal\n",
                          folder, root.c_str());
                return false;
            }
    return Copy(s_folder, folder);
}

bool HostSafeFileLogFiles_Make()
{
    if (s_ready.load()) return true;
    if (!s_folder[0] || s_failed.load()) return false;
    uint64_t random = 0;
    // GRND_NONBLOCK fails rather than waits when the system has no random bytes ready yet; the
    // name is then drawn from the process id alone.
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random))
        random = uint64_t(getpid()) * 0x9E3779B97F4A7C15ull;
    // The 64 bytes beyond PATH_MAX hold the slash, the id, the dash and 16 digits, so the stem is
    // never cut short; a path too long is caught by Copy below.
    char stem[PATH_MAX + 64];
    std::snprintf(stem, sizeof stem, "%s/%d-%016llx", s_folder, int(getpid()), static_cast<unsigned long long>(random));
    int error = MakeFolders(s_folder);
    if (!error && (!Copy(s_batchPath, std::string(stem) + kHostSafeFileBatchLog) ||
                   !Copy(s_endPath, std::string(stem) + kHostSafeFileEndLog)))
        error = ENAMETOOLONG;
    // The batch's log first: a start removes an end's log without one.
    const int batch = error ? -1 : MakeLog(s_batchPath, true);
    if (!error && batch < 0) error = errno;
    const int end = error ? -1 : MakeLog(s_endPath, false);
    if (!error && end < 0) error = errno;
    const int folder = error ? -1 : open(s_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing the folder is what makes the two new names last through a power cut.
    if (!error && (folder < 0 || fsync(folder) != 0)) error = errno;
    if (folder >= 0) close(folder);
    if (error) {
        if (end >= 0) close(end), unlink(s_endPath);
        if (batch >= 0) close(batch), unlink(s_batchPath);
        s_failed = true;
        Host_Warn("The save journal cannot be kept in %s (%s): the game's changes are finished without it\n",
                  s_folder, std::strerror(error));
        return false;
    }
    // The descriptors are stored before s_ready, so whoever sees it true finds them.
    s_batchFd = batch;
    s_endFd = end;
    s_ready = true;
    return true;
}

bool HostSafeFileLogFiles_Ready() { return s_ready.load(); }

bool HostSafeFileLogFiles_Inside(const char* path)
{
    uint8_t area;
    const char* rest;
    return Below(path, area, rest);
}

bool HostSafeFileLogFiles_Loggable(const Change* change)
{
    if (change->unlogged) return false;
    uint8_t area, sourceArea;
    const char *rest, *sourceRest;
    // Passes wherever its path lies, as Add leaves such a folder out of the log. This must come
    // before the test of the target.
    if (change->kind == Change::kMakeFolder && change->direct) return true;
    if (!Below(change->target, area, rest)) return false;
    // A rename keeps its source in temporary. Both names must be in one area because a record has
    // room for only one.
    return change->kind != Change::kRename || (Below(change->temporary, sourceArea, sourceRest) && sourceArea == area);
}

bool HostSafeFileLogFiles_Begin(bool end)
{
    int idle = 0;
    // Only a free log (0) can be claimed, so kEnd turns every later batch away. The end does not
    // ask here: it must have called TakeForEnd first.
    if (!end && !s_writer.compare_exchange_strong(idle, int(gettid()))) return false;
    HostSafeFileLog_Begin(s_writers[end], (end ? s_endFd : s_batchFd).load(), s_saveArea, s_temporaryFolder);
    return true;
}

void HostSafeFileLogFiles_TakeForEnd()
{
    const int self = int(gettid());
    for (int writer = s_writer.load();; writer = s_writer.load()) {
        // The end came on the thread writing: what it wrote is torn, and no change of it was made.
        if (writer == self || writer == kEnd || HostSafeFileLedger_Stalled()) break;
        // Taken only from 0, so a batch's log is not cut into halfway; the loop looks again each
        // millisecond until the writer puts 0 back or the ledger reports a stall.
        if (writer == 0 && s_writer.compare_exchange_strong(writer, kEnd)) return;
        const timespec pause{0, 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    s_writer = kEnd;
}

void HostSafeFileLogFiles_Add(bool end, const Change* change)
{
    // What is not made (replaced by a later save, dropped, failed) or makes nothing a log tells.
    const int state = change->state.load();
    if (state == Change::kReplaced || state == Change::kDropped || change->failure.load() != 0) return;
    if ((change->kind == Change::kMakeFolder && change->direct) || change->file.inode == 0) return;
    HostSafeFileRecord record;
    const char* rest = nullptr;
    if (!Below(change->target, record.area, rest)) return;
    // For the root "/s", the target "/s/a/b" is recorded as "a/b" beside its area. The record
    // points into the change's own strings.
    record.target = rest;
    record.targetLength = std::strlen(rest);
    if (change->kind == Change::kRename) {
        uint8_t area;
        if (!Below(change->temporary, area, record.source)) return;
        record.sourceLength = std::strlen(record.source);
    }
    if (change->kind != Change::kDelete) {
        // A save waits under its temporary name, the other kinds under stage; only the last part
        // of the path is recorded. A delete has nothing staged.
        record.stage = LastPart(change->kind == Change::kSave ? change->temporary : change->stage);
        record.stageLength = std::strlen(record.stage);
    }
    record.kind = change->kind == Change::kSave     ? kHostSafeFileSave
                  : change->kind == Change::kDelete ? kHostSafeFileDelete
                  : change->kind == Change::kRename ? kHostSafeFileRename
                  : change->kind == Change::kMakeFolder ? kHostSafeFileMakeFolder
                                                        : kHostSafeFileDestroyFolder;
    record.file = change->file;
    record.prior = change->prior;
    // After the copies above, which would otherwise put the exact time back.
    if (change->fileLoose) record.file.modified = kHostSafeFileAnyTime;
    if (change->priorLoose) record.prior.modified = kHostSafeFileAnyTime;
    HostSafeFileLog_Add(s_writers[end], record);
}

int HostSafeFileLogFiles_End(bool end)
{
    // The end's log supersedes every batch's, whenever that was written.
    const int error = HostSafeFileLog_End(s_writers[end], end ? ~uint64_t(0) : ++s_sequence);
    // The sync of the new log also covers the retirement written to the same file before it.
    if (error == 0) s_retiredUnsynced[end] = false;
    HostSafeFileLedger_Answered();
    int writer = int(gettid());
    // Exchanged, not stored: if the end took the log meanwhile, s_writer is kEnd and must stay so.
    if (!end) s_writer.compare_exchange_strong(writer, 0);
    return error;
}

void HostSafeFileLogFiles_Retire(bool end)
{
    if (!s_ready.load()) return;
    HostSafeFileLog_Retire((end ? s_endFd : s_batchFd).load());
    // Set after the retirement is written; set before, a Settle in between could clear it and sync
    // too early.
    s_retiredUnsynced[end] = true;
}

void HostSafeFileLogFiles_Settle()
{
    for (const bool end : {false, true}) {
        // Cleared before the sync, so that a retirement arriving during it sets the flag again and
        // is synced by the next call.
        if (!s_retiredUnsynced[end].exchange(false)) continue;
        fdatasync((end ? s_endFd : s_batchFd).load());
        HostSafeFileLedger_Answered();
    }
}

void HostSafeFileLogFiles_Remove()
{
    // The exchange lets only one caller through, and does nothing where no logs were made.
    if (!s_ready.exchange(false)) return;
    // Retired first: a cut that keeps the batch's log without the end's finds it done.
    HostSafeFileLog_Retire(s_batchFd.load());
    unlink(s_batchPath);
    unlink(s_endPath);
}

void Host_SafeFile_Start(const char* saveArea, const char* temporaryFolder, const char* journalFolder)
{
    std::string area = saveArea ? saveArea : "", temporary = temporaryFolder ? temporaryFolder : "";
    // The roots are compared up to a slash that follows them, so "/s//" becomes "/s"; "/" alone is
    // kept.
    for (std::string* folder : {&area, &temporary})
        while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
    // Logs left in the folder are replayed only where Open accepted it, and before leftovers are
    // removed; that removal runs either way.
    if (HostSafeFileLogFiles_Open(journalFolder, area.c_str(), temporary.c_str()))
        HostSafeFileReplay_Folder(journalFolder, area.c_str(), temporary.c_str());
    Host_SafeFile_RemoveLeftovers(area.c_str());
}
