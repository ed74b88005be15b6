#include "Host/Host_Crash.h"

#include "Host/Host_Exit.h"
#include "Host/Host_SafeFile.h"
#include "Host/Host_Watchdog.h"

#include <csignal>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace {
Host_CrashHandler s_onFault = nullptr;
Host_CrashHandler s_onAbort = nullptr;

// Big enough for the handler's formatting; a stack overflow leaves the normal
// stack unusable, so the handlers run here.
alignas(16) char s_alternateStack[64 * 1024];

void Dispatch(int signalNumber)
{
    HostWatchdog_CrashEnds(signalNumber);
    // The step's saves come first: what the handler writes may block on a full pipe.
    Host_SafeFile_FinishForExit();
    // Another end by signal was under way (this crash is its second signal),
    // or a signal came before this one or while the saves were finished.
    if (const int second = HostWatchdog_SecondSignal()) Host_ExitNow(128 + second);
    Host_CrashHandler handler = signalNumber == SIGABRT ? s_onAbort : s_onFault;
    if (handler) handler(signalNumber);
    if (const int second = HostWatchdog_SecondSignal()) Host_ExitNow(128 + second);
    // As the system ends a crashed process: the parent sees the signal, and the core is written.
    Host_ExitAsSignal(signalNumber);
}

void Install(int signalNumber)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = Dispatch;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}
}  // namespace

void Host_InstallCrashHandlers(Host_CrashHandler onFault, Host_CrashHandler onAbort)
{
    s_onFault = onFault;
    s_onAbort = onAbort;
    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_sp = s_alternateStack;
    stack.ss_size = sizeof s_alternateStack;
    sigaltstack(&stack, nullptr);
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) Install(signalNumber);
}

void Host_WriteStdoutRaw(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}
