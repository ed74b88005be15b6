// The application surface, views drawn into surfaces, the window's size and
// the GUI size, seen by game files run through the real runner: each game
// prints what it observes frame by frame and the checks compare.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace gamecode;

namespace {

// 0xFEEEDEAD read as a signed number: the id before the surface is made.
const std::string kNoSurface = "-17899859";
const std::string kRed = "255";  // c_red as surface_getpixel answers it

// One game of one 640 x 360 room (the window's size, so also the back
// buffer's): code for its create event, its room
// creation code, and code for given frames of its step, draw, post-draw and
// GUI events. Frame n is the instance's n-th step and the draw that follows
// it; the game ends in step endStep.
struct SurfaceGame {
    std::string create;
    std::string roomCode;
    std::map<int, std::string> steps, draws, postDraws, guis;
    std::vector<gamedata::RoomViewEntry> views;
    int endStep = 8;
};

// The counter of frames lives in the instance's first variable.
const char* const kCount = "push.v self.100000\n";

std::string AtFrame(const std::map<int, std::string>& frames, const std::string& label)
{
    std::string code;
    for (const auto& [frame, body] : frames) {
        const std::string skip = label + std::to_string(frame);
        code += kCount + Number(frame) + "set.v.v eq\nbf " + skip + "\n" + body + skip + ":\n";
    }
    return code;
}

// show_debug_message("RESULT " + tag + " " + string(value)).
std::string Out(const std::string& tag, const std::string& value)
{
    return Show("RESULT " + tag + " ", value);
}

std::string App()
{
    return "pushb @application_surface\n";
}

// The usual sightings of the application surface: id, exists, width, height.
std::string Sight(const std::string& tag)
{
    return Out(tag + ".id", App()) + Out(tag + ".exists", Call("surface_exists", {App()})) +
           Out(tag + ".w", Call("surface_get_width", {App()})) +
           Out(tag + ".h", Call("surface_get_height", {App()}));
}

std::string Rectangle(double colour, double x1, double y1, double x2, double y2)
{
    return Do("draw_set_colour", {Number(colour)}) +
           Do("draw_rectangle", {Number(x1), Number(y1), Number(x2), Number(y2), Number(0)});
}

// Black over the whole room, then red over its top-left quarter (room
// 0..319 x 0..179), whatever size the surface drawn into has.
std::string BlackThenRedQuarter()
{
    return Rectangle(0, -10, -10, 700, 500) + Rectangle(255, 0, 0, 319, 179);
}

struct Observed {
    ProcessRun run;
    std::map<std::string, std::string> values;  // tag -> last value printed

    std::string operator[](const std::string& tag) const
    {
        const auto it = values.find(tag);
        return it == values.end() ? "<not printed>" : it->second;
    }
    bool Says(const std::string& text) const { return run.output.find(text) != std::string::npos; }
};

Observed Play(const SurfaceGame& g)
{
    testgames::BytecodeGameParts parts;
    auto add = [&](const std::string& name, const std::string& code) {
        const int32_t index = parts.code.Add(name, code);
        EXPECT_GE(index, 0) << name << ": " << parts.code.Error();
        return index;
    };
    parts.events[0] = {{0, add("gml_Object_obj_main_Create_0", Number(0) + "pop.v.v self.100000\n" + g.create)}};
    std::map<int, std::string> steps = g.steps;
    steps[g.endStep] += Do("game_end", {});
    parts.events[3] = {{0, add("gml_Object_obj_main_Step_0", kCount + Number(1) + "add.v.v\npop.v.v self.100000\n" +
                                                                 AtFrame(steps, "step"))}};
    std::vector<gamedata::EventEntry> draws;
    if (!g.draws.empty()) draws.push_back({0, add("gml_Object_obj_main_Draw_0", AtFrame(g.draws, "draw"))});
    if (!g.guis.empty()) draws.push_back({64, add("gml_Object_obj_main_Draw_64", AtFrame(g.guis, "gui"))});
    if (!g.postDraws.empty()) draws.push_back({77, add("gml_Object_obj_main_Draw_77", AtFrame(g.postDraws, "post"))});
    parts.events[8] = draws;
    if (!g.roomCode.empty()) parts.roomCode = add("gml_RoomCC_room0_Create", g.roomCode);
    parts.views = g.views;
    parts.roomHeight = 360;
    Observed seen;
    TempFolder dir;
    seen.run = testgames::RunLogged(dir, testgames::WriteBytecodeGame(parts));
    for (const std::string& line : seen.run.Lines("RESULT ")) {
        const std::string rest = line.substr(7);
        const size_t space = rest.find(' ');
        if (space == std::string::npos) continue;
        std::string value = rest.substr(space + 1);
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
        seen.values[rest.substr(0, space)] = value;
    }
    return seen;
}

struct Expect {
    const char* tag;
    std::string value;
};

void Check(const Observed& seen, const std::vector<Expect>& expected)
{
    EXPECT_EQ(seen.run.exitCode, 0) << seen.run.Describe();
    for (const Expect& e : expected) EXPECT_EQ(seen[e.tag], e.value) << e.tag << "\n" << seen.run.Describe();
}

}  // namespace

