#pragma once
// The Options layer's process-wide state as a fresh process has it, for
// Engine_Reset, which calls the layers from the top down. The options are
// the process's: a process that runs one game after another keeps them.
// Frees what the layer's state owns and puts it back to its start values.
void Options_ResetProcess();
