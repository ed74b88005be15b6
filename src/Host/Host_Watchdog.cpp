#include "Host/Host_Watchdog.h"

#include "Host/Host_CpuWait.h"
#include "Host/Host_Exit.h"
#include "Host/Host_SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <initializer_list>
#include <new>
#include <optional>
#include <thread>

namespace {
// The handler writes a message here for each signal; the thread reads them.
int s_pipe[2] = {-1, -1};
struct Message {
    unsigned char signalNumber;
    unsigned char why;  // kRequest or a HostWatchdogEnd
};
constexpr unsigned char kRequest = 0xFF;
static_assert(sizeof(Message) <= PIPE_BUF, "a message is written whole");
// A child started for a dialog writes its dialog's number and its id here
// (SDL does not tell a forked child's id); the thread reads them.
int s_children[2] = {-1, -1};
struct DialogChild {
    uint32_t dialog;
    pid_t pid;
};
static_assert(sizeof(DialogChild) <= PIPE_BUF, "a report is written whole");
// Turns readable with the first request or signal and stays so: a dialog
// shown in the runner's own process waits on it beside its window's events.
int s_ended[2] = {-1, -1};

// Requests to end the game.
constexpr int kRequests[] = {SIGTERM, SIGINT, SIGHUP};
// Signals that end the process without the game's end.
constexpr int kEnds[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF,
                         SIGXCPU, SIGPWR,  SIGSYS,  SIGSTKFLT, SIGTRAP};

struct sigaction s_ours;
// The signals given to OnSignal.
sigset_t s_handled;
std::atomic<void (*)(int)> s_armed{nullptr};
std::atomic<void (*)(int, HostWatchdogEnd)> s_ending{nullptr};
std::atomic<int> s_graceMs{3000};
// Counts the times the frame loop took its messages (kCount); kEnding is set
// in it once the process is ending by a signal, so that the frame loop and a
// second request cannot both win: whichever changes it first decides. A
// signal that comes after that is noted in it too (kSecond).
constexpr uint64_t kEnding = uint64_t(1) << 63;
constexpr int kSecondShift = 56;
constexpr uint64_t kSecond = uint64_t(0x7F) << kSecondShift;
constexpr uint64_t kCount = ~(kEnding | kSecond);
std::atomic<uint64_t> s_taken{0};
// The last request: the count when it came, shifted left once, with the low
// bit set once any request came. One word, so that a signal on another
// thread never sees a request without its count.
std::atomic<uint64_t> s_lastRequest{0};
uint64_t CountAtRequest(uint64_t request) { return request >> 1; }
bool AnyRequest(uint64_t request) { return request & 1; }
// A request the message pump has not made a close yet.
std::atomic<bool> s_waiting{false};
std::atomic<bool> s_endRequested{false};
// The open dialog's number, 0 while none is open.
std::atomic<uint32_t> s_dialog{0};
uint32_t s_dialogsOpened = 0;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the signal handler and forked children use these");

bool EndsAtOnce(int signalNumber)
{
    for (const int end : kEnds)
        if (end == signalNumber) return true;
    return false;
}

// A signal during an end by signal: that end's status becomes this one's.
void NoteSecond(int signalNumber)
{
    uint64_t current = s_taken.load();
    const uint64_t noted = uint64_t(signalNumber & 0x7F) << kSecondShift;
    while (!(current & kSecond) && !s_taken.compare_exchange_weak(current, current | noted)) {
    }
}

// The thread that ends the process keeps the signals of OnSignal from
// itself: one sent meanwhile goes to another thread, or waits for PendingEnd.
void HoldSignals() { pthread_sigmask(SIG_BLOCK, &s_handled, nullptr); }

// A signal of OnSignal's sent to the process that no thread has taken yet
// (the thread it would go to may not have run since): it counts as come.
// Seen only by a thread that holds them.
int PendingEnd()
{
    sigset_t pending;
    if (sigpending(&pending) != 0) return 0;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
        if (sigismember(&s_handled, signalNumber) == 1 && sigismember(&pending, signalNumber) == 1)
            return signalNumber;
    return 0;
}

// A signal sent to the process is taken by one of its threads on its way
// back from the kernel, and that thread may lose its CPU right there, before
// the handler's first instruction: the wake-up of the thread that takes a
// signal sent just after does that. Such a signal is neither pending nor
// noted. This waits (from a handler too) until each other thread is asleep
// or has run for a millisecond since, or a second has passed: every signal
// taken before has then been noted by its handler.
constexpr int kMostThreads = 256;
constexpr int64_t kRunMilliseconds = 1;

int64_t Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// "/proc/self/task/<tid>/<file>" into out (without allocating).
void TaskPath(char* out, size_t size, pid_t tid, const char* file)
{
    const char head[] = "/proc/self/task/";
    size_t n = 0;
    for (const char* c = head; *c && n + 1 < size; ++c) out[n++] = *c;
    char digits[16];
    int d = 0;
    for (unsigned value = unsigned(tid); d == 0 || value; value /= 10) digits[d++] = char('0' + value % 10);
    while (d > 0 && n + 1 < size) out[n++] = digits[--d];
    if (n + 1 < size) out[n++] = '/';
    for (const char* c = file; *c && n + 1 < size; ++c) out[n++] = *c;
    out[n] = '\0';
}

// Reads a small file of /proc whole; its length, or -1.
ssize_t ReadSmall(const char* path, char* out, size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t n = read(fd, out, size - 1);
    close(fd);
    if (n >= 0) out[n] = '\0';
    return n;
}

// The thread's state (as /proc tells it: 'R' while it runs or waits for a
// CPU) and the nanoseconds it has run; state 0 once the thread is gone.
void TaskNow(pid_t tid, char& state, int64_t& ran)
{
    char path[64];
    char text[512];
    state = 0;
    ran = 0;
    TaskPath(path, sizeof path, tid, "stat");
    const ssize_t n = ReadSmall(path, text, sizeof text);
    if (n <= 0) return;
    // The name in parentheses may hold any character: the state follows the last ')'.
    ssize_t last = n - 1;
    while (last >= 0 && text[last] != ')') --last;
    if (last < 0 || last + 2 >= n) return;
    state = text[last + 2];
    TaskPath(path, sizeof path, tid, "schedstat");
    if (ReadSmall(path, text, sizeof text) > 0)
        for (const char* c = text; *c >= '0' && *c <= '9'; ++c) ran = ran * 10 + (*c - '0');
}

void AwaitHandlersUnderWay()
{
    struct Task {
        pid_t tid;
        int64_t ran;
    };
    Task tasks[kMostThreads];
    int count = 0;
    const pid_t self = gettid();
    const int folder = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    alignas(8) char entries[4096];
    for (ssize_t n; (n = getdents64(folder, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            pid_t tid = 0;
            const char* c = entry->d_name;
            for (; *c >= '0' && *c <= '9'; ++c) tid = tid * 10 + (*c - '0');
            if (*c || tid <= 0 || tid == self || count == kMostThreads) continue;
            char state;
            int64_t ran;
            TaskNow(tid, state, ran);
            if (state == 'R') tasks[count++] = {tid, ran};
        }
    }
    close(folder);
    const int64_t deadline = Now() + 1000000000;
    const timespec pause{0, 1000 * 1000};
    while (count > 0 && Now() < deadline) {
        nanosleep(&pause, nullptr);
        for (int i = 0; i < count;) {
            char state;
            int64_t ran;
            TaskNow(tasks[i].tid, state, ran);
            if (state != 'R' || ran - tasks[i].ran >= kRunMilliseconds * 1000000) tasks[i] = tasks[--count];
            else ++i;
        }
    }
}

// Only notes the signal: whatever else it does is done on the watchdog's
// thread or by the frame loop, as the handler may interrupt any thread
// anywhere (inside the allocator, holding a lock). Which of two signals that
// come together is the first is decided by the change of s_taken: the loser
// is a second signal.
void OnSignal(int signalNumber)
{
    const int saved = errno;
    // Published first: a signal handled on another thread meanwhile finds
    // this one as an untaken request.
    const uint64_t before = s_lastRequest.exchange(((s_taken.load() & kCount) << 1) | 1);
    s_endRequested = true;
    Message message{static_cast<unsigned char>(signalNumber), kRequest};
    bool second = false;
    for (;;) {
        uint64_t current = s_taken.load();
        if (current & kEnding) {
            second = true;
            break;
        }
        // A request the loop has not taken yet: this signal is a second one.
        const bool untaken = AnyRequest(before) && current == CountAtRequest(before);
        if (!untaken && !EndsAtOnce(signalNumber)) break;
        if (s_taken.compare_exchange_strong(current, current | kEnding)) {
            message.why = untaken ? HOSTWATCHDOG_REPEATED : HOSTWATCHDOG_SIGNAL;
            break;
        }
        // The loop took its messages, or another signal won: look again.
    }
    if (second) {
        NoteSecond(signalNumber);
        errno = saved;
        return;
    }
    if (message.why == kRequest) s_waiting = true;
    if (write(s_pipe[1], &message, sizeof message) != static_cast<ssize_t>(sizeof message)) {
        // A full pipe holds requests enough already.
    }
    // Last: a dialog that wakes finds the request, or the end under way, noted.
    const char byte = 0;
    if (write(s_ended[1], &byte, 1) != 1) {
        // Readable already.
    }
    errno = saved;
}

// A write to a pipe whose reader has gone (standard output piped into a
// program that stopped reading) ends the process as it always did, by the
// signal, but the step's saves are finished first.
void OnBrokenPipe(int signalNumber)
{
    HostWatchdog_CrashEnds(signalNumber);
    Host_SafeFile_FinishForExit();
    // A signal before this one, or one that came while the saves were finished.
    if (const int second = HostWatchdog_SecondSignal()) Host_ExitNow(128 + second);
    Host_ExitAsSignal(signalNumber);
}

// The routines write to the log, whose locks (stdio's, the log file's) a
// stuck thread may hold: each runs on a thread of its own, so that the
// watchdog's own time keeping never waits for them.
struct Routine {
    void (*noted)(int);
    void (*ending)(int, HostWatchdogEnd);
    int signalNumber;
    HostWatchdogEnd why;
};
std::atomic<bool> s_endingDone{false};

void* RunRoutine(void* argument)
{
    const Routine routine = *static_cast<Routine*>(argument);
    delete static_cast<Routine*>(argument);
    if (routine.noted) routine.noted(routine.signalNumber);
    if (routine.ending) {
        routine.ending(routine.signalNumber, routine.why);
        s_endingDone = true;
    }
    return nullptr;
}

// Runs the routine apart; false when no thread could be had for it.
bool RunApart(const Routine& routine)
{
    // Without memory (an end at the address-space limit) the routine is left
    // out rather than the end undone by an exception.
    auto* copy = new (std::nothrow) Routine(routine);
    if (!copy) return false;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, RunRoutine, copy) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) delete copy;
    return started;
}

