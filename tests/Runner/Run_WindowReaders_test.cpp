// Every reader of the pointer and of the window's geometry against every
// state the window can be in, through the real runner in a real window:
// quillstep_plain runs a game on an X server of its own (1024 x 768, no
// window manager) and goes through the states of a table one after the
// other. For each state the game sets up its own part (a size, full screen,
// a GUI size, size limits) and, once the window shows what the game set up
// (the X server shows a new place before the runner's change of the window is
// through; the game sees it only once it is), says "<ready n>"; the test then
// resizes the window where a user would, waits for the X server to show the
// window as expected, places the pointer and makes the file go<n> in the
// save area.
// The game, having seen the file, waits until the window's client size and
// the pointer's client position are what the test set (at most kMatchSteps
// steps), then lets kSettleSteps more steps pass, so that a resize countdown
// and the next drawn frame are behind it, reports every reader as
// "cell <n> <reader> <value>" and says "<done n>". Each step waits for the
// other's word or file: a slow machine only makes the run longer. The
// expected values are worked out below from the window, view and GUI
// mappings (room, view and GUI coordinates of a client point).
//
// Run alone: ctest -L unit -R RunWindowReaders in build/asan, or
// quillstep_tests --gtest_filter='RunWindowReaders.*'
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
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

constexpr int kScreenWidth = 1024, kScreenHeight = 768;  // the screen of RunInXWindow's X server
// Steps after the window and the pointer are seen as set: past a resize's
// countdown of 10 steps and one drawn frame after it, whose view ports the
// mouse mapping reads.
constexpr int kSettleSteps = 20;
// Steps the game looks for the window and the pointer as set before it
// reports what it has (a reader that never shows them fails its cells).
constexpr int kMatchSteps = 300;

struct View {
    int x, y, width, height;                  // in the room
    int portX, portY, portWidth, portHeight;  // in the application surface
};

struct Gui {
    int width = -1, height = -1;  // display_set_gui_size; -1: not set
    bool maximise = false;        // display_set_gui_maximise with these scales and offsets
    float xScale = 1, yScale = 1;
    std::optional<float> xOffset, yOffset;
};

struct State {
    std::string name;
    std::string act;       // game code that sets the state up as it begins
    std::string userSize;  // "WxH": the test resizes the window to it as a user would
    int width, height;     // the client size the state gives
    int x, y;              // and the client area's place on the screen
    bool fullScreen;
    Gui gui;
    std::vector<std::pair<int, int>> points;  // where the pointer is placed, in client pixels
};

