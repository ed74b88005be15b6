/*
 * Connects the gamepad built-ins to the per-slot pad states. A built-in that takes a slot goes
 * through one helper, which sets the result to 0 and looks the pad up; a null pad then ends the
 * work. Button and axis numbers from game code are first mapped for that slot, then put to the pad
 * state. Registration enters the table of names and then loads the controller back end.
 */
#include "Function/Function_Gamepad.h"

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "IO/Gamepad_Class.h"

namespace {
// The result starts at 0; a slot outside the table leaves it there.
GamepadState* Slot(ScriptValue* result, ScriptValue* args, int* slot = nullptr, bool warn = false)
{
    // Set before the lookup so that callers can simply do nothing on a null pad. The setters write
    // no result of their own, so they answer 0 whether or not the pad exists.
    ScriptValue_SetReal(result, 0);
    // Called ahead of the lookup, so it runs for a bad slot number too. The button, axis value,
    // vibration and colour built-ins ask for it; the settings and count queries do not.
    if (warn) XInput_WarnMissing();
    const int n = Arg_Int32(args, 0);
    if (slot) *slot = n;
    return Gamepad_Get(n);
}

void SetBool(ScriptValue* result, bool b) { ScriptValue_SetReal(result, b ? 1.0 : 0.0); }

QS_BUILTIN(F_GamepadIsSupported) { SetBool(result, XInput_IsLoaded()); }
QS_BUILTIN(F_GamepadGetDeviceCount) { ScriptValue_SetReal(result, Gamepad_Count()); }

QS_BUILTIN(F_GamepadIsConnected)
{
    if (GamepadState* pad = Slot(result, args)) SetBool(result, pad->connected);
}

QS_BUILTIN(F_GamepadGetDescription)
{
    GamepadState* pad = Slot(result, args);
    // Writes in both cases, so the 0 left by Slot is always replaced and the answer is a string
    // even without a pad.
    ScriptValue_SetString(result, pad ? pad->description : "");
}

QS_BUILTIN(F_GamepadGetButtonThreshold)
{
    if (GamepadState* pad = Slot(result, args)) ScriptValue_SetReal(result, pad->buttonThreshold);
}

QS_BUILTIN(F_GamepadSetButtonThreshold)
{
    GamepadState* pad = Slot(result, args);
    if (!pad) return;
    const float value = Arg_Float(args, 1);
    // Both ends are accepted. A value such as 1.5 is reported and the old threshold stays in
    // force.
    if (value < 0.0f || value > 1.0f) ShowRuntimeError("Button threshold is outside the accepted range", false);
    else pad->buttonThreshold = value;
}

QS_BUILTIN(F_GamepadGetAxisDeadzone)
{
    if (GamepadState* pad = Slot(result, args)) ScriptValue_SetReal(result, pad->axisDeadZone);
}

QS_BUILTIN(F_GamepadSetAxisDeadzone)
{
    GamepadState* pad = Slot(result, args);
    if (!pad) return;
    const float value = Arg_Float(args, 1);
    // Same rule as the button threshold: -0.1 is reported and changes nothing, while 0 and 1 are
    // stored.
    if (value < 0.0f || value > 1.0f) ShowRuntimeError("Axis dead zone is outside the accepted range", false);
    else pad->axisDeadZone = value;
}

QS_BUILTIN(F_GamepadButtonCount)
{
    if (GamepadState* pad = Slot(result, args)) ScriptValue_SetReal(result, pad->ButtonCount());
}

QS_BUILTIN(F_GamepadAxisCount)
{
    if (GamepadState* pad = Slot(result, args)) ScriptValue_SetReal(result, pad->AxisCount());
}

// One body serves the down, pressed and released queries. The test is a template argument, so each
// row of the table gets its own plain function pointer.
template <bool (GamepadState::*Test)(int) const>
QS_BUILTIN(F_GamepadButtonTest)
{
    int slot = 0;
    // The button argument is read and mapped only once the pad is known to exist, and the mapping
    // needs the slot number that Slot hands back.
    if (GamepadState* pad = Slot(result, args, &slot, true))
        SetBool(result, (pad->*Test)(Gamepad_MapButton(slot, Arg_Int32(args, 1))));
}

QS_BUILTIN(F_GamepadButtonValue)
{
    int slot = 0;
    if (GamepadState* pad = Slot(result, args, &slot, true))
        ScriptValue_SetReal(result, pad->ButtonValue(Gamepad_MapButton(slot, Arg_Int32(args, 1))));
}

QS_BUILTIN(F_GamepadAxisValue)
{
    int slot = 0;
    if (GamepadState* pad = Slot(result, args, &slot, true))
        ScriptValue_SetReal(result, pad->AxisValue(Gamepad_MapAxis(slot, Arg_Int32(args, 1))));
}

QS_BUILTIN(F_GamepadSetVibration)
{
    if (GamepadState* pad = Slot(result, args, nullptr, true)) pad->SetVibration(Arg_Float(args, 1), Arg_Float(args, 2));
}

// Pads here have no light to colour; the request is only logged.
QS_BUILTIN(F_GamepadSetColour)
{
    if (!Slot(result, args, nullptr, true)) return;
    // Keeps the low 24 bits and sets bit 24, so 0xFF112233 is logged as 0x1112233.
    LogConsole->Output("setting pad color to 0x%x\n", (Arg_UInt32(args, 1) & 0xFFFFFFu) | 0x1000000u);
}

// These handlers don't look at argc, so the count in the third column must cover the highest index
// read: gamepad_set_vibration reads arguments 0 to 2 and states 3.
const BuiltinRow kGamepadFunctions[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
    {"gamepad_is_connected", F_GamepadIsConnected, 1},
    {"gamepad_get_description", F_GamepadGetDescription, 1},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
    {"gamepad_button_count", F_GamepadButtonCount, 1},
    {"gamepad_button_check", F_GamepadButtonTest<&GamepadState::ButtonDown>, 2},
    {"gamepad_button_check_pressed", F_GamepadButtonTest<&GamepadState::ButtonPressed>, 2},
    {"gamepad_button_check_released", F_GamepadButtonTest<&GamepadState::ButtonReleased>, 2},
    {"gamepad_button_value", F_GamepadButtonValue, 2},
    {"gamepad_axis_count", F_GamepadAxisCount, 1},
    {"gamepad_axis_value", F_GamepadAxisValue, 2},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3},
    {"gamepad_set_colour", F_GamepadSetColour, 2},
    {"gamepad_set_color", F_GamepadSetColour, 2},
};
}  // namespace

void InitGamepadFunctions()
{
    CodeFunction_RegisterTable(kGamepadFunctions);
    XInput_Load();
}
