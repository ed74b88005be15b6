// What a game reads once its window has changed size, through the real
// runner in a real window: quillstep_plain runs on an X server of its own
// (1024 x 768, no window manager) with a 640 x 480 window and room. Its game
// changes the window (or the user resizes it), says "ready" once the display
// has taken the new size, runs its code for that moment, and from then on
// shows, whenever the pointer has moved, where the pointer is in the window
// and in the room. The test places the pointer with the X test extension and
// waits for the game's line of each place: a line carries the window
// position it was read with, so no verdict depends on when the move reached
// the game.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// Arguments: display, runner's process, the size the user gives the window
// ("-" for none), the window points to place the pointer at (each
// "x,y", waiting for the game's line of it), and the window's expected client
// size and place ("-" for any). Prints the window's size and place (once it
// shows the expected ones) and its title.
const std::string kPlaceThePointer = std::string(testgames::kXWindowTools) + R"(from Xlib.ext import xtest
d = connect(sys.argv[1])
pid = int(sys.argv[2])
resize, points, expected = sys.argv[3], sys.argv[4].split(), sys.argv[5]
window = shown_window(d, pid, 'started')
root = d.screen().root
if resize != '-':
    w, h = (int(v) for v in resize.split('x'))
    window.configure(width=w, height=h)
    d.sync()
while not said('ready'):
    missing(d, pid)
    time.sleep(0.05)
for point in points:
    x, y = (int(v) for v in point.split(','))
    at = root.translate_coords(window, x, y)
    xtest.fake_input(d, X.MotionNotify, x=at.x, y=at.y)
    d.sync()
    while not said('\nat %d,%d:' % (x, y)):
        missing(d, pid)
        time.sleep(0.05)
def shown():
    g = window.get_geometry()
    at = root.translate_coords(window, 0, 0)
    return '%dx%d at %d,%d' % (g.width, g.height, at.x, at.y)
while expected != '-' and shown() != expected:
    missing(d, pid)
    time.sleep(0.1)
print('window ' + shown())
title = window.get_full_property(d.intern_atom('_NET_WM_NAME'), d.intern_atom('UTF8_STRING'))
print('title ' + (title.value.decode() if title else ''))
)";

std::string N(double value) { return Number(value); }

std::string Str(const std::string& value) { return Call("string", {value}); }

// Runs then when the value left by condition is true.
std::string If(const std::string& condition, const std::string& then, const std::string& label)
{
    return condition + "bf " + label + "\n" + then + label + ":\n";
}

std::string Equal(const std::string& a, const std::string& b) { return a + b + "set.v.v eq\n"; }

struct Change {
    const char* name;
    uint32_t flags = 0;                                // the window flags the game starts with
    std::vector<std::pair<int, std::string>> atSteps;  // code run at a step (counted from 1)
    int readyFrom = 1;                                 // the first step that may find the size
    int width = 640, height = 480;                     // the back buffer's size that makes the game ready
    std::string whenReady;                             // code run once, when ready
    std::string userSize = "-";                        // "WxH" the user gives the window once it is shown
};

// A game of a 640 x 480 window (with these window flags) whose obj_main runs
// create and step.
std::vector<uint8_t> WindowGame(const std::string& create, const std::string& step, uint32_t flags = 0)
{
    testgames::BytecodeGameParts game;
    game.windowWidth = 640;
    game.windowHeight = 480;
    game.infoFlags = flags;
    const int32_t made = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
    EXPECT_GE(made, 0) << game.code.Error();
    EXPECT_GE(stepped, 0) << game.code.Error();
    game.events[0] = {{0, made}};
    game.events[3] = {{0, stepped}};
    return testgames::WriteBytecodeGame(game);
}

