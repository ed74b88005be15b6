#pragma once
// Requests to end the runner from outside: SIGTERM, SIGINT and SIGHUP (a
// closed terminal; left alone when the runner was started with it ignored,
// as nohup does) each ask the running game to end as its window's close
// does, so that its game-end events run. The window layer's message pump
// turns a request into the close (HostWatchdog_TakeRequest).
//
// A game stuck in a step never takes such a request: the frame loop that
// would take it does not come round. The watchdog ends such a process: a
// request that the frame loop has not taken within the grace time, or a
// second request before the first was taken, runs the ending routine (which
// says why and flushes the log) and ends the process with 128 + the signal's
// number. The handlers only note the request and write it to a pipe; the
// watchdog's thread does the rest, also for a dialog that is open
// (Host_DialogStop.h): a request ends the dialog's child process at once, and
// the grace time bounds the wait for the dialog to close. A write to a pipe
// whose reader has gone (SIGPIPE) still ends the process, once the step's
// saves are finished.
#include <sys/types.h>

// Installs the signal handlers and starts the watchdog's thread; later calls
// only change the routine and the grace time. Both routines run on the
// watchdog's thread: armed when a request begins to wait for the frame loop,
// ending before the process ends (repeated: a second request came before the
// first was taken).
void HostWatchdog_Start(void (*armed)(int signalNumber), void (*ending)(int signalNumber, bool repeated),
                        int graceMilliseconds);
// The frame loop took its messages: every request made before is taken.
void HostWatchdog_Taken();
// True once for each request to end that the message pump has not yet
// turned into a close.
bool HostWatchdog_TakeRequest();
// True once any request to end came from outside, for the rest of the
// process: the process ends after the running game, whatever game it was
// to run next.
bool HostWatchdog_EndRequested();

// A modal dialog opens; the children started for it are reported while it
// is open (from a forked child too: only a write to a pipe).
void HostWatchdog_DialogOpens();
void HostWatchdog_DialogChild(pid_t child);
// The dialog closed: true when a request to end came (the dialog was then
// not waited for).
bool HostWatchdog_DialogCloses();
