// Keyboard, mouse and legacy joystick built-ins over input from the SDL pump.
#include <gtest/gtest.h>

#include "Function/InteractionFunctionFixture.h"
#include "Options/Options_Runner.h"

namespace QS_FILE_ID {

namespace {
// Checks the input built-ins by queuing SDL input and stepping frames. Key, Button and Wheel
// supply events, and Frame runs the pump and carries the latched input into the state that the
// check functions read. A press or release therefore shows only after a Frame and counts as new
// for that one frame. The later tests cover input the game sends itself, waits that work without a
// frame, and a virtual joystick read by a legacy game.
constexpr int kNoKey = 0, kAnyKey = 1, kMbAny = -1, kMbNone = 0, kMbLeft = 1, kMbRight = 2;

TEST_F(InteractionFunctions, KeyStatesFollowTheFrames)
{
    // The "no key" code is answered in reverse: it is 1 while nothing is held.
    EXPECT_EQ(Num("keyboard_check", {R(kNoKey)}), 1);
    Key(SDL_SCANCODE_A, true);
    Frame();
    EXPECT_EQ(Num("keyboard_check", {R('A')}), 1);
    EXPECT_EQ(Num("keyboard_check_pressed", {R('A')}), 1);
    EXPECT_EQ(Num("keyboard_check_pressed", {R(kAnyKey)}), 1);
    EXPECT_EQ(Num("keyboard_check_pressed", {R(kNoKey)}), 0);
    // A second frame without new events ends the pressed state of A but leaves it held. That
    // separates the two meanings of "no key": none held is 0, none newly pressed is 1.
    Frame();
    EXPECT_EQ(Num("keyboard_check", {R(kNoKey)}), 0) << "A is still held";
    EXPECT_EQ(Num("keyboard_check_pressed", {R(kNoKey)}), 1) << "no key went down this frame";
    EXPECT_EQ(Num("keyboard_check_pressed", {R('A')}), 0);
    // Codes outside the key range, above or below, answer 0.
    EXPECT_EQ(Num("keyboard_check", {R(300)}), 0);
    EXPECT_EQ(Num("keyboard_check_pressed", {R(-5)}), 0);
    Key(SDL_SCANCODE_A, false);
    Frame();
    EXPECT_EQ(Num("keyboard_check_released", {R('A')}), 1);
    EXPECT_EQ(Num("keyboard_check_released", {R(kAnyKey)}), 1);
    EXPECT_EQ(Num("keyboard_check", {R(kAnyKey)}), 0);
}

TEST_F(InteractionFunctions, KeyMapAndClear)
{
    // With A mapped to B, the physical A key arrives as B and is not seen as A.
    Call("keyboard_set_map", {R('A'), R('B')});
    EXPECT_EQ(Num("keyboard_get_map", {R('A')}), 'B');
    Key(SDL_SCANCODE_A, true);
    Frame();
    EXPECT_EQ(Num("keyboard_check", {R('B')}), 1);
    EXPECT_EQ(Num("keyboard_check", {R('A')}), 0);
    // The clear names the mapped key B, while the physical A has not been released. Without
    // clearing the latch as well, the next frame would bring B back.
    Call("keyboard_clear", {R('B')});
    EXPECT_EQ(Num("keyboard_check", {R('B')}), 0);
    Frame();
    EXPECT_EQ(Num("keyboard_check", {R('B')}), 0) << "cleared in the latch too";
    Call("keyboard_unset_map", {});
    EXPECT_EQ(Num("keyboard_get_map", {R('A')}), 'A');
}

TEST_F(InteractionFunctions, MouseButtonsWheelAndClear)
{
    EXPECT_EQ(Num("mouse_check_button", {R(kMbNone)}), 1);
    Button(SDL_BUTTON_LEFT, true);
    Button(SDL_BUTTON_RIGHT, true);
    Wheel(1);
    Frame();
    struct Case { int button; double held, pressed; };
    // Both buttons went down in this very frame, so held and pressed agree in each row. "No
    // button" is 0 because some are down, and 3 and 4 are 0 because neither was pressed.
    for (const Case& c : {Case{kMbLeft, 1, 1}, Case{kMbRight, 1, 1}, Case{3, 0, 0}, Case{kMbAny, 1, 1},
                          Case{kMbNone, 0, 0}, Case{4, 0, 0}}) {
        EXPECT_EQ(Num("mouse_check_button", {R(c.button)}), c.held) << c.button;
        EXPECT_EQ(Num("mouse_check_button_pressed", {R(c.button)}), c.pressed) << c.button;
    }
    EXPECT_EQ(Num("mouse_wheel_up", {}), 1);
    EXPECT_EQ(Num("mouse_wheel_down", {}), 0);
    Call("mouse_clear", {R(kMbAny)});
    EXPECT_EQ(Num("mouse_check_button", {R(kMbAny)}), 0);
    Frame();
    EXPECT_EQ(Num("mouse_check_button", {R(kMbAny)}), 0) << "the latch was cleared too";
    EXPECT_EQ(Num("mouse_wheel_up", {}), 0) << "the wheel lasts one frame";
    Button(SDL_BUTTON_LEFT, true);
    // The press gets a frame of its own, so that the release in the next frame is a change from
    // down to up.
    Frame();
    Button(SDL_BUTTON_LEFT, false);
    Frame();
    EXPECT_EQ(Num("mouse_check_button_released", {R(kMbLeft)}), 1);
    // "No button" asks whether nothing was released in this frame, and the left button was.
    EXPECT_EQ(Num("mouse_check_button_released", {R(kMbNone)}), 0);
}

TEST_F(InteractionFunctions, SentKeysComeBackThroughThePump)
{
    Call("keyboard_key_press", {R('Q')});
    EXPECT_EQ(Num("keyboard_check", {R('Q')}), 0) << "nothing changes before the pump";
    Frame();
    EXPECT_EQ(Num("keyboard_check", {R('Q')}), 1);
    // The direct check also needs the pump to have run before it sees a key the game sent.
    EXPECT_EQ(Num("keyboard_check_direct", {R('Q')}), 1);
    Call("keyboard_key_release", {R('Q')});
    Frame();
    EXPECT_EQ(Num("keyboard_check", {R('Q')}), 0);
    EXPECT_EQ(Num("keyboard_check_direct", {R('Q')}), 0);
}

TEST_F(InteractionFunctions, NumLockTogglesOnlyWhenItDiffers)
{
    // The starting state belongs to the machine, so the test works relative to it and puts it back
    // at the end.
    const bool on = Num("keyboard_get_numlock", {}) == 1;
    Call("keyboard_set_numlock", {R(on ? 1 : 0)});
    EXPECT_EQ(Num("keyboard_get_numlock", {}) == 1, on);
    Call("keyboard_set_numlock", {R(on ? 0 : 1)});
    EXPECT_EQ(Num("keyboard_get_numlock", {}) == 1, !on);
    Frame();
    EXPECT_EQ(Num("keyboard_check_pressed", {R(144)}), 1) << "the toggle reaches the game as a key";
    Call("keyboard_set_numlock", {R(on ? 1 : 0)});
}

TEST_F(InteractionFunctions, WaitsReturnOnTheFirstPressWithoutAFrame)
{
    HeadlessMode.noDialogs = false;
    // The press is queued before the call because the wait holds up this thread, and nothing after
    // it could supply the key.
    Key(SDL_SCANCODE_K, true);
    Call("keyboard_wait", {});
    // The wait leaves the key in the latch. No frame has run, so keyboard_check still answers 0.
    EXPECT_EQ(IO_WindowLatch.lastKey, 'K');
    EXPECT_EQ(Num("keyboard_check", {R('K')}), 0) << "the frame state waits for the next update";
    Button(SDL_BUTTON_RIGHT, true);
    Call("mouse_wait", {});
    EXPECT_EQ(IO_WindowLatch.lastButton, kMbRight);
}

TEST_F(InteractionFunctions, JoysticksAndGesturesDependOnTheGameVersion)
{
    // Register rebuilds the function table for a legacy game (false) or a newer one (true). A name
    // missing from the table cannot be found at all.
    Register(false);
    int32_t index = -1;
    EXPECT_TRUE(CodeFunction_Find("joystick_exists", &index));
    EXPECT_FALSE(CodeFunction_Find("gesture_drag_time", &index));
    Register(true);
    EXPECT_FALSE(CodeFunction_Find("joystick_exists", &index));
    EXPECT_TRUE(CodeFunction_Find("gesture_drag_time", &index));
    Call("gesture_double_tap_time", {R(0.5)});
    EXPECT_EQ(Num("gesture_get_double_tap_time", {}), 0.5);
}

// A legacy game reads a virtual stick as joystick 1.
struct LegacyJoystick : InteractionFunctions {
    // SDL's device index is needed again for the detach in TearDown; -1 means nothing is attached.
    int device = -1;
    SDL_Joystick* stick = nullptr;

