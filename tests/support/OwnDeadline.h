#pragma once
// A time limit for a wait in a test: on a thread of the test's own process (a
// server thread's reply, a loader thread's result) or on a process the test
// started. The time the processes waited for a CPU while they could run does
// not count (Host_CpuWait.h), so a loaded machine only makes the wait longer,
// and reaching the limit means that what is awaited never comes.
#include <sys/types.h>

#include <chrono>

#include "Host/Host_CpuWait.h"

class OwnDeadline {
public:
    // The limit counts for the tasks of process and of the processes it starts.
    explicit OwnDeadline(double seconds, pid_t process = 0);
    // True once the limit has passed; takes a sample now and then.
    bool Passed();
    double WaitedSeconds() const { return std::chrono::duration<double>(m_waited.Waited()).count(); }

private:
    using Clock = std::chrono::steady_clock;
    HostCpuWait m_waited;
    Clock::time_point m_start, m_sampled;
    double m_seconds;
};