// The game: says "started" at step 1 and runs the code of each step; from
// step readyFrom on, once the GUI (the back buffer) has the given size, it
// runs whenReady and says "ready"; from then on, at each step where the
// pointer's window position differs from the last one shown, it shows
// "at <x>,<y>: <mouse_x> <mouse_y>".
std::vector<uint8_t> Game(const Change& c)
{
    const std::string mx = Call("window_mouse_get_x", {}), my = Call("window_mouse_get_y", {});
    const std::string line = Text("at ") + Str(mx) + "add.v.v\n" + Text(",") + "add.v.v\n" + Str(my) + "add.v.v\n" +
                             Text(": ") + "add.v.v\n" + Str("push.v self.@mouse_x\n") + "add.v.v\n" + Text(" ") +
                             "add.v.v\n" + Str("push.v self.@mouse_y\n") + "add.v.v\n";
    const std::string report =
        If(Equal(mx, Var("lx")) + "bf moved\n" + Equal(my, Var("ly")), "b still\n", "moved") +
        Do("show_debug_message", {line}) + Set("lx", mx) + Set("ly", my) + "still:\n";
    const std::string sized = Equal(Call("display_get_gui_width", {}), N(c.width)) + "bf waiting\n" +
                              Equal(Call("display_get_gui_height", {}), N(c.height)) + "bf waiting\n" +
                              Var("n") + N(c.readyFrom) + "set.v.v ge\nbf waiting\n" + Set("ready", N(1)) +
                              c.whenReady + Do("show_debug_message", {Text("ready")}) + "waiting:\n";
    std::string atSteps = If(Equal(Var("n"), N(1)), Do("show_debug_message", {Text("started")}), "first");
    int label = 0;
    for (const auto& [at, code] : c.atSteps)
        atSteps += If(Equal(Var("n"), N(at)), code, "at" + std::to_string(label++));
    const std::string step = Set("n", Var("n") + N(1) + "add.v.v\n") + atSteps + Equal(Var("ready"), N(1)) +
                             "bt reporting\n" + sized + "b done\nreporting:\n" + report + "done:\n";
    return WindowGame(Set("n", N(0)) + Set("ready", N(0)) + Set("lx", N(-1)) + Set("ly", N(-1)), step, c.flags);
}

// Runs the game of c in a window, the pointer placed at each point, the
// runner asked to end (TERM) once the script is through.
testgames::XWindowRun RunPlacing(const Change& c, const std::vector<std::string>& points, const std::string& expected)
{
    TempFolder dir;
    dir.Write("place.py", kPlaceThePointer);
    std::string list;
    for (const std::string& p : points) list += (list.empty() ? "" : " ") + p;
    return testgames::RunInXWindow(dir, Game(c),
                                   "/usr/bin/python3 place.py :$n $r " + c.userSize + " '" + list + "' '" + expected +
                                       "'; kill -TERM $r 2>/dev/null");
}

std::string SetSize(int width, int height) { return Do("window_set_size", {N(width), N(height)}); }
std::string FullScreen(bool on) { return Do("window_set_fullscreen", {N(on ? 1 : 0)}); }
}  // namespace

// mouse_x and mouse_y map the window onto the room by the window's present
// size, whichever way it came to it: the game's window_set_size, the user's
// resize (also one held to a size limit), full screen and the return from
// it, and with the aspect kept the letterbox's margins lie outside the room.
TEST(RunWindowResized, TheMouseInTheRoomIsMappedByTheWindowsPresentSize)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    struct Case {
        Change change;
        std::vector<std::string> points;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{.name = "the game's size", .atSteps = {{1, SetSize(800, 480)}}, .width = 800},
         {"799,479", "400,240"},
         {"at 799,479: 639 479", "at 400,240: 320 240"}},
        {{.name = "the user's size", .width = 700, .height = 500, .userSize = "700x500"},
         {"699,499", "350,250"},
         {"at 699,499: 639 479", "at 350,250: 320 240"}},
        {{.name = "the user's size held to a limit",
          .atSteps = {{1, Do("window_set_max_width", {N(600)}) + Do("window_set_max_height", {N(400)})}},
          .width = 600,
          .height = 400,
          .userSize = "1000x700"},
         {"450,300", "300,200"},
         {"at 450,300: 480 360", "at 300,200: 320 240"}},
        {{.name = "the aspect kept", .flags = 0x10, .atSteps = {{1, SetSize(800, 480)}}, .width = 800},
         {"40,100", "400,240"},
         {"at 40,100: -40 100", "at 400,240: 320 240"}},
        {{.name = "full screen", .atSteps = {{1, FullScreen(true)}}, .width = 1024, .height = 768},
         {"1023,767", "512,384"},
         {"at 1023,767: 639 479", "at 512,384: 320 240"}},
        {{.name = "back from full screen",
          .atSteps = {{1, SetSize(800, 480)}, {20, FullScreen(true)}, {30, FullScreen(false)}},
          .readyFrom = 40,
          .width = 800},
         {"799,479", "400,240"},
         {"at 799,479: 639 479", "at 400,240: 320 240"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.name);
        const testgames::XWindowRun window = RunPlacing(c.change, c.points, "-");
        if (!window.skipped.empty()) GTEST_SKIP() << window.skipped;
        for (const std::string& line : c.lines)
            EXPECT_NE(window.log.find("\n" + line + "\n"), std::string::npos)
                << line << "\n" << window.run.Describe() << window.output << window.log;
    }
}

