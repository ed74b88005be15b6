#include "Host/Host_DialogStop.h"

#include "Host/Host_Exit.h"

#include "Host/Host_Watchdog.h"
#include "Host/Host_Window.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace {
// Read by the children forked while a scope is open, in their own copy.
volatile sig_atomic_t s_open = 0;
pid_t s_runner = 0;

// Runs in every child forked while a scope is open: only what is safe in
// the child of a process with threads.
void InForkedChild()
{
    if (!s_open) return;
    HostWatchdog_ForgetInChild();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The runner may have gone, or been asked to end, before the death signal was set.
    if (getppid() != s_runner || HostWatchdog_EndRequested()) Host_ExitFromSignal(1);
    HostWatchdog_DialogChild(getpid());
}
}  // namespace

HostDialogStopScope::HostDialogStopScope()
{
    static const bool registered = pthread_atfork(nullptr, nullptr, InForkedChild) == 0;
    (void)registered;
    s_runner = getpid();
    HostWatchdog_DialogOpens();
    s_open = 1;
}

HostDialogStopScope::~HostDialogStopScope()
{
    s_open = 0;
    // The signal that ended the dialog's child may end the process without
    // the game going on: nothing answers, and no text is written.
    HostWatchdog_AwaitEndBySignal();
    if (HostWatchdog_DialogCloses()) HostWindow_PostQuitMessage();
}

void HostDialogStopScope::SetChild(pid_t child) { HostWatchdog_DialogChild(child); }

bool HostDialogStopScope::Stopped()
{
    // An end by signal under way: the dialog's caller does not go on.
    HostWatchdog_AwaitEndBySignal();
    return EndAsked();
}

bool HostDialogStopScope::EndAsked()
{
    if (HostWatchdog_EndRequested()) return true;
    // A quit from elsewhere (the game's window closed) that nobody has taken yet.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

int HostDialogStopScope::EndDescriptor() { return HostWatchdog_EndDescriptor(); }
