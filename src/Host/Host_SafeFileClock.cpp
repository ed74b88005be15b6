#include "Host/Host_SafeFileClock.h"
#include "Host/Host_SafeFileLedger.h"
#include "Host/Host_Time.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace safe_file {
namespace {
// The time the steps' thread spends finishing saves (Host_SafeFile_SavingMilliseconds).
struct SavingClock {
    std::mutex lock;
    pthread_t steps{};
    bool stepsKnown = false;
    int depth = 0;       // finishings under way, one inside another
    int64_t began = 0;   // when the outermost began, while depth > 0
    int64_t spent = 0;   // the finishings over
};

SavingClock& TheSavingClock()
{
    static SavingClock* clock = new SavingClock;  // read by the watchdog until the process ends
    return *clock;
}

int64_t NowMilliseconds() { return int64_t(HostTime_MonotonicNanoseconds() / 1000000); }

// A finishing begun at began counts up to now, or up to the stall time past
// its last answer of the disk.
int64_t Counted(int64_t began, int64_t now)
{
    const int64_t answered = std::max(began, HostSafeFileLedger_LastAnswer());
    return std::max<int64_t>(0, std::min(now, answered + kHostSafeFileStallMilliseconds) - began);
}
}  // namespace

Finishing::Finishing()
{
    SavingClock& clock = TheSavingClock();
    const std::lock_guard<std::mutex> hold(clock.lock);
    m_counts = clock.stepsKnown && pthread_equal(clock.steps, pthread_self());
    if (m_counts && clock.depth++ == 0) clock.began = NowMilliseconds();
}

Finishing::~Finishing()
{
    if (!m_counts) return;
    SavingClock& clock = TheSavingClock();
    const std::lock_guard<std::mutex> hold(clock.lock);
    if (--clock.depth == 0) clock.spent += Counted(clock.began, NowMilliseconds());
}

void TimeStepsThread()
{
    SavingClock& clock = TheSavingClock();
    const std::lock_guard<std::mutex> hold(clock.lock);
    clock.steps = pthread_self();
    clock.stepsKnown = true;
}
}  // namespace safe_file

using namespace safe_file;

int64_t Host_SafeFile_SavingMilliseconds()
{
    SavingClock& clock = TheSavingClock();
    const std::lock_guard<std::mutex> hold(clock.lock);
    return clock.spent + (clock.depth > 0 ? Counted(clock.began, NowMilliseconds()) : 0);
}

bool Host_SafeFile_SavingStalled()
{
    SavingClock& clock = TheSavingClock();
    const std::lock_guard<std::mutex> hold(clock.lock);
    if (clock.depth == 0) return false;
    const int64_t now = NowMilliseconds();
    return Counted(clock.began, now) < now - clock.began;
}
