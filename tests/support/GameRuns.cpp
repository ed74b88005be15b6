/*
 * Runs the runner program on a game file in a temporary folder and gathers its exit status, output
 * and logs. Most helpers come down to RunGame, which writes the game and builds a shell command;
 * the ones above it add code for the create or step event, or read the logs back into the result.
 * RunInXWindow has its own command, which starts an X server and runs a client script beside the
 * game. The Python scripts for such clients share one set of functions, and the last helpers pick
 * values out of logs and saved files.
 */
#include "support/GameRuns.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Base/Base64.h"
#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"
#include "support/ObjectCode.h"
#include "support/XServer.h"

namespace fs = std::filesystem;

namespace testgames {

// Definitions alone, put in front of each script below. Windows are matched to a process by
// _NET_WM_PID: find searches the whole tree depth first, while boxes looks at the children of the
// root. The waiting loops call missing after each failed look, so they end with status 1 once the
// process is gone instead of waiting for ever. said opens out.log by relative name, so it works
// from the game's folder.
const char* const kXWindowTools = R"(import sys, time
from Xlib import X, display
def connect(name):
    while True:
        try:
            return display.Display(name)
        except Exception:
            time.sleep(0.1)
# A window may go while it is looked at: it is then not the one, and the
# search goes on with the others.
def find(d, pid, shown):
    pid_atom = d.intern_atom('_NET_WM_PID')
    def under(w):
        try:
            children = w.query_tree().children
        except Exception:
            return None
        for c in children:
            try:
                p = c.get_full_property(pid_atom, X.AnyPropertyType)
                if p and p.value[0] == pid and (not shown or c.get_attributes().map_state == X.IsViewable):
                    return c
            except Exception:
                continue
            f = under(c)
            if f:
                return f
        return None
    return under(d.screen().root)
# What the screen holds, for a failure's message: each top window's process.
def windows(d):
    pid_atom = d.intern_atom('_NET_WM_PID')
    seen = []
    try:
        for c in d.screen().root.query_tree().children:
            try:
                p = c.get_full_property(pid_atom, X.AnyPropertyType)
                seen.append('%x:%s' % (c.id, p.value[0] if p else '-'))
            except Exception as e:
                seen.append('%x:%s' % (c.id, type(e).__name__))
    except Exception as e:
        seen.append(type(e).__name__)
    return ' '.join(seen)
# A zombie counts as ended.
def ended(pid):
    try:
        return open('/proc/%d/stat' % pid).read().rsplit(')', 1)[1].split()[0] == 'Z'
    except (OSError, IndexError):
        return True
# Once process pid has ended, no window of it can come.
def missing(d, pid):
    if ended(pid):
        print('no window of process %d, which ended; windows: %s' % (pid, windows(d)))
        sys.exit(1)
def said(word):
    try:
        return word in open('out.log').read()
    except OSError:
        return False
# The window once it is shown and the game has said word; the two are seen
# together once, not asked again, as the log is being written meanwhile.
def shown_window(d, pid, word):
    while True:
        time.sleep(0.1)
        window = find(d, pid, True)
        if window is not None and said(word):
            return window
        missing(d, pid)
# The message boxes of process pid: its top windows of the dialog type, the
# shown ones alone when shown.
def boxes(d, pid, shown):
    pid_atom = d.intern_atom('_NET_WM_PID')
    type_atom = d.intern_atom('_NET_WM_WINDOW_TYPE')
    dialog = d.intern_atom('_NET_WM_WINDOW_TYPE_DIALOG')
    found = []
    for c in d.screen().root.query_tree().children:
        try:
            p = c.get_full_property(pid_atom, X.AnyPropertyType)
            t = c.get_full_property(type_atom, X.AnyPropertyType)
            if p and p.value[0] == pid and t and dialog in t.value and \
                    (not shown or c.get_attributes().map_state == X.IsViewable):
                found.append(c)
        except Exception:
            continue
    return found
)";

// Arguments: the display and the process id. The window need not be shown yet, but the server must
// already answer, as this connects without retrying. WM_DELETE_WINDOW asks the program to close by
// its own handling, as a window manager's close button does, rather than cutting its connection.
const std::string kCloseWindowScript = std::string(kXWindowTools) + R"(from Xlib import protocol
d = display.Display(sys.argv[1])
pid = int(sys.argv[2])
protocols = d.intern_atom('WM_PROTOCOLS')
delete = d.intern_atom('WM_DELETE_WINDOW')
window = find(d, pid, False)
while window is None:
    missing(d, pid)
    time.sleep(0.1)
    window = find(d, pid, False)
event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
window.send_event(event, event_mask=X.NoEventMask)
# A round trip, not a flush: the server has handled the request before this
# script says so and ends (after a flush alone, about one close in twenty
# never reached the runner).
d.sync()
print('close sent')
)";

