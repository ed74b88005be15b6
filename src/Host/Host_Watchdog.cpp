#include "Host/Host_Watchdog.h"

#include "Host/Host_Exit.h"
#include "Host/Host_SafeFile.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {
// The handler writes the signal's number here; the thread reads it.
int s_pipe[2] = {-1, -1};
// A child started for a dialog writes its dialog's number and its id here
// (SDL does not tell a forked child's id); the thread reads them.
int s_children[2] = {-1, -1};
struct DialogChild {
    uint32_t dialog;
    pid_t pid;
};
static_assert(sizeof(DialogChild) <= PIPE_BUF, "a report is written whole");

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
// The open dialog's number, 0 while none is open.
std::atomic<uint32_t> s_dialog{0};
uint32_t s_dialogsOpened = 0;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the signal handler and forked children use these");

// Only notes the request: whatever else a request does is done on the
// watchdog's thread or by the frame loop, as the handler may interrupt any
// thread anywhere (inside the allocator, holding a lock).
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

// A write to a pipe whose reader has gone (standard output piped into a
// program that stopped reading) ends the process as it always did, by the
// signal, but the step's saves are finished first.
void OnBrokenPipe(int signalNumber)
{
    Host_SafeFile_FinishForExit(1000);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);  // delivered once this handler returns
}

// The routines write to the log, whose locks (stdio's, the log file's) a
// stuck thread may hold: each runs on a thread of its own, so that the
// watchdog's own time keeping never waits for them.
struct Routine {
    void (*noted)(int);
    void (*ending)(int, bool);
    int signalNumber;
    bool repeated;
};
std::atomic<bool> s_endingDone{false};

void* RunRoutine(void* argument)
{
    const Routine routine = *static_cast<Routine*>(argument);
    delete static_cast<Routine*>(argument);
    if (routine.noted) routine.noted(routine.signalNumber);
    if (routine.ending) {
        routine.ending(routine.signalNumber, routine.repeated);
        s_endingDone = true;
    }
    return nullptr;
}

// Runs the routine apart; false when no thread could be had for it.
bool RunApart(const Routine& routine)
{
    auto* copy = new Routine(routine);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, RunRoutine, copy) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) delete copy;
    return started;
}

// The game's end is skipped on this road, the step's saves are not: they are
// finished first (a disk that does not answer for a second holds nothing up). The ending routine then gets a second to say why; the process ends
// then at the latest, whatever it waits for.
[[noreturn]] void End(int signalNumber, bool repeated)
{
    Host_SafeFile_FinishForExitApart(1000);
    if (void (*ending)(int, bool) = s_ending.load()) {
        if (RunApart({nullptr, ending, signalNumber, repeated})) {
            for (int i = 0; i < 20 && !s_endingDone.load(); ++i) poll(nullptr, 0, 50);
        }
    }
    Host_ExitFromSignal(128 + signalNumber);
}

// A dialog does not wait for a person once the runner is asked to end: its
// child is ended, whichever came first, the child's report or the request.
void EndDialogChild(const DialogChild& child)
{
    if (child.pid > 0 && child.dialog == s_dialog.load() && s_endRequested.load()) kill(child.pid, SIGKILL);
}

// Waits for requests; a request is armed until the frame loop takes it.
void Watch()
{
    using Clock = std::chrono::steady_clock;
    bool armed = false;
    int armedSignal = 0;
    uint64_t takenAtRequest = 0;
    Clock::time_point deadline{};
    DialogChild child{0, 0};
    for (;;) {
        if (armed && s_taken.load() != takenAtRequest) armed = false;
        int timeout = -1;
        if (armed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) End(armedSignal, false);
            // Looks again now and then: the loop may take the request meanwhile.
            timeout = static_cast<int>(left < 100 ? left : 100);
        }
        pollfd waits[2] = {{s_pipe[0], POLLIN, 0}, {s_children[0], POLLIN, 0}};
        if (poll(waits, 2, timeout) <= 0) continue;
        DialogChild reported;
        while (read(s_children[0], &reported, sizeof reported) == static_cast<ssize_t>(sizeof reported)) {
            child = reported;
            EndDialogChild(child);
        }
        unsigned char byte = 0;
        if (read(s_pipe[0], &byte, 1) != 1) continue;
        EndDialogChild(child);
        if (armed && s_taken.load() == takenAtRequest) End(byte, true);
        armed = true;
        armedSignal = byte;
        takenAtRequest = s_takenAtRequest.load();
        deadline = Clock::now() + std::chrono::milliseconds(s_graceMs.load());
        if (void (*noted)(int) = s_armed.load()) RunApart({noted, nullptr, byte, false});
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
    if (pipe2(s_children, O_CLOEXEC | O_NONBLOCK) != 0) return;
    if (pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // The reading ends block in poll only; reads follow a readable poll.
    s_ours.sa_handler = OnRequestToEnd;
    sigemptyset(&s_ours.sa_mask);
    s_ours.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &s_ours, nullptr);
    // A background job of a shell without job control starts with SIGINT
    // ignored; a request to end from there is still one.
    sigaction(SIGINT, &s_ours, nullptr);
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) sigaction(SIGHUP, &s_ours, nullptr);
    struct sigaction brokenPipe {};
    if (sigaction(SIGPIPE, nullptr, &brokenPipe) == 0 && brokenPipe.sa_handler == SIG_DFL) {
        brokenPipe.sa_handler = OnBrokenPipe;
        sigemptyset(&brokenPipe.sa_mask);
        brokenPipe.sa_flags = 0;
        sigaction(SIGPIPE, &brokenPipe, nullptr);
    }
    std::thread(Watch).detach();
}

void HostWatchdog_Taken() { s_taken.fetch_add(1); }

bool HostWatchdog_TakeRequest() { return s_waiting.exchange(false); }

bool HostWatchdog_EndRequested() { return s_endRequested.load(); }

void HostWatchdog_DialogOpens()
{
    s_dialog = ++s_dialogsOpened;
}

void HostWatchdog_DialogChild(pid_t child)
{
    const DialogChild report{s_dialog.load(), child};
    if (write(s_children[1], &report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
        // Not watched: the pipe is full of reports no dialog waits for, or there is no watchdog.
    }
}

bool HostWatchdog_DialogCloses()
{
    s_dialog = 0;
    return s_endRequested.load();
}
