// Input latch and frame state, driven through the window handlers.
#include "IO/IO_Main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QS_FILE_ID {

namespace {

// Feeds key, mouse, wheel and character events to the input handlers and checks what the game's
// queries then answer. Events collect in a latch between frames, and IO_Update turns the latch
// into the frame state in IO_Input. The usual order is therefore inject, IO_Update, check; a
// second IO_Update shows what lasts one frame and what persists. Latch and frame state are globals
// shared by the tests, so the fixture initialises them before each one.
class InputStateTest : public ::testing::Test {
protected:
    // The IO_Update runs one frame on the fresh latch, so a test's own first IO_Update is the
    // first to see its events.
    void SetUp() override
    {
        IO_Init();
        IO_Update();
    }
};

// Down and up both arrive before one IO_Update, so the latch must remember the edges apart from
// the held flag, which is already 0 when the frame is taken.
TEST_F(InputStateTest, KeyTappedBetweenFramesIsPressedAndReleased)
{
    IO_KeyDown('A', 'A', false);
    IO_KeyUp('A', 'A');
    IO_Update();
    EXPECT_EQ(IO_CheckKeyPressed('A'), 1);
    EXPECT_EQ(IO_CheckKeyReleased('A'), 1);
    EXPECT_EQ(IO_CheckKey('A'), 0);
    EXPECT_EQ(IO_GetLastKey(), 'A');
    IO_Update();
    EXPECT_EQ(IO_CheckKeyPressed('A'), 0) << "edges live one frame";
    EXPECT_EQ(IO_CheckKeyReleased('A'), 0);
}

TEST_F(InputStateTest, AutoRepeatNeverPressesAgain)
{
    IO_KeyDown('B', 'B', false);
    IO_Update();
    EXPECT_EQ(IO_CheckKeyPressed('B'), 1);
    // The third argument marks an auto-repeat. The next call passes false for a key still down, so
    // the press edge must depend on the held state too.
    IO_KeyDown('B', 'B', true);
    IO_KeyDown('B', 'B', false);  // already held
    IO_Update();
    EXPECT_EQ(IO_CheckKeyPressed('B'), 0);
    EXPECT_EQ(IO_CheckKey('B'), 1);
}

TEST_F(InputStateTest, CurrentKeyFallsBackToTheKeyStillHeld)
{
    IO_KeyDown('A', 'A', false);
    IO_KeyDown('B', 'B', false);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 'B');
    IO_KeyUp('B', 'B');
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 'A');
    IO_KeyUp('A', 'A');
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 0);
}

TEST_F(InputStateTest, GameSetKeysLastAsSpecified)
{
    IO_KeyDown('C', 'C', false);
    IO_Update();
    IO_SetCurrentKey('D');
    EXPECT_EQ(IO_GetCurrentKey(), 'D');
    IO_SetCurrentKey(300);
    EXPECT_EQ(IO_GetCurrentKey(), 'D') << "outside 0..255 ignored";
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 'C') << "the latch restores the held key";
    // Unlike the current key, a last key set by the game survives IO_Update. It also affects the
    // current key: 77 is not held, and the current key becomes 0 although C was never released.
    IO_SetLastKey(77);
    IO_Update();
    EXPECT_EQ(IO_GetLastKey(), 77);
    EXPECT_EQ(IO_GetCurrentKey(), 0);
}

// Code 0 asks whether no key is held and 1 whether some key is, so their answers swap once A is
// down. Codes outside 0..255 answer 0.
TEST_F(InputStateTest, KeyboardCheckPseudoKeys)
{
    struct Case { int key; int expected; };
    const Case idle[] = {{0, 1}, {1, 0}, {'A', 0}, {300, 0}, {-1, 0}};
    for (const Case& c : idle) EXPECT_EQ(IO_KeyboardCheck(c.key), c.expected) << c.key;
    IO_KeyDown('A', 'A', false);
    IO_Update();
    const Case held[] = {{0, 0}, {1, 1}, {'A', 1}, {300, 0}};
    for (const Case& c : held) EXPECT_EQ(IO_KeyboardCheck(c.key), c.expected) << c.key;
}

TEST_F(InputStateTest, KeyMapRedirectsAndDropsOutOfRangeTargets)
{
    // A's press must show up under Z alone. B's target 300 is outside 0..255, so its press is
    // dropped instead of falling back to B.
    IO_SetKeyMap('A', 'Z');
    IO_SetKeyMap('B', 300);
    IO_KeyDown('A', 'A', false);
    IO_KeyDown('B', 'B', false);
    IO_Update();
    EXPECT_EQ(IO_CheckKey('Z'), 1);
    EXPECT_EQ(IO_CheckKey('A'), 0);
    EXPECT_EQ(IO_CheckKey('B'), 0);
    EXPECT_EQ(IO_GetKeyMap(400), 400);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_GetKeyMap('A'), 'A');
}