struct WindowGame {
    const char* name;
    // The game's window starts at the room's size, and the application
    // surface keeps that size throughout (the game never resizes it).
    int roomWidth, roomHeight;
    bool keepAspect;
    std::vector<View> views;  // the room's views (on when any)
    bool caption;             // the first state sets a caption and an application title
    std::vector<State> states;
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Centred on the screen: ((screen width - width) / 2, (screen height - height) / 2).
std::pair<int, int> Centred(int width, int height)
{
    return {(kScreenWidth - width) / 2, (kScreenHeight - height) / 2};
}

struct Rect {
    int left, top, right, bottom;
};

// Where the application surface is drawn in the window (the back buffer is
// the client area in every state here): all of it, or with the aspect kept
// the surface's aspect centred in it.
Rect SurfaceRect(const WindowGame& g, const State& s)
{
    const int w = s.width, h = s.height;
    if (!g.keepAspect) return {0, 0, w, h};
    const float a = float(g.roomWidth) / float(g.roomHeight);
    if (h > w / a) {
        const float drawn = float(g.roomHeight) / float(g.roomWidth) * float(w);
        const int top = int(std::trunc((float(h) - drawn) * 0.5f));
        return {0, top, w, int(std::trunc(float(top) + drawn))};
    }
    const int left = int(std::trunc((float(w) - float(h) * a) * 0.5f));
    return {left, 0, int(std::trunc(float(left) + float(h) * a)), h};
}

struct Mapped {
    int x, y;
    std::string how;
};

// A client point less the letterbox offset (x', y') to the room through one
// view: the point in the application surface, less the port's corner, scaled
// from the port to the view rectangle.
Mapped PortToRoom(const WindowGame& g, const State& s, const Rect& r, size_t index, int x, int y)
{
    const View& v = g.views[index];
    int left = g.views[0].portX, top = g.views[0].portY, right = 0, bottom = 0;
    for (const View& o : g.views) {
        left = std::min(left, o.portX);
        top = std::min(top, o.portY);
        right = std::max(right, o.portX + o.portWidth);
        bottom = std::max(bottom, o.portY + o.portHeight);
    }
    const float xScale = float(g.roomWidth) / float(right - left), yScale = float(g.roomHeight) / float(bottom - top);
    const int px = int(std::trunc(double(g.roomWidth) / (s.width - 2 * r.left) / xScale * x)) - v.portX;
    const int py = int(std::trunc(double(g.roomHeight) / (s.height - 2 * r.top) / yScale * y)) - v.portY;
    const double dx = double(px) * v.width / v.portWidth, dy = double(py) * v.height / v.portHeight;
    return {int(std::nearbyint(v.x + dx)), int(std::nearbyint(v.y + dy)),
            Format("view %zu: p = trunc(surface / (client - 2 x margin) / port scale x (x', y')) - port corner = "
                   "trunc(%d / (%d - 2 x %d) / %g x %d) - %d, trunc(%d / (%d - 2 x %d) / %g x %d) - %d = (%d, %d); "
                   "nearest(view corner + p x view size / port size) = nearest(%d + %d x %d / %d), "
                   "nearest(%d + %d x %d / %d)",
                   index, g.roomWidth, s.width, r.left, xScale, x, v.portX, g.roomHeight, s.height, r.top, yScale, y,
                   v.portY, px, py, v.x, px, v.width, v.portWidth, v.y, py, v.height, v.portHeight)};
}

// A client point to the room: through the views (the highest one whose view
// rectangle holds the point it maps to, else the lowest), or without views
// scaled from the surface's part of the window to the room.
Mapped WindowToRoom(const WindowGame& g, const State& s, int x, int y)
{
    const Rect r = SurfaceRect(g, s);
    const int x1 = x - r.left, y1 = y - r.top;
    const std::string less = Format("(x', y') = (%d - %d, %d - %d); ", x, r.left, y, r.top);
    if (g.views.empty()) {
        const int w = s.width - 2 * r.left, h = s.height - 2 * r.top;
        return {int(std::trunc(double(x1) * g.roomWidth / w)), int(std::trunc(double(y1) * g.roomHeight / h)),
                less + Format("trunc(x' x room width / (client - 2 x margin)) = trunc(%d x %d / %d), "
                              "trunc(%d x %d / %d)",
                              x1, g.roomWidth, w, y1, g.roomHeight, h)};
    }
    for (size_t i = g.views.size(); i-- > 0;) {
        Mapped m = PortToRoom(g, s, r, i, x1, y1);
        const View& v = g.views[i];
        if (m.x >= v.x && m.x < v.x + v.width && m.y >= v.y && m.y < v.y + v.height) {
            m.how = less + "the highest view holding it, " + m.how;
            return m;
        }
    }
    Mapped m = PortToRoom(g, s, r, 0, x1, y1);
    m.how = less + "no view holds it: the lowest view's, " + m.how;
    return m;
}

// A client point to the GUI layer through the inverse of the GUI view matrix.
Mapped WindowToGui(const WindowGame& g, const State& s, int x, int y)
{
    const Rect r = SurfaceRect(g, s);
    const Gui& gui = s.gui;
    float xScale, yScale, xOffset, yOffset;
    if (gui.maximise) {
        xScale = gui.xScale;
        yScale = gui.yScale;
        xOffset = -std::floor(float(s.width) * 0.5f) + gui.xOffset.value_or(0);
        yOffset = -std::floor(float(s.height) * 0.5f) + gui.yOffset.value_or(0);
    } else {
        xScale = gui.width < 0 ? 1.0f : float(r.right - r.left) / float(gui.width);
        yScale = gui.height < 0 ? 1.0f : float(r.bottom - r.top) / float(gui.height);
        xOffset = -std::floor(float(r.right - r.left) * 0.5f);
        yOffset = -std::floor(float(r.bottom - r.top) * 0.5f);
    }
    const float m12 = -(float(s.width) * 0.5f + xOffset) / xScale;
    const float m13 = -(float(s.height) * 0.5f + yOffset) / yScale;
    const float gx = float(x) * (1.0f / xScale) + m12, gy = float(y) * (1.0f / yScale) + m13;
    return {int(std::floor(gx)), int(std::floor(gy)),
            Format("floor(x / scale - (client / 2 + offset) / scale) with scale (%g, %g), offset (%g, %g): "
                   "floor(%d / %g - (%d / 2 + %g) / %g), floor(%d / %g - (%d / 2 + %g) / %g)",
                   xScale, yScale, xOffset, yOffset, x, xScale, s.width, xOffset, xScale, y, yScale, s.height,
                   yOffset, yScale)};
}

struct Cell {
    std::string reader;  // as the game reports it
    std::string code;    // game code leaving the reader's value on the stack
    std::string expected;
    std::string formula;
};

std::string Digits(int value) { return std::to_string(value); }

// The cells of one pointer position in one state.
std::vector<Cell> Cells(const WindowGame& g, const State& s, int px, int py)
{
    std::vector<Cell> cells;
    const auto add = [&](const std::string& reader, const std::string& code, const std::string& expected,
                         const std::string& formula) { cells.push_back({reader, code, expected, formula}); };
    const auto call = [](const char* name, std::vector<std::string> args = {}) { return Call(name, args); };
    const std::string device0 = Number(0), device1 = Number(1);

    add("window_mouse_get_x", call("window_mouse_get_x"), Digits(px), "the pointer's client x");
    add("window_mouse_get_y", call("window_mouse_get_y"), Digits(py), "the pointer's client y");
    add("display_mouse_get_x", call("display_mouse_get_x"), Digits(s.x + px),
        Format("client x on the screen + pointer = %d + %d", s.x, px));
    add("display_mouse_get_y", call("display_mouse_get_y"), Digits(s.y + py),
        Format("client y on the screen + pointer = %d + %d", s.y, py));
    const std::string place = s.fullScreen ? "full screen: the client area of the screen's size, centred"
                                           : "where the state puts the client area";
    add("window_get_x", call("window_get_x"), Digits(s.x), place);
    add("window_get_y", call("window_get_y"), Digits(s.y), place);
    add("window_get_width", call("window_get_width"), Digits(s.width), "the client width");
    add("window_get_height", call("window_get_height"), Digits(s.height), "the client height");
    add("window_get_fullscreen", call("window_get_fullscreen"), Digits(s.fullScreen), "the full-screen flag");
    add("display_get_width", call("display_get_width"), Digits(kScreenWidth), "the screen's width");
    add("display_get_height", call("display_get_height"), Digits(kScreenHeight), "the screen's height");

    const Rect r = SurfaceRect(g, s);
    const std::string rectHow =
        g.keepAspect ? Format("the %d x %d surface's aspect centred in %d x %d", g.roomWidth, g.roomHeight, s.width,
                              s.height)
                     : Format("the whole back buffer, %d x %d", s.width, s.height);
    const int corners[4] = {r.left, r.top, r.right, r.bottom};
    for (int i = 0; i < 4; ++i)
        add(Format("application_get_position[%d]", i),
            call("array_get", {call("application_get_position"), Number(i)}), Digits(corners[i]), rectHow);
    const std::string surface = "pushb @application_surface\n";
    add("surface_get_width(application_surface)", call("surface_get_width", {surface}), Digits(g.roomWidth),
        "the size the surface was made at, the game window's first size");
    add("surface_get_height(application_surface)", call("surface_get_height", {surface}), Digits(g.roomHeight),
        "the size the surface was made at, the game window's first size");
    add("display_get_gui_width", call("display_get_gui_width"), Digits(s.gui.width >= 0 ? s.gui.width : s.width),
        s.gui.width >= 0 ? "the GUI width set" : "no GUI width set: the back buffer's width");
    add("display_get_gui_height", call("display_get_gui_height"),
        Digits(s.gui.height >= 0 ? s.gui.height : s.height),
        s.gui.height >= 0 ? "the GUI height set" : "no GUI height set: the back buffer's height");

    const Mapped room = WindowToRoom(g, s, px, py);
    const std::pair<const char*, std::string> roomX[] = {
        {"mouse_x", "pushb @mouse_x\n"},
        {"device_mouse_x(0)", call("device_mouse_x", {device0})},
        {"window_views_mouse_get_x", call("window_views_mouse_get_x")}};
    const std::pair<const char*, std::string> roomY[] = {
        {"mouse_y", "pushb @mouse_y\n"},
        {"device_mouse_y(0)", call("device_mouse_y", {device0})},
        {"window_views_mouse_get_y", call("window_views_mouse_get_y")}};
    for (const auto& [reader, code] : roomX) add(reader, code, Digits(room.x), room.how);
    for (const auto& [reader, code] : roomY) add(reader, code, Digits(room.y), room.how);
    // Device 1 gets no input here: its position stays at the client's corner.
    const Mapped corner = WindowToRoom(g, s, 0, 0);
    add("device_mouse_x(1)", call("device_mouse_x", {device1}), Digits(corner.x), "(0, 0): " + corner.how);
    add("device_mouse_y(1)", call("device_mouse_y", {device1}), Digits(corner.y), "(0, 0): " + corner.how);

    const Rect margins = SurfaceRect(g, s);
    for (size_t v = 0; v < g.views.size(); ++v) {
        const Mapped m = PortToRoom(g, s, margins, v, px - margins.left, py - margins.top);
        const std::string how = Format("(x', y') = (%d - %d, %d - %d); ", px, margins.left, py, margins.top) + m.how;
        const std::string index = Number(double(v));
        add(Format("window_view_mouse_get_x(%zu)", v), call("window_view_mouse_get_x", {index}), Digits(m.x), how);
        add(Format("window_view_mouse_get_y(%zu)", v), call("window_view_mouse_get_y", {index}), Digits(m.y), how);
    }

    const Mapped gui = WindowToGui(g, s, px, py);
    add("device_mouse_x_to_gui(0)", call("device_mouse_x_to_gui", {device0}), Digits(gui.x), gui.how);
    add("device_mouse_y_to_gui(0)", call("device_mouse_y_to_gui", {device0}), Digits(gui.y), gui.how);

    if (g.caption)
        add("window_get_caption", call("window_get_caption"), "before",
            "the caption window_set_caption stored; set_application_title only titles the window");
    return cells;
}

std::string Say(const std::string& word) { return Do("show_debug_message", {Text(word)}); }

// The pointer positions of every state in order, numbered from 1.
struct Point {
    const State* state;
    bool first;  // the state's first point: the game sets the state up
    int x, y;
};

std::vector<Point> Points(const WindowGame& g)
{
    std::vector<Point> points;
    for (const State& s : g.states)
        for (size_t i = 0; i < s.points.size(); ++i)
            points.push_back({&s, i == 0, s.points[i].first, s.points[i].second});
    return points;
}

// The step event: point n's block runs while global p is n, in stages:
// 0 set the state up; 4 wait until the window shows the state's size and
// place (a state the user sizes is ready at once), as the runner's own change
// of the window is wholly behind it then, and say "<ready n>"; 1 wait for the
// file go<n>; 2 wait until the window and the pointer are seen as set; 3 let
// the settling steps pass, report and go on to the next point. The game ends
// after the last.
std::string StepCode(const WindowGame& g)
{
    const std::vector<Point> points = Points(g);
    std::string code;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const std::string n = std::to_string(i + 1), next = "next" + n + "\n";
        const auto is = [](const std::string& value, double than, const std::string& otherwise) {
            return value + Number(than) + "set.v.v eq\nbf " + otherwise + "\n";
        };
        // Goes on when the window shows the state (or after kMatchSteps steps,
        // whose cells then show what it has instead), else to the next step.
        const auto applied = [&](const State& s, const std::string& n) {
            if (!s.userSize.empty()) return std::string();
            return is(Call("window_get_x", {}), s.x, "late" + n) + is(Call("window_get_y", {}), s.y, "late" + n) +
                   is(Call("window_get_width", {}), s.width, "late" + n) +
                   is(Call("window_get_height", {}), s.height, "late" + n) + "b shows" + n + "\n" +
                   "late" + n + ":\n" + Var("t") + Number(kMatchSteps) + "set.v.v gt\nbf " + next +
                   "shows" + n + ":\n";
        };
        std::string report;
        for (const Cell& c : Cells(g, *p.state, p.x, p.y)) report += Show("cell " + n + " " + c.reader + " ", c.code);
        code += is(Var("p"), double(i + 1), "next" + n) +
                is(Var("stage"), 0, "apply" + n) + (p.first ? p.state->act : "") + Set("stage", Number(4)) +
                Set("t", Number(0)) + "b " + next +
                "apply" + n + ":\n" + is(Var("stage"), 4, "wait" + n) +
                Set("t", Var("t") + Number(1) + "add.v.v\n") + applied(*p.state, n) +
                Say("<ready " + n + ">") + Set("stage", Number(1)) + "b " + next +
                "wait" + n + ":\n" + is(Var("stage"), 1, "count" + n) +
                is(Call("file_exists", {Text("go" + n)}), 1, "next" + n) + Set("stage", Number(2)) +
                Set("t", Number(0)) + "b " + next +
                "count" + n + ":\n" + Set("t", Var("t") + Number(1) + "add.v.v\n") +
                is(Var("stage"), 2, "settle" + n) +
                is(Call("window_get_width", {}), p.state->width, "cap" + n) +
                is(Call("window_get_height", {}), p.state->height, "cap" + n) +
                is(Call("window_mouse_get_x", {}), p.x, "cap" + n) +
                is(Call("window_mouse_get_y", {}), p.y, "cap" + n) + "b seen" + n + "\n" +
                "cap" + n + ":\n" + Var("t") + Number(kMatchSteps) + "set.v.v gt\nbf " + next +
                "seen" + n + ":\n" + Set("stage", Number(3)) + Set("t", Number(0)) + "b " + next +
                "settle" + n + ":\n" + Var("t") + Number(kSettleSteps) + "set.v.v gt\nbf " + next +
                report + Say("<done " + n + ">") + Set("stage", Number(0)) +
                Set("p", Number(double(i + 2))) + "next" + n + ":\n";
    }
    return code + Var("p") + Number(double(points.size() + 1)) + "set.v.v eq\nbf over\n" +
           Do("game_end", {}) + Set("p", Number(0)) + "over:\n";
}

