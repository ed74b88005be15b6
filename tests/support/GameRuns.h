#pragma once
// Runs of a game file through a runner as a process of its own (with the
// time limit of ProcessRun.h), and what the game left in its save area.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace testgames {

// Writes game as dir/game.win and runs the runner on it from dir, with the
// save area in dir/save and these options after "-game <file>".
ProcessRun RunGame(const TempFolder& dir, const std::vector<uint8_t>& game, const std::string& options,
                   const std::string& runner = QS_RUNNER_PATH, const std::string& environment = "",
                   const ProcessWait& wait = {});

// run(0) .. run(count - 1), four at a time side by side (each a run of its
// own, as when each may end its game), their results in that order.
std::vector<ProcessRun> RunSideBySide(size_t count, const std::function<ProcessRun(size_t)>& run);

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

// Runs, headless from dir, game in object mode with body as obj_main's
// create event and the output log in dir/out.log. Code that does not
// assemble fails the test, and the game is then not run.
ProcessRun RunObjectModeCreate(const TempFolder& dir, BytecodeGameParts& game, const std::string& body);
// The same in the game's own mode (game.objectMode as the caller set it).
ProcessRun RunWithCreate(const TempFolder& dir, BytecodeGameParts& game, const std::string& body);

// The lines "name: text" of a log as text by name; the first line of a name
// counts.
std::map<std::string, std::string> NamedLines(const std::string& log);

// The bytes whose base64 follows mark in log, up to the end of that line (a
// game prints a text of any bytes so); "<missing>" when log does not hold mark.
std::string Base64After(const std::string& log, const std::string& mark);

// The game with obj_main's create and step events running create and step
// (assembler text). Code that does not assemble fails the test.
std::vector<uint8_t> CreateAndStepGame(BytecodeGameParts& game, const std::string& create, const std::string& step);

// Runs, headless from a folder of its own with the output log following the
// run's output, CreateAndStepGame.
ProcessRun RunCreateAndStep(BytecodeGameParts& game, const std::string& create, const std::string& step);

// Runs, as RunObjectModeCreate from a folder of its own, a game whose create
// event runs body (which prints one line "name: text" per cell) and then
// ends the game, and gives the cells' lines by name (NamedLines). A run that
// does not end with 0 or stops before the end of body fails the test.
std::map<std::string, std::string> RunCells(BytecodeGameParts& game, const std::string& body);

// Python (python3-xlib) that window scripts start with, run from the
// game's folder: connect(name) opens the display, again while its server
// starts; find(d, pid, shown) gives the window of process pid (only one shown
// on the screen when shown), None while there is none; said(word) tells
// whether the game's out.log holds word; ended(pid) whether process pid has
// ended; missing(d, pid) prints "no window" and ends the script once it has;
// shown_window(d, pid, word) waits for the window of pid shown and for the
// game saying word, or for pid's end; boxes(d, pid, shown) lists the message
// boxes of pid (its top windows of the dialog type, only shown ones when
// shown). Nothing here waits by the clock: a
// loaded machine only makes a wait longer, and the run's own ceiling ends a
// hang.
extern const char* const kXWindowTools;

// A python3 script (python3-xlib) that sends the close request of the
// window's close button (WM_DELETE_WINDOW) to the window of a process:
// `python3 <script> <display> <pid>` waits for the window (or the process's
// end), then prints "close sent" once the X server has handled the request.
extern const std::string kCloseWindowScript;

// A python3 script (python3-xlib): `python3 <script> <display> <pid>
// [made|close]` waits for a message box of process pid to be shown (made:
// to exist) and prints "box <id in hex>"; close then sends the close request
// to pid's other top window (the game's) and prints "close sent". Ends with
// 1 once pid has ended without a box.
extern const std::string kAwaitBoxScript;
// `python3 <script> <display> <id in hex>` waits until the window is gone,
// then prints "window gone".
extern const std::string kAwaitGoneScript;

struct XWindowRun {
    std::string skipped;  // why, when no X server could be started
    ProcessRun run;       // its output ends with the runner's "exit <status>"
    std::string log;      // the game's output log
    std::string output;   // the runner's own output
};

// Writes game as dir/game.win and runs the runner on it from dir, in a window
// on an Xvfb of its own (1024 x 768, no window manager), with its output log
// in dir/out.log, while client runs: shell code run from dir with the display
// number in $n and the runner's process id in $r; client or the game ends the
// runner (a runner that never ends is a hang, ended at the run's ceiling).
XWindowRun RunInXWindow(const TempFolder& dir, const std::vector<uint8_t>& game, const std::string& client);

// A file the game wrote somewhere in its save area, "<missing>" when none.
std::string SavedFile(const TempFolder& dir, const std::string& name);

}  // namespace testgames
