#pragma once
// The host layer's log line: the layers above decide where it goes (set by
// Runner_InstallHooks: the engine's log console).

using HostLogSink = void (*)(const char* text);

void Host_SetLogSink(HostLogSink sink);
// printf-style; dropped while no sink is installed.
void Host_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line for the output log as well as the debug log (a failure no result
// tells the game of); where no warning sink is installed, the log sink's.
void Host_SetWarningSink(HostLogSink sink);
void Host_Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
