#pragma once
// Runs a command (through /bin/sh) as a process of its own with a time limit:
// its standard output and standard error are gathered, and the run ends when
// the process ends, when an awaited text shows up (the process is then
// killed), or at the ceiling (killed too, and reported). Every process a
// test starts goes through here, so that no test can wait for ever.
#include <string>
#include <vector>

// The runner and the test libraries that commands name.
#include "support/TestPaths.h"

struct ProcessRun {
    int exitCode = -1;      // the process's exit code; -1 when a signal or the run ended it
    bool reached = false;   // the awaited text showed up
    bool timedOut = false;  // the ceiling ended it
    double seconds = 0;     // how long it ran
    double starvedSeconds = 0;  // of that, how long it waited for a CPU while it could run
    std::string output;     // standard output, with standard error when merged
    std::string errors;     // standard error when not merged: sanitizer reports land here

    std::vector<std::string> Lines() const;  // the output line by line
    std::vector<std::string> Lines(const std::string& tag) const;  // the lines that start with tag
    std::string Describe() const;            // how it ended, and its output, for failure messages
};

struct ProcessWait {
    // Ends the run once this text is in the output or, when awaitFile is
    // set, in that file; empty: wait for the process to end.
    std::string text;
    std::string awaitFile;
    // Far above what any run needs under the sanitizers: reaching it means a
    // hang. Time the run's processes spent waiting for a CPU while they could
    // run does not count, so a loaded machine only makes the run longer.
    double ceilingSeconds = 300;
    bool mergeStderr = true;  // false: standard error is kept apart, in errors
};

ProcessRun RunProcess(const std::string& command, const ProcessWait& wait = {});

// The text quoted for /bin/sh.
std::string ShellQuote(const std::string& text);

// How many times part stands in text (a log's output), none overlapping.
size_t Occurrences(const std::string& text, const std::string& part);

// Shell text that waits until qs_await's condition holds (e.g. "-m saved
// out.log": a line of out.log holds "saved") or, where watched is given (shell
// text such as "$r"), that process has ended first, when its status is 1. It
// looks every 5 ms in one process: a wait costs next to no CPU, however long.
std::string Await(const std::string& watched, const std::string& condition);