std::vector<uint8_t> TableGame(const WindowGame& g)
{
    testgames::BytecodeGameParts game;
    game.windowWidth = g.roomWidth;
    game.windowHeight = g.roomHeight;
    game.roomWidth = g.roomWidth;
    game.roomHeight = g.roomHeight;
    game.infoFlags = 0x40 | (g.keepAspect ? 0x10 : 0);  // sizeable, as a window the user resizes is
    game.roomSpeed = 60;
    for (const View& v : g.views) {
        gamedata::RoomViewEntry entry;
        entry.viewX = v.x;
        entry.viewY = v.y;
        entry.viewWidth = v.width;
        entry.viewHeight = v.height;
        entry.portX = v.portX;
        entry.portY = v.portY;
        entry.portWidth = v.portWidth;
        entry.portHeight = v.portHeight;
        game.views.push_back(entry);
    }
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         Set("p", Number(1)) + Set("stage", Number(0)) + Set("t", Number(0)));
    const int32_t step = game.code.Add("gml_Object_obj_main_Step_0", StepCode(g));
    EXPECT_GE(create, 0) << game.code.Error();
    EXPECT_GE(step, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    return testgames::WriteBytecodeGame(game);
}

// Goes through plan.txt (a line per point: the user's size or "-", the
// client area expected as "WxH@X,Y", the pointer's client x and y) in step
// with the game: waits for its "<ready n>", resizes the window where asked,
// waits for the window to show as expected, moves the pointer, makes go<n>
// and waits for "<done n>".
const std::string kDriveWindow = std::string(testgames::kXWindowTools) + R"(import os
from Xlib.ext import xtest
d = connect(sys.argv[1])
pid = int(sys.argv[2])
plan = [line.split() for line in open('plan.txt').read().splitlines() if line]
def wait_said(word):
    while not said(word):
        if ended(pid):
            print('the game never said ' + word)
            return False
        time.sleep(0.02)
    return True
