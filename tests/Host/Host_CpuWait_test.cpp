// The waiting counted as the machine's: a main thread held by the disk, or
// asleep while a helper thread is held by it, counts; a main thread asleep
// by its own choice does not, nor does a disk held past the stopped-disk time.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Host/Host_CpuWait.h"

namespace QS_FILE_ID {

namespace {
int g_release = -1;  // read end of the pipe whose closing releases the held process
int g_ready = -1;    // write end of the pipe the held process says it is about to be held on

void SayReady()
{
    const char byte = 1;
    while (syscall(SYS_write, g_ready, &byte, 1) < 0) {
    }
}

// Waits until the test closes the pipe's other end.
void AwaitRelease()
{
    char byte;
    while (syscall(SYS_read, g_release, &byte, 1) < 0) {
    }
}

// Held in an uninterruptible wait (state D, as in a page read back from the
// disk) until released: a thread that starts a program with vfork waits so
// until the program leaves it, and this one only waits and leaves.
void HeldUninterruptibly()
{
    SayReady();
    if (vfork() == 0) {
        AwaitRelease();
        _exit(0);
    }
}

void* HeldHelper(void*)
{
    HeldUninterruptibly();
    return nullptr;
}

enum class Hold { kMainOnDisk, kAsleep, kAsleepBesideAHelperOnDisk };

// Whether a thread of process is in an uninterruptible wait (state D).
bool AThreadHeld(pid_t process)
{
    const std::string tasks = "/proc/" + std::to_string(process) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = line.rfind(") ");
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'D') return true;
    }
    return false;
}

// A process whose main thread holds as given until at least the time given
// has passed and the sampler (every 50 ms) has counted it: the waiting
// counted from the first sample once it is held (a thread of it in the
// uninterruptible wait, however long a loaded machine takes it to get
// there; asleep: once it is about to sleep) to the last, and the times
// around those samples. The samples between them judge every moment from
// the first to the last, those of their own reads too: the waiting counted
// lies between the inner and the outer time.
struct Counted {
    double waited = 0;
    double whole = 0;  // counted from the sampler's start, the first sample's share too
    double inner = 0;  // from the end of the first sample to the start of the last
    double outer = 0;  // from the start of the first sample to the end of the last
};
Counted CountWhile(Hold hold, double seconds)
{
    int release[2], ready[2];
    if (pipe(release) != 0) return {};
    if (pipe(ready) != 0) {
        close(release[0]);
        close(release[1]);
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(release[1]);
        close(ready[0]);
        g_release = release[0];
        g_ready = ready[1];
        if (hold == Hold::kMainOnDisk) {
            HeldUninterruptibly();
        } else if (hold == Hold::kAsleep) {
            SayReady();
            AwaitRelease();
        } else {
            pthread_t helper;
            if (pthread_create(&helper, nullptr, HeldHelper, nullptr) != 0) _exit(1);
            pthread_join(helper, nullptr);
        }
        _exit(0);
    }
    close(release[0]);
    close(ready[1]);
    Counted counted;
    char byte;
    // A child that ended early closes the pipe: the read ends then too.
    if (child > 0 && read(ready[0], &byte, 1) == 1) {
        while (hold != Hold::kAsleep && !AThreadHeld(child) && waitpid(child, nullptr, WNOHANG) == 0) usleep(1000);
        using Clock = std::chrono::steady_clock;
        HostCpuWait wait(child, false);
        const auto secondsOf = [](auto duration) { return std::chrono::duration<double>(duration).count(); };
        const Clock::time_point outerStart = Clock::now();
        wait.Sample();
        const Clock::time_point innerStart = Clock::now();
        const double before = secondsOf(wait.Waited());
        do {
            usleep(50000);
            const Clock::time_point innerEnd = Clock::now();
            wait.Sample();
            counted.inner = secondsOf(innerEnd - innerStart);
            counted.outer = secondsOf(Clock::now() - outerStart);
        } while (counted.outer < seconds);
        counted.whole = secondsOf(wait.Waited());
        counted.waited = counted.whole - before;
    }
    close(ready[0]);
    close(release[1]);
    if (child > 0) waitpid(child, nullptr, 0);
    return counted;
}
}  // namespace

TEST(HostCpuWait, TheDiskHoldingTheMainThreadIsTheMachinesTimeAndItsOwnSleepIsNot)
{
    const struct {
        const char* name;
        Hold hold;
        bool counts;
    } rows[] = {
        {"main thread on the disk", Hold::kMainOnDisk, true},
        {"main thread asleep", Hold::kAsleep, false},
        {"main thread asleep, a helper on the disk", Hold::kAsleepBesideAHelperOnDisk, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Counted counted = CountWhile(row.hold, 1.5);
        ASSERT_GE(counted.outer, 1.5);
        // What the process ran before it was held is not waiting, nor, when
        // asleep by choice, more than what it waited for a CPU before that.
        if (row.counts) EXPECT_GE(counted.waited, counted.inner);
        else EXPECT_LT(counted.waited, 0.5 * counted.outer);
        EXPECT_LE(counted.waited, counted.outer);
    }
}

// A disk that holds the main thread on end stops counting after the
// stopped-disk time: a limit meant to catch a hang is still reached.
TEST(HostCpuWait, ADiskHeldPastTheStoppedTimeCountsNoLonger)
{
    const double stopped = HostCpuWait::kDiskStoppedNs / 1e9;
    const Counted counted = CountWhile(Hold::kMainOnDisk, stopped + 2);
    ASSERT_GE(counted.outer, stopped + 2);
    // Every moment is judged, up to the stopped-disk time and no further.
    EXPECT_NEAR(counted.whole, stopped, 1e-6);
}

}  // namespace QS_FILE_ID
