// Virtual keys through the real runner in a real window: quillstep_plain runs
// on an X server of its own and gets real pointer input (the X test
// extension), the left button held for a second at (100, 100) of its
// 640 x 480 window. The game shows, frame by frame, what its keys and mouse
// buttons say; the checks read those lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

std::string N(double value) { return Number(value); }

// Waits for the runner's window (by its process id) to be shown and the
// game to say "ready", moves the pointer to (100, 100) of the window, holds
// the left button for a second, and longer until the game has shown it held
// in two frames and started a drag, and lets it go; halfway it says whether the window shows
// white at (50, 50) and at (100, 100).
const std::string kHoldLeftButton = std::string(testgames::kXWindowTools) + R"(from Xlib.ext import xtest
d = connect(sys.argv[1])
pid = int(sys.argv[2])
window = shown_window(d, pid, 'ready')
root = d.screen().root
geometry = window.get_geometry()
at = root.translate_coords(window, 100, 100)
xtest.fake_input(d, X.MotionNotify, x=at.x, y=at.y)
d.sync()
time.sleep(0.3)
xtest.fake_input(d, X.ButtonPress, 1)
d.sync()
# Held until the game has seen it held in two frames and has taken the hold
# for a drag (a drag starts once the touch is held past the drag time at a
# frame), however slow the frames come.
def log():
    try:
        return open('out.log').read()
    except OSError:
        return ''
def held_frames():
    return sum(1 for line in log().splitlines() if line.startswith('frame 1'))
time.sleep(0.5)
while held_frames() < 2 or 'gesture drag start' not in log():
    missing(d, pid)
    time.sleep(0.05)
# What the window shows at two points (shown entries are drawn white).
for x, y in ((50, 50), (100, 100)):
    pixel = window.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    print('pixel %d,%d %s' % (x, y, 'white' if pixel[:3] == b'\xff\xff\xff' else 'not white'))
time.sleep(0.5)
xtest.fake_input(d, X.ButtonRelease, 1)
d.sync()
print('window %dx%d, held at %d,%d of the screen' % (geometry.width, geometry.height, at.x, at.y))
)";

// "xyz": held, pressed and released of one key or button in one frame.
std::string Flags(const std::string& check, const std::vector<std::string>& args)
{
    return Call("string", {Call(check, args)}) + Call("string", {Call(check + "_pressed", args)}) + "add.v.v\n" +
           Call("string", {Call(check + "_released", args)}) + "add.v.v\n";
}

// One line a frame: "frame <left> <right> <device 1 left> <key>... <x>,<y>",
// each button and key as its three flags; the game ends 30 frames after
// the left button is released.
std::string StepCode(const std::vector<int>& keys)
{
    std::string line = Text("frame ") + Flags("mouse_check_button", {N(1)}) + "add.v.v\n" + Text(" ") + "add.v.v\n" +
                       Flags("mouse_check_button", {N(2)}) + "add.v.v\n" + Text(" ") + "add.v.v\n" +
                       Flags("device_mouse_check_button", {N(1), N(1)}) + "add.v.v\n";
    for (int key : keys) line += Text(" ") + "add.v.v\n" + Flags("keyboard_check", {N(key)}) + "add.v.v\n";
    line += Text(" ") + "add.v.v\n" + Call("string", {Call("window_mouse_get_x", {})}) + "add.v.v\n" + Text(",") +
            "add.v.v\n" + Call("string", {Call("window_mouse_get_y", {})}) + "add.v.v\n";
    return Do("show_debug_message", {line}) +
           Call("mouse_check_button_released", {N(1)}) + N(1) + "set.v.v eq\nbf held\n" + Set("after", N(1)) +
           "held:\n" + Var("after") + N(0) + "set.v.v gt\nbf counted\n" +
           Set("after", Var("after") + N(1) + "add.v.v\n") + "counted:\n" + Var("after") + N(30) +
           "set.v.v gt\nbf running\n" + Do("game_end", {}) + "running:\n";
}

// What the game showed: one entry a frame, each of its fields split off.
struct Frame {
    std::vector<std::string> fields;  // left, right, device 1, the keys, position
};

