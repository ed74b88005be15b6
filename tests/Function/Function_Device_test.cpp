// Pointer devices in window and GUI space, the GUI size and maximise mode,
// and the microsecond timer, on a dummy-driver window with the software device.
#include "Function/Function_Device.h"

#include <SDL2/SDL.h>

#include <cstdint>

#include "Base/Timing.h"
#include "Draw/Draw_Frame.h"
#include "Function/BuiltinCallFixture.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Window.h"
#include "IO/IO_Main.h"

namespace QS_FILE_ID {

namespace {
// Every test starts with a window of 200 x 100 and default GUI settings; the expected values below
// follow from that size. The settings and the input state are global, so TearDown resets both.
struct DeviceFunctions : BuiltinCallFixture {
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        InitDeviceFunctions();
        // The window has to exist first, because the device is initialised on its handle. The
        // ASSERT stops the setup if there is none.
        GR_Window_Create(200, 100);
        ASSERT_NE(GR_Window_Handle, nullptr) << SDL_GetError();
        ASSERT_TRUE(GR_D3D_Init(GR_Window_Handle, 200, 100, 0));
        GUI_ResetSettings();
    }
    void TearDown() override
    {
        GUI_ResetSettings();
        IO_Input = IO_InputState{};
        BuiltinCallFixture::TearDown();
    }
    // Writes the raw window position straight into the input state, so no mouse or touch events
    // are needed.
    static void Place(int device, int x, int y)
    {
        IO_Input.deviceX[device] = x;
        IO_Input.deviceY[device] = y;
    }
};

TEST_F(DeviceFunctions, GuiSizeAndMaximise)
{
    EXPECT_EQ(Num("display_get_gui_width"), 200);
    EXPECT_EQ(Num("display_set_gui_size", {R(640), R(360)}), 0);
    EXPECT_EQ(Num("display_get_gui_width"), 640);
    EXPECT_EQ(Num("display_get_gui_height"), 360);
    // Without arguments, maximising drops the 640 x 360 set before, and the GUI size is that of
    // the window again.
    Call("display_set_gui_maximise", {});
    EXPECT_TRUE(GUI_Maximise);
    EXPECT_EQ(Num("display_get_gui_width"), 200);
    EXPECT_EQ(Num("display_get_gui_height"), 100);
}

// Raw window positions through the window-to-GUI transform, rounded down.
TEST_F(DeviceFunctions, PositionsMapIntoTheGuiLayer)
{
    Place(3, 21, 7);
    // A GUI half the window's size: the transform halves both coordinates.
    Call("display_set_gui_size", {R(100), R(50)});
    // 21 * 100 / 200 is 10.5 and 7 * 50 / 100 is 3.5; both are rounded down.
    EXPECT_EQ(Num("device_mouse_x_to_gui", {R(3)}), 10);
    EXPECT_EQ(Num("device_mouse_y_to_gui", {R(3)}), 3);
    // Maximised at scale 1, moved by the offsets.
    Call("display_set_gui_maximise", {R(1), R(1), R(10), R(5)});
    // The offset is subtracted: 21 - 10 = 11 and 7 - 5 = 2.
    EXPECT_EQ(Num("device_mouse_x_to_gui", {R(3)}), 11);
    EXPECT_EQ(Num("device_mouse_y_to_gui", {R(3)}), 2);
    // Maximised at scale 2 without offsets.
    Call("display_set_gui_maximise", {R(2), R(2)});
    // The position is divided by the scale: 21 / 2 = 10.5, rounded down to 10.
    EXPECT_EQ(Num("device_mouse_x_to_gui", {R(3)}), 10);
    EXPECT_EQ(Num("device_mouse_y_to_gui", {R(3)}), 3);

    EXPECT_EQ(Num("device_mouse_raw_x", {R(3)}), 21);
    EXPECT_EQ(Num("Kivo_MouseYRaw", {R(3)}), 7);
    // Devices outside 0..9: raw positions 0, GUI positions leave the result.
    EXPECT_EQ(Num("device_mouse_raw_x", {R(10)}), 0);
    EXPECT_EQ(Num("device_mouse_raw_y", {R(-1)}), 0);
    EXPECT_EQ(Call("device_mouse_x_to_gui", {R(10)}).Kind(), VALUE_UNDEFINED);
}

TEST_F(DeviceFunctions, ButtonsPerDevice)
{
    // Each device has three consecutive entries, so device 2 starts at index 6. Scripts count
    // buttons from 1, which makes entry 0 button 1.
    IO_Input.buttonHeld[2 * 3 + 0] = 1;  // device 2, left button
    EXPECT_EQ(Num("device_mouse_check_button", {R(2), R(1)}), 1);
    EXPECT_EQ(Num("device_mouse_check_button", {R(2), R(2)}), 0);
    EXPECT_EQ(Num("device_mouse_check_button", {R(2), R(-1)}), 1);  // any
    EXPECT_EQ(Num("device_mouse_check_button", {R(2), R(0)}), 0);   // none
    EXPECT_EQ(Num("device_mouse_check_button", {R(0), R(1)}), 0);
    EXPECT_EQ(Num("device_mouse_check_button", {R(12), R(1)}), 0);
    // Held and pressed are separate states: setting only the held flag does not count as a press.
    EXPECT_EQ(Num("Kivo_MouseCheckButtonPressed", {R(2), R(1)}), 0);
}

// Kept outside the fixture because the timing code takes a plain function as its clock, and that
// function has no access to a test object.
uint64_t s_clockNanoseconds = 0;
uint64_t ClockNow() { return s_clockNanoseconds; }

TEST_F(DeviceFunctions, TimerCountsMicroseconds)
{
    // The previous clock is returned here and must be installed again before the test ends. The
    // fake one starts at its current time and moves only when the test advances it.
    const TimingClock real = Timing_SetClock({ClockNow, nullptr});
    s_clockNanoseconds = real.nanoseconds();
    const double first = Num("get_timer");
    s_clockNanoseconds += 20000000;  // 20 ms
    const double second = Num("Kivo_GetTimer");
    Timing_SetClock(real);
    // 20,000,000 ns divided by 1000 is 20,000 microseconds. Only the difference is checked, so the
    // timer's starting point does not matter.
    EXPECT_EQ(second - first, 20000);
}

TEST_F(DeviceFunctions, SensorsAndSurfaceSwitches)
{
    for (const char* name : {"device_get_tilt_x", "device_get_tilt_y", "device_get_tilt_z", "device_is_keypad_open"})
        EXPECT_EQ(Num(name), 0) << name;
    // The argument is read as a boolean: 0.4 counts as false and 0.6 as true.
    Call("application_surface_enable", {R(0.4)});
    EXPECT_EQ(Num("application_surface_is_enabled"), 0);
    Call("application_surface_enable", {R(0.6)});
    EXPECT_EQ(Num("application_surface_is_enabled"), 1);
    Call("application_surface_draw_enable", {R(0)});
    EXPECT_FALSE(ApplicationSurfaceDrawEnabled);
    Call("application_surface_draw_enable", {R(1)});
    // Left, top, right and bottom: the surface covers the whole 200 x 100 window.
    EXPECT_EQ(Reals("application_get_position"), (std::vector<double>{0, 0, 200, 100}));
}
}  // namespace

}  // namespace QS_FILE_ID
