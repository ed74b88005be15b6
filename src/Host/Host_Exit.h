#pragma once
// The one way out of the runner's process. Whatever ends it (the last game's
// end, a headless run's end, a fatal error, a crash the runner caught, a
// request to end that the game did not take in time), the saves of the step
// it ends in are finished first (Host_SafeFile.h: synced, then renamed in the
// order they were made), so that no save a built-in reported as done is lost;
// then the process ends at once. No exit handler runs: a library's handler
// may wait for a thread that is still at work (the audio mixer, an HTTP
// request, the GL driver's), and the logs are written line by line already.
// scripts/check_layers.sh fails on a call that ends the process elsewhere.

// What the runner does as the process leaves by Host_Exit or the return from
// main, before the saves are finished, so that the changes it asks for land
// after the game's: every such end, whether or not the game's end ran,
// removes the run's files in the temporary-files folder. Null: nothing.
void Host_SetExitHook(void (*hook)());

// Finishes the saves (a failure is logged as at a step's end), flushes every
// open output stream (standard output and error, files the game writes, the
// input record) and ends the process with code.
[[noreturn]] void Host_Exit(int code);

// The return from main: finishes the saves as Host_Exit does, waiting as it
// does for an end by signal under way, and gives code back for main to
// return, so that the exit handlers (the leak checker's among them) run.
// A signal's end begun while they run still decides the status: the thread
// that calls exit waits for it (HostWatchdog_Start).
int Host_ExitByReturn(int code);

// The same for a signal handler, a forked child, or a thread that must not
// wait on locks a stuck thread may hold: finishes the saves without
// allocating (a failure is not reported), flushes no stream, and ends the
// process with code. A forked child finishes nothing of its parent's.
[[noreturn]] void Host_ExitFromSignal(int code);

// For a road out that finished the saves already, or gave up on a disk that
// does not answer: ends the process with code at once.
[[noreturn]] void Host_ExitNow(int code);
// The same, ended as the signal's default action ends a process (its status
// as the parent sees it and, where the signal has one, the core dump).
[[noreturn]] void Host_ExitAsSignal(int signalNumber);