std::vector<Frame> Frames(const std::string& log)
{
    std::vector<Frame> frames;
    size_t at = 0;
    while ((at = log.find("frame ", at)) != std::string::npos) {
        if (at > 0 && log[at - 1] != '\n') {
            ++at;
            continue;
        }
        const size_t end = log.find('\n', at);
        std::string line = log.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
        Frame frame;
        for (size_t start = 0; start <= line.size();) {
            const size_t space = std::min(line.find(' ', start), line.size());
            frame.fields.push_back(line.substr(start, space - start));
            start = space + 1;
        }
        frames.push_back(frame);
        at = end == std::string::npos ? log.size() : end;
    }
    return frames;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Runs game (with options.ini when given) in a window on an Xvfb of its own
// while the left button is held.
testgames::XWindowRun RunHoldingTheLeftButton(const std::vector<uint8_t>& game, const std::string& optionsIni)
{
    TempFolder dir;
    if (!optionsIni.empty()) dir.Write("options.ini", optionsIni);
    dir.Write("hold.py", kHoldLeftButton);
    return testgames::RunInXWindow(dir, game, "/usr/bin/python3 hold.py :$n $r");
}

// The frames in which field says pressed, held and released.
struct Edges {
    std::vector<size_t> pressed, held, released;
};

Edges EdgesOf(const std::vector<Frame>& frames, size_t field)
{
    Edges e;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (field >= frames[i].fields.size() || frames[i].fields[field].size() != 3) continue;
        const std::string& f = frames[i].fields[field];
        if (f[0] == '1') e.held.push_back(i);
        if (f[1] == '1') e.pressed.push_back(i);
        if (f[2] == '1') e.released.push_back(i);
    }
    return e;
}

std::vector<size_t> Range(size_t from, size_t to)
{
    std::vector<size_t> frames;
    for (size_t i = from; i < to; ++i) frames.push_back(i);
    return frames;
}
}  // namespace

