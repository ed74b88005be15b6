#pragma once
// The desktop clipboard's text (UTF-8). The X display's (Host_ClipboardX.h)
// where the runner shows its windows on one; else SDL's while its video
// subsystem is up (a Wayland desktop's; SDL's dummy driver keeps the text
// inside the process); else a text kept by this layer stands in.
#include <string>

bool Host_Clipboard_HasText();
// "" when the clipboard holds no text.
std::string Host_Clipboard_GetText();
// The empty text empties the clipboard.
void Host_Clipboard_SetText(const char* utf8);
// Forgets the stand-in text (between tests).
void Host_Clipboard_Reset();
