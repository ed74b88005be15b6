#pragma once
// Message boxes of the runner's own on the X display: a box opens and
// returns at once, and its answer is read later with HostMessageBox_Poll,
// which also handles its window's events (an asynchronous dialog's caller
// polls each frame, a modal one waits on HostMessageBox_Descriptor). All
// boxes share one connection to the display, kept for the process's life,
// so no later box takes the window id of one that closed. Return presses the
// default button and Escape the escape button (nothing when there is none);
// a key already held when the box got the keyboard presses nothing until it
// is released, and the window's close button answers as Escape does (-1
// when there is no escape button).
#include "Host/Host_Dialog.h"

// A box showing the request; 0 when no X display can be reached.
int HostMessageBox_Open(const HostDialogRequest& request);
// Handles the events of every open box; true once this one has its answer
// (the id of the button chosen), when the box is gone and its handle freed.
bool HostMessageBox_Poll(int handle, int* button);
// Takes the box down unanswered; its handle is freed.
void HostMessageBox_Close(int handle);
// The connection's descriptor, -1 before the first box: readable when new
// events came since HostMessageBox_Poll last handled them all.
int HostMessageBox_Descriptor();
