// The application surface's size across the first frames and across being
// switched off and on, in game files run by the real runner: a resize asked
// for before the first frame has made the surface, and the size it comes
// back at when switched on again.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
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

constexpr int kRed = 0x0000FF;
const std::string kAppSurface = "pushb @application_surface\n";

// Step code that counts the instance's steps in self.100000 (which the
// create event sets to 0) and runs each piece of code at its step.
std::string AtSteps(const std::vector<std::pair<int, std::string>>& steps)
{
    std::string code = "push.v self.100000\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v self.100000\n";
    for (const auto& [step, then] : steps) {
        const std::string label = "after" + std::to_string(step);
        code += "push.v self.100000\n" + Number(step) + "set.v.v eq\nbf " + label + "\n" + then + label + ":\n";
    }
    return code;
}

std::string Resize(int width, int height)
{
    return Show("RESIZE ", Call("surface_resize", {kAppSurface, Number(width), Number(height)}));
}

std::string ShowSize()
{
    return Show("WIDTH ", Call("surface_get_width", {kAppSurface})) +
           Show("HEIGHT ", Call("surface_get_height", {kAppSurface}));
}

struct Shown {
    std::map<std::string, std::string> values;  // by tag, the last shown
    std::string log;
    std::string Value(const std::string& tag) const
    {
        const auto it = values.find(tag);
        return it == values.end() ? "<not shown>" : it->second;
    }
};

// Runs the game of a 640 x 480 room whose instance runs create
// and then steps (by step number), with a draw event that fills the room's
// top left quarter with red; returns what the game showed as "TAG value".
Shown RunShowing(const std::string& create, const std::vector<std::pair<int, std::string>>& steps,
              const std::string& roomCode = "")
{
    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    game.events[0] = {{0, code.Add("gml_Object_obj_main_Create_0", Number(0) + "pop.v.v self.100000\n" + create)}};
    game.events[3] = {{0, code.Add("gml_Object_obj_main_Step_0", AtSteps(steps))}};
    game.events[8] = {{0, code.Add("gml_Object_obj_main_Draw_0",
                                   Do("draw_set_colour", {Number(kRed)}) +
                                       Do("draw_rectangle",
                                          {Number(0), Number(0), Number(320), Number(240), Number(0)}))}};
    if (!roomCode.empty()) game.roomCode = code.Add("gml_Room_room0_Create", roomCode);
    EXPECT_TRUE(code.Error().empty()) << code.Error();
    TempFolder dir;
    // Not headless: a headless run ends after the room's creation code.
    const ProcessRun run =
        testgames::RunGame(dir, testgames::WriteBytecodeGame(game), "-output " + ShellQuote(dir / "out.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    Shown shown;
    shown.log = run.output + run.errors + dir.Read("out.log");
    std::istringstream lines(dir.Read("out.log"));
    for (std::string line; std::getline(lines, line);)
        if (const size_t space = line.find(' '); space != std::string::npos)
            shown.values[line.substr(0, space)] = line.substr(space + 1);
    return shown;
}
}  // namespace

// Before the first frame the application surface has no id of its own yet;
// the id read then still stands for it: resizing it answers 1 and the first
// frame makes it at that size, with the room drawn scaled into it.
TEST(RunApplicationSurface, AResizeBeforeTheFirstFrameMakesTheSurfaceAtThatSize)
{
    const std::string resize = Show("ID ", kAppSurface) + Resize(320, 240);
    const std::string reads = Show("EXISTS ", Call("surface_exists", {kAppSurface})) + ShowSize() +
                              Show("IN ", Call("surface_getpixel", {kAppSurface, Number(100), Number(100)})) +
                              Show("OUT ", Call("surface_getpixel", {kAppSurface, Number(200), Number(100)})) +
                              Do("game_end", {});
    enum Where { kCreate, kRoomCode, kFirstStep };
    const std::pair<const char*, Where> cases[] = {
        {"create event", kCreate}, {"room creation code", kRoomCode}, {"first step", kFirstStep}};
    for (const auto& [name, where] : cases) {
        SCOPED_TRACE(name);
        std::vector<std::pair<int, std::string>> steps = {{3, reads}};
        if (where == kFirstStep) steps.insert(steps.begin(), {1, resize});
        const Shown shown =
            RunShowing(where == kCreate ? resize : "", steps, where == kRoomCode ? resize : "");
        EXPECT_EQ(shown.Value("ID"), "-17899859") << shown.log;
        EXPECT_EQ(shown.Value("RESIZE"), "1") << shown.log;
        EXPECT_EQ(shown.Value("EXISTS"), "1") << shown.log;
        EXPECT_EQ(shown.Value("WIDTH"), "320");
        EXPECT_EQ(shown.Value("HEIGHT"), "240");
        // The room's red quarter fills the surface's top left quarter.
        EXPECT_EQ(shown.Value("IN"), std::to_string(kRed));
        EXPECT_NE(shown.Value("OUT"), std::to_string(kRed));
        EXPECT_EQ(shown.log.find("Surface does not exist"), std::string::npos) << shown.log;
    }
}

// Switched off and on again, the application surface comes back at the size
// the game gave it, or at the size asked for while it was off.
TEST(RunApplicationSurface, SwitchedOnAgainTheSurfaceComesBackAtItsSize)
{
    struct Case {
        const char* name;
        std::string whileOff;
        const char *width, *height;
    };
    const Case cases[] = {
        {"resized before", "", "320", "240"},
        {"resized while off", Resize(200, 100), "200", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = RunShowing(Resize(320, 240),
                                    {{2, Do("application_surface_enable", {Number(0)})},
                                     {3, c.whileOff + Do("application_surface_enable", {Number(1)})},
                                     {5, ShowSize() + Do("game_end", {})}});
        EXPECT_EQ(shown.Value("RESIZE"), "1") << shown.log;
        EXPECT_EQ(shown.Value("WIDTH"), c.width) << shown.log;
        EXPECT_EQ(shown.Value("HEIGHT"), c.height);
        EXPECT_EQ(shown.log.find("Surface does not exist"), std::string::npos) << shown.log;
    }
}

}  // namespace QS_FILE_ID