// Arguments: the display, the process id and optionally an action. "made" accepts a box that is
// not shown yet; any other waits until it is. "close" then sends a close request to the process's
// other top windows while the box is open. The box's id is printed in hexadecimal, the form the
// next script reads.
const std::string kAwaitBoxScript = std::string(kXWindowTools) + R"(from Xlib import protocol
d = connect(sys.argv[1])
pid = int(sys.argv[2])
action = sys.argv[3] if len(sys.argv) > 3 else 'shown'
while True:
    found = boxes(d, pid, action != 'made')
    if found:
        break
    missing(d, pid)
    time.sleep(0.02)
print('box %x' % found[0].id)
if action == 'close':
    protocols = d.intern_atom('WM_PROTOCOLS')
    delete = d.intern_atom('WM_DELETE_WINDOW')
    pid_atom = d.intern_atom('_NET_WM_PID')
    for w in d.screen().root.query_tree().children:
        p = w.get_full_property(pid_atom, X.AnyPropertyType)
        if p and p.value[0] == pid and w.id != found[0].id:
            event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            w.send_event(event, event_mask=X.NoEventMask)
            d.sync()
            print('close sent')
)";

// Arguments: the display and a window id in hexadecimal. It waits until the window is destroyed:
// one that is merely hidden still answers the request, and the loop goes on.
const std::string kAwaitGoneScript = std::string(kXWindowTools) + R"(from Xlib import error
d = connect(sys.argv[1])
window = d.create_resource_object('window', int(sys.argv[2], 16))
while True:
    try:
        window.get_attributes()
    except error.BadWindow:
        break
    time.sleep(0.02)
print('window gone')
)";

// client is shell text, run while the game is up. It can use $n for the display number and $r for
// the runner's process id. If the game cannot be written, nothing is started and the log says so.
XWindowRun RunInXWindow(const TempFolder& dir, const std::vector<uint8_t>& game, const std::string& client)
{
    XWindowRun result;
    if (!gamedata::WriteFile(dir / "game.win", game)) {
        result.log = "the game was not written";
        return result;
    }
    // The X11 video driver loads D-Bus, which keeps blocks for the life of the process.
    dir.Write("leaks.supp", "leak:libdbus-1.so\n");
    // The cd comes first because the game, the logs and the leak suppressions are named relative
    // to the folder. The runner goes to the background so that client can act on it, and its own
    // output goes to run.txt, apart from the client's. The server is stopped after the runner has
    // ended; the shell's status is then the server's, so the runner's is printed as "exit N".
    const std::string script =
        "cd " + ShellQuote(dir.Path()) + "; " + StartXServer("1024x768x24") +
        "DISPLAY=:$n SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null "
        "LSAN_OPTIONS=suppressions=leaks.supp XDG_DATA_HOME=" + ShellQuote(dir / "save") + " " +
        ShellQuote(QS_RUNNER_PATH) + " -game game.win -output out.log >run.txt 2>&1 & r=$!; " + client + "; "
        "wait $r; echo \"exit $?\"; kill $x; wait $x";
    result.run = RunProcess(script);
    // A machine without an X server gives a reason to skip instead of a failure.
    if (result.run.output.find("no X server") != std::string::npos) result.skipped = "no X server could be started";
    result.log = dir.Read("out.log");
    result.output = dir.Read("run.txt");
    return result;
}

// options and environment enter the command unquoted, so a caller quotes any path in them.
// XDG_DATA_HOME is set after environment and thus wins over a value given there; it puts the save
// area under "save" in the folder, where SavedFile looks.
ProcessRun RunGame(const TempFolder& dir, const std::vector<uint8_t>& game, const std::string& options,
                   const std::string& runner, const std::string& environment, const ProcessWait& wait)
{
    // A failed write is recorded as a test failure, but the runner is still started.
    EXPECT_TRUE(gamedata::WriteFile(dir / "game.win", game));
    return RunProcess("cd " + ShellQuote(dir.Path()) + " && " + environment + " XDG_DATA_HOME=" +
                          ShellQuote(dir / "save") + " " + ShellQuote(runner) + " -game " +
                          ShellQuote(dir / "game.win") + " " + options,
                      wait);
}

// Results are in index order whatever order the runs end in. run is called from several threads at
// once, so it may not share unguarded state, and an exception leaving it would end the test
// program.
std::vector<ProcessRun> RunSideBySide(size_t count, const std::function<ProcessRun(size_t)>& run)
{
    std::vector<ProcessRun> runs(count);
    constexpr size_t kAtOnce = 4;
    // Each batch is waited for before the next starts: ten runs go as 4, 4 and 2.
    for (size_t first = 0; first < count; first += kAtOnce) {
        std::vector<std::thread> batch;
        // i is captured by value because the loop changes it while threads run. Each thread writes
        // its own element of a vector that is not resized, so no lock is needed.
        for (size_t i = first; i < std::min(first + kAtOnce, count); ++i) batch.emplace_back([&, i] { runs[i] = run(i); });
        for (std::thread& t : batch) t.join();
    }
    return runs;
}

