// Keys across a change of the focus through real X input: quillstep_plain runs
// in a window on an X server of its own, and the keys come from the X test
// extension as a keyboard's would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// Holds Q down in the focused game window, gives the focus to a window of
// its own (the pointer moved off the game's), gives it back, and lets Q go;
// each change waits for the game's frames to show it.
const std::string kHoldAcrossTheFocus = std::string(testgames::kXWindowTools) + R"(from Xlib import XK
from Xlib.ext import xtest
d = connect(sys.argv[1])
pid = int(sys.argv[2])
game = shown_window(d, pid, 'ready')
root = d.screen().root
q = d.keysym_to_keycode(XK.string_to_keysym('q'))
other = root.create_window(0, 0, 40, 40, 0, X.CopyFromParent)
other.map()
d.sync()
def frames():
    try:
        lines = open('out.log').read().splitlines()
    except OSError:
        return []
    return [l.split() for l in lines if l.startswith('frame ') and len(l.split()) == 8]
# Waits for a frame after those shown so far that passes test, or, with
# give_up, for that many frames without one.
def wait_for(test, give_up=None):
    start = len(frames())
    while True:
        seen = frames()[start:]
        if any(test(f) for f in seen) or (give_up and len(seen) >= give_up):
            return
        missing(d, pid)
        time.sleep(0.02)
def focus(window):
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
focus(game)
wait_for(lambda f: f[1] == '1')
xtest.fake_input(d, X.KeyPress, q)
d.sync()
wait_for(lambda f: f[2] == '1')
xtest.fake_input(d, X.MotionNotify, x=1020, y=760)
focus(other)
wait_for(lambda f: f[1] == '0')
wait_for(lambda f: f[1] == '0' and f[5] == '1', give_up=30)
focus(game)
wait_for(lambda f: f[1] == '1')
wait_for(lambda f: False, give_up=5)
xtest.fake_input(d, X.KeyRelease, q)
d.sync()
wait_for(lambda f: f[4] == '1', give_up=30)
wait_for(lambda f: False, give_up=3)
print('done')
)";

struct Frame {
    bool focus, held, pressed, released, direct, paused;
    std::string lastKey;
};

// The game's line of a frame: "frame" and the texts of values, each after a space.
std::string FrameLine(const std::vector<std::string>& values)
{
    std::string line = Text("frame");
    for (const std::string& value : values) line += Text(" ") + "add.v.v\n" + Call("string", {value}) + "add.v.v\n";
    return line;
}

// "frame <focus> <held> <pressed> <released> <direct> <paused> <last key>" lines.
std::vector<Frame> Frames(const std::string& log)
{
    std::vector<Frame> frames;
    for (size_t at = log.find("frame "); at != std::string::npos; at = log.find("\nframe ", at + 1)) {
        if (at > 0) ++at;
        int focus = 0, held = 0, pressed = 0, released = 0, direct = 0, paused = 0;
        char last[16] = {};
        if (std::sscanf(log.c_str() + at, "frame %d %d %d %d %d %d %15s", &focus, &held, &pressed, &released,
                        &direct, &paused, last) != 7)
            continue;
        frames.push_back({focus == 1, held == 1, pressed == 1, released == 1, direct == 1, paused == 1, last});
    }
    return frames;
}
}  // namespace