    void SetUp() override
    {
        InteractionFunctions::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        // The joystick built-ins exist only in the legacy table, so it must be registered before
        // they are called.
        Register(false);
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
        // Three axes supply the x, y and z positions, and the single hat supplies the
        // point-of-view reading.
        desc.naxes = 3;
        desc.nbuttons = 4;
        desc.nhats = 1;
        desc.name = "Test stick";
        device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0);
        // The test opens the stick itself because the SDL calls that move a virtual stick take an
        // open handle.
        stick = SDL_JoystickOpen(device);
        ASSERT_NE(stick, nullptr);
    }
    void TearDown() override
    {
        // The handle is closed before its device is detached, and the update lets SDL process the
        // removal before the next test.
        SDL_JoystickClose(stick);
        SDL_JoystickDetachVirtual(device);
        SDL_JoystickUpdate();
        InteractionFunctions::TearDown();
    }
};

TEST_F(LegacyJoystick, PositionsButtonsAndHat)
{
    EXPECT_EQ(Num("joystick_exists", {R(1)}), 1);
    EXPECT_EQ(Num("joystick_exists", {R(2)}), 0);
    EXPECT_EQ(Num("joystick_direction", {R(2)}), 101) << "a missing joystick";
    EXPECT_EQ(Str("joystick_name", {R(1)}), "Test stick");
    EXPECT_EQ(Num("joystick_axes", {R(1)}), 3);
    EXPECT_EQ(Num("joystick_buttons", {R(1)}), 4);
    EXPECT_EQ(Num("joystick_has_pov", {R(1)}), 1);
    EXPECT_EQ(Num("joystick_pov", {R(1)}), -1) << "centred";
    // A resting stick gives the same 101 as a missing one, so only joystick_exists tells the two
    // apart.
    EXPECT_EQ(Num("joystick_direction", {R(1)}), 101);

    // SDL numbers axes and buttons from 0. No Frame is needed before the built-ins see the new
    // positions.
    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    SDL_JoystickSetVirtualAxis(stick, 1, -32768);
    SDL_JoystickSetVirtualButton(stick, 1, 1);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHT);
    EXPECT_EQ(Num("joystick_direction", {R(1)}), 105) << "up and right";
    // The raw axis is shifted by 32768 and divided by 32767, less 1. Full right gives 65535/32767
    // - 1, a little above 1, while -32768 gives exactly -1. A resting 0 gives about 0.00003, hence
    // the wider tolerance for z.
    EXPECT_NEAR(Num("joystick_xpos", {R(1)}), 65535.0f / 32767.0f - 1.0f, 1e-6);
    EXPECT_EQ(Num("joystick_ypos", {R(1)}), -1);
    EXPECT_NEAR(Num("joystick_zpos", {R(1)}), 0, 1e-4) << "a resting axis";
    // The built-ins number buttons from 1, so SDL's button 1 is number 2 here. Number 33 is beyond
    // the stick's buttons and answers 0.
    EXPECT_EQ(Num("joystick_check_button", {R(1), R(2)}), 1);
    EXPECT_EQ(Num("joystick_check_button", {R(1), R(1)}), 0);
    EXPECT_EQ(Num("joystick_check_button", {R(1), R(33)}), 0);
    EXPECT_EQ(Num("joystick_pov", {R(1)}), 90);
}
}  // namespace

}  // namespace QS_FILE_ID
