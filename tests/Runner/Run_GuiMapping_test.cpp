// Window points in GUI space through the real runner in a real window:
// quillstep_plain runs on an X server of its own and gets real pointer input
// (the X test extension): the left button goes down at (200, 150) of its
// 640 x 480 window, is held there until a drag starts, moves 10 pixels right
// and comes up. Every reader of GUI space (the gestures' GUI position and
// difference, device_mouse_x_to_gui / _y, the virtual keys' hit test) sees
// the point through the one window-to-GUI mapping, whatever the GUI size or
// mode and whether a view scales the room; the room and window readers do not.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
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

// Waits for the window and the game's "ready", then: the pointer to
// (200, 150) until the game has seen it there, the button down until a
// drag has started and the key under it is pressed, the pointer to
// (210, 150) until the drag has moved and the key there is pressed, the
// button up. Each wait is for what the game says; a key that never comes
// (a hit test that maps wrongly) is given up after a minute, so that the
// run ends and the test says which key is missing.
const std::string kDrag = std::string(testgames::kXWindowTools) + R"(from Xlib.ext import xtest
d = connect(sys.argv[1])
pid = int(sys.argv[2])
window = shown_window(d, pid, 'ready')
root = d.screen().root
def until(word):
    while not said(word):
        missing(d, pid)
        time.sleep(0.05)
def pressed(key):
    end = time.monotonic() + 60
    while not said('key ' + key) and time.monotonic() < end:
        missing(d, pid)
        time.sleep(0.05)
def move(x, y):
    at = root.translate_coords(window, x, y)
    xtest.fake_input(d, X.MotionNotify, x=at.x, y=at.y)
    d.sync()
move(200, 150)
until('pointer 200,150')
xtest.fake_input(d, X.ButtonPress, 1)
d.sync()
until('drag start')
pressed('A')
move(210, 150)
until('dragging')
pressed('B')
xtest.fake_input(d, X.ButtonRelease, 1)
d.sync()
print('released')
)";

std::string N(double value) { return Number(value); }

std::string Field(const std::string& key)
{
    return Call("ds_map_find_value", {"pushb @event_data\n", Text(key)});
}

// "<tag> pos .. rawpos .. guipos .. diff .. rawdiff .. guidiff .. togui .. window ..":
// the event's map beside what the device readers say in the same event.
std::string GestureLine(const std::string& tag)
{
    std::vector<std::string> values;
    for (const char* key : {"pos", "rawpos", "guipos", "diff", "rawdiff", "guidiff"})
        values.insert(values.end(), {Text(key), Field(std::string(key) + "X"), Field(std::string(key) + "Y")});
    values.insert(values.end(), {Text("togui"), Call("device_mouse_x_to_gui", {N(0)}),
                                 Call("device_mouse_y_to_gui", {N(0)}), Text("window"),
                                 Call("window_mouse_get_x", {}), Call("window_mouse_get_y", {})});
    return Do("show_debug_message", {Text(tag + " ") + SpaceJoined(values) + "add.v.v\n"});
}

// A mapping of window pixels that scales both axes alike and then moves.
struct Affine {
    double scale, offsetX, offsetY;
    double X(double x) const { return x * scale + offsetX; }
    double Y(double y) const { return y * scale + offsetY; }
};

std::string Digits(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string Pair(const std::string& key, double x, double y) { return key + " " + Digits(x) + " " + Digits(y); }

// The line a drag start or dragging event gives for a point p with previous
// point q (both window pixels): room and GUI points through their mappings,
// differences through the scale alone.
std::string Expected(const std::string& tag, const Affine& room, const Affine& gui, int px, int py, int qx, int qy)
{
    return tag + " " + Pair("pos", room.X(px), room.Y(py)) + " " + Pair("rawpos", px, py) + " " +
           Pair("guipos", gui.X(px), gui.Y(py)) + " " + Pair("diff", (px - qx) * room.scale, (py - qy) * room.scale) +
           " " + Pair("rawdiff", px - qx, py - qy) + " " +
           Pair("guidiff", (px - qx) * gui.scale, (py - qy) * gui.scale) + " " +
           Pair("togui", gui.X(px), gui.Y(py)) + " " + Pair("window", px, py) + "\n";
}
}  // namespace

