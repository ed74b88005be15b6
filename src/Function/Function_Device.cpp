#include "Function/Function_Device.h"

#include <cmath>

#include "Base/Timing.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Draw/Draw_Frame.h"
#include "Function/Function_RealArray.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "IO/IO_Main.h"

namespace {
using Args = ScriptValue*;

// No sensors on a desktop: the tilt stays level and there is no keypad.
float s_tilt[3] = {0, 0, 0};
bool s_keypadOpen = false;

bool ValidDevice(int32_t device) { return device >= 0 && device < IO_DEVICE_COUNT; }

void F_CheckButton(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    ScriptValue_SetReal(r, IO_MouseCheckButton(Arg_Int32(a, 0), Arg_Int32(a, 1)));
}
void F_CheckButtonPressed(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    ScriptValue_SetReal(r, IO_MouseCheckButtonPressed(Arg_Int32(a, 0), Arg_Int32(a, 1)));
}
void F_CheckButtonReleased(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    ScriptValue_SetReal(r, IO_MouseCheckButtonReleased(Arg_Int32(a, 0), Arg_Int32(a, 1)));
}
void F_MouseX(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    ScriptValue_SetReal(r, GR_Window_DeviceMouseX(Arg_Int32(a, 0)));
}
void F_MouseY(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    ScriptValue_SetReal(r, GR_Window_DeviceMouseY(Arg_Int32(a, 0)));
}
void F_MouseRawX(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    ScriptValue_SetReal(r, IO_GetDeviceRawMouseX(Arg_Int32(a, 0)));
}
void F_MouseRawY(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    ScriptValue_SetReal(r, IO_GetDeviceRawMouseY(Arg_Int32(a, 0)));
}

// The device's window position in GUI space, rounded down; another device
// leaves the result as it was.
void MouseToGui(ScriptValue* r, Args a, bool y)
{
    const int32_t device = Arg_Int32(a, 0);
    if (!ValidDevice(device)) return;
    float gx, gy;
    GR_WindowToGUI(static_cast<float>(IO_GetDeviceRawMouseX(device)),
                   static_cast<float>(IO_GetDeviceRawMouseY(device)), &gx, &gy);
    ScriptValue_SetReal(r, std::floor(y ? gy : gx));
}
void F_MouseXToGui(ScriptValue* r, CInstance*, CInstance*, int, Args a) { MouseToGui(r, a, false); }
void F_MouseYToGui(ScriptValue* r, CInstance*, CInstance*, int, Args a) { MouseToGui(r, a, true); }

void F_TiltX(ScriptValue* r, CInstance*, CInstance*, int, Args) { ScriptValue_SetReal(r, s_tilt[0]); }
void F_TiltY(ScriptValue* r, CInstance*, CInstance*, int, Args) { ScriptValue_SetReal(r, s_tilt[1]); }
void F_TiltZ(ScriptValue* r, CInstance*, CInstance*, int, Args) { ScriptValue_SetReal(r, s_tilt[2]); }
void F_KeypadOpen(ScriptValue* r, CInstance*, CInstance*, int, Args) { ScriptValue_SetReal(r, s_keypadOpen ? 1 : 0); }

void F_GetTimer(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    ScriptValue_SetReal(r, static_cast<double>(Timing_Microseconds()));
}

void F_SurfaceEnable(ScriptValue*, CInstance*, CInstance*, int, Args a)
{
    ApplicationSurfaceEnabled = Arg_Real(a, 0) > 0.5;
}
void F_SurfaceIsEnabled(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    ScriptValue_SetReal(r, ApplicationSurfaceEnabled ? 1 : 0);
}
void F_SurfaceDrawEnable(ScriptValue*, CInstance*, CInstance*, int, Args a)
{
    ApplicationSurfaceDrawEnabled = Arg_Real(a, 0) > 0.5;
}
void F_GetPosition(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    int32_t left, top, right, bottom;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    const double rect[4] = {static_cast<double>(left), static_cast<double>(top), static_cast<double>(right),
                            static_cast<double>(bottom)};
    Function_ReturnRealArray(r, 4, rect);
}

void RebuildGui()
{
    if (GR_D3D_DeviceExists()) GUI_UpdateMatrices();
}

void F_SetGuiSize(ScriptValue* r, CInstance*, CInstance*, int, Args a)
{
    GUI_SetSize(Arg_Int32(a, 0), Arg_Int32(a, 1));
    RebuildGui();
    ScriptValue_SetReal(r, 0);
}

// Scales and offsets as far as they are given.
void F_SetGuiMaximise(ScriptValue*, CInstance*, CInstance*, int argc, Args a)
{
    float given[] = {1.0f, 1.0f, GUI_OFFSET_UNSET, GUI_OFFSET_UNSET};
    for (int i = 0; i < argc && i < 4; ++i) given[i] = Arg_Float(a, i);
    GUI_SetMaximise(given[0], given[1], given[2], given[3]);
    RebuildGui();
}

void F_GuiWidth(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    ScriptValue_SetReal(r, GUI_Width >= 0 ? GUI_Width : GR_D3D_BackBufferWidth);
}
void F_GuiHeight(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    ScriptValue_SetReal(r, GUI_Height >= 0 ? GUI_Height : GR_D3D_BackBufferHeight);
}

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

void Device_Reset()
{
    for (float& axis : s_tilt) axis = 0;
    s_keypadOpen = false;
}

void InitDeviceFunctions()
{
    CodeFunction_RegisterTable(kFunctions);
}
