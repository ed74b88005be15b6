#include "support/OwnDeadline.h"

#include <unistd.h>

OwnDeadline::OwnDeadline(double seconds, pid_t process)
    : m_waited(process ? process : getpid(), true), m_start(Clock::now()), m_sampled(m_start), m_seconds(seconds)
{
}

bool OwnDeadline::Passed()
{
    const Clock::time_point now = Clock::now();
    // A few samples a second catch the processes that come and go.
    if (now - m_sampled >= std::chrono::milliseconds(200)) {
        m_waited.Sample();
        m_sampled = now;
    }
    return std::chrono::duration<double>(now - m_start - m_waited.Waited()).count() >= m_seconds;
}