// Buttons differ from keys: a key tapped within one frame reports both edges, a button just the
// release.
TEST_F(InputStateTest, ButtonTappedBetweenFramesIsOnlyReleased)
{
    IO_MouseDown(1, 5, 6);
    IO_MouseUp(1, -7, 6);
    EXPECT_EQ(IO_LatchPointerEvents[0].x, -7) << "a release left of the window keeps its negative x";
    EXPECT_EQ(IO_LatchPointerEvents[0].flags, 0u);
    IO_Update();
    EXPECT_EQ(IO_CheckButtonPressed(1, 0), 0) << "the release cancels the pending press";
    EXPECT_EQ(IO_CheckButtonReleased(1, 0), 1);
    EXPECT_EQ(IO_CheckButton(1, 0), 0);
}

// IO_SnapshotPointerEvents fills IO_Input without an IO_Update. It copies the present state, not a
// queue: after the release, entry 0 has flags 0.
TEST_F(InputStateTest, PointerEventsAreSnapshotBeforeTheFrame)
{
    IO_MouseDown(1, 12, 34);
    IO_SnapshotPointerEvents();
    EXPECT_EQ(IO_Input.pointerEvents[0].flags, 0x80000003u);
    EXPECT_EQ(IO_Input.pointerEvents[0].x, 12);
    EXPECT_EQ(IO_Input.pointerEvents[0].y, 34);
    IO_MouseUp(1, 12, 34);
    IO_SnapshotPointerEvents();
    EXPECT_EQ(IO_Input.pointerEvents[0].flags, 0u);
}

TEST_F(InputStateTest, ButtonsWheelAndPositionReachTheFrame)
{
    IO_MouseDown(2, 0, 0);
    int handled = 0;
    IO_WheelUp(0, 0, 0, &handled);
    EXPECT_EQ(handled, 1);
    IO_WindowLatch.mouseX = 40;
    IO_WindowLatch.mouseY = -3;
    IO_Update();
    EXPECT_EQ(IO_CheckButtonPressed(2, 0), 1);
    EXPECT_EQ(IO_CheckButton(2, 0), 1);
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    EXPECT_EQ(IO_CheckWheelUp(0), 1);
    EXPECT_EQ(IO_CheckWheelDown(0), 0);
    EXPECT_EQ(IO_Input.mouseX, 40);
    EXPECT_EQ(IO_Input.deviceY[0], -3);
    IO_Update();
    EXPECT_EQ(IO_CheckWheelUp(0), 0);
    EXPECT_EQ(IO_CheckButton(2, 0), 1) << "held flags follow the latch";
}

// The second argument is the device. Buttons 0 and 4 are refused and leave the stored 3 alone;
// device 9 is accepted, while reads for device 10 or -1 give 0.
TEST_F(InputStateTest, MouseSettersAndGettersCheckTheirRanges)
{
    IO_SetMouseButton(3, 1);
    EXPECT_EQ(IO_GetMouseButton(1), 3);
    for (int bad : {0, 4}) {
        IO_SetMouseButton(bad, 1);
        EXPECT_EQ(IO_GetMouseButton(1), 3) << bad;
    }
    EXPECT_EQ(IO_GetMouseButton(10), 0);
    EXPECT_EQ(IO_CheckButton(4, 0), 0);
    EXPECT_EQ(IO_CheckButton(1, -1), 0);
    IO_SetMouseLastButton(2, 9);
    EXPECT_EQ(IO_GetMouseLastButton(9), 2);
}

TEST_F(InputStateTest, KeyboardStringTakesPrintableUnitsAndBackspace)
{
    // The first 8 meets an empty string and does nothing, 9 and 13 add no text, and the second 8
    // removes 0x00E9, which leaves h, i and 0x20AC.
    const uint16_t units[] = {8, 'h', 9, 13, 'i', 0x00E9, 8, 0x20AC};
    for (uint16_t unit : units) IO_CharInput(unit);
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "hi\xE2\x82\xAC");
    EXPECT_EQ(IO_GetLastChar(), 0x20AC);
}

