// The keys of show_question's and show_message's boxes through real X input:
// quillstep_plain runs in a window on an X server of its own, and Return and
// Escape come from the X test extension to each box as it opens.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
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

// Gives each box in turn (a shown top window other than the game's) the
// focus and one key of the command line, waits for its window's end and
// prints "<key> closed box <window id>". "type:<text>" types the text into the game's window
// first; "later:<key>" gives the focus a moment after the box is shown, as
// a person would (the verdict does not hang on how long that moment is);
// "click:<n>/<count>" clicks button n (0: the first, left) of a box of count
// buttons; "a+b" does a, then b, in the same box; "clipboard" prints the
// clipboard's text once the next box is shown; and "resources:<word>", once
// the game has said word, prints what the boxes' connection holds.
const std::string kKeysToBoxes = std::string(testgames::kXWindowTools) + R"(from Xlib import XK, Xatom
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
# The buttons of a box: 80 pixels wide, 10 apart, centred as a row 16
# pixels above its bottom edge, 26 high.
def click(window, n, count):
    g = window.get_geometry()
    row = count * 80 + (count - 1) * 10
    x = g.x + (g.width - row) // 2 + n * 90 + 40
    y = g.y + g.height - 16 - 13
    xtest.fake_input(d, X.MotionNotify, x=x, y=y)
    xtest.fake_input(d, X.ButtonPress, 1)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()
def clipboard():
    w = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    w.convert_selection(d.intern_atom('CLIPBOARD'), d.intern_atom('UTF8_STRING'), Xatom.PRIMARY, X.CurrentTime)
    d.flush()
    while True:
        while d.pending_events():
            e = d.next_event()
            if e.type == X.SelectionNotify:
                p = w.get_full_property(Xatom.PRIMARY, X.AnyPropertyType) if e.property else None
                return p.value.decode() if p else '<none>'
        missing(d, pid)
        time.sleep(0.02)
# The windows, graphics contexts and pixmaps of the boxes' connection: the
# client whose ids the last box's id lies among.
def resources(box_id):
    for c in d.res_query_clients().clients:
        if box_id & ~c.resource_mask == c.resource_base:
            held = {d.get_atom_name(t.resource_type): t.count for t in d.res_query_client_resources(c.resource_base).types}
            return 'windows %d, graphics contexts %d, pixmaps %d' % tuple(held.get(k, 0) for k in ('WINDOW', 'GC', 'PIXMAP'))
    return 'no such connection'
box = None
for name in sys.argv[3:]:
    if name.startswith('resources:'):
        while not said(name[10:]):
            missing(d, pid)
            time.sleep(0.02)
        print('the boxes hold %s' % resources(box.id))
        continue
    if name.startswith('type:'):
        for letter in name[5:]:
            press(game, letter)
        continue
    if name == 'clipboard':
        next_box()
        print('clipboard [%s]' % clipboard())
        continue
    box = next_box()
    for action in name.split('+'):
        if action.startswith('later:'):
            action = action[6:]
            time.sleep(0.3)
        if action.startswith('click:'):
            n, count = action[6:].split('/')
            click(box, int(n), int(count))
        else:
            press(box, action)
    # No check of the process here: a box that its key closed lets the game
    # go on and end, and the script may see that end before the box's
    # DestroyNotify; a process that ends takes its windows with it, so the
    # notice comes either way.
    while box.id not in destroyed:
        note_events()
        time.sleep(0.02)
    print('%s closed box %x' % (name, box.id))
)";

// The keys that closed a box, in order, as the script printed them; each box
// had a window id that no box before it had.
std::vector<std::string> KeysThatClosedBoxes(const std::string& output)
{
    std::vector<std::string> keys;
    std::set<std::string> ids;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" closed box ");
        if (at == std::string::npos) continue;
        keys.push_back(line.substr(0, at));
        EXPECT_TRUE(ids.insert(line.substr(at + 12)).second) << "a box took the window id of one before it\n" << output;
    }
    return keys;
}
}  // namespace