TEST(RunGuiMapping, EveryReaderOfGuiSpaceMapsTheWindowThroughTheGuiSizeWhateverTheView)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    const struct {
        const char* name;
        std::string set;  // create-event code that sets the GUI space
        Affine gui;       // window to GUI
    } guis[] = {
        {"GUI the window's size", Do("display_set_gui_size", {N(640), N(480)}), {1, 0, 0}},
        {"GUI twice the window's size", Do("display_set_gui_size", {N(1280), N(960)}), {2, 0, 0}},
        {"GUI half the window's size", Do("display_set_gui_size", {N(320), N(240)}), {0.5, 0, 0}},
        // drawn at twice its size, its corner at (40, 20) of the window
        {"GUI maximised at scale 2, moved by (40, 20)",
         Do("display_set_gui_maximise", {N(2), N(2), N(40), N(20)}),
         {0.5, -20, -10}},
    };
    const struct {
        const char* name;
        bool view;
        Affine room;  // window to room
    } views[] = {
        {"no view", false, {1, 0, 0}},
        // (100, 50, 320 x 240) of the room on the whole window
        {"a view that doubles the room", true, {0.5, 100, 50}},
    };
    for (const auto& g : guis) {
        for (const auto& v : views) {
            SCOPED_TRACE(std::string(g.name) + ", " + v.name);
            // A key of a 1 x 1 entry at each GUI point the pointer is held at.
            const int ax = static_cast<int>(g.gui.X(200)), ay = static_cast<int>(g.gui.Y(150));
            const int bx = static_cast<int>(g.gui.X(210)), by = ay;
            testgames::BytecodeGameParts game;
            game.layerMode = true;  // a game that has gestures
            game.windowWidth = 640;
            game.windowHeight = 480;
            game.roomSpeed = 60;
            if (v.view) {
                gamedata::RoomViewEntry view;
                view.viewX = 100, view.viewY = 50, view.viewWidth = 320, view.viewHeight = 240;
                game.views = {view};
            }
            const int32_t create = game.code.Add(
                "gml_Object_obj_main_Create_0",
                g.set + Do("virtual_key_add", {N(ax), N(ay), N(1), N(1), N('A')}) +
                    Do("virtual_key_add", {N(bx), N(by), N(1), N(1), N('B')}) + Set("shown", Text("")) +
                    Do("show_debug_message", {Text("ready")}));
            const std::string pointer =
                Text("pointer ") + Call("string", {Call("window_mouse_get_x", {})}) + "add.v.v\n" + Text(",") +
                "add.v.v\n" + Call("string", {Call("window_mouse_get_y", {})}) + "add.v.v\n";
            const auto keyLine = [](char key) {
                const std::string label = NewLabel("key");
                return Call("keyboard_check_pressed", {N(key)}) + N(0) + "set.v.v gt\nbf " + label + "\n" +
                       Do("show_debug_message", {Text(std::string("key ") + key)}) + label + ":\n";
            };
            const std::string pointerLabel = NewLabel("pointer");
            const int32_t step = game.code.Add(
                "gml_Object_obj_main_Step_0",
                keyLine('A') + keyLine('B') + Set("now", pointer) + Var("now") + Var("shown") + "set.v.v eq\nbt " +
                    pointerLabel + "\n" + Do("show_debug_message", {Var("now")}) + Set("shown", Var("now")) +
                    pointerLabel + ":\n");
            const int32_t dragStart = game.code.Add("gml_Object_obj_main_Gesture_66", GestureLine("drag start"));
            const int32_t dragging = game.code.Add("gml_Object_obj_main_Gesture_67", GestureLine("dragging"));
            const int32_t dragEnd = game.code.Add("gml_Object_obj_main_Gesture_68",
                                                  GestureLine("drag end") + Do("game_end", {}));
            ASSERT_GE(create, 0) << game.code.Error();
            ASSERT_GE(step, 0) << game.code.Error();
            ASSERT_GE(dragStart, 0) << game.code.Error();
            ASSERT_GE(dragging, 0) << game.code.Error();
            ASSERT_GE(dragEnd, 0) << game.code.Error();
            game.events[0] = {{0, create}};
            game.events[3] = {{0, step}};
            game.events[13] = {{66, dragStart}, {67, dragging}, {68, dragEnd}};
            TempFolder dir;
            dir.Write("drag.py", kDrag);
            const testgames::XWindowRun window =
                testgames::RunInXWindow(dir, testgames::WriteBytecodeGame(game), "/usr/bin/python3 drag.py :$n $r");
            if (!window.skipped.empty()) GTEST_SKIP() << window.skipped;
            const std::string& log = window.log;
            ASSERT_NE(window.run.output.find("released"), std::string::npos)
                << window.run.Describe() << window.output << log;
            EXPECT_NE(window.run.output.find("exit 0"), std::string::npos) << window.run.Describe() << window.output;

            const std::string due[] = {
                Expected("drag start", v.room, g.gui, 200, 150, 200, 150),
                Expected("dragging", v.room, g.gui, 210, 150, 200, 150),
            };
            for (const std::string& line : due) EXPECT_NE(log.find(line), std::string::npos) << line << log;
            EXPECT_NE(log.find("key A\n"), std::string::npos) << "the entry at GUI " << ax << "," << ay << "\n" << log;
            EXPECT_NE(log.find("key B\n"), std::string::npos) << "the entry at GUI " << bx << "," << by << "\n" << log;
        }
    }
}

}  // namespace QS_FILE_ID
