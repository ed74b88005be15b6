#pragma once
// The X display's clipboard (the CLIPBOARD selection) on a connection of its
// own, kept for the process's life. A read asks the selection's owner of the
// moment what it offers (TARGETS), then takes UTF8_STRING, or STRING (Latin-1)
// where that is all it offers, also in pieces (INCR). It waits at most
// kHostClipboardXWaitMs for the owner, and gives no text at once when the
// owner goes away meanwhile: a read never gives an earlier owner's text. A
// text set here is served by a thread of the connection's own for as long as
// this process owns the selection, whatever the game is doing meanwhile; it
// takes the selection at the X server's time of the call, and a request for
// an earlier time is refused.
#include <string>

// The most one read waits for the selection's owner, in all.
constexpr int kHostClipboardXWaitMs = 2000;

// Opens the connection the first time; false when no X display can be reached.
bool HostClipboardX_Connect();
// Whether the owner offers text now.
bool HostClipboardX_HasText();
// The owner's text; "" when it offers none, is too slow or goes away.
std::string HostClipboardX_GetText();
// Takes the selection with this text; the empty text offers none.
void HostClipboardX_SetText(const std::string& utf8);