// window_center puts the window's present size in the middle of the screen,
// after the game's resize (and a move away) as after the user's.
TEST(RunWindowResized, WindowCenterCentresTheWindowAtItsPresentSize)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    const std::string centre = Do("window_center", {});
    const struct {
        Change change;
        const char* shown;  // client size and place on the 1024 x 768 screen
    } cases[] = {
        {{.name = "the game's size",
          .atSteps = {{1, SetSize(300, 200)}},
          .width = 300,
          .height = 200,
          .whenReady = Do("window_set_position", {N(0), N(0)}) + centre},
         "300x200 at 362,284"},
        {{.name = "the user's size", .width = 700, .height = 500, .whenReady = centre, .userSize = "700x500"},
         "700x500 at 162,134"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change.name);
        const testgames::XWindowRun window = RunPlacing(c.change, {}, c.shown);
        if (!window.skipped.empty()) GTEST_SKIP() << window.skipped;
        EXPECT_NE(window.run.output.find(std::string("window ") + c.shown + "\n"), std::string::npos)
            << window.run.Describe() << window.output << window.log;
    }
}

// set_application_title shows its text as the window's title and leaves the
// caption that window_set_caption stored, which window_get_caption answers.
TEST(RunWindowResized, TheApplicationTitleIsShownAndTheStoredCaptionStays)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    const Change change{
        .name = "title",
        .atSteps = {{1, Do("window_set_caption", {Text("before")}) + Do("set_application_title", {Text("after")}) +
                            Show("caption ", Call("window_get_caption", {}))}}};
    const testgames::XWindowRun window = RunPlacing(change, {}, "-");
    if (!window.skipped.empty()) GTEST_SKIP() << window.skipped;
    EXPECT_NE(window.log.find("caption before\n"), std::string::npos) << window.log;
    EXPECT_NE(window.run.output.find("title after\n"), std::string::npos) << window.run.Describe() << window.output;
}

