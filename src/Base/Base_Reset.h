#pragma once
// The Base layer's process-wide state as a fresh process has it, for
// Engine_Reset, which calls the layers from the top down.
// Drops what the layer's state borrows from its callers (pointers into
// memory they own), following none of it; runs before any layer's reset.
void Base_DropBorrowed();
// Forgets what error reports left behind: the shown-error flags and the last
// error text. The options that steer reports are kept.
void Base_ForgetErrors();
// Frees what the layer's state owns and puts it back to its start values.
void Base_ResetLayer();
// What the process keeps from one game to the next: the consoles (borrowed by
// whoever set them) and their settings, the child-game flag, the clock and
// the memory trace. Dropped and reset only when the whole process starts
// afresh, the consoles before any layer's reset.
void Base_DropProcessBorrowed();
void Base_ResetProcess();
