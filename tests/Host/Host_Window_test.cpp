// Key translation and the SDL event pump feeding the window procedure.
#include "Host/Host_Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Graphics/Graphics_DisplayM.h"
#include "Host/Host_WindowSdl.h"
#include "Graphics/Graphics_Window.h"
#include "IO/IO_Main.h"
#include "IO/IO_Input.h"
#include "Options/Options_Runner.h"
#include "Runner/Run_Main.h"
#include "Runner/Run_Room.h"
#include "Runner/Runner_Entry.h"

namespace QS_FILE_ID {

namespace {

// Each row goes through both lookups, since the virtual key alone is ambiguous: Enter and keypad
// Enter are both 13, the two Ctrl keys both 17, and the extended flag tells them apart. It does
// not do so for Shift, where both sides are 16 and not extended. A scancode with no virtual key
// here gives 0 and no flag.
TEST(KeyTranslationTest, ScanCodesBecomeVirtualKeys)
{
    struct Case { SDL_Scancode scancode; int vk; bool extended; };
    // Letters and digits map to their character codes. Function keys and keypad digits run in
    // sequence, so the ends of a run stand for it: F1 is 112 and F12 is 123, keypad 0 is 96 and
    // keypad 9 is 105.
    const Case cases[] = {
        {SDL_SCANCODE_A, 'A', false}, {SDL_SCANCODE_Z, 'Z', false}, {SDL_SCANCODE_0, '0', false},
        {SDL_SCANCODE_1, '1', false}, {SDL_SCANCODE_9, '9', false}, {SDL_SCANCODE_F1, 112, false},
        {SDL_SCANCODE_F12, 123, false}, {SDL_SCANCODE_F13, 124, false}, {SDL_SCANCODE_KP_0, 96, false},
        {SDL_SCANCODE_KP_9, 105, false}, {SDL_SCANCODE_KP_ENTER, 13, true}, {SDL_SCANCODE_RETURN, 13, false},
        {SDL_SCANCODE_ESCAPE, 27, false}, {SDL_SCANCODE_BACKSPACE, 8, false}, {SDL_SCANCODE_TAB, 9, false},
        {SDL_SCANCODE_SPACE, 32, false}, {SDL_SCANCODE_LEFT, 37, true}, {SDL_SCANCODE_UP, 38, true},
        {SDL_SCANCODE_RIGHT, 39, true}, {SDL_SCANCODE_DOWN, 40, true}, {SDL_SCANCODE_INSERT, 45, true},
        {SDL_SCANCODE_DELETE, 46, true}, {SDL_SCANCODE_HOME, 36, true}, {SDL_SCANCODE_END, 35, true},
        {SDL_SCANCODE_PAGEUP, 33, true}, {SDL_SCANCODE_PAGEDOWN, 34, true}, {SDL_SCANCODE_LSHIFT, 16, false},
        {SDL_SCANCODE_RSHIFT, 16, false}, {SDL_SCANCODE_LCTRL, 17, false}, {SDL_SCANCODE_RCTRL, 17, true},
        {SDL_SCANCODE_LALT, 18, false}, {SDL_SCANCODE_RALT, 18, true}, {SDL_SCANCODE_SEMICOLON, 186, false},
        {SDL_SCANCODE_EQUALS, 187, false}, {SDL_SCANCODE_COMMA, 188, false}, {SDL_SCANCODE_MINUS, 189, false},
        {SDL_SCANCODE_PERIOD, 190, false}, {SDL_SCANCODE_SLASH, 191, false}, {SDL_SCANCODE_GRAVE, 192, false},
        {SDL_SCANCODE_KP_DIVIDE, 111, true}, {SDL_SCANCODE_KP_MULTIPLY, 106, false},
        {SDL_SCANCODE_PAUSE, 19, false}, {SDL_SCANCODE_CAPSLOCK, 20, false}, {SDL_SCANCODE_UNKNOWN, 0, false},
        {SDL_SCANCODE_MUTE, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostWindow_ScancodeToVirtualKey(c.scancode), c.vk) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(HostWindow_IsExtendedKey(c.scancode), c.extended) << SDL_GetScancodeName(c.scancode);
    }
}

// Pushes SDL events and pumps them through the game window's procedure.
class WindowPumpTest : public ::testing::Test {
protected:
    // SDL's event queue and the input state outlive a test, so every test starts by emptying both.
    // Without it a key or close event left by one test would be dispatched in the next.
    void SetUp() override
    {
        ASSERT_TRUE(HostWindow_InitVideo());
        // Pumping first moves pending system events into SDL's queue, so that the flush after it
        // drops those too.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        HostWindow_ResetMessages();
        // A close event clears this flag and the tests read it, so it has to be true before the
        // first event is pushed.
        MainLoopRunning = true;
        IO_Init();
        IO_Update();
    }

