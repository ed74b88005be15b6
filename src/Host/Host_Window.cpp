#include "Host/Host_Window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <deque>

#include "Host/Host_Watchdog.h"
#include "Host/Host_WindowSdl.h"

namespace {

struct Message {
    SDL_Window* window;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    int scancode;  // the key that goes down or up with this message, -1 none
    bool down;
};

std::deque<Message> g_Queue;
bool g_QuitPosted = false;
// The window's own close button (not a signal) asked to close.
bool g_WindowClosed = false;
// Key states as events are translated, and as the messages are handled: the
// window procedure sees each key's state at its own message.
bool g_ScancodeDown[SDL_NUM_SCANCODES];
bool g_ScancodeDownAtMessage[SDL_NUM_SCANCODES];
// Keys the display held down when the window took the focus that SDL did not
// know of (they went down while another window had the focus): SDL reports
// no release of them either, so the display is asked until they are up.
bool g_ScancodeCarried[SDL_NUM_SCANCODES];
SDL_Cursor* g_Cursors[15];
// Sizes the runner gave the window whose size events have not come yet,
// oldest first, and the size the runner last gave or was told: an event of
// either is the runner's own resize, or no resize, never the user's.
std::deque<std::pair<int, int>> g_OwnSizes;
std::pair<int, int> g_KnownSize = {0, 0};
// The limits of the user's resizes, 0 for none.
int g_MinWidth = 0, g_MinHeight = 0, g_MaxWidth = 0, g_MaxHeight = 0;
// The window made last, through which the display is asked where the pointer is.
SDL_Window* g_Window = nullptr;
// Where the pointer is on the screen, as the display said since the desktop's
// events were last taken or the runner last moved the pointer or the window:
// readers in between (a game may read it many times a step) cost the display
// no further question.
bool g_PointerKnown = false;
int g_PointerX = 0, g_PointerY = 0;
// The keys the display holds down, asked as the pointer's place is.
bool g_DisplayKeysKnown = false, g_DisplayKeysAnswered = false;
uint8_t g_DisplayKeys[32];

// SDL scan code -> virtual-key code; 0 = no key.
struct KeyEntry { int scancode; int vk; bool extended; };
const KeyEntry kKeys[] = {
    {SDL_SCANCODE_RETURN, 13, false}, {SDL_SCANCODE_ESCAPE, 27, false}, {SDL_SCANCODE_BACKSPACE, 8, false},
    {SDL_SCANCODE_TAB, 9, false}, {SDL_SCANCODE_SPACE, 32, false}, {SDL_SCANCODE_MINUS, 189, false},
    {SDL_SCANCODE_EQUALS, 187, false}, {SDL_SCANCODE_LEFTBRACKET, 219, false},
    {SDL_SCANCODE_RIGHTBRACKET, 221, false}, {SDL_SCANCODE_BACKSLASH, 220, false},
    {SDL_SCANCODE_NONUSHASH, 222, false}, {SDL_SCANCODE_SEMICOLON, 186, false},
    {SDL_SCANCODE_APOSTROPHE, 222, false}, {SDL_SCANCODE_GRAVE, 192, false}, {SDL_SCANCODE_COMMA, 188, false},
    {SDL_SCANCODE_PERIOD, 190, false}, {SDL_SCANCODE_SLASH, 191, false}, {SDL_SCANCODE_CAPSLOCK, 20, false},
    {SDL_SCANCODE_PRINTSCREEN, 44, true}, {SDL_SCANCODE_SCROLLLOCK, 145, false}, {SDL_SCANCODE_PAUSE, 19, false},
    {SDL_SCANCODE_INSERT, 45, true}, {SDL_SCANCODE_HOME, 36, true}, {SDL_SCANCODE_PAGEUP, 33, true},
    {SDL_SCANCODE_DELETE, 46, true}, {SDL_SCANCODE_END, 35, true}, {SDL_SCANCODE_PAGEDOWN, 34, true},
    {SDL_SCANCODE_RIGHT, 39, true}, {SDL_SCANCODE_LEFT, 37, true}, {SDL_SCANCODE_DOWN, 40, true},
    {SDL_SCANCODE_UP, 38, true}, {SDL_SCANCODE_NUMLOCKCLEAR, 144, true}, {SDL_SCANCODE_KP_DIVIDE, 111, true},
    {SDL_SCANCODE_KP_MULTIPLY, 106, false}, {SDL_SCANCODE_KP_MINUS, 109, false},
    {SDL_SCANCODE_KP_PLUS, 107, false}, {SDL_SCANCODE_KP_ENTER, 13, true}, {SDL_SCANCODE_KP_0, 96, false},
    {SDL_SCANCODE_KP_PERIOD, 110, false}, {SDL_SCANCODE_NONUSBACKSLASH, 226, false},
    {SDL_SCANCODE_APPLICATION, 93, true}, {SDL_SCANCODE_LCTRL, 17, false}, {SDL_SCANCODE_LSHIFT, 16, false},
    {SDL_SCANCODE_LALT, 18, false}, {SDL_SCANCODE_LGUI, 91, true}, {SDL_SCANCODE_RCTRL, 17, true},
    {SDL_SCANCODE_RSHIFT, 16, false}, {SDL_SCANCODE_RALT, 18, true}, {SDL_SCANCODE_RGUI, 92, true},
};

bool SideDown(const bool* table, SDL_Scancode left, SDL_Scancode right) { return table[left] || table[right]; }

int Lookup(int scancode, bool* extended)
{
    *extended = false;
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return '0';
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 112 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return 124 + (scancode - SDL_SCANCODE_F13);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 97 + (scancode - SDL_SCANCODE_KP_1);
    for (const KeyEntry& entry : kKeys) {
        if (entry.scancode == scancode) {
            *extended = entry.extended;
            return entry.vk;
        }
    }
    return 0;
}

int64_t PointParam(int x, int y)
{
    return static_cast<int64_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}

uint64_t MouseKeyFlags()
{
    const uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    uint64_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    if (SideDown(g_ScancodeDown, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT)) flags |= MK_SHIFT;
    if (SideDown(g_ScancodeDown, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL)) flags |= MK_CONTROL;
    return flags;
}

void Post(SDL_Window* window, uint32_t message, uint64_t wParam, int64_t lParam, int scancode = -1,
          bool down = false)
{
    g_Queue.push_back({window, message, wParam, lParam, scancode, down});
}

// Characters as UTF-16 units, one message each.
void PostText(SDL_Window* window, const char* utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t c = *p;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07u : extra == 2 ? 0x0Fu : extra == 1 ? 0x1Fu : 0x7Fu;
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) c = (c << 6) | (*p & 0x3Fu);
        if (extra > 0) continue;  // truncated sequence: dropped
        if (c >= 0x10000) {
            c -= 0x10000;
            Post(window, WM_CHAR, 0xD800 + (c >> 10), 1);
            Post(window, WM_CHAR, 0xDC00 + (c & 0x3FF), 1);
        } else {
            Post(window, WM_CHAR, c, 1);
        }
    }
}

