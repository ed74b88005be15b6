/*
 * Gives scripts the pointer devices, the tilt and keypad state, a microsecond timer, the
 * application surface switches and the GUI size. The routines are thin: they convert arguments,
 * call the input, window or draw code, and store a number or an array in the result. The GUI
 * setters are the exception, as they store new settings first and then have the matrices rebuilt
 * through RebuildGui. InitDeviceFunctions registers the names, and Device_Reset puts the tilt and
 * keypad state back to its starting values.
 */
#include "Function/Function_Device.h"

#include <cmath>

#include "Base/Timing.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Draw/Draw_Frame.h"
#include "Function/Function_RealArray.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_GuiMapping.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "IO/IO_Main.h"

namespace {
using Args = ScriptValue*;

// No sensors on a desktop: the tilt stays level and there is no keypad.
float s_tilt[3] = {0, 0, 0};
// Written only by Device_Reset, which sets it to false, so scripts that ask get 0.
bool s_keypadOpen = false;

// Devices are numbered from 0, so IO_DEVICE_COUNT itself is already out of range.
bool ValidDevice(int32_t device) { return device >= 0 && device < IO_DEVICE_COUNT; }

QS_BUILTIN(F_CheckButton)
{
    ScriptValue_SetReal(result, IO_MouseCheckButton(Arg_Int32(args, 0), Arg_Int32(args, 1)));
}
QS_BUILTIN(F_CheckButtonPressed)
{
    ScriptValue_SetReal(result, IO_MouseCheckButtonPressed(Arg_Int32(args, 0), Arg_Int32(args, 1)));
}
QS_BUILTIN(F_CheckButtonReleased)
{
    ScriptValue_SetReal(result, IO_MouseCheckButtonReleased(Arg_Int32(args, 0), Arg_Int32(args, 1)));
}
QS_BUILTIN(F_MouseX)
{
    ScriptValue_SetReal(result, GR_Window_DeviceMouseX(Arg_Int32(args, 0)));
}
QS_BUILTIN(F_MouseY)
{
    ScriptValue_SetReal(result, GR_Window_DeviceMouseY(Arg_Int32(args, 0)));
}
QS_BUILTIN(F_MouseRawX)
{
    ScriptValue_SetReal(result, IO_GetDeviceRawMouseX(Arg_Int32(args, 0)));
}
QS_BUILTIN(F_MouseRawY)
{
    ScriptValue_SetReal(result, IO_GetDeviceRawMouseY(Arg_Int32(args, 0)));
}

// The device's window position in GUI space, rounded down; another device
// leaves the result as it was.
void MouseToGui(ScriptValue* r, Args a, bool y)
{
    const int32_t device = Arg_Int32(a, 0);
    // Keeps a device number outside the range from reaching the raw position calls below.
    if (!ValidDevice(device)) return;
    float gx, gy;
    // Both axes are converted although one is wanted, because GR_WindowToGUI takes and returns
    // them as a pair.
    GR_WindowToGUI(static_cast<float>(IO_GetDeviceRawMouseX(device)),
                   static_cast<float>(IO_GetDeviceRawMouseY(device)), &gx, &gy);
    // Floor rounds towards minus infinity, so 12.75 gives 12 and -0.25 gives -1. A cast to int
    // would turn -0.25 into 0 and make a point left of the GUI look as if it were inside.
    ScriptValue_SetReal(r, std::floor(y ? gy : gx));
}
QS_BUILTIN(F_MouseXToGui) { MouseToGui(result, args, false); }
QS_BUILTIN(F_MouseYToGui) { MouseToGui(result, args, true); }

QS_BUILTIN(F_TiltX) { ScriptValue_SetReal(result, s_tilt[0]); }
QS_BUILTIN(F_TiltY) { ScriptValue_SetReal(result, s_tilt[1]); }
QS_BUILTIN(F_TiltZ) { ScriptValue_SetReal(result, s_tilt[2]); }
QS_BUILTIN(F_KeypadOpen) { ScriptValue_SetReal(result, s_keypadOpen ? 1 : 0); }

QS_BUILTIN(F_GetTimer)
{
    // A double holds whole numbers exactly up to 2 to the power 53, which is about 285 years of
    // microseconds, so the conversion loses nothing in practice.
    ScriptValue_SetReal(result, static_cast<double>(Timing_Microseconds()));
}

QS_BUILTIN(F_SurfaceEnable)
{
    // Switches on only above 0.5: 1 enables, while 0.5 and 0 disable.
    ApplicationSurface_SetEnabled(Arg_Real(args, 0) > 0.5);
}
QS_BUILTIN(F_SurfaceIsEnabled)
{
    ScriptValue_SetReal(result, ApplicationSurfaceEnabled ? 1 : 0);
}
QS_BUILTIN(F_SurfaceDrawEnable)
{
    // Sets the drawing flag alone; whether the surface is enabled is a separate state with its own
    // built-in.
    ApplicationSurfaceDrawEnabled = Arg_Real(args, 0) > 0.5;
}
QS_BUILTIN(F_GetPosition)
{
    int32_t left, top, right, bottom;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    // The array holds edges, not a size: with left 10 and right 650 the third entry is 650, not
    // the width 640.
    const double rect[4] = {static_cast<double>(left), static_cast<double>(top), static_cast<double>(right),
                            static_cast<double>(bottom)};
    Function_ReturnRealArray(result, 4, rect);
}

// GUI_UpdateMatrices takes no arguments and works from stored settings, so a setter must store its
// values before calling this. Without a graphics device the rebuild is skipped and only the
// settings are kept.
void RebuildGui()
{
    if (GR_D3D_DeviceExists()) GUI_UpdateMatrices();
}

QS_BUILTIN(F_SetGuiSize)
{
    GUI_SetSize(Arg_Int32(args, 0), Arg_Int32(args, 1));
    RebuildGui();
    ScriptValue_SetReal(result, 0);
}

// Scales and offsets as far as they are given.
QS_BUILTIN(F_SetGuiMaximise)
{
    // Defaults for arguments that are not given: scale 1 on both axes and offsets marked as unset.
    // A call with 2, 2 thus passes 2, 2 and two unset offsets.
    float given[] = {1.0f, 1.0f, GUI_OFFSET_UNSET, GUI_OFFSET_UNSET};
    // Stops at 4 even when more arguments arrive, since the array has only four entries.
    for (int i = 0; i < argc && i < 4; ++i) given[i] = Arg_Float(args, i);
    GUI_SetMaximise(given[0], given[1], given[2], given[3]);
    RebuildGui();
}

QS_BUILTIN(F_GuiWidth)
{
    // A negative width means that no GUI size is set, and the back buffer's width is the answer.
    // With a back buffer of 1280, a GUI width of -1 gives 1280, 640 gives 640, and 0 counts as set
    // and gives 0.
    ScriptValue_SetReal(result, GUI_Width >= 0 ? GUI_Width : GR_D3D_BackBufferWidth);
}
QS_BUILTIN(F_GuiHeight)
{
    ScriptValue_SetReal(result, GUI_Height >= 0 ? GUI_Height : GR_D3D_BackBufferHeight);
}

// Several routines appear under two names, such as Kivo_MouseX and device_mouse_x, so a change to
// one of them shows under both.
const BuiltinRow kFunctions[] = {
    {"Kivo_GetTimer", F_GetTimer, 0, 0},
    {"get_timer", F_GetTimer, 0, 0},
    {"display_set_gui_size", F_SetGuiSize, 2, 0},
    {"display_get_gui_width", F_GuiWidth, 0, 0},
    {"display_get_gui_height", F_GuiHeight, 0, 0},
    {"display_set_gui_maximise", F_SetGuiMaximise, 2, 0},
    {"Kivo_MouseCheckButton", F_CheckButton, 2, 0},
    {"Kivo_MouseCheckButtonPressed", F_CheckButtonPressed, 2, 0},
    {"Kivo_MouseCheckButtonReleased", F_CheckButtonReleased, 2, 0},
    {"Kivo_MouseX", F_MouseX, 1, 0},
    {"Kivo_MouseY", F_MouseY, 1, 0},
    {"Kivo_MouseXRaw", F_MouseRawX, 1, 0},
    {"Kivo_MouseYRaw", F_MouseRawY, 1, 0},
    {"Kivo_GetTiltX", F_TiltX, 0, 0},
    {"Kivo_GetTiltY", F_TiltY, 0, 0},
    {"Kivo_GetTiltZ", F_TiltZ, 0, 0},
    {"Kivo_IsKeypadOpen", F_KeypadOpen, 0, 0},
    {"device_mouse_check_button", F_CheckButton, 2, 0},
    {"device_mouse_check_button_pressed", F_CheckButtonPressed, 2, 0},
    {"device_mouse_check_button_released", F_CheckButtonReleased, 2, 0},
    {"device_mouse_x", F_MouseX, 1, 0},
    {"device_mouse_y", F_MouseY, 1, 0},
    {"device_mouse_raw_x", F_MouseRawX, 1, 0},
    {"device_mouse_raw_y", F_MouseRawY, 1, 0},
    {"device_mouse_x_to_gui", F_MouseXToGui, 1, 0},
    {"device_mouse_y_to_gui", F_MouseYToGui, 1, 0},
    {"device_get_tilt_x", F_TiltX, 0, 0},
    {"device_get_tilt_y", F_TiltY, 0, 0},
    {"device_get_tilt_z", F_TiltZ, 0, 0},
    {"device_is_keypad_open", F_KeypadOpen, 0, 0},
    {"application_surface_draw_enable", F_SurfaceDrawEnable, 1, 1},
    {"application_get_position", F_GetPosition, 0, 0},
    {"application_surface_enable", F_SurfaceEnable, 1, 1},
    {"application_surface_is_enabled", F_SurfaceIsEnabled, 0, 1},
};
}  // namespace

// Leaves the GUI size and the application surface settings alone, as their state is kept
// elsewhere.
void Device_Reset()
{
    for (float& axis : s_tilt) axis = 0;
    s_keypadOpen = false;
}

void InitDeviceFunctions()
{
    CodeFunction_RegisterTable(kFunctions);
}
