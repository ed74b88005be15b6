/*
 * Owns the game window: creates it, translates its messages into input, focus and size changes,
 * and passes the game's own requests on to the host window layer. Size and full-screen changes are
 * not carried out on the spot; they store the wanted state and set DeviceResetCountdown, which
 * GR_Window_StepDeviceReset works off one step per call. That function therefore has to be called
 * regularly for any resize to take effect. Most functions act on the single global
 * GR_Window_Handle, which is null before GR_Window_Create and after the window is destroyed.
 */
#include "Graphics/Graphics_Window.h"

#include "Base/Console.h"
#include "Graphics/BuiltinImages.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/ReadPNG.h"
#include "Host/Host_Window.h"
#include "IO/IO_Main.h"
#include "IO/IO_Input.h"
#include "Options/Options_Runner.h"

namespace {
void Nothing() {}
// Never holds null: GR_Window_SetHooks puts Nothing in place of a missing hook, so the window
// procedure calls both without a check.
WindowProcHooks s_hooks = {Nothing, Nothing};
}  // namespace

void GR_Window_SetHooks(const WindowProcHooks& hooks)
{
    s_hooks.requestGameEnd = hooks.requestGameEnd ? hooks.requestGameEnd : Nothing;
    s_hooks.devicesChanged = hooks.devicesChanged ? hooks.devicesChanged : Nothing;
}
// 0 means idle, 1 a device reset at the next step, and more than 1 steps that only apply the
// window size. From 10, nine steps apply the size and the tenth resets.
int32_t DeviceResetCountdown = 0;

WindowOptions Option_WindowSettings;
HostWindow* GR_Window_Handle = nullptr;
bool GR_Window_FullScreen = false;
int GR_Window_CursorValue = 0;
// Mouse buttons currently held. The mouse is captured from the first press to the last release,
// not per button.
int GR_Window_CaptureCount = 0;
// Remembered when the right Shift goes down, because its release has to be told from the left
// one's by scan code.
uint32_t GR_Window_RightShiftScanCode = 0;
// True while the next size message should be swallowed instead of being taken for a resize by the
// user.
bool GR_Window_IgnoreNextSize = true;
int GR_Window_MouseX = 0, GR_Window_MouseY = 0;

