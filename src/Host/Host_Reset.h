#pragma once
// The Host layer's process-wide state as a fresh process has it, for
// Engine_Reset, which calls the layers from the top down. All of it is the
// process's set-up: a process that runs one game after another keeps it.
// Drops what the layer's state borrows from its callers (pointers into
// memory they own), following none of it; runs before any layer's reset.
void Host_DropProcessBorrowed();
// Frees what the layer's state owns and puts it back to its start values.
void Host_ResetProcess();