    // Queues a key event and nothing more: the input state changes when Frame or
    // DispatchPendingMessages runs. Only the scancode is filled in, the key code stays 0, so the
    // translation has to work from the scancode.
    static void Key(SDL_Scancode scancode, bool down, bool repeat = false)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    }
    // The position is signed, as a release may lie outside the window, left of it with a negative
    // x.
    static void Button(uint8_t button, bool down, int x, int y)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
    // The two data values carry width and height for a size change. Window id 0 belongs to no SDL
    // window; tests that need the pump to find a real window pass its id.
    static void WindowEvent(uint8_t kind, int a = 0, int b = 0, uint32_t windowId = 0)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = kind;
        event.window.data1 = a;
        event.window.data2 = b;
        SDL_PushEvent(&event);
    }
    // The order matters: dispatch feeds the queued events to the input code, then IO_Update turns
    // them into this frame's pressed, held and released states. Tests that look at what dispatch
    // alone does skip this helper.
    static void Frame()
    {
        DispatchPendingMessages();
        IO_Update();
    }
};

// One physical key sets two codes: right Shift presses 16 and 161, left Shift 16 and 160. The side
// code comes second, which is why it is the one left as the last key. Releasing has to clear both,
// or the next row would start with a key still held.
TEST_F(WindowPumpTest, ShiftReportsTheGenericThenTheSideCode)
{
    struct Case { SDL_Scancode scancode; int generic; int side; };
    const Case cases[] = {{SDL_SCANCODE_RSHIFT, 16, 161}, {SDL_SCANCODE_LSHIFT, 16, 160},
                          {SDL_SCANCODE_RCTRL, 17, 163}, {SDL_SCANCODE_LCTRL, 17, 162},
                          {SDL_SCANCODE_RALT, 18, 165}, {SDL_SCANCODE_LALT, 18, 164}};
    for (const Case& c : cases) {
        Key(c.scancode, true);
        Frame();
        EXPECT_EQ(IO_CheckKeyPressed(c.generic), 1) << c.side;
        EXPECT_EQ(IO_CheckKeyPressed(c.side), 1) << c.side;
        EXPECT_EQ(IO_GetLastKey(), c.side);
        Key(c.scancode, false);
        Frame();
        EXPECT_EQ(IO_CheckKeyReleased(c.generic), 1) << c.side;
        EXPECT_EQ(IO_CheckKeyReleased(c.side), 1) << c.side;
        EXPECT_EQ(IO_CheckKey(c.side), 0);
    }
}

// Both presses are queued before the first is dispatched, and both share virtual key 16 without
// the extended flag. The side therefore has to come from each event itself; if it were lost, one
// of 160 and 161 would be missing.
TEST_F(WindowPumpTest, BothShiftsInOneBatchKeepTheirSides)
{
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_RSHIFT, true);
    Frame();
    EXPECT_EQ(IO_CheckKeyPressed(160), 1);
    EXPECT_EQ(IO_CheckKeyPressed(161), 1);
    Key(SDL_SCANCODE_RSHIFT, false);
    Key(SDL_SCANCODE_LSHIFT, false);
    Frame();
    EXPECT_EQ(IO_CheckKeyReleased(160), 1);
    EXPECT_EQ(IO_CheckKeyReleased(161), 1);
    // With both sides up again code 1 reads 0, the opposite of code 0, which reads 1 when nothing
    // is held.
    EXPECT_EQ(IO_KeyboardCheck(1), 0);
}

// A held key sends further key-down events. The first gives pressed 1; the repeat gives pressed 0
// while the key still reads as held, so a game does not see a second press.
TEST_F(WindowPumpTest, RepeatedKeyDownKeepsTheKeyHeld)
{
    Key(SDL_SCANCODE_SPACE, true);
    Frame();
    EXPECT_EQ(IO_CheckKeyPressed(32), 1);
    Key(SDL_SCANCODE_SPACE, true, true);
    Frame();
    EXPECT_EQ(IO_CheckKeyPressed(32), 0);
    EXPECT_EQ(IO_KeyboardCheck(32), 1);
    Key(SDL_SCANCODE_SPACE, false);
    Frame();
    EXPECT_EQ(IO_KeyboardCheck(32), 0);
    // Code 0 stands for no key, so it reads 1 once Space is up.
    EXPECT_EQ(IO_KeyboardCheck(0), 1);
}