namespace {

// One flag per process: each running game has its own window.
bool g_Focus = false;
uint32_t g_Style = 0;

int ModifierBits()
{
    return (HostWindow_GetKeyState(VK_SHIFT) ? 1 : 0) | (HostWindow_GetKeyState(VK_MENU) ? 2 : 0) |
           (HostWindow_GetKeyState(VK_CONTROL) ? 4 : 0);
}

// The signed cast matters: with the mouse captured, positions left of or above the client area are
// negative, and 0xFFFF has to read as -1.
int16_t LowWord(int64_t value) { return static_cast<int16_t>(value & 0xFFFF); }
int16_t HighWord(int64_t value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }

// Reports the general key first and then, for Alt, Control and Shift, the left or right one as
// well. The extended bit tells the sides apart for Alt and Control; Shift does not set it, so the
// key state is asked.
void KeyDown(int vk, int64_t lParam)
{
    const int mods = ModifierBits();
    const bool repeat = (lParam & KEY_PREVIOUS_STATE_BIT) != 0;
    const bool extended = (lParam & KEY_EXTENDED_BIT) != 0;
    IO_KeyDown(vk, vk | mods, repeat);
    if (vk == VK_MENU) IO_KeyDown(extended ? VK_RMENU : VK_LMENU, vk | mods, repeat);
    else if (vk == VK_CONTROL) IO_KeyDown(extended ? VK_RCONTROL : VK_LCONTROL, vk | mods, repeat);
    else if (vk == VK_SHIFT) {
        if (HostWindow_GetKeyState(VK_RSHIFT)) {
            GR_Window_RightShiftScanCode = static_cast<uint32_t>((lParam >> 16) & 0xFF);
            IO_KeyDown(VK_RSHIFT, vk | mods, repeat);
        } else {
            IO_KeyDown(VK_LSHIFT, vk | mods, repeat);
        }
    }
}

// On release the key state can no longer tell which Shift it was, so the scan code is compared
// with the one KeyDown stored.
void KeyUp(int vk, int64_t lParam)
{
    const int mods = ModifierBits();
    const bool extended = (lParam & KEY_EXTENDED_BIT) != 0;
    IO_KeyUp(vk, vk | mods);
    if (vk == VK_MENU) IO_KeyUp(extended ? VK_RMENU : VK_LMENU, vk | mods);
    else if (vk == VK_CONTROL) IO_KeyUp(extended ? VK_RCONTROL : VK_LCONTROL, vk | mods);
    else if (vk == VK_SHIFT)
        IO_KeyUp(static_cast<uint32_t>((lParam >> 16) & 0xFF) == GR_Window_RightShiftScanCode ? VK_RSHIFT : VK_LSHIFT,
                 vk | mods);
}

void ButtonDown(int button, int64_t lParam)
{
    if (++GR_Window_CaptureCount == 1) HostWindow_CaptureMouse(true);
    IO_MouseDown(button, LowWord(lParam), HighWord(lParam));
}

void ButtonUp(int button, int64_t lParam)
{
    // A release without a matching press ends at 0 and not below, so the next press is again
    // counted as the first and captures the mouse.
    if (GR_Window_CaptureCount-- <= 1) {
        GR_Window_CaptureCount = 0;
        HostWindow_CaptureMouse(false);
    }
    IO_MouseUp(button, LowWord(lParam), HighWord(lParam));
}

int64_t Wheel(uint64_t wParam, int64_t lParam)
{
    int mask = 0;
    if (wParam & MK_SHIFT) mask |= 1;
    // The message carries Shift, Control and the buttons in wParam but not Alt, which has to be
    // read from the key state.
    if (HostWindow_GetKeyState(VK_MENU)) mask |= 2;
    if (wParam & MK_CONTROL) mask |= 4;
    if (wParam & MK_LBUTTON) mask |= 8;
    if (wParam & MK_RBUTTON) mask |= 16;
    if (wParam & MK_MBUTTON) mask |= 32;
    // The wheel distance is signed: a high word of 0xFF88 is -120, a turn downwards. A distance of
    // 0 calls neither handler and returns 1.
    const int16_t delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
    int handled = 0;
    if (delta > 0) IO_WheelUp(mask, LowWord(lParam), HighWord(lParam), &handled);
    else if (delta < 0) IO_WheelDown(mask, LowWord(lParam), HighWord(lParam), &handled);
    return handled ? 0 : 1;
}

// The window manager may let the user size the window past the limits (the
// window is only told them widened to its own sizes, so that they never hold
// the runner's resizes): the size the user gave is brought within them here.
// A minimum wins over a maximum below it.
void LimitUsersSize(int* width, int* height)
{
    // Limits of 0 or less do not apply. The minimums come last so that they win: with maximum 300
    // and minimum 400, a width of 350 becomes 300 and then 400.
    const WindowSizeLimits& l = GR_Window_Limits;
    if (l.maxWidth > 0 && *width > l.maxWidth) *width = l.maxWidth;
    if (l.maxHeight > 0 && *height > l.maxHeight) *height = l.maxHeight;
    if (l.minWidth > 0 && *width < l.minWidth) *width = l.minWidth;
    if (l.minHeight > 0 && *height < l.minHeight) *height = l.minHeight;
}

void Size(uint64_t wParam, int64_t lParam)
{
    // Full-screen sizes, sizes caused by the renderer's own resizing, and messages such as
    // minimising are no wish of the user's and must not start a reset.
    if (GR_Window_FullScreen || GR_D3D_Resizing || (wParam != SIZE_RESTORED && wParam != SIZE_MAXIMIZED)) return;
    if (GR_Window_IgnoreNextSize) {
        GR_Window_IgnoreNextSize = false;
        return;
    }
    GR_Window_Changed = true;
    GR_D3D_SkipWindowMove = true;  // the user placed the window: a mode change leaves it there
    int width = LowWord(lParam), height = HighWord(lParam);
    // Tested before the limits are applied, since a minimum would turn a size of 0 into one that
    // looks real. An empty size is stored as -1.
    const bool empty = width == 0 || height == 0;
    LimitUsersSize(&width, &height);
    GR_PendingWindowWidth = empty ? -1 : width;
    GR_PendingWindowHeight = empty ? -1 : height;
    // Each further message starts the count again, so while the user drags the border the reset
    // keeps waiting for the sizes to settle.
    DeviceResetCountdown = 10;
}

// Cursor value -> cursor table index; -1 for values that change nothing else.
int CursorIndex(int value)
{
    // Indexed by the negated value: -20 gives cursor 13. Several values share one cursor, and the
    // range check on the return line must match the 23 entries.
    static const int kTable[23] = {0, 1, 0, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 11, 11, 11, 12, 13, 10, 14};
    return (value <= 0 && value >= -22) ? kTable[-value] : -1;
}

// The icon's pixels: the game's own image (decoded into ReadPNG's kept
// context until ReadPNG_Free), else the emblem. One image serves the window
// manager for every size it shows, so the big and the small icon are loaded,
// and fail, together.
const uint8_t* LoadIcon(const WindowOptions& options, int* width, int* height)
{
    if (options.icon) {
        // A size too large for int becomes -1, which skips the decoder and falls through to the
        // emblem.
        const int size = options.iconSize > INT32_MAX ? -1 : static_cast<int>(options.iconSize);
        if (const uint8_t* pixels = size < 0 ? nullptr : ReadPNG_GetPixels(options.icon, size, width, height, false))
            return pixels;
        OutputConsole->Output("Unable to load icon\n");
        OutputConsole->Output("Unable to load small icon\n");
    }
    return BuiltinImages_Emblem(width, height);
}

}  // namespace