// The game's end is skipped on this road, the step's saves are not. The
// ending routine says why while they are finished: a disk that gives no
// answer for the stall time, or a log that cannot be written for a second,
// holds the end no longer.
[[noreturn]] void End(int signalNumber, HostWatchdogEnd why)
{
    HoldSignals();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(1);
    void (*ending)(int, HostWatchdogEnd) = s_ending.load();
    const bool saying = ending && RunApart({nullptr, ending, signalNumber, why});
    Host_SafeFile_FinishForExitApart();
    while (saying && !s_endingDone.load() && Clock::now() < deadline) poll(nullptr, 0, 10);
    if (const int second = HostWatchdog_SecondSignal()) Host_ExitNow(128 + second);
    if (why == HOSTWATCHDOG_SIGNAL) Host_ExitAsSignal(signalNumber);
    Host_ExitNow(128 + signalNumber);
}

// A dialog does not wait for a person once the runner is asked to end: its
// child is ended, whichever came first, the child's report or the request.
void EndDialogChild(const DialogChild& child)
{
    if (child.pid > 0 && child.dialog == s_dialog.load() && s_endRequested.load()) kill(child.pid, SIGKILL);
}

// Waits for signals; a request is armed until the frame loop takes it. Its
// grace counts the time the game holds the runner: the time the runner's
// steps spend finishing saves meanwhile (while the disk answers) is not the
// game's, nor is the time the runner's threads wait for a CPU or its main
// thread for the disk (Host_CpuWait.h), so a slow disk or a loaded machine
// only makes the wait longer.
void Watch()
{
    using Clock = std::chrono::steady_clock;
    bool armed = false;
    int armedSignal = 0;
    uint64_t takenAtRequest = 0;
    Clock::time_point requested{};
    int64_t savingAtRequest = 0;
    std::optional<HostCpuWait> starved;
    DialogChild child{0, 0};
    for (;;) {
        if (armed && (s_taken.load() & kCount) != takenAtRequest) armed = false;
        int timeout = -1;
        if (armed) {
            starved->Sample();
            const int64_t since =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - requested - starved->Waited())
                    .count();
            const int64_t held = since - (Host_SafeFile_SavingMilliseconds() - savingAtRequest);
            const int64_t left = s_graceMs.load() - held;
            if (left <= 0) {
                uint64_t at = takenAtRequest;
                const HostWatchdogEnd why =
                    Host_SafeFile_SavingStalled() ? HOSTWATCHDOG_DISK_STOPPED : HOSTWATCHDOG_NOT_TAKEN;
                if (s_taken.compare_exchange_strong(at, at | kEnding)) End(armedSignal, why);
                // Taken meanwhile, or another end under way (its message follows).
                armed = false;
                continue;
            }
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
        Message message{};
        if (read(s_pipe[0], &message, sizeof message) != static_cast<ssize_t>(sizeof message)) continue;
        EndDialogChild(child);
        if (message.why != kRequest) End(message.signalNumber, static_cast<HostWatchdogEnd>(message.why));
        armed = true;
        armedSignal = message.signalNumber;
        takenAtRequest = CountAtRequest(s_lastRequest.load());
        // The grace begins once the sampler has its first look: a watchdog
        // held meanwhile (its pages read back from a busy disk, its core
        // taken) leaves no time the sampler could not judge to the game.
        starved.emplace(getpid(), false);
        requested = Clock::now();
        savingAtRequest = Host_SafeFile_SavingMilliseconds();
        if (void (*noted)(int) = s_armed.load()) RunApart({noted, nullptr, message.signalNumber, HOSTWATCHDOG_SIGNAL});
    }
}

