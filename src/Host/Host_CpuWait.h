#pragma once
// How long a process waited for a CPU while it could run. On a loaded
// machine (other builds, busy loops on the same cores) a task spends much of
// its time in the run queue: that time is the machine's, not the process's,
// and a time limit meant for the process leaves it out. Read from the
// kernel's per-task scheduling statistics (/proc/<pid>/task/<tid>/schedstat);
// where the kernel keeps none, no waiting is counted and a limit is plain
// wall time.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>

class HostCpuWait {
public:
    // The tasks of process, and with descendants those of every process it
    // started and of theirs (one that left the tree is no longer followed).
    // The waiting before this call does not count.
    HostCpuWait(pid_t process, bool descendants);

    // Takes a sample. The process's tasks wait side by side, so a sample adds
    // the most any one task waited since the last (a wait the kernel reports
    // late may reach back before it), and the whole stays below the wall
    // time; a task that came and went between two samples is not seen, so
    // samples are taken often (every few tenths of a second).
    void Sample();
    // The waiting counted until the last sample.
    std::chrono::nanoseconds Waited() const { return m_waited; }

private:
    using Clock = std::chrono::steady_clock;
    struct Task {
        uint64_t waited = 0;  // the kernel's run-queue time so far
        uint64_t ran = 0;     // its time on a CPU so far
        // Waiting counted ahead of the kernel: it adds a wait to the run-queue
        // time only once the task runs again, so a task that waits on stays
        // runnable without running, and that time is counted as it passes.
        uint64_t ahead = 0;
    };
    // Each task as it stands now, by task id; answers the most any task
    // waited since the last sample, elapsedNs ago.
    uint64_t Read(std::map<long, Task>& seen, uint64_t elapsedNs) const;

    pid_t m_process;
    bool m_descendants;
    std::map<long, Task> m_tasks;
    Clock::time_point m_start, m_sampled;
    std::chrono::nanoseconds m_waited{0};
};