// Until the first frame is drawn there is no application surface: its id
// is the marker and nothing exists under it; the first draw makes it at
// the back buffer's 640 x 360.
TEST(RunSurfaceChecks, ApplicationSurfaceAppearsWithTheFirstDrawAtTheBackBuffersSize)
{
    SurfaceGame g;
    g.create = Sight("create");
    g.steps = {{1, Sight("step1")}, {2, Sight("step2")}, {3, Sight("step3")}};
    const Observed seen = Play(g);
    Check(seen, {{"create.id", kNoSurface}, {"create.exists", "0"}, {"create.w", "-1"},
                 {"step1.id", kNoSurface}, {"step1.exists", "0"},
                 {"step2.exists", "1"}, {"step2.w", "640"}, {"step2.h", "360"},
                 {"step3.id", seen["step2.id"]}, {"step3.w", "640"}});
    EXPECT_NE(seen["step2.id"], kNoSurface);
}

// Resizing the application surface answers 1 at once wherever it happens,
// also before the surface is made, and the next drawn frame has that size.
TEST(RunSurfaceChecks, ResizingTheApplicationSurfaceAnswersOneAndTakesEffectAtTheNextDraw)
{
    const std::string resize = Out("answer", Call("surface_resize", {App(), Number(320), Number(180)}));
    struct Case {
        const char* where;
        SurfaceGame game;
        std::vector<Expect> expected;
    };
    std::vector<Case> cases;
    {
        SurfaceGame g;
        g.create = resize;
        g.steps = {{1, Sight("step1")}, {2, Sight("step2")}};
        cases.push_back({"create event", g, {{"answer", "1"}, {"step2.w", "320"}, {"step2.h", "180"}}});
    }
    {
        SurfaceGame g;
        g.steps = {{1, resize + Sight("step1")}, {2, Sight("step2")}};
        cases.push_back({"first step", g, {{"answer", "1"}, {"step2.w", "320"}, {"step2.h", "180"}}});
    }
    {
        // A headless run ends once the room's creation code has run: only the answer.
        SurfaceGame g;
        g.roomCode = resize;
        cases.push_back({"room creation code", g, {{"answer", "1"}}});
    }
    {
        SurfaceGame g;
        g.steps = {{3, resize + Sight("same")}, {4, Sight("step4")}};
        cases.push_back({"a later step", g,
                         {{"answer", "1"}, {"same.w", "640"}, {"same.h", "360"}, {"step4.w", "320"},
                          {"step4.h", "180"}}});
    }
    {
        // Back to the original size, later again.
        SurfaceGame g;
        g.steps = {{2, resize},
                   {3, Out("again", Call("surface_resize", {App(), Number(640), Number(360)}))},
                   {4, Sight("step4")}};
        cases.push_back({"resized back", g, {{"answer", "1"}, {"again", "1"}, {"step4.w", "640"}, {"step4.h", "360"}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const Observed seen = Play(c.game);
        Check(seen, c.expected);
        EXPECT_FALSE(seen.Says("Surface does not exist")) << seen.run.Describe();
    }
}

// The checks of its arguments come first, also for the application surface.
TEST(RunSurfaceChecks, ResizingTheApplicationSurfaceToABadSizeIsRefused)
{
    SurfaceGame g;
    g.steps = {{2, Do("surface_resize", {App(), Number(100), Number(0)}) +
                       Do("surface_resize", {App(), Number(8193), Number(10)})},
               {3, Sight("step3")}};
    const Observed seen = Play(g);
    Check(seen, {{"step3.w", "640"}, {"step3.h", "360"}});
    EXPECT_TRUE(seen.Says("Invalid surface dimensions")) << seen.run.Describe();
}

// A 320 x 180 application surface holds the room at half size and is
// stretched over the whole 640 x 360 window.
TEST(RunSurfaceChecks, ASmallerApplicationSurfaceHoldsTheRoomScaledAndIsDrawnOverTheWindow)
{
    const std::string pixelsOfApp =
        Out("app.100.60", Call("surface_getpixel", {App(), Number(100), Number(60)})) +
        Out("app.200.120", Call("surface_getpixel", {App(), Number(200), Number(120)}));
    const std::string pixelsOfScreen = Out("screen.300.160", Call("draw_getpixel", {Number(300), Number(160)})) +
                                       Out("screen.340.200", Call("draw_getpixel", {Number(340), Number(200)}));
    struct Case {
        const char* what;
        bool resize;
        std::string app200;  // room (400, 240) on the small surface, room (200, 120) on the full one
    };
    for (const Case& c : {Case{"resized to 320 x 180", true, "0"}, Case{"kept at 640 x 360", false, kRed}}) {
        SCOPED_TRACE(c.what);
        SurfaceGame g;
        g.steps = {{5, pixelsOfApp}};
        if (c.resize) g.steps[2] = Do("surface_resize", {App(), Number(320), Number(180)});
        g.draws = {{3, BlackThenRedQuarter()}, {4, BlackThenRedQuarter()}, {5, BlackThenRedQuarter()}};
        g.guis = {{4, pixelsOfScreen}};
        const Observed seen = Play(g);
        Check(seen, {{"app.100.60", kRed}, {"app.200.120", c.app200}, {"screen.300.160", kRed},
                     {"screen.340.200", "0"}});
    }
}

// Switching the application surface off frees it; switching it on again
// makes it at the size it had when it was switched off.
TEST(RunSurfaceChecks, SwitchingTheApplicationSurfaceOffAndOnKeepsItsSize)
{
    SurfaceGame g;
    g.steps = {{2, Do("surface_resize", {App(), Number(320), Number(180)})},
               {3, Sight("before")},
               // Off and on again within one step: nothing changes.
               {4, Do("application_surface_enable", {Number(0)}) + Do("application_surface_enable", {Number(1)})},
               {5, Sight("flick")},
               {6, Do("application_surface_enable", {Number(0)}) +
                       Out("off.enabled", Call("application_surface_is_enabled", {})) + Sight("off.same")},
               {7, Sight("off")},
               {8, Do("application_surface_enable", {Number(1)}) +
                       Out("on.enabled", Call("application_surface_is_enabled", {}))},
               {9, Sight("on")}};
    g.endStep = 10;
    const Observed seen = Play(g);
    Check(seen, {{"before.w", "320"}, {"before.h", "180"},
                 {"off.enabled", "0"}, {"off.same.exists", "1"},
                 {"off.id", kNoSurface}, {"off.exists", "0"}, {"off.w", "640"}, {"off.h", "360"},
                 {"on.enabled", "1"},
                 {"on.exists", "1"}, {"on.w", "320"}, {"on.h", "180"},
                 {"flick.exists", "1"}, {"flick.w", "320"}, {"flick.h", "180"}});
}

// Switched off, the application surface has the back buffer's size, and
// follows it when the window is resized.
TEST(RunSurfaceChecks, ASwitchedOffApplicationSurfaceHasTheBackBuffersSize)
{
    SurfaceGame g;
    g.steps = {{2, Do("application_surface_enable", {Number(0)})},
               {3, Sight("off") + Do("window_set_size", {Number(800), Number(480)})},
               {40, Sight("resized")}};
    g.endStep = 41;
    const Observed seen = Play(g);
    Check(seen, {{"off.id", kNoSurface}, {"off.exists", "0"}, {"off.w", "640"}, {"off.h", "360"},
                 {"resized.exists", "0"}, {"resized.w", "800"}, {"resized.h", "480"}});
}

// Without the automatic drawing the room drawn into the application surface
// does not reach the window unless the game draws the surface itself.
TEST(RunSurfaceChecks, TheApplicationSurfaceReachesTheWindowOnlyWhileItsDrawingIsOn)
{
    struct Case {
        const char* what;
        double drawEnable;
        bool drawnByGame;
        std::string pixel;
    };
    const Case cases[] = {{"drawing on", 1, false, kRed},
                          {"drawing off", 0, false, "<not red>"},
                          {"drawing off, the game draws it after drawing", 0, true, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceGame g;
        g.create = Do("application_surface_draw_enable", {Number(c.drawEnable)});
        const std::string red = Rectangle(255, -10, -10, 700, 500);
        g.draws = {{1, red}, {2, red}, {3, red}};
        if (c.drawnByGame)
            g.postDraws = {{1, Do("draw_surface", {App(), Number(0), Number(0)})},
                           {2, Do("draw_surface", {App(), Number(0), Number(0)})}};
        g.guis = {{2, Out("screen", Call("draw_getpixel", {Number(10), Number(10)}))}};
        const Observed seen = Play(g);
        EXPECT_EQ(seen.run.exitCode, 0) << seen.run.Describe();
        if (c.pixel == kRed)
            EXPECT_EQ(seen["screen"], kRed) << seen.run.Describe();
        else
            EXPECT_NE(seen["screen"], kRed) << seen.run.Describe();
        EXPECT_NE(seen["screen"], "<not printed>") << seen.run.Describe();
    }
}

// A view given a surface draws into it; the setting reads back, through the
// built-in and the view variable, and the variable takes it away again.
TEST(RunSurfaceChecks, AViewDrawsIntoTheSurfaceItIsGiven)
{
    SurfaceGame g;
    g.views = {gamedata::RoomViewEntry{}};
    g.create = Set("s", Call("surface_create", {Number(64), Number(64)})) +
               Do("view_set_surface_id", {Number(0), Var("s")}) + Out("s", Var("s")) +
               Out("get", Call("view_get_surface_id", {Number(0)})) +
               Out("var", "push.i 0\npush.v self.@view_surface_id[]\n");
    const std::string red = Rectangle(255, -10, -10, 700, 500);
    g.draws = {{1, red}, {2, red}};
    g.steps = {{3, Out("into", Call("surface_getpixel", {Var("s"), Number(32), Number(32)})) +
                       Number(-1) + "push.i 0\npop.v.v self.@view_surface_id[]\n"},
               {4, Out("after", Call("view_get_surface_id", {Number(0)})) + Sight("app")}};
    const Observed seen = Play(g);
    Check(seen, {{"get", seen["s"]}, {"var", seen["s"]}, {"into", kRed}, {"after", "-1"}, {"app.exists", "1"}});
    EXPECT_NE(seen["s"], "-1");
}

// A window resized by the game reports its new client size once the change
// is applied some frames later; the device reset that applies it frees
// every surface, and the application surface is made again at the size it
// had; the unset GUI size follows the new window.
TEST(RunSurfaceChecks, AResizedWindowLeavesTheApplicationSurfaceAsItWas)
{
    auto position = [](int i) {
        return Call("array_get", {Call("application_get_position", {}), Number(i)});
    };
    SurfaceGame g;
    g.steps = {{2, Do("window_set_size", {Number(960), Number(540)}) + Out("same.ww", Call("window_get_width", {})) +
                       Sight("before")},
               {40, Out("ww", Call("window_get_width", {})) + Out("wh", Call("window_get_height", {})) +
                        Out("gw", Call("display_get_gui_width", {})) + Out("gh", Call("display_get_gui_height", {})) +
                        Out("right", position(2)) + Out("bottom", position(3)) + Sight("after")}};
    g.endStep = 41;
    const Observed seen = Play(g);
    Check(seen, {{"same.ww", "640"}, {"ww", "960"}, {"wh", "540"}, {"gw", "960"}, {"gh", "540"},
                 {"right", "960"}, {"bottom", "540"},
                 {"after.exists", "1"}, {"after.w", "640"}, {"after.h", "360"}});
}

// The GUI size: the window's until set, then the size set, and the window's
// again under maximise; GUI drawing is scaled from it onto the window.
TEST(RunSurfaceChecks, TheGuiSizeIsTheWindowsUntilSetAndScalesGuiDrawing)
{
    auto gui = [](const std::string& tag) {
        return Out(tag + ".w", Call("display_get_gui_width", {})) + Out(tag + ".h", Call("display_get_gui_height", {}));
    };
    SurfaceGame g;
    g.create = gui("create");
    g.steps = {{1, gui("step1") + Out("set", Call("display_set_gui_size", {Number(320), Number(180)})) + gui("set")},
               {4, Do("display_set_gui_maximise", {Number(1), Number(1)}) + gui("max")}};
    g.draws = {{2, Rectangle(0, -10, -10, 700, 500)}};
    // GUI (0..100) covers window (0..200) at twice the scale.
    g.guis = {{2, Rectangle(255, 0, 0, 100, 100) +
                      Out("in", Call("draw_getpixel", {Number(150), Number(150)})) +
                      Out("out", Call("draw_getpixel", {Number(250), Number(250)}))}};
    const Observed seen = Play(g);
    Check(seen, {{"create.w", "640"}, {"create.h", "360"}, {"step1.w", "640"}, {"step1.h", "360"},
                 {"set", "0"}, {"set.w", "320"}, {"set.h", "180"},
                 {"in", kRed}, {"out", "0"},
                 {"max.w", "640"}, {"max.h", "360"}});
}

// Freeing the application surface through the built-in does nothing.
TEST(RunSurfaceChecks, FreeingTheApplicationSurfaceLeavesIt)
{
    SurfaceGame g;
    g.steps = {{2, Sight("before") + Do("surface_free", {App()}) + Sight("same")}, {3, Sight("next")}};
    const Observed seen = Play(g);
    Check(seen, {{"same.exists", "1"}, {"same.id", seen["before.id"]}, {"next.exists", "1"},
                 {"next.id", seen["before.id"]}, {"next.w", "640"}});
}

}  // namespace QS_FILE_ID
