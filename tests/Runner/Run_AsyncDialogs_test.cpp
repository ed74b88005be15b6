// Asynchronous dialogs through real X input: quillstep_plain runs in a window
// on an X server of its own; message and question boxes are the runner's
// own windows, answered with keys from the X test extension, and text and
// login dialogs come from a stand-in zenity first on the path, which shows
// it is open and answers once the test gives it an answer.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "support/EnvGuard.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// The n-th zenity (0, 1, ...) writes its id to zenity-<n>.pid and its
// arguments to zenity-<n>.open, then waits for zenity-<n>.answer and writes
// it as its answer ("!cancel": it is cancelled).
const char* const kZenity = R"(#!/bin/sh
n=0
while [ -e zenity-$n.open ]; do n=$((n + 1)); done
echo $$ > zenity-$n.pid
echo "$@" > zenity-$n.open
while [ ! -e zenity-$n.answer ]; do sleep 0.01; done
answer=$(cat zenity-$n.answer)
[ "$answer" = "!cancel" ] && exit 1
echo "$answer"
)";

// Window tools of the scripts below: the game's log by line, waits that
// end with the game, keys to a window, and the box: a shown top window other
// than the game's.
const std::string kDialogTools = std::string(testgames::kXWindowTools) + R"(import os
from Xlib import XK
from Xlib.ext import xtest
d = connect(sys.argv[1])
pid = int(sys.argv[2])
game = shown_window(d, pid, 'ready')
root = d.screen().root
def lines(tag):
    try:
        return [l for l in open('out.log').read().splitlines() if l.startswith(tag)]
    except OSError:
        return []
def wait(test):
    while not test():
        missing(d, pid)
        time.sleep(0.02)
# The game steps on: n frames after those seen so far.
def frames(n):
    start = len(lines('frame '))
    wait(lambda: len(lines('frame ')) >= start + n)
def focus(window):
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
def key(name, press=True, release=True):
    code = d.keysym_to_keycode(XK.string_to_keysym(name))
    if press:
        xtest.fake_input(d, X.KeyPress, code)
    if release:
        xtest.fake_input(d, X.KeyRelease, code)
    d.sync()
def shown(w):
    try:
        return w.get_attributes().map_state == X.IsViewable
    except Exception:
        return False
def box():
    found = []
    def look():
        found.extend(w for w in root.query_tree().children if w.id != game.id and shown(w))
        return found
    wait(look)
    return found[0]
def answer_zenity(n, text):
    wait(lambda: os.path.exists('zenity-%d.open' % n))
    with open('zenity-%d.part' % n, 'w') as f:
        f.write(text + '\n')
    os.rename('zenity-%d.part' % n, 'zenity-%d.answer' % n)
# Asks the game to open its dialogs (D) or end (E).
def ask_game(letter):
    focus(game)
    key(letter)
)";

// Answers each dialog in turn once the game has stepped on with it open,
// then waits for its event.
const std::string kAnswerEach = kDialogTools + R"(ask_game('D')
def answered(do):
    events = len(lines('event '))
    do()
    wait(lambda: len(lines('event ')) > events)
# The message: Return pressed before the box had the keyboard, held on (it
# repeats, soon) and let go in it answers nothing; a press there closes it.
def message():
    import ctypes
    x11 = ctypes.CDLL('libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XkbSetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    repeating = x11.XOpenDisplay(sys.argv[1].encode())
    x11.XkbSetAutoRepeatRate(repeating, 0x100, 10, 10)
    x11.XFlush(repeating)
    b = box()
    frames(3)
    key('Return', release=False)
    focus(b)
    frames(3)
    key('Return', press=False)
    frames(3)
    if lines('event '):
        print('the Return held from before answered the box')
        os.kill(pid, 9)
        sys.exit(1)
    key('Return')
answered(message)
def question():
    b = box()
    frames(3)
    focus(b)
    key('Escape')
answered(question)
for n, text in enumerate(['typed', '12abc', 'bob|secret', '!cancel']):
    def zenity():
        wait(lambda: os.path.exists('zenity-%d.open' % n))
        frames(3)
        answer_zenity(n, text)
    answered(zenity)
print('answered all')
)";