// A character beyond 16 bits arrives as two units (a surrogate pair) and is
// never split: backspace deletes both.
TEST_F(InputStateTest, SurrogatePairsStayWholeInTheKeyboardString)
{
    const uint16_t emoji[] = {0xD83D, 0xDE00};  // U+1F600
    IO_CharInput('a');
    for (uint16_t unit : emoji) IO_CharInput(unit);
    EXPECT_EQ(IO_Input.keyboardStringLength, 3) << "the length counts UTF-16 units";
    IO_CharInput(8);
    IO_Update();
    EXPECT_EQ(IO_Input.keyboardStringLength, 1);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "a");
}

// A character typed at 1023 units or more starts the string over from the
// last character of the old one; backspace and control characters there
// leave the text as they would anywhere.
TEST_F(InputStateTest, TypingOnAtTheLimitRestartsFromTheLastCharacter)
{
    const std::string x1021(1021, 'x'), emoji = "\xF0\x9F\x98\x80";  // U+1F600, two units
    struct Case {
        const char* what;
        std::string before;
        std::vector<uint16_t> typed;
        std::string after;
        int32_t length;
    };
    // Row 1 starts at 1021 + 2 = 1023 units, so y restarts the string as pair plus y, 3 units. Row
    // 2 starts at 1022: the first half of the pair makes 1023, then the second half triggers the
    // restart and joins the half carried over, giving 2.
    const Case cases[] = {
        {"a pair at the end is kept whole", x1021 + emoji, {'y'}, emoji + "y", 3},
        {"a pair cut by the limit joins again", x1021 + "x", {0xD83D, 0xDE00}, emoji, 2},
        {"backspace deletes one character", x1021 + "xy", {8}, x1021 + "x", 1022},
        {"return and tab add nothing", x1021 + "xy", {13, 9}, x1021 + "xy", 1023},
        {"a string set to 1024 units", x1021 + "xyz", {'!'}, "z!", 2},
    };
    for (const Case& c : cases) {
        IO_SetKeyboardString(c.before.c_str());
        for (uint16_t unit : c.typed) IO_CharInput(unit);
        IO_Update();
        EXPECT_EQ(std::string(IO_GetKeyboardString()), c.after) << c.what;
        EXPECT_EQ(IO_Input.keyboardStringLength, c.length) << c.what;
    }
}

// The limit counts UTF-16 units, not bytes: the mixed string is 7 bytes of UTF-8 but 1 + 1 + 2 = 4
// units. A null pointer sets the empty string.
TEST_F(InputStateTest, SetKeyboardStringKeepsAtMost1024Units)
{
    IO_SetKeyboardString(std::string(2000, 'x').c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'x'));
    IO_SetKeyboardString("A\xC3\xA9\xF0\x9F\x98\x80");  // A, e-acute, an emoji as a surrogate pair
    EXPECT_EQ(IO_Input.keyboardStringLength, 4);
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "A\xC3\xA9\xF0\x9F\x98\x80") << "copied to the latch too";
    IO_CharInput('!');
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "A\xC3\xA9\xF0\x9F\x98\x80!");
    IO_SetKeyboardString(nullptr);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "");
}

TEST_F(InputStateTest, LastCharByteIsACharacterCode)
{
    IO_SetLastChar(0xE9);
    EXPECT_EQ(IO_GetLastChar(), 0xE9);
}

// Q has reached the frame while R is still just in the latch. An uncleared latch would bring Q
// back and report R pressed on the next IO_Update.
TEST_F(InputStateTest, ClearEmptiesBothHalves)
{
    IO_KeyDown('Q', 'Q', false);
    IO_MouseDown(1, 0, 0);
    IO_CharInput('q');
    IO_Update();
    IO_KeyDown('R', 'R', false);
    IO_Clear();
    EXPECT_EQ(IO_CheckKey('Q'), 0);
    IO_Update();
    EXPECT_EQ(IO_CheckKey('Q'), 0);
    EXPECT_EQ(IO_CheckKeyPressed('R'), 0);
    EXPECT_EQ(IO_CheckButton(1, 0), 0);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "");
}

// The last IO_Update is what matters here: held flags come from the latch, so a clear confined to
// the frame state would be undone by it.
TEST_F(InputStateTest, ClearKeyAndClearMouseButtonReachTheLatch)
{
    IO_KeyDown('K', 'K', false);
    IO_MouseDown(3, 0, 0);
    IO_Update();
    IO_ClearKey('K');
    IO_ClearMouseButton(3, 0);
    IO_Update();
    EXPECT_EQ(IO_CheckKey('K'), 0);
    EXPECT_EQ(IO_CheckButton(3, 0), 0);
}

}  // namespace

}  // namespace QS_FILE_ID
