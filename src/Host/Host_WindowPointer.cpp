// Where the pointer is on the screen, asked of the display itself. SDL
// answers from the input events it has received, and a pointer that another
// program warped (a window manager that moves it to the focused window, an
// automation tool) brings it no such event: the place it keeps would then be
// stale. Compiled alone: the X headers define names that other files use.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include "Host/Host_WindowSdl.h"

void HostWindow_PointerOnScreen(SDL_Window* window, int* x, int* y)
{
    SDL_GetGlobalMouseState(x, y);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    // False: the pointer is on another screen of the display, where SDL's
    // answer is all there is.
    if (XQueryPointer(display, info.info.x11.window, &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons)) {
        *x = rootX;
        *y = rootY;
    }
#else
    (void)window;
#endif
}