// The left button held over virtual keys: a touch in every frame while it is
// held. A key whose entry is active and under the pointer is pressed in the
// frame the button goes down (only pressed there), held in each later frame
// while it is down and released in the frame it comes up, whether its entry
// is shown or hidden; keys of entries elsewhere, deleted or past the edge of
// the pointer stay up. Entries lie in GUI space, where they are hit and
// drawn (shown ones in white). The mouse and the gestures see the same press.
TEST(RunVirtualKeys, TheLeftButtonHeldOverAnEntryPressesHoldsAndReleasesItsKey)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    const auto add = [](int x, int y, int w, int h, int key) {
        return Call("virtual_key_add", {N(x), N(y), N(w), N(h), N(key)});
    };
    constexpr int A = 'A', B = 'B', C = 'C', D = 'D', E = 'E', F = 'F';
    const struct {
        const char* name;
        std::string create;
        std::vector<int> keys, touched;  // keys the game writes, keys the touch presses
        std::vector<std::string> white;  // of the points 50,50 and 100,100
        std::string optionsIni = "";
        bool rightButtonTouched = false;
    } cases[] = {
        {"a hidden entry over the window", Do("virtual_key_add", {N(0), N(0), N(640), N(480), N(A)}), {A}, {A}, {}},
        {"a shown entry over the window", Set("k", add(0, 0, 640, 480, A)) + Do("virtual_key_show", {Var("k")}),
         {A},
         {A},
         {"50,50", "100,100"}},
        {"several entries",
         // shown, then hidden again; a small one under the pointer; one
         // elsewhere; one deleted; one starting at the pointer and one
         // ending there (an entry's right and bottom edges are outside it)
         Set("k", add(0, 0, 640, 480, A)) + Do("virtual_key_show", {Var("k")}) + Do("virtual_key_hide", {Var("k")}) +
             Do("virtual_key_add", {N(90), N(90), N(20), N(20), N(C)}) +
             Do("virtual_key_add", {N(300), N(300), N(50), N(50), N(B)}) + Set("k", add(0, 0, 640, 480, D)) +
             Do("virtual_key_delete", {Var("k")}) + Do("virtual_key_add", {N(100), N(100), N(10), N(10), N(E)}) +
             Do("virtual_key_add", {N(90), N(90), N(10), N(10), N(F)}),
         {A, B, C, D, E, F},
         {A, C, E},
         {}},
        {"a GUI half the window's size",
         // (100, 100) of the window is (50, 50) of the GUI; the shown entry
         // covers 80..120 of the window
         Do("display_set_gui_size", {N(320), N(240)}) + Set("k", add(40, 40, 20, 20, A)) +
             Do("virtual_key_show", {Var("k")}) + Do("virtual_key_add", {N(95), N(95), N(10), N(10), N(B)}),
         {A, B},
         {A},
         {"100,100"}},
        {"an entry of options.ini that presses the right button",
         "",
         {},
         {},
         {},
         "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n[IO_BUTTON_0]\nX=0\nY=0\nW=640\nH=480\nKEY=MB_LEFT\nBUTTON=MB_RIGHT\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testgames::BytecodeGameParts game;
        game.layerMode = true;  // a game that has gestures
        game.windowHeight = 480;
        const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Set("after", N(0)) + c.create +
                                                                                 Do("show_debug_message", {Text("ready")}));
        const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", StepCode(c.keys));
        const int32_t dragStart = game.code.Add("gml_Object_obj_main_Gesture_66",
                                                Do("show_debug_message", {Text("gesture drag start")}));
        const int32_t dragEnd = game.code.Add("gml_Object_obj_main_Gesture_68",
                                              Do("show_debug_message", {Text("gesture drag end")}));
        ASSERT_GE(create, 0) << game.code.Error();
        ASSERT_GE(step, 0) << game.code.Error();
        ASSERT_GE(dragStart, 0) << game.code.Error();
        ASSERT_GE(dragEnd, 0) << game.code.Error();
        game.events[0] = {{0, create}};
        game.events[3] = {{0, step}};
        game.events[13] = {{66, dragStart}, {68, dragEnd}};
        const testgames::XWindowRun window = RunHoldingTheLeftButton(testgames::WriteBytecodeGame(game), c.optionsIni);
        if (!window.skipped.empty()) GTEST_SKIP() << window.skipped;
        const std::string& log = window.log;
        ASSERT_NE(window.run.output.find("window 640x480, held at"), std::string::npos)
            << window.run.Describe() << window.output << log;
        EXPECT_NE(window.run.output.find("exit 0"), std::string::npos) << window.run.Describe() << window.output;

        const std::vector<Frame> frames = Frames(log);
        const Edges left = EdgesOf(frames, 0);
        ASSERT_EQ(left.pressed.size(), 1u) << log;
        ASSERT_EQ(left.released.size(), 1u) << log;
        const size_t down = left.pressed[0], up = left.released[0];
        // A second holds the button over more than one frame, however slow the machine.
        ASSERT_GE(up, down + 2) << log;
        EXPECT_EQ(left.held, Range(down, up)) << log;
        EXPECT_EQ(frames[down].fields.back(), "100,100") << "where the pointer was";
        EXPECT_EQ(EdgesOf(frames, 2).held.size() + EdgesOf(frames, 2).pressed.size() +
                      EdgesOf(frames, 2).released.size(),
                  0u)
            << "device 1 is not the mouse\n" << log;

        // The entry's key: pressed as the button goes down, held while it is
        // down, released as it comes up, and up after.
        const auto followsTheTouch = [&](size_t field, const std::string& what) {
            const Edges e = EdgesOf(frames, field);
            EXPECT_EQ(e.pressed, std::vector<size_t>{down}) << what << "\n" << log;
            EXPECT_EQ(e.held, Range(down + 1, up)) << what << "\n" << log;
            EXPECT_EQ(e.released, std::vector<size_t>{up}) << what << "\n" << log;
        };
        const auto staysUp = [&](size_t field, const std::string& what) {
            const Edges e = EdgesOf(frames, field);
            EXPECT_TRUE(e.pressed.empty() && e.held.empty() && e.released.empty()) << what << "\n" << log;
        };
        for (size_t k = 0; k < c.keys.size(); ++k) {
            const std::string key = std::string("key ") + static_cast<char>(c.keys[k]);
            if (std::count(c.touched.begin(), c.touched.end(), c.keys[k]) != 0)
                followsTheTouch(3 + k, key);
            else
                staysUp(3 + k, key);
        }
        if (c.rightButtonTouched)
            followsTheTouch(1, "right button");
        else
            staysUp(1, "right button");

        for (const std::string point : {"50,50", "100,100"}) {
            const bool white = std::count(c.white.begin(), c.white.end(), point) != 0;
            EXPECT_NE(window.run.output.find("pixel " + point + (white ? " white" : " not white")), std::string::npos)
                << window.run.output;
        }
        EXPECT_EQ(Count(log, "gesture drag start"), 1u) << log;
        EXPECT_EQ(Count(log, "gesture drag end"), 1u) << log;
    }
}

}  // namespace QS_FILE_ID
