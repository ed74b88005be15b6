#include "Host/Host_Exit.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "Host/Host_SafeFile.h"
#include "Host/Host_Watchdog.h"

namespace {
// How long an end waits for another thread to let go of the saves, or for
// another road out that is finishing them already.
constexpr int kWaitMilliseconds = 1000;
}  // namespace

void Host_Exit(int code)
{
    // A signal's end under way decides the status: this thread waits for it.
    HostWatchdog_AwaitEndBySignal();
    Host_SafeFile_Flush();
    // Saves begun and never committed leave no temporary behind.
    Host_SafeFile_FinishForExit(kWaitMilliseconds);
    std::fflush(nullptr);
    _exit(code);
}

void Host_ExitFromSignal(int code)
{
    Host_SafeFile_FinishForExit(kWaitMilliseconds);
    _exit(code);
}

void Host_ExitNow(int code) { _exit(code); }

void Host_ExitAsSignal(int signalNumber)
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signalNumber, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    // A signal whose default action does not end a process.
    _exit(128 + signalNumber);
}