// Opens a text dialog, then ends the run as argv[3] says: E (the game's
// game_end), R (game_restart, then game_end), TERM or KILL (signals), or
// "close" (the window's close button).
const std::string kEndWithADialog = kDialogTools + R"(import signal
from Xlib import protocol
ask_game('D')
wait(lambda: os.path.exists('zenity-0.open'))
frames(3)
road = sys.argv[3]
if road == 'R':
    # A restart ends the game too: its dialog goes, and the game starts anew.
    ask_game('R')
    wait(lambda: len(lines('ready')) >= 2)
    z = int(open('zenity-0.pid').read())
    try:
        alive = open('/proc/%d/stat' % z).read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        alive = False
    print('dialog %s at the restart' % ('lives' if alive else 'gone'))
    ask_game('E')
elif road == 'E':
    ask_game('E')
elif road == 'close':
    protocols = d.intern_atom('WM_PROTOCOLS')
    delete = d.intern_atom('WM_DELETE_WINDOW')
    event = protocol.event.ClientMessage(window=game, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    game.send_event(event, event_mask=X.NoEventMask)
    d.sync()
else:
    os.kill(pid, getattr(signal, 'SIG' + road))
print('ended by ' + road)
)";

// A field of async_load as text.
std::string Field(const char* key)
{
    return Call("string", {Call("ds_map_find_value", {"pushb @async_load\n", Text(key)})});
}

// The game: "ready" (after its create event runs create), then "frame <n>"
// at each step; D opens the dialogs that open (assembler text), E ends the
// game and R restarts it; each dialog event writes "event" and the fields of
// its map, and the game ends after `events` of them.
testgames::BytecodeGameParts DialogGame(const std::string& open, int events, const std::string& create = "")
{
    testgames::BytecodeGameParts game;
    game.roomSpeed = 60;
    const std::string step =
        Set("steps", Var("steps") + Number(1) + "add.v.v\n") + Show("frame ", Var("steps")) +
        IfEqual(Call("keyboard_check_pressed", {Number('D')}), Number(1), open + Do("show_debug_message", {Text("opened")})) +
        IfEqual(Call("keyboard_check_pressed", {Number('E')}), Number(1), Do("game_end", {})) +
        IfEqual(Call("keyboard_check_pressed", {Number('R')}), Number(1), Do("game_restart", {}));
    std::string fields = Text("event");
    for (const char* key : {"id", "status", "result", "value", "username", "password"})
        fields += Text(std::string(" ") + key + "=") + "add.v.v\n" + Field(key) + "add.v.v\n";
    const std::string event = Do("show_debug_message", {fields}) + Set("events", Var("events") + Number(1) + "add.v.v\n") +
                              IfEqual(Var("events"), Number(events), Do("game_end", {}));
    const int32_t created = game.code.Add("gml_Object_obj_main_Create_0", Set("steps", Number(0)) +
                                                                          Set("events", Number(0)) + create +
                                                                          Do("show_debug_message", {Text("ready")}));
    const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
    const int32_t answered = game.code.Add("gml_Object_obj_main_Other_63", event);
    EXPECT_GE(created, 0) << game.code.Error();
    EXPECT_GE(stepped, 0) << game.code.Error();
    EXPECT_GE(answered, 0) << game.code.Error();
    game.events[0] = {{0, created}};
    game.events[3] = {{0, stepped}};
    game.events[7] = {{63, answered}};
    return game;
}

void WriteZenity(const TempFolder& dir)
{
    dir.Write("zenity", kZenity);
    chmod((dir / "zenity").c_str(), 0755);
}
}  // namespace

// Each asynchronous dialog leaves the game stepping while it is open (the
// dialogs are queued and shown one at a time), and its answer comes as the
// dialog event with its map; a key pressed before a box had the keyboard
// answers nothing there, held on or let go.
TEST(RunAsyncDialogs, TheGameStepsWhileEachIsOpenAndItsAnswerComesAsItsEvent)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the boxes need an X server";
    const std::string open = Do("show_message_async", {Text("hello")}) + Do("show_question_async", {Text("sure?")}) +
                             Do("get_string_async", {Text("name?"), Text("x")}) +
                             Do("get_integer_async", {Text("count?"), Number(0)}) +
                             Do("get_login_async", {Text("ann"), Text("pw")}) +
                             Do("get_string_async", {Text("again?"), Text("y")});
    TempFolder dir;
    WriteZenity(dir);
    dir.Write("answer.py", kAnswerEach);
    EnvGuard env;
    env.Set("PATH", (dir.Path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str());
    const testgames::XWindowRun run =
        testgames::RunInXWindow(dir, testgames::WriteBytecodeGame(DialogGame(open, 6)), "/usr/bin/python3 answer.py :$n $r");
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_NE(run.run.output.find("answered all"), std::string::npos) << run.run.Describe() << run.output << run.log;
    EXPECT_EQ(run.run.output.find("the Return held from before"), std::string::npos) << run.run.Describe();
    EXPECT_NE(run.run.output.find("exit 0"), std::string::npos) << run.run.Describe() << run.output;
    // Ids count on from the first; the maps hold their own keys only.
    const std::vector<std::string> expected = {
        " status=1 result=undefined value=undefined username=undefined password=undefined",
        " status=0 result= value=0 username=undefined password=undefined",
        " status=1 result=typed value=0 username=undefined password=undefined",
        " status=1 result=12abc value=12 username=undefined password=undefined",
        " status=4 result=undefined value=undefined username=bob password=secret",
        " status=0 result= value=0 username=undefined password=undefined",
    };
    std::vector<std::string> events;
    for (size_t at = run.log.find("event id="); at != std::string::npos; at = run.log.find("event id=", at + 1))
        events.push_back(run.log.substr(at, run.log.find('\n', at) - at));
    ASSERT_EQ(events.size(), expected.size()) << run.log;
    const int first = std::stoi(events[0].substr(9));
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i], "event id=" + std::to_string(first + static_cast<int>(i)) + expected[i]) << run.log;
    EXPECT_EQ(dir.Read("zenity-0.open"), "--entry --title=Game --text=name? --entry-text=x\n");
}