// Shrinks a size until it fits the screen, width first and then height with the frame taken off;
// it never enlarges. Without keepAspect each side is cut on its own.
void GR_Window_FitToScreen(int* width, int* height, int screenWidth, int screenHeight, int frameHeight,
                           bool keepAspect)
{
    if (*width > screenWidth) {
        // The height must be computed before the width is overwritten. A window of 1600 by 900 on
        // a screen 800 wide becomes 800 by 450.
        if (keepAspect) *height = static_cast<int>(static_cast<double>(*height) * screenWidth / *width);
        *width = screenWidth;
    }
    const int room = screenHeight - frameHeight;
    if (*height > room) {
        // Works on the size left by the first step. With room for 500, a size of 800 by 1000
        // becomes 400 by 500.
        if (keepAspect) *width = static_cast<int>(static_cast<double>(room) / *height * *width);
        *height = room;
    }
}

void GR_Window_SetWindowedSize(int width, int height)
{
    GR_WindowedWidth = width;
    GR_WindowedHeight = height;
}

void GR_Window_Create(int width, int height)
{
    DirectInput_CreatePads();
    const WindowOptions& options = Option_WindowSettings;
    const bool borderless = (options.flags & 0x4000) != 0;
    int screenWidth = 0, screenHeight = 0;
    HostWindow_GetDesktopSize(&screenWidth, &screenHeight);
    GR_Window_FitToScreen(&width, &height, screenWidth, screenHeight,
                          borderless ? 0 : HOST_CAPTION_HEIGHT + 2 * HOST_FRAME_SIZE, (options.flags & 0x10) != 0);
    g_Style = borderless ? uint32_t{HOST_WINDOW_BORDERLESS} : (options.flags & 0x40) ? uint32_t{HOST_WINDOW_RESIZABLE} : 0u;
    // g_Style keeps the windowed style; only this copy is switched to borderless for full screen.
    uint32_t style = g_Style;
    GR_Window_FullScreen = (options.flags & 0x1) != 0;
    if (GR_Window_FullScreen) {
        GR_Window_SetWindowedSize(options.width, options.height);
        style = HOST_WINDOW_BORDERLESS;
    }
    // The window's W and H, which the mouse is mapped by: from here on the
    // display code keeps them as the display area follows the window.
    GR_Display_AreaWidth = width;
    GR_Display_AreaHeight = height;
    int iconWidth = 0, iconHeight = 0;
    const uint8_t* icon = LoadIcon(options, &iconWidth, &iconHeight);
    VerboseConsole->Output("CreateWindowEx\n");
    GR_Window_Handle = HostWindow_Create("", (screenWidth - width) / 2, (screenHeight - height) / 2, width, height, style);
    if (GR_Window_Handle) HostWindow_SetIcon(GR_Window_Handle, icon, iconWidth, iconHeight);
    // Must come after HostWindow_SetIcon, because a decoded icon lives in ReadPNG's context. It
    // stands before the failure check so that the context is released on both paths.
    ReadPNG_Free();
    if (!GR_Window_Handle) {
        OutputConsole->Output("Failed to create mainwindow\n");
        return;
    }
    // Set again for each new window, so that the first size message after creation is not taken
    // for a resize by the user.
    GR_Window_IgnoreNextSize = true;
    GR_Window_SetCaption(options.caption);
    const bool shown = (options.flags & 0x20) && options.showCursor == 1;
    // Value -1 belongs to cursor 1 in CursorIndex's table, the same index passed to
    // HostWindow_SetCursor for a hidden cursor.
    GR_Window_CursorValue = shown ? 0 : -1;
    HostWindow_SetCursor(shown ? 0 : 1, shown);
    DirectInput_Init();
}