// Q held while the window loses the focus and gets it back: keyboard_check_direct
// sees it held while another window has the focus; as the focus comes back the
// key is held in the window (the last key, not pressed anew), and its release
// is read there. Losing the focus to another application's window is the
// pause event: os_is_paused is 1 in the first frame without the focus, and
// in no other.
TEST(RunKeyboardFocus, AKeyHeldAcrossAFocusChangeIsHeldDirectlyAndReleasedAfter)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    const std::string Q = Number('Q');
    const std::string line = FrameLine({Call("window_has_focus", {}), Call("keyboard_check", {Q}),
                                        Call("keyboard_check_pressed", {Q}), Call("keyboard_check_released", {Q}),
                                        Call("keyboard_check_direct", {Q}), Call("os_is_paused", {}),
                                        "pushb @keyboard_lastkey\n"});
    testgames::BytecodeGameParts game;
    game.roomSpeed = 60;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Do("show_debug_message", {Text("ready")}));
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", Do("show_debug_message", {line}));
    ASSERT_GE(create, 0) << game.code.Error();
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    TempFolder dir;
    dir.Write("hold.py", kHoldAcrossTheFocus);
    dir.Write("close.py", testgames::kCloseWindowScript);
    const testgames::XWindowRun run = testgames::RunInXWindow(
        dir, testgames::WriteBytecodeGame(game), "/usr/bin/python3 hold.py :$n $r && /usr/bin/python3 close.py :$n $r");
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_NE(run.run.output.find("done\nclose sent"), std::string::npos)
        << run.run.Describe() << run.output << run.log;
    EXPECT_NE(run.run.output.find("exit 0"), std::string::npos) << run.run.Describe() << run.output;

    const std::vector<Frame> frames = Frames(run.log);
    // The first frame with Q held, the first after it without the focus, the first with it again.
    size_t held = 0;
    while (held < frames.size() && !frames[held].held) ++held;
    size_t away = held;
    while (away < frames.size() && frames[away].focus) ++away;
    size_t back = away;
    while (back < frames.size() && !frames[back].focus) ++back;
    ASSERT_LT(back, frames.size()) << run.log;
    bool directWhileAway = false;
    for (size_t i = away; i < back; ++i) directWhileAway |= frames[i].direct;
    EXPECT_TRUE(directWhileAway) << "keyboard_check_direct while another window had the focus\n" << run.log;
    EXPECT_TRUE(frames[away].paused) << run.log;
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const Frame& f) { return f.paused; }), 1) << run.log;

    size_t released = back;
    while (released < frames.size() && !frames[released].released) ++released;
    ASSERT_LT(released, frames.size()) << "the release after the focus came back was not read\n" << run.log;
    EXPECT_TRUE(frames[back].held) << run.log;
    for (size_t i = back; i < released; ++i) {
        EXPECT_TRUE(frames[i].held && !frames[i].pressed) << "frame " << i << "\n" << run.log;
        EXPECT_EQ(frames[i].lastKey, "81") << "frame " << i << "\n" << run.log;
    }
    EXPECT_FALSE(frames[released].held) << run.log;
    EXPECT_FALSE(frames.back().held || frames.back().direct) << run.log;
}

// The game's window has the focus when the game changes to itself: the
// process runs it three times, each in a window of its own. The window
// going away with the focus and the next one coming is no loss of
// activation to another application: os_is_paused is 0 in every frame of
// the later passes.
TEST(RunKeyboardFocus, TheWindowGoingAwayWithTheFocusAtAGameChangeIsNoPause)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    const std::string focusThenWait = std::string(testgames::kXWindowTools) + R"(d = connect(sys.argv[1])
pid = int(sys.argv[2])
game = shown_window(d, pid, 'ready')
game.set_input_focus(X.RevertToParent, X.CurrentTime)
d.sync()
while not ended(pid):
    time.sleep(0.05)
print('done')
)";
    testgames::BytecodeGameParts game;
    game.roomSpeed = 60;
    const std::string restarted = Call("kvw_player_restarted", {});
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         Set("steps", Number(0)) + Do("show_debug_message", {Text("ready")}));
    // The first pass changes the game once it has the focus; the later ones
    // end after 30 frames.
    const int32_t step = game.code.Add(
        "gml_Object_obj_main_Step_0",
        Set("steps", Var("steps") + Number(1) + "add.v.v\n") +
            Do("show_debug_message", {FrameLine({restarted, Call("window_has_focus", {}), Call("os_is_paused", {})})}) +
            restarted + "conv.v.b\nbt again\n" + Call("window_has_focus", {}) + "conv.v.b\nbf done\n" +
            Do("kvw_player_run", {Text("game.win"), Text("slot"), Number(0), Number(0)}) + "b done\nagain:\n" +
            Var("steps") + Number(30) + "set.v.v lt\nbt done\n" + Do("game_end", {}) + "done:");
    ASSERT_GE(create, 0) << game.code.Error();
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    TempFolder dir;
    dir.Write("focus.py", focusThenWait);
    const testgames::XWindowRun run =
        testgames::RunInXWindow(dir, testgames::WriteBytecodeGame(game), "/usr/bin/python3 focus.py :$n $r");
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_NE(run.run.output.find("done\n"), std::string::npos) << run.run.Describe() << run.output << run.log;
    EXPECT_NE(run.run.output.find("exit 0"), std::string::npos) << run.run.Describe() << run.output;
    // "frame <restarted> <focus> <paused>": the first pass had the focus,
    // and the two later passes ran their frames without a pause.
    int focused = 0, later = 0, paused = 0;
    for (size_t at = run.log.find("frame "); at != std::string::npos; at = run.log.find("\nframe ", at + 1)) {
        int again = 0, focus = 0, pause = 0;
        if (std::sscanf(run.log.c_str() + at + (at > 0), "frame %d %d %d", &again, &focus, &pause) != 3) continue;
        focused += !again && focus;
        later += again;
        paused += again && pause;
    }
    EXPECT_GE(focused, 1) << run.log;
    EXPECT_EQ(later, 60) << run.log;
    EXPECT_EQ(paused, 0) << run.log;
    EXPECT_EQ(run.log.find("Pause event has been registered"), std::string::npos) << run.log;
}

}  // namespace QS_FILE_ID
