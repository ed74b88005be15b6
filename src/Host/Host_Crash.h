#pragma once
// Crash handling: the crash signals finish the step's saves (Host_Exit.h),
// then go to the given handlers (unattended runs report the crash instead of
// ending the process with a core dump) or, without one, end the process as
// the system ends it. A signal that comes meanwhile ends it with 128 + its
// number.

// Called from a signal handler with the signal number; must not return.
using Host_CrashHandler = void (*)(int signalNumber);

// Either handler may be null. onFault receives SIGSEGV, SIGBUS, SIGILL and
// SIGFPE (also a stack overflow: the handler runs on its own stack); onAbort
// receives SIGABRT, which failed run-time checks (assertions, the C++
// run-time's terminate, the C library's heap checks) raise.
void Host_InstallCrashHandlers(Host_CrashHandler onFault, Host_CrashHandler onAbort);

// Writes text to standard output without buffering; safe inside a signal handler.
void Host_WriteStdoutRaw(const char* text);
