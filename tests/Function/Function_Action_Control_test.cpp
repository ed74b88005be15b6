// The question actions, inherited events, messages, resource replacement
// and the window and web page actions.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "GameData/GameOptions.h"
#include "Function/ActionFixture.h"
#include "Draw/Draw_Frame.h"
#include "Graphics/Graphics_Window.h"
#include "Host/Host_Dialog.h"
#include "Host/Host_Process.h"
#include "IO/IO_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Script/Script_Main.h"
#include "World/Object_Main.h"
#include "support/EventModule.h"
#include "support/ModuleFixture.h"
#include "support/TestSprites.h"

namespace QS_FILE_ID {

namespace {
// Checks the question, message, resource, window and script actions by calling them by name, as
// event code would, and reading the answer, the changed state or the last error report. The
// fixture gives the tests one shared sprite and two objects that wear it, one solid and one not,
// and each test places its own instances in the room. Ask serves the yes or no questions, while
// Act serves actions that return something else or nothing. Input state, the dialog and the web
// page opener live outside the fixture, so the tests that change them put them back themselves.
struct ControlActions : ActionFixture {
    int32_t sprite = -1, solid = -1, ghost = -1;
    void SetUp() override
    {
        ActionFixture::SetUp();
        // This has to come before the two objects, because Object() copies the sprite's index into
        // each of them.
        sprite = TestSprite_Add({1, 16, 16, 0, nullptr});  // origin top left
        solid = Object(true);
        ghost = Object(false);
    }
    // The two flag words differ only in bit 0, which is set for the solid object (0x13) and clear
    // for the ghost (0x12).
    int32_t Object(bool isSolid)
    {
        const int32_t index = NewObject();
        Object_Get(index)->sprite = sprite;
        Object_Get(index)->flags = isSolid ? 0x13u : 0x12u;
        return index;
    }
};

// The instances are 16 pixels wide and high, so self asked about (30,0) covers x 30 to 46 and
// meets the solid at 40. At (0,30) it meets only the ghost at y 40, which matters when all
// instances count but not when only solids do. Self is a ghost too, yet the answer at (100,100) is
// 0, so it does not meet itself.
TEST_F(ControlActions, PlaceQuestionsLookAtSelfMovedThere)
{
    CInstance* self = room.CreateInstance(0, 0, ghost);
    room.CreateInstance(40, 0, solid);
    room.CreateInstance(0, 40, ghost);
    const struct {
        float x, y;
        bool relative;
        double emptyOfSolids, emptyOfAll, meetsGhost;
    } cases[] = {
        {30, 0, false, 0, 0, 0},
        {0, 30, false, 1, 0, 1},
        {100, 100, false, 1, 1, 0},
        {0, 30, true, 1, 0, 1},
    };
    for (const auto& c : cases) {
        // For absolute cases self waits at (77,77), where wrongly adding its position would show:
        // (30,0) would become (107,77), which is empty. All five questions below share this one
        // placement, so none may leave self moved; in the relative case (0,30) would otherwise
        // turn into (0,60), clear of the ghost.
        self->SetPosition(c.relative ? 0 : 77, c.relative ? 0 : 77);
        ArgumentRelative = c.relative;
        const std::string at = std::to_string(c.x) + "," + std::to_string(c.y);
        // The last argument selects what counts as an obstacle: 0 for solids only, 1 for all
        // instances. The collision question must give the exact opposite of the empty question in
        // both modes.
        EXPECT_EQ(Ask(self, "action_if_empty", {R(c.x), R(c.y), R(0)}), c.emptyOfSolids) << at;
        EXPECT_EQ(Ask(self, "action_if_collision", {R(c.x), R(c.y), R(0)}), 1 - c.emptyOfSolids) << at;
        EXPECT_EQ(Ask(self, "action_if_empty", {R(c.x), R(c.y), R(1)}), c.emptyOfAll) << at;
        EXPECT_EQ(Ask(self, "action_if_collision", {R(c.x), R(c.y), R(1)}), 1 - c.emptyOfAll) << at;
        EXPECT_EQ(Ask(self, "action_if_object", {R(ghost), R(c.x), R(c.y)}), c.meetsGhost) << at;
    }
}

TEST_F(ControlActions, NumberComparesTheInstanceCount)
{
    CInstance* self = room.CreateInstance(0, 0, ghost);
    const int32_t counted = NewObject();
    // Operation 1: fewer than, 2: more than, anything else: exactly.
    const double fewerThanThree[] = {1, 1, 1, 0, 0};
    // Each table is indexed by the number of instances that exist, so column 3 is the boundary:
    // three is neither fewer nor more than three.
    const double moreThanThree[] = {0, 0, 0, 0, 1};
    const double exactlyThree[] = {0, 0, 0, 1, 0};
    for (int count = 0; count < 5; ++count) {
        EXPECT_EQ(Ask(self, "action_if_number", {R(counted), R(3), R(1)}), fewerThanThree[count]) << count;
        EXPECT_EQ(Ask(self, "action_if_number", {R(counted), R(3), R(2)}), moreThanThree[count]) << count;
        EXPECT_EQ(Ask(self, "action_if_number", {R(counted), R(3), R(0)}), exactlyThree[count]) << count;
        EXPECT_EQ(Ask(self, "action_if_number", {R(counted), R(3), R(9)}), exactlyThree[count]) << count;
        // The new instance comes after the questions, so that pass number count sees exactly count
        // instances, starting from none. Self belongs to another object and is not counted.
        room.CreateInstance(0, 0, counted);
    }
}

TEST_F(ControlActions, VariableComparesWithTheMathEpsilon)
{
    CInstance* self = room.CreateInstance(0, 0, ghost);
    const struct {
        double a, b;
        int32_t operation;
        double answer;
    } cases[] = {
        {0.1 + 0.2, 0.3, 0, 1}, {0.1 + 0.2, 0.3, 1, 0}, {0.1 + 0.2, 0.3, 2, 0}, {0.1 + 0.2, 0.3, 3, 1},
        {0.1 + 0.2, 0.3, 4, 1}, {1, 2, 1, 1},           {1, 2, 2, 0},           {1, 2, 3, 1},
        {1, 2, 4, 0},           {2, 1, 4, 1},           {1, 1.001, 0, 0},       {1, 2, 7, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(self, "action_if_variable", {R(c.a), R(c.b), R(c.operation)}), c.answer)
            << c.a << " op " << c.operation << " " << c.b;
    EXPECT_EQ(Ask(self, "action_if_variable", {S("abc"), S("abd"), R(1)}), 1) << "texts compare too";

    // Act is used here because Ask fails on any result that is not a real 0 or 1. The returned
    // text belongs to the test, which releases it below.
    ScriptValue kept = Act(self, "action_if", {S("yes")});
    ASSERT_EQ(kept.Kind(), VALUE_STRING) << "action_if hands its value back unchanged";
    EXPECT_STREQ(ScriptValue_StringText(&kept), "yes");
    ScriptValue_SetUndefined(&kept);
}

TEST_F(ControlActions, DiceComeUpAboutOnceInSides)
{
    CInstance* self = room.CreateInstance(0, 0, ghost);
    // Counts how many of the throws answer yes; each throw is a separate call of the action.
    const auto yeses = [&](double sides, int throws) {
        int count = 0;
        for (int k = 0; k < throws; ++k) count += Ask(self, "action_if_dice", {R(sides)}) == 1;
        return count;
    };
    // With one side or fewer, fractions and negative numbers included, every throw must succeed,
    // so these counts are exact.
    EXPECT_EQ(yeses(1, 200), 200);
    EXPECT_EQ(yeses(0.5, 200), 200);
    EXPECT_EQ(yeses(-3, 50), 50);
    // About 1000 yeses are expected with a standard deviation near 22, so the limits of 120 either
    // way leave more than five deviations and chance alone hardly ever fails the test. For six
    // sides 500 are expected, with a deviation near 20 and limits of 100.
    const int halves = yeses(2, 2000);
    EXPECT_GT(halves, 880);
    EXPECT_LT(halves, 1120);
    const int sixths = yeses(6, 3000);
    EXPECT_GT(sixths, 400);
    EXPECT_LT(sixths, 600);
    // Beyond the integers and NaN: a valid draw that almost never comes up.
    EXPECT_LT(yeses(1e300, 100), 2);
    EXPECT_LT(yeses(std::numeric_limits<double>::quiet_NaN(), 100), 2);
}

// The distance is taken to the nearest grid line on either side: 63.9995 is 0.0005 short of 64 and
// counts as aligned, although its remainder by 32 is almost a full cell. A snap of zero or less
// leaves that axis unchecked, which is why y 33 passes with a vertical snap of 0 but fails with
// 32.
TEST_F(ControlActions, AlignedWithinAThousandthOfTheGrid)
{
    CInstance* self = room.CreateInstance(0, 0, ghost);
    const struct {
        float x, y;
        double hsnap, vsnap, answer;
    } cases[] = {
        {64.0005f, 0, 32, 0, 1}, {64.01f, 0, 32, 0, 0},  {63.9995f, 0, 32, 0, 1}, {64.01f, 0, 0, 0, 1},
        {64.01f, 0, -32, 0, 1},  {64, 33, 32, 32, 0},    {64, 33, 32, 0, 1},      {-96, 48, 32, 16, 1},
        {80, 0, 32, 0, 0},
    };
    for (const auto& c : cases) {
        self->SetPosition(c.x, c.y);
        EXPECT_EQ(Ask(self, "action_if_aligned", {R(c.hsnap), R(c.vsnap)}), c.answer)
            << c.x << "," << c.y << " on " << c.hsnap << "x" << c.vsnap;
    }
}

TEST_F(ControlActions, MouseAsksAboutDeviceZero)
{
    CInstance* self = room.CreateInstance(0, 0, ghost);
    EXPECT_EQ(Ask(self, "action_if_mouse", {R(0)}), 1) << "no button held";
    EXPECT_EQ(Ask(self, "action_if_mouse", {R(1)}), 0);
    // Index 0 is the device. Button 1 is entered as both held and current, after which only the
    // question about button 1 says yes and the one about no button says no.
    IO_Input.buttonHeld[0] = 1;
    IO_Input.currentButton[0] = 1;
    EXPECT_EQ(Ask(self, "action_if_mouse", {R(1)}), 1);
    EXPECT_EQ(Ask(self, "action_if_mouse", {R(2)}), 0);
    EXPECT_EQ(Ask(self, "action_if_mouse", {R(0)}), 0);
    IO_Input.buttonHeld[0] = 0;
    IO_Input.currentButton[0] = 0;
    // This array counts buttons from zero, so entry 2 answers for button 3. It is cleared again
    // afterwards because the input state is global.
    IO_Input.buttonReleased[2] = 1;
    EXPECT_EQ(Ask(self, "action_if_mouse", {R(3)}), 1) << "released this frame counts";
    IO_Input.buttonReleased[2] = 0;
}

TEST_F(ControlActions, InheritedRunsTheParentsHandlerOnSelf)
{
    const int32_t parent = NewObject(), child = NewObject(parent);
    // The last argument is the code number that the trace records and that picks the hook: the
    // parent's step runs code 1, the child's runs code 0.
    eventmodule::SetHandler(Object_Get(parent), EVENT_STEP, 0, 1);
    eventmodule::SetHandler(Object_Get(child), EVENT_STEP, 0, 0);
    eventmodule::Hooks[0] = [&](CInstance* self, CInstance* other) { Act(self, "action_inherited", {}, other); };
    CInstance* self = room.CreateInstance(0, 0, child);
    CInstance* other = room.CreateInstance(0, 0, ghost);
    // The child's handler is traced first and its hook then calls action_inherited, so entry 1
    // must be the parent's code, still with the same self and other.
    PerformEventForInstance(self, other, EVENT_STEP, 0);
    ASSERT_EQ(eventmodule::Trace.size(), 2u);
    EXPECT_EQ(eventmodule::Trace[1].code, 1);
    EXPECT_EQ(eventmodule::Trace[1].self, self->id);
    EXPECT_EQ(eventmodule::Trace[1].other, other->id);

    eventmodule::Trace.clear();
    // The parent's own handler now asks to inherit as well. Its object has no parent, so the trace
    // holds just that one handler and the call neither repeats it nor loops.
    eventmodule::Hooks[1] = [&](CInstance* s, CInstance* o) { Act(s, "action_inherited", {}, o); };
    PerformEventForInstance(room.CreateInstance(0, 0, parent), nullptr, EVENT_STEP, 0);
    EXPECT_EQ(eventmodule::Trace.size(), 1u) << "an object without a parent inherits nothing";
}

TEST_F(ControlActions, MessagesAndQuestionsGoToTheDialog)
{
    HeadlessDialog dialog;
    Host_Dialog_Set(&dialog);
    CInstance* self = room.CreateInstance(0, 0, ghost);
    Act(self, "action_message", {R(5)});
    EXPECT_EQ(dialog.LastText(), "5");
    // The queued answer is used up by the first question; the second one finds the queue empty and
    // gets the default.
    dialog.QueueAnswer(0);
    EXPECT_EQ(Ask(self, "action_if_question", {S("Again?")}), 0);
    EXPECT_EQ(dialog.LastText(), "Again?");
    EXPECT_EQ(Ask(self, "action_if_question", {S("Again?")}), 1) << "unscripted: Yes";
    // The dialog is a local object, so it must be detached before the test returns or the host
    // would keep a dangling pointer.
    Host_Dialog_Set(nullptr);
}

// The index 9999 is paired with a path that does not exist either, yet the report names the
// resource, so the resource is checked before the file.
TEST_F(ControlActions, ReplacingNeedsTheResourceAndTheFile)
{
    CInstance* self = room.CreateInstance(0, 0, ghost);
    const struct {
        const char* action;
        int32_t index;
        const char* report;
    } cases[] = {
        {"action_replace_sprite", sprite, "File does not exist."},
        {"action_replace_sprite", 9999, "Trying to replace non-existing resource."},
        {"action_replace_sound", 9999, "Trying to replace non-existing resource."},
        {"action_replace_background", 9999, "Trying to replace non-existing resource."},
    };
    for (const auto& c : cases) {
        // Clearing first ensures that the report read below was made by this case and not by the
        // one before.
        ForgetErrors();
        if (std::string(c.action) == "action_replace_sprite")
            Act(self, c.action, {R(c.index), S("/nonexistent/picture.png"), R(1)});
        else
            Act(self, c.action, {R(c.index), S("/nonexistent/picture.png")});
        EXPECT_NE(LastReport().find(c.report), std::string::npos) << c.action << " " << c.index;
    }
    EXPECT_EQ(Sprite_Get(sprite)->width, 16) << "the sprite is left as it was";
    ForgetErrors();
    Act(self, "action_replace_sprite", {R(sprite), S("/tmp"), R(1)});
    EXPECT_NE(LastReport().find("File does not exist."), std::string::npos) << "a folder is not a file";
}

TEST_F(ControlActions, WindowActions)
{
    CInstance* self = room.CreateInstance(0, 0, ghost);
    const bool before = Win32Window_GetFullscreen() != 0;
    // Argument 0 toggles, 2 switches to full screen and 1 to a window. The toggle is compared with
    // the mode found at the start, so the test does not depend on how the window began.
    Act(self, "action_fullscreen", {R(0)});
    EXPECT_NE(Win32Window_GetFullscreen() != 0, before);
    Act(self, "action_fullscreen", {R(0)});
    EXPECT_EQ(Win32Window_GetFullscreen() != 0, before) << "toggled twice: back to the mode before";
    Act(self, "action_fullscreen", {R(2)});
    EXPECT_EQ(Win32Window_GetFullscreen(), 1);
    Act(self, "action_fullscreen", {R(1)});
    EXPECT_EQ(Win32Window_GetFullscreen(), 0);

    // The second argument says whether the window's own cursor shows: 0 sets it to -1 and clears
    // the option, 1 brings back cursor 0. The sprite cursor is set independently of it.
    Act(self, "action_set_cursor", {R(sprite), R(0)});
    EXPECT_EQ(cursor_sprite, sprite);
    EXPECT_FALSE(GameOptions.showCursor);
    EXPECT_EQ(Win32Window_GetCursor(), -1);
    Act(self, "action_set_cursor", {R(-1), R(1)});
    EXPECT_TRUE(GameOptions.showCursor);
    EXPECT_EQ(Win32Window_GetCursor(), 0);
}

TEST_F(ControlActions, WebpageReportsAnOpenerThatDoesNotStart)
{
    CInstance* self = room.CreateInstance(0, 0, ghost);
    // The command true exits with success and opens nothing, so it stands for an opener that
    // starts properly.
    Host_SetUrlOpener("true");
    Act(self, "action_webpage", {S("https://example.com/")});
    EXPECT_EQ(LastReport(), "");
    Host_SetUrlOpener("/nonexistent/opener");
    Act(self, "action_webpage", {S("https://example.com/")});
    EXPECT_NE(LastReport().find("Failed to open the webpage."), std::string::npos);
    // The opener setting outlives the test, so it is reset to keep later tests from using the
    // missing program.
    Host_SetUrlOpener(nullptr);
}

// The sample game's scr_add: the sum of its first two arguments.
struct ScriptAction : ModuleFixture {};

TEST_F(ScriptAction, TheScriptsResultIsTheActions)
{
    CInstance self(0, 0, 100001, -1, false);
    const int32_t add = Script_FindByName("scr_add");
    ScriptValue held = BuiltinCalls::S("tile");
    // The action takes the script's index and five values for it; scr_add reads the first two, so
    // "tile" and "map" are joined into "tilemap".
    std::vector<ScriptValue> args = {BuiltinCalls::R(add), ScriptValue_Undefined(), BuiltinCalls::S("map"),
                                     BuiltinCalls::R(0), BuiltinCalls::R(0), BuiltinCalls::R(0)};
    // Act releases its arguments after the call, so held is read again below to show that its text
    // survived that.
    args[1].Assign(held);
    ScriptValue result = ActionFixture::Act(&self, "action_execute_script", std::move(args));
    EXPECT_STREQ(ScriptValue_StringText(&result), "tilemap");
    EXPECT_STREQ(ScriptValue_StringText(&held), "tile") << "the caller's value is its own";
    ScriptValue_SetUndefined(&result);
    ScriptValue_SetUndefined(&held);

    // Act starts the result as undefined, so finding it undefined afterwards shows that nothing
    // was written for script 99.
    result = ActionFixture::Act(&self, "action_execute_script",
                                {BuiltinCalls::R(99), BuiltinCalls::R(1), BuiltinCalls::R(2), BuiltinCalls::R(3),
                                 BuiltinCalls::R(4), BuiltinCalls::R(5)});
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << "a missing script sets no result";
    EXPECT_EQ(LastReport(), "");
}
}  // namespace

}  // namespace QS_FILE_ID