// Return presses the default button of both boxes (Yes, OK); Escape answers
// No to a question and closes a message. Once the boxes are answered, the
// connection they were shown on holds no window and no pixmap of theirs,
// nor a graphics context beyond the one every connection has.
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
        label + ":\n" + IfEqual(Call("keyboard_check_pressed", {Number('E')}), Number(1), Do("game_end", {}));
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
        dir, testgames::WriteBytecodeGame(game),
        "/usr/bin/python3 keys.py :$n $r Return Escape Return Escape resources:answers type:E");
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    EXPECT_EQ(KeysThatClosedBoxes(run.run.output), (std::vector<std::string>{"Return", "Escape", "Return", "Escape"}))
        << run.run.Describe() << run.output;
    EXPECT_NE(run.run.output.find("the boxes hold windows 0, graphics contexts 1, pixmaps 0\n"), std::string::npos)
        << run.run.Describe();
    EXPECT_NE(run.log.find("answers 1 0\n"), std::string::npos) << run.log;
    EXPECT_NE(run.run.output.find("exit 0"), std::string::npos) << run.run.Describe() << run.output;
}

// A game that read typed text ("ab") asks a question in its step, then shows
// a message. Each box, found by its window, takes its key whether the focus
// comes at once or a moment after it is shown: Return answers Yes and
// closes the message, Escape answers No and closes it too. The message's
// window is never the question's: a tool that follows the window id sees
// the question go and the message come.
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
    const struct {
        const char *first, *second;  // the keys for the question and for the message
        const char* answer;
    } cases[] = {
        {"later:Return", "later:Return", "answer 1\n"},
        {"later:Escape", "later:Escape", "answer 0\n"},
        {"Return", "Escape", "answer 1\n"},
        {"Escape", "Return", "answer 0\n"},
    };
    for (const auto& c : cases) {
        const std::string keys = std::string(c.first) + " " + c.second;
        SCOPED_TRACE(keys);
        TempFolder dir;
        dir.Write("keys.py", kKeysToBoxes);
        const testgames::XWindowRun run = testgames::RunInXWindow(
            dir, testgames::WriteBytecodeGame(game), "/usr/bin/python3 keys.py :$n $r type:ab " + keys);
        if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
        EXPECT_EQ(KeysThatClosedBoxes(run.run.output), (std::vector<std::string>{c.first, c.second}))
            << run.run.Describe() << run.output;
        EXPECT_NE(run.log.find(c.answer), std::string::npos) << run.log;
        EXPECT_NE(run.run.output.find("exit 0"), std::string::npos) << run.run.Describe() << run.output;
    }
}

// The runtime error dialog (Abort, Ignore, Copy, Clear) on the runner's own
// box: Escape presses nothing, as it has no such button; Copy puts the
// report on the clipboard, where another program reads it while the dialog,
// shown again, is still open; Return then presses Ignore and the game goes on.
TEST(RunMessageBoxKeys, TheErrorDialogCopiesWhileOpenAndReturnPressesIgnore)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the dialog needs an X server";
    // The error comes in the fifth step, once the window has been shown.
    const std::string label = NewLabel("later");
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         Set("steps", Number(0)) + Do("show_debug_message", {Text("ready")}));
    const int32_t step = game.code.Add(
        "gml_Object_obj_main_Step_0", Set("steps", Var("steps") + Number(1) + "add.v.v\n") + Var("steps") + Number(5) +
                                          "set.v.v eq\nbf " + label + "\n" +
                                          Do("show_error", {Text("the broken part"), Number(0)}) +
                                          Do("show_debug_message", {Text("went on")}) + Do("game_end", {}) + label +
                                          ":\n");
    ASSERT_GE(create, 0) << game.code.Error();
    ASSERT_GE(step, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    TempFolder dir;
    dir.Write("keys.py", kKeysToBoxes);
    const testgames::XWindowRun run = testgames::RunInXWindow(
        dir, testgames::WriteBytecodeGame(game), "/usr/bin/python3 keys.py :$n $r Escape+click:2/4 clipboard Return");
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    EXPECT_EQ(KeysThatClosedBoxes(run.run.output), (std::vector<std::string>{"Escape+click:2/4", "Return"}))
        << run.run.Describe() << run.output;
    const size_t copied = run.run.output.find("clipboard [");
    ASSERT_NE(copied, std::string::npos) << run.run.Describe() << run.output;
    EXPECT_NE(run.run.output.find("the broken part", copied), std::string::npos) << run.run.Describe();
    EXPECT_NE(run.log.find("went on\n"), std::string::npos) << run.log;
    EXPECT_NE(run.run.output.find("exit 0"), std::string::npos) << run.run.Describe() << run.output;
}

}  // namespace QS_FILE_ID
