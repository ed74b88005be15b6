#pragma once
// The Debug layer's process-wide state as a fresh process has it, for
// Engine_Reset, which calls the layers from the top down.
// Drops what the layer's state borrows from its callers (pointers into
// memory they own), following none of it; runs before any layer's reset.
void Debug_DropBorrowed();
// Frees what the layer's state owns and puts it back to its start values.
void Debug_ResetLayer();