// The runner's own moves of the window (full screen on and off, a new
// position, window_center) leave a pointer that stays where it is on the
// screen, and the game reads the pointer's new place in the window without
// the pointer moving again.
TEST(RunWindowResized, APointerThatStaysKeepsItsPlaceOnTheScreenAsTheRunnerMovesTheWindow)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    // Each move, and where the 640 x 480 window shows once it is through.
    struct Move {
        const char* name;
        std::string act;
        int x, y, width, height;
    };
    const Move moves[] = {
        {"full screen", FullScreen(true), 0, 0, 1024, 768},
        {"windowed", FullScreen(false), 192, 144, 640, 480},
        {"moved", Do("window_set_position", {N(42), N(30)}), 42, 30, 640, 480},
        {"centred", Do("window_center", {}), 192, 144, 640, 480},
    };
    // Stage 0 waits for the pointer at (100, 50) in the window; stage k then
    // waits for move k's window (600 steps at most), and reports at the
    // second step that shows it: the runner applies a change of mode as a
    // frame begins, and what the desktop tells of it reaches the game's input
    // from the next frame on. Then it makes the next move.
    const std::string pointer = Str(Call("display_mouse_get_x", {})) + Text(",") + "add.v.v\n" +
                                Str(Call("display_mouse_get_y", {})) + "add.v.v\n" + Text(" in the window ") +
                                "add.v.v\n" + Str(Call("window_mouse_get_x", {})) + "add.v.v\n" + Text(",") +
                                "add.v.v\n" + Str(Call("window_mouse_get_y", {})) + "add.v.v\n";
    const std::string window = Str(Call("window_get_x", {})) + Text(",") + "add.v.v\n" +
                               Str(Call("window_get_y", {})) + "add.v.v\n" + Text(" ") + "add.v.v\n" +
                               Str(Call("window_get_width", {})) + "add.v.v\n" + Text("x") + "add.v.v\n" +
                               Str(Call("window_get_height", {})) + "add.v.v\n";
    std::string step = Set("n", Var("n") + N(1) + "add.v.v\n") +
                       If(Equal(Var("n"), N(1)), Do("show_debug_message", {Text("started")}), "first") +
                       If(Equal(Var("stage"), N(0)) + "bf placed\n" + Equal(Call("window_mouse_get_x", {}), N(100)) +
                              "bf placed\n" + Equal(Call("window_mouse_get_y", {}), N(50)),
                          moves[0].act + Set("stage", N(1)) + "b over\n", "placed");
    for (size_t k = 0; k < std::size(moves); ++k) {
        const Move& m = moves[k];
        const std::string at = std::to_string(k);
        const std::string next = k + 1 < std::size(moves) ? moves[k + 1].act : Do("show_debug_message", {Text("end")});
        const std::string shows = Equal(Call("window_get_x", {}), N(m.x)) + "bf late" + at + "\n" +
                                  Equal(Call("window_get_y", {}), N(m.y)) + "bf late" + at + "\n" +
                                  Equal(Call("window_get_width", {}), N(m.width)) + "bf late" + at + "\n" +
                                  Equal(Call("window_get_height", {}), N(m.height)) + "bf late" + at + "\n" +
                                  Set("seen", Var("seen") + N(1) + "add.v.v\n") + Var("seen") + N(2) +
                                  "set.v.v ge\nbt report" + at + "\nb over\nlate" + at + ":\n" +
                                  Set("seen", N(0)) + Var("t") + N(600) + "set.v.v gt\nbf over\nreport" + at + ":\n";
        step += If(Equal(Var("stage"), N(double(k + 1))),
                   Set("t", Var("t") + N(1) + "add.v.v\n") + shows +
                       Do("show_debug_message", {Text(std::string(m.name) + ": window at ") + window + "add.v.v\n" +
                                                 Text(", the pointer at ") + "add.v.v\n" + pointer + "add.v.v\n"}) +
                       next + Set("stage", N(double(k + 2))) + Set("t", N(0)) + Set("seen", N(0)) + "b over\n",
                   "stage" + at);
    }
    step += "over:\n";
    const std::vector<uint8_t> game =
        WindowGame(Set("n", N(0)) + Set("stage", N(0)) + Set("t", N(0)) + Set("seen", N(0)), step);

    // The pointer is placed once (moved twice, so that the window sees a
    // move wherever it was) and then left where it is until the game ends.
    TempFolder dir;
    dir.Write("place.py", std::string(testgames::kXWindowTools) + R"(from Xlib.ext import xtest
d = connect(sys.argv[1])
pid = int(sys.argv[2])
window = shown_window(d, pid, 'started')
at = d.screen().root.translate_coords(window, 100, 50)
for dx in (-1, 0):
    xtest.fake_input(d, X.MotionNotify, x=at.x + dx, y=at.y)
    d.sync()
while not said('\nend\n'):
    missing(d, pid)
    time.sleep(0.05)
)");
    const testgames::XWindowRun run = testgames::RunInXWindow(
        dir, game, "/usr/bin/python3 place.py :$n $r; kill -TERM $r 2>/dev/null");
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    // The pointer stays at (292, 194) on the screen: the window's (100, 50)
    // where the window first stood and stands again once centred.
    for (const char* line : {"full screen: window at 0,0 1024x768, the pointer at 292,194 in the window 292,194",
                             "windowed: window at 192,144 640x480, the pointer at 292,194 in the window 100,50",
                             "moved: window at 42,30 640x480, the pointer at 292,194 in the window 250,164",
                             "centred: window at 192,144 640x480, the pointer at 292,194 in the window 100,50"})
        EXPECT_NE(run.log.find(std::string("\n") + line + "\n"), std::string::npos)
            << line << "\n" << run.run.Describe() << run.output << run.log;
}

