#pragma once
// How long a process waited for the machine: for a CPU while it could run,
// or, on its main thread, for the disk. On a loaded machine (other builds,
// busy loops on the same cores) a task spends much of its time in the run
// queue; beside other programs' heavy writes, the pages of its code are read
// back from a busy disk in its page faults: that time is the machine's, not
// the process's, and a time limit meant for the process leaves it out. The
// run-queue time is read from the kernel's per-task scheduling statistics
// (/proc/<pid>/task/<tid>/schedstat); where the kernel keeps none, no such
// waiting is counted. The kernel keeps no time of disk waits unless asked
// (delay accounting is off by default), so those are judged from the tasks'
// states at each sample, for the main thread: a helper thread's disk work
// (the syncs of saves) is the process's, and counts only while the main
// thread sleeps, as it may wait for that helper.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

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
    // samples are taken often (every few tenths of a second). Of the time
    // since the last sample that a main thread neither ran nor was reported
    // waiting for a CPU, the sample counts it waited when it finds the
    // thread in the run queue, waiting for the disk (state D), or asleep
    // while a helper thread waits for the disk or for a CPU it has not had
    // since (the main thread may wait for that one: one that writes to the
    // log), and not when it finds it asleep otherwise (a wait the process
    // chose). A sample late by seconds (the sampler held
    // up page after page itself) thus still counts right. A disk wait seen
    // on end for kDiskStoppedNs counts no longer: such a disk has stopped,
    // and a limit must still be reached.
    void Sample();
    // The waiting counted until the last sample.
    std::chrono::nanoseconds Waited() const { return m_waited; }

    static constexpr uint64_t kDiskStoppedNs = 10'000'000'000;

private:
    using Clock = std::chrono::steady_clock;
    struct Task {
        uint64_t waited = 0;  // the kernel's run-queue time so far
        uint64_t ran = 0;     // its time on a CPU so far
        // Waiting counted ahead of the kernel: it adds a wait to the run-queue
        // time only once the task runs again, so a task that waits on stays
        // runnable without running, and that time is counted as it passes.
        uint64_t ahead = 0;
        uint64_t onDisk = 0;  // how long it has been seen waiting for the disk on end
        char state = 0;       // 'R', 'D', 'S'... at the sample
    };
    // A task as read: of which process, its kernel times and its state.
    struct Observed {
        long process = 0;
        long tid = 0;
        uint64_t ran = 0;
        uint64_t waited = 0;
        char state = 0;
    };
    // Reads the tasks, those of one process together.
    void Gather(std::vector<Observed>& observed) const;
    // Each task as it stands now, by task id; answers the most any task
    // waited in the elapsedNs since the last sample.
    uint64_t Judge(const std::vector<Observed>& observed, uint64_t elapsedNs, std::map<long, Task>& seen) const;

    pid_t m_process;
    bool m_descendants;
    std::map<long, Task> m_tasks;
    Clock::time_point m_start, m_sampled;
    std::chrono::nanoseconds m_waited{0};
};
