#include "Host/Host_Watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace {
// The handler writes the signal's number here; the thread reads it.
int s_pipe[2] = {-1, -1};
struct sigaction s_ours;
std::atomic<void (*)(int)> s_armed{nullptr};
std::atomic<void (*)(int, bool)> s_ending{nullptr};
std::atomic<int> s_graceMs{3000};
// Counts the times the frame loop took its messages; the handler notes the
// count at the last request.
std::atomic<uint64_t> s_taken{0};
std::atomic<uint64_t> s_takenAtRequest{0};
// A request the message pump has not made a close yet.
std::atomic<bool> s_waiting{false};
std::atomic<bool> s_endRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free,
              "the signal handler writes these");

void OnRequestToEnd(int signalNumber)
{
    const int saved = errno;
    s_takenAtRequest = s_taken.load();
    s_endRequested = true;
    s_waiting = true;
    const auto byte = static_cast<unsigned char>(signalNumber);
    if (write(s_pipe[1], &byte, 1) != 1) {
        // A full pipe holds requests enough already.
    }
    errno = saved;
}

[[noreturn]] void End(int signalNumber, bool repeated)
{
    if (void (*ending)(int, bool) = s_ending.load()) ending(signalNumber, repeated);
    _exit(128 + signalNumber);
}

// Waits for requests; a request is armed until the frame loop takes it.
void Watch()
{
    using Clock = std::chrono::steady_clock;
    bool armed = false;
    int armedSignal = 0;
    uint64_t takenAtRequest = 0;
    Clock::time_point deadline{};
    for (;;) {
        if (armed && s_taken.load() != takenAtRequest) armed = false;
        int timeout = -1;
        if (armed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) End(armedSignal, false);
            // Looks again now and then: the loop may take the request meanwhile.
            timeout = static_cast<int>(left < 100 ? left : 100);
        }
        pollfd wait{s_pipe[0], POLLIN, 0};
        if (poll(&wait, 1, timeout) <= 0) continue;
        unsigned char byte = 0;
        if (read(s_pipe[0], &byte, 1) != 1) continue;
        if (armed && s_taken.load() == takenAtRequest) End(byte, true);
        armed = true;
        armedSignal = byte;
        takenAtRequest = s_takenAtRequest.load();
        deadline = Clock::now() + std::chrono::milliseconds(s_graceMs.load());
        if (void (*noted)(int) = s_armed.load()) noted(byte);
    }
}
}  // namespace

void HostWatchdog_Start(void (*armed)(int signalNumber), void (*ending)(int signalNumber, bool repeated),
                        int graceMilliseconds)
{
    s_armed = armed;
    s_ending = ending;
    s_graceMs = graceMilliseconds;
    if (s_pipe[0] >= 0) return;
    if (pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // The reading end blocks in poll only; reads follow a readable poll.
    s_ours.sa_handler = OnRequestToEnd;
    sigemptyset(&s_ours.sa_mask);
    s_ours.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &s_ours, nullptr);
    // A background job of a shell without job control starts with SIGINT
    // ignored; a request to end from there is still one.
    sigaction(SIGINT, &s_ours, nullptr);
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) sigaction(SIGHUP, &s_ours, nullptr);
    std::thread(Watch).detach();
}

void HostWatchdog_Taken() { s_taken.fetch_add(1); }

bool HostWatchdog_TakeRequest() { return s_waiting.exchange(false); }

bool HostWatchdog_RequestWaiting() { return s_waiting.load(); }

bool HostWatchdog_EndRequested() { return s_endRequested.load(); }

void HostWatchdog_NoteEndRequested() { s_endRequested = true; }
