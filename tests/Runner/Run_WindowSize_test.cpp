// The window's size and place through the real runner in a real window:
// quillstep_plain runs on an X server of its own (1024 x 768, no window
// manager), its game sizes the window and sets size limits at given steps,
// and the checks read where the X server shows the window once the game is
// done (and, where asked, after another client resized it as a user would).
#include <gtest/gtest.h>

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

// Waits for the runner's window (by its process id) and for the game to say
// "done"; then, when given a size, resizes the window to it as the user
// would; then waits for the window to show the expected
// client size and place, and prints what it shows.
const std::string kWatchWindow = std::string(testgames::kXWindowTools) + R"(d = connect(sys.argv[1])
pid = int(sys.argv[2])
expected = sys.argv[3]
window = shown_window(d, pid, 'done')
root = d.screen().root
def shown():
    g = window.get_geometry()
    at = root.translate_coords(window, 0, 0)
    return '%dx%d at %d,%d' % (g.width, g.height, at.x, at.y)
if len(sys.argv) > 4:
    w, h = (int(v) for v in sys.argv[4].split('x'))
    window.configure(width=w, height=h)
    d.sync()
while shown() != expected:
    missing(d, pid)
    time.sleep(0.1)
print('window ' + shown())
)";

// Runs game in a window on an Xvfb of its own, watched by kWatchWindow with
// these arguments; the runner is asked to end (TERM) once the window was
// seen.
testgames::XWindowRun RunWatched(const std::vector<uint8_t>& game, const std::string& watchArguments)
{
    TempFolder dir;
    dir.Write("watch.py", kWatchWindow);
    return testgames::RunInXWindow(dir, game,
                                   "/usr/bin/python3 watch.py :$n $r " + watchArguments + "; kill -TERM $r 2>/dev/null");
}

// A game of a 640 x 480 window whose step event runs each code at its step
// (counted from 1) and says "done" at step 40, long after the last resize
// (ten steps after its request) is through.
std::vector<uint8_t> SizingGame(const std::vector<std::pair<int, std::string>>& atSteps)
{
    std::string step = Set("n", Var("n") + Number(1) + "add.v.v\n");
    int label = 0;
    for (const auto& [at, code] : atSteps) {
        const std::string skip = "skip" + std::to_string(label++);
        step += Var("n") + Number(at) + "set.v.v eq\nbf " + skip + "\n" + code + skip + ":\n";
    }
    step += Var("n") + Number(40) + "set.v.v eq\nbf running\n" + Do("show_debug_message", {Text("done")}) +
            "running:\n";
    testgames::BytecodeGameParts game;
    game.windowWidth = 640;
    game.windowHeight = 480;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Set("n", Number(0)));
    const int32_t stepCode = game.code.Add("gml_Object_obj_main_Step_0", step);
    EXPECT_GE(create, 0) << game.code.Error();
    EXPECT_GE(stepCode, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, stepCode}};
    return testgames::WriteBytecodeGame(game);
}

std::string SetSize(int width, int height) { return Do("window_set_size", {Number(width), Number(height)}); }

std::string Limits(const char* which, int width, int height)
{
    return Do(std::string("window_set_") + which + "_width", {Number(width)}) +
           Do(std::string("window_set_") + which + "_height", {Number(height)});
}

struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> atSteps;
    std::string userSize;  // "WxH" the user sizes the window to after "done"; empty for none
    const char* shown;     // client size and place on the 1024 x 768 screen
};

void Check(const Case& c)
{
    SCOPED_TRACE(c.name);
    std::string arguments = std::string("'") + c.shown + "'";
    if (!c.userSize.empty()) arguments += " " + c.userSize;
    const testgames::XWindowRun window = RunWatched(SizingGame(c.atSteps), arguments);
    if (!window.skipped.empty()) GTEST_SKIP() << window.skipped;
    EXPECT_NE(window.run.output.find(std::string("window ") + c.shown), std::string::npos)
        << window.run.Describe() << window.output << window.log;
}
}  // namespace

// The runner's own resizes are never the user's: a second window_set_size
// while the first is still being applied (four steps after it) ends with the
// window of the second size centred on the screen, as a single one does. A
// resize by the user is the user's: the window keeps the size and the place
// the user gave it.
TEST(RunWindowSize, TheGamesResizesCentreTheWindowAndTheUsersStayWhereTheUserPutThem)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    const Case cases[] = {
        {"one size", {{1, SetSize(500, 300)}}, "", "500x300 at 262,234"},
        {"a second size while the first is applied", {{1, SetSize(500, 300)}, {5, SetSize(400, 200)}}, "",
         "400x200 at 312,284"},
        {"the user's size after the game's", {{1, SetSize(500, 300)}}, "700x500", "700x500 at 262,234"},
    };
    for (const Case& c : cases) Check(c);
}

// Size limits are for the user's resizes: set alone they leave the window
// as it is, and the game's own window_set_size is not held to them; a size
// the user gives beyond them is brought back within them where the window is.
TEST(RunWindowSize, SizeLimitsHoldTheUsersResizesOnly)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window needs an X server";
    const Case cases[] = {
        {"a minimum alone", {{1, Limits("min", 900, 700)}}, "", "640x480 at 192,144"},
        {"a maximum alone", {{1, Limits("max", 300, 200)}}, "", "640x480 at 192,144"},
        {"a smaller size under a minimum", {{1, Limits("min", 900, 700)}, {3, SetSize(400, 200)}}, "",
         "400x200 at 312,284"},
        {"a larger size under a maximum", {{1, Limits("max", 300, 200)}, {3, SetSize(500, 300)}}, "",
         "500x300 at 262,234"},
        {"the user's size beyond a maximum", {{1, Limits("max", 800, 600)}}, "1000x700", "800x600 at 192,144"},
        {"the user's size below a minimum", {{1, Limits("min", 600, 400)}}, "300x200", "600x400 at 192,144"},
    };
    for (const Case& c : cases) Check(c);
}

}  // namespace QS_FILE_ID
