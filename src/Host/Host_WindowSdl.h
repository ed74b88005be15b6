#pragma once
// The SDL window behind a host window handle: for the host layer's own files,
// and for tests that look at what SDL holds.
#include <cstdint>

struct HostWindow;
struct SDL_Window;

SDL_Window* HostWindow_Sdl(HostWindow* window);
HostWindow* HostWindow_FromSdl(SDL_Window* window);
// The window made last (the game's), null when it is gone.
SDL_Window* HostWindow_LatestSdl();

// The pointer's place on the screen as the display tells it now (with no
// display to ask, as SDL last heard of it).
void HostWindow_PointerOnScreen(SDL_Window* window, int* x, int* y);

// The keys the display holds down now, one bit per key code (bit k % 8 of
// byte k / 8); false, with nothing written, when there is no display to ask.
bool HostWindow_DisplayKeys(SDL_Window* window, uint8_t keys[32]);
// The display's key code of the key SDL numbers scancode, 0 when it has none.
int HostWindow_DisplayKeycode(SDL_Window* window, int scancode);
// The X window of the window made last, 0 when there is none on an X display.
unsigned long HostWindow_LatestX11Window();
// The descriptor of SDL's connection to the X display that shows the window
// made last, -1 when there is none: readable when SDL has events to pump.
int HostWindow_LatestX11Connection();