// Posts the message of a key whose state changed; returns its lParam, 0 for
// a key the window does not report (nothing posted).
int64_t PostKey(SDL_Window* window, int scancode, bool down, bool wasDown)
{
    bool extended = false;
    const int vk = Lookup(scancode, &extended);
    if (vk == 0) return 0;
    const bool alt = SideDown(g_ScancodeDown, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    int64_t lParam = 1 | (static_cast<int64_t>(scancode & 0xFF) << 16);
    if (extended) lParam |= KEY_EXTENDED_BIT;
    if (alt) lParam |= 1ll << 29;
    if (!down || wasDown) lParam |= KEY_PREVIOUS_STATE_BIT;
    if (!down) lParam |= 1ll << 31;
    // Alt held (or Alt itself, or F10) makes a system key, as on the desktop.
    const bool system = alt || vk == VK_MENU || vk == 121;
    Post(window, down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP),
         static_cast<uint64_t>(vk), lParam, scancode, down);
    return lParam;
}

void TranslateKey(SDL_Window* window, const SDL_KeyboardEvent& key, bool down)
{
    const int scancode = key.keysym.scancode;
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return;
    const bool wasDown = g_ScancodeDown[scancode];
    g_ScancodeDown[scancode] = down;
    g_ScancodeCarried[scancode] = false;  // SDL follows the key from here
    const int64_t lParam = PostKey(window, scancode, down, wasDown || key.repeat);
    if (lParam == 0 || !down) return;
    const int vk = HostWindow_ScancodeToVirtualKey(scancode);
    if (vk == VK_RETURN && SideDown(g_ScancodeDown, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT))
        Post(window, WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
    // Keys that type a control character; text input does not report them.
    if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)
        Post(window, WM_CHAR, static_cast<uint64_t>(vk), lParam);
}