// Handles every message here and returns 0, except for the wheel, whose result tells whether it
// was used. The window argument is ignored in favour of GR_Window_Handle.
int64_t GR_Window_WndProc(HostWindow*, uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message) {
    case WM_SIZE: Size(wParam, lParam); return 0;
    case WM_ACTIVATE:
        if ((wParam & 0xFFFF) == WA_INACTIVE && lParam == 0) Kivo_RegisterPauseEvent();
        if (GR_Window_FullScreen) {
            // A full-screen window gets out of the way when it loses activation and comes back
            // when it regains it.
            if ((wParam & 0xFFFF) == WA_INACTIVE) HostWindow_Minimize(GR_Window_Handle);
            else HostWindow_Restore(GR_Window_Handle);
        }
        return 0;
    case WM_SETFOCUS: g_Focus = true; return 0;
    case WM_KILLFOCUS: g_Focus = false; return 0;
    case WM_CLOSE: HostWindow_PostQuitMessage(); return 0;
    case WM_ACTIVATEAPP:
        // Keys released while another application is active send no message here, so input is
        // cleared on each switch, in both directions.
        IO_Clear();
        g_Focus = wParam != 0;
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) {
            // A game started from another one ends and returns to it; any
            // other game is closed, as the desktop does with Alt+F4.
            if (!ExitGamePath) {
                HostWindow_PostQuitMessage();
                return 0;
            }
            // Unlike the branch above this one does not return: the F4 press is still reported as
            // a key.
            s_hooks.requestGameEnd();
        }
        KeyDown(static_cast<int>(wParam), lParam);
        return 0;
    case WM_KEYDOWN: KeyDown(static_cast<int>(wParam), lParam); return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP: KeyUp(static_cast<int>(wParam), lParam); return 0;
    case WM_CHAR: IO_CharInput(static_cast<uint16_t>(wParam & 0xFFFF)); return 0;
    case WM_SYSCOMMAND:
        // Other system commands are swallowed, so the Alt key does not open a window menu.
        if (wParam == SC_KEYMENU && lParam == VK_RETURN && Option_WindowSettings.altEnter)
            Win32Window_SetFullscreen(!GR_Window_FullScreen);
        return 0;
    case WM_MOUSEMOVE:
        GR_Window_MouseX = LowWord(lParam);
        GR_Window_MouseY = HighWord(lParam);
        IO_MouseMove(GR_Window_MouseX, GR_Window_MouseY);
        return 0;
    case WM_LBUTTONDOWN: ButtonDown(1, lParam); return 0;
    case WM_RBUTTONDOWN: ButtonDown(2, lParam); return 0;
    case WM_MBUTTONDOWN: ButtonDown(3, lParam); return 0;
    case WM_LBUTTONUP: ButtonUp(1, lParam); return 0;
    case WM_RBUTTONUP: ButtonUp(2, lParam); return 0;
    case WM_MBUTTONUP: ButtonUp(3, lParam); return 0;
    case WM_MOUSEWHEEL: return Wheel(wParam, lParam);
    case WM_DEVICECHANGE:
        s_hooks.devicesChanged();
        XInput_PollConnections();
        if (!NoDirectInput) DirectInput_Rescan();
        return 0;
    default: return 0;
    }
}

