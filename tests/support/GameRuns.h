#pragma once
// Runs of a game file through a runner as a process of its own (with the
// time limit of ProcessRun.h), and what the game left in its save area.
#include <cstdint>
#include <string>
#include <vector>

#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace testgames {

// Writes game as dir/game.win and runs the runner on it from dir, with the
// save area in dir/save and these options after "-game <file>".
ProcessRun RunGame(const TempFolder& dir, const std::vector<uint8_t>& game, const std::string& options,
                   const std::string& runner = QS_RUNNER_PATH, const std::string& environment = "",
                   const ProcessWait& wait = {});

// Runs game headless, from a folder of its own, through the runner of a
// linked test game module (tests/runners: "qs_runner_<name>"), with the dummy
// video and audio drivers and environment; standard error is kept out of the
// output unless withStderr.
ProcessRun RunModuleGame(const std::vector<uint8_t>& game, const std::string& runner,
                         const std::string& environment = "", bool withStderr = true);

// Runs game headless from dir with its output log in dir/out.log and its
// debug log in dir/debug.log; the run's output is followed by both logs.
ProcessRun RunLogged(const TempFolder& dir, const std::vector<uint8_t>& game, const ProcessWait& wait = {});

// Runs, headless from dir, the bytecode game of one object whose create
// event is code (assembler text); the output and debug logs follow the
// run's own output. Code that does not assemble fails the test.
ProcessRun RunCreateCode(const TempFolder& dir, const std::string& code, const ProcessWait& wait = {});

// A python3 script (python3-xlib) that sends the close request of the
// window's close button (WM_DELETE_WINDOW) to the window of a process:
// `python3 <script> <display> <pid>` waits up to 2 minutes for the window, then
// prints "close sent" once the X server has handled the request.
extern const char* const kCloseWindowScript;

// A file the game wrote somewhere in its save area, "<missing>" when none.
std::string SavedFile(const TempFolder& dir, const std::string& name);

}  // namespace testgames
