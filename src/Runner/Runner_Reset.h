#pragma once
// The Runner layer's process-wide state as a fresh process has it, for
// Engine_Reset, which calls it first among the layers.

// Unloads the loaded game and everything made from it, in the order in which
// its parts hold each other, then puts the runner's own state for a game back
// to its start values.
void Runner_ResetLayer();
// What the process keeps from one game to the next: the command line the
// next pass parses, the game a change returns to, the requested change.
void Runner_ResetProcess();
