/*
 * Forwards the display, window and mouse calls of scripts to the graphics layer and lists them in
 * one table for registration. A handler that takes arguments first asks Arg_Need, then reads them
 * and passes them on; when Arg_Need refuses, nothing is forwarded. Answers go back through result
 * as reals or strings. Calls that change the display mode end in a device reset by way of
 * ModeResult, while display_reset just requests one for later. Getters and limit setters are
 * template parameters, so many names share one body, and the handlers keep no state of their own.
 */
#include "Function/Function_Display.h"

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Function/Function_RealArray.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/Graphics_WindowCoords.h"

namespace {
using Args = ScriptValue*;

int32_t I(Args a, int n) { return Arg_Int32(a, n); }
void SetReal(ScriptValue* r, double d) { ScriptValue_SetReal(r, d); }

// ---------------------------------------------------------------- display

template <int (*Get)()>
QS_BUILTIN(F_Get) { SetReal(result, Get()); }

// Answers 0 whatever arguments came, for queries with a fixed answer such as
// window_get_showborder, and also for display_set_ui_visibility.
QS_BUILTIN(F_Zero) { SetReal(result, 0); }
QS_BUILTIN(F_One) { SetReal(result, 1); }
// Leaves result as the caller prepared it, so a script that calls window_set_visible or a similar
// name runs on with no effect and no error.
QS_BUILTIN(F_Nothing) {}

// A mode change is tried, its outcome is the result, and the device is reset whatever it was.
void ModeResult(ScriptValue* r, bool changed)
{
    SetReal(r, changed ? 1 : 0);
    GR_D3D_Reset();
}

// The mode change is an argument of ModeResult and so is evaluated first: by the time the device
// is reset, the new mode has been tried.
QS_BUILTIN(F_SetSize)
{
    if (Arg_Need(argc, 2, "display_set_size")) ModeResult(result, GR_Display_SetSize(I(args, 0), I(args, 1)));
}
QS_BUILTIN(F_SetColourDepth)
{
    if (Arg_Need(argc, 1, "display_set_colordepth")) ModeResult(result, GR_Display_SetColourDepth(I(args, 0)));
}
QS_BUILTIN(F_SetFrequency)
{
    if (Arg_Need(argc, 1, "display_set_frequency")) ModeResult(result, GR_Display_SetFrequency(I(args, 0)));
}
QS_BUILTIN(F_SetAll)
{
    if (Arg_Need(argc, 4, "display_set_all")) ModeResult(result, GR_Display_SetAll(I(args, 0), I(args, 1), I(args, 2), I(args, 3)));
}
// Asks about a mode without going through ModeResult, so unlike F_SetAll this handler resets no
// device.
QS_BUILTIN(F_TestAll)
{
    if (Arg_Need(argc, 4, "display_test_all")) SetReal(result, GR_Display_TestAll(I(args, 0), I(args, 1), I(args, 2), I(args, 3)) ? 1 : 0);
}

// Anti-aliasing and vertical sync take effect with a device reset at the end
// of this frame. Called with the level alone, the vertical sync stays as it is.
QS_BUILTIN(F_Reset)
{
    if (!Arg_Need(argc, 1, "display_reset")) return;
    // The low byte of the level is kept: 4 stays 4, 260 becomes 4 and -1 becomes 255.
    GR_D3D_SetAntialias(I(args, 0) & 0xFF);
    // The second argument is optional, so argc is tested here instead of in Arg_Need; without the
    // test a one-argument call would read past the arguments given.
    if (argc >= 2) GR_D3D_SetVSync(Arg_Bool(args, 1));
    // Comes after both settings are stored, so that the reset finds the new values.
    GR_Window_RequestDeviceReset();
}

QS_BUILTIN(F_MouseSet)
{
    if (Arg_Need(argc, 2, "display_mouse_set")) GR_Display_SetMouse(I(args, 0), I(args, 1));
}

// The table lists four arguments for this call, but none is read. The array length is the
// rectangle count times 8, and the null data pointer goes with a length of 0.
QS_BUILTIN(F_VisibleRects)
{
    // The desktop keeps no list of the window's visible parts: 0 rectangles of 8 reals.
    Function_ReturnRealArray(result, 8 * Win32Window_GetVisibleRects(), nullptr);
}

// ---------------------------------------------------------------- window

QS_BUILTIN(F_SetCaption)
{
    if (Arg_Need(argc, 1, "window_set_caption")) GR_Window_SetCaption(Arg_String(args, 0));
}
QS_BUILTIN(F_GetCaption)
{
    ScriptValue_SetUndefined(result);
    ScriptValue_InitString(result, GR_Window_GetCaption());
}
QS_BUILTIN(F_SetColour)
{
    // The number is read as a signed 32-bit integer and its bits are taken over unsigned, so -1
    // becomes 0xFFFFFFFF.
    if (Arg_Need(argc, 1, "window_set_colour")) GR_Window_SetColour(static_cast<uint32_t>(I(args, 0)));
}
QS_BUILTIN(F_GetColour) { SetReal(result, GR_Window_GetColour()); }
QS_BUILTIN(F_SetCursor)
{
    if (Arg_Need(argc, 1, "window_set_cursor")) Win32Window_SetCursor(I(args, 0));
}
QS_BUILTIN(F_SetFullscreen)
{
    if (Arg_Need(argc, 1, "window_set_fullscreen")) Win32Window_SetFullscreen(Arg_Bool(args, 0));
}
QS_BUILTIN(F_GetFullscreen)
{
    SetReal(result, Win32Window_GetFullscreen() ? 1 : 0);
}
// Serves window_set_size, not display_set_size, which is F_SetSize; the display mode is not
// involved and no device reset is asked for here.
QS_BUILTIN(F_SetSizeWindow)
{
    if (Arg_Need(argc, 2, "window_set_size")) Win32Window_SetSize(I(args, 0), I(args, 1));
}
QS_BUILTIN(F_SetPosition)
{
    if (Arg_Need(argc, 2, "window_set_position")) Win32Window_SetPosition(I(args, 0), I(args, 1));
}
QS_BUILTIN(F_SetRectangle)
{
    if (Arg_Need(argc, 4, "window_set_rectangle")) GR_Window_SetRectangle(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}
QS_BUILTIN(F_Center) { Win32Window_Center(); }

// One body for the four size limits. The table row fixes the setter, as
// F_Limit<GR_Window_SetMaxHeight> does for window_set_max_height, so no choice is made at run
// time.
template <void (*Set)(int32_t)>
QS_BUILTIN(F_Limit)
{
    if (Arg_Need(argc, 1, "window_set_min_width")) Set(I(args, 0));
}

QS_BUILTIN(F_WindowMouseSet)
{
    if (Arg_Need(argc, 2, "window_mouse_set")) Win32Window_MouseSet(I(args, 0), I(args, 1));
}

// The script's argument goes to Get as it is, so Get has to cope with any 32-bit view number.
template <int32_t (*Get)(int32_t)>
QS_BUILTIN(F_ViewMouse)
{
    if (Arg_Need(argc, 1, "window_view_mouse_get_x")) SetReal(result, Get(I(args, 0)));
}

// The script passes no argument here; the getter takes a device number and is asked about device
// 0.
template <int32_t (*Get)(int32_t)>
QS_BUILTIN(F_ViewsMouse) { SetReal(result, Get(0)); }

// Twin of F_Get for getters declared with int32_t. The function pointer type must match exactly,
// though where int32_t is plain int either template would accept both.
template <int32_t (*Get)()>
QS_BUILTIN(F_Get32) { SetReal(result, Get()); }

// A row holds the script name, its handler and an argument count. Both spellings of colour lead to
// the same handlers, so a change to one handler reaches both names. The row of display_reset
// counts just the argument that must be there.
const BuiltinRow kFunctions[] = {
    {"display_get_width", F_Get<GR_Display_GetWidth>, 0},
    {"display_get_height", F_Get<GR_Display_GetHeight>, 0},
    {"display_get_colordepth", F_Get<GR_Display_GetColourDepth>, 0},
    {"display_get_frequency", F_Get<GR_Display_GetFrequency>, 0},
    {"display_get_orientation", F_Zero, 0},  // a desktop is always landscape
    {"display_set_size", F_SetSize, 2},
    {"display_set_colordepth", F_SetColourDepth, 1},
    {"display_set_frequency", F_SetFrequency, 1},
    {"display_set_all", F_SetAll, 4},
    {"display_test_all", F_TestAll, 4},
    {"display_reset", F_Reset, 1},
    {"display_mouse_get_x", F_Get<GR_Display_GetMouseX>, 0},
    {"display_mouse_get_y", F_Get<GR_Display_GetMouseY>, 0},
    {"display_mouse_set", F_MouseSet, 2},
    {"display_set_ui_visibility", F_Zero, 1},
    {"window_get_visible_rects", F_VisibleRects, 4},

    {"window_set_caption", F_SetCaption, 1},
    {"window_get_caption", F_GetCaption, 0},
    {"window_set_colour", F_SetColour, 1},
    {"window_set_color", F_SetColour, 1},
    {"window_get_colour", F_GetColour, 0},
    {"window_get_color", F_GetColour, 0},
    {"window_set_cursor", F_SetCursor, 1},
    {"window_get_cursor", F_Get<Win32Window_GetCursor>, 0},
    {"window_set_fullscreen", F_SetFullscreen, 1},
    {"window_get_fullscreen", F_GetFullscreen, 0},
    {"window_set_size", F_SetSizeWindow, 2},
    {"window_set_position", F_SetPosition, 2},
    {"window_set_rectangle", F_SetRectangle, 4},
    {"window_center", F_Center, 0},
    {"window_get_width", F_Get<Win32Window_GetClientWidth>, 0},
    {"window_get_height", F_Get<Win32Window_GetClientHeight>, 0},
    {"window_get_x", F_Get<Win32Window_GetClientX>, 0},
    {"window_get_y", F_Get<Win32Window_GetClientY>, 0},
    {"window_set_min_width", F_Limit<GR_Window_SetMinWidth>, 1},
    {"window_set_min_height", F_Limit<GR_Window_SetMinHeight>, 1},
    {"window_set_max_width", F_Limit<GR_Window_SetMaxWidth>, 1},
    {"window_set_max_height", F_Limit<GR_Window_SetMaxHeight>, 1},
    {"window_get_visible", F_One, 0},
    {"window_get_showborder", F_Zero, 0},
    {"window_get_showicons", F_Zero, 0},
    {"window_get_sizeable", F_Zero, 0},
    {"window_get_stayontop", F_Zero, 0},
    {"window_set_showborder", F_Nothing, 1},
    {"window_set_showicons", F_Nothing, 1},
    {"window_set_sizeable", F_Nothing, 1},
    {"window_set_stayontop", F_Nothing, 1},
    {"window_set_visible", F_Nothing, 1},
    {"window_default", F_Nothing, 0},
    {"window_mouse_get_x", F_Get32<GR_Window_GetMouseX>, 0},
    {"window_mouse_get_y", F_Get32<GR_Window_GetMouseY>, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_view_mouse_get_x", F_ViewMouse<GR_Window_ViewMouseX>, 1},
    {"window_view_mouse_get_y", F_ViewMouse<GR_Window_ViewMouseY>, 1},
    {"window_views_mouse_get_x", F_ViewsMouse<GR_Window_DeviceMouseX>, 0},
    {"window_views_mouse_get_y", F_ViewsMouse<GR_Window_DeviceMouseY>, 0},
    {"window_view_mouse_set", F_Nothing, 3},
    {"window_views_mouse_set", F_Nothing, 2},
};

}  // namespace

void InitDisplayFunctions()
{
    CodeFunction_RegisterTable(kFunctions, 1);
}