// Without a display (here -headless) nobody is asked: each dialog's text goes
// to standard error and its default answer comes as its event at once.
TEST(RunAsyncDialogs, HeadlessTheDefaultAnswersComeWithoutWaiting)
{
    testgames::BytecodeGameParts game =
        DialogGame("", 3,
                   Do("show_question_async", {Text("sure?")}) + Do("get_string_async", {Text("name?"), Text("ann")}) +
                       Do("get_login_async", {Text("bob"), Text("pw")}));
    TempFolder dir;
    const ProcessRun run = testgames::RunLogged(dir, testgames::WriteBytecodeGame(game));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (const char* event : {" status=1 result=1 value=1 username=undefined password=undefined\n",
                              " status=1 result=ann value=0 username=undefined password=undefined\n",
                              " status=4 result=undefined value=undefined username=bob password=pw\n"})
        EXPECT_NE(run.output.find(event), std::string::npos) << event << run.output;
    for (const char* text : {"sure?", "name?", "Login:\nbob"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text << run.output;
    // Shown one at a time, each answered as it opens: one a step.
    EXPECT_EQ(run.output.find("frame 4"), std::string::npos) << run.output;
}

// However the game ends with a dialog open, its program goes with it: the
// runner ends it at the game's end, and the system when the runner is
// killed outright.
TEST(RunAsyncDialogs, AGameEndingWithADialogOpenLeavesNoProcessBehind)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    const std::string open = Do("get_string_async", {Text("name?"), Text("x")});
    for (const std::string road : {"E", "R", "close", "TERM", "KILL"}) {
        TempFolder dir;
        WriteZenity(dir);
        dir.Write("end.py", kEndWithADialog);
        EnvGuard env;
        env.Set("PATH", (dir.Path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str());
        // The killed runner's dialog ends once the system has sent it its signal.
        const std::string awaitEnd = road == "KILL" ? Await("$z", "") + "; " : "";
        const testgames::XWindowRun run = testgames::RunInXWindow(
            dir, testgames::WriteBytecodeGame(DialogGame(open, 1)),
            "/usr/bin/python3 end.py :$n $r " + road + "; wait $r; echo \"runner $?\"; z=$(cat zenity-0.pid); " +
                awaitEnd +
                // Read once: the process may be reaped between two looks.
                "if awk '/^State:/ && $2 !~ /[ZX]/ { alive = 1 } END { exit !alive }' /proc/$z/status 2>/dev/null; "
                "then echo 'dialog lives'; kill -9 $z; else echo 'dialog gone'; fi");
        if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
        EXPECT_NE(run.run.output.find("ended by " + road + "\n"), std::string::npos)
            << road << run.run.Describe() << run.log;
        EXPECT_NE(run.run.output.find("dialog gone"), std::string::npos) << road << run.run.Describe();
        EXPECT_NE(run.run.output.find(road == "KILL" ? "runner 137" : "runner 0"), std::string::npos)
            << road << run.run.Describe();
        EXPECT_EQ(run.log.find("event "), std::string::npos) << road << ": no answer reaches an ended game\n" << run.log;
        if (road == "R") {
            EXPECT_NE(run.run.output.find("dialog gone at the restart"), std::string::npos) << run.run.Describe();
        }
    }
}

}  // namespace QS_FILE_ID
