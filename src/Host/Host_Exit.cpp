#include "Host/Host_Exit.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "Host/Host_SafeFile.h"
#include "Host/Host_Watchdog.h"

namespace {
using ExitHook = void (*)();
constinit ExitHook s_exitHook = nullptr;

void FinishSaves()
{
    // A signal's end under way decides the status: this thread waits for it.
    HostWatchdog_AwaitEndBySignal();
    if (s_exitHook) s_exitHook();
    Host_SafeFile_Flush();
    // Saves begun and never committed leave no temporary behind; when a
    // signal's end began meanwhile, this waits for it to put them in place.
    Host_SafeFile_FinishForExit();
    HostWatchdog_AwaitEndBySignal();
    std::fflush(nullptr);
}
}  // namespace

void Host_SetExitHook(void (*hook)()) { s_exitHook = hook; }

void Host_Exit(int code)
{
    FinishSaves();
    _exit(code);
}

int Host_ExitByReturn(int code)
{
    FinishSaves();
    return code;
}

void Host_ExitFromSignal(int code)
{
    Host_SafeFile_FinishForExit();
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
