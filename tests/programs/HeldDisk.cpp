// qs_held_disk: a disk that holds its syncs and renames, as a network or
// removable disk may, for tests and benchmarks. It shows the folder BACKING
// at MOUNT through the kernel's FUSE layer, as it is; while the file HOLD
// exists, every sync of a file or folder and every rename waits in it
// until HOLD is removed; where HOLD holds a number, each waits that many
// milliseconds (a slow disk); where it holds "sync" or "rename", only those
// wait. The kernel keeps the folders' locks it takes for
// them meanwhile, as it does for a slow disk: a rename holds its folder's,
// so that a lookup there of a name not cached waits too, and so does a
// question about a name the rename moves (this layer answers by path). As
// some network disks do, it lists names without their types and answers
// the tests of access itself; the kernel keeps none of its answers, so
// that a change made beside it, in BACKING, is seen through it at once.
//
//   qs_held_disk [-r RECORD] [-n] BACKING MOUNT HOLD [LOG]
//
// Runs in the foreground until SIGTERM or SIGINT, then unmounts. Each
// operation that begins to wait appends a line "held <what> <path>" to LOG,
// and "let go <what> <path>" once it goes on. Exit code 1 when it cannot
// mount (no /dev/fuse, not allowed).
//
// -r RECORD: writes down every change made to the disk, a line each in the
// order the changes were made on BACKING (so that what a power cut leaves at
// any of them can be worked out): first what BACKING holds ("dir INO PATH",
// "file INO SIZE AT PATH"), then "mkdir INO PATH", "create INO PATH",
// "symlink INO PATH", "write INO OFFSET SIZE AT", "truncate INO SIZE",
// "unlink PATH", "rmdir PATH", "rename FLAGS FROM TO", "link FROM TO",
// "chmod INO MODE", "fsync INO", "fdatasync INO" and "fsyncdir INO", the
// fields apart by tabs, INO the file's number on BACKING, PATH from the
// mount's root ("/..."). The bytes of files and writes are in RECORD.data
// from AT on. Owners and times are not written down.
// -n: refuses a rename that asks not to replace (EINVAL), as a disk that
// cannot rename so does; the caller must do without.
// A file's number seen through the disk is its number on BACKING, as the
// record writes it, so that the names of one file (its hard links) share it.
#define FUSE_USE_VERSION 35
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

int s_backing = -1;
std::string s_hold, s_log;
std::mutex s_logLock;
bool s_refuseNoReplace = false;
// The record (-r): a change and its line are made under one lock, so that
// the record's order is the disk's.
FILE* s_record = nullptr;
FILE* s_recordData = nullptr;
std::mutex s_recordLock;

// The path relative to the backing folder ("." for its root).
const char* Inside(const char* path)
{
    while (*path == '/') ++path;
    return *path ? path : ".";
}

void Note(const char* what, const char* path)
{
    if (s_log.empty()) return;
    const std::lock_guard<std::mutex> hold(s_logLock);
    if (FILE* log = std::fopen(s_log.c_str(), "a")) {
        std::fprintf(log, "%s %s\n", what, path);
        std::fclose(log);
    }
}

// How HOLD asks an operation of the kind what to wait: not at all (0),
// until HOLD is removed (-1), or so many milliseconds.
long AskedWait(const char* what)
{
    FILE* hold = std::fopen(s_hold.c_str(), "r");
    if (!hold) return 0;
    char asked[32] = "";
    const bool said = std::fscanf(hold, "%31s", asked) == 1;
    std::fclose(hold);
    if (!said || std::strcmp(asked, what) == 0) return -1;
    char* end = asked;
    const long milliseconds = std::strtol(asked, &end, 10);
    return *end ? 0 : milliseconds;  // another kind is held
}

void HoldWhileAsked(const char* what, const char* path)
{
    const long milliseconds = AskedWait(what);
    if (milliseconds == 0) return;
    Note((std::string("held ") + what).c_str(), path);
    const timespec pause{0, 1000 * 1000};
    for (long waited = 0; access(s_hold.c_str(), F_OK) == 0 && (milliseconds < 0 || waited < milliseconds); ++waited)
        nanosleep(&pause, nullptr);
    Note((std::string("let go ") + what).c_str(), path);
}

int Result(int result) { return result < 0 ? -errno : 0; }

// Held while a change is made and written down; nothing when not recording.
std::unique_lock<std::mutex> Changing()
{
    return s_record ? std::unique_lock<std::mutex>(s_recordLock) : std::unique_lock<std::mutex>();
}

// Writes down a change that result says was made; gives result back.
int Record(int result, const std::string& line)
{
    if (s_record && result == 0) {
        std::fputs((line + "\n").c_str(), s_record);
        std::fflush(s_record);
    }
    return result;
}