// The runner's own moves of the window, and every reader of the pointer's
// place, ask the display where the pointer is: a pointer that another
// program warped (a window manager that moves it to the focused window, an
// automation tool) tells the runner nothing of its place on the screen. The
// pointer is warped to (600, 400) on the screen and the game moves its
// window to (100, 50); then the user clicks at (450, 300), the pointer is
// warped back, and the game moves the window to (250, 150) and switches full
// screen on and off, which leaves the pointer where it is. The game shows
// the pointer in the window, on the display, in the room and as device 0.
TEST(RunWindowResized, TheRunnersWindowMovesFindAPointerThatAnotherProgramWarped)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    const std::string mx = Call("window_mouse_get_x", {}), my = Call("window_mouse_get_y", {});
    const auto both = [](const std::string& x, const std::string& y) {
        return Str(x) + Text(",") + "add.v.v\n" + Str(y) + "add.v.v\n";
    };
    const std::string pointer =
        both(mx, my) + Text(" display ") + "add.v.v\n" +
        both(Call("display_mouse_get_x", {}), Call("display_mouse_get_y", {})) + "add.v.v\n" + Text(" room ") +
        "add.v.v\n" + both("push.v self.@mouse_x\n", "push.v self.@mouse_y\n") + "add.v.v\n" + Text(" device ") +
        "add.v.v\n" + both(Call("device_mouse_x", {N(0)}), Call("device_mouse_y", {N(0)})) + "add.v.v\n";
    const auto is = [](const std::string& value, double expected) { return Equal(value, N(expected)) + "bf over\n"; };
    const auto at = [&](int x, int y) {
        return is(Call("window_get_x", {}), x) + is(Call("window_get_y", {}), y);
    };
    // Each stage waits for its window (and pointer), acts at the second step
    // that shows them (what the desktop tells of a move reaches the game's
    // input from the next frame on) and goes on to the next stage.
    const std::vector<std::pair<std::string, std::string>> stages = {
        {is(mx, 408) + is(my, 256), Do("window_set_position", {N(100), N(50)})},
        {at(100, 50), Do("show_debug_message", {Text("first ") + pointer + "add.v.v\n"})},
        {is(Var("clicked"), 2) + is(mx, 500) + is(my, 350), Do("window_set_position", {N(250), N(150)})},
        {at(250, 150), Do("show_debug_message", {Text("second ") + pointer + "add.v.v\n"}) + FullScreen(true)},
        {is(Call("window_get_width", {}), 1024), FullScreen(false)},
        {is(Call("window_get_width", {}), 640), Do("show_debug_message", {Text("end")})},
    };
    std::string step = Set("n", Var("n") + N(1) + "add.v.v\n") +
                       If(Equal(Var("n"), N(1)), Do("show_debug_message", {Text("started")}), "first") +
                       If(Equal(Var("clicked"), N(0)) + "bf known\n" + Equal(Call("mouse_check_button", {N(1)}), N(1)),
                          Set("clicked", N(1)) + Do("show_debug_message", {Text("clicked")}), "known") +
                       If(Equal(Var("clicked"), N(1)) + "bf let\n" + Equal(Call("mouse_check_button", {N(1)}), N(0)),
                          Set("clicked", N(2)) + Do("show_debug_message", {Text("released")}), "let");
    for (size_t k = 0; k < stages.size(); ++k) {
        const std::string label = "stage" + std::to_string(k);
        step += Var("stage") + N(double(k)) + "set.v.v eq\nbf " + label + "\n" + stages[k].first +
                Set("seen", Var("seen") + N(1) + "add.v.v\n") + Var("seen") + N(2) + "set.v.v lt\nbt over\n" +
                stages[k].second + Set("stage", N(double(k + 1))) + Set("seen", N(0)) + "b over\n" + label + ":\n";
    }
    step += "over:\n";
    const std::vector<uint8_t> game =
        WindowGame(Set("n", N(0)) + Set("stage", N(0)) + Set("seen", N(0)) + Set("clicked", N(0)), step);

    // The button is held, and let go, until the game has seen it: the
    // runner has then had the pointer's place of each from the desktop.
    // Then the pointer is warped back.
    TempFolder dir;
    dir.Write("place.py", std::string(testgames::kXWindowTools) + R"(from Xlib.ext import xtest
d = connect(sys.argv[1])
window = shown_window(d, int(sys.argv[2]), 'started')
root = d.screen().root
pid = int(sys.argv[2])
def wait(word):
    while not said(word) and not ended(pid):
        time.sleep(0.05)
root.warp_pointer(600, 400)
d.sync()
wait('\nfirst ')
xtest.fake_input(d, X.MotionNotify, x=450, y=300)
xtest.fake_input(d, X.ButtonPress, 1)
d.sync()
wait('\nclicked\n')
xtest.fake_input(d, X.ButtonRelease, 1)
d.sync()
wait('\nreleased\n')
root.warp_pointer(600, 400)
d.sync()
wait('\nend\n')
p = root.query_pointer()
print('pointer %d,%d' % (p.root_x, p.root_y))
)");
    const testgames::XWindowRun run = testgames::RunInXWindow(
        dir, game, "/usr/bin/python3 place.py :$n $r; kill -TERM $r 2>/dev/null");
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    for (const char* line : {"\nfirst 500,350 display 600,400 room 500,350 device 500,350\n",
                             "\nsecond 350,250 display 600,400 room 350,250 device 350,250\n"})
        EXPECT_NE(run.log.find(line), std::string::npos) << line << run.run.Describe() << run.output << run.log;
    EXPECT_NE(run.run.output.find("pointer 600,400\n"), std::string::npos) << run.run.Describe() << run.output;
}

}  // namespace QS_FILE_ID
