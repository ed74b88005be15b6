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
//   qs_held_disk BACKING MOUNT HOLD [LOG]
//
// Runs in the foreground until SIGTERM or SIGINT, then unmounts. Each
// operation that begins to wait appends a line "held <what> <path>" to LOG,
// and "let go <what> <path>" once it goes on. Exit code 1 when it cannot
// mount (no /dev/fuse, not allowed).
#define FUSE_USE_VERSION 35
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

int s_backing = -1;
std::string s_hold, s_log;
std::mutex s_logLock;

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

int MakeFolder(const char* path, mode_t mode) { return Result(mkdirat(s_backing, Inside(path), mode)); }
int Unlink(const char* path) { return Result(unlinkat(s_backing, Inside(path), 0)); }
int RemoveFolder(const char* path) { return Result(unlinkat(s_backing, Inside(path), AT_REMOVEDIR)); }
int Symlink(const char* to, const char* path) { return Result(symlinkat(to, s_backing, Inside(path))); }
int Link(const char* from, const char* to)
{
    return Result(linkat(s_backing, Inside(from), s_backing, Inside(to), 0));
}

int Rename(const char* from, const char* to, unsigned int flags)
{
    HoldWhileAsked("rename", to);
    return Result(int(syscall(SYS_renameat2, s_backing, Inside(from), s_backing, Inside(to), flags)));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info*) { return Result(fchmodat(s_backing, Inside(path), mode, 0)); }
int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info*)
{
    return Result(fchownat(s_backing, Inside(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* info)
{
    if (info) return Result(ftruncate(int(info->fh), size));
    const int fd = openat(s_backing, Inside(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int result = Result(ftruncate(fd, size));
    close(fd);
    return result;
}

int Times(const char* path, const timespec times[2], fuse_file_info*)
{
    return Result(utimensat(s_backing, Inside(path), times, AT_SYMLINK_NOFOLLOW));
}

int Create(const char* path, mode_t mode, fuse_file_info* info)
{
    const int fd = openat(s_backing, Inside(path), info->flags | O_CLOEXEC, mode);
    if (fd < 0) return -errno;
    info->fh = uint64_t(fd);
    return 0;
}

int Open(const char* path, fuse_file_info* info)
{
    const int fd = openat(s_backing, Inside(path), info->flags | O_CLOEXEC);
    if (fd < 0) return -errno;
    info->fh = uint64_t(fd);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    const ssize_t n = pread(int(info->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    const ssize_t n = pwrite(int(info->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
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
    return Result(dataOnly ? fdatasync(int(info->fh)) : fsync(int(info->fh)));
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
    return Result(fsync(int(info->fh)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: %s BACKING MOUNT HOLD [LOG]\n", argv[0]);
        return 2;
    }
    s_backing = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s_backing < 0) {
        std::perror(argv[1]);
        return 1;
    }
    s_hold = argv[3];
    if (argc == 5) s_log = argv[4];
    fuse_operations operations{};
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
    char* fuseArgs[] = {argv[0], argv[2], const_cast<char*>("-f"), const_cast<char*>("-o"),
                        const_cast<char*>("allow_other,max_threads=64,entry_timeout=0,negative_timeout=0,attr_timeout=0"), nullptr};
    return fuse_main(5, fuseArgs, &operations, nullptr);
}