// The text is 7 bytes of UTF-8 but 4 UTF-16 units: one for the letter a, one for the accented
// letter and two for the emoji. The length counts units while IO_GetKeyboardString returns UTF-8
// again, so the two must not be mixed up.
TEST_F(WindowPumpTest, TextArrivesAsUtf16UnitsAndBackspaceEdits)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strcpy(event.text.text, "a\xC3\xA9\xF0\x9F\x98\x80");
    SDL_PushEvent(&event);
    Frame();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(IO_Input.keyboardStringLength, 4) << "the emoji is two units";
    Key(SDL_SCANCODE_BACKSPACE, true);  // one press takes the whole pair
    // The release is in the same batch as the press, and the edit must still happen. It also makes
    // the next Backspace a fresh press.
    Key(SDL_SCANCODE_BACKSPACE, false);
    Frame();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "a\xC3\xA9");
    EXPECT_EQ(IO_Input.keyboardStringLength, 2);
    Key(SDL_SCANCODE_BACKSPACE, true);
    Frame();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "a");
    // Backspace counts as a typed character too, so its code 8 replaces the last letter as the
    // last character.
    EXPECT_EQ(IO_GetLastChar(), 8);
}

// A character typed at 1023 units starts the keyboard string over from the
// last character typed before it.
TEST_F(WindowPumpTest, TypingOnAtTheLimitRestartsTheKeyboardString)
{
    // SDL's text event holds 32 bytes with the ending zero, so longer text is sent in pieces of
    // 31. The 1023 characters below make exactly 33 events, all read in one Frame. Cutting by
    // bytes suits ASCII text only, as it could split a longer UTF-8 character.
    const auto type = [](const std::string& text) {
        for (size_t at = 0; at < text.size(); at += 31) {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            std::strcpy(event.text.text, text.substr(at, 31).c_str());
            SDL_PushEvent(&event);
        }
        Frame();
    };
    // The last character differs from the rest so that the restart can show which one it kept.
    type(std::string(1022, 'a') + "b");
    EXPECT_EQ(IO_Input.keyboardStringLength, 1023);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1022, 'a') + "b");
    // The string is full at 1023, so it restarts as the previous character b followed by c, length
    // 2. After that typing appends as usual, and d makes it 3.
    type("c");
    EXPECT_EQ(IO_Input.keyboardStringLength, 2);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "bc");
    type("d");
    EXPECT_EQ(IO_Input.keyboardStringLength, 3);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "bcd");
}

// SDL numbers the middle button 2 and the right one 3, while the game has right as 2 and middle as
// 3. Passing SDL's number through would swap the two.
TEST_F(WindowPumpTest, ButtonsMapToLeftRightMiddle)
{
    struct Case { uint8_t sdl; int button; };
    const Case cases[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 3}};
    for (const Case& c : cases) {
        Button(c.sdl, true, 10, 20);
        Frame();
        EXPECT_EQ(IO_CheckButtonPressed(c.button, 0), 1) << c.button;
        EXPECT_EQ(IO_GetMouseButton(0), c.button);
        // Released outside the window at x = -5, the button must still be seen as released.
        Button(c.sdl, false, -5, 20);
        Frame();
        EXPECT_EQ(IO_CheckButtonReleased(c.button, 0), 1) << c.button;
    }
    // Each press was paired with a release, so no mouse capture may be left over, the releases
    // outside the window included.
    EXPECT_EQ(GR_Window_CaptureCount, 0);
}

// A coordinate that passes through a 16-bit field must be read back as signed: -12 taken as
// unsigned would be 65524.
TEST_F(WindowPumpTest, ReleaseLeftOfTheWindowHasANegativeX)
{
    Button(SDL_BUTTON_LEFT, true, 3, 4);
    Button(SDL_BUTTON_LEFT, false, -12, 4);
    // There is no IO_Update here, because the check reads the position as dispatch latched it.
    DispatchPendingMessages();
    EXPECT_EQ(IO_LatchPointerEvents[0].x, -12);
}

TEST_F(WindowPumpTest, WheelAndMotion)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = -1;
    SDL_PushEvent(&event);
    // SDL_Event is a union, so it is cleared before reuse; otherwise wheel values would remain in
    // fields of the motion event.
    event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 33;
    event.motion.y = 44;
    SDL_PushEvent(&event);
    Frame();
    EXPECT_EQ(IO_CheckWheelDown(0), 1);
    EXPECT_EQ(IO_CheckWheelUp(0), 0);
    EXPECT_EQ(IO_Input.mouseX, 33);
    EXPECT_EQ(IO_Input.mouseY, 44);
}