// A null window is refused, which lets GR_Window_Reset call this when no window exists. The global
// handle is cleared only if it is the window destroyed.
bool GR_Window_Destroy(HostWindow* window)
{
    if (!window) return false;
    HostWindow_Destroy(window);
    HostWindow_FreeCursors();
    if (window == GR_Window_Handle) GR_Window_Handle = nullptr;
    return true;
}

bool GR_Window_BringToFront()
{
    if (!GR_Window_Handle) return false;
    HostWindow_Show(GR_Window_Handle);
    HostWindow_Raise(GR_Window_Handle);
    return true;
}

bool GR_Window_HasFocus() { return g_Focus; }

void GR_Window_SetFocus()
{
    if (GR_Window_Handle) HostWindow_Raise(GR_Window_Handle);
}

bool Win32Window_Center()
{
    if (!GR_Window_Handle) return false;
    // The outer size the window has now: the game's and the user's resizes
    // since its creation included.
    int width = 0, height = 0, top, left, bottom, right;
    // The frame counts towards the centring, but the position is that of the client area, so the
    // left and top borders are added back. On a display 1920 wide, a client width of 800 with
    // borders of 8 gives (1920 - 816) / 2 + 8 = 560.
    HostWindow_GetClientSize(GR_Window_Handle, &width, &height);
    HostWindow_GetBordersSize(GR_Window_Handle, &top, &left, &bottom, &right);
    // The window is placed by its client area; the frame sits around it.
    HostWindow_SetPosition(GR_Window_Handle, (GR_D3D_DisplayWidth - (width + left + right)) / 2 + left,
                           (GR_D3D_DisplayHeight - (height + top + bottom)) / 2 + top);
    return true;
}

int Win32Window_GetClientWidth()
{
    int width = 0, height = 0;
    if (!HostWindow_GetClientSize(GR_Window_Handle, &width, &height)) {
        LogConsole->Output("GetClientRect failed (%d)\n", 0);
        return 0;
    }
    return width;
}

int Win32Window_GetClientHeight()
{
    int width = 0, height = 0;
    HostWindow_GetClientSize(GR_Window_Handle, &width, &height);
    return height;
}

int Win32Window_GetClientX()
{
    int x, y;
    HostWindow_GetPosition(GR_Window_Handle, &x, &y);
    return x;
}

int Win32Window_GetClientY()
{
    int x, y;
    HostWindow_GetPosition(GR_Window_Handle, &x, &y);
    return y;
}

bool Win32Window_SetPosition(int x, int y)
{
    if (!GR_Window_Handle) return false;
    HostWindow_SetPosition(GR_Window_Handle, x, y);  // the client area's corner, frame around it
    return true;
}

// Stores the wanted size and leaves the work to the countdown. Sizes of 0 or less are ignored
// altogether.
void Win32Window_SetSize(int width, int height)
{
    if (width <= 0 || height <= 0) return;
    GR_PendingWindowWidth = width;
    GR_PendingWindowHeight = height;
    int clientWidth = 0, clientHeight = 0;
    HostWindow_GetClientSize(GR_Window_Handle, &clientWidth, &clientHeight);
    // A countdown of 1 is a reset already due at the next step and must not be put off; one above
    // 10 must not be cut short. In full screen the size is only stored.
    if ((width != clientWidth || height != clientHeight) && !GR_Window_FullScreen &&
        !(DeviceResetCountdown == 1 || DeviceResetCountdown > 10))
        DeviceResetCountdown = 10;
}

