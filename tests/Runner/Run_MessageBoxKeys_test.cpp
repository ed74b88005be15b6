// The keys of show_question's and show_message's boxes through real X input:
// quillstep_plain runs in a window on an X server of its own, and Return and
// Escape come from the X test extension to each box as it opens.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// Gives each box in turn (a shown top window other than the game's) the
// focus and one key of the command line, and waits for it to close: for the
// window's end, not for a window of its id to go, as the next box is shown
// by a process of its own whose windows the X server may give the same ids.
// "type:<text>" types the text into the game's window first.
const std::string kKeysToBoxes = std::string(testgames::kXWindowTools) + R"(from Xlib import XK
from Xlib.ext import xtest
d = connect(sys.argv[1])
pid = int(sys.argv[2])
game = shown_window(d, pid, 'ready')
root = d.screen().root
root.change_attributes(event_mask=X.SubstructureNotifyMask)
d.sync()
destroyed = set()
def shown(w):
    try:
        return w.get_attributes().map_state == X.IsViewable
    except Exception:
        return False
def note_events():
    while d.pending_events():
        e = d.next_event()
        if e.type == X.DestroyNotify:
            destroyed.add(e.window.id)
def next_box():
    destroyed.clear()
    while True:
        for w in root.query_tree().children:
            if w.id != game.id and shown(w):
                return w
        missing(d, pid)
        time.sleep(0.05)
def press(window, name):
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    key = d.keysym_to_keycode(XK.string_to_keysym(name))
    xtest.fake_input(d, X.KeyPress, key)
    xtest.fake_input(d, X.KeyRelease, key)
    d.sync()
for name in sys.argv[3:]:
    if name.startswith('type:'):
        for letter in name[5:]:
            press(game, letter)
        continue
    box = next_box()
    press(box, name)
    while box.id not in destroyed:
        note_events()
        missing(d, pid)
        time.sleep(0.02)
    print('%s closed a box' % name)
)";
}  // namespace

// Return presses the default button of both boxes (Yes, OK); Escape answers
// No to a question and closes a message.
TEST(RunMessageBoxKeys, ReturnPressesTheDefaultButtonAndEscapeAnswersNoOrCloses)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the boxes need an X server";
    // The boxes open in the fifth step, once the window has been shown.
    const std::string label = NewLabel("later");
    const std::string step =
        Set("steps", Var("steps") + Number(1) + "add.v.v\n") + Var("steps") + Number(5) + "set.v.v eq\nbf " + label +
        "\n" + Do("show_debug_message", {Text("ready")}) + Set("first", Call("show_question", {Text("first?")})) +
        Set("second", Call("show_question", {Text("second?")})) + Do("show_message", {Text("third")}) +
        Do("show_message", {Text("fourth")}) +
        Do("show_debug_message", {Text("answers ") + Call("string", {Var("first")}) + "add.v.v\n" + Text(" ") +
                                  "add.v.v\n" + Call("string", {Var("second")}) + "add.v.v\n"}) +
        Do("game_end", {}) + label + ":\n";
    testgames::BytecodeGameParts game;
    game.roomSpeed = 60;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Set("steps", Number(0)));
    const int32_t code = game.code.Add("gml_Object_obj_main_Step_0", step);
    ASSERT_GE(create, 0) << game.code.Error();
    ASSERT_GE(code, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, code}};
    TempFolder dir;
    dir.Write("keys.py", kKeysToBoxes);
    const testgames::XWindowRun run = testgames::RunInXWindow(
        dir, testgames::WriteBytecodeGame(game), "/usr/bin/python3 keys.py :$n $r Return Escape Return Escape");
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    const std::string closed = "Return closed a box\nEscape closed a box\n";
    EXPECT_NE(run.run.output.find(closed + closed), std::string::npos) << run.run.Describe() << run.output;
    EXPECT_NE(run.log.find("answers 1 0\n"), std::string::npos) << run.log;
    EXPECT_NE(run.run.output.find("exit 0"), std::string::npos) << run.run.Describe() << run.output;
}

// A game that read typed text asks a question in its step: Return, given to
// the box once it is shown, answers Yes, and Escape closes the message that
// follows.
TEST(RunMessageBoxKeys, ReturnAndEscapeAfterTextTypedInTheGame)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the boxes need an X server";
    const std::string step = IfEqual(
        "pushb @keyboard_string\n", Text("ab"),
        IfEqual(Var("asked"), Number(0),
                Set("asked", Number(1)) + Set("first", Call("show_question", {Text("first?")})) +
                    Do("show_message", {Text("second")}) +
                    Do("show_debug_message", {Text("answer ") + Call("string", {Var("first")}) + "add.v.v\n"}) +
                    Do("game_end", {})));
    testgames::BytecodeGameParts game;
    game.roomSpeed = 60;
    const int32_t create =
        game.code.Add("gml_Object_obj_main_Create_0", Set("asked", Number(0)) + Do("show_debug_message", {Text("ready")}));
    const int32_t code = game.code.Add("gml_Object_obj_main_Step_0", step);
    ASSERT_GE(create, 0) << game.code.Error();
    ASSERT_GE(code, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, code}};
    TempFolder dir;
    dir.Write("keys.py", kKeysToBoxes);
    const testgames::XWindowRun run = testgames::RunInXWindow(
        dir, testgames::WriteBytecodeGame(game), "/usr/bin/python3 keys.py :$n $r type:ab Return Escape");
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    EXPECT_NE(run.run.output.find("Return closed a box\nEscape closed a box\n"), std::string::npos)
        << run.run.Describe() << run.output;
    EXPECT_NE(run.log.find("answer 1\n"), std::string::npos) << run.log;
    EXPECT_NE(run.run.output.find("exit 0"), std::string::npos) << run.run.Describe() << run.output;
}

}  // namespace QS_FILE_ID