// Dispatch stops at the close, so the Q press behind it is not seen even after an IO_Update. Once
// the flag is true again the next Frame delivers it: the message was kept, not dropped.
TEST_F(WindowPumpTest, CloseEndsTheMainLoopAndLeavesLaterMessagesQueued)
{
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    Key(SDL_SCANCODE_Q, true);
    DispatchPendingMessages();
    EXPECT_FALSE(MainLoopRunning);
    IO_Update();
    EXPECT_EQ(IO_CheckKey('Q'), 0);
    MainLoopRunning = true;
    Frame();
    EXPECT_TRUE(MainLoopRunning);
    EXPECT_EQ(IO_CheckKey('Q'), 1);
}

// SDL can send a quit request as well as the close of the last window. The first dispatch handles
// the close; the second meets the quit that is still waiting, and must not end a main loop that
// has been started again.
TEST_F(WindowPumpTest, QuitRequestClosesOnce)
{
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    DispatchPendingMessages();
    EXPECT_FALSE(MainLoopRunning);
    MainLoopRunning = true;
    DispatchPendingMessages();
    EXPECT_TRUE(MainLoopRunning) << "the quit that followed the close asks nothing more";
}

// A window that loses the focus pauses; one that is gone by the time its
// focus loss is read (destroyed, as between two games) lost it by going
// away, which is no pause, though the focus and the keys go.
TEST_F(WindowPumpTest, FocusChangesClearInputAndPause)
{
    // The pause depends on whether the window still exists, so this test needs a real one. Its id
    // is taken now because the second round destroys the window before the event that names it is
    // read.
    HostWindow* window = HostWindow_Create("", 0, 0, 64, 64, 0);
    ASSERT_NE(window, nullptr);
    const uint32_t id = SDL_GetWindowID(HostWindow_Sdl(window));
    // The round with the window gone has to come last, as both rounds use the same window; it also
    // cleans the window up.
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "window gone" : "window there");
        WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, id);
        Key(SDL_SCANCODE_W, true);
        Frame();
        ASSERT_EQ(IO_CheckKey('W'), 1);
        Kivo_PauseRegistered = false;
        WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, id);
        if (gone) HostWindow_Destroy(window);
        Frame();
        EXPECT_EQ(IO_CheckKey('W'), 0);
        EXPECT_FALSE(GR_Window_HasFocus());
        // This is the one result that differs between the rounds. Key W and the focus are cleared
        // in both.
        EXPECT_EQ(Kivo_PauseRegistered, !gone);
    }
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
    EXPECT_TRUE(GR_Window_HasFocus());
    Kivo_PauseRegistered = false;
}

TEST_F(WindowPumpTest, SizeChangeAfterTheFirstSetsThePendingSize)
{
    // Set by hand to the state of a newly created window. The first size event, 300 x 200, uses
    // the flag up and leaves the pending width at -1, which means no size is waiting; the second,
    // 320 x 240, is taken and starts the countdown at 10.
    GR_Window_IgnoreNextSize = true;
    GR_D3D_ForgetPendingWindowSize();
    DeviceResetCountdown = 0;
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200);
    DispatchPendingMessages();
    EXPECT_EQ(GR_PendingWindowWidth, -1) << "the first size after creation is ignored";
    EXPECT_EQ(DeviceResetCountdown, 0);
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 240);
    DispatchPendingMessages();
    EXPECT_EQ(GR_PendingWindowWidth, 320);
    EXPECT_EQ(GR_PendingWindowHeight, 240);
    EXPECT_EQ(DeviceResetCountdown, 10);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // Zeroed after the event is queued but before it is read, so that a countdown started by
    // minimising would show.
    DeviceResetCountdown = 0;
    DispatchPendingMessages();
    EXPECT_EQ(DeviceResetCountdown, 0) << "minimising is no new size";
}

// Return goes down while Alt is held, and the switch is made during dispatch, without an
// IO_Update. All keys are released at the end so that the second round does not start with Alt
// down.
TEST_F(WindowPumpTest, AltEnterSwitchesFullScreenOnlyWhenAllowed)
{
    for (bool allowed : {false, true}) {
        Option_WindowSettings.altEnter = allowed;
        GR_Window_FullScreen = false;
        Key(SDL_SCANCODE_LALT, true);
        Key(SDL_SCANCODE_RETURN, true);
        Key(SDL_SCANCODE_RETURN, false);
        Key(SDL_SCANCODE_LALT, false);
        DispatchPendingMessages();
        EXPECT_EQ(GR_Window_FullScreen, allowed);
    }
}

