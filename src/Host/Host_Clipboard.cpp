/*
 * Each read or write picks its store afresh, trying X, then SDL, then s_text, so text set in one
 * is not carried over when SDL's video starts or stops.
 */
#include "Host/Host_Clipboard.h"

#include "Host/Host_ClipboardX.h"
#include "Host/Host_Dialog.h"

#include <SDL.h>

namespace {
std::string s_text;

bool SdlUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// The X display's clipboard wherever the runner shows its windows there.
bool OnX() { return Host_HasDisplay() && HostClipboardX_Connect(); }
}  // namespace

bool Host_Clipboard_HasText()
{
    if (OnX()) return HostClipboardX_HasText();
    if (!SdlUp()) return !s_text.empty();
    return SDL_HasClipboardText() == SDL_TRUE;
}

std::string Host_Clipboard_GetText()
{
    if (OnX()) return HostClipboardX_GetText();
    if (!SdlUp()) return s_text;
    char* text = SDL_GetClipboardText();
    // Copied before SDL_free releases SDL's buffer; null becomes the empty text.
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void Host_Clipboard_SetText(const char* utf8)
{
    // A std::string must not be built from null, so null counts as empty.
    if (OnX()) return HostClipboardX_SetText(utf8 ? utf8 : "");
    if (!SdlUp()) {
        s_text = utf8 ? utf8 : "";
        return;
    }
    SDL_SetClipboardText(utf8 ? utf8 : "");
}

// Text held by X or SDL stays.
void Host_Clipboard_Reset() { s_text.clear(); }