window = shown_window(d, pid, '<ready 1>')
root = d.screen().root
def shown():
    g = window.get_geometry()
    at = root.translate_coords(window, 0, 0)
    return '%dx%d@%d,%d' % (g.width, g.height, at.x, at.y)
os.makedirs('save/Game', exist_ok=True)
before = None
for n, (user, expected, x, y) in enumerate(plan, 1):
    if not wait_said('<ready %d>' % n):
        break
    if user != '-':
        w, h = (int(v) for v in user.split('x'))
        window.configure(width=w, height=h)
        d.sync()
    # A window that should change is waited for; one that should stay as it
    # is is taken as it is.
    while expected != before and shown() != expected:
        missing(d, pid)
        time.sleep(0.05)
    before = expected
    print('point %d: window %s, expected %s' % (n, shown(), expected))
    # The pointer moves as a pointing device moves it (on the screen, to
    # the client point wherever the window is), twice, so that the window
    # sees a move to the point wherever the pointer was before.
    at = root.translate_coords(window, int(x), int(y))
    for dx in (1 if at.x == 0 else -1, 0):
        xtest.fake_input(d, X.MotionNotify, x=at.x + dx, y=at.y)
        d.sync()
    open('save/Game/go%d' % n, 'w').close()
    if not wait_said('<done %d>' % n):
        break
)";

