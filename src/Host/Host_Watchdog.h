#pragma once
// A game stuck in a step never takes a request to end (SIGTERM, SIGINT): the
// frame loop that would take it does not come round. The watchdog ends such
// a process: a request that the frame loop has not taken within the grace
// time, or a second request before the first was taken, runs the ending
// routine (which says why and flushes the log) and ends the process with
// 128 + the signal's number. Each request also goes on to the handler that
// was there before the watchdog (the window layer's, which turns it into a
// quit message), so a loop that is running ends the run as a closed window
// does. While a dialog is open its own scope (Host_DialogStop.h) holds the
// signals instead, and on closing hands them back to the watchdog.

// Installs the signal handlers and starts the watchdog's thread; later calls
// only change the routine and the grace time. Call after the window layer
// has installed its own handlers. Both routines run on the watchdog's
// thread: armed when a request begins to wait for the frame loop, ending
// before the process ends (repeated: a second request came before the first
// was taken).
void HostWatchdog_Start(void (*armed)(int signalNumber), void (*ending)(int signalNumber, bool repeated),
                        int graceMilliseconds);
// The frame loop took its messages: every request made before is taken.
void HostWatchdog_Taken();