// ExitGamePath decides the outcome. While it is unset Alt+F4 clears the main loop flag; with a
// path set the loop goes on and PendingRoomCode goes from -1 to -100 instead.
TEST_F(WindowPumpTest, AltF4EndsAChildGameAndClosesAnyOther)
{
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_F4, true);
    DispatchPendingMessages();
    EXPECT_FALSE(MainLoopRunning);
    MainLoopRunning = true;
    // Alt and F4 are pressed again below, so messages left from the first half must go first.
    HostWindow_ResetMessages();
    char parent[] = "parent.win";
    ExitGamePath = parent;
    PendingRoomCode = -1;
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_F4, true);
    // A full Frame is needed for the last check: F4 also arrives as an ordinary key press in this
    // case.
    Frame();
    ExitGamePath = nullptr;  // the array is ours, not the memory manager's
    EXPECT_TRUE(MainLoopRunning);
    EXPECT_EQ(PendingRoomCode, -100);
    EXPECT_EQ(IO_CheckKeyPressed(VK_F4), 1);
}

// The height available is the screen's less the frame, here 900 - 31 = 869. With the aspect kept,
// 1920 x 1200 first becomes 1600 x 1000, and shortening that to 869 gives a width of 1600 * 869 /
// 1000 = 1390. Without it each side is cut by itself. A window that fits, even exactly, is left
// alone.
TEST(WindowSizingTest, LargeWindowsFitTheScreen)
{
    struct Case { int w, h, screenW, screenH, frame; bool keep; int ew, eh; };
    const Case cases[] = {
        {1920, 1200, 1600, 900, 31, true, 1390, 869},  // narrowed to 1600 x 1000, then shortened
        {1920, 1200, 1600, 900, 31, false, 1600, 869},
        {800, 600, 1600, 900, 31, true, 800, 600},
        {800, 900, 1600, 900, 0, true, 800, 900},  // borderless: no frame to leave room for
    };
    for (const Case& c : cases) {
        // The function changes the sizes in place, so it gets copies and the row stays intact for
        // the messages.
        int w = c.w, h = c.h;
        GR_Window_FitToScreen(&w, &h, c.screenW, c.screenH, c.frame, c.keep);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

// A size with a zero side is refused whole: neither the pending size nor the countdown changes. A
// good one waits in the pending size for the device reset, ten steps away.
TEST(WindowOperationsTest, SetSizeAndCursorFollowTheirRules)
{
    GR_D3D_ForgetPendingWindowSize();
    DeviceResetCountdown = 0;
    Win32Window_SetSize(0, 200);
    EXPECT_EQ(GR_PendingWindowWidth, -1);
    EXPECT_EQ(DeviceResetCountdown, 0);
    Win32Window_SetSize(640, 480);
    EXPECT_EQ(GR_PendingWindowWidth, 640);
    EXPECT_EQ(DeviceResetCountdown, 10);
    // A countdown of 1 is about to run out. Setting it back to 10 on each call would let a game
    // that resizes every frame put off the reset for ever.
    DeviceResetCountdown = 1;
    Win32Window_SetSize(650, 480);
    EXPECT_EQ(DeviceResetCountdown, 1) << "a due reset is not postponed";
    Win32Window_SetCursor(5);
    EXPECT_EQ(Win32Window_GetCursor(), 5);
    Win32Window_SetCursor(-20);
    EXPECT_EQ(Win32Window_GetCursor(), -20);
    EXPECT_EQ(Win32Window_GetVisibleRects(), 0);
}

// The call records the wanted mode and sets the countdown to 1, where a new size sets 10. Asking
// for the mode already in use must not cause a device reset.
TEST(WindowOperationsTest, FullScreenSwitchIsLeftToTheFrameLoop)
{
    GR_Window_FullScreen = false;
    DeviceResetCountdown = 0;
    Win32Window_SetFullscreen(false);
    EXPECT_EQ(DeviceResetCountdown, 0) << "unchanged: nothing";
    Win32Window_SetFullscreen(true);
    EXPECT_EQ(Win32Window_GetFullscreen(), 1);
    EXPECT_EQ(DeviceResetCountdown, 1);
}

}  // namespace

}  // namespace QS_FILE_ID