// runner is a file name inside the test runner folder. The game's folder is local to this call, so
// the returned run is all a caller gets to see.
ProcessRun RunModuleGame(const std::vector<uint8_t>& game, const std::string& runner, const std::string& environment,
                         bool withStderr)
{
    TempFolder dir;
    ProcessWait wait;
    wait.mergeStderr = withStderr;
    // environment follows the dummy drivers, so a variable set again there takes the later value.
    return RunGame(dir, game, "-headless", std::string(QS_TEST_RUNNER_DIR) + "/" + runner,
                   "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null " + environment, wait);
}

ProcessRun RunLogged(const TempFolder& dir, const std::vector<uint8_t>& game, const ProcessWait& wait)
{
    ProcessRun run = RunGame(dir, game,
                             "-headless -output " + ShellQuote(dir / "out.log") + " -debugoutput " +
                                 ShellQuote(dir / "debug.log"),
                             QS_RUNNER_PATH, "", wait);
    // The logs are appended after the process's own output, first out.log and then debug.log, so
    // one search covers all three.
    run.output += dir.Read("out.log") + dir.Read("debug.log");
    return run;
}

// Code that does not assemble is reported here, and the run goes ahead with the empty game that
// results; RunWithCreate stops instead.
ProcessRun RunCreateCode(const TempFolder& dir, const std::string& code, const ProcessWait& wait)
{
    BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", code);
    EXPECT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    return RunLogged(dir, WriteBytecodeGame(game), wait);
}

ProcessRun RunObjectModeCreate(const TempFolder& dir, BytecodeGameParts& game, const std::string& body)
{
    game.objectMode = true;
    return RunWithCreate(dir, game, body);
}

// The entry is added to the caller's game, which therefore grows with each call and keeps the new
// create event. The log stays in out.log for the caller to read and is not joined to the output.
ProcessRun RunWithCreate(const TempFolder& dir, BytecodeGameParts& game, const std::string& body)
{
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", body);
    if (create < 0) {
        ADD_FAILURE() << game.code.Error();
        return {};
    }
    game.events[0] = {{0, create}};
    return RunGame(dir, WriteBytecodeGame(game), "-headless -output " + ShellQuote(dir / "out.log"));
}

// Splits at the first ": ", so "a: b: c" gives "a" the value "b: c". Lines without it are skipped,
// and when a name comes twice the first value stays.
std::map<std::string, std::string> NamedLines(const std::string& log)
{
    std::map<std::string, std::string> lines;
    for (size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        // A last line without a line break counts too; at then passes the end and the loop stops.
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) lines.emplace(line.substr(0, colon), line.substr(colon + 2));
    }
    return lines;
}

std::string Base64After(const std::string& log, const std::string& mark)
{
    const size_t at = log.find(mark);
    if (at == std::string::npos) return "<missing>";
    const size_t from = at + mark.size();
    // Without a line break the count is huge, and substr cuts it to the rest of the log.
    const std::string encoded = log.substr(from, log.find('\n', from) - from);
    // Base64 makes at most 3 bytes from 4 characters, so the encoded length is room enough; the
    // resize then keeps what was decoded.
    std::vector<uint8_t> bytes(encoded.size());
    bytes.resize(Base64_Decode(encoded.c_str(), bytes.data(), bytes.size()));
    return std::string(bytes.begin(), bytes.end());
}

// Replaces the create and step events and leaves any other events and parts of game as given.
std::vector<uint8_t> CreateAndStepGame(BytecodeGameParts& game, const std::string& create, const std::string& step)
{
    const int32_t made = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
    EXPECT_GE(made, 0) << game.code.Error();
    EXPECT_GE(stepped, 0) << game.code.Error();
    game.events[0] = {{0, made}};
    game.events[3] = {{0, stepped}};
    return WriteBytecodeGame(game);
}

ProcessRun RunCreateAndStep(BytecodeGameParts& game, const std::string& create, const std::string& step)
{
    TempFolder dir;
    return RunLogged(dir, CreateAndStepGame(game, create, step));
}

// body must end with a line break, as more code is joined directly to it. The closing text is
// shown after body has run, so finding it in the log proves that body reached its end rather than
// stopping half way.
std::map<std::string, std::string> RunCells(BytecodeGameParts& game, const std::string& body)
{
    const std::string done = "cells done";
    TempFolder dir;
    const ProcessRun run =
        RunObjectModeCreate(dir, game, body + objectcode::Shown(gamecode::Text(done)) + "call.i @game_end 0\npopz.v\n");
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // A failure shows at most the last 3000 characters, where the point it stopped at is found.
    EXPECT_NE(log.find(done + "\n"), std::string::npos) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    return NamedLines(log);
}

// Searches all folders under the save area, as the game's own folder in it is not assumed. The
// first match in an unspecified order is returned, so the name should be unique there.
std::string SavedFile(const TempFolder& dir, const std::string& name)
{
    std::error_code ignored;
    // With the error code, a save folder that does not exist gives an empty range instead of an
    // exception, and the result is "<missing>".
    for (const auto& entry : fs::recursive_directory_iterator(dir / "save", ignored)) {
        if (entry.path().filename() != name) continue;
        std::ifstream f(entry.path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return "<missing>";
}

}  // namespace testgames
