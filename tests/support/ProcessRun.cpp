/*
 * Starts a shell command, gathers what it writes through pipes, and ends the run on exit, on an
 * awaited text or at a ceiling. RunProcess works in short rounds: take waiting output, then check
 * the shell, the awaited text and the ceiling, in that order. After the last round it empties the
 * pipes, kills what has to go and fills in the ProcessRun, whose methods only read it. The string
 * helpers prepare shell text and search output.
 */
#include "support/ProcessRun.h"

#include "support/OwnDeadline.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// A file that cannot be opened counts as not holding the text yet, so a caller may ask before the
// file exists.
bool FileHolds(const std::string& path, const std::string& text)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::stringstream s;
    s << f.rdbuf();
    return s.str().find(text) != std::string::npos;
}
}  // namespace

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and reopens them: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Moving on by the part's length keeps matches apart: "aa" counts twice in "aaaa", not three
    // times. The part must not be empty.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

std::string Await(const std::string& watched, const std::string& condition)
{
    // Only the program's path is quoted; watched and condition go in as shell text, so that "$r"
    // still expands.
    return ShellQuote(testpaths::Await()) + (watched.empty() ? "" : " -p " + watched) + " " + condition;
}

std::vector<std::string> ProcessRun::Lines() const
{
    std::vector<std::string> lines;
    std::stringstream s(output);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> ProcessRun::Lines(const std::string& tag) const
{
    std::vector<std::string> found;
    for (std::string& line : Lines())
        if (line.rfind(tag, 0) == 0) found.push_back(std::move(line));
    return found;
}

std::string ProcessRun::Describe() const
{
    std::ostringstream s;
    if (timedOut)
        s << "killed at the time limit after " << seconds << " s (" << starvedSeconds << " s of it waiting for a CPU)";
    else if (reached) s << "awaited text seen after " << seconds << " s";
    else s << "exit code " << exitCode << " after " << seconds << " s";
    s << "; output:\n" << output;
    if (!errors.empty()) s << "\nstandard error:\n" << errors;
    return s.str();
}

ProcessRun RunProcess(const std::string& command, const ProcessWait& wait)
{
    ProcessRun run;
    int fds[2];
    int errorFds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    if (!wait.mergeStderr && pipe2(errorFds, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, wait.mergeStderr ? fds[1] : errorFds[1], STDERR_FILENO);
    // A group of its own: the shell and what it starts are killed together.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns its error number, which is why strerror gets spawned and not errno.
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent gives up its write ends; while it held them, the reads below would never meet the
    // end of a stream.
    close(fds[1]);
    if (errorFds[1] >= 0) close(errorFds[1]);
    if (spawned != 0) {
        close(fds[0]);
        if (errorFds[0] >= 0) close(errorFds[0]);
        run.output = "cannot start /bin/sh: " + std::string(std::strerror(spawned));
        return run;
    }

    const Clock::time_point start = Clock::now();
    // For the shell and every process it starts.
    OwnDeadline ceiling(wait.ceilingSeconds, pid);
    // Standard output, then standard error when kept apart; a closed stream's fd is -1.
    pollfd streams[2] = {{fds[0], POLLIN, 0}, {errorFds[0], POLLIN, 0}};
    std::string* texts[2] = {&run.output, &run.errors};
    int status = 0;
    bool ended = false;
    while (true) {
        const bool open = streams[0].fd >= 0 || streams[1].fd >= 0;
        if (open) {
            // At most 50 ms pass before the other checks get their turn, even when the command is
            // silent. poll skips an fd of -1.
            if (poll(streams, 2, 50) > 0) {
                for (int i = 0; i < 2; ++i) {
                    if (streams[i].fd < 0 || !streams[i].revents) continue;
                    char buffer[4096];
                    const ssize_t n = read(streams[i].fd, buffer, sizeof buffer);
                    if (n > 0) {
                        texts[i]->append(buffer, static_cast<size_t>(n));
                    } else if (n == 0 || errno != EINTR) {
                        close(streams[i].fd);
                        streams[i].fd = -1;
                    }
                }
            }
        } else {
            // With both streams closed there is nothing to poll, yet the shell may still run.
            usleep(20 * 1000);
        }
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        if (!wait.text.empty() && !run.reached) {
            // The whole output is searched each round, so a text split between two reads is found.
            run.reached = wait.awaitFile.empty() ? run.output.find(wait.text) != std::string::npos
                                                 : FileHolds(wait.awaitFile, wait.text);
        }
        // The shell's exit alone is not enough: a background process holding a pipe open can still
        // write.
        if (run.reached || (ended && streams[0].fd < 0 && streams[1].fd < 0)) break;
        if (ceiling.Passed()) {
            run.timedOut = true;
            break;
        }
    }
    // What the process wrote before the awaited text may still wait in the
    // pipes: take it (a bounded amount, without waiting for more) before the
    // process goes.
    for (int i = 0; i < 2; ++i) {
        // At most 256 reads of 4096 bytes, 1 MiB a stream, so a command that keeps writing cannot
        // hold the run here.
        for (int reads = 0; streams[i].fd >= 0 && reads < 256; ++reads) {
            pollfd stream = {streams[i].fd, POLLIN, 0};
            if (poll(&stream, 1, 0) <= 0 || !(stream.revents & POLLIN)) break;
            char buffer[4096];
            const ssize_t n = read(streams[i].fd, buffer, sizeof buffer);
            if (n <= 0) break;
            texts[i]->append(buffer, static_cast<size_t>(n));
        }
    }
    if (!ended) {
        // The negative pid signals the whole group. ended stays false, so exitCode remains -1
        // below.
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (run.reached || run.timedOut) {
        kill(-pid, SIGKILL);  // what the shell left running
    }
    for (const pollfd& stream : streams)
        if (stream.fd >= 0) close(stream.fd);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.starvedSeconds = ceiling.WaitedSeconds();
    if (ended && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}