// Taken and dropped: a write past a file-size limit then fails (EFBIG) and
// says so, where the signal's default action would end the process. Unlike
// an ignored signal, a handled one is the default again in the programs the
// runner starts.
void OnFileSizeLimit(int) {}

// The C library's exit, called from anywhere (a library, the return from
// main) while a signal's end or a crash's finishes the saves: that end
// decides the status, and the process must not end before the saves are at
// their names. A child forked from the runner is not held by its parent's end.
pid_t s_runner = 0;
void AwaitAtExit()
{
    if (getpid() == s_runner) HostWatchdog_AwaitEndBySignal();
}

// The disposition the runner was started with, kept when it is not the default.
bool StartedWithDefault(int signalNumber)
{
    struct sigaction current {};
    return sigaction(signalNumber, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_DFL;
}
}  // namespace

void HostWatchdog_Start(void (*armed)(int signalNumber), void (*ending)(int signalNumber, HostWatchdogEnd why),
                        int graceMilliseconds)
{
    s_armed = armed;
    s_ending = ending;
    s_graceMs = graceMilliseconds;
    if (s_pipe[0] >= 0) return;
    if (pipe2(s_children, O_CLOEXEC | O_NONBLOCK) != 0) return;
    if (pipe2(s_ended, O_CLOEXEC | O_NONBLOCK) != 0) return;
    if (pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    s_runner = getpid();
    std::atexit(AwaitAtExit);
    // The reading ends block in poll only; reads follow a readable poll.
    s_ours.sa_handler = OnSignal;
    // Two signals that one thread takes at once run their handlers in the
    // reverse order of taking them: a crash or a broken pipe taken after a
    // request must not end the process before the request is noted.
    sigemptyset(&s_ours.sa_mask);
    for (const int signalNumber : {SIGPIPE, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaddset(&s_ours.sa_mask, signalNumber);
    s_ours.sa_flags = SA_RESTART;
    sigemptyset(&s_handled);
    const auto handle = [](int signalNumber) {
        if (sigaction(signalNumber, &s_ours, nullptr) == 0) sigaddset(&s_handled, signalNumber);
    };
    // A background job of a shell without job control starts with SIGINT
    // ignored; a request to end from there is still one.
    handle(SIGTERM);
    handle(SIGINT);
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) handle(SIGHUP);
    // Another handler (a profiler's, a debugging library's) keeps its signal.
    for (const int signalNumber : kEnds)
        if (StartedWithDefault(signalNumber)) handle(signalNumber);
    if (StartedWithDefault(SIGXFSZ)) {
        struct sigaction fileSize = s_ours;
        fileSize.sa_handler = OnFileSizeLimit;
        sigaction(SIGXFSZ, &fileSize, nullptr);
    }
    if (StartedWithDefault(SIGPIPE)) {
        struct sigaction brokenPipe {};
        brokenPipe.sa_handler = OnBrokenPipe;
        sigemptyset(&brokenPipe.sa_mask);
        sigaction(SIGPIPE, &brokenPipe, nullptr);
    }
    std::thread(Watch).detach();
}

void HostWatchdog_Taken()
{
    if (s_taken.fetch_add(1) & kEnding) HostWatchdog_AwaitEndBySignal();
}

bool HostWatchdog_TakeRequest() { return s_waiting.exchange(false); }

bool HostWatchdog_EndRequested() { return s_endRequested.load(); }

int HostWatchdog_EndDescriptor() { return s_ended[0]; }

void HostWatchdog_CrashEnds(int signalNumber)
{
    HoldSignals();
    uint64_t current = s_taken.load();
    for (;;) {
        if (current & kEnding) {
            NoteSecond(signalNumber);
            return;
        }
        if (s_taken.compare_exchange_weak(current, current | kEnding)) break;
    }
    // Read after the change: a request that another thread's handler
    // published before it is seen here; one published after it finds the
    // change and is the second signal itself.
    const uint64_t request = s_lastRequest.load();
    const bool untaken = AnyRequest(request) && (current & kCount) == CountAtRequest(request);
    // A request the loop has not taken yet, or a signal sent before this
    // one that no handler has run for yet, makes this signal a second one.
    if (untaken || PendingEnd()) NoteSecond(signalNumber);
}

int HostWatchdog_SecondSignal()
{
    if (const int pending = PendingEnd()) NoteSecond(pending);
    if (!(s_taken.load() & kSecond)) {
        AwaitHandlersUnderWay();
        if (const int pending = PendingEnd()) NoteSecond(pending);
    }
    return int((s_taken.load() & kSecond) >> kSecondShift);
}

void HostWatchdog_AwaitEndBySignal()
{
    if (!(s_taken.load() & kEnding)) return;
    for (;;) pause();
}

void HostWatchdog_ForgetInChild()
{
    // The parent's end is not the child's: the child ends as it ends itself.
    s_taken.fetch_and(kCount);
    for (const int signalNumber : kRequests) signal(signalNumber, SIG_DFL);
    for (const int signalNumber : kEnds) {
        struct sigaction current {};
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == OnSignal)
            signal(signalNumber, SIG_DFL);
    }
}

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