void TranslateButton(SDL_Window* window, const SDL_MouseButtonEvent& button, bool down)
{
    uint32_t message;
    switch (button.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    Post(window, message, MouseKeyFlags(), PointParam(button.x, button.y));
}

// The runner gives the window a size: the event that reports it is its own.
void ExpectOwnSize(int width, int height)
{
    constexpr size_t kOwnSizesKept = 16;  // a size no event came for (a window manager refused it) goes in time
    if (g_OwnSizes.size() == kOwnSizesKept) g_OwnSizes.pop_front();
    g_OwnSizes.push_back({width, height});
    g_KnownSize = {width, height};
}

// Whether a size event reports a size the runner gave the window itself (or
// the size it has already been told of).
bool OwnSize(int width, int height)
{
    const std::pair<int, int> size = {width, height};
    const auto own = std::find(g_OwnSizes.begin(), g_OwnSizes.end(), size);
    if (own != g_OwnSizes.end()) {
        g_OwnSizes.erase(g_OwnSizes.begin(), own + 1);  // events come in the order the sizes were given
        return true;
    }
    if (size == g_KnownSize) return true;
    g_KnownSize = size;
    return false;
}

bool DownOnDisplay(SDL_Window* window, int scancode)
{
    if (!g_DisplayKeysKnown) {
        g_DisplayKeysAnswered = HostWindow_DisplayKeys(window, g_DisplayKeys);
        g_DisplayKeysKnown = true;
    }
    const int code = g_DisplayKeysAnswered ? HostWindow_DisplayKeycode(window, scancode) : 0;
    return code > 0 && code < 256 && ((g_DisplayKeys[code / 8] >> (code % 8)) & 1);
}

// Keys held as the window takes the focus are held in it, as if repeated:
// down all along, not pressed anew.
void CarryHeldKeys(SDL_Window* window)
{
    g_DisplayKeysKnown = false;
    for (int scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode) {
        if (g_ScancodeDown[scancode] || HostWindow_ScancodeToVirtualKey(scancode) == 0) continue;
        if (!DownOnDisplay(window, scancode)) continue;
        g_ScancodeDown[scancode] = g_ScancodeCarried[scancode] = true;
        PostKey(window, scancode, true, true);
    }
}

// Carried keys go up once the display says they are, or with the focus, as
// SDL's own keys do.
void ReleaseCarriedKeys(SDL_Window* window, bool focusLost)
{
    for (int scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode) {
        if (!g_ScancodeCarried[scancode] || (!focusLost && DownOnDisplay(window, scancode))) continue;
        g_ScancodeDown[scancode] = g_ScancodeCarried[scancode] = false;
        PostKey(window, scancode, false, true);
    }
}

void TranslateWindowEvent(SDL_Window* window, const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        if (OwnSize(event.data1, event.data2)) break;
        const bool maximised = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED);
        Post(window, WM_SIZE, maximised ? SIZE_MAXIMIZED : SIZE_RESTORED, PointParam(event.data1, event.data2));
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED: Post(window, WM_SIZE, SIZE_MINIMIZED, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Post(window, WM_SETFOCUS, 0, 0);
        Post(window, WM_ACTIVATE, WA_ACTIVE, 0);
        Post(window, WM_ACTIVATEAPP, 1, 0);
        CarryHeldKeys(window);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        ReleaseCarriedKeys(window, true);
        Post(window, WM_KILLFOCUS, 0, 0);
        // A window gone (destroyed, as between two games) lost its focus by
        // going away, not to another application: no deactivation.
        if (window) Post(window, WM_ACTIVATE, WA_INACTIVE, 0);
        Post(window, WM_ACTIVATEAPP, 0, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        g_WindowClosed = true;
        Post(window, WM_CLOSE, 0, 0);
        break;
    default: break;
    }
}

bool ClosePending()
{
    for (const Message& message : g_Queue)
        if (message.message == WM_CLOSE) return true;
    return false;
}

void Translate(const SDL_Event& event)
{
    SDL_Window* window = nullptr;
    switch (event.type) {
    case SDL_QUIT:
        // The closing window already asked; a quit from elsewhere (a signal) closes too.
        if (!ClosePending()) Post(nullptr, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(SDL_GetWindowFromID(event.window.windowID), event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        window = SDL_GetWindowFromID(event.key.windowID);
        TranslateKey(window, event.key, event.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTINPUT:
        PostText(SDL_GetWindowFromID(event.text.windowID), event.text.text);
        break;
    case SDL_MOUSEMOTION:
        Post(SDL_GetWindowFromID(event.motion.windowID), WM_MOUSEMOVE, MouseKeyFlags(),
             PointParam(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(SDL_GetWindowFromID(event.button.windowID), event.button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEWHEEL: {
        int y = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        if (y == 0) break;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        const uint64_t delta = static_cast<uint16_t>(static_cast<int16_t>(y * 120));
        Post(SDL_GetWindowFromID(event.wheel.windowID), WM_MOUSEWHEEL, (delta << 16) | MouseKeyFlags(),
             PointParam(mx, my));
        break;
    }
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        Post(nullptr, WM_DEVICECHANGE, 7, 0);  // the device list changed
        break;
    default: break;
    }
}

// The desktop reports no move of a pointer that stays while the window moves
// under it, though its place in the window changes: the window procedure is
// told of the new place as of a move, after the moves already reported (a
// pointer outside the window keeps the place last told, as for any move).
void PostPointerPlace(SDL_Window* window)
{
    g_PointerKnown = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) Translate(event);
    if (SDL_GetMouseFocus() != window) return;
    int x = 0, y = 0, left = 0, top = 0, width = 0, height = 0;
    HostWindow_PointerOnScreen(window, &x, &y);
    SDL_GetWindowPosition(window, &left, &top);
    SDL_GetWindowSize(window, &width, &height);
    x -= left;
    y -= top;
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    Post(window, WM_MOUSEMOVE, MouseKeyFlags(), PointParam(x, y));
}

}  // namespace

// The handle is the SDL window itself: SDL keeps all the window's state.
SDL_Window* HostWindow_Sdl(HostWindow* window) { return reinterpret_cast<SDL_Window*>(window); }

HostWindow* HostWindow_FromSdl(SDL_Window* window) { return reinterpret_cast<HostWindow*>(window); }

namespace {
void IgnoreWaylandLog(const char*, va_list) {}

// Where X11 does not answer, SDL tries Wayland next, and the Wayland library
// writes "error: XDG_RUNTIME_DIR is invalid or not set in the environment."
// to standard error itself when that folder is not named by an absolute
// path: it then cannot reach a compositor at all (unless handed a socket or
// given one by an absolute path), and the runner's own message says what
// failed. The library's log is quietened for this process in that case only.
void QuietenUnreachableWayland()
{
    if (std::getenv("WAYLAND_SOCKET")) return;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if ((display && display[0] == '/') || (runtime && runtime[0] == '/')) return;
    // Loaded for good: the handler stays in force for SDL's own load of the library.
    if (void* wayland = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL)) {
        using LogHandler = void (*)(const char*, va_list);
        auto setHandler = reinterpret_cast<void (*)(LogHandler)>(dlsym(wayland, "wl_log_set_handler_client"));
        if (setHandler) setHandler(IgnoreWaylandLog);
    }
}
}  // namespace

bool HostWindow_InitVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    QuietenUnreachableWayland();
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

HostWindow* HostWindow_Create(const char* title, int x, int y, int width, int height, uint32_t style)
{
    if (!HostWindow_InitVideo()) return nullptr;
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (style & HOST_WINDOW_BORDERLESS) flags |= SDL_WINDOW_BORDERLESS;
    if (style & HOST_WINDOW_RESIZABLE) flags |= SDL_WINDOW_RESIZABLE;
    if (style & HOST_WINDOW_FULLSCREEN) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int px = x < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x;
    const int py = y < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    // Frames are drawn into textures with depth buffers of their own; the
    // window only receives copies, so a depth buffer of its own is memory spent.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // A driver without GL (the dummy one) still gives a window; drawing then
    // happens off-screen.
    SDL_Window* window = SDL_CreateWindow(title ? title : "", px, py, width, height, flags | SDL_WINDOW_OPENGL);
    if (!window) window = SDL_CreateWindow(title ? title : "", px, py, width, height, flags);
    if (window) {
        SDL_StartTextInput();
        g_Window = window;
        g_PointerKnown = false;
        g_KnownSize = {width, height};
        // A new window is told its size once, as the desktop tells it; the
        // window procedure takes that first WM_SIZE for no resize.
        Post(window, WM_SIZE, SIZE_RESTORED, PointParam(width, height));
    }
    return HostWindow_FromSdl(window);
}

SDL_Window* HostWindow_LatestSdl() { return g_Window; }

void HostWindow_Destroy(HostWindow* window)
{
    if (!window) return;
    if (HostWindow_Sdl(window) == g_Window) g_Window = nullptr;
    g_PointerKnown = false;
    SDL_DestroyWindow(HostWindow_Sdl(window));
    g_OwnSizes.clear();
    g_KnownSize = {0, 0};
    g_MinWidth = g_MinHeight = g_MaxWidth = g_MaxHeight = 0;
}

void HostWindow_GetDesktopSize(int* width, int* height)
{
    SDL_DisplayMode mode;
    if (HostWindow_InitVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
        return;
    }
    *width = 640;
    *height = 480;
}

bool HostWindow_DispatchMessages(HostWindow_Proc proc)
{
    // Another program may have warped the pointer, which brings no event.
    g_PointerKnown = false;
    g_DisplayKeysKnown = false;
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) Translate(event);
    }
    ReleaseCarriedKeys(g_Window, false);
    // A request to end from outside (a signal) closes as the window's close does.
    if (HostWatchdog_TakeRequest() && !ClosePending()) Post(nullptr, WM_CLOSE, 0, 0);
    while (!g_QuitPosted && !g_Queue.empty()) {
        const Message message = g_Queue.front();
        g_Queue.pop_front();
        if (message.scancode >= 0) g_ScancodeDownAtMessage[message.scancode] = message.down;
        if (proc) proc(HostWindow_FromSdl(message.window), message.message, message.wParam, message.lParam);
    }
    if (!g_QuitPosted) return false;
    g_QuitPosted = false;
    return true;
}

void HostWindow_PostQuitMessage() { g_QuitPosted = true; }

bool HostWindow_TakeWindowClosed()
{
    const bool closed = g_WindowClosed;
    g_WindowClosed = false;
    return closed;
}

void HostWindow_ResetMessages()
{
    g_Queue.clear();
    g_QuitPosted = false;
    g_WindowClosed = false;
    for (bool& down : g_ScancodeDown) down = false;
    for (bool& down : g_ScancodeDownAtMessage) down = false;
    for (bool& carried : g_ScancodeCarried) carried = false;
    g_DisplayKeysKnown = false;
}

int HostWindow_ScancodeToVirtualKey(int scancode)
{
    bool extended = false;
    return Lookup(scancode, &extended);
}

bool HostWindow_IsExtendedKey(int scancode)
{
    bool extended = false;
    Lookup(scancode, &extended);
    return extended;
}

bool HostWindow_GetKeyState(int virtualKey)
{
    const bool* down = g_ScancodeDownAtMessage;
    switch (virtualKey) {
    case VK_SHIFT: return SideDown(down, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
    case VK_CONTROL: return SideDown(down, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
    case VK_MENU: return SideDown(down, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    case VK_LSHIFT: return down[SDL_SCANCODE_LSHIFT];
    case VK_RSHIFT: return down[SDL_SCANCODE_RSHIFT];
    case VK_LCONTROL: return down[SDL_SCANCODE_LCTRL];
    case VK_RCONTROL: return down[SDL_SCANCODE_RCTRL];
    case VK_LMENU: return down[SDL_SCANCODE_LALT];
    case VK_RMENU: return down[SDL_SCANCODE_RALT];
    default: break;
    }
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
        if (down[scancode] && HostWindow_ScancodeToVirtualKey(scancode) == virtualKey) return true;
    return false;
}

namespace {
// The scan code that types a virtual key: the side codes by name, others
// through the translation table.
int VirtualKeyToScancode(int virtualKey)
{
    switch (virtualKey) {
    case VK_SHIFT: case VK_LSHIFT: return SDL_SCANCODE_LSHIFT;
    case VK_RSHIFT: return SDL_SCANCODE_RSHIFT;
    case VK_CONTROL: case VK_LCONTROL: return SDL_SCANCODE_LCTRL;
    case VK_RCONTROL: return SDL_SCANCODE_RCTRL;
    case VK_MENU: case VK_LMENU: return SDL_SCANCODE_LALT;
    case VK_RMENU: return SDL_SCANCODE_RALT;
    default: break;
    }
    if (virtualKey <= 0) return SDL_SCANCODE_UNKNOWN;
    for (int scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode)
        if (HostWindow_ScancodeToVirtualKey(scancode) == virtualKey) return scancode;
    return SDL_SCANCODE_UNKNOWN;
}
}  // namespace

bool HostWindow_IsKeyDownNow(int virtualKey)
{
    switch (virtualKey) {
    case VK_SHIFT: return HostWindow_IsKeyDownNow(VK_LSHIFT) || HostWindow_IsKeyDownNow(VK_RSHIFT);
    case VK_CONTROL: return HostWindow_IsKeyDownNow(VK_LCONTROL) || HostWindow_IsKeyDownNow(VK_RCONTROL);
    case VK_MENU: return HostWindow_IsKeyDownNow(VK_LMENU) || HostWindow_IsKeyDownNow(VK_RMENU);
    default: break;
    }
    int count = 0;
    const uint8_t* keyboard = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardState(&count) : nullptr;
    // SDL forgets the keys while another window has the focus: the display
    // still knows them.
    const auto down = [&](int scancode) {
        return g_ScancodeDown[scancode] || (keyboard && scancode < count && keyboard[scancode]) ||
               DownOnDisplay(g_Window, scancode);
    };
    if (virtualKey >= VK_LSHIFT && virtualKey <= VK_RMENU) return down(VirtualKeyToScancode(virtualKey));
    for (int scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode)
        if (HostWindow_ScancodeToVirtualKey(scancode) == virtualKey && down(scancode)) return true;
    return false;
}

void HostWindow_SendKey(int virtualKey, bool down)
{
    const int scancode = VirtualKeyToScancode(virtualKey);
    if (scancode == SDL_SCANCODE_UNKNOWN || !SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    SDL_Window* focus = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardFocus() : nullptr;
    event.key.windowID = focus ? SDL_GetWindowID(focus) : 0;
    SDL_PushEvent(&event);
}

bool HostWindow_NumLockOn()
{
    return SDL_WasInit(SDL_INIT_VIDEO) && (SDL_GetModState() & KMOD_NUM) != 0;
}

void HostWindow_ToggleNumLock()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() ^ KMOD_NUM));
    HostWindow_SendKey(144, true);
    HostWindow_SendKey(144, false);
}

void HostWindow_Show(HostWindow* window)
{
    if (window) SDL_ShowWindow(HostWindow_Sdl(window));
}

void HostWindow_Raise(HostWindow* window)
{
    if (window) SDL_RaiseWindow(HostWindow_Sdl(window));
}

void HostWindow_Minimize(HostWindow* window)
{
    if (window) SDL_MinimizeWindow(HostWindow_Sdl(window));
}

void HostWindow_Restore(HostWindow* window)
{
    if (window) SDL_RestoreWindow(HostWindow_Sdl(window));
}

void HostWindow_SetTitle(HostWindow* window, const char* utf8)
{
    if (window) SDL_SetWindowTitle(HostWindow_Sdl(window), utf8 ? utf8 : "");
}

namespace {
// SDL keeps the icon but does not tell it; its size is kept beside the window.
constexpr const char* kIconSizeKey = "qs.icon";
}  // namespace

void HostWindow_SetIcon(HostWindow* window, const uint8_t* rgba, int width, int height)
{
    if (!window || !rgba || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32, width * 4,
                                                          SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(HostWindow_Sdl(window), icon);
    SDL_FreeSurface(icon);
    const uintptr_t size = static_cast<uintptr_t>(width) << 16 | static_cast<uintptr_t>(height);
    SDL_SetWindowData(HostWindow_Sdl(window), kIconSizeKey, reinterpret_cast<void*>(size));
}

bool HostWindow_GetIconSize(HostWindow* window, int* width, int* height)
{
    if (!window) return false;
    const auto size = reinterpret_cast<uintptr_t>(SDL_GetWindowData(HostWindow_Sdl(window), kIconSizeKey));
    if (size == 0) return false;
    *width = static_cast<int>(size >> 16);
    *height = static_cast<int>(size & 0xFFFF);
    return true;
}

void HostWindow_SetFullscreen(HostWindow* window, bool on)
{
    if (!window) return;
    SDL_Window* sdl = HostWindow_Sdl(window);
    const bool switching = ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) != 0) != on;
    // SDL keeps the pointer's place in the window across the switch by moving
    // it on the screen, after the window has been placed for the new mode: a
    // switch leaves the pointer where it is on the screen.
    int x = 0, y = 0, movedX = 0, movedY = 0;
    SDL_PumpEvents();  // the pointer's moves so far, which SDL's place of it in the window follows
    HostWindow_PointerOnScreen(sdl, &x, &y);
    SDL_SetWindowFullscreen(sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    HostWindow_PointerOnScreen(sdl, &movedX, &movedY);
    if (switching && (movedX != x || movedY != y)) SDL_WarpMouseGlobal(x, y);
    if (switching) PostPointerPlace(sdl);
    if (on) return;
    // Back to the windowed size, which the runner itself gave the window.
    int width = 0, height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    ExpectOwnSize(width, height);
}

void HostWindow_SetPosition(HostWindow* window, int x, int y)
{
    if (!window) return;
    SDL_Window* sdl = HostWindow_Sdl(window);
    int left = 0, top = 0;
    SDL_GetWindowPosition(sdl, &left, &top);
    SDL_SetWindowPosition(sdl, x, y);
    int movedLeft = 0, movedTop = 0;
    SDL_GetWindowPosition(sdl, &movedLeft, &movedTop);
    if (movedLeft != left || movedTop != top) PostPointerPlace(sdl);
}

void HostWindow_GetPosition(HostWindow* window, int* x, int* y)
{
    *x = *y = 0;
    if (window) SDL_GetWindowPosition(HostWindow_Sdl(window), x, y);
}

bool HostWindow_GetClientSize(HostWindow* window, int* width, int* height)
{
    *width = *height = 0;
    if (!window) return false;
    SDL_GetWindowSize(HostWindow_Sdl(window), width, height);
    return true;
}

void HostWindow_GetBordersSize(HostWindow* window, int* top, int* left, int* bottom, int* right)
{
    *top = *left = *bottom = *right = 0;
    if (window) SDL_GetWindowBordersSize(HostWindow_Sdl(window), top, left, bottom, right);
}

void HostWindow_WarpMouse(HostWindow* window, int x, int y)
{
    g_PointerKnown = false;
    if (window) SDL_WarpMouseInWindow(HostWindow_Sdl(window), x, y);
}

void HostWindow_GetGlobalMouse(int* x, int* y)
{
    *x = *y = 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (!g_PointerKnown) HostWindow_PointerOnScreen(g_Window, &g_PointerX, &g_PointerY);
    g_PointerKnown = true;
    *x = g_PointerX;
    *y = g_PointerY;
}

void HostWindow_CaptureMouse(bool on)
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void HostWindow_SetCursor(int index, bool shown)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || index < 0 || index > 14) return;
    // Up-arrow and help have no system cursor here: the arrow stands in.
    static const SDL_SystemCursor kSystem[15] = {
        SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZEALL,
    };
    if (index == 1 || !shown) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    if (!g_Cursors[index]) g_Cursors[index] = SDL_CreateSystemCursor(kSystem[index]);
    if (g_Cursors[index]) SDL_SetCursor(g_Cursors[index]);
    SDL_ShowCursor(SDL_ENABLE);
}

void HostWindow_FreeCursors()
{
    for (SDL_Cursor*& cursor : g_Cursors) {
        if (cursor) SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
}

namespace {
// SDL holds every resize of the window to its limits, the runner's too, and
// resizes a window its limits exclude. It is given the user's limits widened
// to allow the sizes given here, so that neither happens to the runner's own
// sizes; the window procedure brings a user's size back within the limits.
void HandLimitsToSdl(SDL_Window* sdl, std::initializer_list<std::pair<int, int>> allowed)
{
    // SDL knows no "no limit": the smallest and a size beyond any screen stand in.
    constexpr int kNoMaximum = 16384;
    int lowWidth = g_MinWidth > 0 ? g_MinWidth : 1, lowHeight = g_MinHeight > 0 ? g_MinHeight : 1;
    int highWidth = g_MaxWidth > 0 ? g_MaxWidth : kNoMaximum, highHeight = g_MaxHeight > 0 ? g_MaxHeight : kNoMaximum;
    // A maximum below the minimum is raised to it; the two would exclude each other.
    highWidth = std::max(highWidth, lowWidth);
    highHeight = std::max(highHeight, lowHeight);
    for (const auto& [width, height] : allowed) {
        lowWidth = std::min(lowWidth, width), highWidth = std::max(highWidth, width);
        lowHeight = std::min(lowHeight, height), highHeight = std::max(highHeight, height);
    }
    // Widen first, so that SDL never sees a minimum above the old maximum.
    SDL_SetWindowMaximumSize(sdl, std::max(kNoMaximum, highWidth), std::max(kNoMaximum, highHeight));
    SDL_SetWindowMinimumSize(sdl, lowWidth, lowHeight);
    SDL_SetWindowMaximumSize(sdl, highWidth, highHeight);
}
}  // namespace

void HostWindow_SetClientSize(HostWindow* window, int width, int height)
{
    if (!window || width <= 0 || height <= 0) return;
    SDL_Window* sdl = HostWindow_Sdl(window);
    int oldWidth = 0, oldHeight = 0;
    SDL_GetWindowSize(sdl, &oldWidth, &oldHeight);
    if (oldWidth == width && oldHeight == height) return;
    HandLimitsToSdl(sdl, {{oldWidth, oldHeight}, {width, height}});
    ExpectOwnSize(width, height);
    SDL_SetWindowSize(sdl, width, height);
    HandLimitsToSdl(sdl, {{width, height}});
}

void HostWindow_SetSizeLimits(HostWindow* window, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    g_MinWidth = minWidth, g_MinHeight = minHeight, g_MaxWidth = maxWidth, g_MaxHeight = maxHeight;
    if (!window) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(HostWindow_Sdl(window), &width, &height);
    HandLimitsToSdl(HostWindow_Sdl(window), {{width, height}});
}
