// What the display itself says of the pointer and the keys. SDL answers from
// the input events it has received: a pointer that another program warped (a
// window manager that moves it to the focused window, an automation tool)
// brings it no such event, and it forgets the keys when the window loses the
// focus, though they may still be held. Compiled alone: the X headers define
// names that other files use.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include "Host/Host_WindowSdl.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/keysym.h>

namespace {
Display* X11Display(SDL_Window* window, Window* x11Window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    if (x11Window) *x11Window = info.info.x11.window;
    return info.info.x11.display;
}

// The key symbol of the key SDL numbers scancode, as the keyboard's layout
// gives it for the keys that type a character.
KeySym Symbol(int scancode)
{
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return XK_F1 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return XK_F13 + (scancode - SDL_SCANCODE_F13);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return XK_KP_1 + (scancode - SDL_SCANCODE_KP_1);
    static const struct { int scancode; KeySym symbol; } kSymbols[] = {
        {SDL_SCANCODE_RETURN, XK_Return}, {SDL_SCANCODE_ESCAPE, XK_Escape}, {SDL_SCANCODE_BACKSPACE, XK_BackSpace},
        {SDL_SCANCODE_TAB, XK_Tab}, {SDL_SCANCODE_CAPSLOCK, XK_Caps_Lock}, {SDL_SCANCODE_PRINTSCREEN, XK_Print},
        {SDL_SCANCODE_SCROLLLOCK, XK_Scroll_Lock}, {SDL_SCANCODE_PAUSE, XK_Pause}, {SDL_SCANCODE_INSERT, XK_Insert},
        {SDL_SCANCODE_HOME, XK_Home}, {SDL_SCANCODE_PAGEUP, XK_Prior}, {SDL_SCANCODE_DELETE, XK_Delete},
        {SDL_SCANCODE_END, XK_End}, {SDL_SCANCODE_PAGEDOWN, XK_Next}, {SDL_SCANCODE_RIGHT, XK_Right},
        {SDL_SCANCODE_LEFT, XK_Left}, {SDL_SCANCODE_DOWN, XK_Down}, {SDL_SCANCODE_UP, XK_Up},
        {SDL_SCANCODE_NUMLOCKCLEAR, XK_Num_Lock}, {SDL_SCANCODE_KP_DIVIDE, XK_KP_Divide},
        {SDL_SCANCODE_KP_MULTIPLY, XK_KP_Multiply}, {SDL_SCANCODE_KP_MINUS, XK_KP_Subtract},
        {SDL_SCANCODE_KP_PLUS, XK_KP_Add}, {SDL_SCANCODE_KP_ENTER, XK_KP_Enter}, {SDL_SCANCODE_KP_0, XK_KP_0},
        {SDL_SCANCODE_KP_PERIOD, XK_KP_Decimal}, {SDL_SCANCODE_APPLICATION, XK_Menu},
        {SDL_SCANCODE_LCTRL, XK_Control_L}, {SDL_SCANCODE_LSHIFT, XK_Shift_L}, {SDL_SCANCODE_LALT, XK_Alt_L},
        {SDL_SCANCODE_LGUI, XK_Super_L}, {SDL_SCANCODE_RCTRL, XK_Control_R}, {SDL_SCANCODE_RSHIFT, XK_Shift_R},
        {SDL_SCANCODE_RALT, XK_Alt_R}, {SDL_SCANCODE_RGUI, XK_Super_R},
    };
    for (const auto& entry : kSymbols)
        if (entry.scancode == scancode) return entry.symbol;
    // A character's symbol: Latin-1 ones are the character, others are offset.
    const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    if ((key >= 0x20 && key < 0x7F) || (key >= 0xA0 && key <= 0xFF)) return static_cast<KeySym>(key);
    if (key > 0xFF && !(key & SDLK_SCANCODE_MASK)) return 0x01000000 | static_cast<KeySym>(key);
    return NoSymbol;
}
}  // namespace
#endif

void HostWindow_PointerOnScreen(SDL_Window* window, int* x, int* y)
{
    SDL_GetGlobalMouseState(x, y);
#if defined(SDL_VIDEO_DRIVER_X11)
    Window x11Window = 0;
    Display* display = X11Display(window, &x11Window);
    if (!display) return;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    // False: the pointer is on another screen of the display, where SDL's
    // answer is all there is.
    if (XQueryPointer(display, x11Window, &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons)) {
        *x = rootX;
        *y = rootY;
    }
#else
    (void)window;
#endif
}

bool HostWindow_DisplayKeys(SDL_Window* window, uint8_t keys[32])
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = X11Display(window, nullptr);
    if (!display) return false;
    char bits[32];
    XQueryKeymap(display, bits);
    for (int i = 0; i < 32; ++i) keys[i] = static_cast<uint8_t>(bits[i]);
    return true;
#else
    (void)window;
    (void)keys;
    return false;
#endif
}

int HostWindow_DisplayKeycode(SDL_Window* window, int scancode)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = X11Display(window, nullptr);
    const KeySym symbol = display ? Symbol(scancode) : NoSymbol;
    return symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
#else
    (void)window;
    (void)scancode;
    return 0;
#endif
}

unsigned long HostWindow_LatestX11Window()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Window x11Window = 0;
    return X11Display(HostWindow_LatestSdl(), &x11Window) ? x11Window : 0;
#else
    return 0;
#endif
}

int HostWindow_LatestX11Connection()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = X11Display(HostWindow_LatestSdl(), nullptr);
    return display ? ConnectionNumber(display) : -1;
#else
    return -1;
#endif
}