struct Outcome {
    testgames::XWindowRun window;
    std::map<std::string, std::string> reported;  // "<n> <reader>" -> value
};

Outcome RunTable(const WindowGame& g)
{
    TempFolder dir;
    std::string plan;
    for (const Point& p : Points(g)) {
        const State& s = *p.state;
        plan += (p.first && !s.userSize.empty() ? s.userSize : "-") +
                Format(" %dx%d@%d,%d %d %d\n", s.width, s.height, s.x, s.y, p.x, p.y);
    }
    dir.Write("plan.txt", plan);
    dir.Write("drive.py", kDriveWindow);
    Outcome out;
    out.window =
        testgames::RunInXWindow(dir, TableGame(g), "/usr/bin/python3 drive.py :$n $r; kill -TERM $r 2>/dev/null");
    const std::string& log = out.window.log;
    for (size_t at = log.find("cell "); at != std::string::npos; at = log.find("cell ", at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
        const size_t space = line.rfind(' ');
        if (space != std::string::npos) out.reported[line.substr(0, space)] = line.substr(space + 1);
    }
    return out;
}

bool Same(const std::string& got, const std::string& expected)
{
    char* end = nullptr;
    const double a = std::strtod(got.c_str(), &end);
    if (got.empty() || *end) return got == expected;
    return a == std::strtod(expected.c_str(), nullptr);
}

State Windowed(std::string name, std::string act, std::string userSize, int width, int height,
               std::pair<int, int> at, Gui gui, std::vector<std::pair<int, int>> points)
{
    return {std::move(name), std::move(act), std::move(userSize), width, height, at.first, at.second, false,
            gui, std::move(points)};
}

State FullScreen(Gui gui, std::vector<std::pair<int, int>> points)
{
    return {"full screen", Do("window_set_fullscreen", {Number(1)}), "", kScreenWidth, kScreenHeight,
            0, 0, true, gui, std::move(points)};
}

std::string SetSize(int width, int height) { return Do("window_set_size", {Number(width), Number(height)}); }

Gui GuiSize(int width, int height)
{
    Gui gui;
    gui.width = width;
    gui.height = height;
    return gui;
}

std::string SetGuiSize(int width, int height)
{
    return Do("display_set_gui_size", {Number(width), Number(height)});
}

std::vector<WindowGame> Table()
{
    const std::string windowed = Do("window_set_fullscreen", {Number(0)});
    Gui maximised;
    maximised.maximise = true;
    maximised.xScale = maximised.yScale = 2;
    maximised.xOffset = 10;
    maximised.yOffset = 20;
    // A 640 x 480 room in a window whose aspect is not kept.
    WindowGame plain{"a 640 x 480 room, the aspect not kept", 640, 480, false, {}, true, {}};
    plain.states = {
        Windowed("the first size",
                 Do("window_set_caption", {Text("before")}) + Do("set_application_title", {Text("t")}), "", 640, 480,
                 Centred(640, 480), {}, {{401, 241}}),
        Windowed("after window_set_size(800, 480)", SetSize(800, 480), "", 800, 480, Centred(800, 480), {},
                 {{401, 241}, {799, 479}}),
        Windowed("after a user's resize to 700 x 500", "", "700x500", 700, 500, Centred(800, 480), {}, {{351, 251}}),
        Windowed("after window_center", Do("window_center", {}), "", 700, 500, Centred(700, 500), {}, {{351, 251}}),
        Windowed("after display_set_gui_maximise(2, 2, 10, 20)",
                 Do("display_set_gui_maximise", {Number(2), Number(2), Number(10), Number(20)}), "", 700, 500,
                 Centred(700, 500), maximised, {{351, 251}}),
        Windowed("after display_set_gui_size(320, 240)", SetGuiSize(320, 240), "", 700, 500, Centred(700, 500),
                 GuiSize(320, 240), {{351, 251}}),
        FullScreen(GuiSize(320, 240), {{513, 385}}),
        Windowed("full screen off: the size before it, centred", windowed, "", 700, 500, Centred(700, 500),
                 GuiSize(320, 240), {{351, 251}}),
        Windowed("a maximum of 600 x 400, then a user's resize to 900 x 700",
                 Do("window_set_max_width", {Number(600)}) + Do("window_set_max_height", {Number(400)}),
                 "900x700", 600, 400, Centred(700, 500), GuiSize(320, 240), {{301, 201}}),
    };
    // A 640 x 320 room whose aspect is kept: a window of another aspect
    // shows it with margins.
    WindowGame kept{"a 640 x 320 room, the aspect kept", 640, 320, true, {}, false, {}};
    kept.states = {
        Windowed("the first size", "", "", 640, 320, Centred(640, 320), {}, {{401, 161}}),
        Windowed("after window_set_size(800, 320)", SetSize(800, 320), "", 800, 320, Centred(800, 320), {},
                 {{401, 161}, {41, 101}}),
        Windowed("after a user's resize to 700 x 500", "", "700x500", 700, 500, Centred(800, 320), {},
                 {{351, 251}, {351, 41}}),
        Windowed("after display_set_gui_size(320, 160)", SetGuiSize(320, 160), "", 700, 500, Centred(800, 320),
                 GuiSize(320, 160), {{351, 251}}),
        FullScreen(GuiSize(320, 160), {{513, 385}}),
        Windowed("full screen off: the size before it, centred", windowed, "", 700, 500, Centred(700, 500),
                 GuiSize(320, 160), {{351, 251}}),
    };
    // The same room seen through two views side by side whose ports are
    // half the window each, and whose view rectangles are of other sizes.
    WindowGame views{"a 640 x 320 room through two views, the aspect kept", 640, 320, true,
                     {{100, 40, 160, 160, 0, 0, 320, 320}, {300, 100, 320, 160, 320, 0, 320, 320}}, false, {}};
    views.states = {
        Windowed("the first size", "", "", 640, 320, Centred(640, 320), {}, {{162, 102}, {482, 302}}),
        Windowed("after window_set_size(800, 400)", SetSize(800, 400), "", 800, 400, Centred(800, 400), {},
                 {{203, 128}, {603, 378}}),
        Windowed("after a user's resize to 800 x 320", "", "800x320", 800, 320, Centred(800, 400), {},
                 {{242, 102}, {562, 302}, {40, 100}}),
    };
    return {plain, kept, views};
}
}  // namespace

