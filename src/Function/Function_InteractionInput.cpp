// Keyboard, mouse and legacy joystick built-ins: the frame input state, the
// system keyboard, waits for a key or button, and the two joysticks.
#include "Base/Timing.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Function/Function_Interaction.h"
#include "GameData/GameHeader.h"
#include "Host/Host_Joystick.h"
#include "Host/Host_Window.h"
#include "IO/IO_Main.h"
#include "Options/Options_Runner.h"

namespace {
bool DoubleClickEnabled = true;

void SetBool(ScriptValue* result, bool b) { ScriptValue_SetReal(result, b ? 1.0 : 0.0); }

// Key 0: no key did it this frame; 1: any did; 2..255: that key.
int CheckKeyFlags(int key, int (*flag)(int))
{
    // Keys 0 and 1 share one scan of the 256 flags that stops at the first one set. With only key
    // 65 flagged, the loop ends after k = 65 with any true, so key 1 yields 1 and key 0 yields 0.
    if (key == 0 || key == 1) {
        bool any = false;
        for (int k = 0; k < 256 && !any; ++k) any = flag(k) != 0;
        return key == 0 ? !any : any;
    }
    // Codes outside 2..255 never reach the flag routine: -5 or 300 simply reads as 0.
    return (key >= 2 && key <= 255) ? flag(key) : 0;
}

QS_BUILTIN(F_KeyboardCheck) { ScriptValue_SetReal(result, IO_KeyboardCheck(Arg_Int32(args, 0))); }
QS_BUILTIN(F_KeyboardCheckPressed) { ScriptValue_SetReal(result, CheckKeyFlags(Arg_Int32(args, 0), IO_CheckKeyPressed)); }
QS_BUILTIN(F_KeyboardCheckReleased) { ScriptValue_SetReal(result, CheckKeyFlags(Arg_Int32(args, 0), IO_CheckKeyReleased)); }

QS_BUILTIN(F_KeyboardClear)
{
    // Pending messages are pumped first, so input already waiting in the queue is handled before
    // the clear and not after it, when it would count as new.
    Timing_PumpMessages();
    IO_ClearKey(Arg_Int32(args, 0));
    ScriptValue_SetReal(result, 0);
}

QS_BUILTIN(F_KeyboardGetMap) { ScriptValue_SetReal(result, IO_GetKeyMap(Arg_Int32(args, 0))); }
QS_BUILTIN(F_KeyboardSetMap) { IO_SetKeyMap(Arg_Int32(args, 0), Arg_Int32(args, 1)); }
QS_BUILTIN(F_KeyboardUnsetMap) { IO_ResetKeyMap(); }

QS_BUILTIN(F_IoClear)
{
    Timing_PumpMessages();
    IO_Clear();
}

QS_BUILTIN(F_IoHandle) { Timing_PumpMessages(); }

QS_BUILTIN(F_MouseCheckButton) { ScriptValue_SetReal(result, IO_MouseCheckButton(0, Arg_Int32(args, 0))); }
QS_BUILTIN(F_MouseCheckButtonPressed)
{
    ScriptValue_SetReal(result, IO_MouseCheckButtonPressed(0, Arg_Int32(args, 0)));
}
QS_BUILTIN(F_MouseCheckButtonReleased)
{
    ScriptValue_SetReal(result, IO_MouseCheckButtonReleased(0, Arg_Int32(args, 0)));
}

QS_BUILTIN(F_MouseClear)
{
    Timing_PumpMessages();
    const int button = Arg_Int32(args, 0);
    // Button -1 stands for buttons 1, 2 and 3 together; any other number is passed on as it is.
    if (button == -1) {
        for (int b = 1; b <= 3; ++b) IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
    ScriptValue_SetReal(result, 0);
}

QS_BUILTIN(F_MouseWheelUp) { ScriptValue_SetReal(result, IO_CheckWheelUp(0)); }
QS_BUILTIN(F_MouseWheelDown) { ScriptValue_SetReal(result, IO_CheckWheelDown(0)); }
// A call without an argument counts as false; argc is tested first so that a missing argument is
// not read.
QS_BUILTIN(F_DeviceMouseDbclickEnable) { DoubleClickEnabled = argc > 0 && Arg_Bool(args, 0); }

// Asks the host window for the key's state at this moment, where keyboard_check asks the IO state.
QS_BUILTIN(F_KeyboardCheckDirect) { SetBool(result, HostWindow_IsKeyDownNow(Arg_Int32(args, 0))); }
QS_BUILTIN(F_KeyboardKeyPress) { HostWindow_SendKey(Arg_Int32(args, 0), true); }
QS_BUILTIN(F_KeyboardKeyRelease) { HostWindow_SendKey(Arg_Int32(args, 0), false); }
QS_BUILTIN(F_KeyboardGetNumlock) { SetBool(result, HostWindow_NumLockOn()); }
QS_BUILTIN(F_KeyboardSetNumlock)
{
    // The host call can only flip Num Lock, so the wanted state is compared with the current one
    // first. Asking for "on" while it is already on must do nothing, or the call would switch it
    // off.
    if (Arg_Bool(args, 0) != HostWindow_NumLockOn()) HostWindow_ToggleNumLock();
}

// The waits watch the window latch, which only the pump writes. Without
// dialogs nobody can press anything, so a headless run does not wait; nor
// does a game whose window was closed.
template <typename Pressed>
void WaitFor(Pressed pressed)
{
    for (;;) {
        // The pump comes first, so the test that follows sees the newest latch, and messages are
        // handled once even when a headless run returns straight away. A true result from the pump
        // ends the wait without a press.
        if (Timing_PumpMessages() || pressed() || HeadlessMode.noDialogs) return;
        // Sleeping 50 ms between passes keeps the loop from using a whole processor core; a press
        // may be noticed about that much late.
        Timing_SleepMicroseconds(50000);
    }
}

QS_BUILTIN(F_KeyboardWait)
{
    // The wait ends on a non-zero last key, so it is set to 0 beforehand; a key from before the
    // call should not satisfy it.
    IO_SetLastKey(0);
    WaitFor([] { return IO_WindowLatch.lastKey != 0; });
}

QS_BUILTIN(F_MouseWait)
{
    // As in keyboard_wait, the earlier button is forgotten before the latch is watched for a new
    // one.
    IO_ForgetLastButton();
    WaitFor([] { return IO_WindowLatch.lastButton != 0; });
}

// Joystick number 2 is the second device, any other the first.
int JoystickId(ScriptValue* args) { return Arg_Int32(args, 0) == 2 ? 1 : 0; }

// Presence means that a position can be read from the device; its capabilities are not asked for
// here.
QS_BUILTIN(F_JoystickExists) { SetBool(result, HJoy_GetPos(JoystickId(args))); }

QS_BUILTIN(F_JoystickName)
{
    HostJoystickCaps caps;
    // The caps are read only after a successful query; without the device the name is empty, and
    // the axis and button counts below are 0 in the same way.
    ScriptValue_SetString(result, HJoy_GetDevCaps(JoystickId(args), &caps) ? caps.name : "");
}

QS_BUILTIN(F_JoystickAxes)
{
    HostJoystickCaps caps;
    ScriptValue_SetReal(result, HJoy_GetDevCaps(JoystickId(args), &caps) ? caps.axes : 0);
}

QS_BUILTIN(F_JoystickButtons)
{
    HostJoystickCaps caps;
    ScriptValue_SetReal(result, HJoy_GetDevCaps(JoystickId(args), &caps) ? caps.buttons : 0);
}

QS_BUILTIN(F_JoystickHasPov)
{
    HostJoystickCaps caps;
    SetBool(result, HJoy_GetDevCaps(JoystickId(args), &caps) && caps.hasPov);
}

QS_BUILTIN(F_JoystickCheckButton)
{
    const int button = Arg_Int32(args, 1);
    HostJoystickInfo info;
    // The range test comes first, which keeps the shift within 0..31 and spares the device query
    // for a bad number. Button 3 with a mask of 4 gives (4 >> 2) & 1 = 1, so it is down.
    SetBool(result, button >= 1 && button <= 32 && HJoy_GetPosEx(JoystickId(args), &info) &&
                        ((info.buttons >> (button - 1)) & 1u));
}

// The numeric-keypad code of the stick's position, 101 without the joystick.
int32_t Joystick_GetDirection(int32_t joystick)
{
    HostJoystickInfo info;
    // 101 is also what a centred stick gives (3 + 98), so a missing joystick cannot be told from
    // one at rest by this value.
    if (!HJoy_GetPosEx(joystick, &info)) return 101;
    // Small y is the upper row, and the limits 20000 and 44000 themselves belong to the middle.
    // For x = 60000 and y = 10000 the sum is 6 + 99 = 105, the keypad 9, up and to the right.
    const int row = info.y < 20000 ? 6 : info.y > 44000 ? 0 : 3;
    const int column = info.x < 20000 ? 97 : info.x > 44000 ? 99 : 98;
    return row + column;
}

QS_BUILTIN(F_JoystickDirection) { ScriptValue_SetReal(result, Joystick_GetDirection(JoystickId(args))); }

QS_BUILTIN(F_JoystickPov)
{
    HostJoystickInfo info;
    // A reading above 36000 is no angle and gives -1, the same as a failed read. Valid readings
    // are hundredths of a degree: 9000 becomes 90.
    if (!HJoy_GetPosEx(JoystickId(args), &info) || info.pov > 36000) {
        ScriptValue_SetReal(result, -1);
        return;
    }
    ScriptValue_SetReal(result, info.pov / 100.0);
}

// dwPos / 32767 - 1 in single precision.
template <unsigned HostJoystickInfo::*Field>
QS_BUILTIN(F_JoystickPos)
{
    HostJoystickInfo info;
    if (!HJoy_GetPosEx(JoystickId(args), &info)) {
        // Without the device the axis reads 0, the same as the middle of its travel.
        ScriptValue_SetReal(result, 0);
        return;
    }
    // A reading of 0 gives -1, 32767 gives 0, and 65535 gives slightly more than 1, so callers
    // should not take 1 as a strict upper bound.
    ScriptValue_SetReal(result, static_cast<float>(static_cast<int32_t>(info.*Field)) / 32767.0f - 1.0f);
}

const BuiltinRow kKeyboardMouse[] = {
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
};

// The six position names share one template; the member pointer in each row selects the axis it
// reads.
const BuiltinRow kJoysticks[] = {
    {"joystick_exists", F_JoystickExists, 1},
    {"joystick_direction", F_JoystickDirection, 1},
    {"joystick_name", F_JoystickName, 1},
    {"joystick_axes", F_JoystickAxes, 1},
    {"joystick_buttons", F_JoystickButtons, 1},
    {"joystick_has_pov", F_JoystickHasPov, 1},
    {"joystick_check_button", F_JoystickCheckButton, 2},
    {"joystick_xpos", F_JoystickPos<&HostJoystickInfo::x>, 1},
    {"joystick_ypos", F_JoystickPos<&HostJoystickInfo::y>, 1},
    {"joystick_zpos", F_JoystickPos<&HostJoystickInfo::z>, 1},
    {"joystick_rpos", F_JoystickPos<&HostJoystickInfo::r>, 1},
    {"joystick_upos", F_JoystickPos<&HostJoystickInfo::u>, 1},
    {"joystick_vpos", F_JoystickPos<&HostJoystickInfo::v>, 1},
    {"joystick_pov", F_JoystickPov, 1},
};

const BuiltinRow kClearsAndWaits[] = {
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"io_handle", F_IoHandle, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1},
    {"keyboard_wait", F_KeyboardWait, 0},
    {"mouse_wait", F_MouseWait, 0},
};

// The row count is deduced from the array, so a row can be added to a table without changing a
// number elsewhere.
template <size_t N>
void RegisterAll(const BuiltinRow (&entries)[N])
{
    CodeFunction_RegisterTable(entries);
}
}  // namespace

void InitKeyboardMouseFunctions()
{
    DoubleClickEnabled = true;
    RegisterAll(kKeyboardMouse);
    if (!LayerMode) RegisterAll(kJoysticks);
    RegisterAll(kClearsAndWaits);
}
