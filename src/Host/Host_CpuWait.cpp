#include "Host/Host_CpuWait.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {
// The start of a small file of /proc, empty when it is gone. Plain reads: a
// sampler on a starved core (the watchdog's) must cost little itself.
bool ReadSmall(const char* path, char (&text)[512])
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    text[n > 0 ? n : 0] = '\0';
    return n > 0;
}
}  // namespace

// Out of memory (the process at its address-space limit, which is when a
// request to end may come) a sample counts no waiting and keeps the tasks it
// had: the wait then runs on the clock alone and still comes to its end.
HostCpuWait::HostCpuWait(pid_t process, bool descendants) : m_process(process), m_descendants(descendants)
{
    try {
        std::vector<Observed> observed;
        Gather(observed);
        std::map<long, Task> seen;
        Judge(observed, 0, seen);
        m_tasks = std::move(seen);
    } catch (const std::bad_alloc&) {
    }
    m_start = m_sampled = Clock::now();
}

void HostCpuWait::Sample()
{
    // The time since the last sample is judged by what the tasks are now, up
    // to the clock read once they are read: a sampler that waits for a CPU
    // itself while it reads (as it does beside the busy loops it measures)
    // leaves no part of that time out, which a limit would then count as the
    // process's own.
    try {
        std::vector<Observed> observed;
        Gather(observed);
        const Clock::time_point now = Clock::now();
        const uint64_t elapsed =
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_sampled).count());
        std::map<long, Task> seen;
        const uint64_t most = Judge(observed, elapsed, seen);
        m_waited = std::min<std::chrono::nanoseconds>(m_waited + std::chrono::nanoseconds(most), now - m_start);
        m_sampled = now;
        m_tasks = std::move(seen);
    } catch (const std::bad_alloc&) {
        m_sampled = Clock::now();
    }
}

void HostCpuWait::Gather(std::vector<Observed>& observed) const
{
    std::vector<long> processes = {m_process};
    char path[96], text[512];
    while (!processes.empty()) {
        char tasksPath[64];
        const long process = processes.back();
        std::snprintf(tasksPath, sizeof tasksPath, "/proc/%ld/task", process);
        processes.pop_back();
        DIR* tasks = opendir(tasksPath);
        if (!tasks) continue;
        while (const dirent* t = readdir(tasks)) {
            const long tid = std::strtol(t->d_name, nullptr, 10);
            if (tid <= 0) continue;
            Observed now{process, tid};
            // Time on a CPU, then time in the run queue, in nanoseconds.
            std::snprintf(path, sizeof path, "%s/%ld/schedstat", tasksPath, tid);
            if (ReadSmall(path, text) && std::sscanf(text, "%" SCNu64 " %" SCNu64, &now.ran, &now.waited) == 2) {
                // pid (comm) state ...: comm may hold blanks and parentheses.
                std::snprintf(path, sizeof path, "%s/%ld/stat", tasksPath, tid);
                const char* close = ReadSmall(path, text) ? std::strrchr(text, ')') : nullptr;
                now.state = close && close[1] == ' ' ? close[2] : 0;
                observed.push_back(now);
            }
            if (!m_descendants) continue;
            std::snprintf(path, sizeof path, "%s/%ld/children", tasksPath, tid);
            if (!ReadSmall(path, text)) continue;
            for (char* at = text; *at;) {
                char* end = nullptr;
                const long child = std::strtol(at, &end, 10);
                if (end == at) break;
                processes.push_back(child);
                at = end;
            }
        }
        closedir(tasks);
    }
}

uint64_t HostCpuWait::Judge(const std::vector<Observed>& observed, uint64_t elapsedNs,
                            std::map<long, Task>& seen) const
{
    uint64_t most = 0;
    // The tasks of one process come together, in the order gathered.
    for (size_t first = 0; first < observed.size();) {
        const long process = observed[first].process;
        // The main thread's share is judged once every task of its process is read.
        struct Main {
            Task* now = nullptr;
            Task last;
            uint64_t waited = 0;
        } main;
        // A helper thread waits for a disk that answers, or for a CPU it has
        // not had since the last sample.
        bool helperHeld = false;
        size_t at = first;
        for (; at < observed.size() && observed[at].process == process; ++at) {
            const Observed& task = observed[at];
            Task now;
            now.ran = task.ran;
            now.waited = task.waited;
            now.state = task.state;
            const auto before = m_tasks.find(task.tid);
            const bool known = before != m_tasks.end();
            const Task last = known ? before->second : Task{};
            // What the kernel reports anew pays first for what was counted ahead of it.
            const uint64_t reported = now.waited > last.waited ? now.waited - last.waited : 0;
            uint64_t waited = reported > last.ahead ? reported - last.ahead : 0;
            now.ahead = last.ahead > reported ? last.ahead - reported : 0;
            now.onDisk = now.state == 'D' ? last.onDisk + elapsedNs : 0;
            Task& kept = seen[task.tid] = now;
            if (known && task.tid == process) {
                main = {&kept, last, waited};
            } else {
                if (known && now.state == 'D' && last.onDisk < kDiskStoppedNs) helperHeld = true;
                if (known && now.ran == last.ran && now.state == 'R') {
                    helperHeld = true;
                    waited += elapsedNs;
                    kept.ahead += elapsedNs;
                }
                most = std::max(most, waited);
            }
        }
        first = at;
        if (!main.now) continue;
        // Of the time since the last sample, what the main thread neither ran
        // nor was reported waiting for a CPU: waiting in the run queue still,
        // for the disk, or asleep while a helper thread it may wait for (one
        // that writes to the log) waits for either, it is the machine's.
        Task& now = *main.now;
        const uint64_t ran = now.ran > main.last.ran ? now.ran - main.last.ran : 0;
        // What the kernel reported anew beyond what was counted ahead fell in this interval.
        const uint64_t rest = elapsedNs > ran + main.waited ? elapsedNs - ran - main.waited : 0;
        if (now.state == 'R') {
            main.waited += rest;
            now.ahead += rest;
        } else if (now.state == 'D' && main.last.onDisk < kDiskStoppedNs) {
            // Not in the run queue: no report of the kernel pays for it. A
            // late sample counts no more than the stopped-disk time allows.
            main.waited += std::min(rest, kDiskStoppedNs - main.last.onDisk);
        } else if (now.state == 'S' && helperHeld) {
            main.waited += rest;
        }
        most = std::max(most, main.waited);
    }
    return most;
}