// The table: each setup runs in one runner process of its own, the three
// side by side; every cell that differs from what the mappings give is
// reported as "reader / state: got X, expected Y (formula)".
TEST(RunWindowReaders, EveryPointerAndWindowReaderInEveryWindowState)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    const std::vector<WindowGame> table = Table();
    std::vector<Outcome> outcomes(table.size());
    std::vector<std::thread> runs;
    for (size_t i = 0; i < table.size(); ++i) runs.emplace_back([&, i] { outcomes[i] = RunTable(table[i]); });
    for (std::thread& run : runs) run.join();
    for (size_t i = 0; i < table.size(); ++i) {
        const WindowGame& g = table[i];
        const Outcome& out = outcomes[i];
        if (!out.window.skipped.empty()) GTEST_SKIP() << out.window.skipped;
        const std::vector<Point> points = Points(g);
        bool missing = false;
        for (size_t n = 0; n < points.size(); ++n) {
            const Point& p = points[n];
            for (const Cell& c : Cells(g, *p.state, p.x, p.y)) {
                const auto it = out.reported.find(std::to_string(n + 1) + " " + c.reader);
                const std::string got = it == out.reported.end() ? "<not reported>" : it->second;
                missing |= it == out.reported.end();
                if (!Same(got, c.expected))
                    ADD_FAILURE() << c.reader << " / " << g.name << ", " << p.state->name << ", pointer at (" << p.x
                                  << ", " << p.y << "): got " << got << ", expected " << c.expected << " ("
                                  << c.formula << ")";
            }
        }
        if (missing) ADD_FAILURE() << g.name << ": the run did not report every cell\n" << out.window.run.Describe()
                                   << out.window.output << out.window.log;
    }
}

}  // namespace QS_FILE_ID