std::string Field(unsigned long long number) { return "\t" + std::to_string(number); }

unsigned long long NumberOf(int fd)
{
    struct stat st{};
    return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

unsigned long long NumberAt(const char* path)
{
    struct stat st{};
    return fstatat(s_backing, Inside(path), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_ino : 0;
}

// Where bytes begin in RECORD.data, once appended there.
long Kept(const char* bytes, size_t size)
{
    const long at = std::ftell(s_recordData);
    std::fwrite(bytes, 1, size, s_recordData);
    std::fflush(s_recordData);
    return at;
}

// The "dir" and "file" lines of what the folder fd (at path) holds, depth first.
void RecordHeld(int fd, const std::string& path)
{
    Record(0, "dir" + Field(NumberOf(fd)) + "\t" + (path.empty() ? "/" : path));
    DIR* dir = fdopendir(dup(fd));
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    closedir(dir);
    for (const std::string& name : names) {
        const int inner = openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) continue;
        struct stat st{};
        fstat(inner, &st);
        if (S_ISDIR(st.st_mode)) {
            RecordHeld(inner, path + "/" + name);
        } else {
            std::string bytes(size_t(st.st_size), '\0');
            bytes.resize(size_t(std::max<ssize_t>(0, pread(inner, bytes.data(), bytes.size(), 0))));
            Record(0, "file" + Field(st.st_ino) + Field(bytes.size()) + Field(Kept(bytes.data(), bytes.size())) + "\t" +
                          path + "/" + name);
        }
        close(inner);
    }
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* info)
{
    if (info) return Result(fstat(int(info->fh), st));
    return Result(fstatat(s_backing, Inside(path), st, AT_SYMLINK_NOFOLLOW));
}

int Access(const char* path, int mode) { return Result(faccessat(s_backing, Inside(path), mode, 0)); }

int ReadLink(const char* path, char* buffer, size_t size)
{
    const ssize_t n = readlinkat(s_backing, Inside(path), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
}

int MakeFolder(const char* path, mode_t mode)
{
    const auto changing = Changing();
    const int result = Result(mkdirat(s_backing, Inside(path), mode));
    return Record(result, "mkdir" + Field(NumberAt(path)) + "\t" + path);
}

int Unlink(const char* path)
{
    const auto changing = Changing();
    return Record(Result(unlinkat(s_backing, Inside(path), 0)), std::string("unlink\t") + path);
}

int RemoveFolder(const char* path)
{
    const auto changing = Changing();
    return Record(Result(unlinkat(s_backing, Inside(path), AT_REMOVEDIR)), std::string("rmdir\t") + path);
}

int Symlink(const char* to, const char* path)
{
    const auto changing = Changing();
    const int result = Result(symlinkat(to, s_backing, Inside(path)));
    return Record(result, "symlink" + Field(NumberAt(path)) + "\t" + path);
}

int Link(const char* from, const char* to)
{
    const auto changing = Changing();
    return Record(Result(linkat(s_backing, Inside(from), s_backing, Inside(to), 0)),
                  std::string("link\t") + from + "\t" + to);
}

int Rename(const char* from, const char* to, unsigned int flags)
{
    HoldWhileAsked("rename", to);
    if (flags != 0 && s_refuseNoReplace) return -EINVAL;
    const auto changing = Changing();
    const int result = Result(int(syscall(SYS_renameat2, s_backing, Inside(from), s_backing, Inside(to), flags)));
    return Record(result, "rename" + Field(flags) + "\t" + from + "\t" + to);
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info*)
{
    const auto changing = Changing();
    const int result = Result(fchmodat(s_backing, Inside(path), mode, 0));
    return Record(result, "chmod" + Field(NumberAt(path)) + Field(mode));
}
int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info*)
{
    return Result(fchownat(s_backing, Inside(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* info)
{
    const int fd = info ? int(info->fh) : openat(s_backing, Inside(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    const auto changing = Changing();
    const int result = Record(Result(ftruncate(fd, size)), "truncate" + Field(NumberOf(fd)) + Field(size));
    if (!info) close(fd);
    return result;
}

int Times(const char* path, const timespec times[2], fuse_file_info*)
{
    return Result(utimensat(s_backing, Inside(path), times, AT_SYMLINK_NOFOLLOW));
}

// An open that empties the file is written down as a truncation.
void RecordOpened(int fd, int flags)
{
    if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY) Record(0, "truncate" + Field(NumberOf(fd)) + "\t0");
}

int Create(const char* path, mode_t mode, fuse_file_info* info)
{
    const auto changing = Changing();
    const bool existed = NumberAt(path) != 0;
    const int fd = openat(s_backing, Inside(path), info->flags | O_CLOEXEC, mode);
    if (fd < 0) return -errno;
    info->fh = uint64_t(fd);
    if (existed) RecordOpened(fd, info->flags);
    else Record(0, "create" + Field(NumberOf(fd)) + "\t" + path);
    return 0;
}

int Open(const char* path, fuse_file_info* info)
{
    const auto changing = Changing();
    const int fd = openat(s_backing, Inside(path), info->flags | O_CLOEXEC);
    if (fd < 0) return -errno;
    info->fh = uint64_t(fd);
    RecordOpened(fd, info->flags);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    const ssize_t n = pread(int(info->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    const auto changing = Changing();
    const ssize_t n = pwrite(int(info->fh), buffer, size, offset);
    if (n < 0) return -errno;
    if (s_record)
        Record(0, "write" + Field(NumberOf(int(info->fh))) + Field(offset) + Field(n) + Field(Kept(buffer, size_t(n))));
    return int(n);
}

int StatFs(const char*, struct statvfs* st) { return Result(fstatvfs(s_backing, st)); }

int Release(const char*, fuse_file_info* info)
{
    close(int(info->fh));
    return 0;
}

int Sync(const char* path, int dataOnly, fuse_file_info* info)
{
    HoldWhileAsked("sync", path);
    const auto changing = Changing();
    const int result = Result(dataOnly ? fdatasync(int(info->fh)) : fsync(int(info->fh)));
    return Record(result, (dataOnly ? "fdatasync" : "fsync") + Field(NumberOf(int(info->fh))));
}

int OpenFolder(const char* path, fuse_file_info* info)
{
    const int fd = openat(s_backing, Inside(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    info->fh = uint64_t(fd);
    return 0;
}

int ReadFolder(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* info, fuse_readdir_flags)
{
    const int fd = openat(int(info->fh), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) close(fd);
        return -errno;
    }
    while (const dirent* entry = readdir(dir)) {
        // Names only, as some network disks list them: a reader that needs a
        // name's type asks for it.
        if (fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags(0))) break;
    }
    closedir(dir);
    return 0;
}

int ReleaseFolder(const char*, fuse_file_info* info)
{
    close(int(info->fh));
    return 0;
}

int SyncFolder(const char* path, int, fuse_file_info* info)
{
    HoldWhileAsked("sync", path);
    const auto changing = Changing();
    return Record(Result(fsync(int(info->fh))), "fsyncdir" + Field(NumberOf(int(info->fh))));
}

// A file's number is its number on BACKING (see the head of this file).
void* Init(fuse_conn_info*, fuse_config* config)
{
    config->use_ino = 1;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    char* program = argv[0];
    const char* record = nullptr;
    for (int option; (option = getopt(argc, argv, "+r:n")) != -1;) {
        if (option == 'r') record = optarg;
        else if (option == 'n') s_refuseNoReplace = true;
        else return 2;
    }
    argv += optind - 1;
    argc -= optind - 1;
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: qs_held_disk [-r RECORD] [-n] BACKING MOUNT HOLD [LOG]\n");
        return 2;
    }
    s_backing = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s_backing < 0) {
        std::perror(argv[1]);
        return 1;
    }
    s_hold = argv[3];
    if (argc == 5) s_log = argv[4];
    if (record) {
        s_record = std::fopen(record, "w");
        s_recordData = std::fopen((std::string(record) + ".data").c_str(), "wb");
        if (!s_record || !s_recordData) {
            std::perror(record);
            return 1;
        }
        RecordHeld(s_backing, "");
    }
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.readlink = ReadLink;
    operations.mkdir = MakeFolder;
    operations.unlink = Unlink;
    operations.rmdir = RemoveFolder;
    operations.symlink = Symlink;
    operations.rename = Rename;
    operations.link = Link;
    operations.chmod = ChangeMode;
    operations.chown = ChangeOwner;
    operations.truncate = Truncate;
    operations.open = Open;
    operations.read = Read;
    operations.write = Write;
    operations.statfs = StatFs;
    operations.release = Release;
    operations.fsync = Sync;
    operations.opendir = OpenFolder;
    operations.readdir = ReadFolder;
    operations.releasedir = ReleaseFolder;
    operations.fsyncdir = SyncFolder;
    operations.access = Access;
    operations.create = Create;
    operations.utimens = Times;
    // Foreground, many threads: an operation held keeps no other from an answer.
    char* fuseArgs[] = {program, argv[2], const_cast<char*>("-f"), const_cast<char*>("-o"),
                        const_cast<char*>("allow_other,max_threads=64,entry_timeout=0,negative_timeout=0,attr_timeout=0"), nullptr};
    return fuse_main(5, fuseArgs, &operations, nullptr);
}