void Win32Window_SetFullscreen(bool on)
{
    if (on == GR_Window_FullScreen) return;
    // The back buffer size has to be saved before the switch, while it is still the windowed one.
    // Leaving full screen saves nothing.
    if (on) GR_Window_SetWindowedSize(GR_D3D_BackBufferWidth, GR_D3D_BackBufferHeight);
    GR_Window_FullScreen = on;
    GR_Window_RequestDeviceReset();
}

uint8_t Win32Window_GetFullscreen() { return GR_Window_FullScreen ? 1 : 0; }

void GR_Window_RequestDeviceReset()
{
    DeviceResetCountdown = 1;
}

void GR_Window_StepDeviceReset()
{
    if (DeviceResetCountdown > 1) {
        GR_D3D_ApplyWindowSize();
        --DeviceResetCountdown;
    } else if (DeviceResetCountdown == 1) {
        // The countdown is cleared after the reset, so a request made while it runs is dropped.
        GR_D3D_Reset();
        DeviceResetCountdown = 0;
    }
}

void Win32Window_SetCursor(int value)
{
    // Stored even when the value has no cursor, so Win32Window_GetCursor returns what was last set
    // while the visible cursor stays as it was.
    GR_Window_CursorValue = value;
    const int index = CursorIndex(value);
    if (index < 0 || Option_WindowSettings.showCursor != 1) return;
    HostWindow_SetCursor(index, true);
}

int Win32Window_GetCursor() { return GR_Window_CursorValue; }

void Win32Window_MouseSet(int x, int y)
{
    // Without focus the pointer belongs to another application and is left alone.
    if (g_Focus) HostWindow_WarpMouse(GR_Window_Handle, x, y);
}

void Win32Window_ApplyCaption() { Win32Window_SetTitle(GR_Window_GetCaption()); }

void Win32Window_SetTitle(const char* utf8) { HostWindow_SetTitle(GR_Window_Handle, utf8); }

int Win32Window_GetVisibleRects() { return 0; }

WindowSizeLimits GR_Window_Limits;

// Returns the window state to its starting values, so that no reset, limit or held button carries
// over to the next window. The hooks set by GR_Window_SetHooks stay in place.
void GR_Window_Reset()
{
    GR_Window_Destroy(GR_Window_Handle);
    DeviceResetCountdown = 0;
    Option_WindowSettings = WindowOptions{};
    GR_Window_FullScreen = false;
    GR_Window_CursorValue = 0;
    GR_Window_CaptureCount = 0;
    GR_Window_RightShiftScanCode = 0;
    GR_Window_IgnoreNextSize = true;
    GR_Window_MouseX = GR_Window_MouseY = 0;
    GR_Window_Limits = WindowSizeLimits{};
    g_Focus = false;
    g_Style = 0;
}

namespace {
// The host takes the four limits as one set, so each setter below changes its own field and sends
// all of them again.
void ApplyLimits()
{
    const WindowSizeLimits& l = GR_Window_Limits;
    HostWindow_SetSizeLimits(GR_Window_Handle, l.minWidth, l.minHeight, l.maxWidth, l.maxHeight);
}
}  // namespace

void GR_Window_SetMinWidth(int32_t width)
{
    GR_Window_Limits.minWidth = width;
    ApplyLimits();
}

void GR_Window_SetMinHeight(int32_t height)
{
    GR_Window_Limits.minHeight = height;
    ApplyLimits();
}

void GR_Window_SetMaxWidth(int32_t width)
{
    GR_Window_Limits.maxWidth = width;
    ApplyLimits();
}

void GR_Window_SetMaxHeight(int32_t height)
{
    GR_Window_Limits.maxHeight = height;
    ApplyLimits();
}

void GR_Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The move is made at once, while the size waits for the countdown. With a width or height of
    // 0 or less only the move happens.
    Win32Window_SetPosition(x, y);
    Win32Window_SetSize(width, height);
    GR_Window_Changed = true;
}
