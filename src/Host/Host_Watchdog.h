#pragma once
// The signals that end the runner from outside. SIGTERM, SIGINT and SIGHUP
// (a closed terminal; left alone when the runner was started with it
// ignored, as nohup does) each ask the running game to end as its window's
// close does, so that its game-end events run. The window layer's message
// pump turns a request into the close (HostWatchdog_TakeRequest).
//
// The other signals whose default action ends a process (SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGSTKFLT, SIGSYS,
// SIGTRAP; each left alone when the runner was started with it ignored or
// handled) end the process without the game's end: the step's saves are
// finished, then the process ends as the signal ends it. SIGXFSZ is taken
// and dropped: a save past a file-size limit fails with its reason, the
// others are kept.
// The crash signals are Host_Crash.h's; a write to a pipe whose reader has
// gone (SIGPIPE) ends the process as the signal does, once the step's saves
// are finished.
//
// A game stuck in a step never takes a request: the frame loop that would
// take it does not come round. A request that the frame loop has not taken
// within the grace time (the game's: the time the runner's steps spend
// finishing saves while the disk answers, Host_SafeFile_SavingMilliseconds,
// and the time its threads wait for a CPU on a loaded machine do not count),
// or a second request before the first was taken,
// ends the process with 128 + the signal's number, without the game end. A
// signal that comes while an end by signal finishes the saves makes that end
// 128 + its number; the frame loop takes nothing more (HostWatchdog_Taken
// does not return), so the game's end never runs then. The handlers only
// note the signal and write it to a pipe; the watchdog's thread does the
// rest, also for a dialog that is open (Host_DialogStop.h): a request ends
// the dialog's child process at once (a box of the runner's own takes itself
// down, HostWatchdog_EndDescriptor), and the grace time bounds the wait for
// the dialog to close.
#include <sys/types.h>

// Why an end by signal ends the process.
enum HostWatchdogEnd {
    HOSTWATCHDOG_NOT_TAKEN,     // a request the game did not take within the grace time
    HOSTWATCHDOG_REPEATED,      // a second request before the game took the first
    HOSTWATCHDOG_SIGNAL,        // a signal that ends the process without the game's end
    HOSTWATCHDOG_DISK_STOPPED,  // a request not taken while the runner waits on a disk that stopped answering
};

// Installs the signal handlers and starts the watchdog's thread; later calls
// only change the routine and the grace time. Both routines run on a thread
// of their own: armed when a request begins to wait for the frame loop,
// ending while the process ends (given a second at most, alongside the
// finishing of the saves).
void HostWatchdog_Start(void (*armed)(int signalNumber), void (*ending)(int signalNumber, HostWatchdogEnd why),
                        int graceMilliseconds);
// The frame loop took its messages: every request made before is taken.
// Does not return once the process is ending by a signal.
void HostWatchdog_Taken();
// True once for each request to end that the message pump has not yet
// turned into a close.
bool HostWatchdog_TakeRequest();
// True once any request to end came from outside, for the rest of the
// process: the process ends after the running game, whatever game it was
// to run next.
bool HostWatchdog_EndRequested();
// A descriptor that turns readable once a request to end or a signal that
// ends the process came, and stays so; -1 before HostWatchdog_Start.
int HostWatchdog_EndDescriptor();

// A crash or a broken pipe begins to end the process (from its signal
// handler): later signals are second signals. It is a second signal itself
// when an end by signal was under way, a request to end was not taken yet,
// or another signal came before it that no handler has run for yet: the
// process then ends with 128 + HostWatchdog_SecondSignal().
void HostWatchdog_CrashEnds(int signalNumber);
// The second signal of an end by signal or a crash (one that came while it
// finished the saves, whether or not its handler has run yet, or the crash
// itself), 0 when none came: the process then ends with 128 + its number.
// Before it answers 0 it waits for the handler of a signal that another
// thread took but has not run yet (that thread lost its CPU in between) for
// as long as the other threads that could run have not run a millisecond (a
// second at most). Called by the thread that ends the process.
int HostWatchdog_SecondSignal();
// Does not return while the process is ending by a signal or a crash: that
// end decides the exit status, not the calling thread's.
void HostWatchdog_AwaitEndBySignal();
// For a child forked from the runner: the runner's handlers no longer apply.
void HostWatchdog_ForgetInChild();

// A modal dialog opens; the children started for it are reported while it
// is open (from a forked child too: only a write to a pipe).
void HostWatchdog_DialogOpens();
void HostWatchdog_DialogChild(pid_t child);
// The dialog closed: true when a request to end came (the dialog was then
// not waited for).
bool HostWatchdog_DialogCloses();
