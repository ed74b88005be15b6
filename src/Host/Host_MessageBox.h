#pragma once
// Message boxes of the runner's own on the X display, for dialogs that must
// not stop the game: a box opens and returns at once, and its answer is
// read later with HostMessageBox_Poll, which also handles its window's
// events (the caller polls each frame). All boxes share one connection to
// the display, kept for the process's life, so no later box takes the
// window id of one that closed. Return presses the default button and
// Escape the escape button (the default when there is none); a key already
// held when the box got the keyboard presses nothing until it is released,
// and the window's close button answers as Escape does.
#include "Host/Host_Dialog.h"

// A box showing the request; 0 when no X display can be reached.
int HostMessageBox_Open(const HostDialogRequest& request);
// Handles the events of every open box; true once this one has its answer
// (the id of the button chosen), when the box is gone and its handle freed.
bool HostMessageBox_Poll(int handle, int* button);
// Takes the box down unanswered; its handle is freed.
void HostMessageBox_Close(int handle);
