// qs_await: the tests' scripts wait with it for a sign from a process they
// started (a file it writes, a line of its log) without forking a grep and a
// sleep every few milliseconds: one process looks every 5 ms and is done.
//
//   qs_await [-p PID] [-w] CONDITION
//     -e PATH                   PATH exists
//     -s PATH                   PATH is not empty
//     -m REGEX PATH...          a line of the files matches REGEX (as grep)
//     -c COUNT REGEX PATH...    at least COUNT lines of the files match
//     -w                        only lines whose newline is written count
//   Every PATH is a shell pattern, matched anew at each look. With -p it
//   waits only while process PID lives (a zombie has ended); with -p alone
//   it waits for the process to end.
//
// Exit code: 0 when the condition holds (or, with no condition, the process
// ended), 1 when the process ended first, 2 for a wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <glob.h>
#include <map>
#include <poll.h>
#include <regex.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Kind { None, Exists, NotEmpty, Lines };

struct Condition {
    Kind kind = Kind::None;
    std::vector<std::string> paths;
    regex_t regex{};
    long count = 1;
    bool wholeLines = false;
};

// What was read of a growing log: the lines up to offset are counted once.
struct Scanned {
    dev_t device = 0;
    ino_t inode = 0;
    off_t offset = 0;
    long matches = 0;
};

std::vector<std::string> Expand(const std::string& pattern)
{
    if (pattern.find_first_of("*?[") == std::string::npos) return {pattern};
    std::vector<std::string> found;
    glob_t g{};
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; ++i) found.emplace_back(g.gl_pathv[i]);
    globfree(&g);
    return found;
}

bool LineMatches(const regex_t& regex, std::string line)
{
    return regexec(&regex, line.c_str(), 0, nullptr, 0) == 0;
}

// The matching lines of the file. A log only grows, so what was counted
// before is not read again; a file that shrank or was made anew is read
// from its start, and so is one whose size the system does not tell (those
// of /proc are made at each read).
long CountLines(const Condition& c, const std::string& path, Scanned& scanned)
{
    struct stat s{};
    if (stat(path.c_str(), &s) != 0) return 0;
    if (S_ISREG(s.st_mode) && s.st_size > 0 && s.st_size == scanned.offset && s.st_dev == scanned.device &&
        s.st_ino == scanned.inode)
        return scanned.matches;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    fstat(fd, &s);
    const bool growing = S_ISREG(s.st_mode) && s.st_size > 0;
    if (!growing || s.st_dev != scanned.device || s.st_ino != scanned.inode || s.st_size < scanned.offset)
        scanned = {s.st_dev, s.st_ino, 0, 0};
    std::string text;
    char buffer[65536];
    for (off_t at = scanned.offset;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    close(fd);
    size_t start = 0;
    long matches = scanned.matches;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        matches += LineMatches(c.regex, text.substr(start, end - start));
    if (growing) {
        scanned.offset += static_cast<off_t>(start);
        scanned.matches = matches;
    }
    if (!c.wholeLines && start < text.size()) matches += LineMatches(c.regex, text.substr(start));
    return matches;
}

std::string Read(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// The process's state: 'R' running, 'S' waiting, 'Z' a zombie...; 0 when
// it is gone. It follows the command's name, which ends with the last ')'.
char State(const std::string& pid)
{
    const std::string stat = Read("/proc/" + pid + "/stat");
    const size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() ? stat[name + 2] : 0;
}

bool Holds(const Condition& c, std::map<std::string, Scanned>& scanned)
{
    long matches = 0;
    for (const std::string& pattern : c.paths) {
        for (const std::string& path : Expand(pattern)) {
            struct stat s{};
            switch (c.kind) {
            case Kind::Exists:
                if (stat(path.c_str(), &s) == 0) return true;
                break;
            case Kind::NotEmpty:
                if (stat(path.c_str(), &s) == 0 && s.st_size > 0) return true;
                break;
            case Kind::Lines:
                matches += CountLines(c, path, scanned[path]);
                if (matches >= c.count) return true;
                break;
            case Kind::None:
                return false;
            }
        }
    }
    return false;
}

bool Alive(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH) return false;
    const char state = State(std::to_string(pid));
    return state != 'Z' && state != 'X';
}

[[noreturn]] void Usage(const char* why)
{
    fprintf(stderr, "qs_await: %s\nusage: qs_await [-p PID] [-w] [-e PATH | -s PATH | -m REGEX PATH... | "
                    "-c COUNT REGEX PATH...]\n", why);
    exit(2);
}

long Number(const char* text, const char* what)
{
    char* end = nullptr;
    errno = 0;
    const long n = strtol(text, &end, 10);
    if (errno || end == text || *end || n < 0) Usage((std::string(what) + " is not a number: " + text).c_str());
    return n;
}

int Wait(const Condition& c, pid_t watched)
{
    std::map<std::string, Scanned> scanned;
    // The pause between looks is a poll of the process's own descriptor,
    // which ends it as the process ends: one call where the system has them.
    const int process = watched > 0 ? static_cast<int>(syscall(SYS_pidfd_open, watched, 0)) : -1;
    bool ended = watched > 0 && process < 0 && errno == ESRCH;
    while (!ended) {
        if (c.kind != Kind::None && Holds(c, scanned)) return 0;
        if (process >= 0) {
            pollfd exit = {process, POLLIN, 0};
            ended = poll(&exit, 1, 5) > 0;
        } else {
            const timespec pause = {0, 5 * 1000 * 1000};
            nanosleep(&pause, nullptr);
            ended = watched > 0 && !Alive(watched);
        }
    }
    if (process >= 0) close(process);
    // What it did just before it ended counts.
    return c.kind == Kind::None || Holds(c, scanned) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Condition c;
    pid_t watched = 0;
    const char* regex = nullptr;
    int i = 1;
    auto next = [&](const char* what) -> const char* {
        if (i >= argc) Usage((std::string("missing ") + what).c_str());
        return argv[i++];
    };
    while (i < argc) {
        const std::string option = argv[i++];
        if (c.kind != Kind::None) Usage(("more after the condition: " + option).c_str());
        if (option == "-p") {
            watched = static_cast<pid_t>(Number(next("PID"), "PID"));
        } else if (option == "-w") {
            c.wholeLines = true;
        } else if (option == "-e" || option == "-s") {
            c.kind = option == "-e" ? Kind::Exists : Kind::NotEmpty;
            c.paths.push_back(next("PATH"));
        } else if (option == "-m" || option == "-c") {
            c.kind = Kind::Lines;
            if (option == "-c") c.count = Number(next("COUNT"), "COUNT");
            regex = next("REGEX");
            next("PATH");
            for (--i; i < argc; ++i) c.paths.emplace_back(argv[i]);
        } else {
            Usage(("unknown option " + option).c_str());
        }
    }
    if (c.kind == Kind::None && watched <= 0) Usage("nothing to wait for");
    if (regex) {
        if (const int error = regcomp(&c.regex, regex, REG_NOSUB); error != 0) {
            char why[256];
            regerror(error, &c.regex, why, sizeof why);
            Usage((std::string("bad REGEX ") + regex + ": " + why).c_str());
        }
    }
    const int status = Wait(c, watched);
    if (regex) regfree(&c.regex);
    return status;
}
